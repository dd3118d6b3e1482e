// The coefficient-table and polynomial-evaluator sub-units of the operators
// that approximate a function of their fraction: the table's unit addressed
// by the leading bits of the argument, then the evaluator on the rest.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unitcore/generator.h>
#include <unitcore/signal.h>

class DMFxPTableGenerator;

namespace opmath {

struct CoefTableUnit {
    const DMFxPTableGenerator* generator;
    int addressBits;  // bitsForAddr of the intervals of every bank
    std::vector<CNet*> coefficients;
};

// A unit named `name` holding `generator` (which it takes), its address the
// signal `address` builds for the table's address width.
CoefTableUnit makeCoefTableUnit(CModel* model, const std::string& name, std::unique_ptr<DMFxPTableGenerator> generator,
                                const std::function<Signal*(int addressBits)>& address, Signal* en);

// An evaluator unit named `name` of the table's polynomial at `argument`;
// returns its result, in the evaluator's output format, named `resultName`.
Signal* makePolyEvalUnit(CModel* model, const std::string& name, Signal* argument, const CoefTableUnit& table,
                         Signal* en, const std::string& resultName);

}  // namespace opmath
