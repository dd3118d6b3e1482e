// The executable form of one generated datapath: steps grouped into
// segments that run on a flat, paged storage of arbitrary-precision
// integers. Each simulated instance has its own page; negative locations are
// shared by all pages. Callers exchange values through named groups of
// locations and drive the model one group access at a time.
#ifndef SIMULATION_EXECUTION_MODEL_H
#define SIMULATION_EXECUTION_MODEL_H

#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "simulation/amath_dataimpl.h"
#include "simulation/execution_steps.h"
#include "simulation/transcription.h"

namespace simulation {

// A named group of locations, element i at position i. Only trigger groups
// can make a segment ready; the builder sets the flag. The location lists
// are fixed once the model runs.
class InOutLocations {
 public:
  InOutLocations() : isTrigger(false) {}

  std::vector<int> locations;
  bool isTrigger;
};

class ExecutionModel {
 public:
  // Steps gated by a set of input groups.
  struct ExecSegment {
    ExecSegment() : index(-1) {}
    ExecSegment(const ExecSegment&) = delete;
    ExecSegment& operator=(const ExecSegment&) = delete;

    int index;
    std::set<InOutLocations*> inputs;
    std::vector<std::unique_ptr<ExecutionStep>> steps;
  };

  struct LocationInfo {
    LocationInfo() : width(-1) {}
    explicit LocationInfo(int w) : width(w) {}
    int width;  // -1: none recorded
  };

  struct PortBlockEntry {
    std::string inOutName;
    int blockIndex;
  };

  ExecutionModel();
  ExecutionModel(const ExecutionModel&) = delete;
  ExecutionModel& operator=(const ExecutionModel&) = delete;
  // Leaves a dump stream open: the caller ends a dump it began.
  ~ExecutionModel();

  int getId() const;
  // Whether the pointer names a live model.
  static bool stillExists(const ExecutionModel* model);
  bool isCycleAccurate() const { return m_cycleAccurate; }
  void setCycleAccurate(bool on) { m_cycleAccurate = on; }

  // Layout, set once all segments exist and before the first page.
  void setStorageLayout(int pageSize, int sharedLocations);
  // Adds n paged locations to every page; returns the first of them.
  int increasePageSize(int n);
  void locationResetValue(int location, const MPZ& value);
  void setLocationInfo(std::uint32_t location, const LocationInfo& info);

  // Groups.
  InOutLocations* nameInOutStorage(const std::string& name, const std::vector<int>& locations);
  InOutLocations* getInOut(const std::string& name);
  void namePortBlockIndex(const std::string& portName, const std::string& inOutName,
                          int blockIndex);

  // Segments and steps.
  void newSegment(InOutLocations* input);
  void mergedSegment(const std::vector<ExecSegment*>& segments);
  void updateDepends(const std::vector<ExecSegment*>& segments);
  // 0: the first ordinary segment; anything else: the final segment.
  void selectSegment(int which);
  ExecSegment* getSegment() { return m_currentSegment; }
  // The model owns the step from now on.
  void appendStep(ExecutionStep* step);
  void outputRequiresCurrentSegment(InOutLocations* output);
  bool outputDepends(std::string output, std::string input);

  // One access of a caller to a group on the current page: runs every
  // segment that has become ready and, once all have run, the final one.
  // 1 when the access belongs to a cycle already complete (nothing runs).
  int executeSteps(InOutLocations* group);

  // Pages.
  void initStorage(const std::string& instanceName, int label);
  void selectStoragePage(const std::vector<std::uint32_t>& key, int label);
  void extendBlackBoxPath(std::vector<std::uint32_t>& path, unsigned blockIndex) const;
  static int getUniqueSimLabel();
  // Label of the current page; -1 before the first page.
  int currentUniqueSimLabel() const;

  // Location access on the current page. Results: 0 success, -1 location
  // outside storage, -2 element outside the group.
  void bindToStorage(FixedRef& ref, int location) { ref.bind(storageAt(location)); }
  // The value of a location on the current page; a location outside
  // storage is a restriction and gives a value of no location.
  MPZ& storageAt(int location) {
    const long long i = storageIndex(location);
    // A negative index wraps above every size.
    if (__builtin_expect(static_cast<unsigned long long>(i) < m_storage.size(), 1))
      return m_storage[static_cast<std::size_t>(i)];
    return outsideStorage(location);
  }
  std::pair<FixedRef::VectorRef, int> getStorageRef(int location);
  int write(int location, mpz_srcptr value);
  int read(int location, mpz_ptr value);
  int write(InOutLocations* group, std::uint32_t element, mpz_srcptr value);
  int read(InOutLocations* group, std::uint32_t element, mpz_ptr value);
  // 1 shared, 0 paged, -1 outside storage, -2 element outside the group.
  int whichLocation(InOutLocations* group, std::uint32_t element);

  // The references steps bind to their locations.
  FixedRef& inputRef() { return m_inputRef; }
  FixedRef& scratchRef() { return m_scratchRef; }
  FixedRef& outputRef() { return m_outputRef; }

  // Text forms.
  void transcribe(TranscriptionStep& sink);
  // Takes the stream over; -1 (nothing changes) for a negative level or a
  // null stream, else the level.
  int beginDump(std::FILE* stream, int level);
  int endDump();
  // Segment counters and values of a page; -1 when dumping is off or the
  // page does not exist.
  int dumpStorage(int page);
  // The group's values as 32-bit words, least significant first; returns
  // the number of words.
  int writeStimulusRecord(std::FILE* stream, InOutLocations* group);

 private:
  // Precomputed views that spare the step loop map lookups and set
  // building; rebuilt after any change of groups or segments.
  struct GroupTable {
    InOutLocations* group;
    bool named;                               // one of m_inOuts: can be a trigger
    std::vector<std::vector<int>*> counters;  // per paged location
  };
  // A segment's steps as the step loop runs them: a table operation on
  // locations of the page straight from its entry, anything else through
  // the step. Rebuilt after a step is appended or its locations change.
  // How the step loop runs an entry: a stretch of word operations by
  // kRunWords, anything else by one of the other codes.
  //
  // Word operations read their operands from m_words, a word per location
  // of the page, and write their results there and into storage. Within a
  // stretch of word operations a location's word is current once a word
  // operation has written it or a load has read it from storage; any other
  // entry ends the stretch, and the next one loads again.
  enum RunCode : unsigned char {
    kRunStep,     // through the step
    kRunEnabled,  // a table operation behind an enable
    kRunCopy,
    kRunWide,
    kRunWord,  // a word operation, gathered into a stretch once all are known
    kRunLoad,  // the word of location form.in0 from storage, likewise
    kRunWords  // a stretch of word operations: WordOps from `first` on
  };
  struct ProgramStep {
    TableForm form;  // TableOp::None: through the step
    unsigned char run;
    std::uint32_t call = 0;   // the entry's step in Program::calls; a stretch's first
    std::uint32_t first = 0;  // kRunWords: its first WordOp
  };
  // The operations of a stretch, each one dispatched from the one before:
  // the frequent operations are specialised by their parameters, so that
  // running one takes no branch on them; the others run from their form.
  enum class WordCode : unsigned char {
    Load,   // the word of in0 from storage
    Other,  // any other word operation, from its form in Program::forms
    End,
    Mask,
    Add,
    AddCarry,
    Sub,
    AddSub,
    And,
    Or,
    Xor,
    Not,
    ShiftDown,  // an unsigned slice from bit `shift`
    Equal,      // unsigned comparisons
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    SelectOne,  // a multiplexer of one data input, of two
    SelectTwo,
    SingleAdd,  // the singles of the low 32 bits, flushed as the flag was at the start
    SingleSub,
    SingleMult,
    Count
  };
  static bool isSingle(WordCode code) {
    return code == WordCode::SingleAdd || code == WordCode::SingleSub ||
           code == WordCode::SingleMult;
  }
  // Which input of an operation is the result of the one before it, taken
  // as it stands instead of through m_words: chained cells would otherwise
  // wait for the word to make its way through memory.
  enum WordForward : unsigned char { kForwardNone, kForwardX, kForwardY, kForwardZ, kForwards };
  // Twenty bytes: a stretch runs through its operations once per cycle,
  // beside the values they write, and the fewer bytes it reads the less it
  // waits for memory.
  struct WordOp {
    unsigned char handler;  // code * kForwards + forward
    unsigned char shift;
    unsigned char drop;                // 64 - the result's width, 1 to 64 bits
    std::uint32_t out, in0, in1, in2;  // Other: in0 is the index of its form
  };
  struct Program {
    std::vector<ProgramStep> steps;
    std::vector<ExecutionStep*> calls;  // every step, in order
    std::vector<WordOp> words;
    std::vector<TableForm> forms;  // of WordCode::Other
    long long reach = 0;           // 1 + the highest location a table operation uses
  };
  struct SegmentTable {
    ExecSegment* segment;
    std::vector<std::size_t> inputs;  // indices into m_groupTables
    Program program;
  };

  long long storageIndex(int location) const {
    return (location < 0 ? static_cast<long long>(m_sharedLocations) : m_pageBase) + location;
  }
  // Keeps the index of the current page's first location.
  void placePage(int page) {
    m_currentPage = page;
    m_pageBase =
        static_cast<long long>(m_sharedLocations) + static_cast<long long>(page) * m_pageSize;
  }
  MPZ& outsideStorage(int location);
  void resetPage(int label);
  void invalidateRunTables() { m_runTablesValid = false; }
  bool buildRunTables();
  void buildPrograms();
  void buildProgram(const ExecSegment& segment, Program& program) const;
  // Places load entries before the word operations that need them.
  void addWordLoads(Program& program) const;
  // Turns each stretch of word operations and loads into one entry.
  static void gatherWordStretches(Program& program);
  // The code that runs the word operation of `f` without a branch on its
  // parameters; WordCode::Other when none does.
  static WordCode wordCodeOf(const TableForm& f);
  static WordOp wordOp(WordCode code, WordForward forward);
  // The steps from calls[next] on through themselves.
  void runSteps(const Program& program, std::size_t next);
  // The current page's first value when storage holds the page up to
  // `reach`, else null.
  MPZ* tablePage(long long reach) {
    return m_pageBase + reach <= static_cast<long long>(m_storage.size())
               ? m_storage.data() + m_pageBase
               : nullptr;
  }
  std::size_t groupTableIndex(InOutLocations* group);
  bool groupAccessedThisCycle(const GroupTable& g, int page, int finalCycle) const;
  void runProgram(const Program& program);
  // A table entry's operation on the page, without its enable.
  static void runTableOp(const TableForm& form, MPZ* page);
  // The stretch of word operations from `op` to its End.
  static void runWords(const WordOp* op, const TableForm* forms, std::uint64_t* words, MPZ* page);
  void transcribeSegment(TranscriptionStep& sink, ExecSegment& segment);
  ExecSegment* segmentWithInputs(const std::set<InOutLocations*>& inputs);

  std::list<ExecSegment> m_segments;
  ExecSegment m_finalSegment;
  ExecSegment* m_currentSegment;
  std::map<std::string, InOutLocations> m_inOuts;
  std::map<std::string, PortBlockEntry> m_portBlockIndex;
  std::map<InOutLocations*, ExecSegment*> m_outputSegment;
  std::map<int, std::vector<int>> m_ioCycles;  // an empty vector is no entry
  std::vector<LocationInfo> m_locationInfo;
  std::vector<MPZ> m_storage;
  int m_sharedLocations;
  std::vector<MPZ> m_resetValues;
  std::vector<int> m_segmentCycles;
  std::vector<int> m_pageLabels;
  int m_currentPage;
  long long m_pageBase;  // storage index of location 0 of the current page
  int m_pageSize;
  int m_segmentsPerPage;
  int m_pageCount;
  std::vector<std::uint32_t> m_currentPath;
  std::map<std::vector<std::uint32_t>, int> m_pageOfPath;
  bool m_cycleAccurate;
  FixedRef m_inputRef;
  FixedRef m_scratchRef;
  FixedRef m_outputRef;
  std::FILE* m_dumpFile;
  int m_dumpLevel;

  MPZ m_outsideValue;  // what a location outside storage binds to
  bool m_runTablesValid;
  std::vector<GroupTable> m_groupTables;
  std::unordered_map<const InOutLocations*, std::size_t> m_groupIndex;
  std::vector<SegmentTable> m_segmentTables;
  Program m_finalProgram;
  bool m_programsValid;
  unsigned long m_programEdits;  // ExecStepNode::locationEdits() they were built at
  std::vector<char> m_ready;
  std::vector<std::uint64_t> m_words;  // see RunCode

  static std::unordered_map<const ExecutionModel*, int>& modelRegistry();
  static std::unordered_map<std::string, std::uint32_t>& topPathIndex();
  static int m_nextUniqueId;
  static int m_nextUniqueSim;
};

// Here rather than beside the steps: they need the whole model.
inline bool ExecStepNode::enabledNow(ExecutionModel& model) {
  if (!m_hasEnable) return true;
  FixedRef& enable = model.inputRef();
  model.bindToStorage(enable, m_enableAddr);
  // Bit 0 in two's complement: odd values, of either sign, enable.
  return mpz_odd_p(enable.getRef());
}

inline void ExecStep1Op::bindOperands(ExecutionModel& model) {
  model.bindToStorage(model.inputRef(), inLoc(0));
  model.bindToStorage(model.outputRef(), outLoc(0));
}

}  // namespace simulation

#endif
