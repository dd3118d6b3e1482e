/*
 * Writes an execution model as lines of text to a C stream, and converts GMP integers to and from
 * strings. The writer puts a step's name in brackets and then one line per address or parameter,
 * passing big integers through mpzToString. That function formats into one buffer shared by all
 * conversions and returns a copy. The reverse conversion stands apart and reports bad input by its
 * return value.
 */
#include "simulation/transcription.h"

#include <cstdlib>
#include <memory>

#include "simulation/messages.h"

namespace {
const char kRestrictionSource[] = "simulation/transcription";
}  // namespace

// These texts are what appears in the transcription, and they need not match the member names:
// s_identity is written as Assign and s_segment in capitals. Changing one changes the written
// format, and the tests compare some of them literally.
const char* const TranscriptionStep::s_identity = "Assign";
const char* const TranscriptionStep::s_add = "Add";
const char* const TranscriptionStep::s_addSubCtrl = "AddSubCtrl";
const char* const TranscriptionStep::s_sub = "Sub";
const char* const TranscriptionStep::s_mult = "Mult";
const char* const TranscriptionStep::s_andReduce = "AndReduce";
const char* const TranscriptionStep::s_nAndReduce = "NAndReduce";
const char* const TranscriptionStep::s_orReduce = "OrReduce";
const char* const TranscriptionStep::s_nOrReduce = "NOrReduce";
const char* const TranscriptionStep::s_xorReduce = "XorReduce";
const char* const TranscriptionStep::s_nXorReduce = "NXorReduce";
const char* const TranscriptionStep::s_and = "And";
const char* const TranscriptionStep::s_nAnd = "NAnd";
const char* const TranscriptionStep::s_or = "Or";
const char* const TranscriptionStep::s_nOr = "NOr";
const char* const TranscriptionStep::s_xor = "Xor";
const char* const TranscriptionStep::s_nXor = "NXor";
const char* const TranscriptionStep::s_not = "Not";
const char* const TranscriptionStep::s_bitRev = "BitRev";
const char* const TranscriptionStep::s_signBit = "SignBit";
const char* const TranscriptionStep::s_nSignBit = "NSignBit";
const char* const TranscriptionStep::s_ldExp = "LdExp";
const char* const TranscriptionStep::s_mux = "Mux";
const char* const TranscriptionStep::s_selector = "Selector";
const char* const TranscriptionStep::s_bitExtract = "BitExtract";
const char* const TranscriptionStep::s_bitCombine = "BitCombine";
const char* const TranscriptionStep::s_chooseBits = "ChooseBits";
const char* const TranscriptionStep::s_compareEQ = "CompareEQ";
const char* const TranscriptionStep::s_compareNE = "CompareNE";
const char* const TranscriptionStep::s_decode = "Decode";
const char* const TranscriptionStep::s_biasedRound = "BiasedRound";
const char* const TranscriptionStep::s_unbiasedRound = "UnbiasedRound";
const char* const TranscriptionStep::s_dualMem = "DualMem";
const char* const TranscriptionStep::s_constant = "Constant";
const char* const TranscriptionStep::s_mask = "Mask";
const char* const TranscriptionStep::s_modelRead = "ModelRead";
const char* const TranscriptionStep::s_modelWrite = "ModelWrite";
const char* const TranscriptionStep::s_reduce = "Reduce";
const char* const TranscriptionStep::s_setBit = "SetBit";
const char* const TranscriptionStep::s_testBit = "TestBit";
const char* const TranscriptionStep::s_shift = "Shift";
const char* const TranscriptionStep::s_lookUpTable = "LookUpTable";
const char* const TranscriptionStep::s_fifo = "Fifo";
const char* const TranscriptionStep::s_forLoopA = "ForLoopA";
const char* const TranscriptionStep::s_forLoopB = "ForLoopB";
const char* const TranscriptionStep::s_nestedLoops = "NestedLoops";
const char* const TranscriptionStep::s_floatAddFlush = "FloatAddFlush";
const char* const TranscriptionStep::s_floatSubFlush = "FloatSubFlush";
const char* const TranscriptionStep::s_floatMultFlush = "FloatMultFlush";
const char* const TranscriptionStep::s_sequencer = "Sequencer";
const char* const TranscriptionStep::s_counter = "Counter";
const char* const TranscriptionStep::s_loadableCounter = "LoadableCounter";
const char* const TranscriptionStep::s_segment = "SEGMENT";

void ExecModelFileWriter::putName(const std::string& name) {
  std::fprintf(m_stream, "[%s]\n", name.c_str());
}

void ExecModelFileWriter::putAddressIn(int location) {
  std::fprintf(m_stream, "in %d\n", location);
}

void ExecModelFileWriter::putAddressOut(int location) {
  std::fprintf(m_stream, "out %d\n", location);
}

// Numeric keys are joined by a colon, as in 5:12, while named parameters use an equals sign. Both
// conversions go through the same digit buffer, which works because each returns its own string
// before the other can overwrite the digits.
void ExecModelFileWriter::putParam(const simulation::MPZ& key, const simulation::MPZ& value) {
  std::fprintf(m_stream, "%s:%s\n", simulation::mpzToString(key, 10).c_str(),
               simulation::mpzToString(value, 10).c_str());
}

void ExecModelFileWriter::putParam(const std::string& name, const simulation::MPZ& value) {
  std::fprintf(m_stream, "%s=%s\n", name.c_str(), simulation::mpzToString(value, 10).c_str());
}

void ExecModelFileWriter::putParam(const std::string& name, int value) {
  std::fprintf(m_stream, "%s=%d\n", name.c_str(), value);
}

namespace simulation {

namespace {

// The digit buffer shared by every conversion; freed at unload.
struct DigitBuffer {
  // Holds no result between calls, so growing it may discard the old contents. It is reused
  // without a lock, so conversions must run one at a time.
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
};

DigitBuffer& digitBuffer() {
  // Built on first use, so a conversion made during another file's static initialization finds it
  // ready.
  static DigitBuffer buffer;
  return buffer;
}

// The negative range gives upper-case digits, so -16 writes 255 as FF where 16 writes ff. The
// callers' abs() also relies on this check to stay within 2 to 62.
bool radixSupported(int radix) {
  return (radix >= 2 && radix <= 62) || (radix <= -2 && radix >= -36);
}

}  // namespace

std::string mpzToString(const MPZ& value, int radix) {
  // mpz_get_str returns null for any other radix.
  if (!SIMULATION_REQUIRE(radixSupported(radix), "radixSupported(radix)", "Unsupported radix"))
    return std::string();
  DigitBuffer& buffer = digitBuffer();
  // The two extra bytes are for a minus sign and the terminating NUL: -255 in radix 16 has 2
  // digits and needs 4 bytes.
  const std::size_t needed = mpz_sizeinbase(value.value, std::abs(radix)) + 2;
  if (buffer.size < needed) {
    // The size is updated after the allocation, so if new throws, the buffer and its recorded size
    // still agree.
    buffer.data.reset(new char[needed]);
    buffer.size = needed;
  }
  return std::string(mpz_get_str(buffer.data.get(), radix, value.value));
}

int setMPZFromString(MPZ& value, const std::string& text, int radix) {
  // GMP leaves radix 1 and negative radices undefined.
  if (radix != 0 && (radix < 2 || radix > 62)) return -1;
  // An embedded NUL would end GMP's parse early.
  if (text.find('\0') != std::string::npos) return -1;
  // Radix 0 lets a prefix such as 0x choose the base. Text written by mpzToString with radix -16
  // is read back with 16, since negative radices are refused above. Any GMP failure becomes -1;
  // the two earlier refusals leave the value untouched.
  return mpz_set_str(value.value, text.c_str(), radix) == 0 ? 0 : -1;
}

}  // namespace simulation
