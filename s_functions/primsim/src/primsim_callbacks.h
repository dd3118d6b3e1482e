// The work of each callback of the primitive S-function. primsim.cpp holds
// the callbacks Simulink calls, each of which runs its work here inside the
// S-function's exception net.
#pragma once

#include "simstruc.h"

namespace primsim {

// Set-up: dialog checks, ports, work vectors, sample times.
void initializeSizes(SimStruct* S);
void initializeSampleTimes(SimStruct* S);

// Dimensions, complexity and the channel blocks' sample times.
void setInputPortDimensionInfo(SimStruct* S, int_T port, const DimsInfo_T* dimsInfo);
void setDefaultPortDimensionInfo(SimStruct* S);
void setInputPortComplexSignal(SimStruct* S, int_T port, CSignal_T complexity);
void setOutputPortComplexSignal(SimStruct* S, int_T port, CSignal_T complexity);
void setDefaultPortComplexSignals(SimStruct* S);
void setInputPortSampleTime(SimStruct* S, int_T port, real_T period, real_T offset);
void setOutputPortSampleTime(SimStruct* S, int_T port, real_T period, real_T offset);

// Data types.
void setInputPortDataType(SimStruct* S, int_T port, DTypeId id);
void setOutputPortDataType(SimStruct* S, int_T port, DTypeId id);
void setDefaultPortDataTypes(SimStruct* S);

// The simulation.
void start(SimStruct* S);
void outputs(SimStruct* S, int_T tid);
void update(SimStruct* S, int_T tid);
void terminate(SimStruct* S);

}  // namespace primsim
