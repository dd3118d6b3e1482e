// Round and rint: the significand with its hidden one masked down to the bit
// worth one half, one half added, the half bit and the bits below cleared,
// the result renormalised by one bit; two selection tables indexed by the
// class of x choose between that, x and the special values. Rint adds no
// half to an exact tie whose integer part is even.
#include <string>
#include <vector>

#include <simulation/amath.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>

#include "fparith/integral_rounding.h"
#include "opmath/fparith/hw_fp_rounding.h"

namespace {

// The selection of the output fields, by the class code c = zero + 2 inf +
// 4 NaN + 8 |x| below one half + 16 integral x: 0 a zero field, 1 the NaN
// field (fraction 0...01) or all ones (exponent), 2 x's field, 3 the
// computed one. An IEEE x sets at most one of the three class bits; an
// FPLib infinity or NaN may carry any fields, small ones included, so NaN
// goes before infinity and infinity before zero.
enum Field : SINT { kZeroField = 0, kSpecialField = 1, kOwnField = 2, kComputedField = 3 };
constexpr int kZeroBit = 1, kInfBit = 2, kNaNBit = 4, kSmallBit = 8, kIntBit = 16;

std::vector<SINT> selectionTable(bool exponent) {
    std::vector<SINT> entries;
    for (int c = 0; c < 32; ++c) {
        SINT e = kComputedField;
        if (c & kNaNBit)
            e = kSpecialField;
        else if (c & kInfBit)
            e = exponent ? kSpecialField : kZeroField;
        else if ((c & kZeroBit) || c == kSmallBit)
            e = kZeroField;
        else if (c == kIntBit)
            e = kOwnField;
        entries.push_back(e);
    }
    return entries;
}

// tiesToEven: rint, else round. Returns the IEEE or FPLib result.
Signal* roundOrRint(CMathFunc* unit, const opmath::IntegralRoundingInputs& in, bool tiesToEven) {
    const int wE = in.wE, wF = in.wF;
    CModel* model = in.model;
    Signal* en = in.enable;
    Signal* E = in.exponent;
    Signal* F = in.fraction;
    const _ExceptionSignals& c = in.classes;
    const SINT bias = in.bias;
    const auto cst = [&](int width, SINT value, const char* name) { return in.constant(width, value, name); };
    Signal* allOnesWE = cst(wE, (SINT(1) << wE) - 1, "cstAllOWE");
    Signal* zeroWF = cst(wF, 0, "cstAllZWF");
    Signal* nanWF = cst(wF, 1, "cstNaNWF");
    Signal* zeroWE = cst(wE, 0, "cstAllZWE");
    Signal* biasM2 = cst(wE, bias - 2, "cstBiasM2");
    Signal* biasPwF = cst(wE, bias + wF, "cstBiasPwF");
    Signal* biasPwFM1 = cst(wE, bias + wF - 1, "cstBiasPwFM1");
    Signal* z = cst(1, 0, "z");

    Signal* oFracX = addLeadingOne(F, "oFracX");            // 2^wF + F
    Signal* xIsInt = compareGTE(E, biasPwF, en, "xIsInt");  // infinities and NaNs too
    Signal* xIsSmallFrac = compareLTE(E, biasM2, en, tiesToEven ? "xIsLessThanHalf" : "xIsSmallFrac");  // |x| < 1/2
    if (tiesToEven) {
        // One half itself rounds to zero.
        Signal* inputIsHalf = And(compareEQ(F, zero(model, in.base), en, "fracXIsZero"),
                                  compareEQ(E, cst(wE, bias - 1, "cstBiasM1"), en, "expXIsBiasM1"), en, "inputIsHalf");
        xIsSmallFrac = Or(xIsSmallFrac, inputIsHalf, en, "xIsSmallFrac");
    }

    // In the rounding range bias - 1 <= E <= bias + wF - 1 the address
    // i = wF - 1 - e is the position, in oFracX, of the bit worth one half.
    const int k = static_cast<int>(simulation::bitsForAddr(wF + 1));
    Signal* tableAddrExt = sub(biasPwFM1, E, en, "tableAddrExt");
    Signal* tabAddr = range(tableAddrExt, k - 1, 0, Unsigned(k), "tabAddr");
    std::vector<simulation::MPZ> masks(static_cast<std::size_t>(wF) + 1), halves(static_cast<std::size_t>(wF) + 1);
    for (int i = 0; i <= wF; ++i) {
        mpz_ptr m = masks[static_cast<std::size_t>(i)].value;  // bits i..wF
        mpz_setbit(m, static_cast<mp_bitcnt_t>(wF + 1));
        mpz_setbit(halves[static_cast<std::size_t>(i)].value, static_cast<mp_bitcnt_t>(i));
        mpz_sub(m, m, halves[static_cast<std::size_t>(i)].value);
    }
    Signal* maskTab = table(tabAddr, masks, Unsigned(wF + 1), en, "maskTab", true);
    Signal* maskIncTab = table(tabAddr, halves, Unsigned(wF + 1), en, "maskIncTab", true);
    Signal* fracPostMask = And(oFracX, maskTab, en, "fracPostMask");

    Signal* half = maskIncTab;
    if (tiesToEven) {
        // An exact tie (the half bit set, nothing below it) whose units bit
        // is clear gets no half.
        Signal* stk = compareGT(And(oFracX, inv(maskTab, en), en, "fracPostInvMask"), z, en, "stk");
        Signal* rnd = compareGT(And(oFracX, maskIncTab, en, "fracPostRndMask"), z, en, "rnd");
        Signal* bottom = range(maskIncTab, wF - 1, 0, Unsigned(wF), "maksIncTabBottom");
        Signal* lsb = compareGT(And(oFracX, conc(bottom, z), en, "fracPostLsbMask"), z, en, "lsb");
        Signal* evenTie = And({inv(lsb, en), rnd, inv(stk, en)}, en, "rndAMask");
        Signal* keepHalf = reinterpret(inv(evenTie, en, "rndANDMask"), Signed(1), "rndANDMaskR");
        half = reinterpret(And(maskIncTab, keepHalf, en, "maskIncTabPostAnd"), Unsigned(wF + 1), "maskIncTabPostAndR");
    }
    Signal* fracPostRnd0 = add(fracPostMask, half, en, "fracPostRnd0");
    Signal* fracPostRnd = And(fracPostRnd0, conc(maskTab, z, "maskTableZ"), en, "fracPostRnd");

    // A carry into a new leading bit (1.11...1 rounded up to 2) shifts the
    // fraction by one and adds one to the exponent.
    Signal* normBit = of(fracPostRnd, wF + 1, "normBit");
    Signal* fracR = mux(range(fracPostRnd, wF - 1, 0, Unsigned(wF), "fracRLow"),
                        range(fracPostRnd, wF, 1, Unsigned(wF), "fracRHigh"), normBit, en, "fracR");
    Signal* expR = range(add(E, normBit, en, "expRExt"), wE - 1, 0, Unsigned(wE), "expR");

    Signal* zeroClass = tiesToEven ? Or(xIsSmallFrac, c.zero, en, "excRZero") : c.zero;
    Signal* code = conc(std::vector<Signal*>{zeroClass, c.infinity, c.nan, xIsSmallFrac, xIsInt}, "selBitsEpilogue");
    Signal* fracSel = table(code, selectionTable(false), Unsigned(2), en, "fracSelBits", false);
    Signal* expSel = table(code, selectionTable(true), Unsigned(2), en, "expSelBits", false);
    Signal* signR = And(in.sign, inv(c.nan, en), en, "signR");

    CFuncUnit::Port& out = unit->getOutPort(0);
    if (!tiesToEven || out.isIEEE()) {
        Signal* fracRPostExc = mux(zeroWF, nanWF, F, fracR, fracSel, en, "fracRPostExc");
        Signal* expRPostExc = mux(zeroWE, allOnesWE, E, expR, expSel, en, "expRPostExc");
        return conc(signR, expRPostExc, fracRPostExc, "r");
    }
    if (!out.isFPLib())
        umbrel_assert_handler(nullptr, "opmath/hw_fp_rint", opmath::kRintOutputCheckLine, __PRETTY_FUNCTION__,
                              "DMFloatRint : output type unsupported");
    // FPLib: x's own fields outside the rounding range, under the class code
    // (NaN before infinity before zero, as above).
    Signal* excREnc = table(conc(c.nan, c.infinity, zeroClass, "concExc"), std::vector<SINT>{1, 0, 2, 2, 3, 3, 3, 3},
                            Unsigned(2), en, "excREnc", false);
    Signal* fracRPostExc = mux(F, fracR, AndR(fracSel, en, "fracSelBits1"), en, "fracRPostExc");
    Signal* expRPostExc = mux(E, expR, AndR(expSel, en, "expSelBits1"), en, "expRPostExc");
    return conc(excREnc, conc(signR, expRPostExc, fracRPostExc, "r0"), "r");
}

}  // namespace

DMFUniqueId DMFloatRound::m_classId;
DMFUniqueId DMFloatRint::m_classId;

bool DMFloatRound::decompose(CMathFunc* unit) {
    return decomposeWith(unit, "DMFloatRound", "opmath/hw_fp_round", false, "roundX",
                         [unit](const opmath::IntegralRoundingInputs& in) { return roundOrRint(unit, in, false); });
}

bool DMFloatRint::decompose(CMathFunc* unit) {
    return decomposeWith(unit, "DMFloatRint", "opmath/hw_fp_rint", true, "roundX",
                         [unit](const opmath::IntegralRoundingInputs& in) { return roundOrRint(unit, in, true); });
}
