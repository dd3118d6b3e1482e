/*
 * Defines the string constants that name four kinds of block, stallreg, stallenable, stallenter
 * and stallexit. Each group opens with the block type's own name, and the port and wire names that
 * follow carry the same prefix, so a name from one group cannot be mistaken for one of another.
 */
#include "fsdk/stallblocks_names.h"

namespace fsdk {

// Built in this order at load time.
const StaticString A_STALLREG_BLOCK("stallregBlock");
const StaticString A_STALLREG_PORT_STALL_FRONT("stallregPortStallFront");
const StaticString A_STALLREG_PORTKEY_VALID_BACK("stallregPortkeyValidBack");
const StaticString A_STALLREG_PORTKEY_DATA_BACK("stallregPortkeyDataBack");
const StaticString A_STALLREG_WIRE_STALL_BACK("stallregWireStallBack");
const StaticString A_STALLREG_WIREKEY_VALID_FRONT("stallregWirekeyValidFront");
const StaticString A_STALLREG_WIREKEY_DATA_FRONT("stallregWirekeyDataFront");
const StaticString A_STALLENABLE_BLOCK("stallenableBlock");
const StaticString A_STALLENABLE_STAGES("stallenableStages");
const StaticString A_STALLENABLE_PORTKEY_VALID_BACK("stallenablePortkeyValidBack");
// The stall name has Portkey here, while the other three groups spell it PortStallFront. The
// spelling cannot be derived from one group for another.
const StaticString A_STALLENABLE_PORTKEY_STALL_FRONT("stallenablePortkeyStallFront");
const StaticString A_STALLENABLE_WIRE_ENABLE("stallenableWireEnable");
const StaticString A_STALLENABLE_WIRE_STALL_BACK("stallenableWireStallBack");
const StaticString A_STALLENABLE_WIREKEY_VALID_FRONT("stallenableWirekeyValidFront");
// This group and the stallexit group below run in parallel: seven names with the same endings in
// the same order, so a change to one usually concerns the other.
const StaticString A_STALLENTER_BLOCK("stallenterBlock");
const StaticString A_STALLENTER_PORT_STALL_FRONT("stallenterPortStallFront");
const StaticString A_STALLENTER_PORT_VALID_BACK("stallenterPortValidBack");
const StaticString A_STALLENTER_PORTKEY_DATA_BACK("stallenterPortkeyDataBack");
const StaticString A_STALLENTER_WIRE_STALL_BACK("stallenterWireStallBack");
const StaticString A_STALLENTER_WIRE_VALID_FRONT("stallenterWireValidFront");
const StaticString A_STALLENTER_WIREKEY_DATA_FRONT("stallenterWirekeyDataFront");
const StaticString A_STALLEXIT_BLOCK("stallexitBlock");
const StaticString A_STALLEXIT_PORT_STALL_FRONT("stallexitPortStallFront");
const StaticString A_STALLEXIT_PORT_VALID_BACK("stallexitPortValidBack");
const StaticString A_STALLEXIT_PORTKEY_DATA_BACK("stallexitPortkeyDataBack");
const StaticString A_STALLEXIT_WIRE_STALL_BACK("stallexitWireStallBack");
const StaticString A_STALLEXIT_WIRE_VALID_FRONT("stallexitWireValidFront");
const StaticString A_STALLEXIT_WIREKEY_DATA_FRONT("stallexitWirekeyDataFront");

}  // namespace fsdk
