// The cube root, the logarithms and the exponentials.
//
// Single and double results come from the C library or the engine's own
// single and double operations (the base-2 forms through the natural
// logarithm and exponential, the cube root, log(1 + x) and e^x - 1 through
// their series algorithms); other float formats from MPFR, rounded to
// nearest at the result's precision.
//
// The engine's log(1 + x) and e^x - 1 of single and double values raise an
// error where the result is not finite, its cube root one on a NaN. A step
// must not end on an error, so these give the IEEE results instead, as the
// MPFR formats do: log(1 + x) is -infinity at -1 and NaN below; e^x - 1 is
// +infinity where it overflows; the cube root of a NaN is NaN.
#pragma once

#include <simulation/amath_dataimpl.h>
#include <simulation/execution_ops.h>

#include <stdexcept>
#include <type_traits>

template <class T>
class PCbrt : public simulation::PBaseOp<T> {
public:
    PCbrt() = default;
    explicit PCbrt(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) {
        if (x.isNaN())
            r.setNaN();  // the engine's single and double cube root refuses it
        else
            r.setCbrt(x);
    }
};

template <class T>
class PLog : public simulation::PBaseOp<T> {
public:
    PLog() = default;
    explicit PLog(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setLog(x); }
};

template <class T>
class PLog2 : public simulation::PBaseOp<T> {
public:
    PLog2() = default;
    explicit PLog2(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setLog2(x); }
};

template <class T>
class PLog10 : public simulation::PBaseOp<T> {
public:
    PLog10() = default;
    explicit PLog10(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setLog10(x); }
};

template <class T>
class PLog1p : public simulation::PBaseOp<T> {
public:
    PLog1p() = default;
    explicit PLog1p(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) {
        if constexpr (std::is_same<T, simulation::VarFloatRef>::value) {
            r.setLog1p(x);
        } else {
            try {
                r.setLog1p(x);
            } catch (const std::domain_error&) {
                r.setNaN();  // x < -1
            } catch (const std::overflow_error&) {
                r.setInf(true);  // x = -1
            }
        }
    }
};

template <class T>
class PExp : public simulation::PBaseOp<T> {
public:
    PExp() = default;
    explicit PExp(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setExp(x); }
};

template <class T>
class PExp2 : public simulation::PBaseOp<T> {
public:
    PExp2() = default;
    explicit PExp2(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setExp2(x); }
};

template <class T>
class PExp10 : public simulation::PBaseOp<T> {
public:
    PExp10() = default;
    explicit PExp10(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setExp10(x); }
};

template <class T>
class PExpm1 : public simulation::PBaseOp<T> {
public:
    PExpm1() = default;
    explicit PExpm1(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) {
        if constexpr (std::is_same<T, simulation::VarFloatRef>::value) {
            r.setExpm1(x);
        } else {
            try {
                r.setExpm1(x);
            } catch (const std::overflow_error&) {
                r.setInf(false);  // only large positive x overflow
            }
        }
    }
};
