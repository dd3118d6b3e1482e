// A small stand-in for the control block's walk of the model's block table:
// it builds the block tree of the current model (bdroot and
// getBlocksAndParametersForKintar, inside a MEX call) with the tree's own
// block kinds, ports from the compiled columns and wiring from the port
// connectivity, so that the tree and its design are tested on models the
// harness made.
//
// Kinds made: primitives (MaskType "Fennick Advanced Blockset primitive",
// by their primitive name), the control block, subsystems and the masked
// Signals, ALU Folding and Device Block subsystems, Inport, Outport,
// EnablePort, Goto, From, GotoTagVisibility, Terminator, Mux and Demux;
// every other block becomes an ignored black box.
#pragma once

#include <sfuncbase/control.h>
#include <sfuncbase/tblock.h>

#include <memory>

// Builds the tree and makes it the control's top block.
TSubSystemBlock& buildTree(CControl& control);
