// Message texts by key. Keys belong to the code that raises them; a new
// message adds its row here.
#include "base/message_table.h"

#include <unordered_map>

namespace unitcore {

namespace {

// Each row pairs a key with a text in which %name% marks a parameter. The spelling of a name, case
// included, is a contract with the code that raises the message: one row uses %Block_type% where
// others use %type%, and a name that does not match stays visible in the output. Adjacent literals
// join without a blank, so a text split over lines needs its own space at the break. The vector is
// const because the index in findTemplate points into it, and the first lookup must come after it
// is built, since that index is filled only once.
const std::vector<MessageTemplate> kTable = {
    // Failed checks and the layer's own services.
    {"INTERNAL_ASSERTION", "Internal error: check '%cond%' failed. %msg% in %func% at %file%:%line%."},
    {"LOG_FILE_NOT_OPENED", "Cannot open the log file '%file%'; log output goes to standard error."},
    {"FEATURE_FILE_NOT_READABLE", "Cannot read the feature file '%file%'."},
    {"FEATURE_FILE_MALFORMED_LINE", "%file%:%line%: %reason%; expected 'name = value'."},
    {"FEATURE_FILE_UNKNOWN_TYPE",
     "%file%:%line%: the value '%value%' of feature '%name%' is of no known type (true or false, a "
     "number, a \"string\", a [list] of strings or a {map} of strings)."},
    {"FEATURE_FILE_VALUE_OUT_OF_RANGE",
     "%file%:%line%: the value '%value%' of feature '%name%' is out of the range of a double."},
    {"FEATURE_FILE_DUPLICATE_NAME", "%file%:%line%: feature '%name%' is set a second time."},

    // The feature switch structure of the base workspace.
    {"FENBA_FEATURES_VARIABLE_NOT_STRUCT",
     "The variable FENBA_Features is not a struct; feature switches are ignored."},
    {"FENBA_FEATURES_MULTIPLE_ELEMENTS",
     "The variable FENBA_Features has more than one element; feature switches are ignored."},
    {"CELLARRAY_ELEMENT_IS_NOT_A_STRING",
     "Element %cellelementindex% of the feature '%fieldname%' is of class %cellelementtype%, not a "
     "string; it is ignored."},
    {"SUBFIELD_IS_NOT_A_STRING",
     "The field '%subfieldname%' of the feature '%fieldname%' is not a string; it is ignored."},
    {"FIELD_IS_NON_SCALAR_LOGICAL", "The logical feature '%fieldname%' is not a scalar; it is ignored."},
    {"FIELD_IS_NON_SCALAR_DOUBLE", "The numeric feature '%fieldname%' is not a scalar; it is ignored."},
    {"UNSUPPORTED_FIELD_TYPE",
     "The feature '%fieldname%' is of class %fieldtype%, which feature switches do not support; it is "
     "ignored."},

    // The simulation engine's FIFOs, each told once per FIFO.
    {"FIFO_WRITE_WHILE_FULL", "FIFO '%path%' is written while full at time %time%; the value is dropped."},
    {"FIFO_READACK_VALID_LOW",
     "FIFO '%path%' is acknowledged while it has nothing to read at time %time%; the acknowledge is ignored."},

    // Netlists.
    {"COMBINATIONAL_LOOP", "Model '%model%' has a combinational loop through net '%net%'."},
    {"MODEL_HAS_BLACK_BOX",
     "Model '%model%' cannot be run: its black box '%unit%' (component '%component%') has no bit-accurate "
     "model."},
    {"LATENCY_CONSTRAINT_UNSATISFIABLE",
     "Model '%model%' needs a latency of %latency% cycles, above its limit of %limit% cycles."},

    // Model generation.
    {"MODELGEN_UNSUPPORTED_BLOCK", "Block '%block%' of type '%type%' has no model to generate."},
    {"MODELGEN_UNTYPED_SIGNAL", "Signal '%signal%' of block '%block%' has no scalar type."},
    {"MODELGEN_UNCONNECTED_INPUT", "Input '%port%' of block '%block%' is not connected."},
    {"MODELGEN_BAD_PARAMETER", "Block '%block%' has the unusable value %value% for parameter '%parameter%'."},
    {"HWTCL_NOT_WRITTEN", "The component description '%file%' could not be written."},
    {"MODELGEN_IP_BLOCK_REFUSED", "Block '%block%' cannot be built: %reason%"},
    {"MODELGEN_RECURSIVE_REFERENCE", "Model '%model%' instantiates itself."},
    {"MODELGEN_FORMAT_MISMATCH", "Signal '%signal%' cannot take a value of another floating-point format."},

    // IP block models.
    {"IP_MODEL_BAD_PARAMETER", "IP model '%model%' has the unusable value %value% for parameter '%parameter%'."},

    // Generation.
    {"FILE_NOT_OPENED", "Cannot open the file '%file%': %reason%."},
    {"FILE_NOT_WRITTEN", "The file '%file%' could not be written: %reason%."},
    {"HDL_LANGUAGE_NOT_SUPPORTED", "Model '%model%': HDL in that language is not generated; VHDL is written instead."},
    {"READYBLOCK_INCORRECT_USE", "The ready block %readyBlockHumanId% is used incorrectly."},
    {"ALUFOLDING_HWGENOFF_WITH_CLOCKRATE_ERROR",
     "A folding block simulates at clock rate, which needs hardware generation; turn hardware "
     "generation on or set the folding block to simulate at data rate."},
    {"ALUFOLDING_EXCEPTION", "%exceptionMessage%"},
    {"GENERATION_TYPES_NOT_INFERRED",
     "%file%: the types of its signals cannot all be inferred; a loop takes its type from a cast or a type pin in "
     "it, and a constant from its constType, which must name a type\n%report%"},
    {"ALUFOLDING_NUM_CHANNELS_INVALID",
     "Block '%block%': the channel count of the folded subsystem (%channels%) must be a whole number from 1 to "
     "2147483647."},
    {"ALUFOLDING_LATENCY_CONSTRAINT_INVALID",
     "Block '%block%': the latency constraint of the folded subsystem (%latency%) must be a whole number from "
     "-2147483648 to 2147483647."},
    {"ALUFOLDING_SHARED_INSTANCES_DIFFER",
     "The subsystem '%model%' to fold is instantiated by %instances%, which give it (or the subsystems around it) "
     "different types; it is folded once for all its instances, so they must give it the same types."},
    {"ALUFOLDING_CLOCK_RATE_INVALID",
     "Block '%block%': the system clock (%clockRate% Hz) must be positive and at most 2147483647 times the folding "
     "sample rate (%sampleRate% Hz)."},

    // The folding preparation and the design script.
    {"CLOCK_DATA_RATE_MIX",
     "The design mixes clock-rate and data-rate parts in a way folding does not support: a clock-rate "
     "part holds IP blocks, or a data-rate system holds parts that are not folded or folded parts "
     "that do not pad their inputs."},
    {"MULTIPLE_DATA_RATES", "The folded data-rate systems of the design run at different sample rates."},
    {"MULTIPLE_DATA_RATE_SYSTEMS", "The design holds more than one folded data-rate system."},
    {"MBITS_NO_FILENAME", "No file name is given for the design script."},
    {"MBITS_FILENAME_OUTSIDE_OUTPUT_DIRECTORY",
     "The design script '%file%' would lie outside the output directory '%directory%'."},
    {"MBITS_PASS_MODEL_OUTSIDE_HDL_ROOTS",
     "The model '%model%' is marked for the design script, but no HDL root model holds it; the script writes the "
     "instances of a model below the HDL roots."},
    {"MBITS_PASS_UNSUPPORTED_BLOCK_IN_FSDK", "The design holds an unsupported block; no script is written for it."},
    {"MBITS_PASS_UNSUPPORTED_BLOCK_IN_MBITS", "Blocks of type '%Block_type%' cannot be written to the design script."},
    {"MBITS_PASS_TYPE_INFRERENCE_FAILED",
     "The type inference left a signal of the design script untyped; see typeTrace.txt."},

    // Dialog parameters and design settings.
    {"EMPTY_INPUT_NUMBER_PARAM", "Block '%block%': the number of inputs must not be empty."},
    {"NEGATIVE_INPUT_NUMBER_PARAM", "Block '%block%': the number of inputs must not be negative."},
    {"EMPTY_OUTPUT_NUMBER_PARAM", "Block '%block%': the number of outputs must not be empty."},
    {"TYPE_UNSUPPORTED_ARRAY_INITIALIZE",
     "Block '%block%': the parameter value cannot be read as an array of numbers."},
    {"CLOCK_RATE_TOO_HIGH", "The clock frequency must not be above 1000 MHz."},
    {"BUS_CLOCK_NOT_SYNCHRONOUS",
     "The system clock (%sysfreq% MHz) is not a whole multiple of the bus clock (%busfreq% MHz)."},
    {"UNKNOWN_LOOP_TEST", "Block '%block%': unknown loop test '%testvalue%'; use <, <=, > or >=."},
    {"RUN_ALL_ATBS_DEPRECATED",
     "The block '%blockname%' is deprecated; automatic test benches are set on the control block."},

    // The control block's reading of the model.
    {"COULD_NOT_CONVERT_STRING_DATA", "A text of the model's block table could not be read."},
    {"HANDLE_FOR_BLOCK_NOT_SCALAR_DOUBLE", "Block '%blockname%' (row %blocknumber%) has no scalar handle."},
    {"BLOCK_HAS_BLANK_NAME", "The block '%block%' has a blank name."},
    {"BLOCK_HAS_NO_LIBRARY_REFERENCE", "The S-function block '%blockname%' has no library reference."},
    {"FAILED_TO_LOCATE_REGISTERED_MODEL",
     "The S-function block '%sfunction%' is no block of the block set; it is left out of generation."},
    {"CANNOT_GENERATE_USING_TYPE_AUTO", "Block '%block%': hardware cannot be generated for a port of type 'auto'."},
    {"CANNOT_GENERATE_USING_TYPE", "Block '%block%': hardware cannot be generated for a port of type '%type%'."},
    {"UNABLE_TO_FIND_CONTROL_BLOCK", "The model has no control block at its top level."},
    {"MULTIPLE_CONTROL_BLOCKS", "The model has more than one control block at its top level."},
    {"RTL_DIRECTORY_NOT_TEXT", "Block '%block%': its RTL directory is %value%; it takes the name of a folder as text."},
    {"RTL_DIRECTORY_NOT_CREATED", "Norvane Fennick Advanced cannot create RTL directory '%directory%': %reason%."},
    {"NESTED_CONTROL_BLOCK",
     "The control block '%block%' lies inside a subsystem; a model has one control block, at its top level."},
    {"UNABLE_TO_FIND_SIGNALS_BLOCK", "The model has no Signals block at its top level."},
    {"MULTIPLE_SIGNALS_BLOCKS", "The model has more than one Signals block at its top level."},
    {"MULTIPLE_BUS_STIMULUS_BLOCKS", "The model has more than one bus stimulus block."},
    {"DEVICE_BLOCK_NOT_IN_SUBSYSTEM", "A Device block must be placed in a subsystem, not at the model's top level."},
    {"ILLEGAL_DEVICE_BLOCK_COMBINATION",
     "The Device block subsystem '%subsystem2%' lies inside the Device block subsystem '%subsystem1%'."},
    {"UNKNOWN_DEVICE", "Block '%block%': the device family '%family%' (device '%device%') is not known."},
    {"IGNORING_PORT_AT_TOP_LEVEL", "The port block '%portname%' at the model's top level is ignored."},
    {"ENABLE_BLOCK_HAS_STATESWHENENABLING_SET",
     "The enable port of '%subsystemname%' resets its states when enabled, which generation does not do."},
    {"ENABLE_BLOCK_HAS_SHOWOUTPUTPORT_SET",
     "The enable port of '%subsystemname%' shows an output port, which generation does not use."},
    {"REAL_IMAG_TO_COMPLEX_NON_INHERITED_SAMPLE_TIME",
     "Block '%blockname%': the sample time should be inherited (-1)."},
    {"COMPLEX_TO_REAL_IMAG_NON_INHERITED_SAMPLE_TIME",
     "Block '%blockname%': the sample time should be inherited (-1)."},
    {"REAL_IMAG_TO_COMPLEX_UNSUPPORTED_INPUT", "Block '%blockname%': only the input 'Real and imag' is supported."},
    {"COMPLEX_TO_REAL_IMAG_UNSUPPORTED_INPUT", "Block '%blockname%': only the output 'Real and imag' is supported."},
    {"SELECTOR_NON_INHERITED_SAMPLE_TIME", "Block '%blockname%': the sample time must be inherited (-1)."},
    {"NO_MATCHING_MEMORY", "The memory port '%memoryname%' names no external memory."},
    {"MULTIPLE_MEMORIES_WITH_SAME_ID", "Two external memories have the same identifier."},
    {"MULTIPLE_MEMORY_PORTS_WITH_SAME_NAME", "The memory ports '%block1%' and '%block2%' have the same name '%name%'."},
    {"RECIPROCAL_BLOCK_NOT_SUPPORTED", "The Reciprocal block is not supported; use the primitive instead."},
    {"DIVIDE_BLOCK_NOT_SUPPORTED", "The Divide block is not supported; use the primitive instead."},
    {"COEFFICIENT_TYPE_FAILURE",
     "Block '%path%': the coefficients must be stored as 8-, 16- or 32-bit integers (class %category%)."},
    {"LATENCY_CONSTRAINT_NOT_MET",
     "The subsystem '%subsystem%' has a latency of %latency%, which is not %relation% %limit%."},

    // Block parameters and the block tree.
    {"BLOCK_PARAMETER_NOT_FOUND", "Block '%block%' has no parameter '%parameter%'."},
    {"BLOCK_PARAMETER_INVALID", "Block '%block%': the parameter '%parameter%' ('%value%') is not valid here."},
    {"PARAMETER_NOT_A_CHOICE", "Block '%block%': its %parameter% is '%value%'; it takes %choices%."},
    {"PARAMETER_NOT_ALLOWED", "Block '%block%': its %parameter% is %value%; it takes %allowed%."},
    {"TYPE_MODE_NOT_A_CHOICE",
     "Block '%block%': its output type mode is '%value%'; it takes one of the modes %choices%, as the number or the "
     "name."},
    {"PORT_NUMBER_PARAM_NOT_WHOLE",
     "Block '%block%': its number of %ports% is %value%; it takes a whole number from 0 to %limit%."},
    {"PRIMITIVE_NAME_NOT_TEXT",
     "Block '%block%': its first dialog parameter is '%value%'; it takes the name of a primitive as text, such as "
     "'Add'."},
    {"BOUNDARY_BLOCK_WITHOUT_CONTROL",
     "Block '%block%': a %primitive% block passes its signals to the hardware a control block generates; give the "
     "model a control block at its top level."},
    {"ADDER_INPUTS_MISMATCH",
     "Block '%block%': its nInputs is %nInputs% and its value is '%value%'; the first element of value must be the "
     "number of inputs."},
    {"UNKNOWN_PRIMITIVE_TYPE", "Block '%block%': '%primitive%' is no primitive block type."},
    {"PRIMITIVE_NOT_GENERATED",
     "Block '%block%': a %primitive% block has no hardware to generate, so the model's hardware is not generated."},
    {"FLOAT_OUTPUT_FORMAT_NOT_GENERATED",
     "Block '%block%': its output type %output% is another float format than its %input% input, which has no "
     "hardware to generate, so the model's hardware is not generated; the hardware of an operation gives its "
     "inputs' float format, and a Convert block after it gives another."},
    {"FIXED_FUNCTION_OUTPUT_TYPE_NOT_GENERATED",
     "Block '%block%': its output type %output% does not hold what the hardware of a fixed-point %primitive% block "
     "computes from its %input% input, in %computed%, so the model's hardware is not generated; inherit the output "
     "type, or give it %computed% and convert the result with a Convert block after it."},
    {"FIXED_FUNCTION_INPUT_TOO_WIDE",
     "Block '%block%': its input type %input% has %width% bits, more than the %limit% bits the hardware of a "
     "fixed-point %primitive% block takes, so the model's hardware is not generated; convert the input to %limit% "
     "bits or fewer before it."},
    {"FIXED_FUNCTION_FRACTION_TOO_WIDE",
     "Block '%block%': its input type %input% has %fraction% fraction bits in %width% bits; the hardware of a "
     "fixed-point %primitive% block takes no more fraction bits than bits, so the model's hardware is not "
     "generated; convert the input to such a type before it."},
    {"RESSHARE_FOLDER_USED",
     "Block '%block_path%': folding in the channel block cannot be used while hardware is generated."},
    {"PACKETBEGIN_IN_NONFOLDING_CONTEXT",
     "Block '%block%' has a packet-begin port outside a folding context; packet begin is not enabled."},
    {"INVALID_NUMBER_OF_FIFO_PARAMETERS", "Block '%block%': the FIFO settings must have 3 or 4 columns."},

    // Dialog checks of primitive blocks.
    {"NEGATIVE_SAMPLEDELAY_LENGTH", "Block '%block%': a delay length must not be negative."},
    {"SAMPDELAY_VECTOR_INIT_MISMATCH",
     "Block '%block%': %initlen% delay lengths are given for an output of %vecsize% elements; give one length "
     "or one per element."},
    {"MINIMUM_DELAY_WITHOUT_CONTROL", "Block '%block%': a flexible delay needs a control block in its model."},

    // The primitive S-function: dialogs, port types and shapes, and works.
    {"NEGATIVE_OUTPUT_NUMBER_PARAM", "Block '%block%': the number of outputs must not be negative."},
    {"TOO_MANY_INPUT_PORTS", "Block '%block%': %inputs% inputs are more than the %limit% a block can have."},
    {"TOO_MANY_OUTPUT_PORTS", "Block '%block%': %outputs% outputs are more than the %limit% a block can have."},
    {"PORT_NUMBER_PARAM_NOT_FINITE", "Block '%block%': a number of ports must be a finite number."},
    {"EMPTY_VALUE_PARAMETER", "Block '%block%': the value parameter holds no elements."},
    {"PRIMITIVE_NOT_SIMULATED",
     "Block '%block%': blocks of type '%primitive%' are not simulated here; the block's outputs stay 0."},
    {"FOLDING_CHANNEL_COUNT_INVALID",
     "Block '%block%': the folding block's channel count (%channels%) must be a whole number of at least 1."},
    {"CHANNEL_COUNT_INVALID", "Block '%block%': the channel count (%channels%) must be a whole number of at least 1."},
    {"CHANNEL_RATE_RATIO_INVALID",
     "Block '%block%': the Signals block frequency (%freq%) and the channel rate (%rate%) give no positive "
     "sample time; a channel block with its own timing needs a Signals block and a positive rate."},
    {"COULD_NOT_CONVERT_TYPE_STRING_DATA", "The name of the float precision could not be read."},
    {"SPECIFY_UNSUPPORTED_FLOAT_TYPE",
     "Block '%block%': no float precision has %width% bits with %frac% fraction bits."},
    {"OUTPUT_BITWIDTH_EXCEEDED", "Block '%block%': an output of %width% bits is wider than the limit of %limit% bits."},
    {"OUTPUT_BITWIDTH_NOT_POSITIVE", "Block '%block%': an output of %width% bits has no bits."},
    {"SAMPLEDELAY_LENGTH_INVALID",
     "Block '%block%': the delay length %length% is not a whole number of samples up to %limit%."},
    {"FAIL_LATENCY_VARIABLE_SAMPDELAY",
     "Block '%block%': the scheduled model gives the flexible delay's slack group no latency variable."},
    {"UNSCHEDULED_VARIABLE_SAMPDELAY",
     "Block '%block%': the flexible delay is outside any scheduled model; it keeps its length."},
    {"FIFO_DEPTH_INVALID", "Block '%block%': the FIFO depth %depth% of row %row% is not a number of entries."},
    {"ACCUMULATOR_WRONG_NUMBER_INITVALUES", "Block '%block%': the accumulator needs three initial values."},
    {"ACCUMULATOR_INITVALUES_BAD_RANGE",
     "Block '%block%': the accumulator's initial values must satisfy first < third <= second."},
    {"POLYCOEF_BANKS_POS", "Block '%block%': %banks% banks of polynomials; there must be at least one."},
    {"POLYCOEF_ROWS_MULTIPLE", "Block '%block%': %rows% rows of coefficients do not divide into %banks% banks."},
    {"POLYCOEF_VECTOR_WIDTH_INPUT",
     "Block '%block%': each bank has %vwidth% polynomials; give one, or one per element of the input (%vinput%)."},
    {"POLYCOEF_ORDER_TOO_LOW", "Block '%block%': %ncols% coefficients per polynomial; at least 3 are needed."},
    {"POLYCOEF_FIRSTLAST_COLUMN_ZEROS",
     "Block '%block%': the first and the last coefficient of every polynomial must be non-zero."},
    {"FLOAT_DRIVES_BOOLEAN_PORT", "A floating-point signal drives the boolean input %port%."},
    {"BOOLEAN_PORT_TOO_WIDE", "The boolean input %port% is driven by a signal of %width% bits."},
    {"FLOAT_DRIVES_FIXEDPOINT_PORT", "A floating-point signal drives the fixed-point input %port%."},
    {"FIXEDPOINT_DRIVES_DOUBLE_PORT", "A fixed-point signal drives the double input %port%."},
    {"WRONG_PRECISION_DRIVES_DOUBLE_PORT", "A signal of precision %wrong% drives the double input %port%."},
    {"FIXEDPOINT_DRIVES_SINGLE_PORT", "A fixed-point signal drives the single input %port%."},
    {"WRONG_PRECISION_DRIVES_SINGLE_PORT", "A signal of precision %wrong% drives the single input %port%."},
    {"FIXEDPOINT_DRIVES_FLOAT_PORT", "A fixed-point signal drives the floating-point input %port%."},
    {"SINGLE_DOUBLE_FLOAT_ONLY", "Input %port% takes only single or double signals."},
    {"MIXED_PRECISION_INPUT_PORTS",
     "Input %port0% (%prec0%) and input %port1% (%prec1%) must have the same floating-point precision."},
    {"MIXED_DATATYPE_DRIVES_MULTI_PORTS", "Inputs %ports% must be %rule%, but %violated%"},
    {"DUAL_MEM_WEN_NOT_BOOLEAN", "Write enable %portno% of the dual memory is of type %wrongtype%, not boolean."},
    {"CHANNEL_BLOCK_BAD_VALID_PORT", "The valid input of a channel block must be boolean."},
    {"CHANNEL_BLOCK_BAD_PACKET_BEGIN_PORT", "The packet-begin input of a channel block must be boolean."},
    {"STALL_VALID_NOT_BOOLEAN", "The valid input of a stall boundary must be boolean."},
    {"SHIFTBY_FRACTION_OR_SIGNED", "The shift amount must be an unsigned integer."},
    {"COUNTER_NUMBER_INIT_PARAMS", "A counter needs three settings."},
    {"COUNTER_INIT_LIMIT_SIGNED", "The initial value and the limit of a loadable counter must be unsigned."},
    {"BACKPROP_OUTPUT_TYPE_MISMATCH",
     "Block '%block%': output %port% has the type %typegot% where %typeexp% is expected."},
    {"TYPEPROP_FIXEDIN_FLOATOUT", "Output %port% is of floating-point type %type% for fixed-point inputs."},
    {"TYPEPROP_FLOATIN_FIXEDOUT", "Output %port% is of fixed-point type %type% for floating-point inputs."},
    {"INPUT_PORT_MISSING", "Block '%block%': the block has no input %port%, which its kind needs."},
    {"BITEXTRACT_BEYOND_WORD_WIDTH", "The bit position %maxpos% lies beyond the input word of %width% bits."},
    {"FOLDER_VECTOR_TDM_SLOTS",
     "Block '%block%': a vector cannot reach the data input of a channel block that gathers several channels."},
    {"FIFO_CTRL_VECTOR_MISMATCH",
     "FIFO control input %port% has %vecsize% elements; it must be a scalar or have %rows%."},
    {"FIFO_DATA_VECTOR_MISMATCH", "The FIFO data input has %vecsize% elements; it must be a scalar or have %rows%."},
    {"CONSTMULT_VECTOR_INPUT_WIDTH_MISMATCH", "An input of %inputlen% elements is multiplied by %initlen% constants."},
    {"BITEXTRACT_VECTOR_INPUT_WIDTH_MISMATCH",
     "An input of %inputlen% elements has %initlen% bit positions extracted."},
    {"DIMENSIONALITY_MISMATCH", "Block '%block%': inputs %portA% and %portB% have different shapes."},
    {"OUTPUT_PORT_DIMENSION_ZERO", "Output %port% would have no elements."},
    {"OUTPUT_PORT_DIMENSIONALITY_MISMATCH", "Output %port% has %dim0% dimensions, where %dim1% are given to it."},
    {"BLOCK_DOES_NOT_SUPPORT_COMPLEX", "Block '%block%': input %port% cannot be complex."},
    {"COMPLEX_OUTPUT_PORT_SET_REAL", "Output %port% must be %compset1%, but it is %compset2%."},
    {"PRIMITIVE_LAYOUT_NOT_SIMULATED",
     "Block '%block%': a '%primitive%' block with %inputs% inputs and %outputs% outputs of these types and "
     "shapes cannot be simulated."},

    // Dialog checks of the control primitives.
    {"MISSING_INITIALIZATION_BITEXTRACT", "Block '%block%': no bit positions are given to extract from."},
    {"BITEXTRACT_OUT_OF_RANGE",
     "Block '%block%': the bit position %pos% lies outside the input word (bits 0 to %msb%)."},
    {"MISSING_INITIALIZATION_CHOOSEBITS", "Block '%block%': no bit positions are given to choose."},
    {"CHOOSEBITS_OUT_OF_RANGE",
     "Block '%block%': the bit position %pos% lies outside the input word (bits 0 to %msb%)."},
    {"MUX_SELECT_VECTOR_MISMATCH",
     "Block '%block%': the select input must be a scalar or have as many elements as the data inputs."},
    {"MUX_SELECT_COMPLEX", "Block '%block%': the select input must be real."},
    {"INVALID_INIT_DIMENSIONS", "Block '%block%': the contents must be a vector or a matrix."},
    {"DUALMEM_INIT_DIMENSIONS_MISMATCH",
     "Block '%block%': contents of %initcols% columns for an output of %vecsize% elements; give one column or "
     "one per element."},
    {"ZERO_SIZE_DUALMEM_LUT", "Block '%block%': the contents hold no addresses."},
    {"SEQCOUNT_WRONG_NUMBER_INITVALUES", "Block '%block%': the counter needs three settings."},
    {"COUNTER_ZERO_MODULUS", "Block '%block%': the counter's modulo must not be 0."},
    {"SEQUENCER_ZERO_MODULUS", "Block '%block%': the sequencer's period must not be 0."},
    {"SEQCOUNT_PARAMETER_RANGE_VIOLATION",
     "Block '%block%': the %ptype% setting '%pname%' (%val%) must lie from %min% to %max%."},
    {"DEMUX_VECTOR_INDEX_BELOW_ZERO", "Block '%block%': output %outchan% selects channel %index%, which is below 0."},
    {"DEMUX_VECTOR_INDEX_TOOBIG",
     "Block '%block%': output %outchan% selects channel %index%, which the input does not carry."},
    {"DEMUX_CHANNEL_COUNT_INVALID",
     "Block '%block%': the number of input channels (%channels%) must be a whole number from 1 to %limit%."},
    {"FIFO_DEPTH_TOO_LARGE",
     "Block '%block%': the FIFO depth %depth% of row %row% is more than the %limit% entries a FIFO can hold."},
    {"FIFO_SETTING_INVALID",
     "Block '%block%': the FIFO setting %value% in row %row%, column %column% is not a 32-bit number."},
    {"FIFO_PRESET_NOT_SUPPORTED",
     "Block '%block%': a FIFO that holds entries before the first step (%value% in the first row of the fourth "
     "settings column) is not supported; give 0 there, or give three columns."},

    // The set-up of channel blocks after compilation.
    {"ALUFOLDING_NO_PACKET_BEGIN",
     "A channel block in a folded subsystem of several channels needs a packet-begin port."},
    {"ALUFOLDING_CLOCK_RATE_NOT_INT_MULTIPLE",
     "Block '%block%': the system clock (%clockRate% Hz) is not a whole multiple of the folding sample rate "
     "(%sampleRate% Hz)."},
    {"ALUFOLDING_SAMPLE_RATE_INVALID",
     "Block '%block%': the system clock (%clockRate% Hz) and the folding sample rate (%sampleRate% Hz) must be "
     "positive."},
    {"NEGATIVE_LATENCY_CORRECTION",
     "Block '%block%': the generated model gives a negative latency correction; the block is not delayed."},
    {"EXCESS_SAMPLEDELAYS_OPTIMIZED_AWAY",
     "Subsystem '%subsystem%': the generated model gives the channel output a negative latency (its sample "
     "delays optimized away, or no input reaching it)."},
};

// Finds the row of a key through a hash index, so the cost of a message does not grow with the
// table. Keys match exactly and with case. The pointer leads into kTable and needs no release;
// null means that there is no such row, which is an ordinary result for formatMessage and not an
// error.
const MessageTemplate* findTemplate(const std::string& key) {
    // The lambda is called on the spot, and its result initializes the static, so the index is
    // built on the first call and kept. The language makes other threads wait while that happens;
    // afterwards the map is only read, so lookups from several threads need no lock.
    static const std::unordered_map<std::string, const MessageTemplate*> byKey = [] {
        std::unordered_map<std::string, const MessageTemplate*> index;
        // emplace does nothing when the key is already there, so of two rows with the same key the
        // first in the table wins and the second can never be reached. Otherwise the order of the
        // rows has no effect on lookup. The loop variable has to be a reference: the address of a
        // copy would dangle as soon as the turn ends.
        for (const MessageTemplate& entry : kTable) index.emplace(entry.key, &entry);
        return index;
    }();
    // Uses find rather than operator[], which would add an entry with a null pointer for each
    // unknown key and would not compile on the const map.
    const auto found = byKey.find(key);
    return found == byKey.end() ? nullptr : found->second;
}

// Decides where a parameter name ends in fillTemplate. Leaving out the blank and punctuation is
// what lets a text hold a plain percent sign: in "5% of %limit%" the scan from the first '%' stops
// at the blank, so that sign is kept as it is. If blanks were allowed, "% of %" would be read as a
// parameter named " of ". A new parameter name must keep to these characters, or its placeholder
// is never filled.
bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Copies the text from left to right in a single pass, putting in parameter values on the way.
// Inserted values are not scanned again, so a file name or path that holds "%line%" comes out
// unchanged and cannot pull in another parameter. In "Output %port% would have no elements." the
// signs stand at 7 and 12, the name is the 4 characters from 8, and copying goes on at 13.
std::string fillTemplate(const std::string& text, const std::map<std::string, std::string>& params) {
    std::string out;
    // Everything before pos has already been dealt with and is in out. Each turn that does not
    // leave the loop moves pos past at least the opening sign, so the loop ends, and pos never
    // exceeds text.size().
    std::string::size_type pos = 0;
    while (pos < text.size()) {
        const std::string::size_type open = text.find('%', pos);
        // No sign is left, so the remainder is plain text. It is not copied here: pos still marks
        // its start for the append after the loop, which serves both ways out.
        if (open == std::string::npos) break;
        // Starts one past the opening sign and stops at the first character that cannot be in a
        // name. If the sign is the last character of the text, close equals text.size() at once
        // and the scan does not run.
        std::string::size_type close = open + 1;
        while (close < text.size() && isNameChar(text[close])) ++close;
        // Comes before the test below because the plain text in front of the sign is needed
        // whether or not a placeholder follows. In "%file%:%line%" the first turn appends nothing,
        // as pos and open are both 0, and the second appends the ":".
        out.append(text, pos, open - pos);
        // Three cases are no placeholder: no name between two signs, as in "%%"; a name that runs
        // to the end of the text, as in "50%abc"; and a name followed by something other than a
        // sign, as in "5%a b".
        if (close == open + 1 || close == text.size() || text[close] != '%') {
            out += '%';  // a lone '%'
            // Goes on right behind the opening sign and not at close, because the character there
            // may itself open a placeholder. In "%%file%" the first sign is copied as it is, and
            // the second then starts %file%. It follows that "%%" is no escape for a single sign:
            // both signs are printed.
            pos = open + 1;
            continue;
        }
        // The name is cut out without its signs: with signs at 7 and 12, 12 - 7 - 1 gives its 4
        // characters. It must equal a key of params exactly, case included.
        const auto param = params.find(text.substr(open + 1, close - open - 1));
        // A parameter that was not given leaves its placeholder in the message, signs included, so
        // the gap can be seen and the rest stays readable; with signs at 7 and 12 that is 12 + 1 -
        // 7 = 6 characters. A parameter given as an empty string is different: its placeholder
        // disappears. The same parameter may stand in a text more than once and is filled in each
        // time.
        out += param == params.end() ? text.substr(open, close + 1 - open) : param->second;
        // Steps over the closing sign too, so that it cannot serve as the opening sign of another
        // name. In "%a%b%" only a is a parameter, and the "b%" after it is copied as text; going
        // on at close would read "%b%" as a second one.
        pos = close + 1;
    }
    // Copies what follows the last placeholder or lone sign, or the whole text if it has no sign.
    // When the text ends with a placeholder, pos equals text.size(), which append accepts and for
    // which it adds nothing.
    out.append(text, pos, std::string::npos);
    return out;
}

}  // namespace

// Hands out the table itself and not a copy, in the order in which the rows are written. The
// reference stays good until the program's static objects are destroyed. Code that wants the
// finished text of one message goes through formatMessage instead, which uses the index and fills
// in the parameters.
const std::vector<MessageTemplate>& messageTable() { return kTable; }

// Gives some readable text for whatever it is handed and does not report an unknown key. A key
// with a row gives that row's text with the parameters filled in; any other string is taken as the
// message itself, followed by its parameters if there are some. FENBAContextListener relies on
// this, as it passes on each log message as the key without knowing whether the table has it.
std::string formatMessage(const std::string& key, const std::map<std::string, std::string>& params) {
    // A row is used even when params is empty, in which case its placeholders stay as written.
    // Parameters that the text does not mention are dropped without notice, so a new parameter
    // shows up only after the row names it.
    if (const MessageTemplate* entry = findTemplate(key)) return fillTemplate(entry->text, params);
    // Returned as it is, without going through fillTemplate: percent signs in a free text are not
    // touched, and no empty pair of brackets is added.
    if (params.empty()) return key;
    // Without a row there is no text to place the values in, so they are listed behind the key.
    // The key "X" with b = "2" and a = "1" gives "X (a=1, b=2)".
    std::string out = key + " (";
    // The map runs in the order of its names and not in the order in which the caller gave them,
    // so the same parameters always give the same text. The separator goes in front of every entry
    // but the first, which avoids a trailing comma. Values are added as they are, without quotes,
    // so one that holds ", " cannot be told apart from two entries.
    for (auto it = params.begin(); it != params.end(); ++it)
        out += (it == params.begin() ? "" : ", ") + it->first + "=" + it->second;
    return out + ")";
}

}  // namespace unitcore
