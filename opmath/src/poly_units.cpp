// Table and evaluator sub-units.
#include "poly_units.h"

#include <simulation/amath.h>
#include <unitcore/model.h>

#include "opmath/builder_poly.h"
#include "opmath/hw_fxp_polynomial_evaluator.h"
#include "opmath/hw_fxp_table_generator.h"

namespace opmath {

// Places a coefficient table and a polynomial evaluator as two units joined by the coefficient
// nets. makeCoefTableUnit comes first and creates degree + 1 nets, one for each power including
// the constant term. It stores the raw generator pointer before release() gives the generator
// away, since get() would be null afterwards. makePolyEvalUnit reads the coefficient format
// through that pointer, so the generator must still be alive then.
CoefTableUnit makeCoefTableUnit(CModel* model, const std::string& name, std::unique_ptr<DMFxPTableGenerator> generator,
                                const std::function<Signal*(int addressBits)>& address, Signal* en) {
    CoefTableUnit t{generator.get(), static_cast<int>(simulation::bitsForAddr(generator->getIntervals())), {}};
    for (unsigned j = 0; j <= generator->getDegree(); ++j) t.coefficients.push_back(new CNet(model));
    auto* unit = new CMathFunc(model, name, generator.release(), true);
    unit->Connect(t.coefficients, {address(t.addressBits)->net()}, en->net());
    unit->PropagateClocksAndWidths(nullptr);
    return t;
}

Signal* makePolyEvalUnit(CModel* model, const std::string& name, Signal* argument, const CoefTableUnit& table,
                         Signal* en, const std::string& resultName) {
    CNet* output = new CNet(model);
    auto* evaluator = new DMFxPPolynomialEvaluator(argument->fxp(), table.generator->getCoefFormat());
    // Taken from the evaluator because the result signal must carry its output format.
    const FixedPoint* format = evaluator->getOutputFormat();
    auto* unit = new CMathFunc(model, name, evaluator, true);
    connectPolyEval(unit, output, argument->net(), table.coefficients, en->net());
    unit->PropagateClocksAndWidths(nullptr);
    return new Signal(format, output, resultName, argument->basename());
}

}  // namespace opmath
