// The contract of a per-block simulation library: a shared library made for
// one block (for example a compiled model of an imported HDL entity) that
// simulates it bit-accurately. It exports these eight plain C functions
// under exactly these names. The model handle is the library's own; port
// indices count the block's inputs (or outputs) from 0 in port order. A
// signed port passes the sc_fix of its port value, an unsigned port the
// sc_ufix; the number carries its own format, and the library reads or
// writes it in place.
//
// Each step the block writes every input, calls delta (outputs from the
// inputs and state, no clock edge) and reads every output; then it writes
// every input again and calls clock_tick (one clock cycle).
#pragma once

#ifndef SC_INCLUDE_FX
#define SC_INCLUDE_FX
#endif
#include <systemc>

#include <cstdint>

extern "C" {
using initialize_model_fn = void* (*)();
using delete_model_fn = void (*)(void* model);
using read_signed_output_fn = void (*)(void* model, std::int32_t output, sc_dt::sc_fix* value);
using read_unsigned_output_fn = void (*)(void* model, std::int32_t output, sc_dt::sc_ufix* value);
using write_signed_input_fn = void (*)(void* model, std::int32_t input, sc_dt::sc_fix* value);
using write_unsigned_input_fn = void (*)(void* model, std::int32_t input, sc_dt::sc_ufix* value);
using delta_fn = void (*)(void* model);
using clock_tick_fn = void (*)(void* model);
}
