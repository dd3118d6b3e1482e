/*
 * Builds the LALR(1) tables in three stages that share the builder's state list: LR(0) states
 * first, then lookaheads for their kernel items, then the action, goto and default-reduction
 * tables. The constructor prepares FIRST and nullable information, which the lookahead stages rely
 * on. Lookaheads are found without building LR(1) states: a marker bit sent through each kernel
 * item's closure shows which lookaheads arise on the spot and which are passed on from state to
 * state. Conflicts are settled and counted while the tables are filled.
 */
#include "vexpr/lalr.h"

#include <algorithm>
#include <bitset>
#include <map>
#include <utility>

namespace vexpr {

namespace {

// Lookahead sets: one bit per terminal and one for the propagation marker.
constexpr int kPropagate = kNumTerminals;
using Lookaheads = std::bitset<kNumTerminals + 1>;

// A rule with a position in its right-hand side; dot 0 stands before the first symbol, dot equal
// to the length means the rule is complete. The ordering keeps kernels sorted, so that equal
// kernels compare equal and can be searched by bisection.
struct Item {
  int rule;
  int dot;
  bool operator<(const Item& o) const { return rule != o.rule ? rule < o.rule : dot < o.dot; }
  bool operator==(const Item& o) const { return rule == o.rule && dot == o.dot; }
};

// Keeps references into the grammar, which must outlive the builder; the tables it returns hold no
// such references.
class LalrBuilder {
 public:
  explicit LalrBuilder(const Grammar& grammar) : g_(grammar), rules_(grammar.rules()) {
    rulesOf_.resize(g_.numNonterminals());
    // Rules enter each list in ascending number, so closures are expanded in grammar order.
    for (size_t r = 0; r < rules_.size(); ++r) {
      rulesOf_[rules_[r].lhs - kFirstNonterminal].push_back(static_cast<int>(r));
    }
    computeFirstSets();
  }

  // The order is fixed: lookaheads are stored per kernel item of finished states, and reductions
  // need the final lookaheads. states_ is only appended to, so one builder serves one build.
  ParseTables build() {
    buildLr0States();
    computeKernelLookaheads();
    return fillTables();
  }

 private:
  struct State {
    std::vector<Item> kernel;
    std::map<int, int> transitions;  // symbol -> state
    std::vector<Lookaheads> kernelLookaheads;
  };

  // Returns -1 for a complete item; callers test for a negative value before using the symbol as
  // an index.
  int symbolAfterDot(const Item& item) const {
    const Rule& rule = rules_[item.rule];
    return item.dot < static_cast<int>(rule.rhs.size()) ? rule.rhs[item.dot] : -1;
  }

  // Repeats over all rules until neither set grows, because a rule may use nonterminals whose sets
  // are still incomplete. A right-hand side is read up to its first symbol not known to be
  // nullable; an empty one makes its left-hand symbol nullable at once.
  void computeFirstSets() {
    const int n = g_.numNonterminals();
    first_.assign(n, Lookaheads());
    nullable_.assign(n, false);
    for (bool changed = true; changed;) {
      changed = false;
      for (const Rule& rule : rules_) {
        const int lhs = rule.lhs - kFirstNonterminal;
        Lookaheads before = first_[lhs];
        bool allNullable = true;
        for (int symbol : rule.rhs) {
          if (Grammar::isTerminal(symbol)) {
            first_[lhs].set(symbol);
            allNullable = false;
            break;
          }
          first_[lhs] |= first_[symbol - kFirstNonterminal];
          if (!nullable_[symbol - kFirstNonterminal]) {
            allNullable = false;
            break;
          }
        }
        // Becoming nullable forces another pass even if FIRST did not change, since rules using
        // this symbol must now look past it.
        if (allNullable && !nullable_[lhs]) {
          nullable_[lhs] = true;
          changed = true;
        }
        if (first_[lhs] != before) changed = true;
      }
    }
  }

  // FIRST of rhs[from..] of `rule` followed by `tail`.
  Lookaheads firstOf(const Rule& rule, size_t from, const Lookaheads& tail) const {
    // With from at the end of the right-hand side, or only nullable symbols after it, the tail is
    // included; the marker bit in a tail travels the same way.
    Lookaheads result;
    for (size_t i = from; i < rule.rhs.size(); ++i) {
      const int symbol = rule.rhs[i];
      if (Grammar::isTerminal(symbol)) {
        result.set(symbol);
        return result;
      }
      result |= first_[symbol - kFirstNonterminal];
      if (!nullable_[symbol - kFirstNonterminal]) return result;
    }
    return result | tail;
  }

  // LR(0) closure: the kernel followed by the rules added at dot 0.
  std::vector<Item> closure(const std::vector<Item>& kernel) const {
    std::vector<Item> items = kernel;
    std::vector<bool> added(rules_.size(), false);
    for (size_t i = 0; i < items.size(); ++i) {
      const int symbol = symbolAfterDot(items[i]);
      if (symbol < 0 || Grammar::isTerminal(symbol)) continue;
      for (int r : rulesOf_[symbol - kFirstNonterminal]) {
        if (!added[r]) {
          added[r] = true;
          items.push_back({r, 0});
        }
      }
    }
    return items;
  }

  // LR(1) closure of kernel items with their lookaheads: per rule, the
  // lookaheads of its dot-0 item (bit kPropagate carries the marker).
  std::vector<Lookaheads> closureLookaheads(const std::vector<Item>& kernel,
                                            const std::vector<Lookaheads>& lookaheads,
                                            std::vector<bool>* present) const {
    std::vector<Lookaheads> ruleLookaheads(rules_.size());
    present->assign(rules_.size(), false);
    std::vector<std::pair<Item, Lookaheads>> work;
    for (size_t k = 0; k < kernel.size(); ++k) work.push_back({kernel[k], lookaheads[k]});
    while (!work.empty()) {
      // Copied, not referenced: the entry is popped at once and the pushes below may reallocate
      // the list.
      const auto [item, la] = work.back();
      work.pop_back();
      const int symbol = symbolAfterDot(item);
      if (symbol < 0 || Grammar::isTerminal(symbol)) continue;
      const Lookaheads spawned = firstOf(rules_[item.rule], item.dot + 1, la);
      for (int r : rulesOf_[symbol - kFirstNonterminal]) {
        const Lookaheads merged = ruleLookaheads[r] | spawned;
        // The presence test matters when the spawned set is empty: the rule must still be recorded
        // and expanded once. After that it is queued again only when its set grows, which ends the
        // loop even for recursive rules.
        if ((*present)[r] && merged == ruleLookaheads[r]) continue;
        (*present)[r] = true;
        ruleLookaheads[r] = merged;
        work.push_back({{r, 0}, merged});
      }
    }
    return ruleLookaheads;
  }

  // The list grows while it is walked, so states are reached by index and no reference is held
  // across push_back. Targets have kernels with the dot at 1 or more, so none equals the start
  // kernel; state 0 is never a target and 0 stays free to mean an error entry.
  void buildLr0States() {
    std::map<std::vector<Item>, int> index;
    states_.push_back({{{0, 0}}, {}, {}});
    index[states_[0].kernel] = 0;
    for (size_t s = 0; s < states_.size(); ++s) {
      std::map<int, std::vector<Item>> next;
      for (const Item& item : closure(states_[s].kernel)) {
        const int symbol = symbolAfterDot(item);
        if (symbol >= 0) next[symbol].push_back({item.rule, item.dot + 1});
      }
      for (auto& [symbol, kernel] : next) {
        // Sorting makes the kernel a canonical key for the index and meets the precondition of
        // kernelIndex.
        std::sort(kernel.begin(), kernel.end());
        auto found = index.find(kernel);
        int target;
        if (found == index.end()) {
          target = static_cast<int>(states_.size());
          index[kernel] = target;
          states_.push_back({kernel, {}, {}});
        } else {
          target = found->second;
        }
        states_[s].transitions[symbol] = target;
      }
    }
  }

  // Expects an item that is in the kernel; the bisection does not check for a miss.
  int kernelIndex(const State& state, const Item& item) const {
    return static_cast<int>(std::lower_bound(state.kernel.begin(), state.kernel.end(), item) -
                            state.kernel.begin());
  }

  // Spontaneous lookaheads and propagation links, then propagation to a
  // fixed point (the classic LALR construction from LR(0) kernels).
  void computeKernelLookaheads() {
    struct Link {
      int fromState, fromItem, toState, toItem;
    };
    std::vector<Link> links;
    for (State& state : states_) state.kernelLookaheads.assign(state.kernel.size(), Lookaheads());

    for (size_t s = 0; s < states_.size(); ++s) {
      const State& state = states_[s];
      for (size_t k = 0; k < state.kernel.size(); ++k) {
        Lookaheads marker;
        marker.set(kPropagate);
        std::vector<bool> present;
        const std::vector<Lookaheads> ruleLa =
            closureLookaheads({state.kernel[k]}, {marker}, &present);
        auto record = [&](const Item& item, const Lookaheads& la) {
          const int symbol = symbolAfterDot(item);
          if (symbol < 0) return;
          const int target = state.transitions.at(symbol);
          const int targetItem = kernelIndex(states_[target], {item.rule, item.dot + 1});
          Lookaheads spontaneous = la;
          spontaneous.reset(kPropagate);
          states_[target].kernelLookaheads[targetItem] |= spontaneous;
          if (la.test(kPropagate)) {
            links.push_back({static_cast<int>(s), static_cast<int>(k), target, targetItem});
          }
        };
        // The kernel item itself hands all its lookaheads to its advanced form, hence the bare
        // marker: a link and nothing spontaneous.
        record(state.kernel[k], marker);
        for (size_t r = 0; r < rules_.size(); ++r) {
          if (present[r]) record({static_cast<int>(r), 0}, ruleLa[r]);
        }
      }
    }
    // Sets only gain bits, so the passes end; cycles among the links are harmless.
    for (bool changed = true; changed;) {
      changed = false;
      for (const Link& link : links) {
        Lookaheads& to = states_[link.toState].kernelLookaheads[link.toItem];
        const Lookaheads merged = to | states_[link.fromState].kernelLookaheads[link.fromItem];
        if (merged != to) {
          to = merged;
          changed = true;
        }
      }
    }
  }

  ParseTables fillTables() {
    ParseTables t;
    t.numStates = static_cast<int>(states_.size());
    t.numNonterminals = g_.numNonterminals();
    t.actions.assign(states_.size() * kNumTerminals, ParseTables::kError);
    t.gotos.assign(states_.size() * t.numNonterminals, -1);
    t.defaultReductions.assign(states_.size(), -1);

    for (size_t s = 0; s < states_.size(); ++s) {
      const State& state = states_[s];
      int* row = &t.actions[s * kNumTerminals];
      bool shifts = false;
      for (const auto& [symbol, target] : state.transitions) {
        if (Grammar::isTerminal(symbol)) {
          // Shifting the end of input is acceptance, so the target state is never entered through
          // this entry. As kAccept is positive, it also wins over reductions like a shift.
          row[symbol] = symbol == END_OF_INPUT ? ParseTables::kAccept : target;
          shifts = true;
        } else {
          t.gotos[s * t.numNonterminals + (symbol - kFirstNonterminal)] = target;
        }
      }

      // Runs after the shifts are in the row, which lets a positive entry mean a shift that wins.
      // Conflicts are counted per terminal. If rule 4 holds an entry as -5 and rule 2 claims it
      // too, -entry - 1 gives 4, the minimum is 2 and the entry becomes -3.
      auto reduce = [&](int rule, const Lookaheads& la) {
        for (int a = 0; a < kNumTerminals; ++a) {
          if (!la.test(a)) continue;
          int& entry = row[a];
          if (entry == ParseTables::kError) {
            entry = -(rule + 1);
          } else if (entry > 0) {
            ++t.shiftReduceConflicts;  // the shift stays
          } else {
            ++t.reduceReduceConflicts;
            entry = -(std::min(rule, -entry - 1) + 1);
          }
        }
      };
      for (size_t k = 0; k < state.kernel.size(); ++k) {
        if (symbolAfterDot(state.kernel[k]) < 0)
          reduce(state.kernel[k].rule, state.kernelLookaheads[k]);
      }
      // Empty rules are complete at dot 0 and so are not kernel items; their lookaheads come from
      // a closure run with the final kernel sets.
      std::vector<bool> present;
      const std::vector<Lookaheads> ruleLa =
          closureLookaheads(state.kernel, state.kernelLookaheads, &present);
      for (size_t r = 0; r < rules_.size(); ++r) {
        if (present[r] && rules_[r].rhs.empty()) reduce(static_cast<int>(r), ruleLa[r]);
      }

      // A state that cannot shift and reduces by one rule only does so
      // without a look at the next token; reductions on the error token
      // never happen and do not count.
      if (shifts) continue;
      // -1 means no reduction seen yet, -2 that two different rules occur, which also stops the
      // loop.
      int sole = -1;
      for (int a = 0; a < kNumTerminals && sole != -2; ++a) {
        const int entry = row[a];
        if (entry >= 0 || a == ERROR_TOKEN) continue;
        const int rule = -entry - 1;
        sole = (sole == -1 || sole == rule) ? rule : -2;
      }
      if (sole >= 0) t.defaultReductions[s] = sole;
    }
    return t;
  }

  const Grammar& g_;
  const std::vector<Rule>& rules_;
  std::vector<std::vector<int>> rulesOf_;
  std::vector<Lookaheads> first_;
  std::vector<bool> nullable_;
  std::vector<State> states_;
};

}  // namespace

ParseTables buildLalrTables(const Grammar& grammar) { return LalrBuilder(grammar).build(); }

}  // namespace vexpr
