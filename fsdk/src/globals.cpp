#include "fsdk/globals.h"

namespace fsdk {

const StaticString A_SYNTH_OUTPUT_MODE("synthOutputMode");

const StaticString A_MODEL_BLOCK("modelBlock");
const StaticString A_MODEL_NODE("modelNode");
const StaticString A_INPUT_BLOCK("inputBlock");
const StaticString A_OUTPUT_BLOCK("outputBlock");
const StaticString A_TYPE_PIN_BLOCK("typePinBlock");

const StaticString A_VECTOR_ROLL_TAG("vectorRollTag");
const StaticString A_COMPLEX_ROLL_TAG("complexRollTag");

const StaticString A_TYPE_SFLOAT("typeSFloat");
const StaticString A_TYPE_SFLOAT_IEEE("typeSFloatIEEE");
const StaticString A_TYPE_SFLOAT_FPLIB("typeSFloatFPLib");
const StaticString A_TYPE_SFIXED("typeSFixed");
const StaticString A_TYPE_UFIXED("typeUFixed");
const StaticString A_TYPE_COMPLEX("typeComplex");
const StaticString A_TYPE_VECTOR("typeVector");
const StaticString A_TYPE_AGGREGATE("typeAggregate");

}  // namespace fsdk
