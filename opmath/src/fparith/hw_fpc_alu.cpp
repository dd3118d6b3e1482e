// The FPC adder-subtracters: the explicit form's class, and the datapath
// and reference model both forms share.
#include "opmath/fparith/hw_fpc_alu.h"

#include <memory>
#include <string>

#include <simulation/amath.h>
#include <unitcore/signalops.h>

#include "fparith/fpc_arith.h"
#include "framework/builder_support.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "opmath/fparith/fpc.h"
#include "opmath/framework/builder_fp.h"

namespace {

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

// The magnitude of left +- right (right inverted with a carry in for an
// effective subtraction) without its top bit, and the sign of left +- right.
std::pair<Signal*, Signal*> signedMagnitude(Signal* left, Signal* right, Signal* subtract, CModel* model,
                                            const std::string& base, Signal* en) {
    const int w = left->width();
    Signal* everyBit = reinterpret(subtract, Signed(1), "invertRightAll");
    Signal* aluRightNode = Xor(right, everyBit, en, "aluRightNode");
    Signal* aluExt = addWithCarryAndReset(left, reinterpret(aluRightNode, Unsigned(w)), subtract,
                                          constant(model, Unsigned(1), 0, "aluReset", base), en, "aluExt");
    Signal* alu = range(aluExt, w - 1, 0, Signed(w), "alu");
    Signal* aluSign = of(alu, w - 1, "aluSign");
    Signal* absNode = Xor(alu, reinterpret(aluSign, Signed(1), "aluSignAll"), en, "absNode");
    Signal* abs = add(reinterpret(absNode, Unsigned(w)), aluSign, en, "abs");
    return {range(abs, w - 2, 0, Unsigned(w - 1), "midMantissa"), aluSign};
}

// What the front end hands the back ends.
struct FrontEnd {
    Operand x, y;
    Signal* swapped = nullptr;       // y is the larger operand
    Signal* oneIsZero = nullptr;     // either operand is zero
    Signal* shiftNode = nullptr;     // the alignment of the smaller operand
    Signal* invertRight = nullptr;   // an effective subtraction
    Signal* opSign = nullptr;        // the sign y enters with, signY xor s
    Signal* rSign0 = nullptr;        // the larger operand's effective sign
    Signal* exponentBase = nullptr;  // the exponent of a regular result
};

FrontEnd frontEnd(CMathFunc* unit, int e, int m, Signal* s, Signal* en) {
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    FrontEnd f{operand(unit, 0, e, m, "x", "X", en), operand(unit, 2, e, m, "y", "Y", en)};
    const Operand& x = f.x;
    const Operand& y = f.y;

    // The larger operand by exponent; a zero is never the larger one.
    Signal* subExponentOne = sub(x.exp, y.exp, en, "subExponentOne");
    Signal* subExponentTwo = sub(y.exp, x.exp, en, "subExponentTwo");
    Signal* exponentSwitch0 =
        And(msbU(subExponentOne, "expDiffSign"), inv(y.zero, en, "notYExcZ"), en, "exponentSwitch0");
    f.swapped = Or(x.zero, exponentSwitch0, en, "exponentSwitch");
    f.oneIsZero = Or(x.zero, y.zero, en, "oneIsZero");
    Signal* preShiftNode = mux(subExponentOne, subExponentTwo, f.swapped, en, "preShiftNode");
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
    Signal* maxOrOneIsZero = Or(shiftMax, f.oneIsZero, en, "maxOrOneIsZero");
    f.shiftNode =
        mux(range(preShiftNode, k - 1, 0, Unsigned(k), "shiftMaxRange"), cstMaxShift, maxOrOneIsZero, en, "shiftNode");
    f.invertRight = Xor(s, Xor(x.sign, y.sign, en, "invertRight0"), en, "invertRight");
    f.opSign = Xor(y.sign, s, en, "opSign");
    f.rSign0 = Or(And(x.sign, inv(f.swapped, en, "notSwapped"), en, "rSignCond0"),
                  And(f.swapped, f.opSign, en, "rSignCond1"), en, "rSign0");
    Signal* regNumbersSwitch = And({f.swapped, x.regular, y.regular}, en, "regNumbersSwitch");
    f.exponentBase = mux(x.exp, y.exp, Or(regNumbersSwitch, x.zero, en, "muxSelCond"), en, "exponentBase");
    return f;
}

// The results of special operands: their classes and signs.
struct Specials {
    Signal* zero;  // both operands zero
    Signal* infinity;
    Signal* nan;
    Signal* noInitialExc;  // none of the three
    Signal* iSign;         // the sign of an infinity, else 0
    Signal* zSign;         // the sign of a sum of zeros, else 0
};

Specials specials(const FrontEnd& f, Signal* s, int roundingType, Signal* en) {
    const Operand& x = f.x;
    const Operand& y = f.y;
    Signal* addOpsDifferentSign = Xor(x.sign, f.opSign, en, "addOpsDifferentSign");
    Specials r;
    r.zero = And(x.zero, y.zero, en, "excRZLevel0");
    Signal* infPlusInf = And({x.inf, y.inf, inv(addOpsDifferentSign, en, "addOpsSameSign")}, en, "infPlusInf");
    Signal* infOpZRY = And(y.inf, Or(x.zero, x.regular, en, "xZeroOrReg"), en, "InfOpZRY");
    Signal* infOpZRX = And(x.inf, Or(y.zero, y.regular, en, "yZeroOrReg"), en, "InfOpZRX");
    r.infinity = Or({infPlusInf, infOpZRX, infOpZRY}, en, "excRILevel0");
    Signal* infMinusInf = And({x.inf, y.inf, addOpsDifferentSign}, en, "infMinusInf");
    r.nan = Or({x.nan, y.nan, infMinusInf}, en, "excRNLevel0");
    Signal* rSignRL0Inf = Or({And(infPlusInf, x.sign, en, "rSignRL0InfCond0"),
                              And(x.inf, x.sign, en, "rSignRL0InfCond1"), And(y.inf, f.opSign, en, "rSignRL0InfCond2")},
                             en, "rSignRL0Inf");
    // The sign of a sum of two zeros, by signX, s, signY.
    const std::vector<SINT> zeroSigns =
        roundingType == 1 ? std::vector<SINT>{0, 1, 1, 0, 1, 1, 1, 1} : std::vector<SINT>{0, 0, 0, 0, 0, 1, 1, 0};
    Signal* rSignRL0Zero = table(conc(x.sign, s, y.sign, "concSignOp"), zeroSigns, Unsigned(1), en, "rSignRL0Zero");
    r.noInitialExc = inv(Or({r.zero, r.infinity, r.nan}, en, "oneInitialExc"), en, "noInitialExc");
    r.iSign = And(r.infinity, rSignRL0Inf, en, "iSign");
    r.zSign = And(r.zero, rSignRL0Zero, en, "zSign");
    return r;
}

struct Result {
    Signal* value;
    Signal* exception;
    int m;  // the value's mantissa width
};

// The explicit form: the aligned sum, not rounded, two bits wider.
Result explicitBackEnd(const FrontEnd& f, const Specials& sp, int e, int m, CModel* model, const std::string& base,
                       Signal* en) {
    // The operands' mantissas, a zero's replaced by zeros, by xExcZ, yExcZ
    // and the swap.
    Signal* wires = conc(f.x.zero, f.y.zero, f.swapped, "muxSelWires");
    Signal* cstZeroWF = constant(model, Unsigned(m), 0, "cstZeroWF", base);
    Signal* leftSel = table(wires, std::vector<SINT>{0, 1, 0, 2, 2, 1, 2, 2}, Unsigned(2), en, "mantissaLeftSel");
    Signal* rightSel = table(wires, std::vector<SINT>{0, 1, 2, 1, 0, 2, 2, 2}, Unsigned(2), en, "mantissaRightSel");
    Signal* left = mux(f.x.frac, f.y.frac, cstZeroWF, cstZeroWF, leftSel, en, "mantissaLeft");
    Signal* right = mux(f.y.frac, f.x.frac, cstZeroWF, cstZeroWF, rightSel, en, "mantissaRight");
    Signal* zz = constant(model, Unsigned(2), 0, "zz", base);
    Signal* leftNode = conc(zz, left, zz, "mantissaLeftNode", Unsigned(m + 4));
    Signal* shiftBus = rightShift(right, f.shiftNode, m + 2, en, "shiftBusNode");
    Signal* aligned = range(shiftBus, 2 * m + 1, m, Unsigned(m + 2), "shiftBusNodeMantissaOnly");
    Signal* aluRight = conc(zz, aligned, "aluRight", Unsigned(m + 4));
    auto [midMantissa, aluSign] = signedMagnitude(leftNode, aluRight, f.invertRight, model, base, en);
    Signal* rSignPreExc = Xor(f.rSign0, aluSign, en, "rSignPreExc");
    // Half the magnitude at one more bit of headroom: no renormalisation.
    Signal* rMantissa = range(midMantissa, m + 2, 1, Unsigned(m + 2), "rMantissa");
    Signal* sign =
        Or({And(sp.noInitialExc, rSignPreExc, en, "regSign"), sp.zSign, sp.iSign}, en, "signPreSecondExcStage");
    return {conc(sign, f.exponentBase, rMantissa, "r", FloatingPoint::get(e, m + 2)),
            conc(sp.infinity, sp.zero, sp.nan, "rExc"), m + 2};
}

// The FPC/IEEE form: aligned with a sticky bit, normalised and rounded.
Result ieeeBackEnd(const FrontEnd& f, const Specials& sp, int e, int m, int roundingType, CModel* model,
                   const std::string& base, Signal* en) {
    Signal* notSwapped = inv(f.swapped, en, "notSwappedBE");
    Signal* left = mux(f.x.frac, f.y.frac, f.swapped, en, "mantissaLeft");
    Signal* right = mux(f.y.frac, f.x.frac, f.swapped, en, "mantissaRight");
    Signal* notHiddenOneLeft = Or(And(notSwapped, f.x.zero, en, "xIsZero"),
                                  And(f.swapped, f.y.zero, en, "yZeroAndLarge"), en, "notHiddenOneLeft");
    Signal* notHiddenOneRight = Or(And(notSwapped, f.y.zero, en, "yIsZeroAndLarge"),
                                   And(f.swapped, f.x.zero, en, "xZeroAndLarge"), en, "notHiddenOneRight");
    Signal* zz = constant(model, Unsigned(2), 0, "zz", base);
    Signal* leftNode =
        conc({constant(model, Unsigned(3), 0, "zzzLow", base), left, inv(notHiddenOneLeft, en, "hiddenOneLeft"), zz},
             "mantissaLeftNode", Unsigned(m + 6));
    Signal* rightNode = conc(inv(notHiddenOneRight, en, "hiddenOneRight"), right, "mantissaRightNode", Unsigned(m + 1));
    Signal* shiftBus = rightShift(rightNode, f.shiftNode, m + 4, en, "shiftBusNode");
    Signal* aligned = range(shiftBus, 2 * m + 4, m + 2, Unsigned(m + 3), "shiftBusNodeMantissaOnly");
    Signal* below = OrR(range(shiftBus, m + 1, 0, Unsigned(m + 2), "stickyRange"), en, "stickyBits");
    Signal* stickyBit = And(below, inv(f.oneIsZero, en, "noneIsZero"), en, "stickyBit");
    Signal* aluRight = conc(zz, aligned, stickyBit, "aluRight", Unsigned(m + 6));
    auto [midMantissa, aluSign] = signedMagnitude(leftNode, aluRight, f.invertRight, model, base, en);
    Signal* rSignPreExc = Xor(f.rSign0, aluSign, en, "rSignPreExc");

    // Normalise: the leading one to bit m + 4.
    auto [n, count] = lzcShifter(midMantissa, en, "shiftedFracCount");
    Signal* maxNormCount = compareEQ(
        count, constant(model, Unsigned(static_cast<int>(simulation::bitsForValue(m + 5))), m + 5, "maxCountCst", base),
        en, "maxNormCount");
    Signal* excXYRCancel = And({f.x.regular, f.y.regular, maxNormCount}, en, "excXYRCancel");
    Signal* preRound = range(n, m + 3, 4, Unsigned(m), "rMantissaPreRnd");
    Signal* roundBit = opmath::roundUp(roundingType, rSignPreExc, of(n, 4, "mantissaNorm4"), of(n, 3, "mantissaNorm3"),
                                       OrR(range(n, 2, 0, Unsigned(3)), en, "mantissaNorm210OrR"), en);
    Signal* exponentNorm =
        sub(add(f.exponentBase, ulp(f.exponentBase, "one"), en, "expUpdate"), count, en, "exponentNorm");
    Signal* rExp = exponentNorm;
    Signal* rMantissa = preRound;
    if (roundBit) {
        // Rounding up all ones wraps the fraction to zero and raises the
        // exponent.
        Signal* overflowBit0 = AndR(range(n, m + 4, 4, Unsigned(m + 1)), en, "overflowBit0");
        rExp = add(exponentNorm, And(overflowBit0, roundBit, en, "overflowBit"), en, "rExpRnd");
        rMantissa = add(preRound, roundBit, en, "rMantissaRnd");
    }
    // An exact cancellation is +0, or -0 rounding toward minus infinity.
    Signal* genSign = And({sp.noInitialExc, rSignPreExc, inv(excXYRCancel, en, "noCancel")}, en, "genSign");
    Signal* sign = Or({sp.zSign, sp.iSign, genSign}, en, "signPreSecondExcStage");
    if (roundingType == 1) sign = Or(sign, excXYRCancel, en, "rSign");
    Signal* value = conc(sign, range(rExp, e - 1, 0, Unsigned(e), "rExpRange"),
                         range(rMantissa, m - 1, 0, Unsigned(m), "rMantissaRange"), "r", FloatingPoint::get(e, m));
    return {value, conc(sp.infinity, Or(sp.zero, excXYRCancel, en, "excRZ"), sp.nan, "rExc"), m};
}

}  // namespace

namespace opmath {

FPCWidths decomposeFPCSum(CMathFunc* unit, int roundingType, bool ieeeForm, const char* className,
                          const char* kSourceFile) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    CFuncUnit::Port& portY = unit->getInPort(2);
    const std::string unsupported = std::string(className) + ": input format unsupported";
    if (!portX.isIEEE() || !portY.isIEEE()) OPMATH_FAIL(unsupported.c_str());
    const int e = portX.getWE(), m = portX.getWF();
    OPMATH_REQUIRE(portY.getWE() == e && portY.getWF() == m, "portY.getWE() == (int)m_wE && portY.getWF() == (int)m_wF",
                   nullptr);
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    Signal* en = new Signal(Boolean(), unit->getInPort(5).disconnectAndGetOldNet(), "enableSignal", base);
    Signal* s = new Signal(Unsigned(1), unit->getInPort(4).disconnectAndGetOldNet(), "s", base);
    const FrontEnd f = frontEnd(unit, e, m, s, en);
    const Specials sp = specials(f, s, roundingType, en);
    const Result r = ieeeForm ? ieeeBackEnd(f, sp, e, m, roundingType, model, base, en)
                              : explicitBackEnd(f, sp, e, m, model, base, en);
    driveOutput(unit, 0, r.value, ieeeForm ? "addR" : "addfpcR")->getOutPort(CBitSelect::O_DATA0).setIEEE(e, r.m);
    driveOutput(unit, 1, r.exception, ieeeForm ? "addRExc" : "addfpcRExc")
        ->getOutPort(CBitSelect::O_DATA0)
        .setFixedPoint(false, kFPCExceptionWidth, 0);
    return {static_cast<unsigned>(e), static_cast<unsigned>(m)};
}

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
    m_wE = w.e;
    m_wF = w.m;
    return true;
}

// --- The builder.

opmath::FPCPair fpcAdd(opmath::FPCPair x, opmath::FPCPair y, Signal* select, Signal* en, std::string name,
                       int rounding) {
    OPMATH_BUILDER_REQUIRE(x.first && y.first && x.first->fp() != nullptr && y.first->fp() != nullptr,
                           "x.first->fp()!=NULL && y.first->fp()!=NULL",
                           "fpcAdd: one of the input signals is not fpc floating point format");
    auto generator = std::make_unique<DMFloatFPCALU>(static_cast<unsigned>(x.first->fp()->exp()),
                                                     static_cast<unsigned>(x.first->fp()->frac()), rounding);
    return opmath::sumOfFPC(x, y, select, en, name, "fpcAdd", std::move(generator), 2);
}
