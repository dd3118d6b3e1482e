// The generation as a front end runs it: the operator library's unit
// factories made known to model generation, then the generation driver.
// Every front end declares the factories before a run (the control block
// does so when it builds a design; fsdkgen here), so that the operator
// blocks, the comparisons and multiplexers the folder maps onto function
// units, and the casts and other floating-point blocks reach their unit
// models. The console and the tests take this one path.
#pragma once

#include <unitcore/modelgenpass.h>

namespace fsdk {
class Design;
}

namespace genrunner {

// requireMathematicalFunctions, then runFsdkGeneration on the design; what
// runFsdkGeneration raises passes through.
fsdk::CModelDatabaseHandle generateWithOperators(fsdk::Design& design);

}  // namespace genrunner
