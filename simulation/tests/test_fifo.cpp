/*
 * Drives the FIFO step through a small simulation model and compares its flags, head value,
 * pointers and warnings with expected results, one update at a time. A helper places the inputs
 * and the FIFO's region in one array of locations, writes the inputs, runs a cycle and reads the
 * outputs back from the region. A second implementation, built on a deque and holding no pointers,
 * gives the expected answers for random traffic. Warnings go to a static list that is cleared when
 * the recording object is built, so that object has to exist before the updates whose messages are
 * checked. The last tests call the operator directly for two channels, build it with refused
 * parameters and check its transcription.
 */
#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <testsupport/restriction.h>

#include "execution_support.h"

using namespace simulation;

namespace {

// Warnings reported while a test runs.
struct Warnings {
  // The list is emptied before the handler is installed, so messages left from an earlier test are
  // not counted. Objects must not overlap in time: a second one would clear the list of the first,
  // and its destructor would remove the handler for both.
  Warnings() {
    all().clear();
    setMessageHandler(MT_WARNING, record);
  }
  ~Warnings() { setMessageHandler(MT_WARNING, nullptr); }
  static void record(const std::string& key, const std::map<std::string, std::string>& params) {
    // at() throws when a parameter is absent, so a warning without a path or time cannot be
    // recorded unnoticed.
    all().push_back(key + " path=" + params.at("path") + " time=" + params.at("time"));
  }
  static std::vector<std::string>& all() {
    static std::vector<std::string> list;
    return list;
  }
};

// A FIFO step on locations 0 write, 1 acknowledge, 2 clear, 3 data; the
// region from location 4 (valid, fill, full, head at 4..7).
struct Fifo {
  // The model needs 4 input locations plus a region of depth + latency + 7. Depth 3 with latency 1
  // gives 4 + 11 = 15 locations, the region being 4 to 14.
  Fifo(int depth_, int fill, int full, int latency_, int clear)
      : t(4 + depth_ + latency_ + 7), depth(depth_), latency(latency_) {
    // The sixth parameter is the base index inside the region's frame; it is 0 because the model
    // holds a single FIFO.
    OperatorInfo d = simtest::describe({depth_, fill, full, latency_, clear, 0});
    d.m_ctrlIn = {0, 1, 2};
    d.dataPortIn(3, nullptr);
    t.model.appendStep(createExecStepFIFO(d, {0, 1, 2, 3}, 4));
    t.start();
  }
  void update(bool write, bool ack, bool clear, long data) {
    t.set(0, write);
    t.set(1, ack);
    t.set(2, clear);
    t.set(3, data);
    t.cycle();
  }
  long valid() { return t.get(4); }
  long fill() { return t.get(5); }
  long full() { return t.get(6); }
  long head() { return t.get(7); }
  // The pointers follow the four outputs and the depth entries: with depth 3 they are at locations
  // 11 and 12.
  long readPointer() { return t.get(4 + depth + 4); }
  long writePointer() { return t.get(4 + depth + 5); }

  // Declared before depth and latency and so initialised before them; its initialiser must use the
  // constructor's parameters, not those members.
  simtest::Model t;
  int depth;
  int latency;
};

// The FIFO described without pointers: entries remember the update that
// wrote them and become readable `latency` updates later.
struct ReferenceFifo {
  ReferenceFifo(int depth_, int fill, int full, int latency_)
      : depth(depth_), fillAt(fill), fullAt(full), latency(latency_) {}
  void update(bool write, bool ack, bool clear, long data) {
    // Time advances on a clear as well, since an entry's age is counted in updates of either kind.
    ++now;
    if (clear) {
      entries.clear();
      head = 0;
      readable = 0;
    } else {
      // The room check comes before the pop, so a write to a full FIFO is dropped even if the same
      // update acknowledges. With depth 1 and one readable entry, write and acknowledge together
      // leave it empty.
      if (write && static_cast<int>(entries.size()) < depth) entries.push_back({data, now});
      readable = 0;
      // Entries are in order of writing, so the readable ones form a prefix and the front is
      // readable whenever the count is above 0. With latency 2, a write in update 1 counts from
      // update 3; with latency 0 it counts at once.
      for (const Entry& e : entries) readable += now - e.written >= latency;
      if (ack && readable > 0) {
        entries.pop_front();
        --readable;
      }
    }
    // With nothing readable the head keeps its last value; only a clear sets it to 0.
    if (readable > 0) head = entries.front().value;
  }
  bool valid() const { return readable > 0; }
  // Both flags count stored entries, including those the latency still hides.
  bool fill() const { return static_cast<int>(entries.size()) >= fillAt; }
  bool full() const { return static_cast<int>(entries.size()) >= fullAt; }

  struct Entry {
    long value;
    long written;
  };
  int depth, fillAt, fullAt, latency;
  std::deque<Entry> entries;
  long now = 0;
  int readable = 0;
  long head = 0;
};

}  // namespace

TEST(Fifo, WriteLatencyDelaysValidNotTheFlags) {
  Fifo zero(4, 2, 3, 0, 0);
  zero.update(true, false, false, 11);
  EXPECT_EQ(1, zero.valid());
  EXPECT_EQ(11, zero.head());

  Fifo two(4, 1, 3, 2, 0);
  two.update(true, false, false, 21);
  EXPECT_EQ(0, two.valid());
  EXPECT_EQ(1, two.fill());
  two.update(false, false, false, 0);
  EXPECT_EQ(0, two.valid());
  two.update(false, false, false, 0);
  EXPECT_EQ(1, two.valid());
  EXPECT_EQ(21, two.head());
}

TEST(Fifo, ThresholdsCountAcceptedWrites) {
  Fifo f(4, 2, 3, 0, 0);
  f.update(true, false, false, 1);
  f.update(true, false, false, 2);
  EXPECT_EQ(1, f.fill());
  EXPECT_EQ(0, f.full());
  f.update(true, false, false, 3);
  EXPECT_EQ(1, f.fill());
  EXPECT_EQ(1, f.full());
  f.update(false, true, false, 0);  // pops 1, head shows 2
  EXPECT_EQ(2, f.head());
  EXPECT_EQ(0, f.full());
}

TEST(Fifo, WriteAndAcknowledgeInOneUpdate) {
  Fifo f(3, 1, 3, 0, 0);
  f.update(true, false, false, 5);
  f.update(true, true, false, 6);  // pops 5; 6 is readable at once
  EXPECT_EQ(1, f.valid());
  EXPECT_EQ(6, f.head());
  Fifo late(3, 1, 3, 1, 0);
  late.update(true, false, false, 5);
  // Latency 1 makes the 5 readable in this very update, so the acknowledge takes it before it was
  // ever shown.
  late.update(true, true, false, 6);  // pops 5; 6 not yet readable
  EXPECT_EQ(0, late.valid());
  EXPECT_EQ(0, late.head());  // never readable before the pop: the head keeps its value
}

TEST(Fifo, OverflowAndUnderflowWarnOncePerObject) {
  Warnings warnings;
  OperatorInfo::m_blockPath = "top/fifo";
  OperatorInfo::m_sampleTime = 17;
  Fifo f(3, 1, 3, 0, 0);
  f.update(false, true, false, 0);  // empty: warns, pointers stay
  EXPECT_EQ(0, f.readPointer());
  f.update(false, true, false, 0);
  // Depth 3 accepts 1, 2 and 3; the writes of 4 and 5 are refused and give one warning between
  // them, as the two acknowledges on the empty FIFO did.
  for (long v = 1; v <= 5; ++v) f.update(true, false, false, v);
  EXPECT_EQ(1, f.head());
  for (long v = 1; v <= 3; ++v) {
    EXPECT_EQ(v, f.head());
    f.update(false, true, false, 0);
  }
  EXPECT_EQ(0, f.valid());
  EXPECT_EQ((std::vector<std::string>{"FIFO_READACK_VALID_LOW path=top/fifo time=17",
                                      "FIFO_WRITE_WHILE_FULL path=top/fifo time=17"}),
            Warnings::all());
}

TEST(Fifo, SynchronousClearEmptiesTheWholeRegion) {
  Fifo f(3, 1, 2, 1, 1);
  f.update(true, false, false, 1);
  f.update(true, false, false, 2);
  f.update(false, false, true, 0);
  // The whole region of 3 + 1 + 7 = 11 locations must read 0, pointers and latency history
  // included.
  for (int i = 0; i < 3 + 1 + 7; ++i) EXPECT_EQ(0, f.t.get(4 + i)) << i;
  f.update(true, false, false, 9);
  EXPECT_EQ(0, f.valid());
  f.update(false, false, false, 0);
  EXPECT_EQ(1, f.valid());
  EXPECT_EQ(9, f.head());
  // Without user_sclr the clear input is not read.
  Fifo g(3, 1, 2, 0, 0);
  g.update(true, false, true, 4);
  EXPECT_EQ(1, g.valid());
}

TEST(Fifo, PointersWrapModuloTwiceTheDepth) {
  Fifo f(3, 1, 3, 0, 0);
  // Latency 0 lets each update pop what it has just written, so both pointers advance 7 times: 7
  // mod 6 = 1.
  for (int i = 0; i < 2 * 3 + 1; ++i) f.update(true, true, false, i);
  EXPECT_EQ(0, f.valid());
  EXPECT_EQ(1, f.readPointer());
  EXPECT_EQ(1, f.writePointer());
}

TEST(Fifo, RandomTrafficMatchesAPointerFreeModel) {
  struct Config {
    int depth, fill, full, latency, clear;
  };
  const Config configs[] = {
      {1, 1, 1, 0, 0}, {3, 2, 3, 0, 1}, {4, 1, 4, 2, 1}, {5, 3, 4, 3, 0}, {8, 4, 7, 1, 1}};
  Warnings quiet;
  std::mt19937 random(41);
  for (const Config& c : configs) {
    Fifo f(c.depth, c.fill, c.full, c.latency, c.clear);
    ReferenceFifo ref(c.depth, c.fill, c.full, c.latency);
    for (int cycle = 0; cycle < 600; ++cycle) {
      const bool write = random() % 3 != 0;
      const bool ack = random() % 2 == 0;
      // The random draw is skipped for configurations without a clear, so the number sequence
      // depends on the configuration.
      const bool clear = c.clear && random() % 50 == 0;
      const long data = static_cast<long>(random() % 100000) - 50000;
      f.update(write, ack, clear, data);
      ref.update(write, ack, clear, data);
      ASSERT_EQ(ref.valid(), f.valid() != 0) << "depth " << c.depth << " cycle " << cycle;
      ASSERT_EQ(ref.fill(), f.fill() != 0) << "depth " << c.depth << " cycle " << cycle;
      ASSERT_EQ(ref.full(), f.full() != 0) << "depth " << c.depth << " cycle " << cycle;
      // The head is compared in invalid cycles too, which also checks the value it holds while
      // nothing is readable.
      ASSERT_EQ(ref.head, f.head()) << "depth " << c.depth << " cycle " << cycle;
    }
  }
}

TEST(Fifo, SFunctionFeedsOutputsThenUpdatesPerChannel) {
  Warnings quiet;
  OperationFixedState state(2 * 10);
  // Six parameters per channel, the last being the base index. A region here takes 3 + 0 + 7 = 10
  // values, so the second starts at 10 and the state holds 20.
  OperatorInfo d = simtest::describe({3, 1, 3, 0, 0, 0, 3, 1, 3, 0, 0, 10});
  d.m_state = &state;
  PFIFO fifo(d);
  POperands<FixedRef> in({0, 1}, {{2, &WideFixedType::legacy}});
  POperands<FixedRef> out({0, 1, 2}, {{3, &WideFixedType::legacy}});
  std::vector<MPZ> ports(7);
  in.m_ctrlRefs[0]->bind(ports[0]);
  in.m_ctrlRefs[1]->bind(ports[1]);
  in.m_dataRefs[0]->bind(ports[2]);
  for (unsigned k = 0; k < 3; ++k) out.m_ctrlRefs[k]->bind(ports[3 + k]);
  out.m_dataRefs[0]->bind(ports[6]);
  for (unsigned channel = 0; channel < 2; ++channel) {
    fifo.setElement(channel);
    EXPECT_FALSE(fifo.feedOutput(out));
    EXPECT_EQ(0, mpz_get_si(ports[3].value));
    mpz_set_ui(ports[0].value, 1);
    mpz_set_ui(ports[1].value, 0);
    mpz_set_ui(ports[2].value, 40 + channel);
    fifo.updateState(in);
    fifo.feedOutput(out);
    EXPECT_EQ(1, mpz_get_si(ports[3].value));
    EXPECT_EQ(40 + channel, mpz_get_si(ports[6].value));
  }
  // The head is the fourth value of a region: 10 + 3 = 13.
  EXPECT_EQ(41, mpz_get_si(state.m_values[13].value));  // head of the second region
}

TEST(Fifo, ImpossibleDepthsAreRefusedWhenBuilt) {
  {
    testsupport::ThrowingSimulationRestrictions guard;
    // Refused in turn: depth 0, a depth whose double exceeds INT_MAX, a negative latency, and a
    // list with five parameters in place of six.
    for (const std::vector<int>& params :
         {std::vector<int>{0, 1, 1, 0, 0, 0}, std::vector<int>{INT_MAX / 2 + 1, 1, 1, 0, 0, 0},
          std::vector<int>{2, 1, 1, -1, 0, 0}, std::vector<int>{2, 1, 1, 0, 0}}) {
      OperatorInfo d = simtest::describe(params);
      EXPECT_THROW(PFIFO f(d), RestrictionError);
    }
  }
  // With a returning handler the refused FIFO does nothing.
  simtest::ReturningRestrictions handler;
  Fifo f(0, 1, 1, 0, 0);
  EXPECT_EQ(1u, handler.conditions.size());
  f.update(true, true, false, 3);
  EXPECT_EQ(0, f.valid());
  // The count is still 1: the restriction is reported on building and not repeated by the update.
  EXPECT_EQ(1u, handler.conditions.size());
}

TEST(Fifo, TranscriptionListsRecordsFrameAndOperands) {
  OperatorInfo d = simtest::describe({4, 2, 3, 1, 1, 0});
  d.m_ctrlIn = {0, 1, 2};
  d.dataPortIn(3, nullptr);
  std::unique_ptr<ExecStepNode> step(createExecStepFIFO(d, {10, 11, 12, 13}, 20));
  EXPECT_EQ(
      "[Fifo]\ndepth=4\nfill_threshold=2\nfull_threshold=3\nwrite_latency=1\nuser_sclr=1\nbase_"
      "index=0\n"
      "frameloc=20\nin_ctrl=0\nin_ctrl=1\nin_ctrl=2\nin_data=3\nin 10\nin 11\nin 12\nin 13\n",
      simtest::transcription(*step));
}
