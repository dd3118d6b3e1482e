// Attribute names of the IP blocks (CIC, FIR, scale, mixer, NCO, channel
// viewer): block types, parameter keys, port keys, wire names and the fixed
// values of two parameters. Stored designs hold these literals, so they
// never change. Rates are in the unit of the model's "synthClockFreq"; only
// their ratios matter.
#pragma once

#include "fsdk/staticstring.h"

namespace fsdk {

// CIC filter.
extern const StaticString A_CIC_BLOCK;
extern const StaticString A_CIC_SCALE_TYPE;
extern const StaticString A_CIC_SCALE_INTERP;
extern const StaticString A_CIC_SCALE_DECIM;
extern const StaticString A_CIC_INPUT_RATE;
extern const StaticString A_CIC_RATE_FACTOR;
extern const StaticString A_CIC_STAGE_COUNT;
extern const StaticString A_CIC_CHANNEL_COUNT;
extern const StaticString A_CIC_DELAY_COUNT;
extern const StaticString A_CIC_FINAL_DECIM;
extern const StaticString A_CIC_PORT_DATA;
extern const StaticString A_CIC_PORT_BYPASS;
extern const StaticString A_CIC_WIRE_DATA;

// FIR filter.
extern const StaticString A_FIR_BLOCK;
extern const StaticString A_FIR_CHANNEL_COUNT;
extern const StaticString A_FIR_BAND_COUNT;
extern const StaticString A_FIR_INPUT_RATE;
extern const StaticString A_FIR_INTERP_FACTOR;
extern const StaticString A_FIR_DECIM_FACTOR;
extern const StaticString A_FIR_SHAPE_TYPE;
extern const StaticString A_FIR_SHAPE_SYMMETRICAL;
extern const StaticString A_FIR_SHAPE_ASYMMETRICAL;
extern const StaticString A_FIR_SHAPE_ANTISYMMETRICAL;
extern const StaticString A_FIR_COEFS;
extern const StaticString A_FIR_COEFS_TYPE;
extern const StaticString A_FIR_PORT_DATA;
extern const StaticString A_FIR_PORT_BANK;
extern const StaticString A_FIR_WIRE_DATA;

// Scale block.
extern const StaticString A_SCALE_BLOCK;
extern const StaticString A_SCALE_ROUNDING_MODE;
extern const StaticString A_SCALE_SATURATE_MODE;
extern const StaticString A_SCALE_SHIFT_VECTOR;
extern const StaticString A_SCALE_OUTPUT_TYPE;
extern const StaticString A_SCALE_PORT_DATA;
extern const StaticString A_SCALE_PORT_SHIFT;
extern const StaticString A_SCALE_WIRE_DATA;
extern const StaticString A_SCALE_WIRE_OVERFLOW;

// Mixer.
extern const StaticString A_MIXER_BLOCK;
extern const StaticString A_MIXER_INPUT_RATE;
extern const StaticString A_MIXER_CHANNEL_COUNT;
extern const StaticString A_MIXER_FREQ_COUNT;
extern const StaticString A_MIXER_PORT_REAL;
extern const StaticString A_MIXER_PORT_QUAD;
extern const StaticString A_MIXER_PORT_SIN;
extern const StaticString A_MIXER_PORT_COS;
extern const StaticString A_MIXER_WIRE_REAL;
extern const StaticString A_MIXER_WIRE_QUAD;

// NCO.
extern const StaticString A_NCO_BLOCK;
extern const StaticString A_NCO_OUTPUT_RATE;
extern const StaticString A_NCO_OUTPUT_TYPE;
extern const StaticString A_NCO_ACCUM_BIT_COUNT;
extern const StaticString A_NCO_PHASE_DATA;
extern const StaticString A_NCO_PORT_PHASE;
extern const StaticString A_NCO_PORT_SYNC;
extern const StaticString A_NCO_PORT_BANK;
extern const StaticString A_NCO_WIRE_SIN;
extern const StaticString A_NCO_WIRE_COS;
extern const StaticString A_NCO_WIRE_BANK;

// Channel viewer (its outputs are wires named by plain numbers).
extern const StaticString A_CHANVIEW_BLOCK;
extern const StaticString A_CHANVIEW_INPUT_COUNT;
extern const StaticString A_CHANVIEW_PORT_DATA;

}  // namespace fsdk
