// Comments of the generated VHDL. Synthesis tools read a comment whose first
// word is one of their directive words as an instruction (to skip code, to
// switch a check, or to read the rest as code), so every comment is written
// through one function that keeps it on its line, and every VHDL file is
// checked before it is written: a comment that reads as a directive is a
// fault of the writers.
#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "base/check.h"
#include "hdl/hdl.h"

namespace unitcore {

namespace {

// Lower case, as the tools compare them.
const std::set<std::string>& directiveWords() {
    static const std::set<std::string> words = {"synthesis",     "pragma",        "synopsys",
                                                "translate_off", "translate_on",  "synthesis_off",
                                                "synthesis_on",  "rtl_synthesis", "psl"};
    return words;
}

// The first word of a comment's text, in lower case.
std::string firstWord(const std::string& comment) {
    const size_t start = comment.find_first_not_of(" \t");
    std::string word;
    for (size_t k = start; k < comment.size(); ++k) {
        const auto c = static_cast<unsigned char>(comment[k]);
        if (!std::isalnum(c) && c != '_') break;
        word += static_cast<char>(std::tolower(c));
    }
    return word;
}

// The text after the "--" that opens the line's comment, outside string and
// character literals; false when the line has none.
bool commentOf(const std::string& line, std::string& comment) {
    bool inString = false;
    for (size_t k = 0; k < line.size(); ++k) {
        if (line[k] == '"') {
            inString = !inString;
        } else if (!inString && line[k] == '\'' && k + 2 < line.size() && line[k + 2] == '\'') {
            k += 2;
        } else if (!inString && line.compare(k, 2, "--") == 0) {
            comment = line.substr(k + 2);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string vhdlComment(const std::string& text) {
    std::string comment = "-- ";
    for (char c : text) comment += c >= ' ' && c <= '~' ? c : '?';
    return comment;
}

void writeVhdlFile(CModel& model, const std::string& name, int kind, const std::string& text) {
    std::istringstream lines(text);
    int number = 0;
    for (std::string line, comment; std::getline(lines, line);) {
        ++number;
        UNITCORE_CHECK(
            !commentOf(line, comment) || !directiveWords().count(firstWord(comment)),
            (name + ".vhd line " + std::to_string(number) + ": a comment reads as a synthesis directive: " + line)
                .c_str());
    }
    writeTextFile(model, name, ".vhd", kind, text);
}

}  // namespace unitcore
