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
    if (node->right) pending.push_back(node->right);
    if (node->left) pending.push_back(node->left);
  }
}

}  // namespace

Parser::Parser(Scanner& scanner, std::FILE* trace, std::FILE* errors)
    : scanner_(scanner),
      trace_(trace),
      errorOut_(errors),
      grammar_(Grammar::cGrammar()),
      tables_(cParseTables()) {}

void Parser::reportParseError(const char* message) {
  std::fprintf(errorOut_, "line %" PRId32 " error %s at %s\n", scanner_.line(), message,
               scanner_.tokenText().c_str());
}

// Traces that begin with N are silent.
void Parser::printTrace(const char* text) {
  if (text[0] != 'N') std::fputs(text, trace_);
}

SyntaxNode* Parser::makeValue(const ValueSpec& spec, SyntaxNode* const* values) {
  switch (spec.kind) {
    case ValueSpec::Kind::Null:
      return nullptr;
    case ValueSpec::Kind::Arg:
      return values[spec.arg - 1];
    case ValueSpec::Kind::Node:
      break;
  }
  nodes_.emplace_back();
  SyntaxNode* node = &nodes_.back();
  node->tag = spec.tag;
  const std::string& text = scanner_.tokenText();
  if (spec.text == ValueSpec::Text::Name && text.size() > SyntaxNode::kTextLimit) {
    // Cutting would silently merge names that share their first characters.
    throw FatalError(formatText("Error: name %s is longer than %zu characters\n", text.c_str(),
                                SyntaxNode::kTextLimit));
  }
  if (spec.text != ValueSpec::Text::None) node->text = text.substr(0, SyntaxNode::kTextLimit);
  if (!spec.children.empty()) {
    node->left = makeValue(spec.children[0], values);
    node->right = makeValue(spec.children[1], values);
  }
  return node;
}

bool Parser::push(int state, SyntaxNode* value) {
  if (states_.size() >= kStackLimit) {
    reportParseError("pcyacc internal stack overflow");
    ++errors_;
    return false;
  }
  states_.push_back(state);
  values_.push_back(value);
  return true;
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
  SyntaxNode* const* operands = values_.data() + (values_.size() - length);
  SyntaxNode* value = makeValue(rule.value, operands);
  if (rule.setsRoot) root_ = value;
  if (rule.leavesRecovery) recovering_ = 0;
  states_.resize(states_.size() - length);
  values_.resize(values_.size() - length);
  const int target = tables_.gotoState(states_.back(), rule.lhs);
  return push(target, value);
}

int Parser::parseProgram() {
  states_.assign(1, 0);
  values_.assign(1, nullptr);
  recovering_ = 0;
  int lookahead = -1;
  for (;;) {
    const int state = states_.back();
    if (tables_.defaultReductions[state] >= 0) {
      if (!reduce(tables_.defaultReductions[state])) return 1;
      continue;
    }
    if (lookahead < 0) lookahead = scanner_.scanToken();
    const int action = tables_.action(state, lookahead);
    if (action == ParseTables::kAccept) return 0;
    if (action > 0) {
      if (!push(action, nullptr)) return 1;
      lookahead = -1;
      if (recovering_ > 0) --recovering_;
      continue;
    }
    if (action < 0) {
      if (!reduce(-action - 1)) return 1;
      continue;
    }
    if (recovering_ == 0) {
      reportParseError("syntax error");
      ++errors_;
    }
    if (recovering_ < 3) {
      // Pop states until one can shift the error token.
      recovering_ = 3;
      for (;;) {
        const int target = tables_.action(states_.back(), ERROR_TOKEN);
        if (target > 0 && target != ParseTables::kAccept) {
          if (!push(target, nullptr)) return 1;
          break;
        }
        if (states_.size() <= 1) return 1;
        states_.pop_back();
        values_.pop_back();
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
  preorder(root, [&](const SyntaxNode& node) {
    if (node.tag[0] != '\0') tags.emplace_back(node.tag);
    if (!node.text.empty()) tags.push_back(node.text);
  });
  tags.emplace_back();
  return tags;
}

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
