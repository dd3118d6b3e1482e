// The identifiers of a model's VHDL: mended once, shared by the entity, the
// test benches and the report.
#include <algorithm>
#include <cctype>
#include <set>

#include "base/check.h"
#include "hdl/hdl.h"
#include "unitcore/boundary.h"
#include "unitcore/helpers.h"
#include "unitcore/model.h"

namespace unitcore {

namespace {

// The reserved words of VHDL-2008, and the names the generated code uses
// from its libraries, which a port of the same name would hide.
const std::set<std::string>& reservedNames() {
    // Entries must be lower case, because mendIdentifier lowers a name before looking it up. A new
    // library name or test bench declaration in the generated code needs an entry here, or a port
    // of that name could clash with it.
    static const std::set<std::string> names = {
        "abs", "access", "after", "alias", "all", "and", "architecture", "array", "assert", "assume",
        "assume_guarantee", "attribute", "begin", "block", "body", "buffer", "bus", "case", "component",
        "configuration", "constant", "context", "cover", "default", "disconnect", "downto", "else", "elsif", "end",
        "entity", "exit", "fairness", "file", "for", "force", "function", "generate", "generic", "group", "guarded",
        "if", "impure", "in", "inertial", "inout", "is", "label", "library", "linkage", "literal", "loop", "map", "mod",
        "nand", "new", "next", "nor", "not", "null", "of", "on", "open", "or", "others", "out", "package", "parameter",
        "port", "postponed", "procedure", "process", "property", "protected", "pure", "range", "record", "register",
        "reject", "release", "rem", "report", "restrict", "restrict_guarantee", "return", "rol", "ror", "select",
        "sequence", "severity", "shared", "signal", "sla", "sll", "sra", "srl", "strong", "subtype", "then", "to",
        "transport", "type", "unaffected", "units", "until", "use", "variable", "vmode", "vprop", "vunit", "wait",
        "when", "while", "with", "xnor", "xor",
        // Libraries, packages, types and functions of the generated code.
        "ieee", "std", "work", "std_logic_1164", "numeric_std", "textio", "fenba_cells", "std_logic",
        "std_logic_vector", "std_ulogic", "unsigned", "signed", "integer", "natural", "positive", "boolean", "string",
        "character", "line", "text", "rising_edge", "falling_edge", "resize", "shift_left", "shift_right", "to_integer",
        "to_unsigned", "to_signed", "to_string", "std_match", "now", "true", "false", "ht", "rtl", "sim", "registers",
        "uc_slice", "uc_mul", "uc_compare", "uc_lzc", "uc_shl", "uc_shr", "fp_add", "fp_mul", "fp_fma",
        // The names of the test benches' own declarations.
        "dut", "run", "done", "skipped", "l", "cycle", "errors", "read_field", "read_column", "driven", "is_nan"};
    return names;
}

std::string lower(std::string s) {
    // The unsigned char parameter matters: tolower is undefined for a negative char other than
    // EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

std::string mendIdentifier(const std::string& name) {
    const std::string id = SanitiseName(name, true);
    // The lookup ignores case but the prefix keeps it: an identifier "Signal" becomes "x_Signal".
    // The result may still equal another name, which take settles.
    return reservedNames().count(lower(id)) ? "x_" + id : id;
}

std::string IdentifierScope::take(const std::string& wanted) {
    std::string name = wanted;
    // A failed insert changes nothing and a successful one reserves the name, so the test and the
    // claim are one step. VHDL ignores case, hence the lowered key: taking "Sum", "sum" and "SUM"
    // in turn gives "Sum", "sum_2" and "SUM_3".
    for (int k = 2; !mTaken.insert(lower(name)).second; ++k) name = wanted + "_" + std::to_string(k);
    return name;
}

// Mending comes first, so that uniqueness is judged on the final spelling.
std::string HdlNames::fresh(const std::string& wanted) { return take(mendIdentifier(wanted)); }

// The order sets who keeps a plain name: the entity, clock and reset, then the ports, then the
// internal signals. A port called "clock" thus becomes "clock_2".
HdlNames::HdlNames(const CModel& model) {
    mNets.reserve(model.getNets().size());
    mEntity = take(mendIdentifier(model.get_name()));
    mClock = take("clock");
    mReset = take("areset");
    for (const CInOutBase* io : model.getBoundaryUnits()) {
        for (int k = 0; k < io->countBoundaryPorts(); ++k) {
            const CFuncUnitPort& p = io->getBoundaryPort(k);
            const std::string& name = mPorts[{io, k}] = fresh(p.getName());
            // A net driven by an input port is read under the port's own name and gets no signal.
            // An output port's net is not entered here, so it gets a signal below.
            if (io->isInput() && p.getNet()) mNets[p.getNet()] = name;
        }
    }
    int k = 0;
    // Nets without a width get no signal. try_emplace leaves nets already named after an input
    // port alone, and k advances only for a new entry, so the numbers run s0, s1, s2 without gaps;
    // if a port holds "s0", the signal becomes "s0_2".
    for (const auto& net : model.getNets())
        if (net->getWidth() > 0)
            if (const auto added = mNets.try_emplace(net.get()); added.second)
                added.first->second = take("s" + std::to_string(k++));
}

// The maps are filled in the constructor only, and fresh touches just the scope, so the returned
// reference holds for the life of this object.
const std::string& HdlNames::port(const CInOutBase& unit, int port) const {
    const auto found = mPorts.find({&unit, port});
    UNITCORE_CHECK(found != mPorts.end(),
                   ("unit '" + unit.GetName() + "' has no port " + std::to_string(port)).c_str());
    return found->second;
}

const std::string& HdlNames::net(const CNet* net) const {
    const auto found = mNets.find(net);
    // A net that the constructor passed over stops the generation here instead of putting an empty
    // name into the VHDL.
    UNITCORE_CHECK(found != mNets.end(), ("net '" + net->getName() + "' has no width").c_str());
    return found->second;
}

}  // namespace unitcore
