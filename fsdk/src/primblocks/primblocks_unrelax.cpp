// The boolean inputs of the kinds whose type inference can be relaxed.
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "primblocks_rewrite.h"

namespace fsdk {
namespace internal {

bool SelectUnrelaxHandler::isBoolPort(PureValueRef key) const {
    // A null key or one that is not a tuple gives a null pointer and so false. The size is tested
    // before element 0 is read; the second element is not examined, so (A_SELECT_PORTKEY_CTRL, 0)
    // and (A_SELECT_PORTKEY_CTRL, 5) both match.
    const PureTupleValue* tuple = dynamic_cast<const PureTupleValue*>(key.get_ptr());
    return tuple && tuple->size() == 2 && tuple->at(0) == A_SELECT_PORTKEY_CTRL;
}

bool DualMemUnrelaxHandler::isBoolPort(PureValueRef key) const {
    return key == A_DUAL_MEM_PORT_WRITE1_EN || key == A_DUAL_MEM_PORT_WRITE2_EN;
}

bool CounterSequenceUnrelaxHandler::isBoolPort(PureValueRef key) const { return key == A_PORT_ENABLE; }

bool LdCounterUnrelaxHandler::isBoolPort(PureValueRef key) const {
    return key == A_LD_COUNTER_PORT_ENABLE || key == A_LD_COUNTER_PORT_LOAD;
}

bool FIFOUnrelaxHandler::isBoolPort(PureValueRef key) const {
    // Any key other than these three gives false.
    return key == A_FIFO_PORT_WRITE_EN || key == A_FIFO_PORT_READ_ACK || key == A_FIFO_PORT_FLUSH;
}

}  // namespace internal
}  // namespace fsdk
