// Floating point to fixed point.
#include "opmath/fixed/hw_fp_to_fxp.h"

#include <cstdlib>
#include <memory>

#include <simulation/amath.h>
#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "fixed/fxp_support.h"
#include "framework/check.h"
#include "framework/frame.h"

namespace {

// Converts a floating-point input to a fixed-point word with saturation, as an MPFR reference
// model (Function) and as a datapath (decompose, with convert for the numeric work). Both follow
// m_rounding: -2 tests for nonzero, -1 takes the choice from a second input, 0 truncates, 1 rounds
// ties away from zero and 2 rounds ties to even. decompose reads the formats from the ports before
// it calls convert, which shifts the significand into place, rounds it and then picks between the
// result, the two range ends and zero.
constexpr const char* kSourceFile = "opmath/hw_fp_to_fxp";

// The engine's saturating conversion, whose result this owns.
struct FreeMpfr {
    // mpfr_clear releases the significand and free the struct itself, which lives on the heap;
    // both are needed.
    void operator()(mpfr_ptr v) const {
        mpfr_clear(v);
        std::free(v);
    }
};
using OwnedMpfr = std::unique_ptr<__mpfr_struct, FreeMpfr>;

// A signed constant's format: bitsForValue(|v|) + 1 bits.
const FixedPoint* signedHolding(SINT v) {
    return Signed(static_cast<int>(simulation::bitsForValue(v < 0 ? -v : v)) + 1);
}

}  // namespace

DMFUniqueId DMFPToFxP::m_classId;

// The widths and formats given here hold until decompose replaces them with those of the ports;
// the rounding mode and the NaN choice stay.
DMFPToFxP::DMFPToFxP(unsigned wE, unsigned wF, int w, int f, int isSigned, int rounding, NaNResult nan)
    : m_w(w), m_f(f), m_signed(isSigned != 0), m_wE(wE), m_wF(wF), m_rounding(rounding), m_nan(nan) {}

void DMFPToFxP::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned>,
                         std::vector<mpfr_rnd_t>) {
    if (m_rounding == -2) {
        NumValue result(2);
        mpfr_set_ui(result.mpfr(), mpfr_zero_p(in[0].mpfr()) ? 0 : 1, MPFR_RNDN);
        out.push_back(std::move(result));
        return;
    }
    // The run-time selection is read as a number and then treated like a fixed mode, so 0
    // truncates and 1 rounds.
    const long mode = m_rounding == -1 ? mpfr_get_si(in[1].mpfr(), MPFR_RNDZ) : m_rounding;
    simulation::MPFR v(1000);
    if (mpfr_nan_p(in[0].mpfr())) {
        if (m_nan == NaNResult::Zero)
            mpfr_set_zero(v, 1);
        else
            mpfr_set_inf(v, 1);
    } else {
        // Scaling by 2^m_f puts the output's last bit at weight one, so rounding to an integer
        // rounds to the output's grid. With m_f = 4, 1.28125 becomes 20.5, which mode 1 takes to
        // 21 (1.3125) and modes 0 and 2 to 20 (1.25). The later conversion then has just the range
        // left to enforce.
        mpfr_mul_2si(v, in[0].mpfr(), m_f, MPFR_RNDN);
        if (mode == 2)
            mpfr_rint(v, v, MPFR_RNDN);
        else if (mode != 0)
            mpfr_round(v, v);
        else
            mpfr_trunc(v, v);
        mpfr_mul_2si(v, v, -m_f, MPFR_RNDN);
    }
    const OwnedMpfr clamped(simulation::fpToFxP(v, m_w, m_f, m_signed ? 1 : 0, MPFR_RNDN));
    NumValue result(mpfr_get_prec(clamped.get()));
    mpfr_set(result.mpfr(), clamped.get(), MPFR_RNDN);
    out.push_back(std::move(result));
}

bool DMFPToFxP::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    CFuncUnit::Port& portR = unit->getOutPort(0);
    if (!portX.isIEEE() && !portX.isFPLib()) OPMATH_FAIL("DMFPToFxP: input format unsupported");
    if (!portR.isFixedPoint()) OPMATH_FAIL("DMFPToFxP: output format unsupported");
    m_wE = static_cast<unsigned>(portX.getWE());
    m_wF = static_cast<unsigned>(portX.getWF());
    const FixedPoint out = opmath::fixed::portFormat(portR);
    m_w = out.width();
    m_f = out.fraction();
    m_signed = out.sign();
    // A nonzero test yields a single bit, so mode -2 insists on a one-bit output. These checks
    // come before the ports are taken.
    OPMATH_REQUIRE((m_rounding == -2 && m_w == 1) || (m_rounding >= -1),
                   "( m_rounding==-2 && m_w==1) || (m_rounding >= -1)",
                   "cast to bool requires output to have a width of 1 bit");
    OPMATH_REQUIRE(m_rounding <= 2, "m_rounding <= 2", "DMFPToFxP: the rounding mode must be -2, -1, 0, 1 or 2");

    Signal* x = buildFPSignal(portX.isIEEE(), static_cast<int>(m_wE), static_cast<int>(m_wF),
                              portX.disconnectAndGetOldNet(), "x", unit->GetName());
    Signal* roundSelection =
        m_rounding == -1 ? opmath::fixed::takeInput(unit, 1, Boolean(), "roundSelection") : nullptr;
    Signal* en = opmath::fixed::takeEnable(unit);
    Signal* result;
    if (m_rounding == -2) {
        // A NaN or an infinity is not zero and gives 1.
        result = inv(getExceptions(x, en, true, false).zero, en, "inputIsNotZero");
    } else {
        result = convert(x, roundSelection, en);
    }
    // With BySign the word from convert stands: there a NaN counts as an overflow and its sign
    // picks the end of the range. Otherwise this last mux overrides that word with zero or the
    // largest value, 127 as a raw word for 8 signed bits.
    if (m_rounding != -2 && m_nan != NaNResult::BySign) {
        const simulation::MPZ nanValue =
            m_nan == NaNResult::Zero ? simulation::MPZ() : opmath::fixed::allOnes(m_w - (m_signed ? 1 : 0));
        Signal* nanWord = constant(unit->getModel(), Unsigned(m_w), nanValue, "nanOut", x->basename());
        result = mux(result, nanWord, getExceptions(x, en, true, false).nan, en, "nanResult");
    }
    CBitSelect* select = opmath::driveOutput(unit, 0, result, m_w - 1, 0, "outXR");
    // The result is a plain unsigned word up to here; this gives the output its sign and fraction.
    select->getOutPort(CBitSelect::O_DATA0).setFixedPoint(m_signed, m_w, m_f);
    return true;
}

// Works on the magnitude first and applies the sign while rounding. Take w = 8, f = 4, signed,
// rounding, and a bias of 127: 1.5 has exponent 127 and is shifted right by 129 - 127 = 2, which
// leaves 48 with one guard bit, or 24 = 1.5 x 16 without it.
Signal* DMFPToFxP::convert(Signal* x, Signal* roundSelection, Signal* en) const {
    CModel* model = x->model();
    const std::string& base = x->basename();
    const int w = m_w, f = m_f, s = m_signed ? 1 : 0, wF = static_cast<int>(m_wF);
    // Ties to even is the run-time choice with the choice made here: to
    // nearest (upward on the magnitude) unless the value lies exactly half
    // way (no sticky bit) and the result's last bit is even.
    const bool tiesToEven = m_rounding == 2;
    const int r = tiesToEven ? -1 : m_rounding, guard = std::abs(r);
    const SINT bias = (SINT{1} << (m_wE - 1)) - 1;
    const auto cst = [&](const Type* type, SINT v, const std::string& name) {
        return constant(model, type, v, name, base);
    };
    Signal* z = zero(model, base);
    const _ExceptionSignals exc = getExceptions(x, en, true, false);
    Signal* fracX = x->fraction();
    Signal* expX = x->exponent();
    Signal* signX = x->sign();
    // 1.fracX (0.fracX for a zero), below 2: its wF + 1 low bits.
    Signal* oFracX = range(add(inv(exc.zero, en), fracX, en, "oFracXSum"), wF, 0, Unsigned(wF + 1), "oFracX");

    // Out of range by the exponent: at least 2^(w - s - f); below the
    // rounding's reach: under 2^-f (truncation) or 2^-(f+1) (rounding).
    const SINT ovfExp = w - s - f + bias;
    Signal* ovf = compareGTE(expX, cst(signedHolding(ovfExp), ovfExp, "ovfExpVal"), en, "ovf");
    if (!m_signed) ovf = Or(signX, ovf, en, "negOrOvf");
    // With f = 4, a bias of 127 and one guard bit this is 121: such values lie below 2^-5, half an
    // output unit. Truncation has no guard bit and stops at 122, below 2^-4.
    const SINT udfExp = bias - f - guard - 1;
    Signal* udfExpX = compareLTE(expX, cst(signedHolding(udfExp), udfExp, "udfExpVal"), en, "udfExp");
    // A subnormal counts as zero, as its class flags say: without its hidden
    // one it would read as half its value.
    Signal* udf = Or(udfExpX, exc.zero, en, "udf");

    // The significand, its hidden one on result bit w - 1 - s, shifted right
    // to the exponent's place, with `guard` bits below the result.
    const SINT shiftBase = ovfExp - 1;
    Signal* shiftValE = sub(cst(signedHolding(shiftBase), shiftBase, "ovfExpVal"), expX, en, "shiftValE");
    const int k = static_cast<int>(simulation::bitsForValue(w + 1));
    // Dropping the high bits is harmless because a shift outside 0 to w - s - 1 + guard belongs to
    // an input flagged ovf or udf, whose shifted value is not used.
    Signal* shiftVal = range(shiftValE, k - 1, 0, Unsigned(k), "shiftVal");
    const int G = w + guard;
    Signal* E = m_signed ? conc(z, oFracX, "zOFracX") : oFracX;
    Signal* shifterIn;
    if (wF + s + 1 < G)
        shifterIn = conc(E, cst(Unsigned(G - (wF + s + 1)), 0, "zPadd"), "shifterIn");
    else
        shifterIn = range(E, wF + s, wF + s + 1 - G, Unsigned(G), "shifterIn");
    Signal* shifterInR = reinterpret(shifterIn, m_signed ? Signed(G) : Unsigned(G), "shifterInR");
    Signal* K = rightShiftNoSticky(shifterInR, shiftVal, G + 1, en, "rightShiferNoStickyOut");
    Signal* zK = conc(z, K, "zRightShiferNoStickyOut");
    if (tiesToEven) {
        // The bits below the round bit: those the shifter input drops and
        // those the shift moves out.
        Signal* shiftedOut = And(shifterIn,
                                 inv(leftShift(constant(model, Unsigned(G), opmath::fixed::allOnes(G), "allOnes", base),
                                               shiftVal, G + 1, en),
                                     en),
                                 en, "shiftedOut");
        Signal* sticky = OrR(shiftedOut, en, "shiftedOutSticky");
        if (wF + s + 1 > G)
            sticky = Or(sticky, OrR(range(E, wF + s - G, 0, Unsigned(wF + s + 1 - G)), en), en, "sticky");
        // Bit 0 of K is the round bit and bit 1 the result's last bit. For 20.5, K is 41 with bit
        // 1 clear and no sticky bit, so nothing is added and 20 remains; for 21.5, K is 43 with
        // bit 1 set, and 44 gives 22.
        roundSelection = Or(sticky, of(K, 1), en, "roundUpward");
    }

    Signal* sPostRnd;
    Signal* rndOvf = nullptr;
    if (m_signed) {
        // The magnitude negated by one's complement; the addend completes the
        // two's complement and rounds.
        Signal* xXorSign = Xor(zK, CastSigned(signX), en, "xXorSign");
        Signal* U;
        if (r == 1) {
            // In half units, 2.5 is 5: 5 + 1 = 6 halves to 3. For -2.5 the complement is -6, and
            // -6 + 1 = -5 is cut down to -3. One constant thus rounds ties away from zero for both
            // signs.
            U = cst(Signed(3), 1, "rndCst");
        } else if (r == -1) {
            // The operands are selected by roundSelection and the sign. Without rounding a
            // negative value needs 2: for -2.5 the complement -6 + 2 = -4 gives -2, the cut toward
            // zero. With rounding both signs take 1 as above.
            U = mux(cst(Signed(3), 0, "rndOp0"), cst(Signed(3), 2, "rndOp1"), cst(Signed(3), 1, "rndOp2"),
                    cst(Signed(3), 1, "rndOp3"), conc(roundSelection, signX, "rndOpSel"), en, "rndOp");
        } else {
            U = CastUnsigned(signX, "signXU");
        }
        const int W = w + guard + 2;
        Signal* full = range(add(xXorSign, U, en, "sPostRndSum"), W - 1, 0, Signed(W), "sPostRndFull");
        sPostRnd = range(full, guard + w - 1, guard, Unsigned(w), "sPostRnd");
        Signal* rndOvf0 = Xor(of(full, W - 1), of(full, W - 2), en, "rndOvf0");
        // The result's sign bit must match the input's: 7.97 rounded to 8 on 8 bits with 4
        // fraction bits sets it and is an overflow, while -7.97 rounded to -8 is in range.
        Signal* rndOvf11 = Xor(of(full, W - 3), signX, en, "rndOvf11");
        // A result that rounds to zero has no sign to lose.
        Signal* nonzero = OrR(sPostRnd, en, "sPostRndNonZero");
        Signal* rndOvf1 = And({inv(exc.zero, en), rndOvf11, nonzero}, en, "rndOvf1");
        rndOvf = Or(rndOvf0, rndOvf1, en, "rndOvf");
    } else if (guard == 1) {
        Signal* R = r == 1 ? one(model, base) : roundSelection;
        Signal* full = add(zK, R, en, "sPostRndFull");
        sPostRnd = range(full, w, 1, Unsigned(w), "sPostRnd");
        rndOvf = of(full, w + 1, "sPostRndFullMSBU");
    } else {
        sPostRnd = range(zK, w - 1, 0, Unsigned(w), "sPostRnd");
    }

    Signal* maxPos =
        constant(model, Unsigned(w), opmath::fixed::allOnes(w - s), m_signed ? "maxPosValueS" : "maxPosValueU", base);
    Signal* maxNeg = m_signed ? constant(model, Unsigned(w), opmath::fixed::power2(w - 1), "maxNegValueS", base)
                              : cst(Unsigned(w), 0, "maxNegValueU");
    Signal* zeroOut = cst(Unsigned(w), 0, "maxNegValueU");
    std::vector<Signal*> overflows{exc.nan, exc.infinity, ovf};
    // Truncation cannot raise the magnitude, so the exponent test suffices for it.
    if (rndOvf && r != 0) overflows.push_back(rndOvf);
    Signal* ovfPostRnd = Or(overflows, en, "ovfPostRnd");
    // The codes follow the operand order of the mux below: 0 the rounded word, 1 maxPos, 2 maxNeg,
    // 3 zero. In the signed table udf wins over an overflow flag, which may come from a
    // meaningless shift. In the unsigned table a set sign gives 2, which is zero there; udf with a
    // rounding carry takes the rounded word, whose bits that carry has cleared.
    Signal* muxSel = muxSelectEnc(conc(signX, udf, ovfPostRnd, "muxSelConc"),
                                  m_signed ? "0 1 3 3 0 2 3 3" : "0 1 3 0 2 2 2 2", Unsigned(2), en, "muxSel");
    return mux(sPostRnd, maxPos, maxNeg, zeroOut, muxSel, en, "finalOut");
}
