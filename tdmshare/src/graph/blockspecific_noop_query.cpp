// The no-op value table.
#include <tdmshare/graph/blockspecific_noop_query.h>

#include <fsdk/context.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>

#include "../common/check.h"

namespace folder {

namespace {
// Answers which inputs of an operation need a fixed value while the unit does nothing, and what
// that value is. The constructor fills two tables, one for whole block types and one for single
// inputs of a type, and both queries consult them without changing them. Callers ask
// inputRequiresNoOpValue first, because noOpValueOfInput fails its check for an input found in
// neither table.
const char* const kSourceFile = "tdmshare/blockspecific_noop_query";
}

NoOpQuery::NoOpQuery() {
    fsdk::Context* ctx = fsdk::ContextMgr::get();
    const fsdk::ValueRefBase<fsdk::NumberValue> zero = fsdk::NumberValue::get(0, ctx);
    // Every input of these block types gets the value zero, whatever its name.
    for (const fsdk::StaticString* blockType :
         {&fsdk::A_OUTPUT_BLOCK, &fsdk::A_ACC_BLOCK, &fsdk::A_COUNTER_BLOCK, &fsdk::A_SEQUENCE_BLOCK})
        mNoOpOperationTable[blockType->get(ctx)] = zero;
    // For these types only the listed inputs count: a FIFO's write enable is found here, but its
    // data input is in neither table and needs no value.
    const std::pair<const fsdk::StaticString*, const fsdk::StaticString*> inputs[] = {
        {&fsdk::A_DUAL_MEM_BLOCK, &fsdk::A_DUAL_MEM_PORT_WRITE1_EN},
        {&fsdk::A_FIFO_BLOCK, &fsdk::A_FIFO_PORT_WRITE_EN},
        {&fsdk::A_FIFO_BLOCK, &fsdk::A_FIFO_PORT_READ_ACK},
        {&fsdk::A_LD_COUNTER_BLOCK, &fsdk::A_LD_COUNTER_PORT_ENABLE},
        {&fsdk::A_LD_COUNTER_BLOCK, &fsdk::A_LD_COUNTER_PORT_LOAD},
        {&fsdk::A_LOOP_BLOCK, &fsdk::A_LOOP_PORT_GO},
        {&fsdk::A_LOOP_BLOCK, &fsdk::A_LOOP_PORT_ENABLE},
    };
    for (const auto& input : inputs)
        mNoOpInputTable[constructTableEntry(input.first->get(ctx), fsdk::PureValueRef(input.second->get(ctx)))] = zero;
}

NoOpQuery::NoOpInputTableEntry NoOpQuery::constructTableEntry(const fsdk::ValueRefBase<fsdk::StringValue>& blockType,
                                                              const fsdk::PureValueRef& inputName) {
    return NoOpInputTableEntry(blockType, inputName);
}

// The key must be formed as in the constructor, block type first and input name second, or the
// lookups would miss.
NoOpQuery::NoOpInputTableEntry NoOpQuery::constructTableEntry(const OperationType& opType, int inputNum) {
    return NoOpInputTableEntry(fsdk::valueAs<fsdk::StringValue>(opType.getBlockTypeRef()),
                               opType.getInputName(inputNum));
}

bool NoOpQuery::inputRequiresNoOpValue(OperationType opType, int inputNum) const {
    TDMSHARE_REQUIRE(inputNum >= 0 && inputNum < opType.getNumInputs(),
                     "inputNum >= 0 && inputNum < opType.getNumInputs()");
    const NoOpInputTableEntry entry = constructTableEntry(opType, inputNum);
    return mNoOpInputTable.count(entry) || mNoOpOperationTable.count(entry.first);
}

fsdk::ValueRefBase<fsdk::NumberValue> NoOpQuery::noOpValueOfInput(OperationType opType, int inputNum) const {
    TDMSHARE_REQUIRE(inputNum >= 0 && inputNum < opType.getNumInputs(),
                     "inputNum >= 0 && inputNum < opType.getNumInputs()");
    const NoOpInputTableEntry entry = constructTableEntry(opType, inputNum);
    // The entry for the single input wins over the one for the whole block type.
    const auto it = mNoOpInputTable.find(entry);
    if (it != mNoOpInputTable.end()) return it->second;
    const auto it2 = mNoOpOperationTable.find(entry.first);
    TDMSHARE_REQUIRE(it2 != mNoOpOperationTable.end(), "it2 != m_noOpOperationTable.end()");
    return it2->second;
}

}  // namespace folder
