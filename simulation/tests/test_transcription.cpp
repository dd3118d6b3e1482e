/*
 * Checks the text side of the simulator: integers turned into digits, digits parsed back into
 * integers, and the lines and step names that a transcription writes. Digit output is compared
 * with GMP's own formatted printing over many widths, then with fixed strings. Parsing runs from a
 * table of inputs with expected return codes and values. The writer test captures a whole stream
 * and compares it exactly, so spacing, order and newlines all count.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <testsupport/gmp.h>
#include <testsupport/random.h>
#include <testsupport/restriction.h>

#include "execution_support.h"

using namespace simulation;
using simtest::captureStream;
using simtest::mpz;

namespace {

// Reference digits from GMP's formatted output, a separate code path.
std::string printed(const MPZ& v, const char* format) {
  char* text = nullptr;
  // GMP allocates this buffer, with malloc unless its allocators were replaced. The text is copied
  // into the string before free, so the result doesn't depend on it.
  gmp_asprintf(&text, format, v.value);
  std::string s(text);
  free(text);
  return s;
}

}  // namespace

// The width list drops from 5000 to 3 and from 70000 to 8, so a short number follows a very long
// one and leftover digits would show up as a mismatch.
TEST(NumberText, MatchesGmpFormattedOutputForAllSizes) {
  testsupport::RandomOperands random(7);
  MPZ v;
  // Growing and shrinking lengths exercise the shared digit buffer.
  for (unsigned w : {1u, 2u, 31u, 32u, 33u, 64u, 65u, 200u, 5000u, 3u, 70000u, 8u}) {
    for (int i = 0; i < 20; ++i) {
      random.signedOperand(v.value, w);
      EXPECT_EQ(printed(v, "%Zd"), mpzToString(v, 10));
      // A negative radix selects upper-case digits, as %ZX does. Both print a minus sign and the
      // magnitude, not a two's complement pattern.
      EXPECT_EQ(printed(v, "%ZX"), mpzToString(v, -16));
    }
  }
  EXPECT_EQ("-FF", mpzToString(mpz(-255), -16));
  EXPECT_EQ("-ff", mpzToString(mpz(-255), 16));
  EXPECT_EQ("-255", mpzToString(mpz(-255), 10));
  EXPECT_EQ("0", mpzToString(mpz(0), -16));
  EXPECT_EQ("-101", mpzToString(mpz(-5), 2));
}

// GMP's output radixes are 2 to 62 and -2 to -36, so 1, -37 and 63 each lie just outside a limit.
// The guard must outlive the calls, since it turns the restriction into an exception.
TEST(NumberText, UnsupportedRadixIsARestriction) {
  testsupport::ThrowingSimulationRestrictions guard;
  EXPECT_THROW(mpzToString(mpz(5), 1), RestrictionError);
  EXPECT_THROW(mpzToString(mpz(5), -37), RestrictionError);
  EXPECT_THROW(mpzToString(mpz(5), 63), RestrictionError);
}

TEST(NumberText, ParsesWithGmpRules) {
  struct Case {
    const char* text;
    int radix;
    int result;
    long value;
  };
  // Radix 0 takes the base from the prefix, so "017" is octal: 1 * 8 + 7 = 15. In radix 36, "zz"
  // is 35 * 36 + 35 = 1295. Negative radixes work for output but are refused here.
  const Case cases[] = {
      {"0x1F", 0, 0, 31},  {"0X1f", 0, 0, 31}, {"0b101", 0, 0, 5},  {"-0b101", 0, 0, -5},
      {"017", 0, 0, 15},   {"17", 0, 0, 17},   {"-12", 10, 0, -12}, {" 1 2 ", 10, 0, 12},
      {"zz", 36, 0, 1295}, {"12a", 10, -1, 0}, {"", 10, -1, 0},     {"19", 8, -1, 0},
      {"12", 1, -1, 0},    {"12", -10, -1, 0}, {"12", 63, -1, 0},   {"0x1G", 0, -1, 0},
  };
  for (const Case& c : cases) {
    MPZ v;
    EXPECT_EQ(c.result, setMPZFromString(v, c.text, c.radix)) << c.text << " radix " << c.radix;
    // Rows that expect -1 carry a filler value of 0, so the number is compared only after a
    // successful parse.
    if (c.result == 0) {
      EXPECT_EQ(0, mpz_cmp_si(v.value, c.value)) << c.text;
    }
  }
  MPZ v;
  // The explicit length of 4 keeps the embedded NUL and the 3 after it; a parser that stopped at
  // the NUL would accept "12". The literal is split because "\03" would be read as one octal
  // escape.
  EXPECT_EQ(-1, setMPZFromString(v,
                                 std::string("12\0"
                                             "3",
                                             4),
                                 10));
  // Thirty digits exceed 64 bits, so a round trip through a machine integer would fail.
  ASSERT_EQ(0, setMPZFromString(v, "-123456789012345678901234567890", 10));
  EXPECT_EQ("-123456789012345678901234567890", mpzToString(v, 10));
}

TEST(FileWriter, WritesOneLinePerCall) {
  const std::string text = captureStream([](std::FILE* f) {
    ExecModelFileWriter w(f);
    w.putName("Constant");
    w.putParam(mpz(3), mpz(-1));
    w.putParam("value", testsupport::mpzOf("-123456789012345678901234567890", 0));
    w.putParam("shift", -7);
    w.putAddressIn(-3);
    w.putAddressOut(12);
  });
  EXPECT_EQ("[Constant]\n3:-1\nvalue=-123456789012345678901234567890\nshift=-7\nin -3\nout 12\n",
            text);
}

TEST(FileWriter, KindNamesAreTheSystemTexts) {
  // Each pair holds the constant first and its expected text second. The texts don't always follow
  // the identifiers: s_identity is "Assign" and s_segment is all capitals.
  const std::vector<std::pair<const char*, const char*>> names = {
      {TranscriptionStep::s_identity, "Assign"},
      {TranscriptionStep::s_add, "Add"},
      {TranscriptionStep::s_addSubCtrl, "AddSubCtrl"},
      {TranscriptionStep::s_sub, "Sub"},
      {TranscriptionStep::s_mult, "Mult"},
      {TranscriptionStep::s_andReduce, "AndReduce"},
      {TranscriptionStep::s_nAndReduce, "NAndReduce"},
      {TranscriptionStep::s_orReduce, "OrReduce"},
      {TranscriptionStep::s_nOrReduce, "NOrReduce"},
      {TranscriptionStep::s_xorReduce, "XorReduce"},
      {TranscriptionStep::s_nXorReduce, "NXorReduce"},
      {TranscriptionStep::s_and, "And"},
      {TranscriptionStep::s_nAnd, "NAnd"},
      {TranscriptionStep::s_or, "Or"},
      {TranscriptionStep::s_nOr, "NOr"},
      {TranscriptionStep::s_xor, "Xor"},
      {TranscriptionStep::s_nXor, "NXor"},
      {TranscriptionStep::s_not, "Not"},
      {TranscriptionStep::s_bitRev, "BitRev"},
      {TranscriptionStep::s_signBit, "SignBit"},
      {TranscriptionStep::s_nSignBit, "NSignBit"},
      {TranscriptionStep::s_ldExp, "LdExp"},
      {TranscriptionStep::s_mux, "Mux"},
      {TranscriptionStep::s_selector, "Selector"},
      {TranscriptionStep::s_bitExtract, "BitExtract"},
      {TranscriptionStep::s_bitCombine, "BitCombine"},
      {TranscriptionStep::s_chooseBits, "ChooseBits"},
      {TranscriptionStep::s_compareEQ, "CompareEQ"},
      {TranscriptionStep::s_compareNE, "CompareNE"},
      {TranscriptionStep::s_decode, "Decode"},
      {TranscriptionStep::s_biasedRound, "BiasedRound"},
      {TranscriptionStep::s_unbiasedRound, "UnbiasedRound"},
      {TranscriptionStep::s_dualMem, "DualMem"},
      {TranscriptionStep::s_constant, "Constant"},
      {TranscriptionStep::s_mask, "Mask"},
      {TranscriptionStep::s_modelRead, "ModelRead"},
      {TranscriptionStep::s_modelWrite, "ModelWrite"},
      {TranscriptionStep::s_reduce, "Reduce"},
      {TranscriptionStep::s_setBit, "SetBit"},
      {TranscriptionStep::s_testBit, "TestBit"},
      {TranscriptionStep::s_shift, "Shift"},
      {TranscriptionStep::s_lookUpTable, "LookUpTable"},
      {TranscriptionStep::s_fifo, "Fifo"},
      {TranscriptionStep::s_forLoopA, "ForLoopA"},
      {TranscriptionStep::s_forLoopB, "ForLoopB"},
      {TranscriptionStep::s_nestedLoops, "NestedLoops"},
      {TranscriptionStep::s_floatAddFlush, "FloatAddFlush"},
      {TranscriptionStep::s_floatSubFlush, "FloatSubFlush"},
      {TranscriptionStep::s_floatMultFlush, "FloatMultFlush"},
      {TranscriptionStep::s_sequencer, "Sequencer"},
      {TranscriptionStep::s_counter, "Counter"},
      {TranscriptionStep::s_loadableCounter, "LoadableCounter"},
      {TranscriptionStep::s_segment, "SEGMENT"},
  };
  // Adding or removing a row means updating this count too.
  EXPECT_EQ(53u, names.size());
  for (const auto& n : names) EXPECT_STREQ(n.second, n.first);
}
