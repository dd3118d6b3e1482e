/*
 * Readies the operator unit factories, then generates the design's models.
 */
#include <genrunner/front_end.h>

#include <genrunner/fsdk_generation.h>
#include <opmath/framework/unit_factories.h>

namespace genrunner {

fsdk::CModelDatabaseHandle generateWithOperators(fsdk::Design& design) {
    // Must come first: folding inside the run already needs the factories.
    requireMathematicalFunctions();
    return runFsdkGeneration(design);
}

}  // namespace genrunner
