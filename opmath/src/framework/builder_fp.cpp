// The sequence the builders share, and the builders that compose
// operators from smaller parts: the fixed-point reciprocal and the dot
// product.
#include "opmath/framework/builder_fp.h"

#include <memory>

#include <unitcore/model.h>
#include <unitcore/modeloptions.h>
#include <unitcore/signalops.h>
#include <unitcore/units.h>

#include "framework/builder_support.h"
#include "framework/table_polynomial.h"

namespace {

// The reciprocal's fixed layout: a 52-bit fraction, a 29-bit first
// approximation from the (28, 29, 2) table, and a 53-bit result.
constexpr int kRecipFraction = 52;
constexpr int kRecipSeedBits = 29;
constexpr TabGenParams kRecipTable{28, 29, 2};

}  // namespace

namespace opmath {

// Fixes the names and the enable that one builder call works with. The number in the name is the
// model's unit counter plus one, read before the unit exists, so a sequence has to be started
// before its unit is made. A null en becomes VCC, which leaves the unit always enabled.
BuilderSequence startSequence(Signal* first, Signal* en, const std::string& name, const char* builder) {
    CModel* model = first->net()->getModel();
    const std::string n = std::to_string(model->getUnitCounter() + 1);
    BuilderSequence s{model, (name.empty() ? std::string(builder) : name) + "_uid" + n, "", nullptr, first->basename()};
    s.unitName = model->CreateLocalName(s.uniqueName, s.base);
    s.enable = en ? en->net() : model->GetVCC();
    return s;
}

// Makes one net for each output and connects them in port order, so nets[j] carries output j. The
// generator is handed over to the unit, which is why callers holding a unique_ptr release it in
// the call. The ports come back without formats: the caller sets these first and propagates the
// widths after.
std::pair<CMathFunc*, std::vector<CNet*>> makeUnit(const BuilderSequence& s, DecomposeMathFunc* generator,
                                                   const std::vector<CNet*>& inputs, int outputs) {
    std::vector<CNet*> nets;
    for (int j = 0; j < outputs; ++j) nets.push_back(new CNet(s.model));
    auto* unit = new CMathFunc(s.model, s.unitName, generator, true);
    unit->Connect(nets, inputs, s.enable);
    return {unit, nets};
}

// Expects the nets of a two-output unit, the number first and its exception word second.
FPCPair fpcResults(const BuilderSequence& s, const std::vector<CNet*>& nets, int e, int m) {
    return {new Signal(FloatingPoint::get(e, m), nets[0], s.uniqueName, s.base),
            new Signal(Unsigned(kFPCExceptionWidth), nets[1], s.uniqueName + "_exc", s.base)};
}

void typeException(CFuncUnit::Port& port) { port.setFixedPoint(false, kFPCExceptionWidth, 0); }

unsigned widthOf(int w) { return static_cast<unsigned>(w); }

Signal* ieeeUnaryUnit(Signal* x, Signal* en, const std::string& name, const char* builder,
                      std::unique_ptr<DecomposeMathFunc> generator, int outWF) {
    const int e = x->fp()->exp(), f = x->fp()->frac();
    const BuilderSequence s = startSequence(x, en, name, builder);
    auto [unit, nets] = makeUnit(s, generator.release(), {x->net()}, 1);
    unit->getInPort(0).setIEEE(e, f);
    unit->getOutPort(0).setIEEE(e, outWF);
    unit->PropagateClocksAndWidths(nullptr);
    // With an unchanged fraction width the result shares x's own format object, so a derived
    // format such as FPLib stays visible on the signal. Any other width gives a plain
    // FloatingPoint.
    const FloatingPoint* format = outWF == f ? x->fp() : FloatingPoint::get(e, outWF);
    return new Signal(format, nets[0], s.uniqueName, s.base);
}

Signal* unitInFormatOf(const BuilderSequence& s, Signal* x, DecomposeMathFunc* generator) {
    const FloatingPoint* format = x->fp();
    const int e = format->exp(), f = format->frac();
    auto [unit, nets] = makeUnit(s, generator, {x->net()}, 1);
    for (CFuncUnit::Port* port : {&unit->getInPort(0), &unit->getOutPort(0)}) {
        port->setIEEE(e, f);
        // Has to follow setIEEE, so that for an FPLib format this is the last format set on the
        // port.
        if (dynamic_cast<const FPLib*>(format)) port->setFPLib(e, f);
    }
    unit->PropagateClocksAndWidths(nullptr);
    return new Signal(format, nets[0], s.uniqueName, s.base);
}

// Types the outputs only. The caller still has to type the inputs and then call
// PropagateClocksAndWidths, as productIntoFPC and sumOfFPC do.
FPCUnit fpcUnit(const BuilderSequence& s, std::unique_ptr<DecomposeMathFunc> generator,
                const std::vector<CNet*>& inputs, int e, int m) {
    auto [unit, nets] = makeUnit(s, generator.release(), inputs, 2);
    unit->getOutPort(0).setIEEE(e, m);
    typeException(unit->getOutPort(1));
    return {unit, fpcResults(s, nets, e, m)};
}

FPCPair productIntoFPC(Signal* x, Signal* y, Signal* en, const std::string& name, const char* builder,
                       std::unique_ptr<DecomposeMathFunc> generator, int explicitOne) {
    const int e = x->fp()->exp(), f = x->fp()->frac();
    // Operands of (8, 23) with explicitOne = 1 give a result of (10, 24). The two extra exponent
    // bits make room for the sum of the exponents: with the bias taken off once it runs from 1 + 1
    // - 127 = -125 to 254 + 254 - 127 = 381, and ten signed bits reach from -512 to 511.
    FPCUnit u = fpcUnit(startSequence(x, en, name, builder), std::move(generator), {x->net(), y->net()}, e + 2,
                        f + explicitOne);
    u.unit->getInPort(0).setIEEE(e, f);
    u.unit->getInPort(1).setIEEE(y->fp()->exp(), y->fp()->frac());
    u.unit->PropagateClocksAndWidths(nullptr);
    return u.result;
}

FPCPair sumOfFPC(FPCPair x, FPCPair y, Signal* select, Signal* en, const std::string& name, const char* builder,
                 std::unique_ptr<DecomposeMathFunc> generator, int widening) {
    const int e = x.first->fp()->exp(), f = x.first->fp()->frac();
    const BuilderSequence s = startSequence(x.first, en, name, builder);
    // Without a select signal the port is tied to ground, so the unit sees a constant 0.
    CNet* selectNet = select ? select->net() : s.model->GetGND();
    // The order of these nets is the port order that the typing below relies on: x, its exception
    // word, y, its exception word, select. The result keeps x's exponent width and gains widening
    // mantissa bits.
    FPCUnit u = fpcUnit(s, std::move(generator),
                        {x.first->net(), x.second->net(), y.first->net(), y.second->net(), selectNet}, e, f + widening);
    u.unit->getInPort(0).setIEEE(e, f);
    typeException(u.unit->getInPort(1));
    u.unit->getInPort(2).setIEEE(y.first->fp()->exp(), y.first->fp()->frac());
    typeException(u.unit->getInPort(3));
    u.unit->getInPort(4).setFixedPoint(false, 1, 0);
    u.unit->PropagateClocksAndWidths(nullptr);
    return u.result;
}

}  // namespace opmath

// Computes 1 / (1 + y), where y is x read as a 52-bit fraction, and returns 53 fraction bits. A
// table with a polynomial gives the start value r, and one Newton step refines it: if r is (1 - t)
// / (1 + y), the exact step gives (1 - t^2) / (1 + y), so the relative error is squared. The name
// argument is not used; the signals inside have fixed names.
Signal* fxpRecip(Signal* x, Signal* en, std::string) {
    OPMATH_BUILDER_REQUIRE(x && x->fxp() != nullptr, "x->fxp()!=NULL",
                           "fxpRecip: The input signal be in [0,1), having fixed-point semantic");
    const int c = x->width();
    OPMATH_BUILDER_REQUIRE(c == kRecipFraction, "c == 52", "fxpRecip: the input must be a fraction of 52 bits");
    CModel* model = x->net()->getModel();
    // Unlike in startSequence, a missing enable is passed on as null here and not as VCC.
    CNet* enableNet = en ? en->net() : nullptr;
    const auto format = [](int width, int fraction) { return FixedPoint::get(width, fraction, false); };

    Signal* y = reinterpret(x, Fraction(c), "y");

    // First approximation r of 1/(1 + y): the table addressed by y's top
    // bits, the polynomial on the rest at its true weight.
    const opmath::CoefficientTable table =
        opmath::coefficientTable(y, kRecipTable, "inv1o1pX.cache", enableNet, "invTab", "fracYAddr");
    Signal* invYExt = opmath::evaluatePolynomial(y, c, table, enableNet, "invPE", "yPE", "invYExt", x->basename());
    const int f = invYExt->fxp()->fraction();
    // Takes the 29 bits just below the binary point; the lower fraction bits are cut off without
    // rounding.
    Signal* r = range(invYExt, f - 1, f - kRecipSeedBits, format(kRecipSeedBits, kRecipSeedBits), "invY");

    // r^2 with one 27-bit multiplier. r lies in [1/2, 1): r = 1/2 + b/4 + L
    // with b its bit 27 and L its bits 26..0, so, as b^2 = b,
    // r^2 = 1/4 + b/16 + L^2 + (b/4 + L + b L / 2).
    Signal* b = of(r, 27, "invY27");
    // A check with r = 7/8: b is 1 and L is 1/8, so the sum is 1/4 + 1/16 + 1/64 + (1/4 + 1/8 +
    // 1/16) = 49/64.
    Signal* L = range(r, 26, 0, format(27, 29), "invY26to0");
    Signal* bOver4PlusL = range(r, 27, 0, format(28, 29), "invY27to0T2");
    // Read as a signed bit, b is 0 or -1, so the And below passes either nothing or all of L and
    // forms b L without a multiplier.
    Signal* bMask = reinterpret(b, Signed(1), "signedY27");
    Signal* bL = And(L, bMask, en, "invY26to0T27");
    // The same bits with one more fraction place are worth half as much, so the halving costs no
    // logic.
    Signal* bLOver2 = reinterpret(bL, format(27, 30), "invY26to0T27T2");
    Signal* oneZero = constant(model, Unsigned(2), 2, "sCst", x->basename());
    // In the joined word the bits 1, 0 and b weigh 1/4, 1/8 and 1/16. L is below 1/4, so L^2 is
    // below 1/16 and its 54 bits fit exactly under b: joining the words takes the place of two
    // additions.
    Signal* quarterAndB = conc(oneZero, b, "invY27TinvY27");
    Signal* sum1 = add(bOver4PlusL, bLOver2, en, "sum1");
    Signal* square = mult(L, L, en, "squarer27");
    Signal* joined = conc(quarterAndB, square, "tConc");
    Signal* topTerms = reinterpret(joined, format(57, 58), "rReint");
    Signal* rSquareFull = add(topTerms, sum1, en, "invYSqrFull");
    // As r is below 1, so is r^2, and the 58 fraction bits hold it without an integer bit.
    Signal* rSquare = range(rSquareFull, 57, 0, format(58, 58), "invYSqr");

    // Newton step r' = 2r - (1 + y) r^2, with one unit added at the
    // product's last place.
    Signal* onePlusY = addLeadingOne(y, "fxpYFull");
    Signal* product = truncMult(rSquare, onePlusY, 57, en, "yTInvYSqr", true);
    // Moving the binary point by one place doubles r, again without logic.
    Signal* twoR = reinterpret(r, format(kRecipSeedBits, kRecipSeedBits - 1), "invYT2t");
    Signal* rounding = ulp(product, "rndBit");
    Signal* twoRRounded = add(twoR, rounding, en, "invYT2RndBit");
    Signal* refined = sub(twoRRounded, product, en, "invYDPSub");
    const int fr = refined->fxp()->fraction();
    // Bit fr of the difference has the weight 1, so these are the 53 bits directly below the
    // point.
    Signal* fraction = range(refined, fr - 1, fr - (c + 1), format(c + 1, c + 1), "invYDPFrac");
    // Close to y = 0 the step reaches 1, which the fraction cannot hold: the
    // result saturates at its largest value instead of wrapping to 0.
    Signal* reachesOne = of(refined, fr, "invYDPOne");
    // The value -1 sets all 53 bits, which reads as 1 - 2^-53.
    Signal* largest = constant(model, format(c + 1, c + 1), -1, "invYDPMax", x->basename());
    return mux(fraction, largest, reachesOne, en, "invYDP");
}

// Sums a[j] * b[j] over the length of a; further elements of b are ignored. The model's
// softDotProduct option decides between a tree of separate fpMul and fpAdd operators and a single
// CFP_ScalarProduct unit.
Signal* hardDotProduct(std::vector<Signal*> a, std::vector<Signal*> b, Signal* en, std::string name) {
    OPMATH_BUILDER_REQUIRE(!a.empty() && b.size() >= a.size(), "!a.empty() && b.size() >= a.size()",
                           "hardDotProduct: two vectors of operands, the second at least as long as the first");
    OPMATH_BUILDER_REQUIRE(a[0] && a[0]->fp() != nullptr, "a[0]->fp()!=NULL",
                           "hardDotProduct: the operands must have floating-point semantics");
    const std::size_t n = a.size();
    CModel* model = a[0]->net()->getModel();
    if (model->getOptions()->softDotProduct) {
        std::vector<Signal*> level;
        for (std::size_t j = 0; j < n; ++j)
            level.push_back(fpMul(a[j], b[j], en, name + "mult_" + std::to_string(j), true));
        // Adds neighbours level by level, and an odd element at the end moves up unchanged. Five
        // products become three, then two, then one, so the last adder is at depth 3. A single
        // product skips the loop and is itself the result.
        for (int depth = 1; level.size() > 1; ++depth) {
            std::vector<Signal*> next;
            for (std::size_t k = 0; k + 1 < level.size(); k += 2)
                next.push_back(fpAdd(level[k], level[k + 1], en,
                                     name + "_add_tree_" + std::to_string(depth) + "_" + std::to_string(k / 2), true));
            if (level.size() % 2 == 1) next.push_back(level.back());
            level = std::move(next);
        }
        return level[0];
    }
    const opmath::BuilderSequence s = opmath::startSequence(a[0], en, name, "");
    // The format of a[0] is set on all operand ports and on the result, so the operands have to
    // share it.
    const int e = a[0]->fp()->exp(), f = a[0]->fp()->frac();
    auto* unit = new CFP_ScalarProduct(model, s.unitName, static_cast<int>(n), false);
    CNet* output = new CNet(model);
    std::vector<CNet*> aNets, bNets;
    for (std::size_t j = 0; j < n; ++j) {
        aNets.push_back(a[j]->net());
        bNets.push_back(b[j]->net());
    }
    unit->Connect(output, s.enable, aNets, bNets);
    // The A and B ports alternate, hence the step of two: element j uses the ports I_A0 + 2j and
    // I_B0 + 2j.
    for (std::size_t j = 0; j < n; ++j) {
        unit->getInPort(CFP_ScalarProduct::I_A0 + 2 * static_cast<int>(j)).setIEEE(e, f);
        unit->getInPort(CFP_ScalarProduct::I_B0 + 2 * static_cast<int>(j)).setIEEE(e, f);
    }
    unit->getOutPort(CFP_ScalarProduct::O_Q).setIEEE(e, f);
    unit->PropagateClocksAndWidths(nullptr);
    return new Signal(FloatingPoint::get(e, f), output, s.uniqueName, s.base);
}
