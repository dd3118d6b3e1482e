/*
 * Defines the shared string constants by which fsdk code names design settings, block kinds,
 * ports, wires, type markers and option values. It holds no logic: each constant is built from one
 * literal, and code such as ipblocks.cpp passes the objects as keys to calls like getModelParam,
 * setInputType and setOutputType. Identifier and text are independent, so renaming a constant
 * leaves its text alone, while editing a literal changes the key everywhere it is used. C++ fixes
 * no initialisation order between source files, so a static initialiser in another file must not
 * count on these objects being constructed yet.
 */
#include "fsdk/globals.h"

namespace fsdk {

// Constructed in this order during static initialisation.
const StaticString A_DESIGN_GENERATOR("designGenerator");
// The relative-sounding and the absolute path are two keys with different texts, so a value stored
// under one is not found under the other.
const StaticString A_GENERATE_OUTPUT_PATH("generateOutputPath");
const StaticString A_GENERATE_ABSOLUTE_OUTPUT_PATH("generateAbsoluteOutputPath");
const StaticString A_GENERATE_SUB_PATH("generateSubPath");
const StaticString A_GENERATE_LANGUAGE("generateLanguage");

const StaticString A_SYNTH_OUTPUT_MODE("synthOutputMode");
const StaticString A_SYNTH_OUTPUT_HDL_ROOT("synthOutputHDLRoot");
const StaticString A_SYNTH_OUTPUT_INTERNAL_ROOT("synthOutputInternalRoot");
const StaticString A_SYNTH_OUTPUT_STANDALONE_ROOT("synthOutputStandaloneRoot");
const StaticString A_SYNTH_CLOCK_NAME("synthClockName");
// IPParams::clock() in ipblocks.cpp reads this as a model parameter, not a block parameter, and
// accepts only a positive finite number. The formulas there divide it by sample rates, so clock
// and rates must be given in the same unit.
const StaticString A_SYNTH_CLOCK_FREQ("synthClockFreq");
const StaticString A_SYNTH_CLOCK_MARGIN("synthClockMargin");
const StaticString A_SYNTH_RESET_NAME("synthResetName");
// A mode key is followed by the texts for its choices, here active high and active low. Keys and
// choices are all plain StaticString objects, so the compiler does not notice when one is used in
// place of the other.
const StaticString A_SYNTH_RESET_ACTIVE_MODE("synthResetActiveMode");
const StaticString A_SYNTH_RESET_ACTIVE_HIGH("synthResetActiveHigh");
const StaticString A_SYNTH_RESET_ACTIVE_LOW("synthResetActiveLow");
const StaticString A_SYNTH_BUS_ADDR_WIDTH("synthBusAddrWidth");
const StaticString A_SYNTH_BUS_DATA_WIDTH("synthBusDataWidth");
// The endian and clock mode entries follow the same layout as the reset mode: first the key, then
// one constant for each choice. Keep a new choice next to its key, since nothing but position and
// prefix ties them together.
const StaticString A_SYNTH_BUS_ENDIAN_MODE("synthBusEndianMode");
const StaticString A_SYNTH_BUS_ENDIAN_BIG("synthBusEndianBig");
const StaticString A_SYNTH_BUS_ENDIAN_LITTLE("synthBusEndianLittle");
const StaticString A_SYNTH_BUS_CLOCK_MODE("synthBusClockMode");
const StaticString A_SYNTH_BUS_CLOCK_SYS("synthBusClockSys");
const StaticString A_SYNTH_BUS_CLOCK_SYNCH("synthBusClockSynch");
const StaticString A_SYNTH_BUS_CLOCK_ASYNCH("synthBusClockAsynch");
const StaticString A_SYNTH_BUS_FREQ("synthBusFreq");
const StaticString A_SYNTH_BUS_BURST_COUNT_WIDTH("synthBusBurstCountWidth");
const StaticString A_SYNTH_DELAY_RAM_THRESHOLD("synthDelayRamThreshold");
const StaticString A_SYNTH_MEM_MEDIUM_THRESHOLD("synthMemMediumThreshold");
const StaticString A_SYNTH_MEM_LARGE_THRESHOLD("synthMemLargeThreshold");
const StaticString A_SYNTH_DSP_HARDWARE_THRESHOLD("synthDSPHardwareThreshold");
const StaticString A_SYNTH_DEVICE_FAMILY("synthDeviceFamily");
// Family names are written with spaces and capitals, unlike the camel-case keys around them.
// "Opalon 10" is also the beginning of "Opalon 10 Early Access", so a family must be compared as a
// whole text; a prefix test would take the second for the first.
const StaticString A_DEVICE_FAMILY_QUORIN_10("Quorin 10");
const StaticString A_DEVICE_FAMILY_OPALON_10("Opalon 10");
const StaticString A_DEVICE_FAMILY_OPALON_10_EARLY_ACCESS("Opalon 10 Early Access");
// The text has a capital F in "SubFamily" although the identifier treats the word as one, so the
// text cannot be worked out from the constant's name.
const StaticString A_SYNTH_DEVICE_SUBFAMILY("synthDeviceSubFamily");
const StaticString A_SYNTH_DEVICE_PART("synthDevicePart");
const StaticString A_SYNTH_DEVICE_SPEED_GRADE("synthDeviceSpeedGrade");
const StaticString A_SYNTH_DEVICE_INITIALISE_MEMORIES("synthDeviceInitialiseMemories");
const StaticString A_SYNTH_CIRCUIT_TIMED("synthCircuitTimed");
// The texts of this group shorten "Latency" to a single L, so a search for "synthLatency" finds
// none of them. Search for "synthLConstraint" or for the constants instead.
const StaticString A_SYNTH_LATENCY_CONSTRAINT_VALUE("synthLConstraintValue");
const StaticString A_SYNTH_LATENCY_CONSTRAINT_MODE("synthLConstraintMode");
// Letter case varies among the five relations: GE and LE are in capitals, while Gt, Eq and Lt are
// not. Refer to them through the constants, because a text typed by hand in one uniform style
// would fail a case-sensitive comparison.
const StaticString A_SYNTH_LATENCY_CONSTRAINT_GE("synthLConstraintGE");
const StaticString A_SYNTH_LATENCY_CONSTRAINT_GT("synthLConstraintGt");
const StaticString A_SYNTH_LATENCY_CONSTRAINT_EQ("synthLConstraintEq");
const StaticString A_SYNTH_LATENCY_CONSTRAINT_LT("synthLConstraintLt");
const StaticString A_SYNTH_LATENCY_CONSTRAINT_LE("synthLConstraintLE");
const StaticString A_SYNTH_BIT_ACCURATE("synthBitAccurate");
const StaticString A_SYNTH_CYCLE_ACCURATE("synthCycleAccurate");
const StaticString A_SYNTH_GENERATE_HDL("synthGenerateHDL");
const StaticString A_SYNTH_GENERATE_ATB("synthGenerateATB");
const StaticString A_SYNTH_ATB_CHANNEL_MISMATCH("synthATBChannelMismatch");
const StaticString A_SYNTH_ATB_GPIO_MISMATCH("synthATBGPIOMismatch");
const StaticString A_SYNTH_ATB_MODE_ERROR("synthATBModeError");
const StaticString A_SYNTH_ATB_MODE_WARNING("synthATBModeWarning");
const StaticString A_SYNTH_ATB_EXPORT_DEVICE_OUTPUT("synthATBExportDeviceOutput");
const StaticString A_SYNTH_ATB_FLOAT_THRESHOLD("synthATBFloatThreshold");
const StaticString A_SYNTH_ATB_FLOAT_ZERO_THRESHOLD("synthATBFloatZeroThreshold");
const StaticString A_SYNTH_ENTITY_PREFIX("synthEntityPrefix");
const StaticString A_SYNTH_FORCE_ROUTING_COEFF("synthForceRoutingCoeff");
const StaticString A_SYNTH_SCHEDULE_TIER("synthScheduleTier");

const StaticString A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD("foldingIsTopSubsystemToFold");
const StaticString A_FOLDING_IS_HIER_TOPLEVEL("foldingIsHierToplevel");
const StaticString A_FOLDING_IS_ENABLED_BELOW("foldingIsEnabledBelow");
// The word folding appears once in the text although the identifier has it twice, so this key
// departs from the pattern of its neighbours.
const StaticString A_FOLDING_FOLDING_FACTOR("foldingFactor");
const StaticString A_FOLDING_SAMPLE_RATE("foldingSampleRate");
const StaticString A_FOLDING_NUM_CHANNELS("foldingNumChannels");
const StaticString A_FOLDING_MAX_LATENCY("foldingMaxLatency");
const StaticString A_FOLDING_INPUT_FORMAT("foldingInputFormat");
const StaticString A_FOLDING_OUTPUT_FORMAT("foldingOutputFormat");
const StaticString A_FOLDING_LATCH_OUTPUTS("foldingLatchOutputs");
const StaticString A_FOLDING_ORIGINAL_RATE("foldingOriginalRate");
const StaticString A_FOLDING_GEN_SYS_FILENAME("foldingGenSysFilename");
const StaticString A_FOLDING_HAS_IDLE_STATE("foldingHasIdleState");
const StaticString A_FOLDING_PAD_INPUTS("foldingPadInputs");
const StaticString A_FOLDING_USING_EXTERNAL_FLOW("foldingUsingExternalFlow");
const StaticString A_FOLDING_LATENCY("foldingLatency");

// This text is the beginning of the next one, "hasBooleanTypesTuple", so the two keys are told
// apart only by comparing the full text.
const StaticString A_HAS_BOOLEAN_TYPE("hasBooleanType");
const StaticString A_HAS_BOOLEAN_TYPES_TUPLE("hasBooleanTypesTuple");
const StaticString A_SIMULINK_PATH("simulinkPath");
const StaticString A_SIMULINK_EXTRA_CACHE_KEYS("simulinkExtraCacheKeys");
const StaticString A_SIMULINK_HAS_DEVICE_BLOCK("simulinkHasDeviceBlock");
const StaticString A_SIMULINK_HAS_ENHPREC_BLOCK("simulinkHasEnhprecBlock");

// These are texts, not C++ booleans. A_FALSE holds the five characters of "false", so a test for
// emptiness cannot tell it from A_TRUE; compare with the constants.
const StaticString A_TRUE("true");
const StaticString A_FALSE("false");

const StaticString A_VECTOR_ROLL_TAG("vectorRollTag");
const StaticString A_COMPLEX_ROLL_TAG("complexRollTag");

// "typeSFloat" is the beginning of both the IEEE and the FPLib text. A check by prefix would
// therefore match all three, where a check of the whole text matches just one.
const StaticString A_TYPE_SFLOAT("typeSFloat");
const StaticString A_TYPE_SFLOAT_IEEE("typeSFloatIEEE");
const StaticString A_TYPE_SFLOAT_FPLIB("typeSFloatFPLib");
const StaticString A_TYPE_SFIXED("typeSFixed");
const StaticString A_TYPE_UFIXED("typeUFixed");
const StaticString A_TYPE_COMPLEX("typeComplex");
const StaticString A_TYPE_VECTOR("typeVector");
const StaticString A_TYPE_AGGREGATE("typeAggregate");

const StaticString A_MODEL_BLOCK("modelBlock");
const StaticString A_MODEL_NODE("modelNode");

const StaticString A_UNSUPPORTED_BLOCK("unsupportedBlock");
const StaticString A_UNSUPPORTED_PORTKEY("unsupportedPortkey");
const StaticString A_UNSUPPORTED_WIREKEY("unsupportedWirekey");

const StaticString A_INPUT_BLOCK("inputBlock");
const StaticString A_OUTPUT_BLOCK("outputBlock");
const StaticString A_OUTPUT_READY_PORT_NAME("outputReadyPortName");
const StaticString A_CORRIDOR_IFACE_ROLE("corridorIfaceRole");
const StaticString A_TERMINAL_BLOCK("terminalBlock");

const StaticString A_FROM_BLOCK("fromBlock");
const StaticString A_FROM_WIRE_OUT("fromWireOut");
const StaticString A_GOTO_BLOCK("gotoBlock");
const StaticString A_GOTO_PORT_IN("gotoPortIn");
// "gotoTag" begins "gotoTagType", which in turn begins the four scope texts below it. Only
// whole-text comparison separates the tag, its type key and the local, scoped, global and bus
// choices.
const StaticString A_GOTO_TAG("gotoTag");
const StaticString A_GOTO_TAG_TYPE("gotoTagType");
const StaticString A_GOTO_TAG_TYPE_LOCAL("gotoTagTypeLocal");
const StaticString A_GOTO_TAG_TYPE_SCOPED("gotoTagTypeScoped");
const StaticString A_GOTO_TAG_TYPE_GLOBAL("gotoTagTypeGlobal");
const StaticString A_GOTO_TAG_TYPE_BUS("gotoTagTypeBus");

const StaticString A_TYPE_PIN_BLOCK("typePinBlock");
const StaticString A_TYPE_PIN_TYPE("typePinType");
const StaticString A_TYPE_PIN_PORT_TYPES("typePinPortTypes");

// Identifiers in this group shorten vector to V, while the texts spell it out: A_VPACK_BLOCK holds
// "vectorPackBlock". Look for the long form when tracing a text back to its constant.
const StaticString A_VPACK_BLOCK("vectorPackBlock");
const StaticString A_VPACK_WIRE_OUT("vectorPackWireOut");
const StaticString A_VUNPACK_BLOCK("vectorUnpackBlock");
const StaticString A_VUNPACK_PORT_IN("vectorUnpackPortIn");
const StaticString A_VCONCAT_BLOCK("vectorConcatBlock");
const StaticString A_VCONCAT_WIRE_OUT("vectorConcatWireOut");
const StaticString A_VSPLIT_BLOCK("vectorSplitBlock");
const StaticString A_VSPLIT_LAYOUT("vectorSplitLayout");
const StaticString A_VSPLIT_PORT_IN("vectorSplitPortIn");
const StaticString A_VSELECTOR_BLOCK("vectorSelectorBlock");
const StaticString A_VSELECTOR_INDICIES("vectorSelectorIndicies");
const StaticString A_VSELECTOR_PORT_IN("vectorSelectorPortIn");
const StaticString A_VSELECTOR_WIRE_OUT("vectorSelectorWireOut");

// Pack and unpack mirror each other. Packing names a real and an imaginary port and one wire out;
// unpacking names one port in and a real and an imaginary wire.
const StaticString A_CPACK_BLOCK("complexPackBlock");
const StaticString A_CPACK_PORT_REAL("complexPackPortReal");
const StaticString A_CPACK_PORT_IMAG("complexPackPortImag");
const StaticString A_CPACK_WIRE_OUT("complexPackWireOut");
const StaticString A_CUNPACK_BLOCK("complexUnpackBlock");
const StaticString A_CUNPACK_PORT_IN("complexUnpackPortIn");
const StaticString A_CUNPACK_WIRE_REAL("complexUnpackWireReal");
const StaticString A_CUNPACK_WIRE_IMAG("complexUnpackWireImag");

const StaticString A_APACK_BLOCK("aggregatePackBlock");
const StaticString A_APACK_WIRE_OUT("aggregateWireOut");
const StaticString A_AUNPACK_BLOCK("aggregateUnpackBlock");
const StaticString A_AUNPACK_PORT_IN("aggregateUnpackPortIn");

const StaticString A_UNSCHED_BLOCK("unschedBlock");
const StaticString A_BOUNDARY_BLOCK("boundaryBlock");
const StaticString A_LATENCY_PLACEHOLDER_BLOCK("latencyPlaceholderBlock");
const StaticString A_LATENCY_PLACEHOLDER_VALUE("latencyPlaceholderValue");

const StaticString A_HIDDEN_IFACE_BLOCK("hiddenIfaceBlock");
const StaticString A_HIDDEN_IFACE_TYPE_KEY_PORT("hiddenIfaceTypeKeyPort");
const StaticString A_HIDDEN_IFACE_TYPE_KEY_WIRE("hiddenIfaceTypeKeyWire");

const StaticString A_EXT_IFACE_BLOCK("extIfaceBlock");
const StaticString A_EXT_IFACE_FILE("extIfaceFile");
const StaticString A_EXT_IFACE_FILE_COPY("extIfaceFileCopy");
const StaticString A_EXT_IFACE_ENTITY("extIfaceEntity");
const StaticString A_EXT_IFACE_LATENCY("extIfaceLatency");
const StaticString A_EXT_IFACE_CLOCK_NAME("extIfaceClockName");
const StaticString A_EXT_IFACE_RESET_NAME("extIfaceResetName");
const StaticString A_EXT_IFACE_PARAM_KEY("extIfaceParamKey");
const StaticString A_EXT_IFACE_TYPE_KEY_PORT("extIfaceTypeKeyPort");
const StaticString A_EXT_IFACE_TYPE_KEY_WIRE("extIfaceTypeKeyWire");
const StaticString A_EXT_IFACE_BOOLEAN_DECL_PORTS("extIfaceBooleanDeclPorts");
const StaticString A_EXT_IFACE_BOOLEAN_DECL_WIRES("extIfaceBooleanDeclWires");
// The key's own text begins each of its three choices. The choices are markers such as
// "extIfaceLanguageVhdl", not bare language names, so they need translating before a language name
// can be shown.
const StaticString A_EXT_IFACE_LANGUAGE("extIfaceLanguage");
const StaticString A_EXT_IFACE_LANGUAGE_VHDL("extIfaceLanguageVhdl");
const StaticString A_EXT_IFACE_LANGUAGE_VERILOG("extIfaceLanguageVerilog");
const StaticString A_EXT_IFACE_LANGUAGE_SYS_VERILOG("extIfaceLanguageSysVerilog");

// In ipblocks.cpp, names with PORT are given to setInputType and names with WIRE to setOutputType.
// The valid and channel pairs are recorded there as one bit and eight bits wide.
const StaticString A_PORT_ENABLE("portEnable");
const StaticString A_PORT_VALID("portValid");
const StaticString A_PORT_CHANNEL("portChannel");
const StaticString A_PORT_PACKET_BEGIN("portPacketBegin");
// Valid, channel and packet begin each have a wire to match their port; portEnable has no wire
// beside it in this group.
const StaticString A_WIRE_VALID("wireValid");
const StaticString A_WIRE_CHANNEL("wireChannel");
const StaticString A_WIRE_PACKET_BEGIN("wirePacketBegin");

// Unsigned, signed, bit and boolean each have a literal variant further down, whereas the two
// vector kinds and the string do not. Code that maps a kind to its literal form must handle that
// gap.
const StaticString A_HDLTYPE_SIGNED("hdltypeSigned");
const StaticString A_HDLTYPE_UNSIGNED("hdltypeUnsigned");
const StaticString A_HDLTYPE_VECTOR_UNSIGNED("hdltypeVectorUnsigned");
const StaticString A_HDLTYPE_VECTOR_SIGNED("hdltypeVectorSigned");
const StaticString A_HDLTYPE_BIT("hdltypeBit");
const StaticString A_HDLTYPE_UNSIGNED_LITERAL("hdltypeUnsignedLiteral");
const StaticString A_HDLTYPE_SIGNED_LITERAL("hdltypeSignedLiteral");
const StaticString A_HDLTYPE_BIT_LITERAL("hdltypeBitLiteral");
const StaticString A_HDLTYPE_STRING("hdltypeString");
const StaticString A_HDLTYPE_BOOLEAN("hdltypeBoolean");
const StaticString A_HDLTYPE_BOOLEAN_LITERAL("hdltypeBooleanLiteral");

const StaticString A_ROUNDING_TRUNC("roundingTrunc");
const StaticString A_ROUNDING_BIASED("roundingBiased");
const StaticString A_ROUNDING_UNBIASED("rouningUnbiased");
const StaticString A_SATURATE_NONE("saturateNone");
// The identifier is shortened but the text is spelled out in full, and the same holds for the
// symmetric choice below.
const StaticString A_SATURATE_ASYM("saturateAsymmetric");
const StaticString A_SATURATE_SYM("saturateSymmetric");

}  // namespace fsdk
