// Attribute names of the stall-protocol blocks (stall register, stall
// enable, stall enter, stall exit). Valid and data travel from a block's back
// (upstream) side to its front side, the stall signal from front to back.
// A _PORT_ or _WIRE_ constant is the plain key of one input or output; a
// _PORTKEY_ or _WIREKEY_ constant is the kind of numbered signals, keyed by
// the pair (kind, n), n counting from 0 without gaps. Stored designs hold
// these literals, so they never change.
#pragma once

#include "fsdk/staticstring.h"

namespace fsdk {

// The stall register.
extern const StaticString A_STALLREG_BLOCK;
extern const StaticString A_STALLREG_PORT_STALL_FRONT;
extern const StaticString A_STALLREG_PORTKEY_VALID_BACK;
extern const StaticString A_STALLREG_PORTKEY_DATA_BACK;
extern const StaticString A_STALLREG_WIRE_STALL_BACK;
extern const StaticString A_STALLREG_WIREKEY_VALID_FRONT;
extern const StaticString A_STALLREG_WIREKEY_DATA_FRONT;

// The stall enable.
extern const StaticString A_STALLENABLE_BLOCK;
extern const StaticString A_STALLENABLE_STAGES;  // a setting the kit does not read
extern const StaticString A_STALLENABLE_PORTKEY_VALID_BACK;
extern const StaticString A_STALLENABLE_PORTKEY_STALL_FRONT;
extern const StaticString A_STALLENABLE_WIRE_ENABLE;
extern const StaticString A_STALLENABLE_WIRE_STALL_BACK;
extern const StaticString A_STALLENABLE_WIREKEY_VALID_FRONT;

// The stall enter.
extern const StaticString A_STALLENTER_BLOCK;
extern const StaticString A_STALLENTER_PORT_STALL_FRONT;
extern const StaticString A_STALLENTER_PORT_VALID_BACK;
extern const StaticString A_STALLENTER_PORTKEY_DATA_BACK;
extern const StaticString A_STALLENTER_WIRE_STALL_BACK;
extern const StaticString A_STALLENTER_WIRE_VALID_FRONT;
extern const StaticString A_STALLENTER_WIREKEY_DATA_FRONT;

// The stall exit.
extern const StaticString A_STALLEXIT_BLOCK;
extern const StaticString A_STALLEXIT_PORT_STALL_FRONT;
extern const StaticString A_STALLEXIT_PORT_VALID_BACK;
extern const StaticString A_STALLEXIT_PORTKEY_DATA_BACK;
extern const StaticString A_STALLEXIT_WIRE_STALL_BACK;
extern const StaticString A_STALLEXIT_WIRE_VALID_FRONT;
extern const StaticString A_STALLEXIT_WIREKEY_DATA_FRONT;

}  // namespace fsdk
