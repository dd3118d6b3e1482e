#include "vexpr/driver.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <memory>

#include "vexpr/error.h"
#include "vexpr/graph.h"
#include "vexpr/parser.h"
#include "vexpr/scanner.h"
#include "vexpr/symbols.h"
#include "vexpr/vhdl_writer.h"

namespace vexpr {

namespace {

constexpr const char* kOutputFile = "vgen.vhd";

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void failToWrite() {
  throw FatalError(
      formatText("Can't write output file %s: %s\n", kOutputFile, std::strerror(errno)),
      FatalError::Stream::Err);
}

int32_t writeOutputFile(const Graph& graph) {
  std::FILE* raw = std::fopen(kOutputFile, "w");
  if (!raw) failToWrite();
  File file(raw);
  const int32_t size = writeVhdl(graph, file.get());
  // Write errors (a full disk) only show when the buffer goes out.
  if (std::fflush(file.get()) != 0 || std::ferror(file.get())) failToWrite();
  if (std::fclose(file.release()) != 0) failToWrite();
  return size;
}

int compile(const char* path, std::FILE* out, std::FILE* err) {
  File source(std::fopen(path, "r"));
  if (!source) {
    std::fprintf(err, "Can't open source program file %s\n", path);
    return 1;
  }
  Scanner scanner(source.get());
  scanner.setLine(1);
  Parser parser(scanner, out);
  parser.parseProgram();
  source.reset();

  dumpTree(parser.root(), out);
  const TagList tags = flattenTree(parser.root());
  SymbolTable symbols;
  symbols.buildSymbolTable(tags, out);
  symbols.dumpSymbols(out);
  Graph graph(out);
  graph.buildGraph(symbols, tags);
  graph.dumpGraph();
  const int32_t size = writeOutputFile(graph);

  std::fputs("**************************\n", out);
  std::fputs("* REPORT                 *\n", out);
  std::fputs("**************************\n\n", out);
  std::fprintf(out, " Maximum Latency %" PRId32 "    \n", graph.maxLatency());
  std::fprintf(out, " Size Estimate %" PRId32 " ZLUTs \n\n\n", size);

  const int32_t errors = parser.errorCount();
  if (errors == 0) {
    std::fputs("\n\n\n<====    No syntax error was found by the parser    ====>\n\n\n", out);
    return 0;
  }
  std::fprintf(err, "\n\n<====    %" PRId32 " error%s found by the parser    ====>\n\n\n", errors,
               errors == 1 ? "" : "s");
  std::fprintf(out, "linenumber %" PRId32 "\n", scanner.line());
  return 1;
}

}  // namespace

int runCompiler(int argc, char** argv, std::FILE* out, std::FILE* err) {
  if (argc < 2) {
    std::fputs("\nUsage:\n\t vexpr <program> \n\n", err);
    return 1;
  }
  try {
    return compile(argv[1], out, err);
  } catch (const FatalError& e) {
    std::fputs(e.what(), e.stream() == FatalError::Stream::Out ? out : err);
    return 1;
  }
}

}  // namespace vexpr
