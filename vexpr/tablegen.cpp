// vexpr_tablegen: computes the LALR(1) tables of the C grammar while the
// compiler is built and writes them as a C++ source, so that no run of the
// compiler spends its start building them.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "vexpr/grammar.h"
#include "vexpr/lalr.h"

namespace {

void writeArray(std::ofstream& out, const char* name, const std::vector<int>& values) {
  out << "const int " << name << "[] = {";
  for (size_t i = 0; i < values.size(); ++i)
    out << (i % 16 == 0 ? "\n   " : "") << ' ' << values[i] << ',';
  out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: vexpr_tablegen <output.cpp>\n", stderr);
    return 1;
  }
  const vexpr::ParseTables t = vexpr::buildLalrTables(vexpr::Grammar::cGrammar());
  std::ofstream out(argv[1]);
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
  out.close();
  if (!out) {
    std::fprintf(stderr, "vexpr_tablegen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
