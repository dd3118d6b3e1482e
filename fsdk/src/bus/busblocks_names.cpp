/*
 * Defines the words the bus code uses as parameter keys, signal names and parameter values, so
 * that a writer and a reader of a parameter meet on one identifier. Users turn a constant into a
 * value of their Context with get(ctx) before they look it up or store it. A signal word alone
 * does not name a bus port: busKey pairs it with an interface name first.
 */
#include "fsdk/busblocks_names.h"

namespace fsdk {

// Built in this order at load time.
const StaticString A_CORRIDOR_MM_INTERFACE_NAME("corridorMMInterfaceName");
const StaticString A_CORRIDOR_MM_DATA_WIDTH("corridorMMDataWidth");
const StaticString A_CORRIDOR_MM_ADDRESS_WIDTH("corridorMMAddressWidth");
const StaticString A_CORRIDOR_MM_BURSTCOUNT_WIDTH("corridorMMBurstCountWidth");
const StaticString A_CORRIDOR_MM_SLAVE_IN_BLOCK("corridorMMSlaveInBlock");
const StaticString A_CORRIDOR_MM_SLAVE_OUT_BLOCK("corridorMMSlaveOutBlock");
// Same text as A_CORRIDOR_MM_INTERFACE_NAME, so both identifiers address one parameter: what is
// stored under either is found under the other.
const StaticString A_CORRIDOR_MM_SLAVE_INTERFACE_NAME("corridorMMInterfaceName");
const StaticString A_CORRIDOR_MM_MASTER_IN_BLOCK("corridorMMMasterInBlock");
const StaticString A_CORRIDOR_MM_MASTER_OUT_BLOCK("corridorMMMasterOutBlock");
const StaticString A_CORRIDOR_MM_ADDRESS("corridorMMAddress");
const StaticString A_CORRIDOR_MM_BEGINTRANSFER("corridorMMBeginTransfer");
const StaticString A_CORRIDOR_MM_BYTEENABLE("corridorMMByteEnable");
// The words ending in _n are keys of their own; looking up the plain word does not find them.
const StaticString A_CORRIDOR_MM_BYTEENABLE_N("corridorMMByteEnable_n");
const StaticString A_CORRIDOR_MM_DEBUGACCESS("corridorMMDebugAccess");
const StaticString A_CORRIDOR_MM_READ("corridorMMRead");
const StaticString A_CORRIDOR_MM_READ_N("corridorMMRead_n");
const StaticString A_CORRIDOR_MM_READDATA("corridorMMReadData");
const StaticString A_CORRIDOR_MM_WRITE("corridorMMWrite");
const StaticString A_CORRIDOR_MM_WRITE_N("corridorMMWrite_n");
const StaticString A_CORRIDOR_MM_WRITEDATA("corridorMMWriteData");
const StaticString A_CORRIDOR_MM_LOCK("corridorMMLock");
const StaticString A_CORRIDOR_MM_WAITREQUEST("corridorMMWaitRequest");
const StaticString A_CORRIDOR_MM_WAITREQUEST_N("corridorMMWaitRequest_n");
const StaticString A_CORRIDOR_MM_READDATAVALID("corridorMMReadDataValid");
const StaticString A_CORRIDOR_MM_READDATAVALID_N("corridorMMReadDataValid_n");
const StaticString A_CORRIDOR_MM_BURSTCOUNT("corridorMMBurstCount");
const StaticString A_CORRIDOR_MM_BEGINBURSTTRANSFER("corridorMMBeginBurstTransfer");
const StaticString A_BUS_EXPOSE("busExpose");
const StaticString A_BUS_IN_BLOCK("busInBlock");
const StaticString A_BUS_OUT_BLOCK("busOutBlock");
const StaticString A_BUS_ACCESS_MODE("busAccessMode");
// This and the next two are values of "busAccessMode", not keys. busAccessOf reads any other value
// as no access.
const StaticString A_BUS_ACCESS_READ("busAccessRead");
const StaticString A_BUS_ACCESS_WRITE("busAccessWrite");
const StaticString A_BUS_ACCESS_READ_WRITE("busAccessReadWrite");
const StaticString A_IS_DECODE_MAGIC_BLOCK("isDecodeMagicBlock");
const StaticString A_BUS_ATBS_ENABLED("busATBSEnabled");
// Holds A_TRUE or A_FALSE; BusModelSetupPass takes anything else as unset and fills in A_TRUE.
const StaticString A_BUS_USE_PIPELINED_READS("busUsePipelinedReads");
const StaticString A_BUS_DISABLE_INDIVIDUAL_ATB("busDisableIndividualATB");
const StaticString A_GENERATE_HWTCL("generateHwTcl");
const StaticString A_OVERRIDE_FILENAME("overrideFileName");
const StaticString A_OVERRIDE_ENTITYNAME("overrideEntityName");

}  // namespace fsdk
