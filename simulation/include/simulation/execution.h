// Everything needed to build and run execution models: the model, its
// steps, the operators and their step factories, delay augmentation and
// transcription.
#ifndef SIMULATION_EXECUTION_H
#define SIMULATION_EXECUTION_H

#include "simulation/combinational_ops.h"
#include "simulation/counter_ops.h"
#include "simulation/delay_augmenter.h"
#include "simulation/dualmem_ops.h"
#include "simulation/execution_model.h"
#include "simulation/execution_ops.h"
#include "simulation/execution_steps.h"
#include "simulation/fifo_ops.h"
#include "simulation/loop_ops.h"
#include "simulation/operand_steps.h"
#include "simulation/operator_steps.h"
#include "simulation/rounding_ops.h"
#include "simulation/transcription.h"

#endif
