// Feedback loops of a subsystem's signals in the block tree.
#pragma once

#include <vector>

class TPort;
class TSubSystemBlock;

// The output ports of the subsystem's blocks whose signal stays on a
// feedback loop inside the subsystem: each one reaches a block from which
// its own block is reached again (a subsystem block counts as one node;
// a Goto reaches the From blocks of its tag). In the order of the blocks
// and their ports.
std::vector<const TPort*> loopOutputs(const TSubSystemBlock& subsystem);
