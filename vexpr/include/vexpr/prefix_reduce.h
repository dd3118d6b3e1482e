// Folding of prefix (operator-first) entry sequences, shared by the
// initializer evaluation and the assignment graphs: a cursor walks the
// entries cyclically and folds "operator operand operand" where it stands.
#pragma once

#include <cstddef>
#include <vector>

namespace vexpr {

// Folds `entries` until one is left, `passLimit` passes have run (< 0: no
// limit), or a whole round of the cursor folded nothing, which only a
// sequence that is no prefix expression allows. `fold(op, second, third)`
// returns the operand that replaces the three; `afterPass(entries)` runs after
// every pass. Returns true when one entry is left.
template <class Entry, class IsOperator, class Fold, class AfterPass>
bool reducePrefix(std::vector<Entry>& entries, int passLimit, IsOperator isOperator, Fold fold,
                  AfterPass afterPass) {
  size_t cursor = 0;
  size_t idlePasses = 0;
  for (int pass = 0; entries.size() > 1 && (passLimit < 0 || pass < passLimit); ++pass) {
    bool folded = false;
    if (cursor + 2 < entries.size() && isOperator(entries[cursor]) &&
        !isOperator(entries[cursor + 1]) && !isOperator(entries[cursor + 2])) {
      Entry operand = fold(entries[cursor], entries[cursor + 1], entries[cursor + 2]);
      entries[cursor] = std::move(operand);
      entries.erase(entries.begin() + cursor + 1, entries.begin() + cursor + 3);
      folded = true;
    }
    if (cursor == entries.size() || ++cursor == entries.size()) cursor = 0;
    afterPass(entries);
    idlePasses = folded ? 0 : idlePasses + 1;
    if (idlePasses >= entries.size()) break;
  }
  return entries.size() == 1 && !isOperator(entries[0]);
}

}  // namespace vexpr
