// Builders of operator units.
#include "opmath/framework/builder_fp.h"

#include <memory>

#include <unitcore/model.h>
#include <unitcore/modeloptions.h>
#include <unitcore/signalops.h>
#include <unitcore/units.h>

#include "framework/check.h"
#include "framework/table_polynomial.h"
#include "opmath/fparith/hw_fp_abs.h"
#include "opmath/fparith/hw_fp_div.h"
#include "opmath/fparith/hw_fp_inverse.h"
#include "opmath/fparith/hw_fp_rounding.h"
#include "opmath/fparith/hw_fp_sqrt.h"
#include "opmath/fparith/hw_fp_to_fpc.h"
#include "opmath/fparith/hw_fpc_alu.h"
#include "opmath/fparith/hw_fpc_ieee_alu.h"
#include "opmath/fparith/hw_fpc_ieee_mul.h"
#include "opmath/fparith/hw_fpc_mul.h"
#include "opmath/fparith/hw_fpc_norm.h"
#include "opmath/fparith/hw_fpc_to_fp.h"
#include "opmath/fparith/hw_fpc_to_fpc.h"
#include "opmath/framework/hw_fp_fused_horner.h"
#include "opmath/trig/hw_fp_arccosx.h"
#include "opmath/trig/hw_fp_arcsinx.h"
#include "opmath/trig/hw_fp_arctanx.h"
#include "opmath/trig/hw_fp_cospix.h"
#include "opmath/trig/hw_fp_sinpix.h"
// Trigonometric sub-units.
#include "opmath/trig/hw_fp_cosx.h"
#include "opmath/trig/hw_fp_range_reduction.h"
#include "opmath/trig/hw_fp_sinx.h"

namespace {

constexpr const char* kSourceFile = "opmath/builder_fp";

// The reciprocal's fixed layout: a 52-bit fraction, a 29-bit first
// approximation from the (28, 29, 2) table, and a 53-bit result.
constexpr int kRecipFraction = 52;
constexpr int kRecipSeedBits = 29;
constexpr TabGenParams kRecipTable{28, 29, 2};

// The steps every builder takes before its unit: the model, the names and
// the enable net.
struct Sequence {
    CModel* model;
    std::string uniqueName;
    std::string unitName;
    CNet* enable;
    std::string base;
};

Sequence startSequence(Signal* first, Signal* en, const std::string& name, const char* builder) {
    CModel* model = first->net()->getModel();
    const std::string n = std::to_string(model->getUnitCounter() + 1);
    Sequence s{model, (name.empty() ? std::string(builder) : name) + "_uid" + n, "", nullptr, first->basename()};
    s.unitName = model->CreateLocalName(s.uniqueName, s.base);
    s.enable = en ? en->net() : model->GetVCC();
    return s;
}

// A unit of `generator` between the given nets; returns the output nets.
std::pair<CMathFunc*, std::vector<CNet*>> makeUnit(const Sequence& s, DecomposeMathFunc* generator,
                                                   const std::vector<CNet*>& inputs, int outputs) {
    std::vector<CNet*> nets;
    for (int j = 0; j < outputs; ++j) nets.push_back(new CNet(s.model));
    auto* unit = new CMathFunc(s.model, s.unitName, generator, true);
    unit->Connect(nets, inputs, s.enable);
    return {unit, nets};
}

// The value and exception results of an FPC unit.
opmath::FPCPair fpcResults(const Sequence& s, const std::vector<CNet*>& nets, int e, int m) {
    return {new Signal(FloatingPoint::get(e, m), nets[0], s.uniqueName, s.base),
            new Signal(Unsigned(opmath::kFPCExceptionWidth), nets[1], s.uniqueName + "_exc", s.base)};
}

void typeException(CFuncUnit::Port& port) { port.setFixedPoint(false, opmath::kFPCExceptionWidth, 0); }

// IEEE (E, F) into FPC (E + 2, mantissa).
opmath::FPCPair castIntoFPC(Signal* x, Signal* en, const std::string& name, int mantissa, const char* builder) {
    const int e = x->fp()->exp(), f = x->fp()->frac();
    OPMATH_REQUIRE(mantissa > 0, "mantissa > 0", "castIEEEToFPC: the mantissa width must be positive");
    const Sequence s = startSequence(x, en, name, builder);
    auto [unit, nets] = makeUnit(
        s,
        new DMFloatCastIEEEtoFPC(static_cast<unsigned>(e), static_cast<unsigned>(f), static_cast<unsigned>(mantissa)),
        {x->net()}, 2);
    unit->getInPort(0).setIEEE(e, f);
    unit->getOutPort(0).setIEEE(e + 2, mantissa);
    typeException(unit->getOutPort(1));
    unit->PropagateClocksAndWidths(nullptr);
    return fpcResults(s, nets, e + 2, mantissa);
}

// FPC (E, F) to IEEE (E - 2, F - explicitOne).
Signal* castOutOfFPC(opmath::FPCPair x, Signal* en, const std::string& name, int explicitOne, const char* builder) {
    const int e = x.first->fp()->exp(), f = x.first->fp()->frac();
    const Sequence s = startSequence(x.first, en, name, builder);
    auto [unit, nets] = makeUnit(s,
                                 new DMFloatCastFPCToIEEE(static_cast<unsigned>(e), static_cast<unsigned>(f),
                                                          static_cast<unsigned>(explicitOne)),
                                 {x.first->net(), x.second->net()}, 1);
    unit->getInPort(0).setIEEE(e, f);
    typeException(unit->getInPort(1));
    unit->getOutPort(0).setIEEE(e - 2, f - explicitOne);
    unit->PropagateClocksAndWidths(nullptr);
    return new Signal(FloatingPoint::get(e - 2, f - explicitOne), nets[0], s.uniqueName, s.base);
}

unsigned widthOf(int w) { return static_cast<unsigned>(w); }

// A unit of `generator` on IEEE x, its output IEEE (wE, outWF); the result
// in x's own format when outWF is x's fraction width, else in
// FloatingPoint(wE, outWF).
Signal* ieeeUnaryUnit(Signal* x, Signal* en, const std::string& name, const char* builder,
                      std::unique_ptr<DecomposeMathFunc> generator, int outWF) {
    const int e = x->fp()->exp(), f = x->fp()->frac();
    const Sequence s = startSequence(x, en, name, builder);
    auto [unit, nets] = makeUnit(s, generator.release(), {x->net()}, 1);
    unit->getInPort(0).setIEEE(e, f);
    unit->getOutPort(0).setIEEE(e, outWF);
    unit->PropagateClocksAndWidths(nullptr);
    const FloatingPoint* format = outWF == f ? x->fp() : FloatingPoint::get(e, outWF);
    return new Signal(format, nets[0], s.uniqueName, s.base);
}

// A unit of `generator` on x whose input and output ports both take x's
// format, IEEE or FPLib; returns its result in that format.
Signal* unitInFormatOf(const Sequence& s, Signal* x, DecomposeMathFunc* generator) {
    const FloatingPoint* format = x->fp();
    const int e = format->exp(), f = format->frac();
    auto [unit, nets] = makeUnit(s, generator, {x->net()}, 1);
    for (CFuncUnit::Port* port : {&unit->getInPort(0), &unit->getOutPort(0)}) {
        port->setIEEE(e, f);
        if (dynamic_cast<const FPLib*>(format)) port->setFPLib(e, f);
    }
    unit->PropagateClocksAndWidths(nullptr);
    return new Signal(format, nets[0], s.uniqueName, s.base);
}

}  // namespace

Signal* fpAbs(Signal* x, Signal* en, std::string name) {
    OPMATH_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                   "fpAbs: The input signal must have floating-point semantics");
    const Sequence s = startSequence(x, en, name, "fpAbs");
    return unitInFormatOf(s, x, new DMFloatAbs());
}

opmath::FPCPair castIEEEToFPC(Signal* x, Signal* en, std::string name, int mantissa) {
    OPMATH_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                   "castIEEEToFPC: The input signal must have floating-point semantics");
    return castIntoFPC(x, en, name, mantissa, "castIEEEToFPC");
}

opmath::FPCPair castIEEEToFPCIEEE(Signal* x, Signal* en, std::string name) {
    OPMATH_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                   "castIEEEToFPCIEEE: The input signal must have floating-point semantics");
    return castIntoFPC(x, en, name, x->fp()->frac(), "castIEEEToFPCIEEE");
}

opmath::FPCPair castFPCToFPC(opmath::FPCPair x, Signal* en, std::string name, int mantissa) {
    OPMATH_REQUIRE(x.first && x.first->fp() != nullptr, "x.first->fp()!=NULL",
                   "castFPCToFPC: The input signal must have floating-point semantics");
    OPMATH_REQUIRE(mantissa > 0, "mantissa > 0", "castFPCToFPC: the mantissa width must be positive");
    const int e = x.first->fp()->exp(), f = x.first->fp()->frac();
    const Sequence s = startSequence(x.first, en, name, "castFPCToFPC");
    auto [unit, nets] = makeUnit(
        s, new DMFloatCastFPCtoFPC(static_cast<unsigned>(e), static_cast<unsigned>(f), static_cast<unsigned>(mantissa)),
        {x.first->net(), x.second->net()}, 2);
    unit->getInPort(0).setIEEE(e, f);
    typeException(unit->getInPort(1));
    unit->getOutPort(0).setIEEE(e, mantissa);
    typeException(unit->getOutPort(1));
    unit->PropagateClocksAndWidths(nullptr);
    return fpcResults(s, nets, e, mantissa);
}

Signal* castFPCToIEEE(opmath::FPCPair x, Signal* en, std::string name) {
    OPMATH_REQUIRE(x.first && x.first->fp() != nullptr, "x.first->fp()!=NULL",
                   "castFPCToIEEE: The input signal must have floating-point semantics");
    return castOutOfFPC(x, en, name, 1, "castFPCToIEEE");
}

Signal* castFPCIEEEToIEEE(opmath::FPCPair x, Signal* en, std::string name) {
    OPMATH_REQUIRE(x.first && x.first->fp() != nullptr, "x.first->fp()!=NULL",
                   "castFPCIEEEToIEEE: The input signal must have floating-point semantics");
    return castOutOfFPC(x, en, name, 0, "castFPCIEEEToIEEE");
}

Signal* fxpRecip(Signal* x, Signal* en, std::string) {
    OPMATH_REQUIRE(x && x->fxp() != nullptr, "x->fxp()!=NULL",
                   "fxpRecip: The input signal be in [0,1), having fixed-point semantic");
    const int c = x->width();
    OPMATH_REQUIRE(c == kRecipFraction, "c == 52", "fxpRecip: the input must be a fraction of 52 bits");
    CModel* model = x->net()->getModel();
    CNet* enableNet = en ? en->net() : nullptr;
    const auto format = [](int width, int fraction) { return FixedPoint::get(width, fraction, false); };

    Signal* y = reinterpret(x, Fraction(c), "y");

    // First approximation r of 1/(1 + y): the table addressed by y's top
    // bits, the polynomial on the rest at its true weight.
    const opmath::CoefficientTable table =
        opmath::coefficientTable(y, kRecipTable, "inv1o1pX.cache", enableNet, "invTab", "fracYAddr");
    Signal* invYExt = opmath::evaluatePolynomial(y, c, table, enableNet, "invPE", "yPE", "invYExt", x->basename());
    const int f = invYExt->fxp()->fraction();
    Signal* r = range(invYExt, f - 1, f - kRecipSeedBits, format(kRecipSeedBits, kRecipSeedBits), "invY");

    // r^2 with one 27-bit multiplier. r lies in [1/2, 1): r = 1/2 + b/4 + L
    // with b its bit 27 and L its bits 26..0, so, as b^2 = b,
    // r^2 = 1/4 + b/16 + L^2 + (b/4 + L + b L / 2).
    Signal* b = of(r, 27, "invY27");
    Signal* L = range(r, 26, 0, format(27, 29), "invY26to0");
    Signal* bOver4PlusL = range(r, 27, 0, format(28, 29), "invY27to0T2");
    Signal* bMask = reinterpret(b, Signed(1), "signedY27");
    Signal* bL = And(L, bMask, en, "invY26to0T27");
    Signal* bLOver2 = reinterpret(bL, format(27, 30), "invY26to0T27T2");
    Signal* oneZero = constant(model, Unsigned(2), 2, "sCst", x->basename());
    Signal* quarterAndB = conc(oneZero, b, "invY27TinvY27");
    Signal* sum1 = add(bOver4PlusL, bLOver2, en, "sum1");
    Signal* square = mult(L, L, en, "squarer27");
    Signal* joined = conc(quarterAndB, square, "tConc");
    Signal* topTerms = reinterpret(joined, format(57, 58), "rReint");
    Signal* rSquareFull = add(topTerms, sum1, en, "invYSqrFull");
    Signal* rSquare = range(rSquareFull, 57, 0, format(58, 58), "invYSqr");

    // Newton step r' = 2r - (1 + y) r^2, with one unit added at the
    // product's last place.
    Signal* onePlusY = addLeadingOne(y, "fxpYFull");
    Signal* product = truncMult(rSquare, onePlusY, 57, en, "yTInvYSqr", true);
    Signal* twoR = reinterpret(r, format(kRecipSeedBits, kRecipSeedBits - 1), "invYT2t");
    Signal* rounding = ulp(product, "rndBit");
    Signal* twoRRounded = add(twoR, rounding, en, "invYT2RndBit");
    Signal* refined = sub(twoRRounded, product, en, "invYDPSub");
    const int fr = refined->fxp()->fraction();
    Signal* fraction = range(refined, fr - 1, fr - (c + 1), format(c + 1, c + 1), "invYDPFrac");
    // Close to y = 0 the step reaches 1, which the fraction cannot hold: the
    // result saturates at its largest value instead of wrapping to 0.
    Signal* reachesOne = of(refined, fr, "invYDPOne");
    Signal* largest = constant(model, format(c + 1, c + 1), -1, "invYDPMax", x->basename());
    return mux(fraction, largest, reachesOne, en, "invYDP");
}

Signal* fpHornerReducedExpert(Signal* x, Signal* en, std::string name,
                              std::vector<std::vector<mpfr_srcptr>> coefficients, int maxCS, int guardBits,
                              bool positiveOutput, bool positiveInput, int maxInExp) {
    OPMATH_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                   "fpHornerReducedExpert: The input signal must have floating-point semantics");
    OPMATH_REQUIRE(coefficients.size() == 1, "coefficients.size()==1",
                   "fpHornerReducedExpert: the restricted range evaluates one polynomial");
    CModel* model = x->net()->getModel();
    const FloatingPoint* format = x->fp();
    const int wE = format->exp(), wF = format->frac();
    CNet* output = new CNet(model);
    auto* generator =
        new DMFloatFusedHorner(std::move(coefficients), static_cast<unsigned>(wE), static_cast<unsigned>(wF), true,
                               maxCS, guardBits, positiveOutput, positiveInput, maxInExp);
    auto* unit = new CMathFunc(model, model->CreateLocalName("fpFusedHornerTest", x->basename()), generator, true);
    // The ports take x's own encoding, so that its net keeps its width.
    const bool fplib = dynamic_cast<const FPLib*>(format) != nullptr;
    for (CFuncUnit::Port* port : {&unit->getInPort(0), &unit->getOutPort(0)}) {
        if (fplib)
            port->setFPLib(wE, wF);
        else
            port->setIEEE(wE, wF);
    }
    unit->Connect({output}, {x->net()}, en ? en->net() : nullptr);
    unit->PropagateClocksAndWidths(nullptr);
    return new Signal(format, output, "polyEvalFP" + name, x->basename());
}

Signal* hardDotProduct(std::vector<Signal*> a, std::vector<Signal*> b, Signal* en, std::string name) {
    OPMATH_REQUIRE(!a.empty() && b.size() >= a.size(), "!a.empty() && b.size() >= a.size()",
                   "hardDotProduct: two vectors of operands, the second at least as long as the first");
    OPMATH_REQUIRE(a[0] && a[0]->fp() != nullptr, "a[0]->fp()!=NULL",
                   "hardDotProduct: the operands must have floating-point semantics");
    const std::size_t n = a.size();
    CModel* model = a[0]->net()->getModel();
    if (model->getOptions()->softDotProduct) {
        std::vector<Signal*> level;
        for (std::size_t j = 0; j < n; ++j)
            level.push_back(fpMul(a[j], b[j], en, name + "mult_" + std::to_string(j), true));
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
    const Sequence s = startSequence(a[0], en, name, "");
    const int e = a[0]->fp()->exp(), f = a[0]->fp()->frac();
    auto* unit = new CFP_ScalarProduct(model, s.unitName, static_cast<int>(n), false);
    CNet* output = new CNet(model);
    std::vector<CNet*> aNets, bNets;
    for (std::size_t j = 0; j < n; ++j) {
        aNets.push_back(a[j]->net());
        bNets.push_back(b[j]->net());
    }
    unit->Connect(output, s.enable, aNets, bNets);
    for (std::size_t j = 0; j < n; ++j) {
        unit->getInPort(CFP_ScalarProduct::I_A0 + 2 * static_cast<int>(j)).setIEEE(e, f);
        unit->getInPort(CFP_ScalarProduct::I_B0 + 2 * static_cast<int>(j)).setIEEE(e, f);
    }
    unit->getOutPort(CFP_ScalarProduct::O_Q).setIEEE(e, f);
    unit->PropagateClocksAndWidths(nullptr);
    return new Signal(FloatingPoint::get(e, f), output, s.uniqueName, s.base);
}

Signal* fpSqrt(Signal* x, Signal* en, std::string name, bool correctRounding) {
    OPMATH_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                   "fpSqrt: The input signals must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return ieeeUnaryUnit(x, en, name, "fpSqrt", std::make_unique<DMFloatSqrt>(widthOf(e), widthOf(f), correctRounding),
                         f);
}

Signal* fpRecip(Signal* x, Signal* en, std::string name, bool correctRounding) {
    OPMATH_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                   "fpRecip: The input signal must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return ieeeUnaryUnit(x, en, name, "fpRecip",
                         std::make_unique<DMFloatInverse>(widthOf(e), widthOf(f), correctRounding), f);
}

// --- Unary IEEE sub-units: sin(pi x), cos(pi x), the argument reduction,
// sine and cosine.

Signal* fpSinPiX(Signal* x, Signal* en, std::string name) {
    OPMATH_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                   "fpSinPiX: The input signal must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return ieeeUnaryUnit(x, en, name, "fpSinPiX", std::make_unique<DMFloatSinPiX>(widthOf(e), widthOf(f)), f);
}

Signal* fpCosPiX(Signal* x, Signal* en, std::string name) {
    OPMATH_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                   "fpCosPiX: The input signal must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return ieeeUnaryUnit(x, en, name, "fpCosPiX", std::make_unique<DMFloatCosPiX>(widthOf(e), widthOf(f)), f);
}

Signal* fpRangeReduction(Signal* x, Signal* en, std::string name) {
    OPMATH_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                   "fpRangeReduction: The input signals must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return ieeeUnaryUnit(x, en, name, "fpRangeReduction",
                         std::make_unique<DMFloatRangeReduction>(widthOf(e), widthOf(f)),
                         DMFloatRangeReduction::reducedFractionWidth(f));
}

Signal* fpSinX(Signal* x, Signal* en, std::string name) {
    OPMATH_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                   "fpSinX: The input signal must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return ieeeUnaryUnit(x, en, name, "fpSinX", std::make_unique<DMFloatSinX>(widthOf(e), widthOf(f), false, false), f);
}

Signal* fpCosX(Signal* x, Signal* en, std::string name) {
    OPMATH_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                   "fpCosX: The input signal must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return ieeeUnaryUnit(x, en, name, "fpCosX", std::make_unique<DMFloatCosX>(widthOf(e), widthOf(f), false, false), f);
}

Signal* fpArcsinX(Signal* x, Signal* en, std::string name) {
    OPMATH_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                   "fpArcsinX: The input signal must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return ieeeUnaryUnit(x, en, name, "fpArcsinX", std::make_unique<DMFloatArcSinX>(widthOf(e), widthOf(f)), f);
}

Signal* fpArccosX(Signal* x, Signal* en, std::string name) {
    OPMATH_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                   "fpArccosX: The input signal must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return ieeeUnaryUnit(x, en, name, "fpArccosX", std::make_unique<DMFloatArcCosX>(widthOf(e), widthOf(f)), f);
}

Signal* fpArctanX(Signal* x, Signal* en, std::string name) {
    OPMATH_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                   "fpArctanX: The input signal must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return ieeeUnaryUnit(x, en, name, "fpArctanX", std::make_unique<DMFloatArcTanX>(widthOf(e), widthOf(f)), f);
}

// --- Floor and division.

Signal* fpFloor(Signal* x, Signal* en, std::string name) {
    OPMATH_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                   "fpFloor: The input signal must have floating-point semantics");
    const Sequence s = startSequence(x, en, name, "fpFloor");
    return unitInFormatOf(s, x, new DMFloatFloor(x->fp()->exp(), x->fp()->frac()));
}

Signal* fpDiv(Signal* x, Signal* y, Signal* en, std::string name, bool correctRounding) {
    OPMATH_REQUIRE(x && y && x->fp() != nullptr && y->fp() != nullptr, "x->fp()!=NULL && y->fp()!=NULL",
                   "fpDiv: The input signals must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    const Sequence s = startSequence(x, en, name, "fpDiv");
    auto [unit, nets] =
        makeUnit(s, new DMFloatDiv(static_cast<unsigned>(e), static_cast<unsigned>(f), correctRounding, 0),
                 {x->net(), y->net()}, 1);
    unit->getInPort(0).setIEEE(e, f);
    unit->getInPort(1).setIEEE(y->fp()->exp(), y->fp()->frac());
    unit->getOutPort(0).setIEEE(e, f);
    unit->PropagateClocksAndWidths(nullptr);
    return new Signal(x->fp(), nets[0], s.uniqueName, s.base);
}

// --- The arithmetic on FPC values.

namespace {

// The unit of an FPC operation on `inputs` with the value result (E, M),
// its output ports typed; the caller types the input ports and propagates.
struct FPCUnit {
    CMathFunc* unit;
    opmath::FPCPair result;
};

FPCUnit fpcUnit(const Sequence& s, std::unique_ptr<DecomposeMathFunc> generator, const std::vector<CNet*>& inputs,
                int e, int m) {
    auto [unit, nets] = makeUnit(s, generator.release(), inputs, 2);
    unit->getOutPort(0).setIEEE(e, m);
    typeException(unit->getOutPort(1));
    return {unit, fpcResults(s, nets, e, m)};
}

// x * y of IEEE (E, F) into (E + 2, F + explicitOne).
opmath::FPCPair productIntoFPC(Signal* x, Signal* y, Signal* en, const std::string& name, const char* builder,
                               std::unique_ptr<DecomposeMathFunc> generator, int explicitOne) {
    const int e = x->fp()->exp(), f = x->fp()->frac();
    FPCUnit u = fpcUnit(startSequence(x, en, name, builder), std::move(generator), {x->net(), y->net()}, e + 2,
                        f + explicitOne);
    u.unit->getInPort(0).setIEEE(e, f);
    u.unit->getInPort(1).setIEEE(y->fp()->exp(), y->fp()->frac());
    u.unit->PropagateClocksAndWidths(nullptr);
    return u.result;
}

// x +- y of FPC (E, F) pairs into (E, F + widening).
opmath::FPCPair sumOfFPC(opmath::FPCPair x, opmath::FPCPair y, Signal* select, Signal* en, const std::string& name,
                         const char* builder, std::unique_ptr<DecomposeMathFunc> generator, int widening) {
    const int e = x.first->fp()->exp(), f = x.first->fp()->frac();
    const Sequence s = startSequence(x.first, en, name, builder);
    CNet* selectNet = select ? select->net() : s.model->GetGND();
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

}  // namespace

opmath::FPCPair fpcMul(Signal* x, Signal* y, Signal* en, std::string name, int rounding) {
    OPMATH_REQUIRE(x && y && x->fp() != nullptr && y->fp() != nullptr, "x->fp()!=NULL && y->fp()!=NULL",
                   "fpcMul: The input signal must have floating-point semantics");
    auto generator = std::make_unique<DMFloatFPCMul>(static_cast<unsigned>(x->fp()->exp()),
                                                     static_cast<unsigned>(x->fp()->frac()), rounding);
    return productIntoFPC(x, y, en, name, "fpcMul", std::move(generator), 1);
}

opmath::FPCPair fpcIEEEMul(Signal* x, Signal* y, Signal* en, std::string name, int rounding) {
    OPMATH_REQUIRE(x && y && x->fp() != nullptr && y->fp() != nullptr, "x->fp()!=NULL && y->fp()!=NULL",
                   "fpcIEEEMul: The input signal must have floating-point semantics");
    auto generator = std::make_unique<DMFloatFPCIEEEMul>(static_cast<unsigned>(x->fp()->exp()),
                                                         static_cast<unsigned>(x->fp()->frac()), rounding);
    return productIntoFPC(x, y, en, name, "fpcIEEEMul", std::move(generator), 0);
}

opmath::FPCPair fpcAdd(opmath::FPCPair x, opmath::FPCPair y, Signal* select, Signal* en, std::string name,
                       int rounding) {
    OPMATH_REQUIRE(x.first && y.first && x.first->fp() != nullptr && y.first->fp() != nullptr,
                   "x.first->fp()!=NULL && y.first->fp()!=NULL",
                   "fpcAdd: one of the input signals is not fpc floating point format");
    auto generator = std::make_unique<DMFloatFPCALU>(static_cast<unsigned>(x.first->fp()->exp()),
                                                     static_cast<unsigned>(x.first->fp()->frac()), rounding);
    return sumOfFPC(x, y, select, en, name, "fpcAdd", std::move(generator), 2);
}

opmath::FPCPair fpcIEEEAdd(opmath::FPCPair x, opmath::FPCPair y, Signal* select, Signal* en, std::string name,
                           int rounding) {
    OPMATH_REQUIRE(x.first && x.first->fp() != nullptr, "x.first->fp()!=NULL",
                   "fpcIEEEAdd: input signal x is not fpc floating point format");
    OPMATH_REQUIRE(y.first && y.first->fp() != nullptr, "y.first->fp()!=NULL",
                   "fpcIEEEAdd: input signal y is not fpc floating point format");
    auto generator = std::make_unique<DMFloatFPCIEEEALU>(static_cast<unsigned>(x.first->fp()->exp()),
                                                         static_cast<unsigned>(x.first->fp()->frac()), rounding);
    return sumOfFPC(x, y, select, en, name, "fpcIEEEAdd", std::move(generator), 0);
}

opmath::FPCPair fpcNorm(opmath::FPCPair x, Signal* en, std::string name, const FloatingPoint* target, int rounding) {
    OPMATH_REQUIRE(x.first && x.first->fp() != nullptr, "x.first->fp()!=NULL",
                   "fpcNorm: The input signal must have floating-point semantics");
    OPMATH_REQUIRE(target != nullptr, "target!=NULL", "fpcNorm: a target format is required");
    const int e = x.first->fp()->exp(), f = x.first->fp()->frac(), m = target->frac() + 1;
    auto generator = std::make_unique<DMFloatFPCNorm>(static_cast<unsigned>(e), static_cast<unsigned>(f),
                                                      static_cast<unsigned>(m), rounding);
    FPCUnit u = fpcUnit(startSequence(x.first, en, name, "fpcNorm"), std::move(generator),
                        {x.first->net(), x.second->net()}, e, m);
    u.unit->getInPort(0).setIEEE(e, f);
    typeException(u.unit->getInPort(1));
    u.unit->PropagateClocksAndWidths(nullptr);
    return u.result;
}
