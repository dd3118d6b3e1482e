/*
 * Runs a table-driven shift-reduce parse over the scanner's tokens, builds a binary syntax tree
 * and turns that tree into flat lists or a printed dump. parseProgram drives three parallel stacks
 * of states, values and positions; push grows them together, and reduce has makeValue build a
 * rule's node before it pops the rule's symbols. Shifted tokens carry a null value, so a node
 * takes its text from the scanner's latest token while the reduction runs. A syntax error is
 * reported once, then the loop unwinds to a state that accepts the error token and goes on.
 */
#include "vexpr/parser.h"

#include <cinttypes>

#include "vexpr/error.h"

namespace vexpr {

namespace {

// Preorder walk without recursion: list-shaped trees (statement lists,
// chains of operators) grow as deep as the program is long.
template <class Visit>
void preorder(const SyntaxNode* root, Visit visit) {
  std::vector<const SyntaxNode*> pending;
  if (root) pending.push_back(root);
  while (!pending.empty()) {
    const SyntaxNode* node = pending.back();
    pending.pop_back();
    visit(*node);
    // The node pushed last comes out first, so the right child goes in before the left to have the
    // left subtree visited whole before it.
    if (node->right) pending.push_back(node->right);
    if (node->left) pending.push_back(node->left);
  }
}

// Calls item(node, text) for each item of the tag list but the closing one.
template <class Item>
void flatten(const SyntaxNode* root, Item item) {
  // A node yields its tag, then its text, and skips whichever is empty. The symbol table relies on
  // this order when it reads a name from the item after "T:IDENTIFIER".
  preorder(root, [&](const SyntaxNode& node) {
    if (node.tag[0] != '\0') item(node, std::string(node.tag));
    if (!node.text.empty()) item(node, node.text);
  });
}

}  // namespace

// The tables refer to rules by index, so they must have been built from this same grammar.
Parser::Parser(Scanner& scanner, std::FILE* trace, std::FILE* errors)
    : scanner_(scanner),
      trace_(trace),
      errorOut_(errors),
      grammar_(Grammar::cGrammar()),
      tables_(cParseTables()) {}

void Parser::reportParseError(const char* message) {
  // A byte beyond printable ASCII by its value: alone, it is no character.
  std::string shown;
  for (const char c : scanner_.tokenText()) {
    // Without the cast a byte such as 0xE9 could be negative where char is signed, and would print
    // as more than two hex digits.
    const auto byte = static_cast<unsigned char>(c);
    shown += byte >= 0x20 && byte < 0x7f ? std::string(1, c) : formatText("\\x%02X", byte);
  }
  std::fprintf(errorOut_, "line %" PRId32 " error %s at %s\n", scanner_.line(), message,
               shown.c_str());
}

void Parser::explainSyntaxError(int token) {
  const SourcePosition at = scanner_.position();
  const auto print = [&](const std::string& what) {
    std::fprintf(errorOut_, "%s: %s\n", placeText(at).c_str(), what.c_str());
  };
  // A NUL byte has the same code as the end of input. Only atEnd() tells them apart; a NUL byte
  // falls through to the control character message.
  if (token == END_OF_INPUT && scanner_.atEnd()) {
    print(shifted_ ? "the program ends before its last declaration or function is complete"
                   : "the program holds no declaration or function; it takes C declarations "
                     "and functions whose bodies declare variables and assign expressions of "
                     "them, such as void f() { long a, b, y; y = a * b; }");
  } else if (token >= 0x80 && token < 256) {
    print(formatText("the byte 0x%02X is not ASCII; a program is ASCII text", token));
  } else if (token < 0x20 || token == 0x7f) {
    print(
        formatText("the control character 0x%02X stands where C takes none; blanks, tabs and "
                   "line breaks separate the tokens",
                   token));
  }
}

// Traces that begin with N are silent.
void Parser::printTrace(const char* text) {
  if (text[0] != 'N') std::fputs(text, trace_);
}

SyntaxNode* Parser::makeValue(const ValueSpec& spec, SyntaxNode* const* values,
                              const SourcePosition& at) {
  switch (spec.kind) {
    case ValueSpec::Kind::Null:
      return nullptr;
    case ValueSpec::Kind::Arg:
      // Operands count from 1, as yacc's $1 does: arg 2 reads values[1].
      return values[spec.arg - 1];
    case ValueSpec::Kind::Node:
      break;
  }
  // Tree links are plain pointers into nodes_, and node is held across the recursive calls that
  // append more, so growth must not move existing elements.
  nodes_.emplace_back();
  SyntaxNode* node = &nodes_.back();
  node->tag = spec.tag;
  node->at = at;
  const std::string& text = scanner_.tokenText();
  if (spec.text == ValueSpec::Text::Name && text.size() > SyntaxNode::kTextLimit) {
    // Cutting would silently merge names that share their first characters.
    throw FatalError(formatText("Error: name %s is longer than %zu characters\n", text.c_str(),
                                SyntaxNode::kTextLimit));
  }
  // Names that reach this point fit the limit; text of the other kinds is cut to it.
  if (spec.text != ValueSpec::Text::None) node->text = text.substr(0, SyntaxNode::kTextLimit);
  if (!spec.children.empty()) {
    node->left = makeValue(spec.children[0], values, at);
    node->right = makeValue(spec.children[1], values, at);
  }
  return node;
}

// False means the stack is full and nothing was pushed; the caller must then end the parse.
bool Parser::push(int state, SyntaxNode* value, const SourcePosition& at) {
  if (states_.size() >= kStackLimit) {
    reportParseError("pcyacc internal stack overflow");
    std::fprintf(errorOut_,
                 "%s: the program nests deeper than the parser's stack of %zu entries holds; "
                 "each parenthesis still open takes an entry, and each operator before it two "
                 "more\n",
                 placeText(scanner_.position()).c_str(), kStackLimit);
    ++errors_;
    return false;
  }
  states_.push_back(state);
  values_.push_back(value);
  positions_.push_back(at);
  return true;
}

// The first token of the rule's own, else where its first symbol starts; an
// empty rule is at the token read last.
SourcePosition Parser::ruleStart(const Rule& rule) const {
  // The rule's symbols are the topmost entries, so this must run before they are popped. For an
  // operator rule over "a + b" starting in column 1, the position found is column 3, that of the
  // plus.
  const size_t first = positions_.size() - rule.rhs.size();
  for (size_t k = 0; k < rule.rhs.size(); ++k) {
    if (Grammar::isTerminal(rule.rhs[k])) return positions_[first + k];
  }
  return rule.rhs.empty() ? scanner_.position() : positions_[first];
}

bool Parser::reduce(int ruleIndex) {
  const Rule& rule = grammar_.rules()[ruleIndex];
  switch (rule.trace.kind) {
    case TraceSpec::Kind::Silent:
      break;
    case TraceSpec::Kind::Fixed:
      printTrace(rule.trace.text);
      break;
    case TraceSpec::Kind::EchoToken:
      printTrace(rule.trace.text);
      printTrace(scanner_.tokenText().c_str());
      printTrace("\n");
      break;
  }
  const size_t length = rule.rhs.size();
  // This points into values_, so makeValue has to use it before the stack shrinks. An empty rule
  // has no operands and pops nothing.
  SyntaxNode* const* operands = values_.data() + (values_.size() - length);
  const SourcePosition at = ruleStart(rule);
  SyntaxNode* value = makeValue(rule.value, operands, at);
  if (rule.setsRoot) root_ = value;
  if (rule.leavesRecovery) recovering_ = 0;
  states_.resize(states_.size() - length);
  values_.resize(values_.size() - length);
  positions_.resize(positions_.size() - length);
  // The goto starts from the state uncovered by the pops, not from the one in which the rule was
  // recognised.
  const int target = tables_.gotoState(states_.back(), rule.lhs);
  return push(target, value, at);
}

// Returns 0 on acceptance, even after errors it recovered from, which errors_ counts, and 1 when
// it gives up.
int Parser::parseProgram() {
  states_.assign(1, 0);
  values_.assign(1, nullptr);
  positions_.assign(1, SourcePosition{});
  recovering_ = 0;
  int lookahead = -1;
  for (;;) {
    const int state = states_.back();
    // Reducing before the next token is read keeps the scanner's text on the token just shifted,
    // which makeValue may copy into the node.
    if (tables_.defaultReductions[state] >= 0) {
      if (!reduce(tables_.defaultReductions[state])) return 1;
      continue;
    }
    if (lookahead < 0) lookahead = scanner_.scanToken();
    // A positive action shifts to that state, a negative one reduces, and 0 is an error. Rule
    // numbers are offset by one to keep rule 0 apart from an error: -1 is rule 0, -5 is rule 4.
    const int action = tables_.action(state, lookahead);
    if (action == ParseTables::kAccept) return 0;
    if (action > 0) {
      if (!push(action, nullptr, scanner_.position())) return 1;
      shifted_ = true;
      lookahead = -1;
      if (recovering_ > 0) --recovering_;
      continue;
    }
    if (action < 0) {
      if (!reduce(-action - 1)) return 1;
      continue;
    }
    // Errors stay silent until three tokens have been shifted since the last one, so one mistake
    // does not set off a run of messages.
    if (recovering_ == 0) {
      reportParseError("syntax error");
      explainSyntaxError(lookahead);
      ++errors_;
    }
    // A count still at 3 means nothing was shifted since recovery began, so the same token would
    // fail again and is dropped instead.
    if (recovering_ < 3) {
      // Pop states until one can shift the error token.
      recovering_ = 3;
      for (;;) {
        const int target = tables_.action(states_.back(), ERROR_TOKEN);
        if (target > 0 && target != ParseTables::kAccept) {
          if (!push(target, nullptr, scanner_.position())) return 1;
          break;
        }
        // The bottom entry stays; if even it cannot shift the error token, the parse ends.
        if (states_.size() <= 1) return 1;
        states_.pop_back();
        values_.pop_back();
        positions_.pop_back();
      }
    } else {
      // Discard the token; the end of input cannot be discarded.
      if (lookahead == END_OF_INPUT) return 1;
      lookahead = -1;
    }
  }
}

TagList flattenTree(const SyntaxNode* root) {
  TagList tags;
  flatten(root, [&](const SyntaxNode&, std::string text) { tags.push_back(std::move(text)); });
  tags.emplace_back();
  return tags;
}

// Walks exactly as flattenTree does, closing item included, so index i in both lists is the same
// item.
TagPositions flattenPositions(const SyntaxNode* root) {
  TagPositions positions;
  flatten(root, [&](const SyntaxNode& node, const std::string&) { positions.push_back(node.at); });
  positions.emplace_back();
  return positions;
}

// Counts every node from 0, even one with neither tag nor text, so the numbers are not indexes
// into the tag list.
void dumpTree(const SyntaxNode* root, std::FILE* out) {
  int32_t counter = 0;
  preorder(root, [&](const SyntaxNode& node) {
    std::fprintf(out, "node %" PRId32 ":   ", counter);
    std::fprintf(out, "%s ", node.tag);
    std::fprintf(out, "%s\n", node.text.c_str());
    ++counter;
  });
}

}  // namespace vexpr
