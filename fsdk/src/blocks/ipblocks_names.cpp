/*
 * Defines the strings that name the CIC, FIR, scale, mixer, NCO and chanview blocks with their
 * parameters, ports and wires. The unroller in ipblocks_unroll.cpp registers its handlers under
 * the block names and compares signal keys with many of the port and wire names, so what it
 * matches depends on the text here. Construction order is fixed only within one source file, so a
 * static object elsewhere must not count on these in its own constructor. A namespace-scope const
 * is private to its file unless an earlier declaration says extern, which is why the header comes
 * first.
 */
#include "fsdk/ipblocks_names.h"

namespace fsdk {

// Built in this order at load time.
const StaticString A_CIC_BLOCK("cicBlock");
const StaticString A_CIC_SCALE_TYPE("cicScaleType");
const StaticString A_CIC_SCALE_INTERP("cicScaleInterp");
const StaticString A_CIC_SCALE_DECIM("cicScaleDecim");
const StaticString A_CIC_INPUT_RATE("cicInputRate");
const StaticString A_CIC_RATE_FACTOR("cicRateFactor");
const StaticString A_CIC_STAGE_COUNT("cicStageCount");
const StaticString A_CIC_CHANNEL_COUNT("cicChannelCount");
const StaticString A_CIC_DELAY_COUNT("cicDelayCount");
const StaticString A_CIC_FINAL_DECIM("cicFinalDecim");
const StaticString A_CIC_PORT_DATA("cicPortData");
const StaticString A_CIC_PORT_BYPASS("cicPortBypass");
const StaticString A_CIC_WIRE_DATA("cicWireData");
const StaticString A_FIR_BLOCK("firBlock");
const StaticString A_FIR_CHANNEL_COUNT("firChannelCount");
const StaticString A_FIR_BAND_COUNT("firBandCount");
const StaticString A_FIR_INPUT_RATE("firInputRate");
const StaticString A_FIR_INTERP_FACTOR("firInterpFactor");
const StaticString A_FIR_DECIM_FACTOR("firDecimFactor");
const StaticString A_FIR_SHAPE_TYPE("firShapeType");
const StaticString A_FIR_SHAPE_SYMMETRICAL("firShapeSymmetrical");
const StaticString A_FIR_SHAPE_ASYMMETRICAL("firShapeAsymmetrical");
const StaticString A_FIR_SHAPE_ANTISYMMETRICAL("firShapeAntisymmetrical");
const StaticString A_FIR_COEFS("firCoefs");
const StaticString A_FIR_COEFS_TYPE("firCoefsType");
const StaticString A_FIR_PORT_DATA("firPortData");
// Classed as a set select when a block is unrolled: it is split by the element count of the data
// input.
const StaticString A_FIR_PORT_BANK("firPortBank");
const StaticString A_FIR_WIRE_DATA("firWireData");
const StaticString A_SCALE_BLOCK("scaleBlock");
const StaticString A_SCALE_ROUNDING_MODE("scaleRoundingMode");
const StaticString A_SCALE_SATURATE_MODE("scaleSaturateMode");
const StaticString A_SCALE_SHIFT_VECTOR("scaleShiftVector");
const StaticString A_SCALE_OUTPUT_TYPE("scaleOutputType");
const StaticString A_SCALE_PORT_DATA("scalePortData");
const StaticString A_SCALE_PORT_SHIFT("scalePortShift");
const StaticString A_SCALE_WIRE_DATA("scaleWireData");
const StaticString A_SCALE_WIRE_OVERFLOW("scaleWireOverflow");
const StaticString A_MIXER_BLOCK("mixerBlock");
const StaticString A_MIXER_INPUT_RATE("mixerInputRate");
const StaticString A_MIXER_CHANNEL_COUNT("mixerChannelCount");
const StaticString A_MIXER_FREQ_COUNT("mixerFreqCount");
const StaticString A_MIXER_PORT_REAL("mixerPortReal");
// The identifier ends in QUAD but the text in Quadrature. A lookup by text needs the long form, as
// with A_MIXER_WIRE_QUAD.
const StaticString A_MIXER_PORT_QUAD("mixerPortQuadrature");
const StaticString A_MIXER_PORT_SIN("mixerPortSin");
const StaticString A_MIXER_PORT_COS("mixerPortCos");
const StaticString A_MIXER_WIRE_REAL("mixerWireReal");
const StaticString A_MIXER_WIRE_QUAD("mixerWireQuadrature");
const StaticString A_NCO_BLOCK("ncoBlock");
const StaticString A_NCO_OUTPUT_RATE("ncoOutputRate");
const StaticString A_NCO_OUTPUT_TYPE("ncoOutputType");
const StaticString A_NCO_ACCUM_BIT_COUNT("ncoAccumBitCount");
const StaticString A_NCO_PHASE_DATA("ncoPhaseData");
const StaticString A_NCO_PORT_PHASE("ncoPortPhase");
const StaticString A_NCO_PORT_SYNC("ncoPortSync");
// Unlike the phase and sync ports, this one is in no list of the unroller's classOfInput, so it
// stays one whole port.
const StaticString A_NCO_PORT_BANK("ncoPortBank");
const StaticString A_NCO_WIRE_SIN("ncoWireSin");
const StaticString A_NCO_WIRE_COS("ncoWireCos");
const StaticString A_NCO_WIRE_BANK("ncoWireBank");
const StaticString A_CHANVIEW_BLOCK("chanviewBlock");
const StaticString A_CHANVIEW_INPUT_COUNT("chanviewInputCount");
const StaticString A_CHANVIEW_PORT_DATA("chanviewPortData");

}  // namespace fsdk
