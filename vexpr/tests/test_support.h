// Helpers shared by the compiler's tests: temporary input files, captured
// console output, the stages run on a source text, and the program run in a
// directory of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <testsupport/tempdir.h>

#include "vexpr/error.h"
#include "vexpr/graph.h"
#include "vexpr/parser.h"
#include "vexpr/scanner.h"
#include "vexpr/symbols.h"

namespace vexpr::testing {

// What a syntax error at the end of a program without a declaration says
// the language takes.
inline constexpr const char* kNothingToCompile =
    "the program holds no declaration or function; it takes C declarations and functions whose "
    "bodies declare variables and assign expressions of them, such as void f() { long a, b, y; y "
    "= a * b; }\n";

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// An open temporary file holding `content`, positioned at its start.
inline File fileWith(const std::string& content) {
  File file(std::tmpfile());
  std::fwrite(content.data(), 1, content.size(), file.get());
  std::rewind(file.get());
  return file;
}

// Occurrences of `part` in `text`, overlapping ones included.
inline size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Output written to a FILE*, read back as text.
class Capture {
 public:
  Capture() : file_(std::tmpfile()) {}
  std::FILE* file() const { return file_.get(); }
  std::string text() const {
    std::fflush(file_.get());
    const long end = std::ftell(file_.get());
    std::string content(static_cast<size_t>(end), '\0');
    std::rewind(file_.get());
    const size_t got = std::fread(&content[0], 1, content.size(), file_.get());
    content.resize(got);
    std::fseek(file_.get(), 0, SEEK_END);
    return content;
  }

 private:
  File file_;
};

// Every token of `source` up to the end of input, with its text.
inline std::vector<std::pair<int, std::string>> scanAll(const std::string& source) {
  File input = fileWith(source);
  Scanner scanner(input.get());
  std::vector<std::pair<int, std::string>> tokens;
  for (int code = scanner.scanToken(); code != END_OF_INPUT; code = scanner.scanToken()) {
    tokens.emplace_back(code, scanner.tokenText());
  }
  return tokens;
}

// The stages of the compiler run on a source text, their traces and their
// error messages captured.
struct Compilation {
  explicit Compilation(const std::string& source)
      : input(fileWith(source)), scanner(input.get()), parser(scanner, out.file(), err.file()) {}

  int parse() {
    const int result = parser.parseProgram();
    tags = flattenTree(parser.root());
    positions = flattenPositions(parser.root());
    return result;
  }

  // Parses and builds the symbol table and the balanced graph.
  void build() {
    parse();
    symbols.buildSymbolTable(tags, positions, out.file(), err.file());
    graph.buildGraph(symbols, tags, positions);
  }

  const GraphNode& node(const std::string& name) { return graph.findGraphNode(name); }
  size_t nodeCount() const { return graph.nodes().size(); }

  Capture out;
  Capture err;
  File input;
  Scanner scanner;
  Parser parser;
  TagList tags;
  TagPositions positions;
  SymbolTable symbols;
  Graph graph{out.file(), err.file()};
};

// Text of the FatalError that building `source` ends with ("" when none).
inline std::string fatalTextOf(const std::string& source) {
  Compilation c(source);
  try {
    c.build();
  } catch (const FatalError& e) {
    return e.what();
  }
  return "";
}

// Result of running a program: its exit status and what it printed.
struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// Runs `command` with `dir` as working directory.
inline RunResult runIn(const TempDir& dir, const std::string& command) {
  const std::string outPath = dir.file(".stdout");
  const std::string errPath = dir.file(".stderr");
  const std::string line =
      "cd '" + dir.path() + "' && " + command + " > '" + outPath + "' 2> '" + errPath + "'";
  const int raw = std::system(line.c_str());
  RunResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(outPath), readFile(errPath)};
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return result;
}

}  // namespace vexpr::testing
