// The typed references of all four kinds with their vector and array forms,
// and the store of temporaries they draw from.
#ifndef SIMULATION_AMATH_DATAIMPL_H
#define SIMULATION_AMATH_DATAIMPL_H

#include "simulation/amath_fixedref.h"
#include "simulation/amath_floatref.h"
#include "simulation/amath_tempvars.h"
#include "simulation/amath_varfloat.h"

#endif
