// Table-driven LALR(1) parser over the C grammar. Every reduction prints its
// trace and builds part of a syntax tree whose preorder flattening, the tag
// list, is what the later stages read. Syntax errors are reported on their
// own stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "vexpr/lalr.h"
#include "vexpr/scanner.h"

namespace vexpr {

struct SyntaxNode {
  static constexpr size_t kTextLimit = 31;  // characters a node's text holds

  SyntaxNode* left = nullptr;
  SyntaxNode* right = nullptr;
  const char* tag = "";
  std::string text;
  // Where the rule that made the node starts: at its first token, the
  // operator's of a binary operation.
  SourcePosition at;
};

// Items of the flattened tree, in preorder; always ends with one empty item.
using TagList = std::vector<std::string>;
// The source position of each item of a TagList, its node's.
using TagPositions = std::vector<SourcePosition>;

class Parser {
 public:
  static constexpr size_t kStackLimit = 200;

  // Traces go to `trace`, syntax errors to `errors`.
  Parser(Scanner& scanner, std::FILE* trace, std::FILE* errors);

  // 0 when the input was accepted, 1 when the parse was abandoned (recovery
  // failed at end of input, or the stacks overflowed).
  int parseProgram();

  // Parse errors reported: syntax errors, and an overflow of the stacks,
  // which abandons the parse and so has to fail the run as well.
  int32_t errorCount() const { return errors_; }
  const SyntaxNode* root() const { return root_; }

  void reportParseError(const char* message);

 private:
  // What the error line cannot show of the token a syntax error is at: the
  // end of the program, or a byte that is no character of its text.
  void explainSyntaxError(int token);
  SourcePosition ruleStart(const Rule& rule) const;
  bool reduce(int rule);  // false when the stacks overflowed
  bool push(int state, SyntaxNode* value, const SourcePosition& at);
  SyntaxNode* makeValue(const ValueSpec& spec, SyntaxNode* const* values, const SourcePosition& at);
  void printTrace(const char* text);

  Scanner& scanner_;
  std::FILE* trace_;
  std::FILE* errorOut_;
  const Grammar& grammar_;
  const ParseTables& tables_;
  std::vector<int> states_;
  std::vector<SyntaxNode*> values_;
  std::vector<SourcePosition> positions_;  // where each stacked symbol starts
  bool shifted_ = false;                   // a token of the program was shifted
  std::deque<SyntaxNode> nodes_;           // never freed during the run
  SyntaxNode* root_ = nullptr;
  int32_t errors_ = 0;
  int recovering_ = 0;  // tokens still to shift before errors are reported again
};

// Tag list of the tree: each node's tag if not empty, its text if not empty,
// then its left and right subtrees.
TagList flattenTree(const SyntaxNode* root);

// The positions of the items of flattenTree(root), in the same order.
TagPositions flattenPositions(const SyntaxNode* root);

// Prints the tree in preorder, one numbered line per node.
void dumpTree(const SyntaxNode* root, std::FILE* out);

}  // namespace vexpr
