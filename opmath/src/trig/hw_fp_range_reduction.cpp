// The argument reduction modulo 2pi.
#include "opmath/trig/hw_fp_range_reduction.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <simulation/amath.h>
#include <unitcore/signalops.h>

#include "framework/builder_support.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "framework/subnormals.h"
#include "opmath/framework/builder_fp.h"
#include "trig/turn_bound.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_range_reduction";

// The diagnostics' working precision, enough for every exponent of wE <= 11.
constexpr mpfr_prec_t kDiagnosticBits = 2100;

void twoPi(mpfr_ptr out) {
    mpfr_const_pi(out, MPFR_RNDN);
    mpfr_mul_2ui(out, out, 1, MPFR_RNDN);
}

long biasOf(int wE) { return (1L << (wE - 1)) - 1; }

// The entries' fraction bits F. Truncated there, an entry costs the turn
// less than 2^-(F - 2) (doubled by 1.f and by the turn starting at the
// product's second fraction bit), and the complement of a negative x
// 2^-W more. F keeps that below a quarter of the last place, at wF + 8
// bits, of the smallest turn of the format (of the subnormals' where that
// lies below the normal range): the turn rounded to nearest at any width
// up to wF + 8 bits is then one of the two numbers around the exact one,
// across a binade's edge as well. At least 2 wF + 11, which keeps the
// turn within 2^-(2 wF + 8) at the builder's wider outputs.
long tableFractionBits(int wE, int wF) {
    const long smallest = std::max(opmath::reduction::closestTurnExponent(wE, wF), 1 - biasOf(wE));
    return std::max(2L * wF + 11, wF + 12 - smallest);
}

// The input exponent of table address 1: the lowest E whose entry
// 2^E / 4pi has a bit at 2^-F or above, or the smallest normal one.
// Address 0 holds zero, for the smaller exponents of negative x.
long lowestTableExponent(int wE, int wF) { return std::max(-tableFractionBits(wE, wF), 1 - biasOf(wE)); }

// The exponent field whose address is 0.
long tableBase(int wE, int wF) { return biasOf(wE) + lowestTableExponent(wE, wF) - 1; }

// Address a >= 1 holds, for the input exponent E = lowestTableExponent + a
// - 1 up to the all-ones field, 2^E / 4pi modulo 2^(wF + 1) with F
// fraction bits, truncated: the bits of 2^E / 4pi that reach the fraction
// of its product with 1.f. They are cut from the integer
// C = round(2^(cstW + 2) / 2pi) of cstW = 2^wE + wF + 1 + F bits.
std::vector<simulation::MPZ> reductionTable(int wE, int wF, long cstW) {
    const long F = tableFractionBits(wE, wF);
    simulation::MPFR inverse(cstW);
    twoPi(inverse);
    mpfr_ui_div(inverse, 1, inverse, MPFR_RNDN);
    mpfr_set_exp(inverse, cstW);
    simulation::MPZ c, entry;
    mpfr_get_z(c.value, inverse, MPFR_RNDN);  // an integer of cstW bits: exact
    const long top = (1L << wE) - 1 - tableBase(wE, wF);
    std::vector<simulation::MPZ> entries(1);  // address 0: zero
    for (long a = 1; a <= top; ++a) {
        const long E = lowestTableExponent(wE, wF) + a - 1;
        mpz_fdiv_q_2exp(entry.value, c.value, static_cast<mp_bitcnt_t>(cstW + 3 - F - E));
        mpz_fdiv_r_2exp(entry.value, entry.value, static_cast<mp_bitcnt_t>(wF + 1 + F));
        entries.push_back(entry);
    }
    return entries;
}

// The diagnostic lines: the smallest MPFR exponent of frac(2^w / 2pi) over
// w = 1 .. bias (how far a turn's fraction can fall below one), the low 32
// bits of the table mask and the constant's width.
void printDiagnostics(int wE, int wF, long cstW) {
    const long bias = biasOf(wE);
    simulation::MPFR inverse(kDiagnosticBits), v(kDiagnosticBits);
    twoPi(inverse);
    mpfr_ui_div(inverse, 1, inverse, MPFR_RNDN);
    long eMin = 0;
    for (long w = 1; w <= bias; ++w) {
        mpfr_mul_2ui(v, inverse, static_cast<unsigned long>(w), MPFR_RNDN);
        mpfr_frac(v, v, MPFR_RNDN);
        if (mpfr_regular_p(v) && mpfr_get_exp(v) < eMin) eMin = mpfr_get_exp(v);
    }
    const long maskBits = wF + 1 + tableFractionBits(wE, wF);
    const auto mask = static_cast<std::uint32_t>(maskBits >= 32 ? ~0u : (1u << maskBits) - 1);
    std::printf("eMin=%d \n", static_cast<int>(eMin));
    std::printf("mask = %d \n", static_cast<int>(static_cast<std::int32_t>(mask)));
    std::printf("cstW = %d \n", static_cast<int>(cstW));
}

}  // namespace

DMFUniqueId DMFloatRangeReduction::m_classId;

opmath::Accuracy DMFloatRangeReduction::accuracy(int wF) { return {0.5, std::ldexp(1.0, -(2 * wF + 8))}; }

int DMFloatRangeReduction::turnFractionWidth(int wE, int wF) {
    return static_cast<int>(tableFractionBits(wE, wF)) + wF - 1;
}

bool DMFloatRangeReduction::turnsReachSubnormals(int wE, int wF) {
    // The normalisation counts up to the whole turn fraction's leading
    // zeros; the smallest normal turn, 2^(1 - bias), has bias - 1.
    return biasOf(wE) - 1 <= turnFractionWidth(wE, wF);
}

int DMFloatRangeReduction::reducedFractionWidth(int wF) {
    const int k = wF <= 10 ? 6 : wF <= 17 ? 9 : wF <= 23 ? 7 : 3;
    return 2 * wF + k;
}

void DMFloatRangeReduction::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                     std::vector<unsigned> precisions, std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_srcptr x = in[0].mpfr();
    if (mpfr_nan_p(x) || mpfr_inf_p(x)) {
        mpfr_set_nan(result.mpfr());
    } else if (mpfr_zero_p(x)) {
        mpfr_set_zero(result.mpfr(), 1);
    } else {
        // Exact enough for the output: the remainder cancels the bits of x
        // above 2pi, and a turn close to 0 or 1 (x close to a multiple of
        // 2pi, or tiny and negative) needs x's own bits below it.
        const mpfr_exp_t e = mpfr_get_exp(x);
        const mpfr_prec_t p = (e < 0 ? -e : e) + mpfr_get_prec(x) + static_cast<mpfr_prec_t>(precisions[0]) + 64;
        simulation::MPFR turn(p), r(p);
        twoPi(turn);
        mpfr_remainder(r, x, turn, MPFR_RNDN);
        if (mpfr_sgn(r.value) < 0) mpfr_add(r, r, turn, MPFR_RNDN);
        mpfr_div(r, r, turn, MPFR_RNDN);
        mpfr_set(result.mpfr(), r, roundings[0]);
        // Rounded up to 1 (x tiny and negative, or at a wide output just
        // below a multiple of 2pi): the largest number below.
        if (mpfr_cmp_ui(result.mpfr(), 1) >= 0) {
            mpfr_set_ui(result.mpfr(), 1, MPFR_RNDN);
            mpfr_nextbelow(result.mpfr());
        }
    }
    out.push_back(std::move(result));
}

bool DMFloatRangeReduction::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    if (!portX.isIEEE()) OPMATH_FAIL("DMFloatRangeReduction: input format unsupported");
    const int wE = portX.getWE(), wF = portX.getWF();
    m_wE = static_cast<unsigned>(wE);
    m_wF = static_cast<unsigned>(wF);
    const int g = unit->getOutPort(0).getWF() - wF;
    OPMATH_REQUIRE(g > 0, "g > 0", "DMFloatRangeReduction: the output fraction must be wider than the input's");
    const long bias = biasOf(wE);
    const int G = (wF + 2) / 2;
    const long F = tableFractionBits(wE, wF);
    const long cstW = (1L << wE) + wF + 1 + F;
    printDiagnostics(wE, wF, cstW);

    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    Signal* x = new Signal(Unsigned(1 + wE + wF), portX.disconnectAndGetOldNet(), "x", base);
    Signal* fpx = reinterpret(x, FloatingPoint::get(wE, wF), "fpx");
    Signal* en = new Signal(Boolean(), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", base);
    Signal* expX = range(x, wF + wE - 1, wF, Unsigned(wE), "expX");
    Signal* fracX = range(x, wF - 1, 0, Fraction(wF), "fracX");
    Signal* signX = of(x, wE + wF, "signX");
    const bool subnormals = opmath::subnormalSupport(unit);
    const _ExceptionSignals exc = getExceptions(fpx, en, !subnormals, false);
    // A subnormal x (read when the model supports subnormals) is 0.f times
    // the smallest normal binade: its exponent taken as 1, its leading bit 0.
    Signal* leadBit = one(model, base);
    if (subnormals) {
        Signal* expZero = NOrR(expX, en, "expXZero");
        expX = Or(expX, expZero, en, "expXEff");
        leadBit = inv(expZero, en, "leadBit");
    }

    // Small positive x (E <= -G): the turn x / 2pi is 1.f / 4pi, the
    // product on the entry of E = -1, times 2^(E + 1), carried by the
    // exponent. Every other x takes the entry of its own E; below the
    // table's lowest E (only negative x, turned as 1 - t) the entry is 0.
    Signal* cstSmall = constant(model, Unsigned(wE), bias - G, "cwFo2", base);
    Signal* smallX = compareLTE(expX, cstSmall, en, "smallX");
    Signal* smallPositive = And(smallX, inv(signX, en), en, "smallPositiveX");
    const long tBase = tableBase(wE, wF);
    Signal* cstTableBase = constant(model, Unsigned(wE), tBase, "cstTableBase", base);
    Signal* belowTable = compareLTE(expX, cstTableBase, en, "belowTable");
    Signal* addrExt = sub(expX, cstTableBase, en, "expXTableAddrExt");
    Signal* addr = range(addrExt, wE - 1, 0, Unsigned(wE), "expXTableAddr");
    Signal* addrMasked = And(addr, CastSigned(inv(belowTable, en)), en, "expXTableAddrMasked");
    Signal* addrIn = range(addrMasked, wE - 1, 0, Unsigned(wE), "expXTableAddrIn");
    Signal* addrSmall = constant(model, Unsigned(wE), bias - 1 - tBase, "cstSmallAddr", base);
    Signal* addrPost = mux(addrIn, addrSmall, smallPositive, en, "expXTableAddrPost");
    Signal* rrTable =
        table(addrPost, reductionTable(wE, wF, cstW),
              FixedPoint::get(wF + 1 + static_cast<int>(F), static_cast<int>(F), false), en, "rrTable", true);

    // The product's fraction after its first bit is frac(|x| / 2pi): the
    // entries hold 2^E / 4pi modulo an even integer. A negative x turns the
    // other way, 1 - t, taken as the complement (2^-W below it, W the
    // fraction's width), which keeps the result below 1.
    Signal* oFracX = reinterpret(conc(leadBit, fracX, "oFracXBits"), FixedPoint::get(wF + 1, wF, false), "oFracX");
    Signal* prod = mult(rrTable, oFracX, en, "prod");
    const int fp = prod->fxp()->fraction();
    const int W = fp - 1;
    Signal* multFracBits = range(prod, fp - 2, 0, Fraction(W), "multFracBits");
    Signal* turnSigned = Xor(multFracBits, CastSigned(signX), en, "turnBitsNeg");
    Signal* turn = range(turnSigned, W - 1, 0, Fraction(W), "turnBits");

    // Normalisation over the whole fraction: a turn close to 0 or 1 (x
    // close to a multiple of 2pi) keeps the bits the table gave it. With
    // base the exponent field of 2^0 before the shift (bias, or E + 1 +
    // bias for small positive x), the field is base - 1 - zCount; at 0 or
    // below the turn comes out subnormal, shifted only by base - 1 on a
    // leading zero bit.
    Signal* zCount = lzc(turn, en, "zCount");
    Signal* cstBiasM1 = constant(model, Unsigned(wE), bias - 1, "biasM1", base);
    Signal* expBaseM1 = mux(cstBiasM1, expX, smallPositive, en, "expBaseM1");
    Signal* expCompOutExt = sub(expBaseM1, zCount, en, "expCompOutExt");
    Signal* underflow = compareLTE(expCompOutExt, zero(model, base), en, "turnUnderflow");
    Signal* zCountP1 = add(zCount, one(model, base), en, "zCountP1");
    Signal* shift = mux(zCountP1, expBaseM1, underflow, en, "normShift");
    // An output wider than the turn's fraction takes zeros below it.
    const int pad = std::max(0, wF + g - W);
    Signal* padded = conc(constant(model, Unsigned(1), 0, "cstZeroTop", base), turn, "turnPadded");
    if (pad > 0) padded = conc(padded, constant(model, Unsigned(pad), 0, "cstZeroBottom", base), "turnPaddedLow");
    Signal* normMult = leftShift(padded, shift, W + 1, en, "normMult");
    Signal* fracCompOut = range(normMult, W + pad - 1, W + pad - wF - g, Unsigned(wF + g), "fracCompOut");
    Signal* expCompOutBits = range(expCompOutExt, wE - 1, 0, Unsigned(wE), "expCompOutBits");
    Signal* expCompOut =
        mux(expCompOutBits, constant(model, Unsigned(wE), 0, "expSubnormal", base), underflow, en, "expCompOut");
    // Rounded to nearest on the bit below the fraction, when the turn has
    // one: a carry reaches the exponent field (a subnormal turn becoming the
    // smallest normal one). A turn just below 1 that would become 1 (a tiny
    // negative x, or at a wide output an x just below a multiple of 2pi)
    // stays the largest number below it: a turn lies in [0, 1).
    if (W + pad - wF - g - 1 >= 0) {
        const int roundBit = W + pad - wF - g - 1;
        Signal* unrounded = conc(expCompOut, fracCompOut, "expFracPreRnd");
        Signal* rounded =
            add(unrounded, range(normMult, roundBit, roundBit, Unsigned(1), "roundBit"), en, "expFracPostRnd");
        Signal* expRounded = range(rounded, wF + g + wE - 1, wF + g, Unsigned(wE), "expRounded");
        Signal* reachedOne =
            compareEQ(expRounded, constant(model, Unsigned(wE), bias, "cstBias", base), en, "turnIsOne");
        fracCompOut = mux(range(rounded, wF + g - 1, 0, Unsigned(wF + g), "fracRounded"), fracCompOut, reachedOne, en,
                          "fracBelowOne");
        expCompOut = mux(expRounded, expCompOut, reachedOne, en, "expBelowOne");
    }

    // Zeros (and subnormals read as zeros) give +0, infinities and NaN the
    // NaN of fraction 1.
    Signal* excSelBits = conc(Or(exc.nan, exc.infinity, en, "excNaN"), exc.zero, "excSelBits");
    Signal* excSel = muxSelectEnc(excSelBits, "0 1 2 2", Unsigned(2), en, "excSel");
    Signal* fracZero = constant(model, Unsigned(wF + g), 0, "fracZero", base);
    Signal* fracNaN = constant(model, Unsigned(wF + g), 1, "fracNaN", base);
    Signal* finalFrac = mux(fracCompOut, fracZero, fracNaN, fracNaN, excSel, en, "finalFrac");
    Signal* expZero = constant(model, Unsigned(wE), 0, "expZero", base);
    Signal* expNaN = constant(model, Unsigned(wE), (1L << wE) - 1, "expNaN", base);
    Signal* finalExp = mux(expCompOut, expZero, expNaN, expNaN, excSel, en, "finalExp");
    Signal* result = conc({finalFrac, finalExp, zero(model, base)}, "RRangeRed");
    opmath::driveOutput(unit, 0, result, "range_reductionR")->getOutPort(CBitSelect::O_DATA0).setIEEE(wE, wF + g);
    return true;
}

// --- The builder.

Signal* fpRangeReduction(Signal* x, Signal* en, std::string name) {
    OPMATH_BUILDER_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                           "fpRangeReduction: The input signals must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return opmath::ieeeUnaryUnit(x, en, name, "fpRangeReduction",
                                 std::make_unique<DMFloatRangeReduction>(opmath::widthOf(e), opmath::widthOf(f)),
                                 DMFloatRangeReduction::reducedFractionWidth(f));
}
