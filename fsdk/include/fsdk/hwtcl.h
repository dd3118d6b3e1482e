// The component description (hw.tcl) of a generated component: module
// properties, file sets with the procedure that lists their files, and
// interfaces with their ports, collected record by record and printed in the
// one layout the system-integration tool reads.
//
// Every name and value is printed as one Tcl word: a plain word (letters,
// digits and "_.:/+-") exactly where the layout puts it, anything else
// quoted so that Tcl reads back the very text, so a name with blanks,
// brackets, "$", ";" or braces stays one word and runs nothing. The
// interface's extra text is Tcl of the caller's and is printed verbatim.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "fsdk/corevalues.h"

namespace fsdk {
namespace hwtcl {

using Text = ValueRefBase<StringValue>;

// "set_<kind>_property [target] name value".
struct ModuleProperty {
    Text kind;
    // Empty: the command has no object argument.
    Text target;
    Text name;
    Text value;
};

struct FileSetFile {
    Text outputName;
    Text fileType;
    Text mode;
    Text source;
};

// The procedure that adds a file set's files.
struct FileSetCallback {
    Text name;
    std::vector<FileSetFile> files;
};

enum FileSetKind : std::int32_t { SIM_VHDL = 0, SIM_VERILOG = 1, BRISAL_SYNTH = 2, EXAMPLE_DESIGN = 3 };

struct FileSet {
    Text name;
    FileSetKind kind = SIM_VHDL;
    FileSetCallback callback;
    std::vector<ModuleProperty> properties;
};

enum PortDirection : std::int32_t { Input = 0, Output = 1 };

struct InterfacePort {
    Text interfaceName;
    Text portName;
    Text role;
    PortDirection direction = Input;
    // In bits, as text.
    Text width;
    std::vector<ModuleProperty> properties;
};

enum InterfaceKind : std::int32_t {
    ClockEnd = 0,
    ResetEnd = 1,
    ConduitEnd = 2,
    CorridorSlave = 3,
    CorridorMaster = 4,
    InterruptSender = 5,
    InterruptReceiver = 6,
    CorridorStreamingSource = 7,
    CorridorStreamingSink = 8,
};

struct Interface {
    InterfaceKind kind = ClockEnd;
    Text name;
    std::vector<ModuleProperty> properties;
    std::vector<InterfacePort> ports;
    // Printed verbatim after the ports when set.
    Text extraText;
};

}  // namespace hwtcl

class HwTcl {
public:
    HwTcl(hwtcl::Text packageVersion, hwtcl::Text name);

    hwtcl::Text getName() const { return mName; }

    // Appended in order; the same record twice is printed twice.
    void addModuleProperty(hwtcl::ModuleProperty property);
    void addInterface(hwtcl::Interface iface);
    void addFileSet(hwtcl::FileSet fileSet);

    // Prints the description to the open stream (the caller closes it) and
    // flushes it; false, with "HWTCL_WRITE_FAILED" logged, when the stream
    // took the text incompletely. A file-set kind, interface kind or port
    // direction outside its enumeration writes nothing and is logged as
    // "HWTCL_UNKNOWN_VALUE" ("name", "field", "value").
    bool dumpToFile(std::FILE* file) const;

protected:
    bool dumpFENBAHeaderToFile(std::FILE* file) const;
    bool dumpModuleInfoToFile(std::FILE* file) const;
    bool dumpFilesetsToFile(std::FILE* file) const;
    bool dumpInterfacesToFile(std::FILE* file) const;

private:
    hwtcl::Text mPackageVersion;
    hwtcl::Text mName;
    std::vector<hwtcl::Interface> mInterfaces;
    std::vector<hwtcl::FileSet> mFileSets;
    std::vector<hwtcl::ModuleProperty> mModuleProperties;
};

}  // namespace fsdk
