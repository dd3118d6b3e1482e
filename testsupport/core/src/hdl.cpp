#include "testsupport/hdl.h"

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include "testsupport/tempdir.h"

namespace testsupport {

namespace {

std::string quoted(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += "'" + w + "' ";
    return text;
}

int lineOf(const std::string& text, std::size_t position) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(position), '\n'));
}

// The number of bits of a decimal numeral's value.
int bitsOfDecimal(const std::string& digits) {
    // Halve the numeral until it is zero, digit by digit.
    std::string n = digits;
    int bits = 0;
    while (n.find_first_not_of('0') != std::string::npos) {
        std::string half;
        int carry = 0;
        for (char c : n) {
            const int d = carry * 10 + (c - '0');
            half += static_cast<char>('0' + d / 2);
            carry = d % 2;
        }
        n = half;
        ++bits;
    }
    return bits;
}

}  // namespace

CommandResult runGhdlNetlist(const std::string& ghdl, const std::string& directory, const NetlistRun& run) {
    const std::string options = " --std=08 -frelaxed ";
    const std::string netlist = run.design + "_netlist.vhd";
    const CommandResult synthesized =
        runIn(directory, "rm -rf ghdl_rtl ghdl_netlist && mkdir ghdl_rtl ghdl_netlist && " + ghdl + " -a" + options +
                             "--workdir=ghdl_rtl " + quoted(run.designSources) + "&& " + ghdl + " --synth" + options +
                             "--workdir=ghdl_rtl " + run.design + " > '" + netlist + "'");
    if (synthesized.status != 0) return synthesized;
    writeFile(directory + "/" + netlist, mendNetlist(readFile(directory + "/" + netlist)));
    std::vector<std::string> sources = run.designSources;
    sources.push_back(netlist);
    sources.insert(sources.end(), run.benchSources.begin(), run.benchSources.end());
    const std::string in = options + "--workdir=ghdl_netlist ";
    return runIn(directory, ghdl + " -a" + in + quoted(sources) + "&& " + ghdl + " -e" + in + run.bench + " && " +
                                ghdl + " -r" + in + run.bench);
}

std::string mendNetlist(const std::string& netlist) {
    std::set<std::string> bits;
    const std::regex bit(R"(signal (wrap_\w+): std_logic;)");
    for (std::sregex_iterator m(netlist.begin(), netlist.end(), bit), end; m != end; ++m) bits.insert((*m)[1]);
    const std::regex conversion(R"(std_ulogic_vector\((wrap_\w+)\))");
    std::string mended;
    std::size_t last = 0;
    for (std::sregex_iterator m(netlist.begin(), netlist.end(), conversion), end; m != end; ++m) {
        mended += netlist.substr(last, static_cast<std::size_t>(m->position()) - last);
        mended += bits.count((*m)[1]) ? "(0 => " + (*m)[1].str() + ")" : m->str();
        last = static_cast<std::size_t>(m->position() + m->length());
    }
    return mended + netlist.substr(last);
}

std::vector<std::string> wideComparisons(const std::string& vhdl) {
    // Declared vectors: signals, constants and ports, one or more names each.
    std::map<std::string, int> widths;
    const std::regex declaration(R"(([A-Za-z]\w*(?:\s*,\s*[A-Za-z]\w*)*)\s*:\s*(?:in\s+|out\s+|inout\s+)?)"
                                 R"(std_logic_vector\s*\(\s*(\d+)\s+downto\s+(\d+)\s*\))",
                                 std::regex::icase);
    for (std::sregex_iterator m(vhdl.begin(), vhdl.end(), declaration), end; m != end; ++m) {
        const int width = std::stoi((*m)[2]) - std::stoi((*m)[3]) + 1;
        const std::string names = (*m)[1];
        const std::regex name(R"([A-Za-z]\w*)");
        for (std::sregex_iterator n(names.begin(), names.end(), name); n != end; ++n) widths[n->str()] = width;
    }
    // The width of a vector or of its slice "(h downto l)", 0 when unknown.
    const auto widthOf = [&](const std::smatch& m, int name, int high, int low) {
        if (m[high].matched) return std::stoi(m[high]) - std::stoi(m[low]) + 1;
        const auto found = widths.find(m[name]);
        return found == widths.end() ? 0 : found->second;
    };
    std::vector<std::string> wide;
    const auto report = [&](const std::smatch& m) {
        wide.push_back(std::to_string(lineOf(vhdl, static_cast<std::size_t>(m.position()))) + ": " + m.str());
    };
    const std::string slice = R"((?:\(\s*(\d+)\s+downto\s+(\d+)\s*\))?)";
    const std::regex integer(
        R"(\b(unsigned|signed)\s*\(\s*([A-Za-z]\w*)\s*)" + slice + R"(\s*\)\s*(<=|>=|/=|<|>|=)\s*(\d+)\b)",
        std::regex::icase);
    for (std::sregex_iterator m(vhdl.begin(), vhdl.end(), integer), end; m != end; ++m) {
        const std::smatch& c = *m;
        const int width = widthOf(c, 2, 3, 4);
        const bool isSigned = c[1].length() == 6;
        if (width > 0 && bitsOfDecimal(c[6]) > (isSigned ? width - 1 : width)) report(c);
    }
    const std::regex literal(R"(\b([A-Za-z]\w*)\s*)" + slice + R"re(\s*(/=|=)\s*"([01]+)")re");
    for (std::sregex_iterator m(vhdl.begin(), vhdl.end(), literal), end; m != end; ++m) {
        const std::smatch& c = *m;
        const int width = widthOf(c, 1, 2, 3);
        if (width > 0 && static_cast<int>(c[5].length()) != width) report(c);
    }
    return wide;
}

}  // namespace testsupport
