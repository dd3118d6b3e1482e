// The entity of a model: one signal per net, one statement per cell, the
// registers and the watches' assertions in one process.
#include <algorithm>
#include <map>
#include <sstream>

#include "base/check.h"
#include "hdl/hdl.h"
#include "netlist/executable.h"
#include "unitcore/blackbox.h"
#include "unitcore/boundary.h"
#include "unitcore/cells.h"
#include "unitcore/filewrites.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"

namespace unitcore {

namespace {

// Exponents of the package's floating-point functions are VHDL integers.
constexpr int kLargestHdlExponent = 28;

// The pattern as a string literal of `width` bits.
std::string literal(mpz_srcptr pattern, int width) {
    // mpz_sizeinbase counts neither the sign nor the terminating null, hence the two extra
    // characters; the resize cuts the buffer at the null. The pattern must be nonnegative and fit
    // in `width` bits, because the padding count is an unsigned subtraction. For 5 in 8 bits the
    // digits are 101, five zeros go in front, and the result is "00000101".
    std::string digits(mpz_sizeinbase(pattern, 2) + 2, '\0');
    mpz_get_str(&digits[0], 2, pattern);
    digits.resize(std::char_traits<char>::length(digits.c_str()));
    // Zero prints as the digit 0. Dropping it leaves only padding, so that a width of 0 gives an
    // empty literal and not a subtraction below zero.
    if (mpz_sgn(pattern) == 0) digits.clear();
    return "\"" + std::string(static_cast<size_t>(width) - digits.size(), '0') + digits + "\"";
}

const char* boolean(bool b) { return b ? "true" : "false"; }

// Walks the units once, appending to a separate buffer for each region of the entity, and joins
// the buffers at the end. One unit may add a port, a declaration, a statement and process lines,
// which belong in different places. text() is meant for a single call per writer, as the buffers
// are appended to and not cleared.
class EntityWriter {
public:
    EntityWriter(CModel& model, HdlNames& names) : mModel(model), mNames(names) {}

    std::string text() {
        for (const auto& unit : mModel.getUnits()) {
            if (const auto* cell = dynamic_cast<const CCell*>(unit.get()))
                if (cell->getOutput()) writeCell(*cell);
            if (const auto* io = dynamic_cast<const CInOutBase*>(unit.get())) writeBoundary(*io);
            if (const auto* box = dynamic_cast<const CBlackBoxUnit*>(unit.get())) writeBlackBox(*box);
        }
        std::ostringstream out;
        out << vhdlComment("Entity " + mNames.entity() + " of model " + mModel.get_name() + ".") << "\n"
            << "library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.numeric_std.all;\nuse work." << cellPackageName()
            << ".all;\n\nentity " << mNames.entity() << " is\n  port (\n    " << mNames.clock()
            << " : in std_logic;\n    " << mNames.reset() << " : in std_logic";
        // VHDL separates ports with semicolons and allows none after the last, so each port brings
        // its separator in front; clock and reset already start the list.
        for (const std::string& port : mPorts) out << ";\n    " << port;
        out << ");\nend entity;\n\narchitecture rtl of " << mNames.entity() << " is\n";
        // A net without width has no vector type. A net driven by an input port is left out
        // because writeBoundary emits no assignment for inputs, so a signal declared for it would
        // have no driver.
        for (const auto& net : mModel.getNets())
            if (net->getWidth() > 0 && !isInputPort(net.get()))
                out << "  signal " << mNames.net(net.get()) << " : " << hdlVectorType(net->getWidth()) << ";\n";
        out << mDeclarations.str() << "begin\n" << mStatements.str();
        // The watches check the values before each clock edge, out of reset.
        if (!mUpdates.str().empty() || !mChecks.str().empty()) {
            // Reset is in the sensitivity list and tested before the clock edge, so it acts
            // asynchronously and wins over an edge. Signal assignments take effect only when the
            // process suspends: checks and updates all read the values from before the edge, and
            // registers that feed each other need no particular order.
            out << "  registers : process (" << mNames.clock() << ", " << mNames.reset() << ")\n  begin\n    if "
                << mNames.reset() << " = '1' then\n"
                << (mResets.str().empty() ? "      null;\n" : mResets.str()) << "    elsif rising_edge("
                << mNames.clock() << ") then\n"
                << mChecks.str() << mUpdates.str() << "    end if;\n  end process;\n";
        }
        out << "end architecture;\n";
        return out.str();
    }

private:
    // A net without a driver counts as no input port and so gets a signal of its own.
    bool isInputPort(const CNet* net) const {
        const CFuncUnitPort* driver = net->getDriver();
        const auto* io = driver ? dynamic_cast<const CInOutBase*>(driver->getUnit()) : nullptr;
        return io && io->isInput();
    }

    const std::string& in(const CCell& cell, int i) const { return mNames.net(cell.getInPort(i).getNet()); }

    // Adds one entity port for each boundary port. An output also needs a statement that copies
    // its net to the port; without a net, or with one of no width, the port is driven with zeros
    // so that it has a defined value.
    void writeBoundary(const CInOutBase& io) {
        for (int k = 0; k < io.countBoundaryPorts(); ++k) {
            const CFuncUnitPort& port = io.getBoundaryPort(k);
            const std::string& name = mNames.port(io, k);
            mPorts.push_back(name + " : " + (io.isInput() ? "in " : "out ") + hdlVectorType(boundaryPortWidth(port)));
            if (io.isInput()) continue;
            mStatements << "  " << name << " <= "
                        << (port.getNet() && port.getNet()->getWidth() > 0 ? mNames.net(port.getNet())
                                                                           : std::string("(others => '0')"))
                        << ";\n";
        }
    }

    // Appends the concurrent statement that drives the cell's output net, which must exist. The
    // switch has no default: a new CellKind without a case would write nothing and leave its net
    // undriven. As std_logic_vector carries no signedness, the uc_ functions receive it as true or
    // false.
    void writeCell(const CCell& cell) {
        const CellParams& p = cell.getParams();
        const int w = cell.getOutputWidth();
        const std::string& o = mNames.net(cell.getOutput());
        const int inputs = cell.countInputPorts();
        // Joins the names of all inputs with the operator. Inputs a, b, c give "a and b and c", or
        // "c & b & a" when reversed.
        const auto joined = [&](const char* op, bool reversed) {
            std::string text;
            for (int k = 0; k < inputs; ++k) {
                const int i = reversed ? inputs - 1 - k : k;
                text += (k ? std::string(" ") + op + " " : std::string()) + in(cell, i);
            }
            return text;
        };
        std::ostringstream& s = mStatements;
        switch (cell.getKind()) {
            case CellKind::Const:
                s << "  " << o << " <= " << literal(p.entries.front().value, w) << ";\n";
                return;
            case CellKind::Slice:
                s << "  " << o << " <= uc_slice(" << in(cell, 0) << ", " << p.low << ", " << w << ", "
                  << boolean(p.signExtend) << ");\n";
                return;
            case CellKind::Concat:
                // The left operand of & takes the high bits, so the reversed order puts input 0 in
                // the lowest bits of the output.
                s << "  " << o << " <= " << joined("&", true) << ";\n";
                return;
            case CellKind::Not:
                s << "  " << o << " <= not " << in(cell, 0) << ";\n";
                return;
            case CellKind::And:
                s << "  " << o << " <= " << joined("and", false) << ";\n";
                return;
            case CellKind::Or:
                s << "  " << o << " <= " << joined("or", false) << ";\n";
                return;
            case CellKind::Xor:
                s << "  " << o << " <= " << joined("xor", false) << ";\n";
                return;
            case CellKind::ReduceAnd:
                // The unary operator yields a single bit and not a one-element vector, hence the
                // target o(0).
                s << "  " << o << "(0) <= and " << in(cell, 0) << ";\n";
                return;
            case CellKind::ReduceOr:
                s << "  " << o << "(0) <= or " << in(cell, 0) << ";\n";
                return;
            case CellKind::Add:
                // numeric_std makes the sum as long as the longer operand and drops the carry, so
                // the output must have that length: in four bits, 1111 + 0001 gives 0000. A third
                // input is one more unsigned addend, extended with zeros.
                s << "  " << o << " <= std_logic_vector(unsigned(" << in(cell, 0) << ") + unsigned(" << in(cell, 1)
                  << ")";
                if (inputs == 3) s << " + unsigned(" << in(cell, 2) << ")";
                s << ");\n";
                return;
            case CellKind::Sub:
                s << "  " << o << " <= std_logic_vector(unsigned(" << in(cell, 0) << ") - unsigned(" << in(cell, 1)
                  << "));\n";
                return;
            case CellKind::AddSub:
                // Input 2 selects the sum when it is 1 and the difference otherwise. It is a
                // one-element vector, so it is compared with a string literal.
                s << "  " << o << " <= std_logic_vector(unsigned(" << in(cell, 0) << ") + unsigned(" << in(cell, 1)
                  << ")) when " << in(cell, 2) << " = \"1\" else std_logic_vector(unsigned(" << in(cell, 0)
                  << ") - unsigned(" << in(cell, 1) << "));\n";
                return;
            case CellKind::Mul:
                s << "  " << o << " <= uc_mul(" << in(cell, 0) << ", " << in(cell, 1) << ", " << boolean(p.signedA)
                  << ", " << boolean(p.signedB) << ", " << p.drop << ", " << w << ");\n";
                return;
            case CellKind::Compare:
                // The comparison is written as the number of its enumerator, and the package's
                // uc_compare has to use the same numbering. Reordering the enumerators changes the
                // text written here.
                s << "  " << o << " <= uc_compare(" << in(cell, 0) << ", " << in(cell, 1) << ", "
                  << static_cast<int>(p.compare) << ", " << boolean(p.signedCompare) << ");\n";
                return;
            case CellKind::Mux:
                return writeMux(cell, o);
            case CellKind::Table:
                return writeTable(cell, o);
            case CellKind::Lzc:
                s << "  " << o << " <= uc_lzc(" << in(cell, 0) << ", " << w << ");\n";
                return;
            case CellKind::ShiftLeft:
                s << "  " << o << " <= uc_shl(" << in(cell, 0) << ", " << in(cell, 1) << ");\n";
                return;
            case CellKind::ShiftRight:
                s << "  " << o << " <= uc_shr(" << in(cell, 0) << ", " << in(cell, 1) << ", " << boolean(p.arithmetic)
                  << ");\n";
                return;
            case CellKind::Register:
                return writeRegister(cell, o);
            case CellKind::FPAdd:
            case CellKind::FPMul:
            case CellKind::FPFma:
                return writeFloat(cell, o);
            case CellKind::Watch:
                // The watched value passes through unchanged. VHDL reports when an assertion's
                // condition is false, so the warning appears at a clock edge where the value is
                // "1".
                s << "  " << o << " <= " << in(cell, 0) << ";\n";
                mChecks << "      assert " << in(cell, 0) << " /= \"1\" report "
                        << stringLiteral(p.warning + ": " + p.path) << " severity warning;\n";
                return;
        }
    }

    void writeMux(const CCell& cell, const std::string& o) {
        // Data input k for a select of k, and 0 for a select without data,
        // as a chain of conditions: a selected assignment's synthesis is a
        // one-hot choice whose Verilog reads as a latch, and it drops the
        // choice that only metavalues reach.
        const int selectWidth = cell.getInPort(0).getNet()->getWidth();
        // Input 0 is the select, so data input i answers to the select value i - 1. The bound on
        // selectWidth keeps the shift within an int.
        const int data = cell.countInputPorts() - 1;
        const bool complete = selectWidth < 31 && data >= (1 << selectWidth);
        // Data inputs beyond 2^selectWidth cannot be selected and are left out. A two-bit select
        // with five data inputs gives chosen = 4: conditions for 00, 01 and 10, then input 4 as
        // the final else. With three data inputs, select 11 has none, so input 3 keeps its
        // condition and zeros end the chain.
        const int chosen = complete ? 1 << selectWidth : data;
        mStatements << "  " << o << " <=";
        simulation::MPZ k;
        for (int i = 1; i < chosen; ++i) {
            mpz_set_ui(k.value, static_cast<unsigned long>(i - 1));
            mStatements << "\n    " << in(cell, i) << " when " << in(cell, 0) << " = " << literal(k.value, selectWidth)
                        << " else";
        }
        if (complete) {
            mStatements << "\n    " << in(cell, chosen) << ";\n";
            return;
        }
        mpz_set_ui(k.value, static_cast<unsigned long>(chosen - 1));
        mStatements << "\n    " << in(cell, chosen) << " when " << in(cell, 0) << " = " << literal(k.value, selectWidth)
                    << " else\n    (others => '0');\n";
    }

    // The table is indexed by the address's low k bits, 2^k entries padded
    // with zeros, and reads 0 where a bit above them is set: every index
    // stays within the array, and no bound is wider than the vector it is
    // compared with (synthesis would read it modulo the vector's width).
    void writeTable(const CCell& cell, const std::string& o) {
        const CellParams& p = cell.getParams();
        const int w = cell.getOutputWidth();
        // An empty table reads zero everywhere. It has to leave here, because size() - 1 below
        // would wrap around.
        if (p.entries.empty()) {
            mStatements << "  " << o << " <= (others => '0');\n";
            return;
        }
        const int addressWidth = cell.getInPort(0).getNet()->getWidth();
        // Takes the bits of the largest entry number, but at least one and at most those of the
        // address. Five entries behind an eight-bit address give k = 3: eight places, five written
        // and three filled by `others`. Behind a two-bit address k is 2, and the fifth entry, out
        // of reach, is not written.
        const int k = std::min<int>(addressWidth,
                                    std::max(1U, simulation::bitsForValue(static_cast<SINT>(p.entries.size() - 1))));
        UNITCORE_CHECK(k <= 30, ("the VHDL of tables takes at most 2^30 entries; table '" + cell.GetName() + "' has " +
                                 std::to_string(p.entries.size()))
                                    .c_str());
        const size_t size = size_t{1} << k;
        const size_t written = std::min(size, p.entries.size());
        const std::string type = mNames.fresh(o + "_table_t"), table = mNames.fresh(o + "_table");
        mDeclarations << "  type " << type << " is array (0 to " << size - 1 << ") of " << hdlVectorType(w)
                      << ";\n  constant " << table << " : " << type << " := (";
        for (size_t i = 0; i < written; ++i)
            mDeclarations << (i ? ",\n    " : "\n    ") << i << " => " << literal(p.entries[i].value, w);
        if (written < size) mDeclarations << ",\n    others => (others => '0')";
        mDeclarations << ");\n";
        const std::string& a = in(cell, 0);
        mStatements << "  " << o << " <= " << table << "(to_integer(unsigned(" << a;
        // With k = 3 and an eight-bit address, the index is a(2 downto 0) and the lookup applies
        // while a(7 downto 3) is 0. When k equals the address width no upper bits remain, so both
        // the slice and the condition are left out.
        if (k < addressWidth) mStatements << "(" << k - 1 << " downto 0)";
        mStatements << ")))";
        if (k < addressWidth)
            mStatements << " when unsigned(" << a << "(" << addressWidth - 1 << " downto " << k
                        << ")) = 0 else (others => '0')";
        mStatements << ";\n";
    }

    void writeRegister(const CCell& cell, const std::string& o) {
        // With dontCareOnReset the register gets no line in the reset branch. The process still
        // enters that branch while reset is high, so clock edges do not update the register then
        // either.
        if (!mModel.getOptions()->dontCareOnReset)
            mResets << "      " << o << " <= " << literal(cell.getParams().entries.front().value, cell.getOutputWidth())
                    << ";\n";
        // There is no else, so the register keeps its value while the enable is not 1.
        if (const CNet* enable = cell.getEnable())
            mUpdates << "      if " << mNames.net(enable) << " = \"1\" then\n        " << o << " <= " << in(cell, 0)
                     << ";\n      end if;\n";
        else
            mUpdates << "      " << o << " <= " << in(cell, 0) << ";\n";
    }

    void writeFloat(const CCell& cell, const std::string& o) {
        const CellParams& p = cell.getParams();
        // The message spells out the limit, so it has to change together with kLargestHdlExponent.
        for (const FloatFormat& f : p.floats)
            UNITCORE_CHECK(f.wE <= kLargestHdlExponent,
                           ("the VHDL of floating-point cells takes exponents of at most 28 bits; cell '" +
                            cell.GetName() + "' has " + std::to_string(f.wE))
                               .c_str());
        const char* function = cell.getKind() == CellKind::FPAdd   ? "fp_add"
                               : cell.getKind() == CellKind::FPMul ? "fp_mul"
                                                                   : "fp_fma";
        // The package's functions fix the argument order: operands, then wE and wF of each format,
        // three flags, and last negate, which fp_mul does not take.
        mStatements << "  " << o << " <= " << function << "(";
        for (int i = 0; i < cell.countInputPorts(); ++i) mStatements << in(cell, i) << ", ";
        for (const FloatFormat& f : p.floats) mStatements << f.wE << ", " << f.wF << ", ";
        mStatements << boolean(p.subnormals) << ", " << boolean(p.subnormalGrid) << ", " << boolean(p.tiesAway);
        if (cell.getKind() != CellKind::FPMul) mStatements << ", " << boolean(p.negate);
        mStatements << ");\n";
    }

    // The component's port clauses after clock and reset, and the formal
    // name of each of the box's ports, inputs first.
    struct Component {
        std::string identifier;
        std::vector<std::string> ports;
        std::vector<std::string> formals;
    };

    // The names clock and areset are taken first, since the component declares them itself and a
    // box port must not repeat them. Inputs come before outputs, and writeBlackBox steps through
    // the formals in the same order, so the two must change together.
    static Component componentOf(const CBlackBoxUnit& box) {
        Component c;
        IdentifierScope scope;
        scope.take("clock");
        scope.take("areset");
        const auto add = [&](const CFuncUnitPort& port, const char* mode) {
            const std::string name = scope.take(mendIdentifier(port.getName()));
            UNITCORE_CHECK(
                port.getWidth() > 0,
                ("port '" + port.getName() + "' of black box '" + box.GetName() + "' has no format").c_str());
            c.formals.push_back(name);
            c.ports.push_back(name + " : " + mode + " " + hdlVectorType(port.getWidth()));
        };
        for (int i = 0; i < box.countInputPorts(); ++i) add(box.getInPort(i), "in");
        for (int j = 0; j < box.countOutputPorts(); ++j) add(box.getOutPort(j), "out");
        return c;
    }

    // One declaration per component name; boxes sharing a name must agree
    // on its ports.
    const Component& declare(const CBlackBoxUnit& box) {
        Component wanted = componentOf(box);
        // The key is the component name as the box gives it, not the identifier written. Comparing
        // whole port clauses covers names, modes and widths. The reference returned stays valid
        // while further components are added, because inserting into a std::map moves no element.
        const auto known = mComponents.find(box.getComponentName());
        if (known != mComponents.end()) {
            UNITCORE_CHECK(known->second.ports == wanted.ports,
                           ("black boxes of component '" + box.getComponentName() + "' differ in their ports").c_str());
            return known->second;
        }
        wanted.identifier = mNames.fresh(box.getComponentName());
        mDeclarations << "  component " << wanted.identifier << " is\n    port (\n      clock : in std_logic;\n"
                      << "      areset : in std_logic";
        for (const std::string& port : wanted.ports) mDeclarations << ";\n      " << port;
        mDeclarations << ");\n  end component;\n";
        return mComponents.emplace(box.getComponentName(), std::move(wanted)).first->second;
    }

    void writeBlackBox(const CBlackBoxUnit& box) {
        const Component& c = declare(box);
        mStatements << "  " << mNames.fresh(box.GetName()) << " : " << c.identifier
                    << "\n    port map (\n      clock => " << mNames.clock() << ",\n      areset => " << mNames.reset();
        simulation::MPZ zero;
        size_t formal = 0;
        // An unconnected input is tied to zeros of the port's width, which componentOf has checked
        // to be positive; an unconnected output is marked open.
        for (int i = 0; i < box.countInputPorts(); ++i) {
            const CFuncUnitPort& port = box.getInPort(i);
            mStatements << ",\n      " << c.formals[formal++] << " => "
                        << (port.getNet() ? mNames.net(port.getNet()) : literal(zero.value, port.getWidth()));
        }
        for (int j = 0; j < box.countOutputPorts(); ++j) {
            const CFuncUnitPort& port = box.getOutPort(j);
            mStatements << ",\n      " << c.formals[formal++] << " => "
                        << (port.getNet() ? mNames.net(port.getNet()) : std::string("open"));
        }
        mStatements << ");\n";
    }

    // Both are held by reference and must outlive the writer.
    CModel& mModel;
    HdlNames& mNames;
    std::vector<std::string> mPorts;
    std::map<std::string, Component> mComponents;
    // Declarations go before `begin` and statements after it; the other three fill the process,
    // resets in its reset branch, checks and then updates in its clocked one.
    std::ostringstream mDeclarations, mStatements, mResets, mUpdates, mChecks;
};

}  // namespace

// Nothing is written when OpenFileDesc returns null.
void writeTextFile(CModel& model, const std::string& name, const std::string& ext, int kind, const std::string& text) {
    const std::string path = model.GetFileInModelDir(name, ext, kind, false, false);
    if (std::FILE* file = model.OpenFileDesc(path, "w")) FileWriteCheck::writeAndClose(file, path, text);
}

// Width 1 gives (0 downto 0), still a vector, which is why one-bit nets are compared with "1" in
// double quotes. The width must be at least 1, as 0 would give the bound -1.
std::string hdlVectorType(int width) { return "std_logic_vector(" + std::to_string(width - 1) + " downto 0)"; }

// VHDL writes a quote inside a string as two quotes. Characters outside printable ASCII become
// question marks, among them line breaks, which a VHDL string literal cannot contain; a letter of
// two UTF-8 bytes becomes two question marks.
std::string stringLiteral(const std::string& text) {
    std::string literal = "\"";
    for (char c : text) {
        if (c == '"')
            literal += "\"\"";
        else
            literal += c >= ' ' && c <= '~' ? c : '?';
    }
    return literal + "\"";
}

// The entity's text is complete before either file is opened, so a check that fails while forming
// it comes ahead of any writing. The same names object serves the text and the file name, which
// keeps the two in step.
void writeEntity(CModel& model) {
    HdlNames names(model);
    const std::string text = EntityWriter(model, names).text();
    writeVhdlFile(model, cellPackageName(), CModel::kFileHDL, cellPackageText());
    writeVhdlFile(model, names.entity(), CModel::kFileHDL, text);
}

}  // namespace unitcore
