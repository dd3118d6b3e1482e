// The FPC adder-subtracters: the explicit form's class, and the datapath
// and reference model both forms share.
#include "opmath/hw_fpc_alu.h"

#include <string>

#include <simulation/amath.h>
#include <unitcore/signalops.h>

#include "check.h"
#include "fpc_arith.h"
#include "frame.h"
#include "opmath/fpc.h"

namespace {

// Builds the circuit that adds or subtracts two floating-point operands whose infinity, zero and
// NaN classes travel as separate bits, and the MPFR model of the same sum. decomposeFPCSum takes
// over the unit's input nets, orders the operands by exponent and derives alignment, signs and
// special results once for both forms. The explicit form then cuts the magnitude and leaves it
// unnormalised, while the other normalises and rounds it. Both go through signedMagnitude, whose
// sign output corrects an ordering made from the exponents alone. DMFloatFPCALU selects the
// explicit form.
constexpr const char* kSourceFile = "opmath/hw_fpc_alu";

// One FPC operand: its value fields and its classes.
struct Operand {
    Signal* exp;   // signed
    Signal* frac;  // unsigned
    Signal* sign;
    Signal* inf;
    Signal* zero;
    Signal* nan;
    Signal* regular;
};

// Named "x", "xExc", "expX", "fracX", "xExcI", ... after `name` and `field`.
Operand operand(CMathFunc* unit, int valuePort, int e, int m, const std::string& name, const std::string& field,
                Signal* en) {
    const std::string& base = unit->GetName();
    Signal* v = buildFPSignal(true, e, m, unit->getInPort(valuePort).disconnectAndGetOldNet(), name, base);
    Signal* exc = new Signal(Unsigned(opmath::kFPCExceptionWidth),
                             unit->getInPort(valuePort + 1).disconnectAndGetOldNet(), name + "Exc", base);
    return {reinterpret(v->exponent(), Signed(e), "exp" + field),
            reinterpret(v->fraction(), Unsigned(m), "frac" + field),
            v->sign(),
            of(exc, 2, name + "ExcI"),
            of(exc, 1, name + "ExcZ"),
            of(exc, 0, name + "ExcN"),
            NOrR(exc, en, name + "ExcR")};
}

// What the front end hands the back ends.
struct Alignment {
    Signal* swapped;    // y is the larger operand
    Signal* oneIsZero;  // either operand is zero
    Signal* shift;      // the alignment, unsigned, clamped to m + 4
};

// The magnitude of left +- right (right inverted with a carry in for an
// effective subtraction) without its top bit, and the sign of left +- right.
std::pair<Signal*, Signal*> signedMagnitude(Signal* left, Signal* right, Signal* subtract, CModel* model,
                                            const std::string& base, Signal* en) {
    const int w = left->width();
    // A one-bit signed 1 is -1, so extending it to w bits repeats it: the Xor flips the whole of
    // `right` or none of it.
    Signal* everyBit = reinterpret(subtract, Signed(1), "invertRightAll");
    Signal* aluRightNode = Xor(right, everyBit, en, "aluRightNode");
    // Inversion plus carry gives left - right in two's complement. Both callers put two zero bits
    // on top of each operand, so an addition stays below 2^(w - 1) and only a negative difference
    // sets bit w - 1.
    Signal* aluExt = addWithCarryAndReset(left, reinterpret(aluRightNode, Unsigned(w)), subtract,
                                          constant(model, Unsigned(1), 0, "aluReset", base), en, "aluExt");
    Signal* alu = range(aluExt, w - 1, 0, Signed(w), "alu");
    Signal* aluSign = of(alu, w - 1, "aluSign");
    Signal* absNode = Xor(alu, reinterpret(aluSign, Signed(1), "aluSignAll"), en, "absNode");
    // Negates a negative result by inverting it and adding one. With w = 8 and 3 - 5, alu is 254
    // and aluSign 1; the inversion gives 1, the increment 2.
    Signal* abs = add(reinterpret(absNode, Unsigned(w)), aluSign, en, "abs");
    return {range(abs, w - 2, 0, Unsigned(w - 1), "midMantissa"), aluSign};
}

}  // namespace

namespace opmath {

// The port order is fixed: 0 and 1 carry x and its classes, 2 and 3 y and its classes, 4 the
// subtract flag, 5 the enable. The parameter kSourceFile hides the constant of that name above, so
// a use of the name in the body gets the caller's string.
FPCWidths decomposeFPCSum(CMathFunc* unit, int roundingType, bool ieeeForm, const char* className,
                          const char* kSourceFile) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    CFuncUnit::Port& portY = unit->getInPort(2);
    const std::string unsupported = std::string(className) + ": input format unsupported";
    if (!portX.isIEEE() || !portY.isIEEE()) OPMATH_FAIL(unsupported.c_str());
    const int e = portX.getWE(), m = portX.getWF();
    OPMATH_REQUIRE(portY.getWE() == e && portY.getWF() == m,
                   "portY.getWE() == (int)m_wE && portY.getWF() == (int)m_wF", nullptr);
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    Signal* en = new Signal(Boolean(), unit->getInPort(5).disconnectAndGetOldNet(), "enableSignal", base);
    const Operand x = operand(unit, 0, e, m, "x", "X", en);
    const Operand y = operand(unit, 2, e, m, "y", "Y", en);
    Signal* s = new Signal(Unsigned(1), unit->getInPort(4).disconnectAndGetOldNet(), "s", base);

    // The larger operand by exponent; a zero is never the larger one.
    Signal* subExponentOne = sub(x.exp, y.exp, en, "subExponentOne");
    Signal* subExponentTwo = sub(y.exp, x.exp, en, "subExponentTwo");
    Signal* exponentSwitch0 =
        And(msbU(subExponentOne, "expDiffSign"), inv(y.zero, en, "notYExcZ"), en, "exponentSwitch0");
    // Equal exponents leave x on the left even when |y| is greater. The difference then comes out
    // negative, and signedMagnitude reports that through its sign.
    Signal* swapped = Or(x.zero, exponentSwitch0, en, "exponentSwitch");
    Signal* oneIsZero = Or(x.zero, y.zero, en, "oneIsZero");
    Signal* preShiftNode = mux(subExponentOne, subExponentTwo, swapped, en, "preShiftNode");
    // Any distance beyond m + 4 is clamped to it, which aligns the smaller
    // operand wholly below the kept bits (into the sticky bit of the
    // FPC/IEEE form). Clamping only distances of k bits or more would let
    // one between 2m + 5 and 2^k - 1 shift the smaller operand out of the
    // shifter, its sticky bit lost, where m + 4 is a power of two or one
    // above it.
    const int maxShift = m + 4;
    const int k = static_cast<int>(simulation::bitsForValue(maxShift));
    Signal* cstMaxShift = constant(model, Unsigned(k), maxShift, "cstMaxShift", base);
    Signal* shiftMax = compareGT(preShiftNode, cstMaxShift, en, "shiftMax");
    // With a zero operand the chosen difference can be negative, and its low k bits would be an
    // arbitrary shift, so the maximum is forced there too. With m = 23, a distance of 40 becomes
    // 27.
    Signal* maxOrOneIsZero = Or(shiftMax, oneIsZero, en, "maxOrOneIsZero");
    Signal* shiftNode = mux(range(preShiftNode, k - 1, 0, Unsigned(k), "shiftMaxRange"), cstMaxShift,
                            maxOrOneIsZero, en, "shiftNode");
    Signal* invertRight =
        Xor(s, Xor(x.sign, y.sign, en, "invertRight0"), en, "invertRight");  // an effective subtraction

    // Signs: y enters with signY xor s.
    Signal* opSign = Xor(y.sign, s, en, "opSign");
    Signal* notSwapped = inv(swapped, en, "notSwapped");
    // The sign of the operand on the left, taken as the larger one. aluSign corrects it later: in
    // 1.0 - 1.5 the exponents tie, x stays left, rSign0 is 0, the ALU goes negative and the result
    // gets sign 1.
    Signal* rSign0 = Or(And(x.sign, notSwapped, en, "rSignCond0"), And(swapped, opSign, en, "rSignCond1"), en,
                        "rSign0");
    Signal* addOpsDifferentSign = Xor(x.sign, opSign, en, "addOpsDifferentSign");

    // Special results.
    Signal* excRZLevel0 = And(x.zero, y.zero, en, "excRZLevel0");
    Signal* infPlusInf =
        And({x.inf, y.inf, inv(addOpsDifferentSign, en, "addOpsSameSign")}, en, "infPlusInf");
    Signal* infOpZRY = And(y.inf, Or(x.zero, x.regular, en, "xZeroOrReg"), en, "InfOpZRY");
    Signal* infOpZRX = And(x.inf, Or(y.zero, y.regular, en, "yZeroOrReg"), en, "InfOpZRX");
    Signal* excRILevel0 = Or({infPlusInf, infOpZRX, infOpZRY}, en, "excRILevel0");
    Signal* infMinusInf = And({x.inf, y.inf, addOpsDifferentSign}, en, "infMinusInf");
    Signal* excRNLevel0 = Or({x.nan, y.nan, infMinusInf}, en, "excRNLevel0");
    // This can also be set for inf - inf; iSign masks it with excRILevel0, which is low in that
    // case.
    Signal* rSignRL0Inf = Or({And(infPlusInf, x.sign, en, "rSignRL0InfCond0"), And(x.inf, x.sign, en, "rSignRL0InfCond1"),
                              And(y.inf, opSign, en, "rSignRL0InfCond2")},
                             en, "rSignRL0Inf");
    // The sign of a sum of two zeros, by signX, s, signY.
    const std::vector<SINT> zeroSigns = roundingType == 1 ? std::vector<SINT>{0, 1, 1, 0, 1, 1, 1, 1}
                                                          : std::vector<SINT>{0, 0, 0, 0, 0, 1, 1, 0};
    // conc puts its first argument on top, so the index is 4 signX + 2 s + signY. For +0 - +0 it
    // is 2: rounding type 1 gives -0, as IEEE 754 asks of rounding toward minus infinity, and the
    // other types give +0.
    Signal* rSignRL0Zero = table(conc(x.sign, s, y.sign, "concSignOp"), zeroSigns, Unsigned(1), en, "rSignRL0Zero");
    Signal* noInitialExc = inv(Or({excRZLevel0, excRILevel0, excRNLevel0}, en, "oneInitialExc"), en, "noInitialExc");
    Signal* iSign = And(excRILevel0, rSignRL0Inf, en, "iSign");
    Signal* zSign = And(excRZLevel0, rSignRL0Zero, en, "zSign");

    Signal* regNumbersSwitch = And({swapped, x.regular, y.regular}, en, "regNumbersSwitch");
    Signal* exponentBase = mux(x.exp, y.exp, Or(regNumbersSwitch, x.zero, en, "muxSelCond"), en, "exponentBase");
    Signal* zz = constant(model, Unsigned(2), 0, "zz", base);

    Signal* value;
    Signal* rExc;
    int mOut;
    if (!ieeeForm) {
        // The operands' mantissas, a zero's replaced by zeros, by xExcZ,
        // yExcZ and the swap.
        Signal* wires = conc(x.zero, y.zero, swapped, "muxSelWires");
        Signal* cstZeroWF = constant(model, Unsigned(m), 0, "cstZeroWF", base);
        // The index is 4 xZero + 2 yZero + swapped. x.zero forces the swap and y.zero alone
        // prevents it, so entries 3, 4 and 6 are not reached. Entry 5, only x zero, puts y on the
        // left and zeros on the right.
        Signal* leftSel = table(wires, std::vector<SINT>{0, 1, 0, 2, 2, 1, 2, 2}, Unsigned(2), en, "mantissaLeftSel");
        Signal* rightSel = table(wires, std::vector<SINT>{0, 1, 2, 1, 0, 2, 2, 2}, Unsigned(2), en, "mantissaRightSel");
        Signal* left = mux(x.frac, y.frac, cstZeroWF, cstZeroWF, leftSel, en, "mantissaLeft");
        Signal* right = mux(y.frac, x.frac, cstZeroWF, cstZeroWF, rightSel, en, "mantissaRight");
        Signal* leftNode = conc(zz, left, zz, "mantissaLeftNode", Unsigned(m + 4));
        Signal* shiftBus = rightShift(right, shiftNode, m + 2, en, "shiftBusNode");
        // Keeps the operand's m bits and two below them, matching the two zeros under `left`.
        // Lower bits are dropped without a sticky bit: this form truncates, and roundingType
        // affects only the sign of a zero sum.
        Signal* aligned = range(shiftBus, 2 * m + 1, m, Unsigned(m + 2), "shiftBusNodeMantissaOnly");
        Signal* aluRight = conc(zz, aligned, "aluRight", Unsigned(m + 4));
        auto [midMantissa, aluSign] = signedMagnitude(leftNode, aluRight, invertRight, model, base, en);
        Signal* rSignPreExc = Xor(rSign0, aluSign, en, "rSignPreExc");
        // Half the magnitude at one more bit of headroom: no renormalisation.
        Signal* rMantissa = range(midMantissa, m + 2, 1, Unsigned(m + 2), "rMantissa");
        Signal* sign = Or({And(noInitialExc, rSignPreExc, en, "regSign"), zSign, iSign}, en, "signPreSecondExcStage");
        rExc = conc(excRILevel0, excRZLevel0, excRNLevel0, "rExc");
        mOut = m + 2;
        value = conc(sign, exponentBase, rMantissa, "r", FloatingPoint::get(e, mOut));
    } else {
        Signal* left = mux(x.frac, y.frac, swapped, en, "mantissaLeft");
        Signal* right = mux(y.frac, x.frac, swapped, en, "mantissaRight");
        Signal* notHiddenOneLeft = Or(And(notSwapped, x.zero, en, "xIsZero"), And(swapped, y.zero, en, "yZeroAndLarge"),
                                      en, "notHiddenOneLeft");
        Signal* notHiddenOneRight = Or(And(notSwapped, y.zero, en, "yIsZeroAndLarge"),
                                       And(swapped, x.zero, en, "xZeroAndLarge"), en, "notHiddenOneRight");
        // The braced list runs from the low end up, unlike the conc calls with separate arguments:
        // three zeros, the fraction, the hidden one at bit m + 3, two zeros on top. The low zeros
        // face the two extra shifted bits and the sticky bit of aluRight.
        Signal* leftNode = conc({constant(model, Unsigned(3), 0, "zzzLow", base), left,
                                 inv(notHiddenOneLeft, en, "hiddenOneLeft"), zz},
                                "mantissaLeftNode", Unsigned(m + 6));
        Signal* rightNode =
            conc(inv(notHiddenOneRight, en, "hiddenOneRight"), right, "mantissaRightNode", Unsigned(m + 1));
        Signal* shiftBus = rightShift(rightNode, shiftNode, m + 4, en, "shiftBusNode");
        // The bus has 2m + 5 bits, with an unshifted hidden one at the top. The largest shift, m +
        // 4, moves it to bit m, below the m + 3 bits kept here.
        Signal* aligned = range(shiftBus, 2 * m + 4, m + 2, Unsigned(m + 3), "shiftBusNodeMantissaOnly");
        Signal* below = OrR(range(shiftBus, m + 1, 0, Unsigned(m + 2), "stickyRange"), en, "stickyBits");
        // A zero operand loses its hidden one but not its fraction field. The forced shift moves
        // that field into the sticky range, where it would count as a nonzero remainder without
        // this mask.
        Signal* stickyBit = And(below, inv(oneIsZero, en, "noneIsZero"), en, "stickyBit");
        Signal* aluRight = conc(zz, aligned, stickyBit, "aluRight", Unsigned(m + 6));
        auto [midMantissa, aluSign] = signedMagnitude(leftNode, aluRight, invertRight, model, base, en);
        Signal* rSignPreExc = Xor(rSign0, aluSign, en, "rSignPreExc");

        // Normalise: the leading one to bit m + 4.
        auto [n, count] = lzcShifter(midMantissa, en, "shiftedFracCount");
        // midMantissa has m + 5 bits, so a count of m + 5 means it is all zeros: the operands
        // cancelled exactly and there is no leading one to normalise.
        Signal* maxNormCount =
            compareEQ(count, constant(model, Unsigned(static_cast<int>(simulation::bitsForValue(m + 5))), m + 5,
                                      "maxCountCst", base),
                      en, "maxNormCount");
        Signal* excXYRCancel = And({x.regular, y.regular, maxNormCount}, en, "excXYRCancel");
        Signal* preRound = range(n, m + 3, 4, Unsigned(m), "rMantissaPreRnd");
        Signal* roundBit = roundUp(roundingType, rSignPreExc, of(n, 4, "mantissaNorm4"), of(n, 3, "mantissaNorm3"),
                                   OrR(range(n, 2, 0, Unsigned(3)), en, "mantissaNorm210OrR"), en);
        // The larger operand's hidden one sits one bit below the top, so a count of 1 keeps the
        // exponent. 1.5 + 1.5 carries, has count 0 and gets exponentBase + 1; 1.5 - 1.0 has count
        // 2 and gets exponentBase - 1.
        Signal* exponentNorm =
            sub(add(exponentBase, ulp(exponentBase, "one"), en, "expUpdate"), count, en, "exponentNorm");
        Signal* rExp = exponentNorm;
        Signal* rMantissa = preRound;
        // With a null roundBit no increment is built, and the cut fraction and exponentNorm are
        // the result.
        if (roundBit) {
            // Rounding up all ones wraps the fraction to zero and raises the
            // exponent.
            Signal* overflowBit0 = AndR(range(n, m + 4, 4, Unsigned(m + 1)), en, "overflowBit0");
            rExp = add(exponentNorm, And(overflowBit0, roundBit, en, "overflowBit"), en, "rExpRnd");
            rMantissa = add(preRound, roundBit, en, "rMantissaRnd");
        }
        Signal* genSign = And({noInitialExc, rSignPreExc, inv(excXYRCancel, en, "noCancel")}, en, "genSign");
        Signal* sign = Or({zSign, iSign, genSign}, en, "signPreSecondExcStage");
        // Exact cancellation masks genSign, which yields +0; rounding type 1 needs -0 there.
        if (roundingType == 1) sign = Or(sign, excXYRCancel, en, "rSign");
        rExc = conc(excRILevel0, Or(excRZLevel0, excXYRCancel, en, "excRZ"), excRNLevel0, "rExc");
        mOut = m;
        value = conc(sign, range(rExp, e - 1, 0, Unsigned(e), "rExpRange"),
                     range(rMantissa, m - 1, 0, Unsigned(m), "rMantissaRange"), "r", FloatingPoint::get(e, m));
    }

    driveOutput(unit, 0, value, ieeeForm ? "addR" : "addfpcR")->getOutPort(CBitSelect::O_DATA0).setIEEE(e, mOut);
    driveOutput(unit, 1, rExc, ieeeForm ? "addRExc" : "addfpcRExc")
        ->getOutPort(CBitSelect::O_DATA0)
        .setFixedPoint(false, kFPCExceptionWidth, 0);
    return {static_cast<unsigned>(e), static_cast<unsigned>(m)};
}

// Input 2 is the subtract flag, not an operand; the others are taken from left to right. The flag
// applies to each step, so {8, 3, 1, 2} gives 8 - 3 - 2 = 3, and each step rounds to the result's
// precision.
void fpcSumReference(std::vector<NumValue>& out, const std::vector<NumValue>& in,
                     const std::vector<unsigned>& precisions, const std::vector<mpfr_rnd_t>& roundings) {
    NumValue result(precisions[0]);
    const bool subtract = mpfr_get_si(in[2].mpfr(), roundings[0]) == 1;
    const auto step = [&](mpfr_srcptr a, mpfr_srcptr b) {
        if (subtract)
            mpfr_sub(result.mpfr(), a, b, roundings[0]);
        else
            mpfr_add(result.mpfr(), a, b, roundings[0]);
    };
    step(in[0].mpfr(), in[1].mpfr());
    for (std::size_t i = 3; i < in.size(); ++i) step(result.mpfr(), in[i].mpfr());
    out.push_back(std::move(result));
}

}  // namespace opmath

DMFUniqueId DMFloatFPCALU::m_classId;

DMFloatFPCALU::DMFloatFPCALU(unsigned wE, unsigned wF, int roundingType)
    : m_wE(wE), m_wF(wF), m_roundingType(roundingType) {
    if (!opmath::isRoundingType(roundingType)) OPMATH_FAIL("DMFloatFPCALU: Unsupported rounding type");
}

void DMFloatFPCALU::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                             std::vector<mpfr_rnd_t> roundings) {
    opmath::fpcSumReference(out, in, precisions, roundings);
}

bool DMFloatFPCALU::decompose(CMathFunc* unit) {
    const opmath::FPCWidths w = opmath::decomposeFPCSum(unit, m_roundingType, false, "DMFloatFPCALU", kSourceFile);
    // The ports decide the widths: those given to the constructor are overwritten.
    m_wE = w.e;
    m_wF = w.m;
    return true;
}
