// Message texts by key. Keys belong to the code that raises them; a new
// message adds its row here.
#include "base/message_table.h"

#include <unordered_map>

namespace unitcore {

namespace {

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
    {"HDL_LANGUAGE_NOT_SUPPORTED",
     "Model '%model%': HDL in that language is not generated; VHDL is written instead."},
    {"READYBLOCK_INCORRECT_USE", "The ready block %readyBlockHumanId% is used incorrectly."},
    {"ALUFOLDING_HWGENOFF_WITH_CLOCKRATE_ERROR",
     "A folding block simulates at clock rate, which needs hardware generation; turn hardware "
     "generation on or set the folding block to simulate at data rate."},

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

    // Block parameters and the block tree.
    {"BLOCK_PARAMETER_NOT_FOUND", "Block '%block%' has no parameter '%parameter%'."},
    {"BLOCK_PARAMETER_INVALID", "Block '%block%': the parameter '%parameter%' ('%value%') is not valid here."},
    {"UNKNOWN_TYPE_NAME", "Block '%block%': '%type%' names no number type."},
    {"UNKNOWN_PRIMITIVE_TYPE", "Block '%block%': '%primitive%' is no primitive block type."},
    {"RESSHARE_FOLDER_USED",
     "Block '%block_path%': folding in the channel block cannot be used while hardware is generated."},
    {"PACKETBEGIN_IN_NONFOLDING_CONTEXT",
     "Block '%block%' has a packet-begin port outside a folding context; packet begin is not enabled."},
    {"INVALID_NUMBER_OF_FIFO_PARAMETERS",
     "Block '%block%': the FIFO settings must have 3 or 4 columns."},

    // Dialog checks of primitive blocks.
    {"NEGATIVE_SAMPLEDELAY_LENGTH", "Block '%block%': a delay length must not be negative."},
    {"SAMPDELAY_VECTOR_INIT_MISMATCH",
     "Block '%block%': %initlen% delay lengths are given for an output of %vecsize% elements; give one length "
     "or one per element."},
    {"MINIMUM_DELAY_WITHOUT_CONTROL",
     "Block '%block%': a flexible delay needs a control block in its model."},
};

const MessageTemplate* findTemplate(const std::string& key) {
    static const std::unordered_map<std::string, const MessageTemplate*> byKey = [] {
        std::unordered_map<std::string, const MessageTemplate*> index;
        for (const MessageTemplate& entry : kTable) index.emplace(entry.key, &entry);
        return index;
    }();
    const auto found = byKey.find(key);
    return found == byKey.end() ? nullptr : found->second;
}

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string fillTemplate(const std::string& text, const std::map<std::string, std::string>& params) {
    std::string out;
    std::string::size_type pos = 0;
    while (pos < text.size()) {
        const std::string::size_type open = text.find('%', pos);
        if (open == std::string::npos) break;
        std::string::size_type close = open + 1;
        while (close < text.size() && isNameChar(text[close])) ++close;
        out.append(text, pos, open - pos);
        if (close == open + 1 || close == text.size() || text[close] != '%') {
            out += '%';  // a lone '%'
            pos = open + 1;
            continue;
        }
        const auto param = params.find(text.substr(open + 1, close - open - 1));
        out += param == params.end() ? text.substr(open, close + 1 - open) : param->second;
        pos = close + 1;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

}  // namespace

const std::vector<MessageTemplate>& messageTable() { return kTable; }

std::string formatMessage(const std::string& key, const std::map<std::string, std::string>& params) {
    if (const MessageTemplate* entry = findTemplate(key)) return fillTemplate(entry->text, params);
    if (params.empty()) return key;
    std::string out = key + " (";
    for (auto it = params.begin(); it != params.end(); ++it)
        out += (it == params.begin() ? "" : ", ") + it->first + "=" + it->second;
    return out + ")";
}

}  // namespace unitcore
