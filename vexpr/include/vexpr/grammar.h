// The C grammar the parser runs, with the syntax-tree action and the trace
// text of every rule. Symbols are numbered as the tables use them: terminals
// are the token codes (0 end of input, 256 the error token), nonterminals
// follow from kFirstNonterminal on.
#pragma once

#include <string>
#include <vector>

#include "vexpr/scanner.h"

namespace vexpr {

constexpr int kNumTerminals = LAST_TOKEN_CODE + 1;
constexpr int kFirstNonterminal = kNumTerminals;

// How a reduction makes the syntax node of its left-hand symbol.
struct ValueSpec {
  enum class Kind { Null, Arg, Node };
  // What a node's text receives: nothing, the current token text cut to the
  // node's field, or the token text as a name, which has to fit the field.
  enum class Text { None, Copy, Name };

  Kind kind = Kind::Null;
  int arg = 0;  // Kind::Arg: position on the right-hand side, from 1
  const char* tag = "";
  Text text = Text::None;
  std::vector<ValueSpec> children;  // Kind::Node: none, or left and right
};

struct TraceSpec {
  enum class Kind { Silent, Fixed, EchoToken };
  Kind kind = Kind::Silent;
  const char* text = "";  // Fixed: the whole trace; EchoToken: the prefix
};

struct Rule {
  int lhs = 0;
  std::vector<int> rhs;
  ValueSpec value;
  TraceSpec trace;
  bool leavesRecovery = false;  // ends error recovery when reduced
  bool setsRoot = false;        // its value becomes the tree root
};

class Grammar {
 public:
  // The compiler's grammar: rule 0 is the start rule "$accept: translation_unit $end";
  // the actions inside four declaration rules are empty marker rules placed
  // just before the rule that holds them.
  static const Grammar& cGrammar();

  const std::vector<Rule>& rules() const { return rules_; }
  int numSymbols() const { return kFirstNonterminal + static_cast<int>(nonterminalNames_.size()); }
  int numNonterminals() const { return static_cast<int>(nonterminalNames_.size()); }
  static bool isTerminal(int symbol) { return symbol < kNumTerminals; }
  const std::string& nonterminalName(int symbol) const {
    return nonterminalNames_[symbol - kFirstNonterminal];
  }
  // Symbol number of a nonterminal by name, -1 when there is none.
  int nonterminal(const std::string& name) const;

 private:
  Grammar();
  int internNonterminal(const std::string& name);
  int symbolOf(const std::string& name);

  std::vector<Rule> rules_;
  std::vector<std::string> nonterminalNames_;
  int markers_ = 0;
};

}  // namespace vexpr
