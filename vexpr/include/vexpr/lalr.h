// LALR(1) parse tables for a Grammar, resolved as yacc-family generators do:
// a shift wins over a reduction, the earlier of two rules wins, and a state
// whose only action is one reduction reduces without reading a token.
#pragma once

#include <climits>
#include <vector>

#include "vexpr/grammar.h"

namespace vexpr {

struct ParseTables {
  // Action entries: 0 error, kAccept, a positive state to shift to, or
  // -(rule + 1) for a reduction.
  static constexpr int kError = 0;
  static constexpr int kAccept = INT_MAX;

  int numStates = 0;
  std::vector<int> actions;            // numStates x kNumTerminals
  std::vector<int> gotos;              // numStates x nonterminals, -1 for none
  std::vector<int> defaultReductions;  // per state: the rule, or -1
  int shiftReduceConflicts = 0;
  int reduceReduceConflicts = 0;
  int numNonterminals = 0;

  int action(int state, int terminal) const { return actions[state * kNumTerminals + terminal]; }
  int gotoState(int state, int nonterminal) const {
    return gotos[state * numNonterminals + (nonterminal - kFirstNonterminal)];
  }
};

ParseTables buildLalrTables(const Grammar& grammar);

// The tables of Grammar::cGrammar(), computed by buildLalrTables when the
// compiler was built.
const ParseTables& cParseTables();

}  // namespace vexpr
