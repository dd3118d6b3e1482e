#include "fsdk/passes_names.h"

namespace fsdk {

const StaticString A_MODEL_TO_BE_FLATTENED("modelToBeFlattened");

}  // namespace fsdk
