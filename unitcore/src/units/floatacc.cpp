// The fixed-point accumulator of floats.
#include <algorithm>

#include "base/check.h"
#include "netlist/owned.h"
#include "signalops/opbuilder.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"
#include "unitcore/signalops.h"
#include "unitcore/units.h"
#include "units/reference.h"

// Adds a stream of floats into a wrapping two's complement register, and gives the running sum as
// a float with three flags: input too large, input cut to zero, sum wrapped. Function computes one
// step with exact integers in units of 2^lsbA, and buildNetlist builds the same step as hardware,
// so a change to the cutting, flushing or flag rules has to go into both. In both, an x that is
// infinite, NaN or too large adds nothing and raises its flag. Both take the register's width from
// accumulatorFormat.
CFloatAcc::CFloatAcc(CModel* model, const std::string& name, unsigned wE, unsigned wF, int lsbA, int msbA, int maxMSBX)
    : CNativeUnit(model, name, 2, 4, FU_FLOATACC, static_cast<int>(wE), static_cast<int>(wF)),
      mLsbA(lsbA),
      mMsbA(msbA),
      mMaxMSBX(maxMSBX) {
    // Keeps the accumulator at two bits or more and maxMSBX - lsbA at zero or more; buildNetlist
    // uses both as widths.
    UNITCORE_CHECK(lsbA <= msbA && lsbA <= maxMSBX,
                   ("CFloatAcc '" + name + "': lsbA must not be above msbA or maxMSBX").c_str());
}

// msbA is the weight of the top magnitude bit, and the sign takes one bit more. With msbA = 3 and
// lsbA = -4 that gives 9 bits, holding -16 up to 16 - 1/16.
const FixedPoint* CFloatAcc::accumulatorFormat() const { return FixedPoint::get(mMsbA - mLsbA + 2, -mLsbA, true); }

void CFloatAcc::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                         std::vector<mpfr_rnd_t> roundings) {
    mpfr_srcptr x = operand(in, 0);
    const long emin = 2 - (1L << (floatFormatOf(getInPort(I_X))->exp() - 1));  // the smallest normal's exponent
    // MPFR keeps its significand in [1/2, 1), so its exponent is one above the leading bit's
    // weight: with 8 exponent bits the smallest normal, 2^-126, has exponent -125 here, and -126
    // or less means a subnormal. The + 1 in the overflow test covers the same offset.
    const bool flushed = !getModel()->getOptions()->subnormals && mpfr_regular_p(x) && mpfr_get_exp(x) <= emin;
    const bool overflow = !mpfr_number_p(x) || (mpfr_regular_p(x) && mpfr_get_exp(x) > mMaxMSBX + 1);
    // X / 2^lsbA, cut toward zero.
    simulation::MPZ units, sum;
    if (!overflow && !flushed && !mpfr_zero_p(x)) {
        simulation::MPFR scaled(mpfr_get_prec(x));
        // Only the exponent changes, so the one loss is the cut that follows. With lsbA = -4, 1.53
        // becomes 24.48 and then 24 units.
        mpfr_mul_2si(scaled.value, x, -mLsbA, MPFR_RNDN);
        mpfr_get_z(units.value, scaled.value, MPFR_RNDZ);
    }
    const bool underflow = !overflow && !flushed && !mpfr_zero_p(x) && mpz_sgn(units.value) == 0;
    // A set second input starts a new sum, so the previous value is left out.
    if (in.size() > 2 && !isSet(in, 1)) {
        simulation::MPFR previous(mpfr_get_prec(operand(in, 2)));
        mpfr_mul_2si(previous.value, operand(in, 2), -mLsbA, MPFR_RNDN);
        mpfr_get_z(sum.value, previous.value, MPFR_RNDZ);
    }
    mpz_add(sum.value, sum.value, units.value);
    // Wrapped into the accumulator's two's complement range.
    const auto width = static_cast<mp_bitcnt_t>(accumulatorFormat()->width());
    simulation::MPZ wrapped;
    // The floored remainder is never negative, so a set top bit marks a value to bring below zero.
    // With 9 bits, a sum of 256 units has bit 8 set and becomes 256 - 512 = -256, which differs
    // from the sum and raises the overflow flag.
    mpz_fdiv_r_2exp(wrapped.value, sum.value, width);
    if (mpz_tstbit(wrapped.value, width - 1)) {
        simulation::MPZ span;
        mpz_setbit(span.value, width);
        mpz_sub(wrapped.value, wrapped.value, span.value);
    }
    const bool accOverflow = mpz_cmp(wrapped.value, sum.value) != 0;
    mpfr_set_z_2exp(result(out, precisions, 0), wrapped.value, mLsbA, rounding(roundings, 0));
    const bool flags[] = {overflow, underflow, accOverflow};
    for (size_t j = 0; j < 3; ++j)
        mpfr_set_ui(result(out, precisions, j + 1), flags[j] ? 1 : 0, rounding(roundings, j + 1));
}

bool CFloatAcc::buildNetlist() {
    CModel* model = getModel();
    const std::string& base = GetName();
    const FloatingPoint* fx = floatFormatOf(getInPort(I_X));
    Signal* x = input(I_X, fx, "x");
    Signal* nds = input(I_NDS, formatOf(getInPort(I_NDS), Boolean()), "nds");
    Signal* en = enable();
    const int wF = fx->frac();
    const int bias = (1 << (fx->exp() - 1)) - 1;
    const bool subnormals = model->getOptions()->subnormals;

    // The significand and the shift that puts its leading bit at weight
    // 2^(maxMSBX - d): d = maxMSBX - (the exponent), negative on overflow.
    const _ExceptionSignals classes = getExceptions(x, en, !subnormals);
    Signal* expField = x->exponent();
    Signal* expZero = NOrR(expField, en, "expZero");
    Signal* lead = And(inv(expZero, en, "hasLead"), inv(classes.zero, en, "notZero"), en, "lead");
    Signal* significand = conc(lead, x->fraction(), "significand");
    // Field 0 has the same scale as field 1 but no leading one, so subnormals go through the same
    // shift as normals.
    Signal* exponent = Max(expField, one(model, base), en, "exponentAtLeastOne");
    Signal* shift = sub(constant(model, Signed(32), mMaxMSBX + bias, "maxPlusBias", base), exponent, en, "shift");
    Signal* tooLarge = msbU(shift, "shiftNegative");
    const int spread = mMaxMSBX - mLsbA;  // bits of X above its lowest
    Signal* padded =
        spread == 0 ? significand : conc(significand, constant(model, Unsigned(spread), 0, "pad", base), "padded");
    Signal* amount = saturateShiftValue(shift, wF + 1 + spread, en, "amount");
    Signal* shifted = rightShiftNoSticky(padded, amount, wF + 1 + spread, en, "aligned");
    // Dropping the wF low bits cuts toward zero. With maxMSBX = 3 and lsbA = -4, 1.5 is shifted
    // right by 3 and leaves 00011000, which is 24 units of 1/16.
    Signal* magnitude = range(shifted, wF + spread, wF, FixedPoint::get(spread + 1, -mLsbA, false), "magnitude");

    // The flags, and x's contribution.
    Signal* special = Or(classes.infinity, classes.nan, en, "special");
    // Zero is masked because its exponent counts as 1, which can still lie above a very small
    // maxMSBX.
    Signal* xOverflow = Or(special, And(tooLarge, inv(classes.zero, en, "nonZero"), en, "large"), en, "xOverflow");
    Signal* counted = Nor(classes.zero, xOverflow, en, "counted");
    Signal* lost = And(counted, NOrR(magnitude, en, "magnitudeZero"), en, "xUnderflow");
    // The sign is applied after the cut, so negative values are also cut toward zero and not
    // downward.
    Signal* signedX = mux(magnitude, sub(zero(model, base), magnitude, en, "negated"), x->sign(), en, "signedX");
    Signal* contribution =
        mux(signedX, zero(model, base), Or(xOverflow, classes.zero, en, "addsNothing"), en, "contribution");

    // The accumulator's loop.
    const FixedPoint* fa = accumulatorFormat();
    // The net is made before its driver, because the sum that feeds the register needs acc first;
    // the bit select below closes the loop.
    auto* fed = unitcore::makeOwned<CNet>(model);
    Signal* acc = unitcore::makeOwned<Signal>(fa, fed, "acc", base);
    Signal* previous = mux(acc, zero(model, base), nds, en, "previous");
    Signal* exact = add(previous, contribution, en, "exactSum");
    Signal* sum = rangeS(exact, fa, "sum");
    Signal* accOverflow = compareNE(sum, exact, en, "accOverflow");
    CellParams state;
    state.entries.emplace_back();
    auto* reg =
        unitcore::makeOwned<CCell>(model, model->CreateLocalName("accumulator", base), CellKind::Register,
                                   std::move(state), std::vector<CNet*>{sum->net()}, fa, en ? en->net() : nullptr);
    unitcore::makeOwned<CBitSelect>(model, model->CreateLocalName("feedback", base), fa->width() - 1, 0)
        ->Connect(fed, reg->getOutput());

    // The sum as an exact float: sign, the magnitude shifted to its leading
    // one, the exponent of that one; then rounded into the output format.
    const int wa = fa->width();
    Signal* sign = msbU(sum, "sumSign");
    // The magnitude is unsigned at full width so that the most negative sum fits: -256 units in 9
    // bits becomes 256.
    Signal* absolute = rangeS(mux(sum, sub(zero(model, base), sum, en, "sumNegated"), sign, en, "sumAbsolute"),
                              FixedPoint::get(wa, -mLsbA, false), "sumMagnitude");
    const auto normalised = lzcShifter(absolute, en, "normalised");
    // Widened until every nonzero sum is a normal number in the wide format: with lsbA = -130, 8
    // bits give 126 < 132, so 9 are used.
    int wideE = fx->exp();
    while ((1L << (wideE - 1)) - 2 < std::max(std::abs(mMsbA) + 2, std::abs(mLsbA) + 2)) ++wideE;
    const int wideBias = (1 << (wideE - 1)) - 1;
    // The top bit weighs 2^(msbA + 1), and each leading zero takes one off. With msbA = 3, 24
    // units in 9 bits have 4 leading zeros, so the exponent is 0 and the value reads 1.5.
    Signal* field =
        sub(constant(model, Signed(32), mMsbA + 1 + wideBias, "topWeight", base), normalised.second, en, "field");
    Signal* fieldBits =
        mux(rangeS(field, Unsigned(wideE), "fieldBits"), constant(model, Unsigned(wideE), 0, "zeroField", base),
            NOrR(absolute, en, "sumZero"), en, "wideExponent");
    Signal* wide = conc(sign, fieldBits, range(normalised.first, wa - 2, 0, nullptr, "wideFraction"), "wide",
                        FloatingPoint::get(wideE, wa - 1));
    const FloatingPoint* fr = floatFormatOf(getOutPort(O_R), fx);
    // The wide fraction holds all bits below the leading one, so this conversion is the only
    // rounding of the sum.
    drive(O_R, convert(wide, fr, en, "R"), fr);
    drive(O_XOVERFLOW, xOverflow, formatOf(getOutPort(O_XOVERFLOW), Boolean()));
    drive(O_XUNDERFLOW, lost, formatOf(getOutPort(O_XUNDERFLOW), Boolean()));
    drive(O_ACCOVERFLOW, accOverflow, formatOf(getOutPort(O_ACCOVERFLOW), Boolean()));
    return true;
}
