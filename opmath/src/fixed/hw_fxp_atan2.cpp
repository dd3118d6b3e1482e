// The CORDIC cores: configuration, reference model, parameters and their
// exploration, and the datapath around the iteration stages
// (cordic_stage.cpp).
#include "opmath/fixed/hw_fxp_atan2.h"

#include <cstdio>

#include <simulation/amath.h>
#include <unitcore/device.h>
#include <unitcore/model.h>
#include <unitcore/modeloptions.h>
#include <unitcore/signalops.h>

#include "fixed/cordic_error_model.h"
#include "fixed/fxp_support.h"
#include "framework/check.h"
#include "framework/frame.h"

namespace {

using opmath::fixed::fxp;
using opmath::fixed::roundedOnto;
using opmath::fixed::saturatedOnto;

// Builds CORDIC cores for four functions: 0 the angle of (x, y), 1 angle and length, 2 cosine and
// sine, 3 the rotation of (x, y) by an angle. Function is the MPFR reference for their results,
// and parameters picks the internal precision and iteration count, for 0 and 1 by a search against
// an error model. decompose fixes the input formats, calls parameters, folds the inputs into the
// range of convergence, chains the iterations and undoes the folding before it rounds. Functions 0
// and 1 drive y to zero and collect the angle; 2 and 3 use up the angle and turn the vector.
constexpr const char* kSourceFile = "opmath/hw_fxp_atan2";

using simulation::MPFR;
using simulation::MPZ;

// The CORDIC gain and its reciprocal as the cores use them.
constexpr const char* kGain = "1.646760258121";
// Multiplies the length or the rotated vector when the gain is compensated, and is the starting x
// for sine and cosine.
constexpr const char* kOneOverGain = "0.60725293500888";

MPFR decimal(const char* text) {
    MPFR v(100);
    mpfr_set_str(v, text, 10, MPFR_RNDN);
    return v;
}

}  // namespace

DMFUniqueId DMFxPAtan2::m_classId;

// The config flags are read from their low byte alone. A table width in the config holds just when
// the tables are used; otherwise decompose replaces m_lutSize by the device's LUT input count. The
// magnitude has three integer bits: x and y stay below 2, so the length with the gain stays below
// 2 sqrt(2) x 1.647 = 4.66.
DMFxPAtan2::DMFxPAtan2(const FixedPoint& inFormat, const FixedPoint& outFormat, constructConfigStruct config)
    : m_inFormat(inFormat),
      m_outFormat(outFormat),
      m_magFormat(outFormat.fraction() + 3, outFormat.fraction(), false),
      m_config(config),
      m_lutSize(config.lutInputs),
      m_gainCompensation((config.gainCompensation & 0xff) != 0),
      m_useTables((config.useTables & 0xff) != 0),
      m_iterations(config.iterations),
      m_fixedIterations(config.iterations > 0),
      m_lutOverride(config.lutInputs > 0 && (config.useTables & 0xff) != 0),
      m_signedInput(inFormat.sign()) {}

void DMFxPAtan2::checkFunction(const char* message) const {
    if (m_config.function < 0 || m_config.function > 3) OPMATH_FAIL(message);
}

// The count includes the enable, which takeEnable expects last: x, y, enable for functions 0 and
// 1, angle, enable for 2, and x, y, angle, enable for 3.
int DMFxPAtan2::countInputs() const {
    checkFunction("function not supported in count inputs");
    return m_config.function <= 1 ? 3 : m_config.function == 2 ? 2 : 4;
}

int DMFxPAtan2::countOutputs() const {
    checkFunction("function not supported in count outputs");
    return m_config.function == 0 ? 1 : 2;
}

// Computes the exact results from the inputs in port order. Where an input lies outside the
// function's domain the results are still pushed, but with dontCare set.
void DMFxPAtan2::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                          std::vector<mpfr_rnd_t> roundings) {
    checkFunction("function emulation failure in cordic");
    const int fn = m_config.function;
    const MPFR gain = decimal(kGain);
    MPFR pi(100);
    mpfr_const_pi(pi, MPFR_RNDN);
    const auto push = [&](NumValue v, bool flagged) {
        v.dontCare = flagged ? 1 : 0;
        v.extra = 0;
        out.push_back(std::move(v));
    };
    if (fn <= 1) {
        NumValue angle(precisions[0]);
        mpfr_atan2(angle.mpfr(), in[1].mpfr(), in[0].mpfr(), roundings[0]);
        push(std::move(angle), false);
        if (fn == 1) {
            NumValue magnitude(100);
            mpfr_hypot(magnitude.mpfr(), in[0].mpfr(), in[1].mpfr(), MPFR_RNDN);
            // Without compensation the datapath leaves the CORDIC gain in the length, so the
            // reference carries it too; the rotation below does the same.
            if (!m_gainCompensation) mpfr_mul(magnitude.mpfr(), magnitude.mpfr(), gain, MPFR_RNDN);
            push(std::move(magnitude), false);
        }
        return;
    }
    const int angleInput = fn == 2 ? 0 : 2;
    mpfr_srcptr a = in[angleInput].mpfr();
    MPFR halfPi(100), minusPi(100);
    mpfr_div_2ui(halfPi, pi, 1, MPFR_RNDN);
    mpfr_neg(minusPi, pi, MPFR_RNDN);
    const bool beyondPi = mpfr_greater_p(a, pi) || mpfr_less_p(a, minusPi);
    if (fn == 2) {
        // The domain of sine and cosine is [-pi, pi] for a signed angle and ends at pi/2 for an
        // unsigned one, which matches the quarter turns decompose takes off.
        const bool flagged = m_signedInput ? beyondPi : mpfr_greater_p(a, halfPi) != 0;
        NumValue c(precisions[0]), s(100);
        mpfr_cos(c.mpfr(), a, roundings[0]);
        mpfr_sin(s.mpfr(), a, roundings[0]);
        push(std::move(c), flagged);
        push(std::move(s), flagged);
        return;
    }
    mpfr_srcptr x = in[0].mpfr();
    mpfr_srcptr y = in[1].mpfr();
    const auto outside = [](mpfr_srcptr v) { return mpfr_cmp_si(v, -1) < 0 || mpfr_cmp_si(v, 1) > 0; };
    const bool flagged = m_signedInput && (beyondPi || outside(x) || outside(y));
    MPFR s(100), c(100), t(100);
    mpfr_sin(s, a, MPFR_RNDN);
    mpfr_cos(c, a, MPFR_RNDN);
    NumValue rx(precisions[0]), ry(100);
    mpfr_mul(rx.mpfr(), x, c, MPFR_RNDN);
    mpfr_mul(t, y, s, MPFR_RNDN);
    mpfr_sub(rx.mpfr(), rx.mpfr(), t, MPFR_RNDN);
    mpfr_mul(ry.mpfr(), x, s, MPFR_RNDN);
    mpfr_mul(t, y, c, MPFR_RNDN);
    mpfr_add(ry.mpfr(), ry.mpfr(), t, MPFR_RNDN);
    if (!m_gainCompensation) {
        mpfr_mul(rx.mpfr(), rx.mpfr(), gain, MPFR_RNDN);
        mpfr_mul(ry.mpfr(), ry.mpfr(), gain, MPFR_RNDN);
    }
    push(std::move(rx), flagged);
    push(std::move(ry), flagged);
}

// Minus the number of decimal digits of the failure count, at most five: 7 gives -1, 1234 gives
// -4. The search adds this to p, so a setting with many failures gains precision in larger steps.
int DMFxPAtan2::mppDecrement(int failures) {
    int digits = 1;
    for (int v = failures; v >= 10 && digits < 5; v /= 10) ++digits;
    return -digits;
}

// Returns how many failures the error model finds for this setting, 0 meaning that it passes. The
// model is kept between calls and rebuilt when the setting changes, so m_lutSize and m_verbosity
// must have their final values before the search starts.
int DMFxPAtan2::dseErrorCordicAtan2(int w, int p, int b, int n) {
    using opmath::fixed::CordicErrorModel;
    const CordicErrorModel::Setting setting{w,           m_outFormat.fraction(), m_signedInput, m_useTables, m_lutSize,
                                            m_verbosity, m_inFormat.width()};
    // The grid's reference is computed once per setting.
    if (!m_errorModel || !(m_errorModel->setting() == setting))
        m_errorModel = std::make_shared<CordicErrorModel>(setting);
    return m_errorModel->failures(p, b, n);
}

// Searches p and n until a setting has no failures; a and w stay as given. From p = -30, 1234
// failures lead to -34 and 12 more to -36. Once p falls below start.p - 10, another iteration is
// added and p starts over. More than 100000 failures add an iteration at once, as finer precision
// alone is not tried then.
cordicStruct DMFxPAtan2::dseCordicAtan2(cordicStruct start) {
    const int F = m_outFormat.fraction();
    int p = start.p, n = start.n;
    const int a = start.a, w = start.w;
    if (m_verbosity >= 1) std::printf("\t DSE => START\n");
    for (;;) {
        if (m_verbosity >= 1) std::printf("\t DSE %d %d %d\n", p, a, n);
        const int e = dseErrorCordicAtan2(w, p, -(a + F), n);
        if (e == 0) break;
        if (e <= 100000) {
            p += mppDecrement(e);
            if (p >= start.p - 10) continue;
            ++n;
            p = start.p;
        } else {
            ++n;
            if (n <= start.n + 5) p = start.p;
        }
        // Giving up leaves n above start.n + 5, which is how parameters recognizes a failed
        // search.
        if (n > start.n + 5) {
            std::printf("Error in DSE\n");
            break;
        }
    }
    if (m_verbosity >= 1) {
        std::printf("\t DSE => FINISH\n");
        std::printf(" -- REPORT -- \n");
        std::printf("\t DSE start parameters p=%d a=%d n=%d\n", start.p, start.a, start.n);
        std::printf("\t DSE end   parameters p=%d a=%d n=%d\n", p, a, n);
        dseErrorCordicAtan2(w, p, -(a + F), n);
    }
    // With no more iterations than a table has inputs, the returned a is 0, and decompose then
    // computes b = -F with no angle guard bits.
    const bool directTable = m_config.function <= 1 && !m_signedInput && m_useTables && n <= m_lutSize;
    return {p, directTable ? 0 : a, n, w};
}

// p and b are exponents of the last internal bit, so a smaller p means a finer grid. For E = W =
// 16, signed, and L = 6 the search starts at p = -30, a = 15/6 + 3 = 5 and n = 15. L is a divisor,
// so m_lutSize must be set before the call. The iteration count comes from m_config, not from
// m_iterations, which decompose overwrites with the result.
cordicStruct DMFxPAtan2::parameters() {
    const int E = m_outFormat.width(), W = m_inFormat.width(), L = m_lutSize;
    const bool s = m_signedInput;
    const int pStart = s ? 2 - E - W : 1 - E - W;
    const int aStart = (s ? (E - 1) / L : E / L) + 3;
    const int nStart = m_fixedIterations ? m_config.iterations : (s ? E - 1 : E);
    const int w = E - 1;
    switch (m_config.function) {
        case 0:
        case 1: {
            const cordicStruct found = dseCordicAtan2({pStart, aStart, nStart, w});
            // A search that ends with failures builds no core.
            OPMATH_REQUIRE(found.n <= nStart + 5, "dse.n <= nStart + 5",
                           "DMFxPAtan2: the parameter exploration found no precision that meets the output's error "
                           "bound");
            return found;
        }
        // The turn left after the last iteration i is up to atan(2^-i): one
        // iteration more than the output's fraction keeps it below a quarter
        // unit for sine and cosine; the rotation turns vectors of up to the
        // gain times 2 sqrt(2), with two more iterations and one angle guard
        // bit more.
        case 2:
            return {pStart - 1, aStart, nStart + 2, w};
        default:
            if (m_gainCompensation) return {-(E + W), (E + 1) / L + 4, nStart + 5, w};
            return {pStart - 1, aStart + 2, nStart + 4, w};
    }
}

// Checks the configuration and the port widths first, then takes the ports, sets the parameters
// and builds the datapath from input folding to output rounding.
bool DMFxPAtan2::decompose(CMathFunc* unit) {
    const int fn = m_config.function;
    if (fn < 0 || fn > 3) OPMATH_FAIL("function not supported durign decomposition");
    // Refused before any port is taken: the tables give an angle only, and
    // the rotation needs a signed input.
    OPMATH_REQUIRE(!m_useTables || fn <= 1, "!useTables || function <= 1",
                   "DMFxPAtan2: the angle tables serve atan2 only (functions 0 and 1)");
    if (fn == 3 && !m_signedInput) OPMATH_FAIL("Not supported");
    // The magnitude's port: its documented width F + 3, or any width that
    // holds the length (F + 2 bits once the gain is compensated).
    const int magnitudeBits = m_magFormat.width() - (m_gainCompensation ? 1 : 0);
    // A width of 0 or less passes the check, and the output then gets its default width M.
    const int magnitudePort = fn == 1 ? unit->getOutPort(1).getWidth() : 0;
    OPMATH_REQUIRE(magnitudePort <= 0 || magnitudePort >= magnitudeBits, "magnitude port >= magnitude bits",
                   "DMFxPAtan2: the magnitude output needs F + 3 bits (F + 2 with the gain compensated), F the "
                   "angle's fraction");
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    m_verbosity = model->getOptions()->verbosity;
    if (!m_lutOverride) {
        const Device* device = unit->GetDevice();
        OPMATH_REQUIRE(device != nullptr, "device != NULL",
                       "DMFxPAtan2: the model has no device to size the angle tables; give the table width");
        m_lutSize = device->GetNumInputsToLUT();
    }
    const int E = m_outFormat.width(), F = m_outFormat.fraction(), W = m_inFormat.width();
    const int s = m_signedInput ? 1 : 0;
    const FixedPoint* outType = fxp(E, F, m_outFormat.sign());

    // The inputs, their fraction fixed by the function.
    const FixedPoint* inType = fxp(W, fn <= 1 ? W - s - 1 : fn == 2 ? W - 2 * s - 1 : W - 2, s != 0);
    Signal* x = nullptr;
    Signal* y = nullptr;
    Signal* angle = nullptr;
    if (fn <= 1) {
        x = opmath::fixed::takeInput(unit, 0, inType, "xFxp");
        y = opmath::fixed::takeInput(unit, 1, inType, "yFxp");
    } else if (fn == 2) {
        angle = opmath::fixed::takeInput(unit, 0, inType, "xFxp");
    } else {
        x = opmath::fixed::takeInput(unit, 0, inType, "xFxp");
        y = opmath::fixed::takeInput(unit, 1, inType, "yFxp");
        // One bit wider than x and y on the same grid, so the angle spans -4 to 4 and holds -pi
        // and pi.
        angle = opmath::fixed::takeInput(unit, 2, fxp(W + 1, W - 2, true), "aFxp");
    }
    Signal* en = opmath::fixed::takeEnable(unit);
    // The format passed to the constructor may carry another fraction; from here on the one fixed
    // by the function counts.
    m_inFormat = *inType;

    const cordicStruct params = parameters();
    m_p = params.p;
    m_iterations = params.n;
    const int b = -(F + params.a);
    // For a signed input two bits finer than the output, so that half an output unit is the raw
    // value 2 and can be carried through the quadrant step as an integer.
    const FixedPoint* roundType = s ? fxp(E + 1, F + 2) : outType;

    // Into the range the iterations converge on (|angle| below the sum of
    // the turns, about 1.74): x and y folded into the first quadrant, the
    // angle of sine and cosine to |angle| - k pi/2 in [0, pi/2), that of the
    // rotation to angle - k pi/2 in [-pi/2, pi/2) with the vector turned by
    // k pi/2 first.
    Signal* absX = x;
    Signal* absY = y;
    Signal* absA = angle;
    Signal* signX = nullptr;
    Signal* signY = nullptr;
    Signal* signA = nullptr;
    Signal* beyondHalfPi = nullptr;  // |angle| >= pi/2
    Signal* beyondPi = nullptr;      // |angle| >= pi
    if (s) {
        Signal* constantZero = constant(model, inType, 0, "constantZero", base);
        if (fn <= 1) {
            signX = msbU(x, "signX");
            signY = msbU(y, "signY");
            // Unsigned with two integer bits for a signed input, because the magnitude of the most
            // negative input, -2, is 2.
            const FixedPoint* magnitude = fxp(W, W - s - 1);
            absX = rangeS(addSub(constantZero, x, inv(signX, en), en, "absXE"), magnitude, "absX", true);
            absY = rangeS(addSub(constantZero, y, inv(signY, en), en, "absYE"), magnitude, "absY", true);
        } else if (fn == 2) {
            signA = msbU(angle, "signA");
            // |angle| up to 4 (the most negative angle included).
            absA = rangeS(addSub(constantZero, angle, inv(signA, en), en, "absAE"), fxp(W, inType->fraction()), "absAR",
                          true);
        }
    }
    if (fn == 2) {
        // One integer bit is enough for an angle reduced to below pi/2.
        const FixedPoint* V = fxp(1 - b, -b);
        Signal* minusHalfPi = sub(absA, constantPiO2(model, 1 - b, "cstPiO2", base), en, "argMPiO2");
        // A difference that is not negative means the angle has reached pi/2; beyondPi works the
        // same way.
        beyondHalfPi = inv(msbU(minusHalfPi), en, "beyondHalfPi");
        Signal* reduced = rangeSE(absA, V, en, "absARE", true, true);
        Signal* lessHalfPi = rangeSE(minusHalfPi, V, en, "argMPiO2R", true, true);
        if (s) {
            Signal* minusPi = sub(absA, constantPi(model, 2 - b, "cstPi", base), en, "argMPi");
            beyondPi = inv(msbU(minusPi), en, "beyondPi");
            // For an angle of 2 the second operand gives 2 - pi/2 = 0.429. Code 2, beyond pi but
            // not beyond pi/2, cannot occur, and its operand repeats the neighbour's.
            absA = mux(reduced, lessHalfPi, lessHalfPi, rangeSE(minusPi, V, en, "argMPiR", true, true),
                       conc(beyondPi, beyondHalfPi, "angleQuadrant"), en, "absA");
        } else {
            absA = mux(reduced, lessHalfPi, beyondHalfPi, en, "absA");
        }
    } else if (fn == 3) {
        signA = msbU(angle, "signA");
        // angle -+ pi/2 and angle -+ pi, toward zero; each is a turn when it
        // keeps the angle's sign.
        Signal* halfPiTurn = addSub(angle, constantPiO2(model, 1 - b, "cstPiO2", base), signA, en, "absAE");
        Signal* piTurn = addSub(angle, constantPi(model, 2 - b, "cstPi", base), signA, en, "absAPiE");
        // For -2 the sum -2 + pi/2 = -0.43 keeps its sign, so the turn is taken; for 1 the
        // difference -0.57 changes sign and the angle stays.
        beyondHalfPi = Xnor(signA, msbU(halfPiTurn), en, "beyondHalfPi");
        beyondPi = Xnor(signA, msbU(piTurn), en, "beyondPi");
        const FixedPoint* V = fxp(2 - b, -b, true);
        Signal* lessHalfPi = rangeSE(halfPiTurn, V, en, "absARE", true, true);
        absA = mux(rangeSE(angle, V, en, "aInFirstQuadrant", true, true), lessHalfPi, lessHalfPi,
                   rangeSE(piTurn, V, en, "absAPiRE", true, true), conc(beyondPi, beyondHalfPi, "angleQuadrant"), en,
                   "absA");
        // The vector turned by the quarter turns taken off the angle: (-y, x)
        // for +pi/2, (y, -x) for -pi/2, (-x, -y) for +-pi; one integer bit
        // more, so that -(-2) fits.
        const FixedPoint* wide = fxp(W + 1, inType->fraction(), true);
        Signal* xw = rangeS(x, wide, "xWide", true);
        Signal* yw = rangeS(y, wide, "yWide", true);
        Signal* mx = rangeS(sub(zero(model, base), x, en, "mx"), wide, "mxR", true);
        Signal* my = rangeS(sub(zero(model, base), y, en, "my"), wide, "myR", true);
        Signal* select = conc(beyondPi, beyondHalfPi, signA, "concSignAFirstQuadrant");
        // The index is beyondPi, beyondHalfPi, signA from the top bit down: 0 and 1 keep the
        // vector, 2 and 3 turn it by a quarter, 6 and 7 by a half. 4 and 5 cannot occur and repeat
        // the unturned vector. absY must use the same order.
        absX = mux({xw, xw, my, yw, xw, xw, mx, mx}, select, en, "absX");
        absY = mux({yw, yw, xw, mx, yw, yw, my, my}, select, en, "absY");
    }
    Signal* xZero = nullptr;
    Signal* yZero = nullptr;
    if (fn <= 1) {
        // Tested on the inputs themselves, since the axes get exact constants later and the origin
        // has no direction the iterations could find.
        yZero = inv(OrR(y, en, "yNotZero"), en, "yZero");
        xZero = inv(OrR(x, en, "xNotZero"), en, "xZero");
    }

    // The iterations.
    std::vector<Signal*> state;
    if (fn <= 1) {
        state = {absX, absY, zero(model, base)};
    } else if (fn == 2) {
        const MPFR oneOverGain = decimal(kOneOverGain);
        // Starting at (1/gain, 0) lets the growth of the iterations end at length one, so sine and
        // cosine need no multiplication afterwards.
        state = {constantFXP(model, oneOverGain, m_p, "cstOneOverK", base), zero(model, base), absA};
    } else {
        state = {absX, absY, absA};
    }
    const cordicIterationStruct cParam{fn <= 1 ? VECTOR : ROTATE, m_p,
                                       -(E + static_cast<int>(simulation::bitsForValue(E)) + 4), m_useTables};
    std::vector<Signal*> directions;
    for (int i = 0; i < m_iterations; ++i) {
        std::vector<Signal*> next = cordicIteration(state, en, i, cParam);
        // The newest direction goes in front, so that of iteration 0 comes last in the
        // concatenation that addresses the tables. The fourth signal is then dropped, as the next
        // iteration takes x, y and the angle.
        if (m_useTables) directions.insert(directions.begin(), next[3]);
        next.resize(3);
        state = next;
    }

    if (fn <= 1) {
        Signal* rawAngle;
        if (m_useTables) {
            rawAngle = add(populateTablesSecondPhase(conc(directions, "concSignVector"), en, b), en, "atanResTable");
        } else if (s) {
            Signal* pre = rangeS(state[2], roundType, "alphaPreRnd", true);
            // Two units of 2^-(F+2) are half an output unit. The sum is not cut to the output
            // here: the quadrant step still has to carry this half unit.
            rawAngle = add(pre, mul2si(ulp(pre, "alphaPreRnd"), 1, "twoUlpAlphaPreRnd"), en, "alphaPostRnd");
        } else {
            Signal* pre = rangeS(state[2], fxp(E + 1, F + 1), "alphaPreRnd", true);
            // One unit of 2^-(F+1) is half an output unit, so cutting to the output's grid next
            // completes the rounding.
            rawAngle = add(pre, ulp(pre, "ulpAlphaPreRnd"), en, "alphaPostRnd");
        }
        Signal* axes = conc(xZero, yZero, "concXZeroYZero");
        // An angle on an axis: k pi/2 rounded once onto the output.
        const auto axisAngle = [&](long quarterTurns, const std::string& name) {
            MPFR v(100);
            mpfr_const_pi(v, MPFR_RNDN);
            mpfr_mul_si(v, v, quarterTurns, MPFR_RNDN);
            mpfr_mul_2si(v, v, F - 1, MPFR_RNDN);
            MPZ raw;
            mpfr_get_z(raw, v, MPFR_RNDN);
            // Two's complement of a negative angle: for E = 16 and F = 13, -pi/2 is -12868 and
            // becomes 65536 - 12868 = 52668.
            if (mpz_sgn(raw.value) < 0) mpz_add(raw, raw, opmath::fixed::power2(E));
            return constant(model, outType, raw, name, base);
        };
        Signal* result;
        Signal* atanRes = rangeS(rawAngle, roundType, "atanRes", true);
        if (!s) {
            Signal* zeroAngle = constant(model, roundType, 0, "cstZeroOutFormat", base);
            Signal* halfPi = axisAngle(1, "cstPiO2OutFormat");
            // The select is xZero, yZero: 1 is the x axis with angle 0, 2 the y axis with pi/2,
            // and 3 the origin, given 0 as by atan2.
            result = mux(atanRes, zeroAngle, halfPi, zeroAngle, axes, en, "atanResPostExc");
        } else {
            // The first quadrant's angle, still carrying half an output unit.
            const int G = F + 2;
            MPFR v(100), piRZ(100);
            mpfr_const_pi(piRZ, MPFR_RNDZ);
            mpfr_div_2ui(v, piRZ, 1, MPFR_RNDN);
            MPFR halfUnit(100);
            mpfr_set_ui_2exp(halfUnit, 1, -(F + 1), MPFR_RNDN);
            mpfr_add(v, v, halfUnit, MPFR_RNDN);
            mpfr_mul_2si(v, v, G, MPFR_RNDN);
            mpfr_round(v, v);
            MPZ halfPiRaw;
            mpfr_get_z(halfPiRaw, v, MPFR_RNDN);
            // Raw 2 on this grid is half an output unit, so the axis constants carry the same
            // offset as the computed angle, as does halfPi below.
            Signal* zeroAngle = constant(model, roundType, 2, "cstZeroOutFormat", base);
            Signal* halfPi = rangeSE(constant(model, fxp(G + 1, G), halfPiRaw, "constPiP2uE", base), atanRes->fxp(), en,
                                     "constPio2P2u", true, true);
            Signal* first = mux(atanRes, zeroAngle, halfPi, zeroAngle, axes, en, "atanResPostExc");
            // The quadrant of (x, y).
            const FixedPoint* Q = fxp(G + 2, G);
            // G + 2 bits hold the two integer bits of pi and G fraction bits, so rounding toward
            // zero cuts pi onto the grid 2^-G and the scaled value is an integer.
            MPFR piG(G + 2);
            mpfr_const_pi(piG, MPFR_RNDZ);
            mpfr_mul_2si(piG, piG, G, MPFR_RNDN);
            MPZ piRaw;
            mpfr_get_z(piRaw, piG, MPFR_RNDZ);
            mpz_add_ui(piRaw, piRaw, 4);
            Signal* R = rangeS(first, Q, "atanResPostExcR");
            Signal* fourU = constant(model, Q, 4, "constantZeroOutFormatP2u", base);
            Signal* piPlus = constant(model, Q, piRaw, "constPiP2u", base);
            // Let T be the raw first-quadrant angle, so that R = T + 2. The four cases give R - 0
            // = T + 2, 4 - R = -T + 2, pi + 4 - R = pi - T + 2 and R - pi = T - pi + 2. Half an
            // output unit is thus left in each quadrant, and the final cut rounds to nearest. A
            // change to the constants 2 or 4 must keep this balance.
            Signal* select = conc(signX, signY, "concSigns");
            Signal* firstOperand = mux(R, fourU, piPlus, R, select, en, "firstOperand");
            Signal* secondOperand = mux(constant(model, Q, 0, "constantZeroOutFormat", base), R, R,
                                        constantPi(model, G + 2, "constPi", base), select, en, "secondOperand");
            Signal* computed = rangeS(sub(firstOperand, secondOperand, en, "outResExtended"), outType, "atanResPostRR");
            // The axes exactly: the offset angles above are rounded on their
            // own grid and may miss by an output unit once negated.
            Signal* onXAxis = mux(constant(model, outType, 0, "cstZeroAngle", base), axisAngle(2, "cstPiAngle"), signX,
                                  en, "atanXAxis");
            Signal* onYAxis = mux(axisAngle(1, "cstPiO2Angle"), axisAngle(-1, "cstMPiO2Angle"), signY, en, "atanYAxis");
            // The same select as for the first quadrant, now on finished output words: the sign of
            // x picks 0 or pi, the sign of y picks pi/2 or -pi/2, and the origin gives 0.
            result = mux(computed, onXAxis, onYAxis, constant(model, outType, 0, "cstOriginAngle", base), axes, en,
                         "atanResAxes");
        }
        opmath::driveOutput(unit, 0, result, E - 1, 0, "atan2");
        if (fn == 1) {
            const int M = m_magFormat.width(), m = m_magFormat.fraction();
            Signal* pre;
            if (m_gainCompensation) {
                const MPFR oneOverGain = decimal(kOneOverGain);
                Signal* wide = rangeS(state[0], fxp(M + 2, m + 2), "outMagPreCstMult");
                // wide stays below 8, and 8 x 0.607 = 4.86 needs three integer bits; with m + 1
                // fraction bits that makes the M + 1 bits asked for, since M = m + 3.
                Signal* product = opmath::fixed::coveringConstantProduct(wide, oneOverGain, M + 1, en, "cstMultOutMag");
                pre = rangeS(product, fxp(M + 1, m + 1), "outMagPreRnd");
            } else {
                pre = rangeS(state[0], fxp(M + 1, m + 1), "outMagPreRnd");
            }
            // One unit of 2^-(m+1) is half an output unit; the cut to m fraction bits below then
            // rounds half up.
            Signal* rounded = add(pre, ulp(pre, "ulpOutMagPreRnd"), en, "outMagPostRnd");
            // The compensated length stays below 2 sqrt(2), one integer bit
            // fewer than the gained one's; a wider port reads it with zeros
            // above.
            const int width = magnitudePort > 0 ? magnitudePort : M;
            Signal* magnitude = rangeS(rounded, fxp(width, m), "outMag");
            opmath::driveOutput(unit, 1, magnitude, width - 1, 0, "mag");
        }
        return true;
    }

    // Functions 2 and 3: x and y rounded half up onto the output, saturated
    // at its ends.
    if (fn == 2) {
        // cos and sin of the reduced angle r, and of |angle| = r + k pi/2:
        // (C, S), (-S, C), (-C, -S) for k = 0, 1, 2; the sine negated for a
        // negative angle.
        const FixedPoint* rounded = fxp(E + 2, F, true);
        // The format has two bits more than the output, so values near 1 and their negatives
        // survive the quadrant step. The limit of the output is applied once at the end: on a
        // signed output with F = E - 1, a cosine of 1 becomes 1 - 2^-F.
        Signal* C = roundedOnto(state[0], rounded, en, "xPostExc");
        Signal* S = roundedOnto(state[1], rounded, en, "yPostExc");
        Signal* minusC = rangeS(sub(zero(model, base), C, en, "cosNeg"), rounded, "cosNegR");
        Signal* minusS = rangeS(sub(zero(model, base), S, en, "sinNeg"), rounded, "sinNegR");
        Signal* quadrant = s ? conc(beyondPi, beyondHalfPi, "angleQuadrant") : beyondHalfPi;
        // For the angle 2, k is 1 and r is 0.429, so the cosine is -sin(0.429) = -0.416 and the
        // sine cos(0.429) = 0.909. An unsigned angle has k = 0 or 1, so one select bit is enough.
        Signal* cosine =
            s ? mux(C, minusS, minusS, minusC, quadrant, en, "cosPostRR") : mux(C, minusS, quadrant, en, "cosPostRR");
        Signal* sine = s ? mux(S, C, C, minusS, quadrant, en, "sinPostRR") : mux(S, C, quadrant, en, "sinPostRR");
        // The sine is odd and changes sign with the angle; the cosine is even and stays as it is.
        if (s)
            sine = mux(sine, rangeS(sub(zero(model, base), sine, en, "sinSigned"), rounded, "sinSignedR"), signA, en,
                       "sinWithSign");
        opmath::driveOutput(unit, 0, saturatedOnto(cosine, outType, en, "cosOut"), E - 1, 0, "cos");
        opmath::driveOutput(unit, 1, saturatedOnto(sine, outType, en, "sinOut"), E - 1, 0, "sin");
        return true;
    }
    Signal* outX;
    Signal* outY;
    if (m_gainCompensation) {
        // The product with 1/K one bit finer than the output, rounded.
        const MPFR oneOverGain = decimal(kOneOverGain);
        const auto compensated = [&](Signal* v, const char* reduced, const char* product, const char* name) {
            const int f = v->fxp()->fraction();
            // Four bits above the fraction, sign included, span -8 to 8 and hold the vector with
            // its gain, up to 4.66. The product then reaches at most 8 x 0.607 = 4.86: a sign,
            // three integer bits and F + 1 fraction bits give the F + 5 below.
            Signal* r = rangeS(v, fxp(f + 4, f, true), reduced);
            Signal* p = opmath::fixed::coveringConstantProduct(r, oneOverGain, F + 5, en, product);
            return roundedOnto(p, outType, en, name);
        };
        outX = compensated(state[0], "xPostRRRed", "outXE", "outX");
        outY = compensated(state[1], "yPostRRRed", "outYE", "outY");
    } else {
        // The gain stays in these outputs, as in the reference, and values beyond the output's
        // range take its nearest end.
        outX = roundedOnto(state[0], outType, en, "xPostExc");
        outY = roundedOnto(state[1], outType, en, "yPostExc");
    }
    opmath::driveOutput(unit, 0, outX, E - 1, 0, "outX");
    opmath::driveOutput(unit, 1, outY, E - 1, 0, "outY");
    return true;
}
