// Adds whole cycles of delay to named groups of state updates while an
// execution model is being built: behind each registered update step a
// chain of copy steps in the final segment shifts the value by one location
// per cycle, on locations obtained by enlarging the model's pages.
#ifndef SIMULATION_DELAY_AUGMENTER_H
#define SIMULATION_DELAY_AUGMENTER_H

#include <map>
#include <string>
#include <vector>

#include "simulation/execution_model.h"

namespace simulation {

class DelayAugmenter {
 public:
  DelayAugmenter() : m_position(m_groups.end()) {}
  // A copy starts its iteration afresh with begin.
  DelayAugmenter(const DelayAugmenter& o) : m_groups(o.m_groups), m_position(m_groups.end()) {}
  DelayAugmenter& operator=(const DelayAugmenter& o);

  // The steps belong to the model, not to the augmenter.
  void groupLastUpdate(const std::string& group, ExecStepNode* step);

  // Visits each group once, in no defined order; groups registered while
  // iterating do not disturb the visit of the others.
  void begin() { m_position = m_groups.begin(); }
  bool done() const { return m_position == m_groups.end(); }
  void next() { ++m_position; }
  std::string currentGroup() const { return m_position->first; }

  // Delays every update of the group by `delay` further cycles. Runs before
  // the model's first page exists; an unknown name creates an empty group.
  void augmentGroup(ExecutionModel* model, const std::string& group, int delay);

 private:
  // Insertion never moves the position, unlike a hash map's rehash.
  typedef std::map<std::string, std::vector<ExecStepNode*>> Groups;

  Groups m_groups;
  Groups::iterator m_position;
};

}  // namespace simulation

#endif
