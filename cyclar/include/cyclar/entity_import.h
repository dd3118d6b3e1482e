// The entity-import file of a parsed design: an XML document that lists
// every design input and output as an interface with one port (width,
// direction, clock, VHDL type) and names the design's VHDL entity. While it
// walks the ports the writer builds the type lists the netlist command
// returns: one type letter ("u", "s", "b" or "f") and a blank per port.
#pragma once

#include <fileout/fileout.h>

#include <string>

class VoParser;

// Each port's letter: "u" for a one-bit port declared with a range;
// otherwise the port's letter from the types argument when that has one
// known letter per port (and is not "-"); otherwise "b" for one bit and "s"
// for wider ports. Writes <folder>/<top>_import.entityimport, an empty
// folder being the current one. A failure (a file not written whole among
// them) is a text naming the file and the reason; the lists are then as far
// as they got.
fileout::Failure writeEntityImport(const VoParser& parser, int inputs, int outputs, int clocks,
                                   const std::string& clockNames, const std::string& topLevelName,
                                   const std::string& folder, const std::string& inputTypes,
                                   const std::string& outputTypes, std::string& inputTypeList,
                                   std::string& outputTypeList);
