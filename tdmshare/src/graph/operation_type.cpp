// Operation types: the shared record, its key and the type's log text.
#include <tdmshare/graph/operation_type.h>

#include <tdmshare/common/folder_log.h>

#include <fsdk/busblocks_names.h>
#include <fsdk/context.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>

#include "../common/check.h"
#include "value_text.h"

namespace folder {

namespace {
// Implements the value that says what an operation is: block type, parameters, latency and the
// names and types of its ports. Constructing one fills a reference-counted record and builds a key
// from its fields, and copies of the handle share that record through take. The getters go through
// record(), which refuses a handle without one, while ordering, equality and identity work on the
// key. Since the key is built once, the fields must not change afterwards.
const char* const kSourceFile = "tdmshare/operation_type";
}

namespace internal {

// Shared by the copies of a handle. The lists form two parallel pairs: inputNames with inputTypes
// and outputNames with outputTypes have the same length, which the constructor checks and buildKey
// relies on when it indexes them.
struct OperationTypeInternal {
    int refCount = 0;
    fsdk::PureValueRef blockType;
    // Deep value order, so that the parameter list is the same in every run.
    std::map<fsdk::PureValueRef, fsdk::PureValueRef, fsdk::DeepValueCmp> paramToValsMap;
    int latency = 0;
    int numInputs = 0;
    int numOutputs = 0;
    // Built from the block type alone, so types that differ in latency or parameters share it.
    fsdk::PureValueRef name;
    fsdk::PureValueRef key;
    OperationType::ValueList inputNames;
    OperationType::ValueList outputNames;
    OperationType::ValueList inputTypes;
    OperationType::ValueList outputTypes;
};

}  // namespace internal

namespace {

// The canonical tuple of a type: block type, ("latency", n), ("param", name,
// value) in the deep order of the names, then ("port", name, type) and
// ("wire", name, type) position by position, so that two ports of one side
// that share a name still keep their own types in the key.
fsdk::PureValueRef buildKey(const internal::OperationTypeInternal& r, fsdk::Context* ctx) {
    using fsdk::PureTupleValue;
    using fsdk::StringValue;
    // The tags keep the sections apart. Without them a parameter and an input port with the same
    // name and value would add the same item, and two different types could end up with one key.
    const fsdk::PureValueRef latencyTag = StringValue::get("latency", ctx);
    const fsdk::PureValueRef paramTag = StringValue::get("param", ctx);
    const fsdk::PureValueRef portTag = StringValue::get("port", ctx);
    const fsdk::PureValueRef wireTag = StringValue::get("wire", ctx);
    PureTupleValue::Elements items;
    items.push_back(r.blockType);
    items.push_back(PureTupleValue::get(latencyTag, fsdk::NumberValue::get(r.latency, ctx), ctx));
    for (const auto& param : r.paramToValsMap)
        items.push_back(PureTupleValue::get(paramTag, param.first, param.second, ctx));
    for (int i = 0; i < r.numInputs; ++i)
        items.push_back(PureTupleValue::get(portTag, r.inputNames[i], r.inputTypes[i], ctx));
    for (int j = 0; j < r.numOutputs; ++j)
        items.push_back(PureTupleValue::get(wireTag, r.outputNames[j], r.outputTypes[j], ctx));
    return PureTupleValue::get(items, ctx);
}

// Returns the first match, so when two ports share a name the later one cannot be reached by name.
// A name that is not in the list ends in TDMSHARE_UNREACHABLE; there is no -1 to test for.
int findName(const OperationType::ValueList& names, const fsdk::PureValueRef& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    TDMSHARE_UNREACHABLE();
}

// Leaves the list open: the closing bracket comes with the next call's opening text, as in "],
// outputNames: [".
void appendList(std::string& text, const char* opening, const OperationType::ValueList& values) {
    text += opening;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ", ";
        text += valueText(values[i]);
    }
}

}  // namespace

// A handle without a record can be copied, assigned and destroyed. Two of them compare equal, but
// the getters fail, and so does comparing one with a filled handle.
OperationType::OperationType() : mInternal(nullptr) {}

OperationType::OperationType(const fsdk::PureValueRef& blockType, const ParamMap& params, int latency,
                             const ValueList& inputNames, const ValueList& outputNames, const ValueList& inputTypes,
                             const ValueList& outputTypes)
    : mInternal(nullptr) {
    fsdk::Context* ctx = fsdk::ContextMgr::get();
    const int numInputs = static_cast<int>(inputNames.size());
    const int numOutputs = static_cast<int>(outputNames.size());
    TDMSHARE_REQUIRE((int)inputTypes.size() == numInputs, "(int)inputTypes.size() == numInputs");
    TDMSHARE_REQUIRE((int)outputTypes.size() == numOutputs, "(int)outputTypes.size() == numOutputs");
    // Held by unique_ptr until the end, so an exception while the values are built frees the
    // record.
    auto record = std::make_unique<internal::OperationTypeInternal>();
    record->blockType = blockType;
    record->paramToValsMap.insert(params.begin(), params.end());
    record->latency = latency;
    record->numInputs = numInputs;
    record->numOutputs = numOutputs;
    record->inputNames = inputNames;
    record->outputNames = outputNames;
    record->inputTypes = inputTypes;
    record->outputTypes = outputTypes;
    record->name = fsdk::PureTupleValue::get(fsdk::StringValue::get("opType", ctx), blockType, ctx);
    // Has to come after the fields above are filled, since buildKey reads them from the record.
    record->key = buildKey(*record, ctx);
    take(record.release());
}

OperationType::OperationType(const OperationType& other) : mInternal(nullptr) { take(other.mInternal); }

OperationType& OperationType::operator=(const OperationType& other) {
    take(other.mInternal);
    return *this;
}

OperationType::~OperationType() { take(nullptr); }

// Takes the other record first, so that assigning a handle to itself keeps it.
void OperationType::take(internal::OperationTypeInternal* record) {
    if (record) ++record->refCount;
    internal::OperationTypeInternal* old = mInternal;
    mInternal = record;
    // The last handle deletes the record. On self-assignment a count of 1 goes to 2 and back to 1,
    // so nothing is deleted.
    if (old && --old->refCount == 0) delete old;
}

const internal::OperationTypeInternal& OperationType::record() const {
    TDMSHARE_REQUIRE(mInternal != nullptr, "m_internal != NULL");
    return *mInternal;
}

const fsdk::PureValueRef& OperationType::getBlockTypeRef() const { return record().blockType; }
const fsdk::PureValueRef& OperationType::getName() const { return record().name; }
int OperationType::getLatency() const { return record().latency; }
int OperationType::getNumInputs() const { return record().numInputs; }
int OperationType::getNumOutputs() const { return record().numOutputs; }

// The reference points into the shared record and lasts only as long as some handle keeps that
// record.
const fsdk::PureValueRef& OperationType::getInputName(int input) const {
    const auto& r = record();
    TDMSHARE_REQUIRE(input >= 0 && input < (int)r.inputNames.size(),
                     "input >= 0 && input < (int)m_internal->inputNames.size()");
    return r.inputNames[input];
}

const fsdk::PureValueRef& OperationType::getOutputName(int output) const {
    const auto& r = record();
    TDMSHARE_REQUIRE(output >= 0 && output < (int)r.outputNames.size(),
                     "output >= 0 && output < (int)m_internal->outputNames.size()");
    return r.outputNames[output];
}

const fsdk::PureValueRef& OperationType::getInputType(int input) const {
    const auto& r = record();
    TDMSHARE_REQUIRE(input >= 0 && input < (int)r.inputTypes.size(),
                     "input >= 0 && input < (int)m_internal->inputTypes.size()");
    return r.inputTypes[input];
}

const fsdk::PureValueRef& OperationType::getOutputType(int output) const {
    const auto& r = record();
    TDMSHARE_REQUIRE(output >= 0 && output < (int)r.outputTypes.size(),
                     "output >= 0 && output < (int)m_internal->outputTypes.size()");
    return r.outputTypes[output];
}

int OperationType::getInputBitWidth(int input) const { return FolderUtils::getBitWidth(getInputType(input)); }
int OperationType::getOutputBitWidth(int output) const { return FolderUtils::getBitWidth(getOutputType(output)); }

int OperationType::getInputNumber(const fsdk::PureValueRef& name) const { return findName(record().inputNames, name); }
int OperationType::getOutputNumber(const fsdk::PureValueRef& name) const {
    return findName(record().outputNames, name);
}

bool OperationType::isParam(const fsdk::PureValueRef& name) const { return record().paramToValsMap.count(name) != 0; }

// Fails when the parameter is missing, so ask isParam first if it is optional.
const fsdk::PureValueRef& OperationType::getParamValue(const fsdk::PureValueRef& name) const {
    const auto& params = record().paramToValsMap;
    const auto it = params.find(name);
    TDMSHARE_REQUIRE(it != params.end(), "it != m_internal->paramToValsMap.end()");
    return it->second;
}

std::vector<fsdk::PureValueRef> OperationType::getParamsList() const {
    std::vector<fsdk::PureValueRef> names;
    for (const auto& param : record().paramToValsMap) names.push_back(param.first);
    return names;
}

bool OperationType::isScheduledOpType() const {
    const fsdk::PureValueRef& blockType = record().blockType;
    return !(blockType == fsdk::A_CONST_BLOCK || blockType == fsdk::A_REGISTER_BLOCK);
}

// Orders by the contents of the keys and not by address, so maps and sets of types iterate in the
// same order in every run. The first test also lets two handles without a record compare, as
// neither is less.
bool OperationType::operator<(const OperationType& other) const {
    if (mInternal == other.mInternal) return false;
    return fsdk::DeepValueCmp()(record().key, other.record().key);
}

// The keys are interned tuples of interned values: equal fields give one
// object.
bool OperationType::operator==(const OperationType& other) const {
    return mInternal == other.mInternal || record().key == other.record().key;
}

// Equal types give the same pointer because their keys are one interned object, even when their
// records are separate. It is a bare pointer, so something has to keep the key alive while it is
// used.
const fsdk::Value* OperationType::identity() const { return record().key.get_ptr(); }

void OperationType::logOpType() const {
    FolderLog& log = folderLog();
    // Returns before record() is called, so a handle without a record passes here when the log is
    // quiet.
    if (!log.willPrint(FolderLog::LOG_SUMMARY)) return;
    const auto& r = record();
    // One message of what the log's threshold shows: the log writes each
    // message through to its file.
    std::string text = "OpType(" + valueText(r.blockType);
    // A log that prints only summaries gets the block type, the structure level adds the latency,
    // and full detail adds the ports and parameters.
    if (log.willPrint(FolderLog::LOG_STRUCTURE)) text += ", latency: " + std::to_string(r.latency);
    if (log.willPrint(FolderLog::LOG_FULL_DETAIL)) {
        appendList(text, ", inputNames: [", r.inputNames);
        appendList(text, "], outputNames: [", r.outputNames);
        appendList(text, "], inputTypes: [", r.inputTypes);
        appendList(text, "], outputTypes: [", r.outputTypes);
        text += "], parameters: [";
        bool first = true;
        for (const auto& param : r.paramToValsMap) {
            if (!first) text += " ";
            first = false;
            text += "(PARAM: " + valueText(param.first) + " VALUE: " + valueText(param.second) + ")";
        }
        text += "]";
    }
    log.log(FolderLog::LOG_SUMMARY, text + ")");
}

}  // namespace folder
