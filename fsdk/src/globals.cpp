#include "fsdk/globals.h"

namespace fsdk {

const StaticString A_SYNTH_OUTPUT_MODE("synthOutputMode");

const StaticString A_MODEL_BLOCK("modelBlock");
const StaticString A_MODEL_NODE("modelNode");
const StaticString A_INPUT_BLOCK("inputBlock");
const StaticString A_OUTPUT_BLOCK("outputBlock");
const StaticString A_TYPE_PIN_BLOCK("typePinBlock");

}  // namespace fsdk
