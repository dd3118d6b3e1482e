// Building the operation graph from a typed, prepared kit model: which
// blocks become operations, their operation types, the connections that
// bridge passed-over blocks, and the split of constants per consumer.
#include <tdmshare/common/names.h>
#include <tdmshare/graph/input_description.h>

#include <fsdk/block.h>
#include <fsdk/busblocks_names.h>
#include <fsdk/context.h>
#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>
#include <fsdk/types.h>

#include <deque>
#include <map>

#include "../common/check.h"

namespace folder {

namespace {

// Turns a typed model into an operation graph in which blocks that need no hardware unit are left
// out. The casts to ignore are worked out first, then each remaining block becomes an operation,
// then the wires are followed through the skipped blocks to connect the operations, and last the
// shared constants are split. The same ignored set must serve both the choice of operations and
// the tracing of wires, as a block skipped in one and kept in the other would leave a consumer
// without an operation.
const char* const kSourceFile = "tdmshare/input_description";

fsdk::PureValueRef param(const fsdk::Block& block, const fsdk::StaticString& key) {
    return fsdk::PureValueRef(block[fsdk::PureValueRef(key)]);
}

bool isOfType(const fsdk::Block& block, const fsdk::StaticString& type) {
    return block[fsdk::PureValueRef(fsdk::A_BLOCK_TYPE)] == type;
}

fsdk::NumTypeSpec spec(const fsdk::PureValueRef& type) { return fsdk::NumTypeSpec(type, fsdk::ContextMgr::get()); }

int width(const fsdk::PureValueRef& type) { return spec(type).fixedBits(); }

const fsdk::Wire* primOutWire(const fsdk::Block& block) {
    return block.getWire(fsdk::PureValueRef(fsdk::A_PRIM_WIRE_OUT));
}

}  // namespace

namespace fromFSDKUtils {

bool isCastBlock(const fsdk::Block& block) {
    return isOfType(block, fsdk::A_CAST_BLOCK) || isOfType(block, A_DBLCAST_UNIT_BLOCK);
}

// A cast whose clip output is in use cannot be bypassed, since the clip signal would lose its
// source. The double cast shows this by a clip type parameter, the plain cast by a clip wire that
// has readers.
bool castHasClipWire(const fsdk::Block& block) {
    if (isOfType(block, A_DBLCAST_UNIT_BLOCK)) return param(block, A_DBLCAST_UNIT_CLIP_TYPE).valid();
    TDMSHARE_REQUIRE(isOfType(block, fsdk::A_CAST_BLOCK), "block[A_BLOCK_TYPE] == A_CAST_BLOCK");
    const fsdk::Wire* clip = block.getWire(fsdk::PureValueRef(fsdk::A_CAST_WIRE_CLIP));
    return clip && clip->port_size() > 0;
}

fsdk::PureValueRef getCastInputType(const fsdk::Block& castBlock, const fsdk::RefChain& refChain,
                                    fsdk::GlobalTypePass& typePass) {
    if (castBlock.port_size() == 0) return fsdk::PureValueRef();
    return typePass.getType(*castBlock.port_begin(), refChain);
}

fsdk::PureValueRef getCastOutputType(const fsdk::Block& castBlock, const fsdk::RefChain& refChain,
                                     fsdk::GlobalTypePass& typePass) {
    const fsdk::Wire* outWire = primOutWire(castBlock);
    TDMSHARE_REQUIRE(outWire != nullptr, "outWire != NULL");
    return typePass.getType(*outWire, refChain);
}

// Tells whether a fixed-point conversion leaves the kept bits as they are. Float types and a
// change in fraction bits rule it out at once.
bool typeConversionIsReinterp(const fsdk::PureValueRef& from, const fsdk::PureValueRef& to,
                              const fsdk::PureValueRef& saturateMode) {
    const fsdk::NumTypeSpec f = spec(from), t = spec(to);
    if (f.isFloat() || t.isFloat()) return false;
    if (f.fracBits() != t.fracBits()) return false;
    // Signed sources are refused here because widening them copies the sign bit: -1 in 8 bits is
    // 0xFF and in 12 bits 0xFFF, not 0x0FF. Equal widths take this branch too, so even an
    // unchanged signed type gives false.
    if (f.fixedBits() <= t.fixedBits()) return !f.isSigned();
    // Dropping high bits is plain only without saturation: 300 cut to 8 bits is 44, while
    // saturating to unsigned 8 bits gives 255.
    return !saturateMode.valid() || saturateMode == fsdk::A_SATURATE_NONE;
}

bool canTreatConvertAsReinterp(const fsdk::Block& convertBlock, const fsdk::PureValueRef& inType,
                               const fsdk::PureValueRef& outType) {
    const fsdk::PureValueRef saturate = param(convertBlock, fsdk::A_CAST_SATURATE_MODE);
    if (isOfType(convertBlock, fsdk::A_CAST_BLOCK)) return typeConversionIsReinterp(inType, outType, saturate);
    TDMSHARE_REQUIRE(isOfType(convertBlock, A_DBLCAST_UNIT_BLOCK),
                     "convertBlock[A_BLOCK_TYPE] == A_DBLCAST_UNIT_BLOCK");
    // A double cast is judged as a chain of types: input a, optional pre type p, cast output c and
    // final output d. Without a pre type, p equals a and the first step drops out.
    const fsdk::PureValueRef preType = param(convertBlock, A_DBLCAST_UNIT_PRE_TYPE);
    const fsdk::PureValueRef& a = inType;
    const fsdk::PureValueRef p = preType.valid() ? preType : inType;
    const fsdk::PureValueRef c = param(convertBlock, fsdk::A_CAST_OUTPUT_TYPE);
    const fsdk::PureValueRef& d = outType;
    for (const fsdk::PureValueRef* type : {&a, &p, &c, &d})
        if (spec(*type).isFloat()) return false;
    // A conversion that drops bits the input had and a later one needs
    // cannot be a reinterpretation.
    int narrowest = std::min(width(a), width(p));
    // With widths a = 16, p = 8 and c = 12, the narrowest is 8, below both a and c. Bypassing the
    // cast would let through input bits 8 to 11, which the pre step removes.
    if (narrowest < width(a) && narrowest < width(c)) return false;
    narrowest = std::min(narrowest, width(c));
    // The same test one step on: a = 16, p = 16, c = 8, d = 12 fails here, because the bits lost
    // in c would reappear in d.
    if (narrowest < width(a) && narrowest < width(d)) return false;
    const fsdk::PureValueRef none(fsdk::A_SATURATE_NONE);
    if (preType.valid() && !typeConversionIsReinterp(inType, preType, none)) return false;
    const fsdk::PureValueRef current = preType.valid() ? preType : inType;
    // A middle step in reinterpret mode passes without a type test. The block's saturate mode
    // applies to this step alone; the steps before and after are tested with none.
    if (!(param(convertBlock, fsdk::A_CAST_MODE) == fsdk::A_CAST_MODE_REINTERP) &&
        !typeConversionIsReinterp(current, c, saturate))
        return false;
    return typeConversionIsReinterp(c, param(convertBlock, A_DBLCAST_UNIT_POST_TYPE), none);
}

bool castChangesOnlyBitPattern(const fsdk::Block& castBlock, const fsdk::PureValueRef& inType,
                               const fsdk::PureValueRef& outType) {
    TDMSHARE_REQUIRE(isCastBlock(castBlock), "isCastBlock(castBlock)");
    if (isOfType(castBlock, fsdk::A_CAST_BLOCK)) {
        // Equal types need their own test, because typeConversionIsReinterp would refuse a signed
        // type converted to itself.
        if (inType == outType) return true;
        if (param(castBlock, fsdk::A_CAST_MODE) == fsdk::A_CAST_MODE_REINTERP) return true;
        return canTreatConvertAsReinterp(castBlock, inType, outType);
    }
    TDMSHARE_REQUIRE(isOfType(castBlock, A_DBLCAST_UNIT_BLOCK), "castBlock[A_BLOCK_TYPE] == A_DBLCAST_UNIT_BLOCK");
    const fsdk::PureValueRef preType = param(castBlock, A_DBLCAST_UNIT_PRE_TYPE);
    const fsdk::PureValueRef castType = param(castBlock, fsdk::A_CAST_OUTPUT_TYPE);
    // Here too an unchanged type is accepted before the chain test, which would turn it down if
    // signed. The pre type has to agree as well, since a narrower one in between could lose bits.
    if (inType == castType && castType == outType && (!preType.valid() || preType == inType)) return true;
    return canTreatConvertAsReinterp(castBlock, inType, outType);
}

bool skipOverBlock(const fsdk::Block& block, const BlockSet& ignoredBlocks) {
    if (ignoredBlocks.count(&block)) return true;
    // A type pin is skipped if it has no output or simply passes one input to one output. Any
    // other shape stays and becomes an operation.
    if (isOfType(block, fsdk::A_TYPE_PIN_BLOCK))
        return block.size() == 0 || (block.port_size() == 1 && block.size() == 1);
    if (isOfType(block, fsdk::A_CONST_BLOCK)) {
        const fsdk::Wire* outWire = primOutWire(block);
        TDMSHARE_REQUIRE(outWire != nullptr, "outWire != NULL");
        // A constant is skipped if all its readers are type pins, which includes a constant with
        // no readers at all.
        for (const fsdk::Port& port : outWire->ports())
            if (!isOfType(port.getBlock(), fsdk::A_TYPE_PIN_BLOCK)) return false;
        return true;
    }
    return false;
}

// Searches breadth first from a port on a skipped block to the ports of the first blocks that are
// kept. The result can be empty, when every path ends in a block without outputs, or hold several
// ports, when a skipped block fans out.
std::vector<const fsdk::Port*> getNewPortsFromSkippedOver(const fsdk::Port& port, const BlockSet& ignoredBlocks) {
    std::vector<const fsdk::Port*> result;
    std::set<const fsdk::Port*> visited{&port};
    std::deque<const fsdk::Port*> queue{&port};
    while (!queue.empty()) {
        const fsdk::Block& blockToSkip = queue.front()->getBlock();
        queue.pop_front();
        TDMSHARE_REQUIRE(isOfType(blockToSkip, fsdk::A_TYPE_PIN_BLOCK) || isOfType(blockToSkip, fsdk::A_CAST_BLOCK) ||
                             isOfType(blockToSkip, A_DBLCAST_UNIT_BLOCK),
                         "blockToSkip[A_BLOCK_TYPE] == A_TYPE_PIN_BLOCK || blockToSkip[A_BLOCK_TYPE] == "
                         "A_CAST_BLOCK || blockToSkip[A_BLOCK_TYPE] == A_DBLCAST_UNIT_BLOCK");
        const bool noOutputBlock = blockToSkip.size() == 0;
        if (noOutputBlock) continue;
        const bool inlineBlock = blockToSkip.port_size() == 1 && blockToSkip.size() == 1;
        TDMSHARE_REQUIRE(noOutputBlock || inlineBlock, "noOutputBlock || inlineBlock");
        for (const fsdk::Port& next : blockToSkip.begin()->ports()) {
            // Each port is handled once, so none is reported twice and a ring of skipped blocks
            // cannot keep the search running.
            if (!visited.insert(&next).second) continue;
            if (skipOverBlock(next.getBlock(), ignoredBlocks))
                queue.push_back(&next);
            else
                result.push_back(&next);
        }
    }
    return result;
}

// Two passes are needed: the test for a narrowing cast looks at the readers behind ignored casts,
// so the widening ones must already be in the set.
BlockSet determineCastsWeCanIgnore(const fsdk::Model& model, const fsdk::RefChain& refChain,
                                   fsdk::GlobalTypePass& typePass) {
    BlockSet ignored;
    // Widening (or width-keeping) casts first: they drop no bit.
    for (const fsdk::Block& block : model) {
        if (!isCastBlock(block) || castHasClipWire(block)) continue;
        const fsdk::PureValueRef in = getCastInputType(block, refChain, typePass);
        const fsdk::PureValueRef out = getCastOutputType(block, refChain, typePass);
        if (castChangesOnlyBitPattern(block, in, out) && FolderUtils::getBitWidth(out) >= FolderUtils::getBitWidth(in))
            ignored.insert(&block);
    }
    // A narrowing cast drops high bits: ignored only when no reader takes
    // more bits than it delivers.
    for (const fsdk::Block& block : model) {
        if (!isCastBlock(block) || castHasClipWire(block)) continue;
        const fsdk::PureValueRef in = getCastInputType(block, refChain, typePass);
        const fsdk::PureValueRef out = getCastOutputType(block, refChain, typePass);
        const int widthOut = FolderUtils::getBitWidth(out);
        if (!(widthOut < FolderUtils::getBitWidth(in) && castChangesOnlyBitPattern(block, in, out))) continue;
        const fsdk::Wire* castOutputWire = primOutWire(block);
        TDMSHARE_REQUIRE(castOutputWire != nullptr, "castOutputWire != NULL");
        std::vector<const fsdk::Port*> readers;
        for (const fsdk::Port& port : castOutputWire->ports()) {
            // The port of an ignored cast says nothing of what is finally read, so the real
            // readers behind it are taken. For a 16 to 8 bit cast followed by an ignored 8 to 12
            // bit one, the reader counts with 12 bits, and the narrowing cast is kept.
            if (skipOverBlock(port.getBlock(), ignored)) {
                const std::vector<const fsdk::Port*> behind = getNewPortsFromSkippedOver(port, ignored);
                readers.insert(readers.end(), behind.begin(), behind.end());
            } else {
                readers.push_back(&port);
            }
        }
        bool narrowEnough = true;
        for (const fsdk::Port* reader : readers)
            if (FolderUtils::getBitWidth(typePass.getType(reader, refChain)) > widthOut) {
                narrowEnough = false;
                break;
            }
        // The set grows during this pass, so later casts in model order are also traced through
        // narrowing casts accepted before them.
        if (narrowEnough) ignored.insert(&block);
    }
    return ignored;
}

}  // namespace fromFSDKUtils

OperationType InputDescription::buildOperationType(const fsdk::Block& block, const fsdk::RefChain& refChain,
                                                   fsdk::GlobalTypePass& typePass, bool attemptTightSchedule,
                                                   const std::set<fsdk::PureValueRef>& overheadBlockTypes) {
    const fsdk::PureValueRef blockType = param(block, fsdk::A_BLOCK_TYPE);
    OperationType::ParamMap params;
    OperationType::ValueList inputNames, inputTypes, outputNames, outputTypes;
    for (auto it = block.param_begin(); it != block.param_end(); ++it) {
        // Inputs and parameters share one list in the block; an entry whose value is a wire is an
        // input, and the rest are parameters.
        if (fsdk::nodeValueToNode<const fsdk::Wire>(fsdk::ValueRefBase<const fsdk::Value>(it->second))) {
            inputNames.push_back(it->first);
            inputTypes.push_back(typePass.getType(block.getPort(it->first), refChain));
        } else {
            params[it->first] = fsdk::PureValueRef(it->second);
        }
    }
    int latency = 0;
    const fsdk::ValueRefBase<const fsdk::NumberValue> latencyOfBlock =
        fsdk::valueAs<const fsdk::NumberValue>(block[fsdk::PureValueRef(A_LATENCY_OF_BLOCK)]);
    // These types keep latency 0 even if the block carries a latency. Other blocks also get 0 when
    // they carry none, without the overhead.
    const bool noLatency =
        blockType == fsdk::A_INPUT_BLOCK || blockType == fsdk::A_CONST_BLOCK || blockType == fsdk::A_REGISTER_BLOCK;
    if (latencyOfBlock.valid() && !noLatency) {
        // The machine adds cycles around every unit; a tight schedule saves
        // one of them on units that do not need it.
        const int overhead = attemptTightSchedule && !overheadBlockTypes.count(blockType) ? 3 : 4;
        // A block latency of 2 becomes 6, or 5 in a tight schedule if the type is not among the
        // overhead types.
        latency = latencyOfBlock->toInt() + overhead;
    }
    // Output numbers follow the order of the block's wires, and newFromFSDK counts outPort in the
    // same order; the two must stay in step.
    for (const fsdk::Wire& wire : block) {
        outputNames.push_back(wire.getName());
        outputTypes.push_back(typePass.getType(wire, refChain));
    }
    return OperationType(blockType, params, latency, inputNames, outputNames, inputTypes, outputTypes);
}

std::unique_ptr<InputDescription> InputDescription::newFromFSDK(
    const fsdk::Model& model, const fsdk::RefChain& refChain, int numChannels, fsdk::GlobalTypePass& typePass,
    bool attemptTightSchedule, const std::vector<fsdk::PureValueRef>& overheadBlockTypes) {
    auto description = std::make_unique<InputDescription>(numChannels);
    const fromFSDKUtils::BlockSet ignored = fromFSDKUtils::determineCastsWeCanIgnore(model, refChain, typePass);
    std::set<fsdk::PureValueRef> overheadTypes;
    // The set stays empty without a tight schedule, where every unit gets the full overhead
    // anyway.
    if (attemptTightSchedule) overheadTypes.insert(overheadBlockTypes.begin(), overheadBlockTypes.end());

    std::map<const fsdk::Block*, Operation*> blockToOperation;
    for (const fsdk::Block& block : model) {
        if (fromFSDKUtils::skipOverBlock(block, ignored)) continue;
        const OperationType type = buildOperationType(block, refChain, typePass, attemptTightSchedule, overheadTypes);
        blockToOperation[&block] = description->addNewOperation(type, numChannels, block.getName()->toString());
    }

    // Connections wait for a second pass because a wire may lead to a block that comes later in
    // the model, whose operation must exist by then.
    for (const fsdk::Block& block : model) {
        const auto source = blockToOperation.find(&block);
        // Skipped blocks are never sources; their readers are reached from the kept block that
        // drives them.
        if (source == blockToOperation.end()) continue;
        int outPort = 0;
        for (const fsdk::Wire& wire : block) {
            for (const fsdk::Port& port : wire.ports()) {
                std::vector<const fsdk::Port*> targets{&port};
                if (fromFSDKUtils::skipOverBlock(port.getBlock(), ignored))
                    targets = fromFSDKUtils::getNewPortsFromSkippedOver(port, ignored);
                for (const fsdk::Port* target : targets) {
                    // The lookup throws for a block without an operation. It relies on targets
                    // being kept blocks, which the search behind skipped ones ensures.
                    const Operation* consumer = blockToOperation.at(&target->getBlock());
                    const int inPort = consumer->getOpType().getInputNumber(target->getName());
                    description->addConnection(source->second, outPort, consumer, inPort);
                }
            }
            ++outPort;
        }
    }
    // Splitting comes last because it works from the finished connections.
    description->splitConstants();
    return description;
}

// A constant that feeds several inputs becomes one "dupConst" operation
// per input, appended at the end of the list; the split constant goes.
void InputDescription::splitConstants() {
    // The split constants are only noted in the loop and removed after it, so the loop does not
    // delete operations it is still running over.
    std::vector<Operation*> opsToErase;
    for (Operation* op : getOperations()) {
        if (!(op->getOpType().getBlockTypeRef() == fsdk::A_CONST_BLOCK)) continue;
        TDMSHARE_REQUIRE(op->numOutputs() == 1, "op->numOutputs() == 1");
        // The consumers are copied out before disconnect, which drops the connections they are
        // read from.
        const std::vector<TerminalSpecification> terminals = mConnectivity->lookupFromOutput(*op, 0);
        // A constant with one consumer or none stays as it is. One with three consumers is
        // replaced by three copies, so the graph grows by two operations.
        if (terminals.size() < 2) continue;
        opsToErase.push_back(op);
        mConnectivity->disconnect(*op);
        for (const TerminalSpecification& terminal : terminals) {
            // The copy shares the operation type, and with it the value and the output type, so
            // consumers see no difference.
            const Operation* dup = addNewOperation(op->getOpType(), mNumChannels, "dupConst");
            const OperationPortPair consumer = terminal.getOpPortPair();
            addConnection(dup, 0, consumer.first, consumer.second);
        }
    }
    for (Operation* op : opsToErase) removeAndDeleteOperation(op);
}

}  // namespace folder
