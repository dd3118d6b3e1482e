// What the fixed-point reciprocal, square root and reciprocal square root
// share: one unsigned fixed-point operand, its output format, the method
// chosen by the operand's width, and the error scan that sizes the
// small-input table of the multipartite method.
//
// Methods by input width wIn (the constructor's choice):
//   up to 11   "tables"                    one table addressed by x
//   12 to 16   "multipartite tables"       table pairs with a correction
//   17 to 24   "table and multiplication"  one coefficient table, one product
//   25 to 32   method 0 "multipartite tables + newton-rapshon",
//              method 1 "taylor", another method: no name
//   33 and up  no name
// decompose chooses again by the width it builds and leaves the name of the
// datapath it built (getMethod). Widths above 32, and a method other than
// 0, 1 (Taylor) and 2 (Halley) at 25 to 32 bits, have no datapath: decompose
// refuses them before it takes over any port.
//
// Formats are held by value. The reciprocal reads a signed input with its
// sign; the roots read its non-negative values and give 0 for the negative
// ones (opmath/fixed/hw_fxp_sqrt.h).
#pragma once

#include <string>

#include <unitcore/types.h>

#include "opmath/framework/generator.h"

class DMFxPMethodFunc : public DMUnaryFunc {
public:
    // The widest input any method has a datapath for.
    static constexpr int kWidestInput = 32;

    // The name of the method: the constructor's choice, after decompose the
    // datapath built.
    std::string getMethod() const { return m_methodName; }

    // The address width of the small-input table of the multipartite method
    // for wIn input bits of the input's fraction bits fIn (the magnitude of a
    // signed reciprocal's input: one bit fewer than its width): the bits of
    // the largest input n (n = floor(X 2^fIn), X below 2^(wIn - fIn))
    // whose piecewise-linear approximation misses by more than half an
    // output ulp, 0 when none does. Visits every input from the largest down
    // at 10 wIn bits and prints the largest failing index and its error on
    // standard output. guardBits sets the rounding of the table values.
    int computeMethod16Error(int wIn, int guardBits) const;

    const FixedPoint& inFormat() const { return m_inFormat; }
    const FixedPoint& outFormat() const { return m_outFormat; }
    bool inputInOneToTwo() const { return m_inputInOneToTwo != 0; }
    int method() const { return m_method; }

protected:
    // The class's part of the multipartite error scan.
    enum class Operation { Reciprocal, SquareRoot, ReciprocalSquareRoot };

    DMFxPMethodFunc(const FixedPoint& inFormat, const FixedPoint& outFormat, bool inputInOneToTwo, int method,
                    Operation operation);

    // The split (a, b, c) of wIn bits for the multipartite methods: a = wIn/3,
    // b = (wIn - a)/2, c = the rest; with `adjust`, a grows and c shrinks
    // until b + 2a reaches fOut + 1.
    struct Split {
        int a, b, c;
    };
    Split splitInput(int wIn, bool adjust) const;

    // The small-input table's address width of the multipartite method for
    // wIn bits as the error scan finds it (computeMethod16Error with 2 guard
    // bits). The datapath raises it over every segment whose value or slope
    // its tables cannot hold for the output's format, and prints the width it
    // builds ("bitsForA2TableAddr=").
    int smallTableBits(int wIn) const;

    // A refusal of widths and methods that have no datapath, before any port
    // is taken: wIn above 32, or a method outside 0..2 at 25 to 32 bits.
    // `condition` may be null.
    static constexpr const char* kNoDatapathCondition = "wIn<=32 && (wIn<=24 || (m_method>=0 && m_method<=2))";
    void requireDatapath(const char* sourceFile, const char* condition, const char* message) const;

    FixedPoint m_inFormat;
    FixedPoint m_outFormat;
    int m_inFraction;
    int m_inInteger;
    int m_outFraction;
    int m_outInteger;
    int m_inputInOneToTwo;
    int m_method;
    std::string m_methodName;

private:
    Operation m_operation;
};
