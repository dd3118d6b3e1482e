/*
 * Exercises the dual-port memory, mostly as a step in a running model and in two tests through
 * PDualMemory itself. Memory gives each port a fixed location, so a test writes the inputs, runs
 * one cycle and reads both outputs and the stored words back. ReferenceMemory computes the same
 * cycle in plain C++, and random traffic is compared against it. Outputs and contents carry over
 * between cycles, so the order of cycle calls within a test matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <testsupport/restriction.h>

#include "execution_support.h"

using namespace simulation;
using simtest::mpz;

namespace {

const long kInvalid = -842150451;

// A dual-port memory step on locations 0..7 (the eight inputs in port
// order, those present), 8 and 9 (read data A, B) and the contents from
// location 10.
struct Memory {
  // An absent port is left out of the step's input list, yet its location stays reserved: with
  // only data and addresses present the list is 0, 1, 4, 5. The last number given to describe, 10,
  // is where the contents start and must match entry().
  Memory(int words_, int piecesA, int piecesB, int width, int separateB, std::vector<bool> present)
      : t(10 + words_), words(words_) {
    OperatorInfo d = simtest::describe({words_, piecesA, piecesB, width, separateB, 10});
    d.m_inPortsPresent = present;
    std::vector<int> inputs;
    for (int p = 0; p < 8; ++p)
      if (present[static_cast<std::size_t>(p)]) inputs.push_back(p);
    t.model.appendStep(createExecStepDualMemory(d, {8, 9}, inputs));
    t.start();
  }
  // dataA, addrA, wrenA, enA, dataB, addrB, wrenB, enB.
  void cycle(const std::vector<long>& in) {
    for (int p = 0; p < 8; ++p) t.set(p, in[static_cast<std::size_t>(p)]);
    t.cycle();
  }
  long qA() { return t.get(8); }
  long qB() { return t.get(9); }
  long entry(int i) { return t.get(10 + i); }

  simtest::Model t;
  int words;
};

const std::vector<bool> kAllPorts(8, true);

// Plain model of the memory for one piece per word.
struct ReferenceMemory {
  explicit ReferenceMemory(int words, bool separateB_)
      : mem(static_cast<std::size_t>(words), 0), separateB(separateB_) {}
  // Both reads are taken before either write, so a port that does not write sees the old word even
  // when the other port changes it in the same cycle. A is stored before B, so B's value stays
  // when both hit one address.
  void cycle(const std::vector<long>& in) {
    const bool enA = in[3] != 0;
    const bool enB = separateB ? in[7] != 0 : enA;
    const auto valid = [this](long a) { return a >= 0 && a < static_cast<long>(mem.size()); };
    long rA = valid(in[1]) ? mem[static_cast<std::size_t>(in[1])] : kInvalid;
    long rB = valid(in[5]) ? mem[static_cast<std::size_t>(in[5])] : kInvalid;
    if (in[2] && enA) {
      rA = in[0];
      if (valid(in[1])) mem[static_cast<std::size_t>(in[1])] = in[0];
    }
    // Port B's write is gated by enA as well; enB decides only whether the outputs change.
    if (in[6] && enA) {
      rB = in[4];
      if (valid(in[5])) mem[static_cast<std::size_t>(in[5])] = in[4];
    }
    // One enable covers both outputs; when it is 0, qA and qB keep what an earlier cycle
    // delivered.
    if (enB) {
      qA = rA;
      qB = rB;
    }
  }
  std::vector<long> mem;
  bool separateB;
  long qA = 0;
  long qB = 0;
};

}  // namespace

TEST(DualMemory, ReadDuringWriteDeliversNewDataOnTheWritingPort) {
  Memory m(8, 1, 1, 0, 0, kAllPorts);
  m.cycle({77, 3, 1, 1, 0, 3, 0, 1});  // A writes 77 at 3, B reads 3
  EXPECT_EQ(77, m.qA());
  EXPECT_EQ(0, m.qB());
  m.cycle({0, 3, 0, 1, 0, 3, 0, 1});
  EXPECT_EQ(77, m.qA());
  EXPECT_EQ(77, m.qB());
  m.cycle({5, 2, 1, 1, 6, 2, 1, 1});  // both write 2: B lands last
  EXPECT_EQ(5, m.qA());
  EXPECT_EQ(6, m.qB());
  EXPECT_EQ(6, m.entry(2));
}

TEST(DualMemory, RandomTrafficMatchesAPlainModel) {
  for (int separateB = 0; separateB < 2; ++separateB) {
    std::mt19937 random(31 + static_cast<unsigned>(separateB));
    Memory m(8, 1, 1, 0, separateB, kAllPorts);
    ReferenceMemory ref(8, separateB != 0);
    for (int cycle = 0; cycle < 400; ++cycle) {
      // Addresses run from -1 to 9, so -1, 8 and 9 miss the eight words, and wrenB may be -1,
      // which must count as set. Braced initialisers are evaluated left to right, so the fixed
      // seeds give the same traffic on each run.
      std::vector<long> in = {
          static_cast<long>(random() % 2001) - 1000, static_cast<long>(random() % 11) - 1,
          static_cast<long>(random() % 2),           random() % 4 != 0,
          static_cast<long>(random() % 2001) - 1000, static_cast<long>(random() % 11) - 1,
          static_cast<long>(random() % 3) - 1,       random() % 3 != 0};
      m.cycle(in);
      ref.cycle(in);
      ASSERT_EQ(ref.qA, m.qA()) << "cycle " << cycle;
      ASSERT_EQ(ref.qB, m.qB()) << "cycle " << cycle;
      for (int i = 0; i < 8; ++i) ASSERT_EQ(ref.mem[static_cast<std::size_t>(i)], m.entry(i));
    }
  }
}

TEST(DualMemory, EnablesGateWritesAndDelivery) {
  Memory common(4, 1, 1, 0, 1, kAllPorts);
  common.cycle({9, 1, 1, 0, 8, 2, 1, 1});  // enA 0: no write on either port
  EXPECT_EQ(0, common.entry(1));
  EXPECT_EQ(0, common.entry(2));
  common.cycle({9, 1, 1, 1, 8, 2, 1, 0});  // enB 0: writes happen, outputs hold
  EXPECT_EQ(9, common.entry(1));
  EXPECT_EQ(8, common.entry(2));
  EXPECT_EQ(0, common.qA());
  EXPECT_EQ(0, common.qB());

  // Without enables always enabled; without write enables read only.
  Memory bare(4, 1, 1, 0, 1, {true, true, false, false, true, true, false, false});
  // The word is put into storage directly, as this memory cannot write. If the absent enables were
  // taken as the 0 in their locations, the outputs would stay 0 instead of 42.
  bare.t.set(10 + 3, 42);
  bare.cycle({1, 3, 0, 0, 2, 3, 0, 0});
  EXPECT_EQ(42, bare.qA());
  EXPECT_EQ(42, bare.qB());
  EXPECT_EQ(42, bare.entry(3));
}

TEST(DualMemory, MixedWidthPortsShareThePieces) {
  // Sixteen pieces of 8 bits: a word of port A spans two, a word of port B is one. A's address 3
  // covers pieces 6 and 7, low byte first, so B finds 0x34 at 6 and 0x12 at 7.
  Memory m(16, 2, 1, 8, 0, kAllPorts);
  m.cycle({0x1234, 3, 1, 1, 0, 6, 0, 1});
  EXPECT_EQ(0x1234, m.qA());
  EXPECT_EQ(0, m.qB());  // old contents
  m.cycle({0, 3, 0, 1, 0, 6, 0, 1});
  EXPECT_EQ(0x1234, m.qA());
  EXPECT_EQ(0x34, m.qB());
  m.cycle({0, 3, 0, 1, 0, 7, 0, 1});
  EXPECT_EQ(0x12, m.qB());
  m.cycle({-5, 0, 1, 1, -5, 9, 1, 1});  // signed values: two pieces vs one
  EXPECT_EQ(-5, m.qA());
  // A joins pieces 0 and 1 without a sign, so -5 comes back as 0xFFFB = 65531, while the single
  // piece behind port B still holds -5.
  m.cycle({0, 0, 0, 1, 0, 9, 0, 1});
  EXPECT_EQ(65531, m.qA());
  EXPECT_EQ(-5, m.qB());
}

TEST(DualMemory, InvalidAddressesNeitherReadNorWrite) {
  Memory m(16, 4, 1, 8, 0, kAllPorts);
  // 0x40000000 * 4 pieces wraps to 0 in 32 bits; it must stay invalid.
  const long addresses[] = {-1, 4, 0x40000000, 0x7FFFFFFF};
  // With four pieces per word, port A has addresses 0 to 3 and 4 is the first one outside; for
  // port B that is 16.
  for (long a : addresses) {
    m.cycle({0x11223344, a, 1, 1, 0, 16, 0, 1});
    EXPECT_EQ(0x11223344, m.qA()) << a;  // the writing port shows its data
    EXPECT_EQ(kInvalid, m.qB());
    m.cycle({0, a, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(kInvalid, m.qA()) << a;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(0, m.entry(i)) << a;
  }
}

TEST(DualMemory, PresenceFlagsMustNumberEight) {
  testsupport::ThrowingSimulationRestrictions guard;
  OperatorInfo d = simtest::describe({4, 1, 1, 0, 0, 0});
  d.m_inPortsPresent = std::vector<bool>(7, true);
  try {
    PDualMemory m(d);
    FAIL();
  } catch (const RestrictionError& e) {
    EXPECT_NE(std::string::npos,
              std::string(e.what()).find("'m_inPortsPresent.size() == (I_EN_B + 1)'"));
    EXPECT_NE(std::string::npos, std::string(e.what()).find(" at simulation/dualmem_ops:98."));
  }
}

TEST(DualMemory, ChannelsOfTheSFunctionLiveInTheOperationState) {
  // The state holds two channels of four words, and setElement picks the channel. Address 2 is
  // therefore value 2 for channel 0 and value 4 + 2 = 6 for channel 1.
  OperationFixedState state(2 * 4);
  OperatorInfo d = simtest::describe({4, 1, 1, 0, 0});
  d.m_inPortsPresent = {true, true, true, false, false, true, false, false};
  d.m_state = &state;
  PDualMemory memory(d);
  // Inputs: control addrA, wrenA, addrB; data A. Outputs: data 0 and 1.
  POperands<FixedRef> in;
  POperands<FixedRef> out;
  for (unsigned i = 0; i < 3; ++i) in.addControl(i);
  in.addData(3, &WideFixedType::legacy);
  out.addData(0, &WideFixedType::legacy);
  out.addData(1, &WideFixedType::legacy);
  std::vector<MPZ> ports(6);
  for (int k = 0; k < 3; ++k)
    in.m_ctrlRefs[static_cast<std::size_t>(k)]->bind(ports[static_cast<std::size_t>(k)]);
  in.m_dataRefs[0]->bind(ports[3]);
  out.m_dataRefs[0]->bind(ports[4]);
  out.m_dataRefs[1]->bind(ports[5]);
  for (unsigned channel = 0; channel < 2; ++channel) {
    memory.setElement(channel);
    mpz_set_ui(ports[0].value, 2);
    mpz_set_ui(ports[1].value, 1);
    mpz_set_ui(ports[2].value, 2);
    mpz_set_ui(ports[3].value, 100 + channel);
    memory.applyOp(out, in);
    EXPECT_EQ(100 + channel, mpz_get_ui(ports[4].value));
    // B reads the word as it was before A's write. In channel 1 the 0 also shows that the 100
    // written to channel 0 is not seen there.
    EXPECT_EQ(0u, mpz_get_ui(ports[5].value));
  }
  EXPECT_EQ(100, mpz_get_si(state.m_values[2].value));
  EXPECT_EQ(101, mpz_get_si(state.m_values[6].value));
}

TEST(DualMemory, ContentsBeyondStorageAreReported) {
  testsupport::ThrowingSimulationRestrictions guard;
  simtest::Model t(10);
  OperatorInfo d = simtest::describe({100, 1, 1, 0, 0, 5});  // 100 words from location 5
  d.m_inPortsPresent = kAllPorts;
  t.model.appendStep(createExecStepDualMemory(d, {8, 9}, {0, 1, 2, 3, 4, 5, 6, 7}));
  t.start();
  // Address 50 is inside the 100 described words, but its location 5 + 50 = 55 is past the 10 the
  // model was made with. Building and starting must pass; the report comes when the cycle runs.
  t.set(1, 50);
  EXPECT_THROW(t.cycle(), RestrictionError);
}

TEST(DualMemory, TranscribesItsLocationsOnly) {
  OperatorInfo d = simtest::describe({8, 1, 1, 0, 0, 20});
  d.m_inPortsPresent = {true, true, true, false, false, true, false, false};
  std::unique_ptr<ExecStepDualMemory> step(createExecStepDualMemory(d, {8, 9}, {0, 1, 2, 3}));
  EXPECT_EQ("[DualMem]\nin 0\nin 1\nin 2\nin 3\nout 8\nout 9\n", simtest::transcription(*step));
}

TEST(DualMemory, MissingLocationsAreRefusedWhenBuilt) {
  testsupport::ThrowingSimulationRestrictions guard;
  OperatorInfo d = simtest::describe({8, 1, 1, 0, 0, 20});
  d.m_inPortsPresent = kAllPorts;
  // Eight ports are marked present, so three inputs are too few; in the next call one output is
  // too few.
  EXPECT_THROW(createExecStepDualMemory(d, {8, 9}, {0, 1, 2}), RestrictionError);
  EXPECT_THROW(createExecStepDualMemory(d, {8}, {0, 1, 2, 3, 4, 5, 6, 7}), RestrictionError);
}
