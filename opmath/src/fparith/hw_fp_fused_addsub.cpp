// The fused adder-subtracter.
#include "opmath/fparith/hw_fp_fused_addsub.h"

#include <simulation/amath.h>
#include <unitcore/signalops.h>

#include "fparith/fp_class.h"
#include "framework/check.h"
#include "framework/frame.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_fused_addsub";

// The class tables, indexed by six one-bit signals (the first at bit 0):
// the entries that are 1.
std::vector<SINT> oneAt(std::initializer_list<int> entries) {
    std::vector<SINT> t(64, 0);
    for (int e : entries) t[static_cast<std::size_t>(e)] = 1;
    return t;
}

// The zero tables' index: zero a, zero b, regInputs, rUdf, aMinusA, effSub.
// Two zeros give a zero whatever the paths say of them: a zero's exponent
// field of 0 always reads as an underflow of the subtraction.
std::vector<SINT> zeroTable(std::initializer_list<int> regular) {
    std::vector<SINT> t = oneAt(regular);
    for (int rest = 0; rest < 8; ++rest) t[static_cast<std::size_t>(3 + 8 * rest)] = 1;
    return t;
}

// The magnitude order of an operand: its class (zero, number, infinity,
// NaN in that order) over the exponent and fraction fields of a number. An
// FPLib zero or infinity may carry any fields (rint gives its zeros the
// fields of its operand), and an IEEE subnormal is a zero here as
// everywhere in this unit: the class decides, and two operands of one class
// other than a number are of equal magnitude. So the signs of zero results
// follow the flushed operands (+0 - +tiny is +0, not -0).
Signal* magnitudeKey(CModel* model, const std::string& base, Signal* v, bool fplib, int wE, int wF, Signal* en,
                     const std::string& name) {
    const _ExceptionSignals e = getExceptions(v, en, true, false);
    Signal* rank = fplib ? range(v, wE + wF + 2, wE + wF + 1, Unsigned(2), "class" + name)
                         : conc(Or(e.infinity, e.nan, en), Or(e.normal, e.nan, en), "class" + name);
    Signal* fields =
        mux(constant(model, Unsigned(wE + wF), 0, "noFields" + name, base),
            range(v, wE + wF - 1, 0, Unsigned(wE + wF), "expFrac" + name), e.normal, en, "numberFields" + name);
    return conc(rank, fields, "key" + name);
}

// One magnitude path (the adder's or the subtracter's): normalised, rounded
// and cut to the fields of the result before its exceptions.
struct Path {
    Signal* lzCount;
    Signal* rounded;   // exponent (wE + 2 bits) over fraction over one bit
    Signal* exponent;  // wE bits
    Signal* fraction;  // wF bits
};

struct Datapath {
    CModel* model;
    std::string base;
    Signal* en;
    int wE, wF, c;  // c: 1 when rounding to nearest, 0 when faithful
    Signal* expInc;
};

Path normaliseAndRound(const Datapath& d, Signal* magnitude, const std::string& tag, const char* sticky0) {
    const int wE = d.wE, wF = d.wF, w = wF + 3 + 2 * d.c;
    Signal* en = d.en;
    Signal* noSignExt = range(magnitude, w - 1, 0, Unsigned(w), "fracRes" + tag + "NoSignExt");
    Path p{};
    p.lzCount = lzc(noSignExt, en, "lzCountVal" + tag);
    Signal* normalised = leftShift(noSignExt, p.lzCount, w - 1, en, "fracPostNorm" + tag);
    Signal* exponent = sub(d.expInc, p.lzCount, en, "expPostNorm" + tag);
    Signal* expFrac = conc(range(exponent, wE + 1, 0, Unsigned(wE + 2)),
                           range(normalised, w - 2, w - wF - 2, Unsigned(wF + 1), "fracPostNorm" + tag + "RndRange"),
                           "expFracR" + tag);
    p.rounded = expFrac;
    if (d.c == 1) {
        // One is added at the guard bit, except for a tie with an even
        // lsb: the fraction rounds up when the guard bit is set.
        const std::string t = tag == "Sub" ? "_sub" : "_add";
        Signal* bits = conc(std::vector<Signal*>{of(normalised, 0, sticky0 + t), of(normalised, 1, "Sticky1" + t),
                                                 of(normalised, 2, "Round" + t), of(normalised, 3, "Guard" + t),
                                                 of(normalised, 4, "LSB" + t)});
        Signal* tie = compareEQ(bits, constant(d.model, Unsigned(5), 8, "cRBit" + t, d.base), en, "rBi" + t);
        p.rounded = add(expFrac, inv(tie, en, "roundBit" + t), en, "expFracR" + tag + "PostRound");
    }
    p.fraction = range(p.rounded, wF, 1, Unsigned(wF), "fracRPreExc" + tag);
    p.exponent = range(p.rounded, wE + wF, wF + 1, Unsigned(wE), "expRPreExc" + tag);
    return p;
}

}  // namespace

DMFUniqueId DMFloatFusedAddSub::m_classId;

DMFloatFusedAddSub::DMFloatFusedAddSub(unsigned wE, unsigned wF, bool faithful)
    : m_wE(wE), m_wF(wF), m_faithful(faithful) {}

void DMFloatFusedAddSub::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                  std::vector<unsigned> precisions, std::vector<mpfr_rnd_t> roundings) {
    mpfr_srcptr x = in[0].mpfr(), y = in[1].mpfr();
    NumValue sum(precisions[0]), difference(precisions[1]);
    if (mpfr_zero_p(x) && mpfr_signbit(x) && mpfr_zero_p(y) && !mpfr_signbit(y))
        mpfr_set_zero(sum.mpfr(), 1);
    else
        mpfr_add(sum.mpfr(), x, y, roundings[0]);
    mpfr_sub(difference.mpfr(), x, y, roundings[0]);
    out.push_back(std::move(sum));
    out.push_back(std::move(difference));
}

bool DMFloatFusedAddSub::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    CFuncUnit::Port& portY = unit->getInPort(1);
    if (!(portX.isIEEE() || portX.isFPLib()) || !(portY.isIEEE() || portY.isFPLib()))
        OPMATH_FAIL("DMFloatFusedAddSub: input format unsupported");
    const int wE = portX.getWE(), wF = portX.getWF();
    m_wE = static_cast<unsigned>(wE);
    m_wF = static_cast<unsigned>(wF);
    OPMATH_REQUIRE(portY.getWE() == wE && portY.getWF() == wF,
                   "portY.getWE() == (int)m_wE && portY.getWF() == (int)m_wF", nullptr);
    Datapath d{unit->getModel(), unit->GetName(), nullptr, wE, wF, m_faithful ? 0 : 1, nullptr};
    CModel* model = d.model;
    const std::string& base = d.base;
    Signal* x = buildFPSignal(portX.isIEEE(), wE, wF, portX.disconnectAndGetOldNet(), "x", base);
    Signal* y = buildFPSignal(portY.isIEEE(), wE, wF, portY.disconnectAndGetOldNet(), "y", base);
    Signal* en = new Signal(Boolean(), unit->getInPort(2).disconnectAndGetOldNet(), "enableSignal", base);
    d.en = en;
    const int c = d.c;

    // a is the operand of larger or equal magnitude (x on a tie).
    Signal* xGTEy = compareGTE(magnitudeKey(model, base, x, portX.isFPLib(), wE, wF, en, "X"),
                               magnitudeKey(model, base, y, portY.isFPLib(), wE, wF, en, "Y"), en, "xGTEy");
    Signal* a = mux(y, x, xGTEy, en, "a");
    Signal* b = mux(x, y, xGTEy, en, "b");
    const _ExceptionSignals ea = getExceptions(a, en, true, false);
    const _ExceptionSignals eb = getExceptions(b, en, true, false);
    Signal* expA = range(a, wE + wF - 1, wF, Unsigned(wE), "expA");
    Signal* expB = range(b, wE + wF - 1, wF, Unsigned(wE), "expB");
    Signal* fracA = range(a, wF - 1, 0, Unsigned(wF), "fracA");
    // A subnormal b counts as zero in its fraction too (a is then regular
    // or a zero itself).
    Signal* fracB = And(range(b, wF - 1, 0, Unsigned(wF), "fracBField"),
                        reinterpret(inv(eb.zero, en), Signed(1), "bNotZero"), en, "fracB");
    Signal* sigA = of(a, wE + wF, "sigA");
    Signal* sigB = of(b, wE + wF, "sigB");
    Signal* effSub = Xor(sigA, sigB, en, "effSub");
    Signal* z = constant(model, Unsigned(1), 0, "z", base);
    Signal* o = constant(model, Unsigned(1), 1, "o", base);

    // The exponent difference, saturated at wF + 2 (wF + 3 when rounding:
    // then a b shifted out lies wholly below the round bit, in the sticky
    // bit).
    Signal* expAmExpB = sub(expA, expB, en, "expAmExpB");
    Signal* expAmExpBUS = reinterpret(expAmExpB, Unsigned(expAmExpB->width()), "expAmExpBUS");
    const int limit = wF + 2 + c, k = static_cast<int>(simulation::bitsForValue(limit));
    Signal* shiftedOut = compareGT(
        expAmExpBUS,
        constant(model, Unsigned(static_cast<int>(simulation::bitsForValue(limit - 1))), limit - 1, "cWFP1", base), en,
        "shiftedOut");
    Signal* shiftValue = mux(range(expAmExpB, k - 1, 0, Unsigned(k)),
                             constant(model, Unsigned(k), limit, "shiftOutConst", base), shiftedOut, en, "shiftValue");

    // The significands, b's hidden bit 0 when b is zero, and b aligned to a.
    Signal* oFracA = conc(o, fracA, "oFracA");
    Signal* oFracB = conc(inv(eb.zero, en), fracB, "oFracB");
    Signal* alignFracB = nullptr;
    if (c == 1) {
        Signal* shifted = rightShift(oFracB, shiftValue, limit, en, "alignmentShifter");
        const int w = 2 * wF + 4;
        Signal* stickyBits = range(shifted, wF, 0, Unsigned(wF + 1), "stickyBits");
        Signal* sticky =
            inv(compareEQ(stickyBits, constant(model, Unsigned(wF + 1), 0, "cZwF", base), en), en, "stickyBit");
        alignFracB = conc(range(shifted, w - 1, w - wF - 3, Unsigned(wF + 3)), sticky, "alignFracB");
    } else {
        alignFracB = rightShiftNoSticky(conc(oFracB, z, "oFracBR"), shiftValue, wF + 2, en, "alignmentShifter");
    }
    Signal* fracAOp = conc(oFracA, constant(model, Unsigned(2 * c + 1), 0, "zv", base), "fracAOp");
    Signal* fracBOp = conc(z, z, alignFracB, "fracBOp");

    // Both magnitude operations, each normalised and rounded.
    d.expInc = add(expA, o, en, "expInc");
    const Path s = normaliseAndRound(d, sub(fracAOp, fracBOp, en, "fracResSub"), "Sub", "Sticky0");
    const Path p = normaliseAndRound(d, add(fracAOp, fracBOp, en, "fracResAdd"), "Add", "sticky0");
    const int w = wF + 3 + 2 * c;
    Signal* aMinusA = compareEQ(s.lzCount, constant(model, s.lzCount->type(), w, "cAmA", base), en, "aMinusA");

    // Only the magnitude addition overflows, only the subtraction
    // underflows.
    Signal* rOvf = compareEQ(range(p.rounded, wE + wF + 2, wF + 1, Unsigned(wE + 2), "rndExp"),
                             constant(model, Unsigned(wE + 2), (SINT(1) << wE) - 1, "wEP2AllOwE", base), en, "rOvf");
    Signal* rUdf =
        compareLTE(range(s.rounded, wE + wF + 2, wF + 1, Signed(wE + 2), "signedExp"), zero(model, base), en, "rUdf");

    // Each output takes the path of its effective operation.
    Signal* fracSum = mux(p.fraction, s.fraction, effSub, en, "fracRPreExcAddition");
    Signal* expSum = mux(p.exponent, s.exponent, effSub, en, "expRPreExcAddition");
    Signal* fracDiff = mux(s.fraction, p.fraction, effSub, en, "fracRPreExcSubtraction");
    Signal* expDiff = mux(s.exponent, p.exponent, effSub, en, "expRPreExcSubtraction");

    // The classes of the results.
    Signal* regInputs = And(ea.normal, eb.normal, en, "regInputs");
    Signal* regInAndOvf = And(regInputs, rOvf, en, "regInAndOvf");
    Signal* zeroIndex = conc(std::vector<Signal*>{ea.zero, eb.zero, regInputs, rUdf, aMinusA, effSub}, "excRZeroVInC");
    Signal* zeroSum = table(zeroIndex, zeroTable({44, 52, 60}), Unsigned(1), en, "excRZeroAdd");
    Signal* zeroDiff = table(zeroIndex, zeroTable({12, 20, 28}), Unsigned(1), en, "excRZeroSub");
    Signal* infIndex =
        conc(std::vector<Signal*>{effSub, ea.infinity, eb.infinity, ea.zero, eb.zero, regInAndOvf}, "excRInfVInC");
    Signal* infSum = table(infIndex, oneAt({6, 12, 13, 18, 19, 32}), Unsigned(1), en, "excRInfAdd");
    Signal* infDiff = table(infIndex, oneAt({7, 12, 13, 18, 19, 33}), Unsigned(1), en, "excRInfSub");
    Signal* oneIsInf = Or(ea.infinity, eb.infinity, en, "oneIsInf");
    Signal* oneIsFinite = Or({ea.normal, eb.normal, ea.zero, eb.zero}, en, "oneIsInfOrZero");
    Signal* addIsAlsoInf = And(oneIsInf, oneIsFinite, en, "addIsAlsoInf");
    infSum = Or(addIsAlsoInf, infSum, en, "excRInfAddFull");
    infDiff = Or(addIsAlsoInf, infDiff, en, "excRInfSubFull");
    Signal* nanSum = Or({And({ea.infinity, eb.infinity, effSub}, en, "infMinf"), ea.nan, eb.nan}, en, "excRNaNA");
    Signal* nanDiff =
        Or({And({ea.infinity, eb.infinity, inv(effSub, en)}, en, "infPinfForSub"), ea.nan, eb.nan}, en, "excRNaNS");
    Signal* codeSum = opmath::classCode(nanSum, infSum, zeroSum, en, "concExcAdd", "excREncAdd");
    Signal* codeDiff = opmath::classCode(nanDiff, infDiff, zeroDiff, en, "concExcSub", "excREncSub");

    // The sum takes the sign of the larger operand; a NaN, an exact
    // cancellation and -0 + +0 are positive.
    Signal* bothZero = And(ea.zero, eb.zero, en, "bothZero");
    Signal* signSum = And({inv(nanSum, en), sigA, inv(And(aMinusA, effSub, en, "aMa"), en),
                           inv(And({bothZero, sigA, inv(sigB, en), xGTEy}, en, "signInputsZeroNoSwap"), en),
                           inv(And({bothZero, inv(sigA, en), sigB, inv(xGTEy, en)}, en, "signInputsZeroSwap"), en)},
                          en, "signRPostExc");
    // The difference is negative for |x| >= |y| with x negative or
    // |y| > |x| with y positive; a NaN, -0 - -0 and the difference of two
    // equal negative numbers are positive.
    Signal* sigX = of(x, wE + wF, "sigX");
    Signal* sigY = of(y, wE + wF, "sigY");
    Signal* signDiff0 = Or(And(xGTEy, sigX, en, "xGTyXNeg"), And(inv(xGTEy, en), inv(sigY, en), en, "yGTxYPos"), en,
                           "signRPostExcSub0");
    Signal* signDiff =
        And({inv(nanDiff, en), signDiff0, inv(And({bothZero, sigA, sigB}, en, "signInputsZeroForSub"), en),
             inv(And({ea.normal, aMinusA, sigA, sigB}, en, "positiveExc"), en)},
            en, "signRPostExcSub");

    struct Output {
        int port;
        Signal* sign;
        Signal* exponent;
        Signal* fraction;
        Signal* code;
        const char* tag;
        const char* name;
        const char* prefix;
    };
    for (const Output& r : {Output{0, signSum, expSum, fracSum, codeSum, "Add", "RSum", "sumR"},
                            Output{1, signDiff, expDiff, fracDiff, codeDiff, "Sub", "RDiff", "diffR"}}) {
        const bool fplib = !unit->getOutPort(r.port).isIEEE();
        Signal* word = nullptr;
        if (fplib) {
            word = conc(std::vector<Signal*>{r.fraction, r.exponent, r.sign, r.code}, r.name);
        } else {
            const std::string tag = r.tag;
            const auto [e, f] = opmath::fieldsOfClass(model, base, wE, wF, r.code, r.exponent, r.fraction, en,
                                                      "expRPostExc" + tag, "fracRPostExc" + tag);
            word = conc(std::vector<Signal*>{f, e, r.sign}, r.name);
        }
        CFuncUnit::Port& out = opmath::driveOutput(unit, r.port, word, r.prefix)->getOutPort(CBitSelect::O_DATA0);
        if (fplib)
            out.setFPLib(wE, wF);
        else
            out.setIEEE(wE, wF);
    }
    return true;
}
