// The layer's native units: floating-point and fixed-point operators with
// fixed port numbers, each with its reference Function (MPFR, one result
// per output port at the requested precision and rounding) and a netlist
// that the decomposition driver builds from cells and signal operations.
//
// Every unit has one more input port than its data ports: the clock enable,
// last, which pipelines built from the unit stall on (unconnected: always
// enabled). A port's format is the one its caller typed it with, else the
// one the constructor gives; a port with neither is a failed check when
// the unit is decomposed. Floating-point ports are IEEE. Subnormals are
// flushed or kept as the model's options say, as in the floating-point
// cells (unitcore/cells.h). Arguments documented as hardware choices
// select resources and have no effect on the bits.
#pragma once

#include <mpfr.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <simulation/amath.h>

#include "unitcore/generator.h"

class Signal;

// Kind codes of the native units (CFuncUnit::m_fuType).
enum NativeUnitType {
    FU_FPFOLDEDALU = 59,
    FU_FLOATMULT = 61,
    FU_FPCONSTMULT = 62,
    FU_FLOATMULTACC = 65,
    FU_FLOATMULTADD = 66,
    FU_FLOATACC = 67,
    FU_FLOATABS = 68,
    FU_SCALARPRODUCT = 69,
    FU_FLOATADD = 70,
    FU_FLOATADDSUB = 71,
    FU_BARRELSHIFT = 80,
    FU_FXPTRUNCMULT = 81,
    FU_FXPCONSTMULT = 82
};

// What the native units share: their ports' formats and signals.
class CNativeUnit : public CFuncUnitCleanInterface {
protected:
    // wE and wF give the floating-point format of untyped ports (none
    // below 1).
    CNativeUnit(CModel* model, const std::string& name, int dataInputs, int outputs, int fuType, int wE = 0,
                int wF = 0);

    // The format of a port: its type, else `fallback` (null: none).
    const Type* formatOf(const Port& port, const Type* fallback) const;
    // The IEEE format of a port: its type, else `fallback`, else the
    // constructor's.
    const FloatingPoint* floatFormatOf(const Port& port, const FloatingPoint* fallback = nullptr) const;
    // A signal on the net of input port i in `type`; the port lets go of it.
    Signal* input(int i, const Type* type, const std::string& name);
    // The enable signal, or null when the enable port is unconnected.
    Signal* enable();
    // Drives the net of output port j (if connected) from `result`, whose
    // width must be the format's.
    void drive(int j, Signal* result, const Type* format);
    // The pattern of `value` in `format`, which must hold it.
    Signal* floatConstant(mpfr_srcptr value, const FloatingPoint* format, const std::string& name);
    // The float x rounded into `format` as the floating-point cells round.
    Signal* convert(Signal* x, const FloatingPoint* format, Signal* en, const std::string& name);

private:
    int mWE, mWF;
};

// --- Floating point

// x + y, or x - y with `subtract`. Ties go to even when tieBreaksToEven is
// 1 and architecture 0, else away from zero. The fifth argument,
// `faithful`, architecture and degradeAccuracy are hardware choices.
class CFloatAdd : public CNativeUnit {
public:
    enum { I_X = 0, I_Y = 1 };
    enum { O_R = 0 };
    CFloatAdd(CModel* model, const std::string& name, unsigned wE, unsigned wF, int stages, bool faithful,
              int tieBreaksToEven, int architecture, bool degradeAccuracy, bool subtract);
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;

protected:
    bool buildNetlist() override;

private:
    bool mTiesAway;
    bool mSubtract;
};

// Two operands and a result; widths of -1 leave the formats to the ports.
class CFloatUnit : public CNativeUnit {
public:
    enum { I_A = 0, I_B = 1 };
    enum { O_Q = 0 };

protected:
    CFloatUnit(CModel* model, const std::string& name, int dataInputs, int fuType, int wE, int wF);
    // The output's format: its type, else the first input's.
    const FloatingPoint* formatOfOutput() const;
};

// a + b when I_ADD is 1, a - b when it is 0; ties as CFloatAdd.
class CFloatAddSub : public CFloatUnit {
public:
    enum { I_ADD = 2 };
    CFloatAddSub(CModel* model, const std::string& name, int wE, int wF, int stages, bool faithful, int tieBreaksToEven,
                 int architecture, int degradeAccuracy);
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;

protected:
    bool buildNetlist() override;

private:
    bool mTiesAway;
};

// a * b, its operands and result of any formats; ties to even with
// ieeeTieBreakRule, else away from zero. The third integer and `faithful`
// are hardware choices.
class CFloatMult : public CFloatUnit {
public:
    CFloatMult(CModel* model, const std::string& name, int wE, int wF, int stages, bool ieeeTieBreakRule,
               bool faithful);
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;

protected:
    bool buildNetlist() override;

private:
    bool mTiesAway;
};

// a * b + c, or a * b - c with `subtract`, rounded once.
class CFloatMultAdd : public CNativeUnit {
public:
    enum { I_A = 0, I_B = 1, I_C = 2 };
    enum { O_Q = 0 };
    CFloatMultAdd(CModel* model, const std::string& name, int wE, int wF, int stages, bool faithful, bool subtract);
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;

protected:
    bool buildNetlist() override;

private:
    bool mSubtract;
};

// A multiply-accumulator: q = r + a * b when I_ACC is 1, else a * b (with
// accOnly, r + a or a), rounded once; r, the accumulator, takes q at every
// enabled clock edge and starts at +0. q shows in the cycle of its operands:
// the accumulator's loop is never pipelined.
// Function: inputs acc, a, b (not with accOnly), then the accumulator's
// value; a result from an accumulator marked don't care is don't care.
class CFloatMultAcc : public CNativeUnit {
public:
    enum { I_ACC = 0, I_A = 1, I_B = 2 };
    enum { O_Q = 0 };
    CFloatMultAcc(CModel* model, const std::string& name, int wE, int wF, bool accOnly);
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;

protected:
    bool buildNetlist() override;

private:
    bool mAccOnly;
};

// An accumulator of floats in fixed point. The accumulator A is a two's
// complement number of the bits of weights 2^lsbA to 2^msbA with a sign
// above them. In each cycle x, cut toward zero onto the grid 2^lsbA, is
// added to A (to 0 while I_NDS, "new data set", is 1); the sum wraps into
// A's range. O_R is the sum rounded to nearest, ties to even, into (wE, wF);
// O_XOVERFLOW is set for an x of magnitude 2^(maxMSBX + 1) or more, an
// infinity or NaN (which then adds nothing), O_XUNDERFLOW for an x not zero
// that is below 2^lsbA, O_ACCOVERFLOW for a sum outside A's range. A takes
// the sum at every enabled clock edge and starts at 0; the outputs show the
// sum of the cycle's input. lsbA <= msbA and lsbA <= maxMSBX.
// Function: inputs x, nds and optionally A's value (0 when absent); the
// first result is the sum, exact when asked at msbA - lsbA + 2 bits or
// more, the flags 0 or 1.
class CFloatAcc : public CNativeUnit {
public:
    enum { I_X = 0, I_NDS = 1 };
    enum { O_R = 0, O_XOVERFLOW = 1, O_XUNDERFLOW = 2, O_ACCOVERFLOW = 3 };
    CFloatAcc(CModel* model, const std::string& name, unsigned wE, unsigned wF, int lsbA, int msbA, int maxMSBX);
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;

protected:
    bool buildNetlist() override;

private:
    const FixedPoint* accumulatorFormat() const;

    int mLsbA, mMsbA, mMaxMSBX;
};

// |x|: the sign cleared, a NaN keeping its fraction. The format is the
// port's.
class CFloatAbs : public CNativeUnit {
public:
    enum { I_X = 0 };
    enum { O_R = 0 };
    CFloatAbs(CModel* model, const std::string& name);
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;

protected:
    bool buildNetlist() override;
};

// x * c, rounded once, for the constant as given (copied).
class CFPConstMult : public CNativeUnit {
public:
    enum { I_X = 0 };
    enum { O_R = 0 };
    CFPConstMult(CModel* model, const std::string& name, unsigned wE, unsigned wF, mpfr_srcptr c);
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;

protected:
    bool buildNetlist() override;

private:
    simulation::MPFR mConstant;
};

// The dot product of n pairs (a_k on input I_A0 + 2k, b_k on I_B0 + 2k) as
// a chain of fused multiply-adds: s = a_0 b_0, then s = a_k b_k + s, each
// rounded to nearest, ties to even, in the format of O_Q (else of the first
// input). Overflows of both signs in the one sum are infinity - infinity:
// where s is an infinity and a_k b_k, rounded, one of the other sign, the
// result is NaN (the fused step alone would keep s's infinity, whatever the
// later products). The flag is a hardware choice. Function: the same chain,
// its last step rounded as asked.
class CFP_ScalarProduct : public CNativeUnit {
public:
    enum { I_A0 = 0, I_B0 = 1 };
    enum { O_Q = 0 };
    CFP_ScalarProduct(CModel* model, const std::string& name, int n, bool flag);
    // The output, the enable (null: always enabled) and the vectors, each
    // of n nets.
    void Connect(CNet* output, CNet* enable, const std::vector<CNet*>& a, const std::vector<CNet*>& b);
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;

protected:
    CFP_ScalarProduct(CModel* model, const std::string& name, int n, int wE, int wF);
    bool buildNetlist() override;

private:
    const FloatingPoint* resultFormat() const;

    int mN;
};

// CFP_ScalarProduct with the formats given.
class CFloatScalarProduct : public CFP_ScalarProduct {
public:
    CFloatScalarProduct(CModel* model, const std::string& name, int n, bool flag, int wE, int wF);
};

// A folded unit of one operation at a time. I_N = 1 starts one: x, y and
// the select I_S are taken, and the result shows on O_R from the
// operation's last cycle (the cycle of I_N = 1 counting as 0) until the next
// operation's: 0 sqrt(x) after 23 cycles, 1 1/sqrt(x) after 26, 2 1/x after
// 19, 3 x / y after 22, 4 x * y after 6; selects 5 to 7 give NaN after 6.
// x * y is rounded to nearest, ties to even; the others come from
// Newton-Raphson iterations in a wider format and are faithful (one of the
// two neighbours of the exact result). Scheduling never pipelines the unit:
// its cycle counts are its function. Function: inputs x, y, the select and
// I_N; the exact result of the selected operation.
class CFPFoldedALUNR : public CNativeUnit {
public:
    enum { I_X = 0, I_Y = 1, I_S = 2, I_N = 3 };
    enum { O_R = 0 };
    CFPFoldedALUNR(CModel* model, const std::string& name);
    // The cycles of operation `select`.
    static int cycles(int select);
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;

protected:
    bool buildNetlist() override;
};

// --- Fixed point

// Mode 0, the only one: q = a shifted right by s, arithmetic when a is
// signed, the bits shifted out dropped. maxShift and the last argument size
// the hardware.
class CBarrelShift : public CNativeUnit {
public:
    enum { I_A = 0, I_B = 1 };
    enum { O_Q = 0 };
    CBarrelShift(CModel* model, const std::string& name, int mode, std::int64_t maxShift, int levels);
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;

protected:
    bool buildNetlist() override;

private:
    std::int64_t mMaxShift;
};

// q = a * b cut onto q's format: the bits at q's weights of the exact
// product (floor), wrapped into q's width. The flag is a hardware choice.
class CFxPTruncMult : public CNativeUnit {
public:
    enum { I_A = 0, I_B = 1 };
    enum { O_Q = 0 };
    CFxPTruncMult(CModel* model, const std::string& name, const FixedPoint& a, const FixedPoint& b, const FixedPoint& q,
                  bool flag);
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;

protected:
    bool buildNetlist() override;

private:
    const FixedPoint* mQ;
};

// r = x * c as fxpCstMult gives it, precOut bits of the format
// getOutputFormat computes; the last two arguments go to fxpCstMult.
class CFxPConstMult : public CNativeUnit {
public:
    enum { I_X = 0 };
    enum { O_R = 0 };
    CFxPConstMult(CModel* model, const std::string& name, const FixedPoint& x, int precOut, mpfr_srcptr c,
                  bool architecture, int stages);
    const FixedPoint* getOutputFormat() const { return mOutput; }
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;

protected:
    bool buildNetlist() override;

private:
    const FixedPoint* mX;
    int mPrecOut;
    simulation::MPFR mConstant;
    int mArchitecture, mStages;
    const FixedPoint* mOutput;
};
