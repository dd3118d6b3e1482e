// The argument reduction modulo 2pi.
#include "opmath/trig/hw_fp_range_reduction.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include <simulation/amath.h>
#include <unitcore/signalops.h>

#include "framework/builder_support.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "opmath/framework/builder_fp.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_range_reduction";

// The reference model's working precision: enough for every exponent of
// wE <= 11 to keep the turn's fraction exact far beyond any output.
constexpr mpfr_prec_t kReferenceBits = 2100;

void twoPi(mpfr_ptr out) {
    mpfr_const_pi(out, MPFR_RNDN);
    mpfr_mul_2ui(out, out, 1, MPFR_RNDN);
}

// Entry j (j = 0 .. bias + G + 1) holds 2^(j - G - 1) / 2pi modulo
// 2^(wF + 1) with 2 wF + 10 fraction bits, truncated: the bits of 2^E / 4pi
// (E = j - G) that reach the fraction of its product with 1.f. cstW is the
// width of the integer C = round(2^(cstW + 2) / 2pi) the entries are cut
// from.
std::vector<simulation::MPZ> reductionTable(int wE, int wF, int G, long cstW) {
    simulation::MPFR inverse(cstW);
    twoPi(inverse);
    mpfr_ui_div(inverse, 1, inverse, MPFR_RNDN);
    mpfr_set_exp(inverse, cstW);
    simulation::MPZ c, entry;
    mpfr_get_z(c.value, inverse, MPFR_RNDN);  // an integer of cstW bits: exact
    const long bias = (1L << (wE - 1)) - 1;
    std::vector<simulation::MPZ> entries;
    for (long j = 0; j <= bias + G + 1; ++j) {
        mpz_fdiv_q_2exp(entry.value, c.value, static_cast<mp_bitcnt_t>(G - 2L * wF - j + cstW - 7));
        mpz_fdiv_r_2exp(entry.value, entry.value, static_cast<mp_bitcnt_t>(3 * wF + 11));
        entries.push_back(entry);
    }
    return entries;
}

// The diagnostic lines: the smallest MPFR exponent of frac(2^w / 2pi) over
// w = 1 .. bias (how far a turn's fraction can fall below one), the low 32
// bits of the table mask and the constant's width.
void printDiagnostics(int wE, int wF, long cstW) {
    const long bias = (1L << (wE - 1)) - 1;
    simulation::MPFR inverse(kReferenceBits), v(kReferenceBits);
    twoPi(inverse);
    mpfr_ui_div(inverse, 1, inverse, MPFR_RNDN);
    long eMin = 0;
    for (long w = 1; w <= bias; ++w) {
        mpfr_mul_2ui(v, inverse, static_cast<unsigned long>(w), MPFR_RNDN);
        mpfr_frac(v, v, MPFR_RNDN);
        if (mpfr_regular_p(v) && mpfr_get_exp(v) < eMin) eMin = mpfr_get_exp(v);
    }
    const int maskBits = 3 * wF + 11;
    const auto mask = static_cast<std::uint32_t>(maskBits >= 32 ? ~0u : (1u << maskBits) - 1);
    std::printf("eMin=%d \n", static_cast<int>(eMin));
    std::printf("mask = %d \n", static_cast<int>(static_cast<std::int32_t>(mask)));
    std::printf("cstW = %d \n", static_cast<int>(cstW));
}

}  // namespace

DMFUniqueId DMFloatRangeReduction::m_classId;

bool DMFloatRangeReduction::turnsReachSubnormals(int wE, int wF) {
    // The normalisation counts up to wF + 9 leading zeros; the smallest
    // normal turn, 2^(1 - bias), has bias - 1.
    const long bias = (1L << (wE - 1)) - 1;
    return bias - 1 <= wF + 9;
}

int DMFloatRangeReduction::reducedFractionWidth(int wF) {
    const int k = wF <= 10 ? 6 : wF <= 17 ? 9 : wF <= 23 ? 7 : 3;
    return 2 * wF + k;
}

void DMFloatRangeReduction::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                     std::vector<unsigned> precisions, std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_srcptr x = in[0].mpfr();
    const long threshold = -static_cast<long>((m_wF + 1) / 2);
    if (!mpfr_regular_p(x) || mpfr_get_exp(x) - 1 <= threshold) {
        mpfr_set(result.mpfr(), x, roundings[0]);
    } else {
        simulation::MPFR turn(kReferenceBits), r(kReferenceBits);
        twoPi(turn);
        mpfr_remainder(r, x, turn, MPFR_RNDN);
        if (mpfr_sgn(r.value) < 0) mpfr_add(r, r, turn, MPFR_RNDN);
        mpfr_div(r, r, turn, MPFR_RNDN);
        mpfr_set(result.mpfr(), r, roundings[0]);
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
    const long bias = (1L << (wE - 1)) - 1;
    const int G = (wF + 2) / 2;
    const long cstW = (1L << wE) + 3L * wF + 11;
    printDiagnostics(wE, wF, cstW);

    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    Signal* x = new Signal(Unsigned(1 + wE + wF), portX.disconnectAndGetOldNet(), "x", base);
    Signal* fpx = reinterpret(x, FloatingPoint::get(wE, wF), "fpx");
    Signal* en = new Signal(Boolean(), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", base);
    Signal* expX = range(x, wF + wE - 1, wF, Unsigned(wE), "expX");
    Signal* fracX = range(x, wF - 1, 0, Fraction(wF), "fracX");
    const _ExceptionSignals exc = getExceptions(fpx, en, true, false);

    // The bypass: small exponents, zeros and infinities.
    Signal* cwFo2 = constant(model, Unsigned(wE), bias - G, "cwFo2", base);
    Signal* biasM1 = constant(model, Unsigned(wE), bias - 1, "biasM1", base);
    Signal* xBranch0 = compareLTE(expX, cwFo2, en, "xBranch0");
    Signal* xBranch = Or({xBranch0, exc.infinity, exc.zero}, en, "xBranch");

    // The table entry of E (address E + G), address 0 on the bypass.
    Signal* addrExt = sub(expX, cwFo2, en, "expXTableAddrExt");
    Signal* addr = range(addrExt, wE - 1, 0, Unsigned(wE), "expXTableAddr");
    Signal* addrPost = And(addr, CastSigned(inv(xBranch, en)), en, "expXTableAddrPost");
    Signal* rrTable = table(addrPost, reductionTable(wE, wF, G, cstW), FixedPoint::get(3 * wF + 11, 2 * wF + 10, false),
                            en, "rrTable", true);

    // The product's fraction after its first bit is frac(x / 2pi): the
    // entries hold 2^E / 4pi modulo an even integer.
    Signal* oFracX = add(one(model, base), fracX, en, "oFracX");
    Signal* prod = mult(rrTable, oFracX, en, "prod");
    const int fp = prod->fxp()->fraction();
    Signal* multFracBits = range(prod, fp - 2, 0, Fraction(fp - 1), "multFracBits");

    const int w2 = multFracBits->width();
    Signal* top = range(multFracBits, w2 - 1, w2 - wF - 9, Unsigned(wF + 9), "multFracBitsTop");
    Signal* zCount = lzc(top, en, "zCount");
    Signal* shift = zCount;
    Signal* underflow = nullptr;
    if (turnsReachSubnormals(wE, wF)) {
        // A turn below 2^(1 - bias) is shifted only up to the smallest
        // normal binade and comes out subnormal, exponent field 0.
        Signal* cstBiasM2 = constant(model, Unsigned(wE), bias - 2, "biasM2", base);
        underflow = compareGT(zCount, cstBiasM2, en, "turnUnderflow");
        shift = mux(zCount, cstBiasM2, underflow, en, "normShift");
    }
    Signal* normMult = leftShift(multFracBits, shift, wF + 9, en, "normMult");
    const int w3 = normMult->width();
    Signal* fracCompOut = range(normMult, w3 - 2, w3 - wF - g - 1, Unsigned(wF + g), "fracCompOut");
    Signal* expCompOutExt = sub(biasM1, zCount, en, "expCompOutExt");
    Signal* expCompOut = range(expCompOutExt, wE - 1, 0, Unsigned(wE), "expCompOut");
    if (underflow)
        expCompOut =
            mux(expCompOut, constant(model, Unsigned(wE), 0, "expSubnormal", base), underflow, en, "expCompOutSub");

    Signal* zerosGB = constant(model, Unsigned(g), 0, "ZerosGB", base);
    Signal* fracXRExt = conc(fracX, zerosGB, "fracXRExt");
    Signal* finalFrac = mux(fracCompOut, fracXRExt, xBranch, en, "finalFrac");
    Signal* finalExp = mux(expCompOut, expX, xBranch, en, "finalExp");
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
