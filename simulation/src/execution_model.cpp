/*
 * Runs the steps of a simulation model over storage that is divided into pages, one per instance
 * path. Steps are gathered in segments, each tied to the set of input groups it waits for, and a
 * final segment ends the cycle. Segments are formed first, then the layout is set, then a page is
 * selected; after that executeSteps counts an access and runs whatever has become ready. For
 * speed, segments are translated into table programs, which are rebuilt when segments, steps or
 * locations change. Cycle counters per page and segment record how far each has come.
 */
#include "simulation/execution_model.h"

#include <algorithm>
#include <climits>
#include <string>

#include "ops_util.h"
#include "simulation/messages.h"
#include "simulation/pattern_steps.h"
#include "simulation/rounding_ops.h"

namespace simulation {

namespace {
const char kRestrictionSource[] = "simulation/execution_model";
}  // namespace

// Both counters are shared by all models and only count up, so a destroyed model's id is not
// handed out again.
int ExecutionModel::m_nextUniqueId = 0;
int ExecutionModel::m_nextUniqueSim = 0;

// The registries outlive static destruction, so models that are static
// objects of other libraries can still unregister.
std::unordered_map<const ExecutionModel*, int>& ExecutionModel::modelRegistry() {
  static auto* registry = new std::unordered_map<const ExecutionModel*, int>;
  return *registry;
}

std::unordered_map<std::string, std::uint32_t>& ExecutionModel::topPathIndex() {
  static auto* index = new std::unordered_map<std::string, std::uint32_t>;
  return *index;
}

// A page size of -1 means that no layout has been set; selectStoragePage and increasePageSize both
// check for that. Two segments per page are the first one and the final one.
ExecutionModel::ExecutionModel()
    : m_currentSegment(nullptr),
      m_sharedLocations(0),
      m_currentPage(0),
      m_pageBase(0),
      m_pageSize(-1),
      m_segmentsPerPage(2),
      m_pageCount(0),
      m_cycleAccurate(false),
      m_inputRef(&WideFixedType::legacy),
      m_scratchRef(&WideFixedType::legacy),
      m_outputRef(&WideFixedType::legacy),
      m_dumpFile(nullptr),
      m_dumpLevel(-1),
      m_runTablesValid(false),
      m_programsValid(false),
      m_programEdits(0) {
  // The first segment has no inputs and is there from the start, so selectSegment(0) and
  // appendStep have a target at once.
  m_segments.emplace_back();
  m_segments.front().index = 0;
  m_currentSegment = &m_segments.front();
  m_finalSegment.index = 1;
  modelRegistry()[this] = m_nextUniqueId++;
}

ExecutionModel::~ExecutionModel() { modelRegistry().erase(this); }

int ExecutionModel::getId() const {
  const auto& registry = modelRegistry();
  const auto it = registry.find(this);
  return it == registry.end() ? -1 : it->second;
}

bool ExecutionModel::stillExists(const ExecutionModel* model) {
  return modelRegistry().count(model) != 0;
}

void ExecutionModel::setStorageLayout(int pageSize, int sharedLocations) {
  // Counters and storage of existing pages are laid out for the old layout.
  if (!SIMULATION_REQUIRE(m_pageCount == 0 && pageSize >= 0 && sharedLocations >= 0,
                          "m_pageCount == 0 && pageSize >= 0 && sharedLocations >= 0",
                          "The storage layout is set once, before the first page"))
    return;
  m_pageSize = pageSize;
  m_sharedLocations = sharedLocations;
  // The start of a page depends on the page size and the number of shared locations, so it has to
  // be placed again when either changes.
  placePage(m_currentPage);
  m_segmentsPerPage = static_cast<int>(m_segments.size()) + 1;
  int index = 0;
  for (ExecSegment& s : m_segments) s.index = index++;
  // The final segment takes the last counter of a page: three ordinary segments have indexes 0 to
  // 2, the final one has 3, and a page has four counters.
  m_finalSegment.index = index;
  invalidateRunTables();
}

// Returns the old size, which is also the first of the new locations: a page of 100 grown by 3
// returns 100, and 100 to 102 are free for use. Storage must still be empty, because existing
// pages would otherwise lie at the wrong offsets.
int ExecutionModel::increasePageSize(int n) {
  const int old = m_pageSize;
  SIMULATION_REQUIRE(m_storage.size() == 0 && n > 0 && m_pageSize >= 0,
                     "m_storage.size() == 0 && n > 0 && m_pageSize >= 0", nullptr);
  // A returning handler gets the increase all the same, but never a
  // shrinking page.
  if (n <= 0) return old;
  const long long grown = static_cast<long long>(m_pageSize) + n;
  if (!SIMULATION_REQUIRE(grown <= INT_MAX, "m_pageSize + n <= INT_MAX",
                          "The page size would leave the range of a location"))
    return old;
  m_pageSize = static_cast<int>(grown);
  placePage(m_currentPage);
  return old;
}

// The value is only recorded here; resetPage copies it into a page when that page is next reset.
void ExecutionModel::locationResetValue(int location, const MPZ& value) {
  if (!SIMULATION_REQUIRE(location >= 0, "location >= 0", "Only paged locations have reset values"))
    return;
  const std::size_t i = static_cast<std::size_t>(location);
  if (m_resetValues.size() <= i) m_resetValues.resize(i + 1);
  m_resetValues[i] = value;
}

void ExecutionModel::setLocationInfo(std::uint32_t location, const LocationInfo& info) {
  if (m_locationInfo.size() <= location)
    m_locationInfo.resize(static_cast<std::size_t>(location) + 1);
  m_locationInfo[location] = info;
}

// Naming a group again replaces its locations but keeps the object, so pointers held in segment
// inputs still mean the same group. The tables must go, as they hold counters chosen by the old
// locations.
InOutLocations* ExecutionModel::nameInOutStorage(const std::string& name,
                                                 const std::vector<int>& locations) {
  InOutLocations& group = m_inOuts[name];
  group.locations = locations;
  group.isTrigger = false;
  invalidateRunTables();
  return &group;
}

InOutLocations* ExecutionModel::getInOut(const std::string& name) {
  const auto it = m_inOuts.find(name);
  return it == m_inOuts.end() ? nullptr : &it->second;
}

void ExecutionModel::namePortBlockIndex(const std::string& portName, const std::string& inOutName,
                                        int blockIndex) {
  m_portBlockIndex[portName] = PortBlockEntry{inOutName, blockIndex};
}

// Segments are identified by their exact set of inputs, so asking twice for the same set gives the
// same segment. A new one goes to the end and moves the final segment's index up by one.
ExecutionModel::ExecSegment* ExecutionModel::segmentWithInputs(
    const std::set<InOutLocations*>& inputs) {
  ExecSegment* found = nullptr;
  for (ExecSegment& s : m_segments)
    if (s.inputs == inputs) found = &s;
  if (found) return found;
  // m_currentSegment, m_outputSegment and the run tables point at segments, so the container must
  // not move its elements when it grows.
  m_segments.emplace_back();
  ExecSegment& s = m_segments.back();
  s.index = static_cast<int>(m_segments.size()) - 1;
  s.inputs = inputs;
  m_finalSegment.index = static_cast<int>(m_segments.size());
  invalidateRunTables();
  return &s;
}

void ExecutionModel::newSegment(InOutLocations* input) {
  m_currentSegment = segmentWithInputs(std::set<InOutLocations*>{input});
}

// The merged segment waits for the union of the inputs: merging one on a with one on b selects the
// segment on both. Null entries are skipped.
void ExecutionModel::mergedSegment(const std::vector<ExecSegment*>& segments) {
  std::set<InOutLocations*> inputs;
  for (const ExecSegment* s : segments)
    if (s) inputs.insert(s->inputs.begin(), s->inputs.end());
  m_currentSegment = segmentWithInputs(inputs);
}

void ExecutionModel::updateDepends(const std::vector<ExecSegment*>& segments) {
  for (const ExecSegment* s : segments)
    if (s) m_finalSegment.inputs.insert(s->inputs.begin(), s->inputs.end());
  invalidateRunTables();
}

void ExecutionModel::selectSegment(int which) {
  m_currentSegment = which == 0 ? &m_segments.front() : &m_finalSegment;
}

// Takes ownership of the step. It is wrapped before the insertion, so it is freed even if the
// vector cannot grow. The programs become stale, but the run tables stay valid because the
// segments and their inputs are unchanged.
void ExecutionModel::appendStep(ExecutionStep* step) {
  std::unique_ptr<ExecutionStep> owned(step);
  m_currentSegment->steps.push_back(std::move(owned));
  m_programsValid = false;
}

void ExecutionModel::outputRequiresCurrentSegment(InOutLocations* output) {
  m_outputSegment[output] = m_currentSegment;
}

// An empty output asks about the final segment, and an empty input asks whether the segment has no
// inputs at all. Unknown names, and outputs without a recorded segment, give false.
bool ExecutionModel::outputDepends(std::string output, std::string input) {
  // A caller may give a port name instead of a group name; a name with no port entry is left as it
  // is.
  const auto translate = [this](std::string& name) {
    const auto it = m_portBlockIndex.find(name);
    if (it != m_portBlockIndex.end()) name = it->second.inOutName;
  };
  const ExecSegment* segment = &m_finalSegment;
  if (!output.empty()) {
    translate(output);
    const auto group = m_inOuts.find(output);
    if (group == m_inOuts.end()) return false;
    const auto producer = m_outputSegment.find(&group->second);
    if (producer == m_outputSegment.end()) return false;
    segment = producer->second;
  }
  if (input.empty()) return segment->inputs.empty();
  translate(input);
  const auto group = m_inOuts.find(input);
  if (group == m_inOuts.end()) return false;
  return segment->inputs.count(&group->second) != 0;
}

// Adds a row the first time a group is seen, which can also happen in executeSteps, for a null
// group too. Shared locations are negative and get no counter.
std::size_t ExecutionModel::groupTableIndex(InOutLocations* group) {
  const auto it = m_groupIndex.find(group);
  if (it != m_groupIndex.end()) return it->second;
  GroupTable table{group, false, {}};
  if (group)
    for (int location : group->locations)
      if (location >= 0) table.counters.push_back(&m_ioCycles[location]);
  m_groupTables.push_back(std::move(table));
  // m_ready runs parallel to m_groupTables and must grow with it.
  m_ready.push_back(0);
  return m_groupIndex[group] = m_groupTables.size() - 1;
}

// Fails if the number of segments no longer fits the counters reserved per page, because a later
// segment would then count in the row of the next page.
bool ExecutionModel::buildRunTables() {
  if (!SIMULATION_REQUIRE(m_segmentsPerPage == static_cast<int>(m_segments.size()) + 1,
                          "m_segmentsPerPage == m_segments.size() + 1",
                          "Segments were formed after the storage layout was set"))
    return false;
  m_groupTables.clear();
  m_groupIndex.clear();
  m_segmentTables.clear();
  m_ready.clear();
  // Named groups are entered first and marked, as only they are considered as triggers in
  // executeSteps.
  for (auto& named : m_inOuts) m_groupTables[groupTableIndex(&named.second)].named = true;
  for (ExecSegment& s : m_segments) {
    SegmentTable table{&s, {}, {}};
    for (InOutLocations* input : s.inputs) table.inputs.push_back(groupTableIndex(input));
    m_segmentTables.push_back(std::move(table));
  }
  m_runTablesValid = true;
  buildPrograms();
  return true;
}

void ExecutionModel::buildPrograms() {
  // Remembering the edit count lets executeSteps notice that a step's location was changed after
  // the programs were built.
  m_programEdits = ExecStepNode::locationEdits();
  m_words.assign(static_cast<std::size_t>(std::max(m_pageSize, 0)), 0);
  for (SegmentTable& s : m_segmentTables) buildProgram(*s.segment, s.program);
  buildProgram(m_finalSegment, m_finalProgram);
  m_programsValid = true;
}

// Chooses for each step how it is run: directly from a table on the page, or by calling the step.
// Reach becomes one more than the highest location the table entries use, so a single check per
// program covers them all; a highest location of 41 gives 42.
void ExecutionModel::buildProgram(const ExecSegment& segment, Program& program) const {
  program.steps.clear();
  program.calls.clear();
  program.reach = 0;
  for (const auto& step : segment.steps) {
    if (!step) continue;
    ProgramStep entry{step->tableForm(), kRunStep};
    TableForm& f = entry.form;
    if (f.op != TableOp::None) {
      // A step without an enable has no valid location there; putting its output in that place
      // leaves the minimum and maximum unchanged.
      const int enable = f.enabled ? f.enable : f.out;
      const int lowest = std::min({f.out, f.in0, f.in1, f.in2, enable});
      const int highest = std::max({f.out, f.in0, f.in1, f.in2, enable});
      // Shared locations, and those outside the page (which the step
      // reports), go through the step.
      if (lowest < 0 || highest >= m_pageSize) {
        f.op = TableOp::None;
      } else {
        program.reach = std::max(program.reach, highest + 1LL);
        // A single's operands are the low 32 bits of theirs, its result a
        // pattern of 32 bits: a word operation.
        const bool single =
            f.op == TableOp::SingleAdd || f.op == TableOp::SingleSub || f.op == TableOp::SingleMult;
        if (f.enabled)
          entry.run = kRunEnabled;
        else if (f.op == TableOp::Copy)
          entry.run = kRunCopy;
        else
          entry.run = f.word || single ? kRunWord : kRunWide;
      }
    }
    // Calls lists all steps in their original order, so the program can go over to plain calls at
    // this point.
    entry.call = static_cast<std::uint32_t>(program.calls.size());
    program.steps.push_back(entry);
    program.calls.push_back(step.get());
  }
  // The loads have to be in place first, because the second pass packs loads and word operations
  // into the same stretches.
  addWordLoads(program);
  gatherWordStretches(program);
}

// Inserts a load before a word operation for each input whose word is not yet at hand. For c = a +
// b followed by d = c + a, a and b are loaded before the first sum and nothing before the second.
void ExecutionModel::addWordLoads(Program& program) const {
  std::vector<ProgramStep> steps;
  steps.reserve(program.steps.size());
  std::vector<char> current(static_cast<std::size_t>(std::max(m_pageSize, 0)), 0);
  std::vector<int> touched;
  for (const ProgramStep& entry : program.steps) {
    if (entry.run != kRunWord) {
      // A step of another kind may write to the page without updating the words, so all of them
      // count as stale after it. The touched list avoids clearing a flag for every location of the
      // page.
      for (int location : touched) current[static_cast<std::size_t>(location)] = 0;
      touched.clear();
      steps.push_back(entry);
      continue;
    }
    for (int location : {entry.form.in0, entry.form.in1, entry.form.in2}) {
      char& c = current[static_cast<std::size_t>(location)];
      if (c) continue;
      ProgramStep load{TableForm(), kRunLoad};
      load.form.in0 = location;
      load.call = entry.call;
      steps.push_back(load);
      c = 1;
      touched.push_back(location);
    }
    current[static_cast<std::size_t>(entry.form.out)] = 1;
    touched.push_back(entry.form.out);
    steps.push_back(entry);
  }
  program.steps.swap(steps);
}

// Picks a specialised code where the form allows one, and Other for the rest, which are then run
// from their full form.
ExecutionModel::WordCode ExecutionModel::wordCodeOf(const TableForm& f) {
  // Singles are decided before the width test, since their result has 32 bits whatever width the
  // form gives.
  switch (f.op) {
    case TableOp::SingleAdd:
      return WordCode::SingleAdd;
    case TableOp::SingleSub:
      return WordCode::SingleSub;
    case TableOp::SingleMult:
      return WordCode::SingleMult;
    default:
      break;
  }
  // A result of no bits has no mask of the form the specialised codes take.
  if (f.width < 1 || f.width > detail::kWordBits) return WordCode::Other;
  switch (f.op) {
    case TableOp::Mask:
      return WordCode::Mask;
    case TableOp::Add:
      return f.a ? WordCode::AddCarry : WordCode::Add;
    case TableOp::Sub:
      return WordCode::Sub;
    case TableOp::AddSub:
      return WordCode::AddSub;
    case TableOp::And:
      return WordCode::And;
    case TableOp::Or:
      return WordCode::Or;
    case TableOp::Xor:
      return WordCode::Xor;
    case TableOp::Not:
      return WordCode::Not;
    case TableOp::Slice:
      return !f.c && f.a >= 0 && f.a < detail::kWordBits ? WordCode::ShiftDown : WordCode::Other;
    case TableOp::Compare: {
      // The comparison number in f.a indexes this table, so the order of the entries is fixed: 0
      // is Equal, 2 is Less, 5 is GreaterEqual.
      static const WordCode byOp[] = {WordCode::Equal,   WordCode::NotEqual,
                                      WordCode::Less,    WordCode::LessEqual,
                                      WordCode::Greater, WordCode::GreaterEqual};
      return !f.c && f.a >= 0 && f.a < 6 ? byOp[f.a] : WordCode::Other;
    }
    case TableOp::Mux:
      return f.a == 1 ? WordCode::SelectOne : f.a == 2 ? WordCode::SelectTwo : WordCode::Other;
    default:
      return WordCode::Other;
  }
}

ExecutionModel::WordOp ExecutionModel::wordOp(WordCode code, WordForward forward) {
  WordOp op{};
  // One number carries both the code and the forwarded operand: with four forwards, code 3 and
  // forward 2 give 14. The highest such number must fit in an unsigned char.
  op.handler = static_cast<unsigned char>(static_cast<int>(code) * kForwards + forward);
  return op;
}

// Replaces each unbroken run of loads and word operations by one kRunWords step that points to its
// first entry in program.words. A load, an add and a called step become the entries Load, Add, End
// under one step, followed by the call.
void ExecutionModel::gatherWordStretches(Program& program) {
  std::vector<ProgramStep> steps;
  program.words.clear();
  program.forms.clear();
  // The output of the stretch's last operation, -1 before the first.
  long long previous = -1;
  const auto endStretch = [&] {
    // The End entry marks where a stretch stops, as the step itself stores only its start.
    if (!steps.empty() && steps.back().run == kRunWords)
      program.words.push_back(wordOp(WordCode::End, kForwardNone));
    previous = -1;
  };
  for (const ProgramStep& entry : program.steps) {
    if (entry.run != kRunWord && entry.run != kRunLoad) {
      endStretch();
      steps.push_back(entry);
      continue;
    }
    if (steps.empty() || steps.back().run != kRunWords) {
      ProgramStep stretch{TableForm(), kRunWords};
      stretch.call = entry.call;
      stretch.first = static_cast<std::uint32_t>(program.words.size());
      steps.push_back(stretch);
    }
    const TableForm& f = entry.form;
    if (entry.run == kRunLoad) {
      WordOp load = wordOp(WordCode::Load, kForwardNone);
      load.in0 = static_cast<std::uint32_t>(f.in0);
      program.words.push_back(load);
      // Leaving previous alone is deliberate: a load yields no operation result, so the last one
      // is still that of the operation before it.
      continue;
    }
    const WordCode code = wordCodeOf(f);
    WordForward forward = kForwardNone;
    if (code != WordCode::Other) {
      // Only operands the operation really has are compared; an unused in1 or in2 could otherwise
      // equal the previous output by chance. At most one operand is marked, the first that
      // matches.
      const int inputs = detail::patternInputs(f.op);
      if (f.in0 == previous)
        forward = kForwardX;
      else if (inputs > 1 && f.in1 == previous)
        forward = kForwardY;
      else if (inputs > 2 && f.in2 == previous)
        forward = kForwardZ;
    }
    WordOp op = wordOp(code, forward);
    if (code == WordCode::Other) {
      // For Other, in0 is an index into program.forms and not a location.
      op.in0 = static_cast<std::uint32_t>(program.forms.size());
      program.forms.push_back(f);
    } else {
      op.out = static_cast<std::uint32_t>(f.out);
      op.in0 = static_cast<std::uint32_t>(f.in0);
      op.in1 = static_cast<std::uint32_t>(f.in1);
      op.in2 = static_cast<std::uint32_t>(f.in2);
      // The number of high bits outside the result: with 64-bit words, a width of 8 gives 56 and a
      // single gives 32. wordCodeOf has already limited the width to 1 up to the word size, so the
      // subtraction cannot go negative.
      op.drop = static_cast<unsigned char>(detail::kWordBits - (isSingle(code) ? 32 : f.width));
      if (code == WordCode::ShiftDown) op.shift = static_cast<unsigned char>(f.a);
    }
    program.words.push_back(op);
    previous = f.out;
  }
  endStretch();
  program.steps.swap(steps);
}

// A counter equal to finalCycle has not moved since the final segment last ran, and one that is
// too short was never touched on this page. A group without paged locations passes.
bool ExecutionModel::groupAccessedThisCycle(const GroupTable& g, int page, int finalCycle) const {
  const std::size_t p = static_cast<std::size_t>(page);
  for (const std::vector<int>* counters : g.counters)
    if (counters->size() <= p || (*counters)[p] == finalCycle) return false;
  return true;
}

// Indexes the page without checks. This relies on buildProgram admitting only locations within the
// page and on runProgram having obtained the page for the program's reach.
void ExecutionModel::runTableOp(const TableForm& f, MPZ* page) {
  mpz_ptr out = page[f.out].value;
  mpz_srcptr in0 = page[f.in0].value;
  mpz_srcptr in1 = page[f.in1].value;
  switch (f.op) {
    case TableOp::SingleAdd:
      FloatAddFlush::apply(out, in0, in1);
      break;
    case TableOp::SingleSub:
      FloatSubFlush::apply(out, in0, in1);
      break;
    case TableOp::SingleMult:
      FloatMultFlush::apply(out, in0, in1);
      break;
    default:
      detail::applyPattern(f, out, in0, in1, page[f.in2].value);
      break;
  }
}

// Runs the remaining steps by plain calls, for when the table entries cannot be used on the page.
void ExecutionModel::runSteps(const Program& program, std::size_t next) {
  for (; next < program.calls.size(); ++next) program.calls[next]->enabledExecute(*this);
}

void ExecutionModel::runProgram(const Program& program) {
  MPZ* page = tablePage(program.reach);
  if (!page) return runSteps(program, 0);
  const std::size_t count = program.steps.size();
  for (std::size_t i = 0; i < count; ++i) {
    const ProgramStep& s = program.steps[i];
    const TableForm& f = s.form;
    switch (s.run) {
      case kRunWords:
        runWords(program.words.data() + s.first, program.forms.data(), m_words.data(), page);
        break;
      case kRunStep:
        program.calls[s.call]->enabledExecute(*this);
        // The step may have changed the page or the storage, or rebuilt
        // the tables.
        page = tablePage(program.reach);
        // The call index, not the position in steps, says where to go on, because loads and
        // stretches make the two lists differ.
        if (!page) return runSteps(program, s.call + 1);
        break;
      case kRunCopy:
        detail::copyValue(page[f.out].value, page[f.in0].value);
        break;
      case kRunEnabled:
        // Bit 0 in two's complement: odd values, of either sign, enable.
        if (mpz_odd_p(page[f.enable].value)) runTableOp(f, page);
        break;
      default:
        runTableOp(f, page);
        break;
    }
  }
}

// Counts an access to the group and runs the segments that are ready on the current page. Returns
// 1 if no segment was tried and 0 otherwise. On a fresh page all counters are -1: accessing the
// only trigger group raises its count to 0, the first segment and the one waiting for the group
// run, and the final segment then brings its own count to 0.
int ExecutionModel::executeSteps(InOutLocations* group) {
  if (!SIMULATION_REQUIRE(m_pageCount > 0, "m_pageCount > 0", "No storage page is selected"))
    return 1;
  if (!m_runTablesValid && !buildRunTables()) return 1;
  // Must come after the table check, as the programs are stored in the segment tables.
  if (!m_programsValid || m_programEdits != ExecStepNode::locationEdits()) buildPrograms();
  const std::size_t p = static_cast<std::size_t>(m_currentPage);
  const std::size_t counterBase = p * static_cast<std::size_t>(m_segmentsPerPage);

  // Count the access on every paged location of the group.
  int nextCycle = -1;
  for (std::vector<int>* counters : m_groupTables[groupTableIndex(group)].counters) {
    // Starting at -1 makes the first access count as cycle 0, in line with the segment counters.
    if (counters->size() <= p) counters->resize(p + 1, -1);
    const int ioCycle = ++(*counters)[p];
    SIMULATION_REQUIRE(nextCycle == -1 || nextCycle == ioCycle,
                       "nextCycle == -1 || nextCycle == ioCycle",
                       "The locations of one group must be accessed in step");
    nextCycle = ioCycle;
  }

  const int finalCycle =
      m_segmentCycles[counterBase + static_cast<std::size_t>(m_finalSegment.index)];
  // A group that has only now caught up with the final segment was accessed for a cycle that is
  // already complete, so there is nothing to run.
  if (finalCycle == nextCycle) return 1;

  // Trigger groups accessed in the current cycle.
  std::fill(m_ready.begin(), m_ready.end(), 0);
  for (std::size_t i = 0; i < m_groupTables.size(); ++i) {
    const GroupTable& g = m_groupTables[i];
    if (g.named && g.group->isTrigger && groupAccessedThisCycle(g, m_currentPage, finalCycle))
      m_ready[i] = 1;
  }

  bool allRan = true;
  for (SegmentTable& s : m_segmentTables) {
    const std::size_t counter = counterBase + static_cast<std::size_t>(s.segment->index);
    // A counter equal to finalCycle means the segment has yet to run in this cycle; after its run
    // it is one ahead until the final segment follows.
    if (m_segmentCycles[counter] == finalCycle) {
      const bool ready = std::all_of(s.inputs.begin(), s.inputs.end(),
                                     [this](std::size_t i) { return m_ready[i] != 0; });
      if (ready) {
        // Dumping before the steps run shows the page as the previous cycle left it.
        if (s.segment->inputs.empty()) dumpStorage(m_currentPage);
        runProgram(s.program);
        ++m_segmentCycles[counter];
      } else {
        allRan = false;
      }
    } else {
      // A segment that ran earlier in this cycle proves that its inputs have arrived. Segments on
      // a and on b thus let a later one on both run, which works only because the merged segment
      // comes after them in the list.
      for (std::size_t i : s.inputs) m_ready[i] = 1;
    }
  }
  if (allRan) {
    // The final segment waits until no segment is left behind; raising its counter opens the next
    // cycle for all of them.
    runProgram(m_finalProgram);
    ++m_segmentCycles[counterBase + static_cast<std::size_t>(m_finalSegment.index)];
  }
  return 0;
}

// Gives each instance name a number shared by all models and uses it as a path of one element. The
// size is read before the insertion, so the first name gets 0.
void ExecutionModel::initStorage(const std::string& instanceName, int label) {
  auto& index = topPathIndex();
  auto it = index.find(instanceName);
  if (it == index.end())
    it = index.emplace(instanceName, static_cast<std::uint32_t>(index.size())).first;
  selectStoragePage(std::vector<std::uint32_t>{it->second}, label);
}

// Finds the page of a path or adds one, and resets it unless it already carries the label.
// Selecting a page twice with label 5 keeps its contents; selecting it with label 6 starts it
// afresh.
void ExecutionModel::selectStoragePage(const std::vector<std::uint32_t>& key, int label) {
  if (!SIMULATION_REQUIRE(m_pageSize >= 0, "m_pageSize >= 0",
                          "The storage layout must be set before a page is selected"))
    return;
  m_currentPath = key;
  const auto it = m_pageOfPath.find(key);
  if (it != m_pageOfPath.end()) {
    placePage(it->second);
    if (m_pageLabels[static_cast<std::size_t>(m_currentPage)] == label) return;
  } else {
    placePage(m_pageCount);
    m_pageOfPath.emplace(key, m_pageCount);
    ++m_pageCount;
    m_segmentCycles.resize(static_cast<std::size_t>(m_segmentsPerPage) * m_pageCount, -1);
    m_pageLabels.resize(static_cast<std::size_t>(m_pageCount), 0);
  }
  // Shared locations come first and the pages follow one after another: 10 shared locations and 3
  // pages of 100 need 310 entries.
  const std::size_t storageSize =
      static_cast<std::size_t>(m_sharedLocations) +
      static_cast<std::size_t>(m_pageSize) * static_cast<std::size_t>(m_pageCount);
  if (m_storage.size() < storageSize) m_storage.resize(storageSize);
  resetPage(label);
}

// Segment counters and access counters go back to -1 together; resetting just one kind would leave
// groups and segments in different cycles. Shared locations keep their values.
void ExecutionModel::resetPage(int label) {
  const std::size_t p = static_cast<std::size_t>(m_currentPage);
  m_pageLabels[p] = label;
  const auto counters =
      m_segmentCycles.begin() + static_cast<std::ptrdiff_t>(p * m_segmentsPerPage);
  std::fill(counters, counters + m_segmentsPerPage, -1);
  for (auto& entry : m_ioCycles)
    if (entry.second.size() > p) entry.second[p] = -1;
  const std::size_t base = static_cast<std::size_t>(storageIndex(0));
  for (std::size_t loc = 0; loc < static_cast<std::size_t>(m_pageSize); ++loc) {
    // A value made zero has no limb yet and would take one in the middle of
    // a step; taken here, a page's limbs lie in location order.
    mpz_ptr v = m_storage[base + loc].value;
    if (v->_mp_alloc < 1) mpz_realloc2(v, GMP_NUMB_BITS);
    if (loc < m_resetValues.size())
      m_storage[base + loc] = m_resetValues[loc];
    else
      mpz_set_ui(m_storage[base + loc].value, 0);
  }
}

// The path of a nested block is the current path with the block's index appended, so equal blocks
// under different parents get different keys.
void ExecutionModel::extendBlackBoxPath(std::vector<std::uint32_t>& path,
                                        unsigned blockIndex) const {
  path = m_currentPath;
  path.push_back(blockIndex);
}

int ExecutionModel::getUniqueSimLabel() { return m_nextUniqueSim++; }

int ExecutionModel::currentUniqueSimLabel() const {
  return m_pageCount == 0 ? -1 : m_pageLabels[static_cast<std::size_t>(m_currentPage)];
}

// Reports the bad location and returns a member as a stand-by value, so the calling step still has
// something to read or write. That one value is shared by all such accesses of the model.
MPZ& ExecutionModel::outsideStorage(int location) {
  const std::string message = location == ExecStepNode::kNoLocation
                                  ? std::string("A step of execution model ") +
                                        std::to_string(getId()) + " lacks one of its locations"
                                  : "Location " + std::to_string(location) +
                                        " lies outside the storage of execution model " +
                                        std::to_string(getId());
  reportRestriction("index >= 0 && index < m_storage.size()", kRestrictionSource, __LINE__,
                    __PRETTY_FUNCTION__, message.c_str());
  return m_outsideValue;
}

std::pair<FixedRef::VectorRef, int> ExecutionModel::getStorageRef(int location) {
  const long long i = storageIndex(location);
  // An index beyond the range of int has no entries to show.
  if (i < INT_MIN || i > INT_MAX) return std::make_pair(FixedRef::VectorRef(), 0);
  return std::make_pair(FixedRef::VectorRef(&m_storage), static_cast<int>(i));
}

// Returns 0 on success and -1 for a location outside the storage. The overloads that take a group
// add -2 for a null group or an element past its end.
int ExecutionModel::write(int location, mpz_srcptr value) {
  const long long i = storageIndex(location);
  if (i < 0 || static_cast<unsigned long long>(i) >= m_storage.size()) return -1;
  mpz_set(m_storage[static_cast<std::size_t>(i)].value, value);
  return 0;
}

int ExecutionModel::read(int location, mpz_ptr value) {
  const long long i = storageIndex(location);
  if (i < 0 || static_cast<unsigned long long>(i) >= m_storage.size()) return -1;
  mpz_set(value, m_storage[static_cast<std::size_t>(i)].value);
  return 0;
}

int ExecutionModel::write(InOutLocations* group, std::uint32_t element, mpz_srcptr value) {
  if (!group || element >= group->locations.size()) return -2;
  return write(group->locations[element], value);
}

int ExecutionModel::read(InOutLocations* group, std::uint32_t element, mpz_ptr value) {
  if (!group || element >= group->locations.size()) return -2;
  return read(group->locations[element], value);
}

// Returns 1 for a shared location and 0 for a paged one, with the same negative codes as read and
// write.
int ExecutionModel::whichLocation(InOutLocations* group, std::uint32_t element) {
  if (!group || element >= group->locations.size()) return -2;
  const int location = group->locations[element];
  const long long i = storageIndex(location);
  if (i < 0 || static_cast<unsigned long long>(i) >= m_storage.size()) return -1;
  return location < 0 ? 1 : 0;
}

void ExecutionModel::transcribeSegment(TranscriptionStep& sink, ExecSegment& segment) {
  for (const auto& step : segment.steps)
    if (step) step->transcribe(sink);
}

// Writes the segments in the order executeSteps visits them, the final one last, each introduced
// by the segment name.
void ExecutionModel::transcribe(TranscriptionStep& sink) {
  for (ExecSegment& s : m_segments) {
    sink.putName(TranscriptionStep::s_segment);
    transcribeSegment(sink, s);
  }
  sink.putName(TranscriptionStep::s_segment);
  transcribeSegment(sink, m_finalSegment);
}

// The model takes the stream over, since endDump closes it.
int ExecutionModel::beginDump(std::FILE* stream, int level) {
  if (level < 0 || !stream) return -1;
  m_dumpFile = stream;
  m_dumpLevel = level;
  return level;
}

int ExecutionModel::endDump() {
  if (m_dumpFile) std::fclose(m_dumpFile);
  m_dumpFile = nullptr;
  m_dumpLevel = -1;
  return 0;
}

int ExecutionModel::dumpStorage(int page) {
  if (m_dumpLevel < 0 || !m_dumpFile || page < 0 || page >= m_pageCount) return -1;
  const std::size_t p = static_cast<std::size_t>(page);
  // The first line shows the page's cycle counters, with the final segment's last; the page's
  // locations follow, one per line.
  std::fprintf(m_dumpFile, "PAGE %d :", page);
  for (std::size_t i = 0; i < static_cast<std::size_t>(m_segmentsPerPage); ++i)
    std::fprintf(m_dumpFile, " %d", m_segmentCycles[p * m_segmentsPerPage + i]);
  std::fputs("\n", m_dumpFile);
  const std::size_t base =
      static_cast<std::size_t>(m_sharedLocations) + p * static_cast<std::size_t>(m_pageSize);
  for (std::size_t loc = 0;
       loc < static_cast<std::size_t>(m_pageSize) && base + loc < m_storage.size(); ++loc)
    std::fprintf(m_dumpFile, "%d: %s\n", static_cast<int>(loc),
                 mpzToString(m_storage[base + loc], -16).c_str());
  return 0;
}

// Prints the group's values as signed 32-bit numbers, lowest word first, and returns how many were
// printed. A 40-bit 0x1200000003 becomes 3 and 18. Locations without a known width, shared ones
// among them, are left out, and a null group gives an empty line.
int ExecutionModel::writeStimulusRecord(std::FILE* stream, InOutLocations* group) {
  if (!stream) return 0;
  MPZ work;
  MPZ word;
  int count = 0;
  for (int location : group ? group->locations : std::vector<int>()) {
    const long long i = storageIndex(location);
    if (i < 0 || static_cast<unsigned long long>(i) >= m_storage.size()) continue;
    const std::size_t info = static_cast<std::size_t>(location);
    int width = location >= 0 && info < m_locationInfo.size() ? m_locationInfo[info].width : -1;
    if (width <= 0) continue;
    mpz_set(work.value, m_storage[static_cast<std::size_t>(i)].value);
    while (width > 0) {
      int bits;
      if (width <= 32) {
        bits = detail::low32(work.value);
        width = 0;
      } else {
        mpz_fdiv_r_2exp(word.value, work.value, 32);
        bits = detail::low32(word.value);
        // The division rounds down, so a negative value keeps its two's complement words: -1 with
        // width 40 prints -1 twice.
        mpz_fdiv_q_2exp(work.value, work.value, 32);
        width -= 32;
      }
      std::fprintf(stream, "%d ", bits);
      ++count;
    }
  }
  std::fputs("\n", stream);
  return count;
}

}  // namespace simulation
