// Design-wide attribute names: settings of designs and models, and the kinds
// of the core structural blocks with their keys. Stored designs and dumps
// hold these literals, so they never change.
#pragma once

#include "fsdk/staticstring.h"

namespace fsdk {

// Model attribute: a model carrying it (with any value) is a root of generation.
extern const StaticString A_SYNTH_OUTPUT_MODE;

// A model reference: the block stands for the model its "modelNode" names.
extern const StaticString A_MODEL_BLOCK;
extern const StaticString A_MODEL_NODE;
// Model boundary blocks.
extern const StaticString A_INPUT_BLOCK;
extern const StaticString A_OUTPUT_BLOCK;
extern const StaticString A_TYPE_PIN_BLOCK;

// Rolled vector and complex constants.
extern const StaticString A_VECTOR_ROLL_TAG;
extern const StaticString A_COMPLEX_ROLL_TAG;

// Type values: class names and the complex, vector and aggregate wrappers.
extern const StaticString A_TYPE_SFLOAT;
extern const StaticString A_TYPE_SFLOAT_IEEE;
extern const StaticString A_TYPE_SFLOAT_FPLIB;
extern const StaticString A_TYPE_SFIXED;
extern const StaticString A_TYPE_UFIXED;
extern const StaticString A_TYPE_COMPLEX;
extern const StaticString A_TYPE_VECTOR;
extern const StaticString A_TYPE_AGGREGATE;

}  // namespace fsdk
