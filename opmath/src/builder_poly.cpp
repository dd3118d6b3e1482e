// Table and polynomial builders.
#include "opmath/builder_poly.h"

#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "opmath/hw_fxp_polynomial_evaluator.h"
#include "opmath/hw_fxp_table_generator.h"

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
    CModel* model = x->net()->getModel();
    std::vector<CNet*> outputs;
    // A polynomial of degree d has d + 1 coefficients, hence the inclusive bound: degree 2 gives
    // a0, a1 and a2.
    for (int j = 0; j <= params.degree; ++j) outputs.push_back(new CNet(model));
    auto* generator = new DMFxPTableGenerator(model->getOptions(), static_cast<unsigned>(params.wIn),
                                              static_cast<unsigned>(params.wOut), static_cast<unsigned>(params.degree),
                                              cacheName, "");
    auto* unit = new CMathFunc(model, "tableGen" + suffix, generator, true);
    // The address width follows from the interval count the generator settled on, so the generator
    // must exist before x is sliced.
    const int addressBits = static_cast<int>(simulation::bitsForAddr(generator->getIntervals()));
    Signal* address = range(x, x->width() - 1, x->width() - addressBits, Unsigned(addressBits), "addr");
    unit->Connect(outputs, {address->net()}, en ? en->net() : nullptr);
    unit->PropagateClocksAndWidths(nullptr);

    const std::vector<const FixedPoint*> formats = generator->getCoefFormat();
    std::vector<Signal*> coefficients;
    for (int j = 0; j <= params.degree; ++j)
        coefficients.push_back(new Signal(formats[j], outputs[j], "a" + std::to_string(j), x->basename()));
    return std::make_unique<CoeffTableSignalBus>(std::move(coefficients), addressBits, formats, params);
}

Signal* polyEval(const CoeffTableSignalBus* bus, Signal* x, Signal* en, std::string suffix) {
    CModel* model = x->net()->getModel();
    const TabGenParams& params = bus->getParams();
    // The address and this remainder together cover the top wIn bits of x. With wIn = 28, 8
    // address bits and a 30-bit x, the address is bits 29..22 and the argument bits 21..2; bits
    // 1..0 are dropped. Keeping wIn fraction bits in the 20-bit format preserves the argument's
    // true weight within x.
    const int polyBits = params.wIn - bus->getAddressBits();
    const FixedPoint* argumentFormat = FixedPoint::get(polyBits, params.wIn, false);
    Signal* argument =
        range(x, x->width() - bus->getAddressBits() - 1, x->width() - params.wIn, argumentFormat, "zP" + suffix);

    CNet* output = new CNet(model);
    auto* generator = new DMFxPPolynomialEvaluator(argumentFormat, bus->getCoefFormats());
    auto* unit = new CMathFunc(model, "polyEval" + suffix, generator, true);
    connectPolyEval(unit, output, argument->net(), bus->getCoefNets(), en ? en->net() : nullptr);
    unit->PropagateClocksAndWidths(nullptr);

    const FixedPoint* resultFormat = generator->getOutputFormat();
    Signal* result = new Signal(resultFormat, output, "polyEvalSigName", x->basename());
    const int f = resultFormat->fraction();
    // Keeps the wOut bits just below the binary point, cutting lower bits without rounding and
    // discarding integer bits: f = 32 and wOut = 29 select bits 31..3.
    return range(result, f - 1, f - params.wOut, Fraction(params.wOut), "polyEvalSig" + suffix);
}

// The argument is input 0 and the coefficients follow from a0 upwards, the order in which polyEval
// hands their formats to the evaluator.
void connectPolyEval(CMathFunc* unit, CNet* output, CNet* argument, const std::vector<CNet*>& coefficients,
                     CNet* enable) {
    std::vector<CNet*> inputs{argument};
    inputs.insert(inputs.end(), coefficients.begin(), coefficients.end());
    unit->Connect({output}, inputs, enable);
}
