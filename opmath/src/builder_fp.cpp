// Builders of operator units.
#include "opmath/builder_fp.h"

#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "check.h"
#include "opmath/builder_poly.h"
#include "opmath/hw_fp_fused_horner.h"
#include "opmath/hw_fxp_polynomial_evaluator.h"
#include "opmath/hw_fxp_table_generator.h"

namespace {

constexpr const char* kSourceFile = "opmath/builder_fp";

// The reciprocal's fixed layout: a 52-bit fraction, a 29-bit first
// approximation from the (28, 29, 2) table, and a 53-bit result.
constexpr int kRecipFraction = 52;
constexpr int kRecipSeedBits = 29;
constexpr TabGenParams kRecipTable{28, 29, 2};

}  // namespace

Signal* fxpRecip(Signal* x, Signal* en, std::string) {
    OPMATH_REQUIRE(x && x->fxp() != nullptr, "x->fxp()!=NULL",
                   "fxpRecip: The input signal be in [0,1), having fixed-point semantic");
    const int c = x->width();
    OPMATH_REQUIRE(c == kRecipFraction, "c == 52", "fxpRecip: the input must be a fraction of 52 bits");
    CModel* model = x->net()->getModel();
    CNet* enableNet = en ? en->net() : nullptr;
    const auto format = [](int width, int fraction) { return FixedPoint::get(width, fraction, false); };

    Signal* y = reinterpret(x, Fraction(c), "y");

    // First approximation r of 1/(1 + y): the table addressed by y's top g
    // bits, the polynomial on the rest at its true weight.
    std::vector<CNet*> coefficients{new CNet(model), new CNet(model), new CNet(model)};
    auto* table = new DMFxPTableGenerator(model->getOptions(), kRecipTable.wIn, kRecipTable.wOut,
                                          kRecipTable.degree, "inv1o1pX.cache", "");
    auto* tableUnit = new CMathFunc(model, "invTab", table, true);
    const int g = static_cast<int>(simulation::bitsForAddr(table->getIntervals()));
    Signal* address = range(y, c - 1, c - g, format(g, 0), "fracYAddr");
    tableUnit->Connect(coefficients, {address->net()}, enableNet);
    tableUnit->PropagateClocksAndWidths(nullptr);

    Signal* yPE = range(y, c - 1 - g, 0, format(c - g, c), "yPE");
    CNet* polynomial = new CNet(model);
    auto* evaluator = new DMFxPPolynomialEvaluator(format(c - g, c), table->getCoefFormat());
    auto* evaluatorUnit = new CMathFunc(model, "invPE", evaluator, true);
    connectPolyEval(evaluatorUnit, polynomial, yPE->net(), coefficients, enableNet);
    evaluatorUnit->PropagateClocksAndWidths(nullptr);
    Signal* invYExt = new Signal(evaluator->getOutputFormat(), polynomial, "invYExt", x->basename());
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
    auto* generator = new DMFloatFusedHorner(std::move(coefficients), static_cast<unsigned>(wE),
                                             static_cast<unsigned>(wF), true, maxCS, guardBits, positiveOutput,
                                             positiveInput, maxInExp);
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
