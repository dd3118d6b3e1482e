// The hypotenuses' shared datapaths.
#include "trig/hypot_datapath.h"

#include <memory>

#include <simulation/amath.h>
#include <unitcore/model.h>

#include "framework/frame.h"
#include "framework/table_polynomial.h"
#include "opmath/framework/builder_fp.h"
#include "opmath/framework/hw_fxp_table_generator.h"

namespace opmath {
namespace hypot {

namespace {

// Indexed by data port, so there is room for three inputs at most. upper() relies on each name
// being a single lowercase letter.
const char* const kInputNames[] = {"x", "y", "z"};
const char* const kSquareNames[] = {"P", "Q", "S"};

std::string upper(const char* name) { return std::string(1, static_cast<char>(name[0] - 'a' + 'A')); }

// The three comparisons that order three exponents, a zero input counting
// as the smallest (first most significant): e0 >= e1, e1 >= e2, e0 >= e2.
Signal* orderBits(const Inputs& in, const std::vector<Signal*>& e) {
    Signal* en = in.en;
    // The zero flag of the second operand forces the comparison to true. This matters when both
    // inputs count as zero: a subnormal's square still carries a normalisation bit in its
    // exponent, so the exponents alone could order two such inputs either way.
    Signal* pq = Or(compareGTE(e[0], e[1], en, "pGTEq"), in.classes[1].zero, en, "expCmpGtePQ");
    Signal* ps = Or(compareGTE(e[0], e[2], en, "pGTEs"), in.classes[2].zero, en, "expCmpGtePS");
    Signal* qs = Or(compareGTE(e[1], e[2], en, "qGTEs"), in.classes[2].zero, en, "expCmpGteQS");
    // Read as a number this is 4 (e0 >= e1) + 2 (e1 >= e2) + (e0 >= e2), and the tables it indexes
    // depend on that bit order. Exponents 5, 7, 3 give the bits 0, 1, 1, so index 3, where
    // kLargest names input 1. Indices 1 and 6 would need a cyclic order and cannot arise; their
    // entries are fillers.
    return conc(pq, qs, ps, "concCompareExpRes");
}

// Which input is the largest for each value of orderBits (0, 1, 2).
const std::vector<SINT> kLargest{2, 0, 1, 1, 2, 0, 0, 0};

// The classes' choice (NaN, infinity, zero, most significant first) by
// `entries` (0 zero, 1 computed, 2 infinity, 3 NaN), and the IEEE word of
// sign 0.
Signal* pack(const Inputs& in, Signal* nan, Signal* inf, Signal* zeroFlag, Signal* frac, Signal* exp,
             const std::vector<SINT>& entries) {
    const int wE = in.wE, wF = in.wF;
    // The index is 4 nan + 2 inf + zeroFlag. With no flag set entry 0 applies, so that entry has
    // to be 1 for the computed fields to get through.
    Signal* sel = table(conc(nan, inf, zeroFlag, "excSelBits"), entries, Unsigned(2), in.en, "outMuxSelEnc", true);
    // NaN and infinity share the all-ones exponent, so the fraction of 1 is what keeps a NaN from
    // reading as an infinity.
    Signal* fracR = mux(in.cst(Unsigned(wF), 0, "zeroFracRPostExc"), frac, in.cst(Unsigned(wF), 0, "InfFracRPostExc"),
                        in.cst(Unsigned(wF), 1, "NaNFracRPostExc"), sel, in.en, "fracRPostExc");
    Signal* ones = in.cst(Unsigned(wE), (1L << wE) - 1, "oneExpRPostExc2");
    Signal* expR = mux(in.cst(Unsigned(wE), 0, "zeroExpRPostExc"), exp, ones, ones, sel, in.en, "expRPostExc");
    return conc({fracR, expR, zero(in.model, in.base)}, "RHypot");
}

// The result's exponent and fraction fields and its overflow flag, from
// the root's exponent before the range check. A root rounded to 2^(emax+1)
// exactly lies less than 1.5 ulps above the overflow threshold (the
// largest finite number plus half an ulp), within the datapath's error of
// values below it: it gives the largest finite number, the faithful result
// of a value above the largest finite one, and only a root beyond it
// overflows.
struct Range {
    // When this flag is set, exp and frac are only the low bits of a value outside the range, and
    // pack has to replace them with an infinity.
    Signal* overflow;
    Signal* exp;
    Signal* frac;
};
// The exponent is biased and wider than wE bits, so it can pass the all-ones code without
// wrapping. At wE = 8 and wF = 23, exponent 255 with fraction 0 becomes 254 with fraction 2^23 -
// 1, while 255 with fraction 1, or 256 with any fraction, raises the overflow flag.
Range rangeAtTop(const Inputs& in, Signal* exponent, Signal* frac) {
    const int wE = in.wE, wF = in.wF;
    Signal* en = in.en;
    Signal* ones = in.cst(Unsigned(wE), (1L << wE) - 1, "expWEOutAllO");
    Signal* atTop =
        And(compareEQ(exponent, ones, en, "rootAtTop"),
            compareEQ(frac, in.cst(Unsigned(wF), 0, "zeroFracTop"), en, "rootFracZero"), en, "rootAtThreshold");
    Signal* overflow = And(compareGTE(exponent, ones, en, "rootBeyondRange"), inv(atTop, en, "rootNotAtThreshold"), en,
                           "sqrtOverflow");
    // The cut to wE bits drops the sign and upper bits of an exponent outside the range. The range
    // tests therefore work on the uncut exponent.
    Signal* exp = mux(range(exponent, wE - 1, 0, Unsigned(wE), "expRPreExc"),
                      in.cst(Unsigned(wE), (1L << wE) - 2, "largestExp"), atTop, en, "expRSaturated");
    Signal* fr = mux(frac, in.cst(Unsigned(wF), (1L << wF) - 1, "largestFrac"), atTop, en, "fracRSaturated");
    return {overflow, exp, fr};
}

// The classes of three inputs: an infinity wins over a NaN, as for two
// (hypot(inf, NaN, y) = +inf); a root beyond the range of numbers
// overflows.
Signal* threeNaN(const Inputs& in, Signal* noneInf) {
    return And(Or({in.classes[0].nan, in.classes[1].nan, in.classes[2].nan}, in.en, "oneIsNaN"), noneInf, in.en,
               "excRNaN");
}
Signal* threeInfinity(const Inputs& in, Signal* noneInf, Signal* overflow) {
    // A NaN's all-ones exponent also runs through the datapath and can raise overflow there.
    // Masking overflow with noneNaN here, and NaN with noneInf in threeNaN, keeps the two flags
    // from being set together.
    Signal* noneNaN =
        inv(Or({in.classes[0].nan, in.classes[1].nan, in.classes[2].nan}, in.en, "anyNaN"), in.en, "noneNaN");
    return Or(inv(noneInf, in.en, "someInf"), And(noneNaN, overflow, in.en, "numbersOverflow"), in.en, "excRInf");
}

}  // namespace

Signal* Inputs::cst(const Type* type, long value, const std::string& name) const {
    return constant(model, type, value, name, base);
}

// The format of port 0 is taken for all inputs, so the ports must agree. Each net is disconnected
// from its port as it is read, which means this can run only once per unit, and later steps must
// take the signals from the returned struct.
Inputs openInputs(CMathFunc* unit, int n) {
    Inputs in{};
    in.unit = unit;
    in.model = unit->getModel();
    in.base = unit->GetName();
    in.wE = unit->getInPort(0).getWE();
    in.wF = unit->getInPort(0).getWF();
    in.bias = (1L << (in.wE - 1)) - 1;
    for (int i = 0; i < n; ++i)
        in.values.push_back(
            buildFPSignal(true, in.wE, in.wF, unit->getInPort(i).disconnectAndGetOldNet(), kInputNames[i], in.base));
    in.en = new Signal(Boolean(), unit->getInPort(n).disconnectAndGetOldNet(), "enableSignal", in.base);
    // These three lists are filled in step with values, so index i means the same input in all of
    // them.
    for (Signal* v : in.values) {
        in.exps.push_back(v->exponent());
        in.fracs.push_back(v->fraction());
        in.classes.push_back(getExceptions(v, in.en, true, false));
    }
    return in;
}

// The squares, their alignment, the sum, the root and the exceptions follow one another here. An n
// of 2 takes the short branches; anything else is treated as three inputs and reads index 2.
Signal* softPath(const Inputs& in, const TabGenParams& params) {
    const int n = static_cast<int>(in.values.size());
    const int wE = in.wE, wF = in.wF;
    CModel* model = in.model;
    Signal* en = in.en;
    // Two widths are needed: the largest shift really applied is wF + 1, while the comparison
    // constant is wF + 2. At wF = 30 these are 31, which fits 5 bits, and 32, which needs 6.
    const int bW = static_cast<int>(simulation::bitsForValue(wF + 1));
    const int bW2 = static_cast<int>(simulation::bitsForValue(wF + 2));
    const FixedPoint* significand = FixedPoint::get(wF + 1, wF, false);

    // Each square: 1.f^2 in [1, 4), its exponent doubled; the significand
    // from its leading one, cut to wF + 1 bits.
    Signal* biasSignal = in.cst(Unsigned(wE - 1), in.bias, "bias");
    std::vector<Signal*> expSq, fracSq;
    for (int i = 0; i < n; ++i) {
        const std::string v = upper(kInputNames[i]), sq = kSquareNames[i];
        Signal* oFrac = addLeadingOne(in.fracs[static_cast<std::size_t>(i)], "oFrac" + v);
        Signal* square = mult(oFrac, oFrac, en, "oFrac" + v + "Sqr");
        const int w = square->width();
        // The top bit of the product tells whether the square reached 2. Placed below the exponent
        // it gives 2 exp + normBit in one step, without an adder. For 3 = 1.5 * 2^1 at wE = 8 the
        // exponent is 128 and the square 2.25 sets the bit: 257 - 127 = 130, the biased exponent
        // of 9 = 1.125 * 2^3.
        Signal* normBit = of(square, w - 1, "normBit" + v + "Sqr");
        Signal* times2 = reinterpret(conc(in.exps[static_cast<std::size_t>(i)], normBit, "exp" + v + "Times2Bits"),
                                     Unsigned(wE + 1), "exp" + v + "Times2");
        expSq.push_back(sub(times2, biasSignal, en, "exp" + sq));
        // Either window starts at the leading one, and the product bits below it are dropped
        // without rounding.
        Signal* high = range(square, w - 1, w - 1 - wF, significand, "normFrac" + v + "SqrHigh");
        Signal* low = range(square, w - 2, w - 2 - wF, significand, "normFrac" + v + "SqrLow");
        fracSq.push_back(mux(low, high, normBit, en, "ofrac" + sq));
    }

    // A takes the largest exponent; the others are flushed when zero or
    // wF + 2 binades or more below it.
    const int g = n == 2 ? 1 : 2;
    Signal* zerosWFp1 = in.cst(significand, 0, "zerosWFp1");
    // Gives the flush flag and the shift amount. At wF = 23 a difference of 25 is flushed, while
    // 24 still shifts. The amount is forced to 0 on a flush, because the low bits of a large
    // difference mean nothing as a shift.
    const auto shifted = [&](Signal* difference, const std::string& suffix) {
        Signal* out = compareGTE(
            difference, in.cst(n == 2 ? static_cast<const Type*>(Unsigned(bW2)) : Signed(bW2 + 1), wF + 2, "cWFP2"), en,
            "shiftedOut" + suffix);
        Signal* amount = range(difference, bW - 1, 0, Unsigned(bW), "expDiffShiftRange" + suffix);
        return std::make_pair(out, mux(amount, in.cst(Unsigned(bW), 0, "z"), out, en, "shiftValue" + suffix));
    };
    // The g zeros appended here are room for bits shifted out of the significand. With two inputs
    // and the largest shift, wF + 1, the leading one lands exactly in the single guard bit;
    // anything lower is lost without a sticky bit.
    const auto aligned = [&](Signal* frac, Signal* flush, Signal* amount, const std::string& name) {
        Signal* postExc = mux(frac, zerosWFp1, flush, en, "oFrac" + name + "PostExc");
        Signal* padded =
            reinterpret(conc(postExc, in.cst(Unsigned(g), 0, "cstZ" + std::to_string(g)), "oFrac" + name + "PostExcG"),
                        FixedPoint::get(wF + 1 + g, wF + g, false), "oFrac" + name + "PostExcGSem");
        return rightShiftNoSticky(padded, amount, wF + g, en, "alignFrac" + name);
    };
    Signal* expA;
    Signal* sum;
    if (n == 2) {
        Signal* cmp = Or(compareGTE(expSq[0], expSq[1], en, "pGTEq"), in.classes[1].zero, en, "expCmpGtePQ");
        Signal* oFracA = mux(fracSq[1], fracSq[0], cmp, en, "oFracA");
        Signal* oFracB = mux(fracSq[0], fracSq[1], cmp, en, "oFracB");
        expA = mux(expSq[1], expSq[0], cmp, en, "expA");
        Signal* diffPQ = sub(expSq[0], expSq[1], en, "expDiffPQ");
        Signal* diffQP = sub(expSq[1], expSq[0], en, "expDiffQP");
        // Both differences are formed and cmp picks the one that is not negative, so it can be
        // read as unsigned. The exception is two inputs that both count as zero, where the pick
        // may be negative, but excBZero then flushes B whatever the difference says.
        Signal* expDiff = range(mux(diffQP, diffPQ, cmp, en, "expDiffMux"), wE + 1, 0, Unsigned(wE + 2), "expDiff");
        const auto [shiftedOut, shiftValue] = shifted(expDiff, "");
        Signal* excAZero = mux(in.classes[1].zero, in.classes[0].zero, cmp, en, "excAZero");
        Signal* excBZero = mux(in.classes[0].zero, in.classes[1].zero, cmp, en, "excBZero");
        Signal* flushB = Or(excBZero, shiftedOut, en, "oFracBFlushToZero");
        sum = add(mux(oFracA, zerosWFp1, excAZero, en, "oFracAPostExc"), aligned(oFracB, flushB, shiftValue, "B"), en,
                  "soSPreNorm");
    } else {
        Signal* order = orderBits(in, expSq);
        // The three tables give the largest, middle and smallest input for the same index, so they
        // must change together. For exponents 5, 7, 3 the index is 3 and the picks are 1, 0 and 2.
        Signal* selA = table(order, kLargest, Unsigned(2), en, "selATab", false);
        Signal* selB = table(order, {1, 0, 2, 0, 0, 2, 0, 1}, Unsigned(2), en, "selBTab", false);
        Signal* selC = table(order, {0, 0, 0, 2, 1, 1, 0, 2}, Unsigned(2), en, "selCTab", false);
        const auto pick = [&](const std::vector<Signal*>& v, Signal* sel, const std::string& name) {
            // The selectors hold only 0, 1 or 2; the repeated v[0] fills the unused fourth way.
            return mux(v[0], v[1], v[2], v[0], sel, en, name);
        };
        const std::vector<Signal*> zeros{in.classes[0].zero, in.classes[1].zero, in.classes[2].zero};
        expA = pick(expSq, selA, "expA");
        Signal* expAmB = sub(expA, pick(expSq, selB, "expB"), en, "expAmB");
        Signal* expAmC = sub(expA, pick(expSq, selC, "expC"), en, "expAmC");
        const auto [shiftedOutB, shiftValueB] = shifted(expAmB, "B");
        const auto [shiftedOutC, shiftValueC] = shifted(expAmC, "C");
        Signal* flushB = Or(pick(zeros, selB, "excBZero"), shiftedOutB, en, "oFracBFlushToZero");
        Signal* flushC = Or(pick(zeros, selC, "excCZero"), shiftedOutC, en, "oFracCFlushToZero");
        sum = add({mux(pick(fracSq, selA, "oFracA"), zerosWFp1, pick(zeros, selA, "excAZero"), en, "oFracAPostExc"),
                   aligned(pick(fracSq, selB, "oFracB"), flushB, shiftValueB, "B"),
                   aligned(pick(fracSq, selC, "oFracC"), flushC, shiftValueC, "C")},
                  en, "soSPreNorm");
    }

    // The sum in [1, 4) (two inputs) or [1, 6): the wF + 1 bits below its
    // leading one, and the binades it adds to A's exponent.
    const int fr = sum->fxp()->fraction();
    const FixedPoint* bitsBelow = FixedPoint::get(wF + 1, wF + 1, false);
    // Takes the wF + 1 bits just under position lead, leaving the leading one out. The last of
    // them is the rounding bit.
    const auto below = [&](int lead, const char* name) { return range(sum, lead - 1, lead - 1 - wF, bitsBelow, name); };
    Signal* resFracNorm;
    Signal* increment;
    if (n == 2) {
        increment = of(sum, fr + 1, "extraNorm");
        resFracNorm = mux(below(fr, "soSRangeLow"), below(fr + 1, "soSRangeHigh"), increment, en, "resFracNorm");
    } else {
        // These bits weigh 4 and 2. The value 0 means a sum in [1, 2), 1 means [2, 4) and 2 means
        // [4, 6). The value 3 would need a sum of 6, which three significands below 2 cannot
        // reach.
        Signal* normBits = range(sum, fr + 2, fr + 1, Unsigned(2), "sumOfSquareNormBits");
        Signal* high = below(fr + 2, "soSRangeHigh");
        resFracNorm =
            mux(below(fr, "soSRangeLow"), below(fr + 1, "soSRangeMed"), high, high, normBits, en, "resFracNorm");
        Signal* two = in.cst(Unsigned(2), 2, "cst10_2");
        increment = mux(in.cst(Unsigned(2), 0, "cstZ2"), in.cst(Unsigned(2), 1, "cst01_2"), two, two, normBits, en,
                        "expUpdateVal");
    }

    // E = expA + the increment, the fraction rounded to nearest at wF bits,
    // ties away, a carry into E.
    Signal* rndOne = in.cst(FixedPoint::get(1, wF + 1, false), 1, "rndOne");
    Signal* expCatRndBit = add(expA, rndOne, en, "expCatRndBit");
    Signal* normCatFracSoS = add(CastUnsigned(increment, "expIncrement"), resFracNorm, en, "normCatFracSoS");
    Signal* expFracPostNorm = add(expCatRndBit, normCatFracSoS, en, "expFracPostNorm");
    Signal* fracRPreSqrt = range(expFracPostNorm, wF, 1, FixedPoint::get(wF, wF, false), "fracRPreSqrt");
    Signal* E = range(expFracPostNorm, wF + wE + 2, wF + 1, Signed(wE + 2), "expRPreSqrt");

    // The root's exponent: (E + bias) / 2 for an even unbiased exponent,
    // (E + bias - 1) / 2 for an odd one (E even: bias is odd).
    Signal* expREven = range(add(E, biasSignal, en, "expSumOfSquaresUnbiased"), wE + 2, 1, Signed(wE + 2), "expREven");
    Signal* expROdd = range(add(E, in.cst(Unsigned(wE - 1), in.bias - 1, "biasP1Signal"), en, "expOddSig"), wE + 2, 1,
                            Signed(wE + 2), "expROdd");
    Signal* expOddSelect = inv(lsb(E, "expX0"), en, "expOddSelect");
    Signal* expRMux = mux(expREven, expROdd, expOddSelect, en, "expRMux");

    // Half the root's significand, sqrt(1 + t)/2 or sqrt(2 + 2t)/2, from the
    // bank the parity chooses.
    const CoefficientTable table = coefficientTable(
        model,
        std::make_unique<DMFxPTableGenerator>(model->getOptions(), static_cast<unsigned>(params.wIn),
                                              static_cast<unsigned>(params.wOut), static_cast<unsigned>(params.degree),
                                              "sqrt1pxo2.cache", "sqrt2p2xo2.cache"),
        [&](int a) {
            // The parity is the top address bit and picks the bank; the upper a - 1 fraction bits
            // pick the interval within it. The polynomial argument further down takes precisely
            // the remaining wF - a + 1 bits, so the two ranges have to move together.
            Signal* fracXAddr = range(fracRPreSqrt, wF - 1, wF - a + 1, Unsigned(a - 1), "fracXAddr");
            return conc(expOddSelect, fracXAddr, "addrTable");
        },
        en->net(), model->CreateLocalName("sqrtTableGenerator", in.base));
    const int a = table.addressBits;
    Signal* argument = range(fracRPreSqrt, wF - a, 0, FixedPoint::get(wF - a + 1, wF, false), "sqrtPolyArgument");
    Signal* half =
        evaluatePolynomial(argument, table, en->net(), model->CreateLocalName("sqrtPolynomialEvaluator", in.base),
                           "polyEvaluatorOut", in.base);

    // The root's significand with wF + 1 fraction bits, rounded to nearest
    // at wF, ties away; reaching 2 raises the exponent.
    const int f = half->fxp()->fraction();
    // The table yields half the root, in [1/2, 1). Reading the same bits with fewer fraction
    // places doubles it: bit f - 1, worth 1/2, becomes bit wF + 1, worth 1. The unit added next is
    // then half a unit of the final fraction.
    Signal* fracRPreInc = range(half, f, f - wF - 2, FixedPoint::get(wF + 3, wF + 1, false), "fracRPreInc");
    Signal* fracRPostInc = add(fracRPreInc, ulp(fracRPreInc, "ulpFracR"), en, "fracRPostInc");
    Signal* fracR = range(fracRPostInc, wF, 1, Unsigned(wF), "fracR");
    // Bit wF + 2 is worth 2. When rounding reaches it the fraction field is already 0, so adding
    // the bit to the exponent is all the renormalising needed.
    Signal* expRPostInc = add(expRMux, of(fracRPostInc, wF + 2, "fracRPostIncMSBU"), en, "expRPostInc");

    Signal* sqrtUnderflow = compareLTE(expRPostInc, zero(model, in.base), en, "sqrtUnderflow");
    const Range top = rangeAtTop(in, expRPostInc, fracR);
    Signal* sqrtOverflow = top.overflow;
    const _ExceptionSignals& x = in.classes[0];
    const _ExceptionSignals& y = in.classes[1];
    Signal* expR = top.exp;
    fracR = top.frac;
    if (n == 2) {
        Signal* excXYZ = And(x.zero, y.zero, en, "excXYZ");
        Signal* excXYRUdf = And({sqrtUnderflow, x.normal, y.normal}, en, "excXYRUdf");
        Signal* excRZero = Or(excXYZ, excXYRUdf, en, "excRZero");
        Signal* xRegOrZero = Or(x.normal, x.zero, en, "xRegOrZero");
        Signal* yRegOrZero = Or(y.normal, y.zero, en, "yRegOrZero");
        // Overflow counts only with one normal input and the other normal or zero. The all-ones
        // exponent of an infinity or a NaN can also raise the raw flag, and without this condition
        // a NaN could set the infinity flag too.
        Signal* xOvf = And({xRegOrZero, y.normal, sqrtOverflow}, en, "xRegOrZeroYRegOvf");
        Signal* yOvf = And({yRegOrZero, x.normal, sqrtOverflow}, en, "yRegOrZeroXRegOvf");
        Signal* excRInf = Or({x.infinity, y.infinity, xOvf, yOvf}, en, "excRInf");
        // An infinity wins over a NaN.
        Signal* yNaN = And(y.nan, inv(x.infinity, en), en, "yNaNxNonInf");
        Signal* xNaN = And(x.nan, inv(y.infinity, en), en, "xNaNyNonInf");
        Signal* excRNaN = Or(yNaN, xNaN, en, "excRNaN");
        return pack(in, excRNaN, excRInf, excRZero, fracR, expR, {1, 0, 2, 1, 3, 1, 1, 1});
    }
    const _ExceptionSignals& z = in.classes[2];
    Signal* excXYZ = And({x.zero, y.zero, z.zero}, en, "excXYZ");
    Signal* noneInf = inv(Or({x.infinity, y.infinity, z.infinity}, en, "oneIsInf"), en, "noneInf");
    Signal* oneIsReg = Or({x.normal, y.normal, z.normal}, en, "onIsReg");
    Signal* excXYRUdf = And({sqrtUnderflow, oneIsReg, noneInf}, en, "excXYRUdf");
    Signal* excRZero = Or(excXYZ, excXYRUdf, en, "excRZero");
    return pack(in, threeNaN(in, noneInf), threeInfinity(in, noneInf, sqrtOverflow), excRZero, fracR, expR,
                {1, 0, 2, 1, 3, 1, 3, 1});
}

// The widths are fixed and three inputs are read, so this is valid only for single precision with
// openInputs called for n = 3.
Signal* hardPath(const Inputs& in) {
    Signal* en = in.en;
    constexpr int wE = 8, wF = 23;

    // The scale from the largest exponent: 2^-64 from that of 2^62 up,
    // 2^64 up to that of 2^-40.
    Signal* selA = table(orderBits(in, in.exps), kLargest, Unsigned(2), en, "selATab", false);
    Signal* expAA = mux(in.exps[0], in.exps[1], in.exps[2], in.exps[0], selA, en, "expAA");
    // With a bias of 127, 189 stands for 2^62 and 87 for 2^-40. Between them no scaling is needed:
    // the largest inputs stay below 2^62, so three squares sum to less than 3 * 2^124, and the
    // largest square is still well inside the normal range.
    Signal* above = compareGTE(expAA, in.cst(Unsigned(wE), 189, "cst61"), en, "maxExpAbove61");
    Signal* below = compareLTE(expAA, in.cst(Unsigned(wE), 87, "cstm41"), en, "maxExpBelowM41");
    Signal* cst0We = in.cst(Signed(wE), 0, "cst0We");
    Signal* cst64 = in.cst(Signed(wE), 64, "cst64");
    Signal* cstm64 = in.cst(Signed(wE), -64, "cstm64");
    // The index is 2 below + above, so 1 scales down and 2 scales up. Both conditions cannot hold
    // at once, which leaves the fourth entry unused.
    Signal* expSelect = conc(below, above, "expSelect", Unsigned(2));
    Signal* update = mux(cst0We, cstm64, cst64, cst0We, expSelect, en, "expUpdateValues");

    // The rescaled inputs; one that falls below the normal range, or has a
    // zero exponent, enters as a zero.
    Signal* posSign = in.cst(Unsigned(1), 1, "posSign");
    Signal* cst0WeU = in.cst(Unsigned(wE), 0, "cst0WeU");
    std::vector<Signal*> scaled;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string v(1, static_cast<char>('A' + i)), name(1, static_cast<char>('a' + i));
        // Without this test, scaling up would turn a zero exponent into 64 and a zero input into a
        // number near 2^-63.
        Signal* expZero = NOrR(in.exps[i], en, "exp" + v + "Zero");
        Signal* updated = add(in.exps[i], update, en, "exp" + v + "Update");
        // The sum goes negative only when scaling down, for an input exponent below 64. Such an
        // input is under 2^-63 while the largest is at least 2^62, so dropping it does not matter.
        Signal* udf = Or(msb(updated, "udf" + v + "PostUpdate"), expZero, en, "udf" + v);
        Signal* expUR = range(updated, wE - 1, 0, Unsigned(wE), "exp" + v + "UR");
        Signal* expPU = mux(expUR, cst0WeU, udf, en, "exp" + v + "PU");
        scaled.push_back(
            reinterpret(conc(posSign, expPU, in.fracs[i], name + "Bits"), FloatingPoint::get(wE, wF), name));
    }
    Signal* sos = hardDotProduct(scaled, scaled, en, "sos");
    Signal* sres = fpSqrt(sos, en, "sres", false);

    // Half the scale taken back.
    Signal* expSelect2 = conc(below, above, "expSelect2", Unsigned(2));
    // The same select with the signs exchanged. For 2^100 and two zeros, exponent 227 is scaled to
    // 163, the sum has 199 and its root 163, and adding 64 gives 227 again.
    Signal* post = mux(cst0We, cst64, cstm64, cst0We, expSelect2, en, "expUpdateValuesPost");
    Signal* expResPostUpdate = add(sres->exponent(), post, en, "expResPostUpdate");
    const Range top = rangeAtTop(in, expResPostUpdate, reinterpret(sres->fraction(), Unsigned(wF), "fracRRoot"));

    const _ExceptionSignals& x = in.classes[0];
    const _ExceptionSignals& y = in.classes[1];
    const _ExceptionSignals& z = in.classes[2];
    // No underflow term is needed: the smallest normal exponent, 1, is scaled to 65, the root is
    // no smaller, and taking 64 back leaves at least 1.
    Signal* excRZero = And({x.zero, y.zero, z.zero}, en, "excXYZ");
    Signal* noneInf = inv(Or({x.infinity, y.infinity, z.infinity}, en, "oneIsInf"), en, "noneInf");
    return pack(in, threeNaN(in, noneInf), threeInfinity(in, noneInf, top.overflow), excRZero, top.frac, top.exp,
                {1, 0, 2, 1, 3, 1, 3, 1});
}

void drive(const Inputs& in, Signal* result) {
    driveOutput(in.unit, 0, result, "hypotR")->getOutPort(CBitSelect::O_DATA0).setIEEE(in.wE, in.wF);
}

}  // namespace hypot
}  // namespace opmath
