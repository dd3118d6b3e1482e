/*
 * Delays the outputs of named groups by chaining copy steps behind the steps that write them.
 * Updates are first recorded per group; augmentGroup then grows the model's page and redirects
 * each of them, so it must run before the model has storage.
 */
#include "simulation/delay_augmenter.h"

#include <climits>

#include "simulation/messages.h"
#include "simulation/operator_steps.h"

namespace simulation {

namespace {
const char kRestrictionSource[] = "simulation/delay_augmenter";
}  // namespace

DelayAugmenter& DelayAugmenter::operator=(const DelayAugmenter& o) {
  if (this != &o) {
    m_groups = o.m_groups;
    // An iterator into the other object's map would be of no use here, so the position restarts at
    // the end of the own map.
    m_position = m_groups.end();
  }
  return *this;
}

void DelayAugmenter::groupLastUpdate(const std::string& group, ExecStepNode* step) {
  m_groups[group].push_back(step);
}

void DelayAugmenter::augmentGroup(ExecutionModel* model, const std::string& group, int delay) {
  const std::vector<ExecStepNode*>& steps = m_groups[group];
  if (!SIMULATION_REQUIRE(model != nullptr, "model != nullptr", nullptr)) return;

  const long long added = static_cast<long long>(delay) + 1;
  OperatorInfo copy;
  for (ExecStepNode* update : steps) {
    if (!update) continue;
    // The model reports a negative delay; nothing is chained then.
    const int base = model->increasePageSize(added > INT_MAX ? INT_MAX : static_cast<int>(added));
    if (added <= 0 || added > INT_MAX) return;
    const int original = update->modifyOutput(0, base + delay);
    if (original == ExecStepNode::kNoLocation) continue;
    model->selectSegment(1);
    // orig <- base <- base + 1 <- ... <- base + delay, the update writing last.
    for (int i = 0; i <= delay; ++i) {
      // Reading each location before its own copy overwrites it makes the chain shift by one place
      // per cycle. With delay 2, base 100 and original 7, the copies are 7 from 100, 100 from 101
      // and 101 from 102.
      ExecStepNode* step = createExecStepId(copy, i == 0 ? original : base + i - 1, base + i);
      // The copies share the update's enable, so the whole chain holds still when the update does.
      if (update->isEnabled()) step->setEnable(update->getEnable());
      model->appendStep(step);
    }
  }
}

}  // namespace simulation
