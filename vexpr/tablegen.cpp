// vexpr_tablegen: computes the LALR(1) tables of the C grammar while the
// compiler is built and writes them as a C++ source, so that no run of the
// compiler spends its start building them.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <console/exit.h>
#include <console/usage.h>
#include <fileout/fileout.h>
#include <fileout/interrupt.h>

#include "vexpr/grammar.h"
#include "vexpr/lalr.h"

namespace {

void writeArray(std::ostringstream& out, const char* name, const std::vector<int>& values) {
  out << "const int " << name << "[] = {";
  for (size_t i = 0; i < values.size(); ++i)
    out << (i % 16 == 0 ? "\n   " : "") << ' ' << values[i] << ',';
  out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: vexpr_tablegen <output.cpp>\n";
  // The source replaces an earlier one only when whole, so that an
  // interrupted or failed build never compiles half a table; first, so
  // that the usage printed into a closed pipe is a failed write too.
  fileout::armInterruptCleanup();
  std::optional<int> status = console::usageExit(argc, argv, true, kUsage);
  if (!status && argc == 1)
    status = console::usageError("vexpr_tablegen: ", "the output file is missing", kUsage);
  if (!status && argc > 2)
    status = console::usageError(
        "vexpr_tablegen: ",
        std::string("one output file at a time: '") + argv[2] + "' follows '" + argv[1] + "'",
        kUsage);
  if (status) return console::checkedExit(*status, "vexpr_tablegen: ");
  const vexpr::ParseTables t = vexpr::buildLalrTables(vexpr::Grammar::cGrammar());
  std::ostringstream out;
  out << "// The LALR(1) tables of the C grammar, written by vexpr_tablegen when the\n"
         "// compiler was built.\n"
         "#include <iterator>\n\n"
         "#include \"vexpr/lalr.h\"\n\n"
         "namespace vexpr {\n\nnamespace {\n\n";
  writeArray(out, "kActions", t.actions);
  writeArray(out, "kGotos", t.gotos);
  writeArray(out, "kDefaultReductions", t.defaultReductions);
  out << "\nstatic_assert(std::size(kActions) == " << t.numStates << " * kNumTerminals,\n"
      << "              \"the tables are of another token set\");\n\n"
      << "}  // namespace\n\n"
      << "const ParseTables& cParseTables() {\n"
      << "  static const ParseTables tables = [] {\n"
      << "    ParseTables t;\n"
      << "    t.numStates = " << t.numStates << ";\n"
      << "    t.numNonterminals = " << t.numNonterminals << ";\n"
      << "    t.shiftReduceConflicts = " << t.shiftReduceConflicts << ";\n"
      << "    t.reduceReduceConflicts = " << t.reduceReduceConflicts << ";\n"
      << "    t.actions.assign(std::begin(kActions), std::end(kActions));\n"
      << "    t.gotos.assign(std::begin(kGotos), std::end(kGotos));\n"
      << "    t.defaultReductions.assign(std::begin(kDefaultReductions), "
         "std::end(kDefaultReductions));\n"
      << "    return t;\n"
      << "  }();\n"
      << "  return tables;\n"
      << "}\n\n"
      << "}  // namespace vexpr\n";
  if (const fileout::Failure failure = fileout::replaceFile(argv[1], out.str())) {
    std::fprintf(stderr, "vexpr_tablegen: cannot write %s: %s\n", argv[1], failure->c_str());
    return 1;
  }
  return console::checkedExit(0, "vexpr_tablegen: ");
}
