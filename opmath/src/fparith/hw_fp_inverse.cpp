// The reciprocal.
#include "opmath/fparith/hw_fp_inverse.h"

#include <memory>

#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "framework/builder_support.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "framework/subnormals.h"
#include "framework/table_polynomial.h"
#include "opmath/framework/builder_fp.h"
#include "opmath/framework/hw_fxp_table_generator.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_inverse";
constexpr const char* kCache = "inverse.cache";

// The devices whose faithful double-precision table is one degree lower.
constexpr int kLowDegreeDevices[] = {7, 11};
constexpr int kLowDegreeFrom = 45, kLowDegreeTo = 52;

// The precision a subnormal result keeps, by (exponent > 0, its sign bit,
// its bits 1 and 0): every bit for a positive exponent, one bit less for
// exponent 0, two to five less for -1 to -4.
constexpr long kSubnormalMasks[] = {-2, -2, -2, -2, -32, -16, -8, -4, -1, -1, -1, -1, -1, -1, -1, -1};

// The result's class for each index (NaN, infinite result, zero result),
// NaN most significant: 0 zero, 1 computed, 2 infinity, 3 NaN for an IEEE
// output; the class code for an FPLib one.
const std::vector<SINT> kIeeeClasses{1, 0, 2, 1, 3, 1, 1, 1};
const std::vector<SINT> kFPLibClasses{1, 0, 2, 0, 3, 0, 0, 0};

// The leading zeros of the top three fraction bits (3 when all are zero).
const std::vector<SINT> kLeadingZeros{3, 2, 1, 1, 0, 0, 0, 0};

}  // namespace

DMFUniqueId DMFloatInverse::m_classId;

// decompose overwrites both widths with those of input port 0, so they need not match the unit
// beforehand; correctRounding is used as given here.
DMFloatInverse::DMFloatInverse(unsigned wE, unsigned wF, bool correctRounding)
    : m_wE(wE), m_wF(wF), m_correctRounding(correctRounding) {}

// Parameters for the faithful result, with guard argument 1 where getTableParamsCR passes 2. For
// the listed devices, with both ends of the wF range included, the degree alone is replaced; the
// other parameters stay as selected.
TabGenParams DMFloatInverse::getTableParams(int wF) const {
    TabGenParams p = opmath::selectGuardedTableParams(wF, 1);
    for (int code : kLowDegreeDevices)
        if (getDeviceCode() == code && wF >= kLowDegreeFrom && wF <= kLowDegreeTo) p.degree = 4;
    return p;
}

TabGenParams DMFloatInverse::getTableParamsCR(int wF) { return opmath::selectGuardedTableParams(wF, 2); }

// The reference value, from a single MPFR division rather than the table. MPFR settles the special
// inputs itself: 1/0 is an infinity of the zero's sign, 1/infinity a zero, and a NaN stays a NaN.
void DMFloatInverse::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                              std::vector<mpfr_rnd_t> roundings) {
    constexpr mpfr_prec_t kOnePrecision = 100;
    simulation::MPFR one(kOnePrecision);
    mpfr_set_ui(one, 1, MPFR_RNDN);
    NumValue result(precisions[0]);
    // The 100 bits of `one` do not limit the quotient, as 1 is exact and the result has
    // precisions[0] bits. The ternary value says on which side of the exact quotient the rounding
    // fell; it is passed on so that a subnormal result, which has fewer bits, is not rounded twice
    // blindly.
    const int ternary = mpfr_div(result.mpfr(), one, in[0].mpfr(), roundings[0]);
    opmath::subnormalizeReference(*this, result.mpfr(), ternary, roundings[0]);
    out.push_back(std::move(result));
}

// Builds the circuit in one pass: split x into fields, normalize its significand, look up and
// evaluate r, compute two candidate exponents, round, then let the class bits choose between the
// computed fields and the fixed patterns. The input nets are disconnected from the unit on the
// way, so every refusal that depends on the ports has to come before that.
bool DMFloatInverse::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    if (!portX.isIEEE() && !portX.isFPLib()) OPMATH_FAIL("DMFloatInverse: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatInverse");
    const bool subnormals = opmath::subnormalSupport(unit);
    OPMATH_REQUIRE(!subnormals || (portX.isIEEE() && m_correctRounding),
                   "!subnormals || (portX.isIEEE() && m_correctRounding)",
                   "Floating-point inverse requires correct rounding and IEEE-754 formats on ports in order to "
                   "support subnormal handling.");
    // Checked before anything is built, so that a refused unit stays whole.
    CFuncUnit::Port& portR = unit->getOutPort(0);
    const bool ieeeOut = portR.isIEEE();
    if (!ieeeOut && !portR.isFPLib()) FENBA_showErrorMessageNoLookup("Problem in Reciprocal unit");
    const bool cr = m_correctRounding;
    const int wE = portX.getWE(), wF = portX.getWF();
    m_wE = static_cast<unsigned>(wE);
    m_wF = static_cast<unsigned>(wF);
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    Signal* x = buildFPSignal(portX.isIEEE(), wE, wF, portX.disconnectAndGetOldNet(), "x", base);
    Signal* en = new Signal(Boolean(), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", base);
    const auto cst = [&](const FixedPoint* type, SINT value, const char* name) {
        return constant(model, type, value, name, base);
    };
    const SINT bias = (SINT{1} << (wE - 1)) - 1;

    // The fraction, exponent and sign sit at the same bit positions in both formats, since an
    // FPLib word carries its class code above the sign. The same ranges therefore serve either
    // input.
    Signal* expX = range(x, wE + wF - 1, wF, Unsigned(wE), "expX");
    Signal* fracX = range(x, wF - 1, 0, Fraction(wF), "fracX");
    Signal* sign = of(x, wE + wF, "singX");
    Signal* cstAllOWE = cst(Unsigned(wE), (SINT{1} << wE) - 1, "cstAllOWE");
    Signal* cstAllZWF = cst(Unsigned(wF), 0, "cstAllZWF");
    Signal* cstAllZWE = cst(Unsigned(wE), 0, "cstAllZWE");
    Signal* cst2BiasM1 = cst(Unsigned(wE), 2 * bias - 1, "cst2BiasM1");
    Signal* cst2Bias = cst(Unsigned(wE), 2 * bias, "cst2Bias");

    // With subnormals on, a subnormal x raises none of the four flags, and excXSubnorm is found
    // exactly that way. The third argument has to stay the inverse of `subnormals` for this to
    // work.
    const _ExceptionSignals exc = getExceptions(x, en, !subnormals, false);
    Signal* excXSubnorm = nullptr;
    if (subnormals)
        excXSubnorm = inv(Or({exc.zero, exc.normal, exc.infinity, exc.nan}, en, "xNotSubnormal"), en, "excXSubnorm");

    // The significand 1.y of x, a subnormal x shifted up to its leading
    // one among its top four fraction bits; yIsOne when y is 0.
    Signal* oFracX = addLeadingOne(fracX, "oFracX");
    Signal* normFracX = oFracX;
    Signal* lzcFracX = nullptr;
    Signal* topFracX = nullptr;
    Signal* yIsOne;
    if (subnormals) {
        // Three bits are enough, although the shift reaches the fourth. If all three are zero, x
        // is below 2^(-bias - 2) and its reciprocal overflows, so smallSubnormalInput forces an
        // infinity and it does not matter whether the shift by four found the leading one.
        topFracX = range(fracX, wF - 1, wF - 3, Unsigned(3), "topRangeFracX3bit");
        lzcFracX = table(topFracX, kLeadingZeros, Unsigned(2), en, "lzcFracX");
        std::vector<Signal*> aligned;
        // Candidate k drops the k leading zeros and appends k + 1 zeros, which keeps wF + 1 bits
        // and puts the leading one in the integer position. For the fraction 0010..., k is 2 and
        // the shift is 3.
        for (int k = 0; k < 4; ++k)
            aligned.push_back(conc(range(fracX, wF - 1 - k, 0, Unsigned(wF - k)), cst(Unsigned(k + 1), 0, "cstZ"),
                                   "fracAligned" + std::to_string(k), Unsigned(wF + 1)));
        Signal* nFX = reinterpret(mux(aligned, lzcFracX, en, "nFX"), oFracX->type(), "nFXr");
        // oFracX has a leading one that a subnormal x does not possess, so the table address, the
        // power-of-two test and the rounding product all have to use normFracX instead.
        normFracX = mux(oFracX, nFX, excXSubnorm, en, "normFracX");
        yIsOne = NOrR(range(normFracX, wF - 1, 0), en, "yIsOne");
    } else {
        yIsOne = NOrR(fracX, en, "fracXIsZero");
    }
    Signal* y = range(normFracX, wF - 1, 0, Fraction(wF), "y");

    // r ~ 1/(1 + y) in (1/2, 1] from the table on y's leading bits and the
    // polynomial on the rest.
    const TabGenParams p = cr ? getTableParamsCR(wF) : getTableParams(wF);
    const opmath::CoefficientTable coefTable = opmath::coefficientTable(
        model, std::make_unique<DMFxPTableGenerator>(model->getOptions(), p.wIn, p.wOut, p.degree, kCache, ""),
        [&](int a) {
            // The bound is strict because the polynomial's argument is made of the wF - a bits
            // left below the address, and at least one must remain.
            OPMATH_REQUIRE(a < wF, "a < wF", "DMFloatInverse: the fraction is narrower than the table's address");
            return range(y, wF - 1, wF - a, Unsigned(a), "yAddr");
        },
        en->net(), "invTabGen");
    const int a = coefTable.addressBits;
    // The type keeps the bits at their weight within y: wF - a bits with wF fraction bits, hence a
    // value below 2^-a, the offset from the table segment's start.
    Signal* yPPolyEval = range(y, wF - a - 1, 0, FixedPoint::get(wF - a, wF, false), "yPPolyEval");
    Signal* peInverseOut = opmath::evaluatePolynomial(yPPolyEval, coefTable, en->net(), "invPolyEval", "peInverseOut",
                                                      yPPolyEval->basename());

    // The biased exponent of 2r 2^(e - bias): 2 bias - 1 - expX, or
    // 2 bias - expX when y is 0 (the exact power).
    Signal* expRComp;
    // Both exponents are formed up front because the choice between them is known only after
    // rounding. With wE = 8, x = 3 has expX 128 and gives 253 - 128 = 125, as 1/3 is 1.33 * 2^-2;
    // x = 2 gives 254 - 128 = 126, which is 2^-1.
    Signal* expRCompYIsOne;
    Signal* udf = nullptr;
    if (subnormals) {
        // The leading zero keeps a large exponent field from being read as negative once the type
        // is signed.
        Signal* zExpX = conc(zero(model, base), expX, "zExpX", Signed(wE + 1));
        // A subnormal has expX 0, so this is minus the leading zero count. A fraction 01... is 1.y
        // * 2^(-bias - 1), whose biased exponent is -1.
        Signal* expXWhenSubnorm = sub(expX, lzcFracX, en, "expXWhenSubnorm");
        Signal* expXPostSubnorm =
            mux(zExpX, range(expXWhenSubnorm, wE, 0, Signed(wE + 1)), excXSubnorm, en, "expXPostSubnorm");
        expRComp = range(sub(cst2BiasM1, expXPostSubnorm, en), wE + 1, 0, Signed(wE + 2), "expRComp");
        expRCompYIsOne = range(sub(cst2Bias, expXPostSubnorm, en), wE + 1, 0, Signed(wE + 2), "expRCompYIsOne");
    } else {
        Signal* expRCompExt = sub(cst2BiasM1, expX, en, "expRCompExt");
        expRComp = range(expRCompExt, wE - 1, 0, Unsigned(wE), "expRComp");
        // The sign of the difference. For wE = 8 a finite x sets it at expX = 254, where 253 - 254
        // is -1.
        udf = of(expRCompExt, wE + 1, "udf");
        expRCompYIsOne = range(sub(cst2Bias, expX, en, "expRCompYIsOneExt"), wE - 1, 0, Unsigned(wE), "expRCompYIsOne");
    }

    // The result significand: r cut to wF + 1 bits (faithful), or to
    // wF + 2 bits and raised by one unit when r (1 + y) < 1, the last bit
    // then dropped (correctly rounded). A subnormal result keeps fewer
    // bits: masked to them and aligned to its encoding first.
    const int n = cr ? wF + 2 : wF + 1;
    // r = 1 does not fit in n bits that are all fraction bits. That input is y = 0, for which
    // yIsOne later replaces both the fraction and the exponent.
    Signal* fxpInverseRes = rangeS(peInverseOut, FixedPoint::get(n, n, false), "fxpInverseRes", true);
    Signal* significand = fxpInverseRes;
    Signal* invOneCond = yIsOne;
    if (cr) {
        Signal* rounded = fxpInverseRes;
        Signal* multiplicand = oFracX;
        if (subnormals) {
            // Rounding has to know beforehand how many bits the result keeps, so the exponent is
            // chosen here by yIsOne alone, ahead of the final choice by invOneCond.
            Signal* expRCalcForSubnorm = mux(expRComp, expRCompYIsOne, yIsOne, en, "expRCalcForSubnorm");
            Signal* expRCalcForSubnormGTZ =
                compareGT(expRCalcForSubnorm, zero(model, base), en, "expRCalcForSubnormGTZ");
            Signal* maskSelect = conc(expRCalcForSubnormGTZ, msbU(expRCalcForSubnorm), of(expRCalcForSubnorm, 1),
                                      of(expRCalcForSubnorm, 0), "maskSelectInput3");
            std::vector<simulation::MPZ> masks;
            for (long m : kSubnormalMasks) {
                simulation::MPZ pattern;
                mpz_set_si(pattern, m);
                // The floor remainder turns a negative mask into its two's complement pattern of
                // wF + 2 bits: with 6 bits, -4 becomes 60, or 111100.
                mpz_fdiv_r_2exp(pattern, pattern, static_cast<mp_bitcnt_t>(wF + 2));
                masks.push_back(pattern);
            }
            Signal* mask = table(maskSelect, masks, Signed(wF + 2), en, "maskSelectOutput");
            Signal* masked = reinterpret(
                And(reinterpret(fxpInverseRes, Unsigned(wF + 2), "fxpInverseResR"), mask, en, "fracInverseResPostMask"),
                Fraction(wF + 2), "fracInverseResPostMaskRR");
            // The shift is 1 - exponent, the number of bits the mask cleared, so no set bit is
            // lost: exponent -1 clears two bits and shifts by two. A positive exponent selects zW,
            // no shift.
            Signal* shiftValueSubnorm =
                CastUnsigned(sub(one(model, base), expRCalcForSubnorm, en), "shiftValueSubnorm");
            Signal* zW = constant(model, shiftValueSubnorm->type(), 0, "zW", base);
            Signal* shiftValueBoth = mux(shiftValueSubnorm, zW, expRCalcForSubnormGTZ, en, "shiftValueBoth");
            rounded = reinterpret(rightShiftNoSticky(masked, shiftValueBoth, 3, en, "shiftedValueNorm"),
                                  Fraction(wF + 2), "shiftedValueNormR");
            // The test r (1 + y) < 1 needs r at its own scale, so it takes the masked but
            // unshifted value, while the unit is added to the shifted one. Swapping the two would
            // break the comparison for subnormal results.
            significand = masked;
            multiplicand = normFracX;
        }
        Signal* pGTEOne = compareGTE(mult(significand, multiplicand, en, "p"), one(model, base), en, "pGTEOne");
        // The inverted comparison bit is itself the unit, given the weight 2^-(wF + 2). Adding it
        // and then dropping the last bit rounds to nearest, provided the cut r is a neighbour of
        // the true value: in such units, 10.3 is cut to 10, raised to 11 and halved to 5, while
        // 11.3 goes to 12 and then 6.
        Signal* ulpR = reinterpret(inv(pGTEOne, en, "pLTOne"), FixedPoint::get(1, wF + 2, false), "fxpInverseResUlp");
        Signal* updated = add(rounded, ulpR, en, "fxpInverseResPostUpdateE");
        // The bit of weight 1, set when the raised r reaches 1. The result is then a power of two
        // although y is not 0, so invOneCond also switches to the higher exponent and the power's
        // fraction.
        Signal* expUpdate = rangeS(updated, FixedPoint::get(1, 0, false), "fxpInverseResExpUpdate", false);
        significand = rangeS(updated, FixedPoint::get(wF + 1, wF + 1, false), "fxpInvPostRnd", false);
        Signal* invIsOnePostCR = And(inv(yIsOne, en), expUpdate, en, "invIsOnePostCR");
        invOneCond = Or(yIsOne, invIsOnePostCR, en, "invOneCond");
    }
    // The bit left out at the top is the leading one of a normal result, which the encoding
    // implies; after the shift for a subnormal result it holds a 0.
    Signal* fxpInverseResFrac = range(significand, wF - 1, 0, Fraction(wF), "fxpInverseResFrac");
    Signal* expRCalc = mux(expRComp, expRCompYIsOne, invOneCond, en, "expRCalc");
    // The exact power's fraction: 0, or with subnormals the subnormal
    // 2^-bias when its exponent is 0 (x = 2^bias).
    Signal* powerFrac = reinterpret(cstAllZWF, Fraction(wF), "cstAllZWFFrac");
    if (subnormals)
        powerFrac = conc(NOrR(expRCalc, en, "expRCalcIsZero"), cst(Unsigned(wF - 1), 0, "cstAllZWFM1"), "powerFrac",
                         Fraction(wF));
    Signal* fracRCalcR =
        reinterpret(mux(fxpInverseResFrac, powerFrac, invOneCond, en, "fracRCalc"), Unsigned(wF), "fracRCalcR");

    // Result classes.
    Signal* infiniteResult;
    Signal* zeroResult;
    Signal* exponent = expRCalc;
    if (subnormals) {
        // A negative exponent stands for a subnormal result, whose field is 0. Without this clamp
        // the low wE bits of -1 would read as all ones.
        Signal* expRCalcPostSubnormal =
            mux(expRCalc, constant(model, expRCalc->type(), 0, "cstZExpRCalcPostSubnormal", base),
                msbU(expRCalc, "msbExpRCalc"), en, "expRCalcPostSubnormal");
        // Used for a subnormal x alone, because a normal one has expX of at least 1 and so reaches
        // at most 2 bias - 1. For wE = 8, the fraction 0100...0 gives 254 + 1 = 255 and becomes an
        // infinity.
        Signal* overflow = compareGTE(expRCalcPostSubnormal, cstAllOWE, en, "expRCalcPostSubnormalOvf");
        Signal* topZero = NOrR(topFracX, en, "topRangeFracX3bitZero");
        Signal* subnormalAndCalcExpOvf = And(excXSubnorm, overflow, en, "subnormalAndCalcExpOvf");
        Signal* smallSubnormalInput = And(excXSubnorm, topZero, en, "smallSubnormalInput");
        infiniteResult = Or({exc.zero, smallSubnormalInput, subnormalAndCalcExpOvf}, en, "excRInf");
        // No finite x joins this class: the largest gives just over 2^(-bias - 1), which a
        // subnormal can still represent.
        zeroResult = exc.infinity;
        exponent = range(expRCalcPostSubnormal, wE - 1, 0, Unsigned(wE), "expRPostExc1");
    } else {
        // Below the normal range (exponent field 0 or less) the result is a
        // zero of x's sign: subnormals are not supported.
        Signal* below = Or(udf, NOrR(expRCalc, en, "expRCalcIsZero"), en, "xRUdf");
        // The test for a normal x keeps the exponent check away from the special inputs. A NaN has
        // an all-ones exponent and sets udf; with that flag let through, the index would be 5,
        // which the class tables do not map to NaN.
        zeroResult = Or(exc.infinity, And(exc.normal, below, en, "xRegAndUdf"), en, "xIOrXRUdf");
        infiniteResult = exc.zero;
    }
    Signal* excSelBits = conc(exc.nan, infiniteResult, zeroResult, "excSelBits");

    // Packing.
    Signal* signR = And(sign, inv(exc.nan, en), en, "signR");
    // Listed from the least significant field upwards, the reverse of the order in which conc
    // takes separate arguments.
    std::vector<Signal*> fields;
    if (ieeeOut) {
        Signal* outMuxSelEnc = table(excSelBits, kIeeeClasses, Unsigned(2), en, "outMuxSelEnc");
        // The non-zero fraction is what separates a NaN from an infinity, as both have the
        // all-ones exponent.
        Signal* cstNaNWF = cst(Unsigned(wF), 1, "cstNaNWF");
        fields = {mux(cstAllZWF, fracRCalcR, cstAllZWF, cstNaNWF, outMuxSelEnc, en, "fracRPostExc"),
                  mux(cstAllZWE, exponent, cstAllOWE, cstAllOWE, outMuxSelEnc, en, "expRPostExc"), signR};
    } else {
        // The class code tells an FPLib reader what the value is, so fraction and exponent go out
        // as computed even for a zero, an infinity or a NaN.
        fields = {fracRCalcR, exponent, signR, table(excSelBits, kFPLibClasses, Unsigned(2), en, "excR")};
    }
    opmath::driveOutput(unit, 0, conc(fields, "R"), "recipR");
    return true;
}

// --- The builder.

Signal* fpRecip(Signal* x, Signal* en, std::string name, bool correctRounding) {
    // The null test comes first so that x->fp() is not reached through a null pointer.
    OPMATH_BUILDER_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                           "fpRecip: The input signal must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return opmath::ieeeUnaryUnit(
        x, en, name, "fpRecip",
        std::make_unique<DMFloatInverse>(opmath::widthOf(e), opmath::widthOf(f), correctRounding), f);
}
