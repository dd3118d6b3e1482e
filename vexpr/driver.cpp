#include "vexpr/driver.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <sys/stat.h>

#include <console/usage.h>
#include <fileout/fileout.h>
#include <fileout/replacement.h>

#include "vexpr/error.h"
#include "vexpr/graph.h"
#include "vexpr/parser.h"
#include "vexpr/scanner.h"
#include "vexpr/symbols.h"
#include "vexpr/vhdl_writer.h"

namespace vexpr {

namespace {

constexpr const char* kOutputFile = "vgen.vhd";

constexpr const char* kUsage =
    "\nUsage:\n\t vexpr <program> \n\n"
    "Options:\n"
    "\t --trace    print the parser's reductions, the syntax tree, the symbol table\n"
    "\t            and the graph as they are built\n"
    "\t --help, -h print this text\n\n";

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The design file's text, as the VHDL writer writes it; the size estimate
// it accumulates while writing.
struct Design {
  std::string text;
  int32_t size = 0;
};

Design writeDesign(const Graph& graph) {
  char* buffer = nullptr;
  size_t length = 0;
  std::FILE* memory = ::open_memstream(&buffer, &length);
  if (!memory)
    throw FatalError(
        formatText("Can't write output file %s: %s\n", kOutputFile, std::strerror(errno)));
  Design design;
  try {
    design.size = writeVhdl(graph, memory);
  } catch (...) {
    std::fclose(memory);
    std::free(buffer);
    throw;
  }
  // The text is whole only when every write into memory and the close,
  // which completes it, succeeded.
  const fileout::Failure failure = fileout::closeFile(memory);
  design.text.assign(buffer, length);
  std::free(buffer);
  if (failure)
    throw FatalError(formatText("Can't write output file %s: %s\n", kOutputFile, failure->c_str()));
  return design;
}

// The design file replaces the one there only when it is whole and the
// report is out: a failed run leaves the earlier design as it was.
[[noreturn]] void cannotWrite(const std::string& reason) {
  throw FatalError(formatText("Can't write output file %s: %s\n", kOutputFile, reason.c_str()));
}

struct Options {
  const char* program = nullptr;
  bool trace = false;
  bool help = false;
};

// The options and the one program's path, in any order; --help or -h
// anywhere asks for the usage and nothing else.
Options readOptions(int argc, char** argv) {
  Options options;
  options.help = console::asksForHelp(argc, argv);
  if (options.help) return options;
  for (int k = 1; k < argc; ++k) {
    const std::string word = argv[k];
    if (word == "--trace") {
      options.trace = true;
    } else if (word.size() > 1 && word[0] == '-') {
      throw FatalError(formatText("Unknown option %s: the options are --trace, --help and -h\n%s",
                                  argv[k], kUsage));
    } else if (options.program) {
      throw FatalError(
          formatText("One program at a time: %s follows %s\n%s", argv[k], options.program, kUsage));
    } else {
      options.program = argv[k];
    }
  }
  return options;
}

// The source, open for reading; a folder opens but cannot be read.
File openSource(const char* path, std::FILE* err) {
  File source(std::fopen(path, "r"));
  struct stat info {};
  if (source && ::fstat(::fileno(source.get()), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fprintf(err, "Can't open source program file %s: %s\n", path, std::strerror(EISDIR));
    return nullptr;
  }
  if (!source) std::fprintf(err, "Can't open source program file %s\n", path);
  return source;
}

int compile(const char* path, std::FILE* trace, std::FILE* out, std::FILE* err) {
  File source = openSource(path, err);
  if (!source) return 1;
  Scanner scanner(source.get());
  scanner.setLine(1);
  Parser parser(scanner, trace, err);
  parser.parseProgram();
  source.reset();

  dumpTree(parser.root(), trace);
  const TagList tags = flattenTree(parser.root());
  const TagPositions positions = flattenPositions(parser.root());
  SymbolTable symbols;
  symbols.buildSymbolTable(tags, positions, trace, err);
  symbols.dumpSymbols(trace);
  Graph graph(trace, err);
  graph.buildGraph(symbols, tags, positions);
  graph.dumpGraph();
  const Design design = writeDesign(graph);
  const int32_t errors = parser.errorCount();
  // Written beside its place before the report, moved in after it.
  fileout::ReplacementSet files;
  if (errors == 0)
    if (const fileout::Failure failure = files.write(kOutputFile, design.text))
      cannotWrite(*failure);

  std::string report = formatText(
      "**************************\n"
      "* REPORT                 *\n"
      "**************************\n\n"
      " Maximum Latency %" PRId32
      "    \n"
      " Size Estimate %" PRId32 " ZLUTs \n\n\n",
      graph.maxLatency(), design.size);
  if (errors == 0)
    report += "\n\n\n<====    No syntax error was found by the parser    ====>\n\n\n";
  // A report that cannot be printed fails the run, which leaves the
  // earlier design.
  if (const fileout::Failure failure = fileout::writeAndFlush(out, report)) {
    std::fprintf(err, "vexpr: cannot write the standard output: %s\n", failure->c_str());
    return 1;
  }
  if (errors == 0) {
    if (const std::optional<fileout::FileFailure> failure = files.commit())
      cannotWrite(failure->reason);
    return 0;
  }
  std::fprintf(err, "\n\n<====    %" PRId32 " error%s found by the parser    ====>\n\n\n", errors,
               errors == 1 ? "" : "s");
  std::fprintf(err, "linenumber %" PRId32 "\n", scanner.line());
  return 1;
}

}  // namespace

int runCompiler(int argc, char** argv, std::FILE* out, std::FILE* err) {
  try {
    const Options options = readOptions(argc, argv);
    if (options.help) {
      std::fputs(kUsage, out);
      return 0;
    }
    if (!options.program) {
      std::fputs(kUsage, err);
      return 1;
    }
    // Without --trace the stages' traces go nowhere.
    File quiet(options.trace ? nullptr : std::fopen("/dev/null", "w"));
    if (!options.trace && !quiet)
      throw FatalError(
          formatText("Can't open /dev/null for the traces: %s\n", std::strerror(errno)));
    return compile(options.program, options.trace ? out : quiet.get(), out, err);
  } catch (const FatalError& e) {
    std::fputs(e.what(), err);
    return 1;
  }
}

}  // namespace vexpr
