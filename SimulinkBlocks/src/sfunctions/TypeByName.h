// The data-type callbacks of the model-driving S-functions: whatever
// Simulink proposes, every port gets the named type of its port record.
// Included by the S-function source before simulink.c.
#pragma once

#include "ModelDriver.h"

#define MDL_SET_INPUT_PORT_DATA_TYPE
static void mdlSetInputPortDataType(SimStruct* S, int_T, DTypeId) { blockset::typePortsByName(S); }

#define MDL_SET_OUTPUT_PORT_DATA_TYPE
static void mdlSetOutputPortDataType(SimStruct* S, int_T, DTypeId) { blockset::typePortsByName(S); }

#define MDL_SET_DEFAULT_PORT_DATA_TYPES
static void mdlSetDefaultPortDataTypes(SimStruct* S) { blockset::typePortsByName(S); }
