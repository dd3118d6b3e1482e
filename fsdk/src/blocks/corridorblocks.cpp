#include "fsdk/corridorblocks.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "fsdk/context.h"
#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "fsdk/types.h"

namespace fsdk {

namespace {

// Signal identifier text -> role word of the bus standard. Built on first
// use, after every constant exists, and only read afterwards (unknown texts
// are looked up, never added), so lookups are safe from any thread.
using RoleTable = std::unordered_map<std::string, std::string>;
const RoleTable& signalRoles() {
    static const RoleTable roles = {
        {A_CORRIDOR_MM_ADDRESS.getString(), "address"},
        {A_CORRIDOR_MM_BEGINTRANSFER.getString(), "begintransfer"},
        {A_CORRIDOR_MM_BYTEENABLE.getString(), "byteenable"},
        {A_CORRIDOR_MM_BYTEENABLE_N.getString(), "byteenable_n"},
        {A_CORRIDOR_MM_DEBUGACCESS.getString(), "debugaccess"},
        {A_CORRIDOR_MM_READ.getString(), "read"},
        {A_CORRIDOR_MM_READ_N.getString(), "read_n"},
        {A_CORRIDOR_MM_READDATA.getString(), "readdata"},
        {A_CORRIDOR_MM_WRITE.getString(), "write"},
        {A_CORRIDOR_MM_WRITE_N.getString(), "write_n"},
        {A_CORRIDOR_MM_WRITEDATA.getString(), "writedata"},
        {A_CORRIDOR_MM_LOCK.getString(), "lock"},
        {A_CORRIDOR_MM_WAITREQUEST.getString(), "waitrequest"},
        {A_CORRIDOR_MM_WAITREQUEST_N.getString(), "waitrequest_n"},
        {A_CORRIDOR_MM_READDATAVALID.getString(), "readdatavalid"},
        {A_CORRIDOR_MM_READDATAVALID_N.getString(), "readdatavalid_n"},
        {A_CORRIDOR_MM_BURSTCOUNT.getString(), "burstcount"},
        {A_CORRIDOR_MM_BEGINBURSTTRANSFER.getString(), "beginbursttransfer"},
    };
    return roles;
}

// The block's interface name; empty when it is no string.
ValueRefBase<StringValue> interfaceNameOf(TypeInferAPI2& api) {
    return valueAs<StringValue>(PureValueRef(api.getParam(A_CORRIDOR_MM_INTERFACE_NAME)));
}

// Records the unsigned type of `width` bits under the signal's key, both as
// input and as output: a block carries the signal one way or the other.
void typeSignal(TypeInferAPI2& api, const StaticString& signal, int width) {
    Context* ctx = ContextMgr::get();
    const PureValueRef key(getCorridorMMPortName(signal.get(ctx), interfaceNameOf(api)));
    const PureValueRef type = NumTypeSpec::ufixed(width, 0).toValue(ctx);
    api.setInputType(key, type);
    api.setOutputType(key, type);
}

// The block's own width, else the model's; false when neither is a number
// or the chosen one is -1 (not set).
bool widthOf(TypeInferAPI2& api, const StaticString& blockKey, const StaticString& modelKey, int& width) {
    ValueRefBase<const NumberValue> value = valueAs<const NumberValue>(api.getParam(blockKey));
    if (!value.valid()) value = valueAs<const NumberValue>(api.getModelParam(modelKey));
    if (!value.valid()) return false;
    width = value->toInt();
    return width != -1;
}

// A signal of no bits or fewer has no type to give: it stays untyped, and
// the width is reported with the block type and the signal's key.
void typeSizedSignal(TypeInferAPI2& api, const StaticString& signal, const StaticString& blockKey,
                     const StaticString& modelKey) {
    int width = 0;
    if (!widthOf(api, blockKey, modelKey, width)) return;
    if (width > 0) return typeSignal(api, signal, width);
    log::error(
        "CORRIDOR_MM_INVALID_WIDTH",
        log::makeLogParams("blockType", api.getParam(A_BLOCK_TYPE)) %
            log::makeLogParams("signal", getCorridorMMPortName(signal.get(ContextMgr::get()), interfaceNameOf(api))) %
            log::makeLogParams("width", width));
}

// A burst count of no bits means the interface has none, as on the
// external-memory blocks whose widths the interface takes over.
void typeBurstCount(TypeInferAPI2& api) {
    int width = 0;
    if (widthOf(api, A_CORRIDOR_MM_BURSTCOUNT_WIDTH, A_SYNTH_BUS_BURST_COUNT_WIDTH, width) && width > 0)
        typeSignal(api, A_CORRIDOR_MM_BURSTCOUNT, width);
}

// One byte-enable bit per data byte, but never fewer than two.
void typeByteEnable(TypeInferAPI2& api) {
    int dataWidth = 0;
    if (!widthOf(api, A_CORRIDOR_MM_DATA_WIDTH, A_SYNTH_BUS_DATA_WIDTH, dataWidth)) return;
    const int bytes = dataWidth > 0 ? dataWidth / 8 + (dataWidth % 8 != 0) : 0;
    typeSignal(api, A_CORRIDOR_MM_BYTEENABLE, std::max(bytes, 2));
}

}  // namespace

ValueRefBase<PureTupleValue> getCorridorMMPortName(ValueRefBase<StringValue> signal,
                                                   ValueRefBase<StringValue> interfaceName) {
    Context* ctx = ContextMgr::get();
    const RoleTable& roles = signalRoles();
    const auto it = roles.find(signal->getString());
    const std::string role = it != roles.end() ? it->second : std::string();
    return PureTupleValue::get(StringValue::get(role, ctx), interfaceName, ctx);
}

ValueRefBase<StringValue> getCorridorMMPortTag(ValueRefBase<PureTupleValue> portName) {
    return valueAs<StringValue>(portName->maybeAt(0));
}

ValueRefBase<StringValue> getCorridorMMInterfaceName(ValueRefBase<PureTupleValue> portName) {
    return valueAs<StringValue>(portName->maybeAt(1));
}

ValueRefBase<StringValue> getCorridorMMTopLevelHDLName(ValueRefBase<PureTupleValue> portName, bool direction) {
    const ValueRefBase<StringValue> tag = getCorridorMMPortTag(portName);
    const ValueRefBase<StringValue> iface = getCorridorMMInterfaceName(portName);
    if (!FSDK_ASSERT(tag.valid() && iface.valid())) return {};
    return StringValue::get(iface->getString() + (direction ? "In" : "Out") + "_" + tag->getString(),
                            ContextMgr::get());
}

bool isCorridorMMSignal(ValueRefBase<PureTupleValue> portName) {
    const ValueRefBase<StringValue> tag = getCorridorMMPortTag(portName);
    if (!tag.valid()) return false;
    const RoleTable& roles = signalRoles();
    return std::any_of(roles.begin(), roles.end(),
                       [&](const RoleTable::value_type& entry) { return entry.second == tag->getString(); });
}

ValueRefBase<StringValue> getCorridorSTPortNameFromTuple(ValueRefBase<PureTupleValue> portName) {
    if (portName->size() == 0) return {};
    return valueAs<StringValue>(portName->maybeAt(portName->size() - 1));
}

ValueRefBase<StringValue> getCorridorSTRoleFromTuple(ValueRefBase<PureTupleValue> portName) {
    const PureValueRef roleTag(A_CORRIDOR_IFACE_ROLE);
    for (const PureValueRef& element : *portName.get_ptr()) {
        const ValueRefBase<PureTupleValue> pair = valueAs<PureTupleValue>(element);
        if (!pair.valid() || pair->maybeAt(0) != roleTag) continue;
        const ValueRefBase<StringValue> role = valueAs<StringValue>(pair->maybeAt(1));
        if (role.valid()) return role;
    }
    return {};
}

bool CorridorMMTypeHandlerBase::busExposed(TypeInferAPI2& api) { return api.getParam(A_BUS_EXPOSE) == A_TRUE; }

void CorridorMMTypeHandlerBase::inferRequestSignals(TypeInferAPI2& api) {
    typeSizedSignal(api, A_CORRIDOR_MM_ADDRESS, A_CORRIDOR_MM_ADDRESS_WIDTH, A_SYNTH_BUS_ADDR_WIDTH);
    typeSignal(api, A_CORRIDOR_MM_BEGINTRANSFER, 1);
    typeByteEnable(api);
    typeSignal(api, A_CORRIDOR_MM_DEBUGACCESS, 1);
    typeSignal(api, A_CORRIDOR_MM_READ, 1);
    typeSignal(api, A_CORRIDOR_MM_WRITE, 1);
    if (!busExposed(api))
        typeSizedSignal(api, A_CORRIDOR_MM_WRITEDATA, A_CORRIDOR_MM_DATA_WIDTH, A_SYNTH_BUS_DATA_WIDTH);
    typeSignal(api, A_CORRIDOR_MM_LOCK, 1);
    typeBurstCount(api);
}

void CorridorMMTypeHandlerBase::inferResponseSignals(TypeInferAPI2& api) {
    if (!busExposed(api))
        typeSizedSignal(api, A_CORRIDOR_MM_READDATA, A_CORRIDOR_MM_DATA_WIDTH, A_SYNTH_BUS_DATA_WIDTH);
    typeSignal(api, A_CORRIDOR_MM_WAITREQUEST, 1);
    typeSignal(api, A_CORRIDOR_MM_READDATAVALID, 1);
}

void CorridorMMTypeHandlerBase::inferBeginBurstTransfer(TypeInferAPI2& api) {
    typeSignal(api, A_CORRIDOR_MM_BEGINBURSTTRANSFER, 1);
}

void CorridorMMTypeHandlerBase::recordExposedData(TypeInferAPI2& api, const PureValueRef& type) {
    Context* ctx = ContextMgr::get();
    const ValueRefBase<StringValue> name = interfaceNameOf(api);
    api.setInputType(getCorridorMMPortName(A_CORRIDOR_MM_WRITEDATA.get(ctx), name), type);
    api.setOutputType(getCorridorMMPortName(A_CORRIDOR_MM_READDATA.get(ctx), name), type);
}

void CorridorMMTypeHandlerBase::inferStatic(TypeInferAPI2& api) const {
    inferRequestSignals(api);
    inferResponseSignals(api);
    inferBeginBurstTransfer(api);
}

namespace internal {

void CorridorMMSlaveInTypeHandler::inferStatic(TypeInferAPI2& api) const {
    inferRequestSignals(api);
    inferBeginBurstTransfer(api);
}

void CorridorMMSlaveOutTypeHandler::inferStatic(TypeInferAPI2& api) const { inferResponseSignals(api); }

void CorridorMMMasterInTypeHandler::inferStatic(TypeInferAPI2& api) const { inferResponseSignals(api); }

void CorridorMMMasterOutTypeHandler::inferStatic(TypeInferAPI2& api) const { inferRequestSignals(api); }

}  // namespace internal

void registerCorridorBlocks(Context* ctx) {
    ContextMgr current(ctx);
    ctx->getBlockClass(A_CORRIDOR_MM_SLAVE_IN_BLOCK.get(ctx))
        ->registerHandler<TypeInferHandler2>(new internal::CorridorMMSlaveInTypeHandler);
    ctx->getBlockClass(A_CORRIDOR_MM_SLAVE_OUT_BLOCK.get(ctx))
        ->registerHandler<TypeInferHandler2>(new internal::CorridorMMSlaveOutTypeHandler);
    ctx->getBlockClass(A_CORRIDOR_MM_MASTER_IN_BLOCK.get(ctx))
        ->registerHandler<TypeInferHandler2>(new internal::CorridorMMMasterInTypeHandler);
    ctx->getBlockClass(A_CORRIDOR_MM_MASTER_OUT_BLOCK.get(ctx))
        ->registerHandler<TypeInferHandler2>(new internal::CorridorMMMasterOutTypeHandler);
}

}  // namespace fsdk
