/*
 * Turns the tag list of a parsed program into a dataflow graph of variables, operators and type
 * conversions, then schedules it as a pipeline. Declared variables become nodes first; the
 * assignments then add operator nodes, with links kept both ways through sources and sinks. Once
 * the last statement is in, nodes are classed as inputs or outputs, types get their final names,
 * and casts are put on links whose ends differ in type. Only then are depths summed along the
 * sources and delays derived from them, since casts add latency of their own. Errors in the
 * program are thrown as FatalError, which abandons the build.
 */
#include "vexpr/graph.h"

#include <algorithm>
#include <cinttypes>
#include <unordered_map>

#include "vexpr/error.h"
#include "vexpr/prefix_reduce.h"

namespace vexpr {

namespace {

[[noreturn]] void fail(const std::string& text) { throw FatalError(text); }

// Operator kind of a tag-list item, 0 for any other item.
char operatorKind(const std::string& item) {
  static const std::pair<const char*, char> kOperators[] = {
      {"OP:*", '*'},  {"OP:+", '+'},   {"OP:-", '-'},   {"OP:<<", '<'},
      {"OP:>>", '>'}, {"OP:a&b", '&'}, {"OP:a^b", '^'}, {"OP:a|b", '|'}};
  for (const auto& [tag, kind] : kOperators) {
    if (item == tag) return kind;
  }
  return 0;
}

bool isOperatorKind(char kind) { return std::string("*+-<>&^|").find(kind) != std::string::npos; }

// Letter of a type in cast codes; the declarations give every variable one
// of these types.
char castLetter(const std::string& type) {
  // Compares against the names insertCasts gives, not the "T:Type_" forms held before it. "Float"
  // has no test of its own and takes the final 'f'.
  if (type == "Char") return 'c';
  if (type == "Short") return 's';
  if (type == "Long") return 'l';
  if (type == "XFloat") return 'x';
  return 'f';
}

// One entry of a right-hand side: an operator, or an operand named by a
// variable (node null until it is looked up) or made by an earlier fold.
struct Entry {
  char kind;  // operator kind, or 'N' for an operand
  std::string name;
  SourcePosition at;
  GraphNode* node = nullptr;
};

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool startsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// An item of a right-hand side that is no variable and none of the eight
// operators, as the source writes it; `next` is the item after it.
std::string unsupportedItem(const std::string& item, const std::string& next) {
  if (item == "T:INTEGER_CONSTANT") return "the integer constant " + next;
  if (item == "T:FLOAT_CONSTANT") return "the floating-point constant " + next;
  if (item == "T:CHARACTER_CONSTANT") return "the character constant " + next;
  // The cast, sizeof, conditional and unary tests must stay ahead of the general "OP:" branch,
  // which would otherwise take these items and report their raw tag text.
  if (item == "OP:cast") return "a cast";
  if (startsWith(item, "OP:Sizeof")) return "sizeof";
  if (item == "OP:?" || item == "OP:??") return "a conditional expression";
  if (item == "OP:unaryoperator castexpression" && startsWith(next, "UOP:"))
    return "the unary operator " + next.substr(4);
  if (startsWith(item, "OP:")) {
    // "OP:a<=b", "OP:++a": the operator without its operands' letters.
    std::string spelling = item.substr(3);
    // "OP:a<=b" becomes "a<=b", then "<=b", then "<="; "OP:++a" loses only its last letter and
    // gives "++". The size checks keep at least one character.
    if (spelling.size() > 1 && spelling.front() == 'a') spelling.erase(0, 1);
    if (spelling.size() > 1 && (spelling.back() == 'a' || spelling.back() == 'b'))
      spelling.pop_back();
    return "the operator " + spelling;
  }
  // The length test keeps out plain "T:=", which is three characters long; "T:+=" passes and is
  // reported as "+=".
  if (startsWith(item, "T:") && item.size() > 3 && item.back() == '=')
    return "the assignment operator " + item.substr(2);
  if (startsWith(item, "B:postfix_expression(")) return "a function call";
  if (item == "B:postfix_expression[expression]") return "an array element";
  if (item == "B:postfix_expression.identifier" || item == "B:postfix_expressionPTRidentifier")
    return "a member";
  if (item == "B:postfix_expression++" || item == "B:postfix_expression--")
    return "the operator " + item.substr(item.size() - 2);
  if (item == "B:expression,expression") return "the comma operator";
  if (item == "B:assignment_expression") return "an assignment";
  return "the construct " + item;
}

constexpr const char* kExpressionTakes =
    "an expression takes declared variables and the operators * + - << >> & ^ |";

}  // namespace

// Width in bits, known only for the names insertCasts assigns. Before that step a node still holds
// a form such as "T:Type_Long" and gets 0, as does any other type.
int32_t typeWidth(const GraphNode& node) {
  if (node.type == "Char") return 8;
  if (node.type == "Short") return 16;
  if (node.type == "Long" || node.type == "Float") return 32;
  if (node.type == "XFloat") return 42;
  return 0;
}

// Multiplications, shifts and casts count whatever their type; add, subtract and the bitwise
// operators count only on XFloat. Since insertCasts is what introduces XFloat, the answer is final
// only after it has run.
bool isComponentOp(const GraphNode& node) {
  switch (node.kind) {
    case '*':
    case '<':
    case '>':
    case 'X':
      return true;
    case '+':
    case '-':
    case '&':
    case '^':
    case '|':
      return node.type == "XFloat";
    default:
      return false;
  }
}

// The returned reference, the name index and the source and sink links all point into nodes_, and
// callers hold them while adding more nodes. The container must therefore never move its elements
// when it grows.
GraphNode& Graph::addNode(const std::string& name) {
  nodes_.emplace_back();
  nodes_.back().name = name;
  byName_.emplace(name, &nodes_.back());  // an existing entry is the earlier node
  return nodes_.back();
}

GraphNode& Graph::findGraphNode(const std::string& name) {
  const auto found = byName_.find(name);
  if (found == byName_.end())
    fail(formatText("Error: Graph 1: %s node not declared", name.c_str()));
  return *found->second;
}

// Tests the name before the lookup so that the error can give the place in the source, which
// findGraphNode does not know.
GraphNode& Graph::declaredNode(const std::string& name, const SourcePosition& at) {
  if (!byName_.count(name)) {
    fail(
        formatText("Error: Graph 1: %s node not declared: %s: a statement assigns and reads "
                   "declared variables only\n",
                   name.c_str(), placeText(at).c_str()));
  }
  return findGraphNode(name);
}

// Operators and casts draw on one counter, and only the prefix changes between them. After three
// operators the first cast is castx004. The limit is tested before the increment, so exactly
// kMaxSynthetic names can be given out.
std::string Graph::nextSyntheticName(const SourcePosition& at) {
  if (syntheticCount_ == kMaxSynthetic) {
    fail(
        formatText("Error: Graph 8: %s: the program needs more than %d operators and type "
                   "conversions; a program takes at most %d\n",
                   placeText(at).c_str(), kMaxSynthetic, kMaxSynthetic));
  }
  return formatText("%s%03d", syntheticPrefix_.c_str(), ++syntheticCount_);
}

void Graph::buildGraph(const SymbolTable& symbols, const TagList& tags,
                       const TagPositions& positions) {
  // Variables enter nodes_ before any operator. dependencyOrder relies on this to meet a cycle at
  // a variable, whose name and place mean something to the user.
  for (const SymbolEntry* entry : symbols.declared()) {
    GraphNode& node = addNode(entry->name);
    for (const std::string& type : *entry->types) {
      if (type == "T:Type_Unsigned")
        node.isUnsigned = true;
      else
        node.type = type;
    }
  }
  for (size_t at = 0; at < tags.size(); ++at) {
    if (tags[at] == "T:start_expr_stat") buildAssignment(tags, positions, at);
  }
  // The order of these steps is fixed: sinks are complete only after the last statement,
  // insertCasts needs the input and output kinds to choose Float or XFloat, depths need the casts'
  // latencies, and delays need the final depths.
  classify();
  insertCasts();
  computeDepths(dependencyOrder());
  computeDelays();
}

// `at` is the index of the start tag. positions runs parallel to tags, so an identifier's place is
// read at its "T:IDENTIFIER" tag, while its name is the item after that.
void Graph::buildAssignment(const TagList& tags, const TagPositions& positions, size_t at) {
  const size_t end = std::find(tags.begin() + at, tags.end(), "T:end_expr_stat") - tags.begin();
  size_t p = at + 1;
  while (p < end && tags[p] != "T:IDENTIFIER") ++p;
  if (p + 1 >= end) fail("Error: Graph 3: statement without a target variable\n");
  const std::string& targetName = tags[p + 1];
  const SourcePosition targetAt = positions[p];
  std::fprintf(out_, "ID %s\n", targetName.c_str());
  GraphNode& target = declaredNode(targetName, targetAt);
  p += 2;
  if (tags[p] == "B:=expression")
    ++p;
  else
    std::fputs("Conditional Expressions not supported now\n", warnings_);
  if (tags[p] == "T:=")
    ++p;
  else
    std::fputs("Only '=' Assignment operators supported\n", warnings_);

  std::vector<Entry> entries;
  // The bound includes `end` so that the closing tag is printed too before the loop breaks on it.
  for (; p <= end && p < tags.size(); ++p) {
    const std::string& item = tags[p];
    std::fprintf(out_, "%s\n", item.c_str());
    if (item == "T:end_expr_stat") break;
    if (item == "T:IDENTIFIER" && p + 1 < end) {
      entries.push_back({'N', tags[p + 1], positions[p]});
      ++p;
    } else if (const char kind = operatorKind(item)) {
      entries.push_back({kind, "", positions[p]});
    } else {
      fail(formatText("Error: Graph 4: %s: the expression for %s holds %s; %s\n",
                      placeText(positions[p]).c_str(), targetName.c_str(),
                      unsupportedItem(item, p + 1 < tags.size() ? tags[p + 1] : "").c_str(),
                      kExpressionTakes));
    }
    if (entries.size() > kMaxEntries) {
      fail(
          formatText("Error: Graph 5: %s: the expression for %s holds more than %zu variables "
                     "and operators; an expression takes at most %zu\n",
                     placeText(targetAt).c_str(), targetName.c_str(), kMaxEntries, kMaxEntries));
    }
  }
  for (const Entry& entry : entries) {
    std::fprintf(out_, "Type(%c) Name(%s) ", entry.kind, entry.name.c_str());
  }
  std::fputs("\n", out_);

  GraphNode* source = nullptr;
  // A lone variable needs no operator: the target becomes a register copy of it, kind 'D', taking
  // one cycle.
  if (entries.size() == 1 && entries[0].kind == 'N') {
    source = &declaredNode(entries[0].name, entries[0].at);
    target.kind = 'D';
    target.latency = 1;
    target.depth = 1;
  } else {
    if (entries.empty()) {
      fail(formatText("Error: Graph 6: no expression assigned to %s\n", targetName.c_str()));
    }
    // An operand made by an earlier fold carries its node and skips the name lookup. Going by name
    // could find a declared variable that happens to share the synthetic name, since the index
    // keeps the earlier node.
    auto resolve = [&](const Entry& e) -> GraphNode& {
      return e.node ? *e.node : declaredNode(e.name, e.at);
    };
    // Makes one operator node from an operator and its two operands, and returns the operand entry
    // that stands for the result in later folds.
    auto fold = [&](const Entry& op, const Entry& second, const Entry& third) {
      // The third entry becomes source1 and the second source2. Swapping them would reverse the
      // operands of `-`, `<<` and `>>`.
      GraphNode& in1 = resolve(third);
      GraphNode& in2 = resolve(second);
      const std::string name = nextSyntheticName(op.at);
      std::fprintf(out_, "%s ", name.c_str());
      GraphNode& node = addNode(name);
      node.kind = op.kind;
      node.at = op.at;
      node.source1 = &in1;
      node.source2 = &in2;
      in1.sinks.push_back(&node);
      in2.sinks.push_back(&node);
      // Runs from the widest type down and stops at the first that either operand has: Short with
      // Long gives Long, and Float with anything gives Float. If none matches, Char is left.
      for (const char* type : {"T:Type_Float", "T:Type_Long", "T:Type_Short", "T:Type_Char"}) {
        node.type = type;
        if (in1.type == type || in2.type == type) break;
      }
      // Depth starts at the node's own latency, and computeDepths only ever raises it. insertCasts
      // later sets both to 4 for floating-point add, subtract and shift.
      node.latency = node.depth = op.kind == '*' ? 3 : 1;
      std::fputs("collapse\n", out_);
      return Entry{'N', name, op.at, &node};
    };
    auto printRow = [&](const std::vector<Entry>& row) {
      for (const Entry& entry : row) {
        std::fprintf(out_, "XType(%c) Name(%s) ", entry.kind, entry.name.c_str());
      }
      std::fputs("\n", out_);
    };
    auto isOperator = [](const Entry& e) { return e.kind != 'N'; };
    if (!reducePrefix(entries, kPassLimit, isOperator, fold, printRow)) {
      fail(
          formatText("Error: Graph 7: %s: the expression for %s does not fold within %d passes; "
                     "a chain of up to ten operators written left to right does, and grouped "
                     "in parentheses, (a + b) + (c + d), a chain folds in fewer\n",
                     placeText(targetAt).c_str(), targetName.c_str(), kPassLimit));
    }
    // After a successful reduction the first entry is the result of the last fold, so its node is
    // set.
    source = entries[0].node;
    // A variable assigned again takes everything from the new expression.
    target.kind = 'N';
    target.latency = 0;
    target.depth = 0;
  }
  target.source1 = source;
  target.source2 = nullptr;
  target.at = targetAt;
  source->sinks.push_back(&target);
}

// Operator nodes have a sink from the fold or the assignment that uses them, so only variables can
// become 'O'. An output keeps the latency it had as 'N' or 'D', which computeDelays uses. A
// declared variable that is never assigned becomes 'I', even if nothing reads it.
void Graph::classify() {
  for (GraphNode& node : nodes_) {
    if (!node.source1 && !node.source2)
      node.kind = 'I';
    else if (node.sinks.empty())
      node.kind = 'O';
  }
}

// Works in two passes: the first settles the type names of the existing nodes, the second compares
// both ends of each link and splices a cast in where they differ. Only the type name is compared,
// so a signed and an unsigned Long are linked directly.
void Graph::insertCasts() {
  for (GraphNode& node : nodes_) {
    if (node.type == "T:Type_Long") {
      node.type = "Long";
    } else if (node.type == "T:Type_Short") {
      node.type = "Short";
    } else if (node.type == "T:Type_Char") {
      node.type = "Char";
    } else if (node.type == "T:Type_Float") {
      // Float keeps its 32-bit form only at inputs and outputs. Everything between them, variables
      // included, is XFloat, so a value passed from one statement to the next is not converted
      // back and forth.
      const bool port = node.kind == 'I' || node.kind == 'O';
      node.type = port ? "Float" : "XFloat";
      if (!port && std::string("+-<>").find(node.kind) != std::string::npos) {
        node.latency = node.depth = 4;
      }
    }
  }

  syntheticPrefix_ = "castx";
  // Indexing, since the casts appended here are visited as well.
  for (size_t i = 0; i < nodes_.size(); ++i) {
    GraphNode& from = nodes_[i];
    for (size_t k = 0; k < from.sinks.size(); ++k) {
      GraphNode* to = from.sinks[k];
      // A cast has the type of its only sink, so visiting it later stops here and adds nothing
      // more.
      if (from.type == to->type) continue;
      std::fprintf(out_, "xxx%s %s %s %s", from.name.c_str(), from.type.c_str(), to->name.c_str(),
                   to->type.c_str());
      const char fromLetter = castLetter(from.type);
      const char toLetter = castLetter(to->type);
      GraphNode& cast = addNode(nextSyntheticName(to->at));
      cast.type = to->type;
      cast.kind = 'X';
      cast.at = to->at;
      cast.source1 = &from;
      cast.sinks = {to};
      // For Float c = a + b, both inputs get an "ftox" cast of latency 1 and the sum an "xtof"
      // cast of latency 4. With inputs at depth 0, the sum is at 1 + 4 = 5 and c at 9.
      cast.latency = cast.depth = to->type == "Float" ? 4 : 1;
      cast.castCode = std::string(1, fromLetter) + "to" + toLetter;
      // Replaces one source at a time. In x * x the node is in x's sinks twice: the first cast
      // takes source1, which then no longer equals `from`, so the second cast takes source2.
      if (to->source1 == &from)
        to->source1 = &cast;
      else if (to->source2 == &from)
        to->source2 = &cast;
      from.sinks[k] = &cast;
      std::fprintf(out_, "***%s***   ", cast.castCode.c_str());
    }
  }
}

// Statements that make a variable depend on itself would raise the depths
// for ever; such a feedback loop has no pipelined form here.
std::vector<GraphNode*> Graph::dependencyOrder() {
  // kUnseen has to stay the first value, because looking up a node not yet in the map creates its
  // mark as zero.
  enum Mark { kUnseen, kOnPath, kDone };
  std::unordered_map<const GraphNode*, Mark> marks;
  std::vector<GraphNode*> order;
  order.reserve(nodes_.size());
  for (GraphNode& start : nodes_) {
    if (marks[&start] != kUnseen) continue;
    // Iterative depth-first walk along the sources; chains can be long. A
    // node is done, and joins the order, once both its sources are.
    std::vector<std::pair<GraphNode*, int>> path{{&start, 0}};
    marks[&start] = kOnPath;
    while (!path.empty()) {
      auto& [node, next] = path.back();
      GraphNode* source = next == 0 ? node->source1 : next == 1 ? node->source2 : nullptr;
      // `next` counts the sources already tried: 0 and 1 pick source1 and source2, and 2 means
      // both are finished. It is advanced before the null test, so a missing source cannot stall
      // the walk.
      if (next++ >= 2) {
        marks[node] = kDone;
        order.push_back(node);
        path.pop_back();
        continue;
      }
      if (!source) continue;
      Mark& mark = marks[source];
      if (mark == kOnPath) {
        // A cycle always runs through a variable, met first: the place of
        // its last assignment.
        fail(
            formatText("Error: Graph 10: %s: dependency cycle through %s; a variable's value "
                       "cannot depend on itself, directly or through other statements\n",
                       placeText(source->at).c_str(), source->name.c_str()));
      }
      if (mark == kUnseen) {
        mark = kOnPath;
        // Growing the path can move its entries and leave `node` and `next` dangling, so this has
        // to be the last step of the round.
        path.push_back({source, 0});
      }
    }
  }
  return order;
}

// Every source comes before its readers, so one pass settles every depth:
// the longest path to the node, latencies summed.
void Graph::computeDepths(const std::vector<GraphNode*>& order) {
  maxLatency_ = 0;
  int32_t changes = 0;
  for (GraphNode* node : order) {
    for (const GraphNode* source : {node->source1, node->source2}) {
      // The later of two sources wins: with sources at depths 3 and 0 and a latency of 1, the node
      // ends at 4. `changes` counts raises, so one node can add two.
      if (source && node->depth < source->depth + node->latency) {
        node->depth = source->depth + node->latency;
        ++changes;
      }
    }
    maxLatency_ = std::max(maxLatency_, node->depth);
  }
  std::fprintf(out_, "Balance Iterations 1 balances %" PRId32 "\n", changes);
}

// Finds how long values must wait so that both operands of an operator arrive together and the
// outputs line up with the deepest path. It expects the final depths.
void Graph::computeDelays() {
  for (GraphNode& node : nodes_) {
    if (node.source1 && node.source2) {
      for (GraphNode* source : {node.source1, node.source2}) {
        // The operator starts at its depth less its latency. In integer a * b + c with inputs at
        // depth 0, the product is ready at 3 and the sum at 4, so c has a slack of 4 - 1 - 0 = 3
        // and the product 0. A source with several readers keeps the largest slack.
        const int32_t slack = node.depth - node.latency - source->depth;
        if (slack != 0 && slack > source->delay) source->delay = slack;
      }
    }
    if (node.kind == 'O') {
      // An output is wired from its source's register: an output copied from
      // a variable keeps the latency of its copy, so the copy's register
      // stage joins the delay line.
      const int32_t lag = maxLatency_ - node.depth + node.latency;
      if (lag > 0) node.delay = lag;
    }
  }
}

// Prints links in a first pass and timing in a second, both in the order of nodes_, so the lines
// of the second match the nodes by position only. Outputs skip the sink list, as they have no
// sinks.
void Graph::dumpGraph() const {
  std::fputs("Start of Graph Linked List\n", out_);
  for (const GraphNode& node : nodes_) {
    std::fprintf(out_, "GRAPH NODE: %s %s\n", node.name.c_str(), node.type.c_str());
    auto nameOf = [](const GraphNode* n) { return n ? n->name.c_str() : ""; };
    if (node.kind == 'O') {
      std::fputs("Output Node\n", out_);
      std::fprintf(out_, "Source %s\n", nameOf(node.source1));
      continue;
    }
    if (node.kind == 'I') {
      std::fputs("Input Node\n", out_);
    } else if (node.kind == 'N' || node.kind == 'X') {
      std::fprintf(out_, "Internal Node : Source1 %s\n", nameOf(node.source1));
    } else if (node.kind == 'D') {
      std::fprintf(out_, "Shift Register : Source1 %s\n", nameOf(node.source1));
    } else if (isOperatorKind(node.kind)) {
      std::fprintf(out_, "Source1 %s Source2 %s\n", nameOf(node.source1), nameOf(node.source2));
    }
    for (size_t i = 0; i < node.sinks.size(); ++i) {
      std::fprintf(out_, "Sink %" PRId32 ": %s ", static_cast<int32_t>(i),
                   node.sinks[i]->name.c_str());
    }
    std::fputs("\n", out_);
  }
  for (const GraphNode& node : nodes_) {
    std::fprintf(out_, "Latency %" PRId32 " Depth %" PRId32 " Operation %c\n", node.latency,
                 node.depth, node.kind);
  }
  std::fputs("End of Graph Linked List\n", out_);
}

}  // namespace vexpr
