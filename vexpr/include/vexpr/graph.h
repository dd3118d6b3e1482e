// Dataflow graph of the assignment statements: one node per declared
// variable, per operator and per type conversion, balanced so that every
// operator sees its operands from the same sample.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "vexpr/parser.h"
#include "vexpr/symbols.h"

namespace vexpr {

struct GraphNode {
  GraphNode* source1 = nullptr;
  GraphNode* source2 = nullptr;
  std::vector<GraphNode*> sinks;  // readers, in the order they were added
  std::string name;
  std::string type;
  bool isUnsigned = false;
  // I input, O output, N variable from an expression, D variable from a
  // variable, X cast, or the operator: * + - < (shift left) > (shift right) & ^ |
  char kind = 'I';
  std::string castCode;  // X: source letter, "to", target letter
  int32_t latency = 0;
  int32_t depth = 0;
  int32_t delay = 0;  // register stages the node's value is also kept for
  // The operator's place in the source, or the target's of the variable's
  // last assignment; none for an input.
  SourcePosition at;
};

class Graph {
 public:
  static constexpr size_t kMaxEntries = 32;  // entries of a right-hand side
  static constexpr int kPassLimit = 101;     // folding passes of one right-hand side
  static constexpr int kMaxSynthetic = 999;  // three-digit synthetic names

  // Progress goes to `trace`; the statements the graph cannot take as
  // written are told on `warnings`.
  Graph(std::FILE* trace, std::FILE* warnings) : out_(trace), warnings_(warnings) {}

  // Builds, classifies and balances the graph; prints its progress.
  // `positions` are those of the items of `tags`, for the messages.
  void buildGraph(const SymbolTable& symbols, const TagList& tags, const TagPositions& positions);
  void dumpGraph() const;

  // First node of that name; an unknown name ends the run.
  GraphNode& findGraphNode(const std::string& name);

  // All nodes in creation order.
  const std::deque<GraphNode>& nodes() const { return nodes_; }
  int32_t maxLatency() const { return maxLatency_; }

 private:
  GraphNode& addNode(const std::string& name);
  // The node of a variable the source names at `at`; an unknown name ends
  // the run with that place.
  GraphNode& declaredNode(const std::string& name, const SourcePosition& at);
  // The name of a new operator or cast node, which the source needs at `at`.
  std::string nextSyntheticName(const SourcePosition& at);
  void buildAssignment(const TagList& tags, const TagPositions& positions, size_t at);
  void classify();
  void insertCasts();
  // Every node after its sources; a dependency cycle ends the run.
  std::vector<GraphNode*> dependencyOrder();
  void computeDepths(const std::vector<GraphNode*>& order);
  void computeDelays();

  std::FILE* out_;
  std::FILE* warnings_;
  std::deque<GraphNode> nodes_;                         // stable addresses for the links
  std::unordered_map<std::string, GraphNode*> byName_;  // the first node of each name
  std::string syntheticPrefix_ = "synth";
  int syntheticCount_ = 0;
  int32_t maxLatency_ = 0;
};

// Bits of the node's type: 8 Char, 16 Short, 32 Long and Float, 42 XFloat,
// 0 for types the datapath does not support.
int32_t typeWidth(const GraphNode& node);

// Nodes realised by library components rather than VHDL expressions.
bool isComponentOp(const GraphNode& node);

}  // namespace vexpr
