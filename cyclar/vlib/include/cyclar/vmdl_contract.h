// The contract between a vastfunction node of the simulator and the model
// library of its cell, loaded at run time.
//
// A model library is a module named "vmdl_" followed by the cell's name,
// exporting the eleven entry points below with C linkage. The model handle is
// opaque to the simulator. Names and texts are valid for the duration of the
// call only. Port values cross as pointers to VLIB_UINTEGER in the layout
// pinned in vlib_integer.h: a value the simulator hands over is the
// simulator's and must not be changed; a value the library answers is the
// library's, valid until the next call on that model.
//
// What the simulator does with a model, in order:
//  1. create; parameters, then clocks, inputs and outputs are made known
//     (inputs unused, outputs used, each with its width);
//  2. each input the netlist drives is made known again, as used;
//  3. init, each time the simulator prepares a run;
//  4. evaluate: every input whose value changed since it was last sent is
//     set, then evaluate once, then every output is read;
//  5. a clock edge: every clock set to 1, evaluate, every clock set to 0,
//     evaluate, then every output is read (inputs are not sent here);
//  6. delete, when the simulation ends.
// A model must take every input as 0 until it is told otherwise.
// vmdl_get_port_value and vmdl_set_port_value are part of the export list
// but the simulator does not call them.
#pragma once

#include "cyclar/vlib_integer.h"

#include <cstdint>

extern "C" {

// A new model, or null on failure.
void* vmdl_create_model();
void vmdl_init_model(void* model);
void vmdl_delete_model(void* model);
void vmdl_add_string_parameter_information(void* model, const char* name, const char* value);
void vmdl_add_integer_parameter_information(void* model, const char* name, int32_t value);
void vmdl_add_port_information(void* model, const char* name, bool used, int32_t width);
// The current value of a port, or null for a name the model does not have.
const VLIB_UINTEGER* vmdl_get_port_value_as_vlib_int(void* model, const char* name);
void vmdl_set_port_value_by_vlib_int(void* model, const char* name, const VLIB_UINTEGER* value);
const VLIB_UINTEGER* vmdl_get_port_value(void* model, const char* name);
void vmdl_set_port_value(void* model, const char* name, const VLIB_UINTEGER* value);
void vmdl_evaluate_model(void* model);

}  // extern "C"
