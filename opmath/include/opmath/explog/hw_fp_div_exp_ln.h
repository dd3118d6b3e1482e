// One core for e^x, ln x and x / y of IEEE operands, chosen sample by
// sample by a 2-bit operation code s: 0 e^x, 1 ln x, 2 and 3 x / y.
//
// The unit: input 0 x, input 1 y (IEEE, of one pair of widths, taken from
// input 0 when decomposing), input 2 s (2 bits), input 3 the enable. With
// splitOutputs 0 output 0 carries the selected result; otherwise outputs 0,
// 1 and 2 carry e^x, ln x and x / y, ln x being valid while s is 0 or 1 and
// x / y while s is 2 or 3 (the two share one table, evaluator, multiplier
// and adder); on codes 0 and 1 x / y is still zero or infinite exactly
// when the quotient is, its exponent taken from the operands.
// Each output port is IEEE or FPLib, its own format deciding the encoding
// (an FPLib output carries the class code above the sign; an untyped port
// takes output 0's format, and output 0 IEEE when it is untyped); the
// exponent field is always wE bits, the quotient's cut to its low wE bits.
//
// e^x is the exponential's datapath (opmath/explog/hw_fp_exp.h), with its
// table and evaluator of its own; ln x and x / y share a table of three
// banks ("log1pxox.cache", "log1pxo2oxm1.cache", "inverse.cache"): ln x as
// the natural logarithm's datapath (opmath/explog/hw_fp_loge.h) with the
// polynomial read to wF + 3 bits, x / y as x's significand times the
// reciprocal of y's, rounded faithfully or, with faithfulDivision 0,
// correctly to nearest by one back multiplication. Subnormal operands
// count as zeros; no subnormal results. Formats whose bias does not exceed
// wF + 1 cannot hold the logarithms closest to zero and are refused.
//
// Accuracy: e^x within 2.5 ulp, ln x within 1.5 ulp, x / y correctly
// rounded or faithful.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatDivExpLn : public DecomposeMathFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatDivExpLn(unsigned wE = 8, unsigned wF = 23, int faithfulDivision = 0, int splitOutputs = 0)
        : m_wE(wE), m_wF(wF), m_faithfulDivision(faithfulDivision), m_splitOutputs(splitOutputs) {}

    int countInputs() const override { return 4; }
    int countOutputs() const override { return m_splitOutputs == 0 ? 1 : 3; }

    // The tables: the exponential's (bucket, bucket + 1), the logarithm's
    // banks (table D) and the reciprocal's (table A).
    static TabGenParams getTableParamsCaseEXP(int wF);
    static TabGenParams getTableParamsCase1Ln(int wF);
    static TabGenParams getTableParamsCase2Ln(int wF);
    static TabGenParams getTableParamsDivPolyApproxCR(int wF);

    // in[0] x, in[1] y, in[2] the code. One output: e^x for code 0, ln x
    // for 1, else x / y. Three outputs: all three, each marked as carrying
    // no expected value unless its index is the code (truncated) and x
    // carries one.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;
    // The accuracy stated above, per output.
    double statedErrorUlps(CMathFunc* unit, int output) const override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }
    int getFaithfulDivision() const { return m_faithfulDivision; }
    int getSplitOutputs() const { return m_splitOutputs; }

private:
    unsigned m_wE;
    unsigned m_wF;
    int m_faithfulDivision;
    int m_splitOutputs;
};
