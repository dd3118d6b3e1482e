// Which inputs of which block types need a harmless value while their unit
// runs no operation, and what that value is. Units of stateful block types
// and output units must see it on those inputs in idle cycles: the unit
// allocation gives such operations a unit each, de-channelising splits them
// per channel, and the machine feeds the value at multiplexer position 0.
//
// A fixed table of the current kit context: every input of output blocks,
// accumulators, counters and sequence blocks; the enables of dual memories,
// FIFOs, loadable counters and loops. The value is always the number 0.
#pragma once

#include <tdmshare/graph/operation_type.h>

#include <fsdk/corevalues.h>

#include <map>
#include <utility>

namespace folder {

class NoOpQuery {
public:
    // Needs a current kit context.
    NoOpQuery();

    bool inputRequiresNoOpValue(OperationType opType, int inputNum) const;
    // The value of an input that needs one; any other input is a failed check.
    fsdk::ValueRefBase<fsdk::NumberValue> noOpValueOfInput(OperationType opType, int inputNum) const;

private:
    // (block type, input name), compared by value identity: the tables are
    // only searched.
    using NoOpInputTableEntry = std::pair<fsdk::ValueRefBase<fsdk::StringValue>, fsdk::PureValueRef>;

    static NoOpInputTableEntry constructTableEntry(const fsdk::ValueRefBase<fsdk::StringValue>& blockType,
                                                   const fsdk::PureValueRef& inputName);
    static NoOpInputTableEntry constructTableEntry(const OperationType& opType, int inputNum);

    std::map<NoOpInputTableEntry, fsdk::ValueRefBase<fsdk::NumberValue>> mNoOpInputTable;
    std::map<fsdk::ValueRefBase<fsdk::StringValue>, fsdk::ValueRefBase<fsdk::NumberValue>> mNoOpOperationTable;
};

}  // namespace folder
