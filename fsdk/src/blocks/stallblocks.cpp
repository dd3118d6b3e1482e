#include "fsdk/stallblocks.h"

#include <algorithm>
#include <boost/format.hpp>
#include <climits>

#include "fsdk/context.h"
#include "fsdk/design.h"
#include "fsdk/log.h"
#include "fsdk/types.h"

namespace fsdk {
namespace internal {

namespace {

// The keys of a stall enter or stall exit block.
struct BoundaryNames {
    const StaticString& stallIn;
    const StaticString& stallOut;
    const StaticString& validIn;
    const StaticString& validOut;
    const StaticString& dataIn;
    const StaticString& dataOut;
};

const BoundaryNames kEnterNames{A_STALLENTER_PORT_STALL_FRONT,  A_STALLENTER_WIRE_STALL_BACK,
                                A_STALLENTER_PORT_VALID_BACK,   A_STALLENTER_WIRE_VALID_FRONT,
                                A_STALLENTER_PORTKEY_DATA_BACK, A_STALLENTER_WIREKEY_DATA_FRONT};
const BoundaryNames kExitNames{A_STALLEXIT_PORT_STALL_FRONT,  A_STALLEXIT_WIRE_STALL_BACK,
                               A_STALLEXIT_PORT_VALID_BACK,   A_STALLEXIT_WIRE_VALID_FRONT,
                               A_STALLEXIT_PORTKEY_DATA_BACK, A_STALLEXIT_WIREKEY_DATA_FRONT};

PureValueRef oneBit() { return NumTypeSpec::ufixed(1, 0).toValue(ContextMgr::get()); }

// A numbered name (kind, n): a pair whose second element is a number.
bool splitNumbered(const PureValueRef& name, PureValueRef& kind, PureValueRef& number) {
    const ValueRefBase<PureTupleValue> pair = valueAs<PureTupleValue>(name);
    if (!pair.valid() || pair->size() != 2) return false;
    kind = pair->at(0);
    number = pair->at(1);
    return kind.valid() && valueAs<NumberValue>(number).valid();
}

PureValueRef numbered(const StaticString& kind, const PureValueRef& number) {
    Context* ctx = ContextMgr::get();
    return PureTupleValue::get(kind.get(ctx), number, ctx);
}

// A type rebuilt through its NumTypeSpec: empty for anything that
// is no numeric type (an aggregate, none).
PureValueRef rebuilt(const NumTypeSpec& spec) { return spec.toValue(ContextMgr::get()); }

void inferBoundaryStatic(TypeInferAPI2& api, const BoundaryNames& names) {
    api.setInputType(names.stallIn, oneBit());
    api.setInputType(names.validIn, oneBit());
    api.setOutputType(names.stallOut, oneBit());
    api.setOutputType(names.validOut, oneBit());
}

// Data input n passes its type on to data output n.
void inferBoundaryForward(TypeInferAPI2& api, const BoundaryNames& names) {
    Context* ctx = ContextMgr::get();
    NameEnumerator inputs = api.getInputNames();
    while (inputs.next()) {
        PureValueRef kind, number;
        if (!splitNumbered(inputs.get(), kind, number)) continue;
        const PureValueRef type = rebuilt(NumTypeSpec(api.getInputType(inputs.get()), ctx));
        if (kind != names.dataIn) continue;
        api.setInputType(inputs.get(), type);
        api.setOutputType(numbered(names.dataOut, number), type);
    }
}

// The data number of a well-formed key (kind, n), n a whole number from 0;
// -1 for any other key.
std::int64_t parseDataKey(const PureValueRef& key, const PureValueRef& kind) {
    PureValueRef keyKind, number;
    if (!splitNumbered(key, keyKind, number) || keyKind != kind) return -1;
    const ValueRefBase<NumberValue> n = valueAs<NumberValue>(number);
    return n->isInt() && !n->isNegative() ? n->toInt() : -1;
}

}  // namespace

// ------------------------------------------------------------ typing

void StallRegTypeHandler::inferStatic(TypeInferAPI2& api) const {
    api.setInputType(A_STALLREG_PORT_STALL_FRONT, oneBit());
    api.setOutputType(A_STALLREG_WIRE_STALL_BACK, oneBit());
}

void StallRegTypeHandler::inferForward(TypeInferAPI2& api) const {
    Context* ctx = ContextMgr::get();
    api.setInputType(A_STALLREG_PORT_STALL_FRONT, oneBit());
    NameEnumerator inputs = api.getInputNames();
    while (inputs.next()) {
        PureValueRef kind, number;
        if (!splitNumbered(inputs.get(), kind, number)) continue;
        const PureValueRef type = api.getInputType(inputs.get());
        NumTypeSpec spec(type, ctx);
        if (kind == A_STALLREG_PORTKEY_VALID_BACK) {
            spec.requireBool(false);
            api.setInputType(inputs.get(), rebuilt(spec));
            api.setOutputType(numbered(A_STALLREG_WIREKEY_VALID_FRONT, number), rebuilt(spec));
        } else if (kind == A_STALLREG_PORTKEY_DATA_BACK) {
            api.setInputType(inputs.get(), type);
            api.setOutputType(numbered(A_STALLREG_WIREKEY_DATA_FRONT, number), rebuilt(spec));
        }
    }
    api.setOutputType(A_STALLREG_WIRE_STALL_BACK, api.getInputType(A_STALLREG_PORT_STALL_FRONT));
}

void StallEnableTypeHandler::inferForward(TypeInferAPI2& api) const {
    Context* ctx = ContextMgr::get();
    NameEnumerator inputs = api.getInputNames();
    while (inputs.next()) {
        PureValueRef kind, number;
        if (!splitNumbered(inputs.get(), kind, number)) continue;
        NumTypeSpec spec(api.getInputType(inputs.get()), ctx);
        if (kind != A_STALLENABLE_PORTKEY_VALID_BACK && kind != A_STALLENABLE_PORTKEY_STALL_FRONT) continue;
        spec.requireBool(false);
        api.setInputType(inputs.get(), rebuilt(spec));
    }
    api.setOutputType(A_STALLENABLE_WIRE_ENABLE, oneBit());
    api.setOutputType(A_STALLENABLE_WIRE_STALL_BACK, oneBit());
    NameEnumerator outputs = api.getOutputNames();
    while (outputs.next()) {
        PureValueRef kind, number;
        if (splitNumbered(outputs.get(), kind, number) && kind == A_STALLENABLE_WIREKEY_VALID_FRONT)
            api.setOutputType(outputs.get(), oneBit());
    }
}

void StallEnterTypeHandler::inferStatic(TypeInferAPI2& api) const { inferBoundaryStatic(api, kEnterNames); }
void StallEnterTypeHandler::inferForward(TypeInferAPI2& api) const { inferBoundaryForward(api, kEnterNames); }
void StallExitTypeHandler::inferStatic(TypeInferAPI2& api) const { inferBoundaryStatic(api, kExitNames); }
void StallExitTypeHandler::inferForward(TypeInferAPI2& api) const { inferBoundaryForward(api, kExitNames); }

// --------------------------------------------------- unrollers, shared

StallBoundaryUnrollerBase::StallBoundaryUnrollerBase(Block& block)
    : m_block(&block), m_newBlock(nullptr), m_rejected(false) {
    Context* ctx = block.getContext();
    const ValueRefBase<StringValue> blockType = valueAs<StringValue>(block.getParam(A_BLOCK_TYPE.get(ctx)));
    FSDK_ASSERT(blockType == A_STALLENTER_BLOCK || blockType == A_STALLEXIT_BLOCK);
    const BoundaryNames& names = blockType == A_STALLENTER_BLOCK ? kEnterNames : kExitNames;
    m_stallInKey = names.stallIn.get(ctx);
    m_stallOutKey = names.stallOut.get(ctx);
    m_validInKey = names.validIn.get(ctx);
    m_validOutKey = names.validOut.get(ctx);
    m_dataInKey = names.dataIn.get(ctx);
    m_dataOutKey = names.dataOut.get(ctx);
    m_rejected = !checkKeys();
}

// Every data key must be (kind, n) with the numbers of a side running from
// 0 without gaps: offsets and replacement wires are counted along them, so
// a design file's stray key must stop the unroll, not misplace its pieces.
bool StallBoundaryUnrollerBase::checkKeys() {
    std::vector<PureValueRef> badPorts, badWires;
    std::size_t dataPorts = 0, dataWires = 0;
    for (const Port& port : m_block->ports())
        if (!isControlInput(port.getName())) ++dataPorts;
    for (const Wire& wire : *m_block)
        if (!isControlOutput(wire.getName())) ++dataWires;
    for (const Port& port : m_block->ports()) {
        if (isControlInput(port.getName())) continue;
        const std::int64_t n = parseDataKey(port.getName(), m_dataInKey);
        if (n < 0 || static_cast<std::size_t>(n) >= dataPorts) badPorts.push_back(port.getName());
    }
    for (const Wire& wire : *m_block) {
        if (isControlOutput(wire.getName())) continue;
        const std::int64_t n = parseDataKey(wire.getName(), m_dataOutKey);
        if (n < 0 || static_cast<std::size_t>(n) >= dataWires) badWires.push_back(wire.getName());
    }
    const log::LogParams block = log::makeLogParams("block", m_block->value());
    for (const PureValueRef& key : badPorts)
        log::error("STALL_UNROLL_INVALID_PORT_KEY", block % log::makeLogParams("port", key));
    for (const PureValueRef& key : badWires)
        log::error("STALL_UNROLL_INVALID_WIRE_KEY", block % log::makeLogParams("wire", key));
    return badPorts.empty() && badWires.empty();
}

int StallBoundaryUnrollerBase::dataInNumber(const PureValueRef& key) const {
    const std::int64_t n = parseDataKey(key, m_dataInKey);
    FSDK_ASSERT(n >= 0);
    return static_cast<int>(std::max<std::int64_t>(n, 0));
}

int StallBoundaryUnrollerBase::dataOutNumber(const PureValueRef& key) const {
    const std::int64_t n = parseDataKey(key, m_dataOutKey);
    FSDK_ASSERT(n >= 0);
    return static_cast<int>(std::max<std::int64_t>(n, 0));
}

PureValueRef StallBoundaryUnrollerBase::dataInKey(std::int64_t n) const {
    Context* ctx = m_block->getContext();
    return PureTupleValue::get(m_dataInKey, NumberValue::fromInt64(n, 0, ctx), ctx);
}

PureValueRef StallBoundaryUnrollerBase::dataOutKey(std::int64_t n) const {
    Context* ctx = m_block->getContext();
    return PureTupleValue::get(m_dataOutKey, NumberValue::fromInt64(n, 0, ctx), ctx);
}

void StallBoundaryUnrollerBase::createReplacement(const char* suffix) {
    const std::string name = (boost::format(suffix) % m_block->getName()->toString()).str();
    m_newBlock = Block::create(m_block->getModel(), name);
    const Block& block = *m_block;
    for (auto it = block.param_begin(); it != block.param_end(); ++it)
        if (!valueAs<const NodeValue>(it->second).valid()) m_newBlock->setParam(it->first, it->second);
}

void StallBoundaryUnrollerBase::attachControlPort(Port& port, Wire& wire) {
    m_newBlock->setParam(port.getName(), wire);
}

void StallBoundaryUnrollerBase::attachControlWire(Wire& wire, MaybePort& consumer) {
    Wire* replacement = m_newBlock->getWire(wire.getName());
    if (!replacement) replacement = Wire::create(*m_newBlock, wire.getName());
    consumer.setWire(*replacement);
}

void StallBoundaryUnrollerBase::attachDataWire(Wire& wire, Wire* wirePtr, MaybePort& consumer) {
    if (!FSDK_ASSERT(wirePtr != NULL)) return;
    const Wire& replaced = wire;
    for (auto it = replaced.param_begin(); it != replaced.param_end(); ++it) wirePtr->setParam(it->first, it->second);
    consumer.setWire(*wirePtr);
}

void StallBoundaryUnrollerBase::deleteBlock() {
    delete m_block;
    m_block = nullptr;
}

void StallBoundaryUnrollerBase::recordCount(std::vector<int>& counts, int n, std::int64_t count) {
    if (counts.size() <= static_cast<std::size_t>(n)) counts.resize(static_cast<std::size_t>(n) + 1, 0);
    counts[static_cast<std::size_t>(n)] = static_cast<int>(std::min<std::int64_t>(count, INT_MAX));
}

std::int64_t StallBoundaryUnrollerBase::offset(const std::vector<int>& counts, int n) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < counts.size() && i < static_cast<std::size_t>(n); ++i) sum += std::max(counts[i], 1);
    return sum;
}

void StallBoundaryUnrollerBase::createCountedOutputs(const std::vector<int>& counts, std::vector<Wire*>& wires) {
    std::int64_t number = 0;
    for (int count : counts)
        for (int element = 0; element < count; ++element)
            wires.push_back(Wire::create(*m_newBlock, dataOutKey(number++)));
}

Wire* StallBoundaryUnrollerBase::countedWire(const std::vector<Wire*>& wires, std::int64_t number) {
    return number >= 0 && static_cast<std::size_t>(number) < wires.size() ? wires[static_cast<std::size_t>(number)]
                                                                          : nullptr;
}

// ------------------------------------------------------------ vector

VectorUnroller::AttachMode StallBoundaryVectorUnroller::originalWire(Wire& wire, const VectorDecorSpec& spec) {
    if (m_rejected) return AttachNone;
    if (isControlOutput(wire.getName())) return AttachWhole;
    recordCount(m_outCounts, dataOutNumber(wire.getName()), spec.elementCount());
    return AttachOwnElements;
}

VectorUnroller::AttachMode StallBoundaryVectorUnroller::originalPort(Port& port, const VectorDecorSpec& spec) {
    if (m_rejected) return AttachNone;
    if (isControlInput(port.getName())) return AttachWhole;
    recordCount(m_inCounts, dataInNumber(port.getName()), spec.elementCount());
    return AttachOwnElements;
}

void StallBoundaryVectorUnroller::preAttach(const VectorDecorSpec&) {
    if (m_rejected) return;
    createReplacement("%1%_vunroll");
    createCountedOutputs(m_outCounts, m_newWires);
}

void StallBoundaryVectorUnroller::attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                                             MaybePort& consumer) {
    if (m_rejected) return;
    if (isControlOutput(wire.getName())) return attachControlWire(wire, consumer);
    const int n = dataOutNumber(wire.getName());
    attachDataWire(wire, countedWire(m_newWires, offset(m_outCounts, n) + spec.elementIndex(index)), consumer);
}

void StallBoundaryVectorUnroller::attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index,
                                             Wire& wire) {
    if (m_rejected) return;
    if (isControlInput(port.getName())) return attachControlPort(port, wire);
    const int n = dataInNumber(port.getName());
    m_newBlock->setParam(dataInKey(offset(m_inCounts, n) + spec.elementIndex(index)), wire);
}

void StallBoundaryVectorUnroller::postAttach() {
    if (!m_rejected) deleteBlock();
}

// ----------------------------------------------------------- complex

void StallBoundaryComplexUnroller::recordFlag(std::vector<bool>& flags, int n, bool isComplex) {
    if (flags.size() <= static_cast<std::size_t>(n)) flags.resize(static_cast<std::size_t>(n) + 1, false);
    flags[static_cast<std::size_t>(n)] = isComplex;
}

std::vector<int> StallBoundaryComplexUnroller::partCounts(const std::vector<bool>& complex) {
    std::vector<int> counts;
    for (bool isComplex : complex) counts.push_back(isComplex ? 2 : 1);
    return counts;
}

ComplexUnroller::AttachMode StallBoundaryComplexUnroller::originalWire(Wire& wire, const ComplexDecorSpec& spec) {
    if (m_rejected) return AttachNone;
    if (isControlOutput(wire.getName())) return AttachWhole;
    recordFlag(m_outComplex, dataOutNumber(wire.getName()), spec.isComplex());
    return AttachParts;
}

ComplexUnroller::AttachMode StallBoundaryComplexUnroller::originalPort(Port& port, const ComplexDecorSpec& spec) {
    if (m_rejected) return AttachNone;
    if (isControlInput(port.getName())) return AttachWhole;
    recordFlag(m_inComplex, dataInNumber(port.getName()), spec.isComplex());
    return AttachParts;
}

void StallBoundaryComplexUnroller::preAttach() {
    if (m_rejected) return;
    createReplacement("%1%_cunroll");
    std::vector<Wire*> made;
    createCountedOutputs(partCounts(m_outComplex), made);
}

void StallBoundaryComplexUnroller::attachWire(Wire& wire, const ComplexDecorSpec&, bool imag, MaybePort& consumer) {
    if (m_rejected) return;
    if (isControlOutput(wire.getName())) return attachControlWire(wire, consumer);
    const int n = dataOutNumber(wire.getName());
    Wire* wirePtr = m_newBlock->getWire(dataOutKey(offset(partCounts(m_outComplex), n) + (imag ? 1 : 0)));
    attachDataWire(wire, wirePtr, consumer);
}

void StallBoundaryComplexUnroller::attachPort(Port& port, const ComplexDecorSpec&, bool imag, Wire& wire) {
    if (m_rejected) return;
    if (isControlInput(port.getName())) return attachControlPort(port, wire);
    const int n = dataInNumber(port.getName());
    m_newBlock->setParam(dataInKey(offset(partCounts(m_inComplex), n) + (imag ? 1 : 0)), wire);
}

void StallBoundaryComplexUnroller::postAttach() {
    if (!m_rejected) deleteBlock();
}

// --------------------------------------------------------- aggregate

AggregateUnroller::AttachMode StallBoundaryAggregateUnroller::originalWire(Wire& wire, const AggregateTypeSpec& spec) {
    if (m_rejected) return AttachNone;
    if (isControlOutput(wire.getName())) return AttachWhole;
    recordCount(m_outCounts, dataOutNumber(wire.getName()), spec.isAggregate() ? spec.size() : 1);
    return AttachMembers;
}

AggregateUnroller::AttachMode StallBoundaryAggregateUnroller::originalPort(Port& port, const AggregateTypeSpec& spec) {
    if (m_rejected) return AttachNone;
    if (isControlInput(port.getName())) return AttachWhole;
    recordCount(m_inCounts, dataInNumber(port.getName()), spec.isAggregate() ? spec.size() : 1);
    return AttachMembers;
}

void StallBoundaryAggregateUnroller::preAttach() {
    if (m_rejected) return;
    createReplacement("%1%_aunroll");
    createCountedOutputs(m_outCounts, m_newWires);
}

void StallBoundaryAggregateUnroller::attachWire(Wire& wire, const AggregateTypeSpec&, int member, MaybePort& consumer) {
    if (m_rejected) return;
    if (isControlOutput(wire.getName())) return attachControlWire(wire, consumer);
    const int n = dataOutNumber(wire.getName());
    attachDataWire(wire, countedWire(m_newWires, offset(m_outCounts, n) + member), consumer);
}

void StallBoundaryAggregateUnroller::attachPort(Port& port, const AggregateTypeSpec&, int member, Wire& wire) {
    if (m_rejected) return;
    if (isControlInput(port.getName())) return attachControlPort(port, wire);
    const int n = dataInNumber(port.getName());
    m_newBlock->setParam(dataInKey(offset(m_inCounts, n) + member), wire);
}

void StallBoundaryAggregateUnroller::postAttach() {
    if (!m_rejected) deleteBlock();
}

}  // namespace internal

// ------------------------------------------------------- registration

namespace {

void registerBoundary(Context& ctx, const StaticString& type, TypeInferHandler2* typing) {
    BlockClass* blockClass = ctx.getBlockClass(type.get(&ctx));
    blockClass->registerHandler<TypeInferHandler2>(typing);
    blockClass->registerHandler<AggregateUnrollHandler>(
        new AggregateUnrollHandlerT<internal::StallBoundaryAggregateUnroller>);
    blockClass->registerHandler<VectorUnrollHandler>(new VectorUnrollHandlerT<internal::StallBoundaryVectorUnroller>);
    blockClass->registerHandler<ComplexUnrollHandler>(
        new ComplexUnrollHandlerT<internal::StallBoundaryComplexUnroller>);
}

}  // namespace

void registerStallBlocks(Context& ctx) {
    ContextMgr current(&ctx);
    ctx.getBlockClass(A_STALLREG_BLOCK.get(&ctx))
        ->registerHandler<TypeInferHandler2>(new internal::StallRegTypeHandler);
    ctx.getBlockClass(A_STALLENABLE_BLOCK.get(&ctx))
        ->registerHandler<TypeInferHandler2>(new internal::StallEnableTypeHandler);
    registerBoundary(ctx, A_STALLENTER_BLOCK, new internal::StallEnterTypeHandler);
    registerBoundary(ctx, A_STALLEXIT_BLOCK, new internal::StallExitTypeHandler);
}

}  // namespace fsdk
