// Table and polynomial builders.
#include "opmath/framework/builder_poly.h"

#include <simulation/amath.h>
#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "framework/table_polynomial.h"
#include "opmath/framework/hw_fxp_polynomial_evaluator.h"
#include "opmath/framework/hw_fxp_table_generator.h"

// Builds a piecewise polynomial as two units: a table that turns the top bits of the argument into
// coefficients, and an evaluator that combines these with the bits below. coefTable and polyEval
// work on signals and hand over through a CoeffTableSignalBus; the opmath functions under them
// create the nets and units. The table has to come first, since its address width decides where
// the argument is split and its formats type the evaluator's inputs. Both steps need the same x,
// or the coefficients belong to another interval.
CoeffTableSignalBus::CoeffTableSignalBus(std::vector<Signal*> coefficients, int addressBits,
                                         std::vector<const FixedPoint*> formats, const TabGenParams& params)
    : mCoefficients(std::move(coefficients)),
      mAddressBits(addressBits),
      mFormats(std::move(formats)),
      mParams(params) {}

std::vector<CNet*> CoeffTableSignalBus::getCoefNets() const {
    std::vector<CNet*> nets;
    for (const Signal* s : mCoefficients) nets.push_back(s->net());
    return nets;
}

std::unique_ptr<CoeffTableSignalBus> coefTable(Signal* x, const TabGenParams& params, std::string cacheName, Signal* en,
                                               std::string suffix) {
    const opmath::CoefficientTable table =
        opmath::coefficientTable(x, params, cacheName, en ? en->net() : nullptr, "tableGen" + suffix, "addr");
    std::vector<Signal*> coefficients;
    // Index order, a0 first, is kept from here to the evaluator's inputs; degree 2 gives three
    // signals.
    for (int j = 0; j <= params.degree; ++j)
        coefficients.push_back(new Signal(table.formats[j], table.nets[j], "a" + std::to_string(j), x->basename()));
    return std::make_unique<CoeffTableSignalBus>(std::move(coefficients), table.addressBits, table.formats, params);
}

Signal* polyEval(const CoeffTableSignalBus* bus, Signal* x, Signal* en, std::string suffix) {
    const TabGenParams& params = bus->getParams();
    Signal* result = opmath::evaluatePolynomial(
        x, params.wIn, {bus->getCoefNets(), bus->getAddressBits(), bus->getCoefFormats()}, en ? en->net() : nullptr,
        "polyEval" + suffix, "zP" + suffix, "polyEvalSigName", x->basename());
    // Keeps the wOut bits just below the binary point: with f = 30 and wOut = 24, bits 29 down to
    // 6. Integer bits are dropped and lower bits cut without rounding here, so f must be at least
    // wOut.
    const int f = result->fxp()->fraction();
    return range(result, f - 1, f - params.wOut, Fraction(params.wOut), "polyEvalSig" + suffix);
}

// The argument goes in first, then the coefficients in the order of their vector, which has to
// match the formats given to the generator.
void connectPolyEval(CMathFunc* unit, CNet* output, CNet* argument, const std::vector<CNet*>& coefficients,
                     CNet* enable) {
    std::vector<CNet*> inputs{argument};
    inputs.insert(inputs.end(), coefficients.begin(), coefficients.end());
    unit->Connect({output}, inputs, enable);
}

namespace opmath {

CoefficientTable coefficientTable(CModel* model, std::unique_ptr<DMFxPTableGenerator> generator,
                                  const std::function<Signal*(int addressBits)>& address, CNet* enable,
                                  const std::string& unit) {
    CoefficientTable table;
    for (unsigned j = 0; j <= generator->getDegree(); ++j) table.nets.push_back(new CNet(model));
    table.addressBits = static_cast<int>(simulation::bitsForAddr(generator->getIntervals()));
    // Taken before release() empties the unique_ptr, because the coefficient formats are read from
    // the generator after the unit is connected.
    DMFxPTableGenerator* tableGenerator = generator.get();
    auto* tableUnit = new CMathFunc(model, unit, generator.release(), true);
    tableUnit->Connect(table.nets, {address(table.addressBits)->net()}, enable);
    tableUnit->PropagateClocksAndWidths(nullptr);
    table.formats = tableGenerator->getCoefFormat();
    return table;
}

CoefficientTable coefficientTable(Signal* x, const TabGenParams& params, const std::string& cache, CNet* enable,
                                  const std::string& unit, const std::string& address) {
    CModel* model = x->net()->getModel();
    const int w = x->width();
    // The address is the top a bits of x: for w = 23 and a = 8, bits 22 down to 15. It is passed
    // as a function because a follows from the generator's interval count.
    return coefficientTable(
        model,
        std::make_unique<DMFxPTableGenerator>(model->getOptions(), static_cast<unsigned>(params.wIn),
                                              static_cast<unsigned>(params.wOut), static_cast<unsigned>(params.degree),
                                              cache, ""),
        [&](int a) { return range(x, w - 1, w - a, Unsigned(a), address); }, enable, unit);
}

Signal* evaluatePolynomial(Signal* argument, const CoefficientTable& table, CNet* enable, const std::string& unit,
                           const std::string& output, const std::string& base) {
    CNet* result = new CNet(argument->net()->getModel());
    auto* generator = new DMFxPPolynomialEvaluator(argument->fxp(), table.formats);
    auto* evaluatorUnit = new CMathFunc(argument->net()->getModel(), unit, generator, true);
    connectPolyEval(evaluatorUnit, result, argument->net(), table.nets, enable);
    evaluatorUnit->PropagateClocksAndWidths(nullptr);
    return new Signal(generator->getOutputFormat(), result, output, base);
}

Signal* evaluatePolynomial(Signal* x, int bits, const CoefficientTable& table, CNet* enable, const std::string& unit,
                           const std::string& argument, const std::string& output, const std::string& base) {
    const int w = x->width();
    // The bits right under the address, at their original weight: with w = bits = 23 and 8 address
    // bits, bits 14 down to 0, typed as 15 bits with 23 fraction bits and so below 2^-8. bits must
    // exceed the address width and be no larger than w.
    Signal* argumentBits =
        range(x, w - table.addressBits - 1, w - bits, FixedPoint::get(bits - table.addressBits, bits, false), argument);
    return evaluatePolynomial(argumentBits, table, enable, unit, output, base);
}

}  // namespace opmath
