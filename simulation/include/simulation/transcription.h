// The sink that execution steps describe themselves to (kind, parameters,
// locations), its line-oriented text form, and the text conversions of
// arbitrary-precision integers used by transcriptions and storage dumps.
#ifndef SIMULATION_TRANSCRIPTION_H
#define SIMULATION_TRANSCRIPTION_H

#include <cstdio>
#include <string>

#include "simulation/amath.h"

// One record per step: putName starts it, the parameters and the input and
// output locations follow. Sinks are destroyed through their own type.
class TranscriptionStep {
 public:
  virtual void putName(const std::string& name) = 0;
  virtual void putAddressIn(int location) = 0;
  virtual void putAddressOut(int location) = 0;
  // A key-value pair of numbers (table entries).
  virtual void putParam(const simulation::MPZ& key, const simulation::MPZ& value) = 0;
  virtual void putParam(const std::string& name, const simulation::MPZ& value) = 0;
  virtual void putParam(const std::string& name, int value) = 0;

  // Kind names passed to putName.
  static const char* const s_identity;
  static const char* const s_add;
  static const char* const s_addSubCtrl;
  static const char* const s_sub;
  static const char* const s_mult;
  static const char* const s_andReduce;
  static const char* const s_nAndReduce;
  static const char* const s_orReduce;
  static const char* const s_nOrReduce;
  static const char* const s_xorReduce;
  static const char* const s_nXorReduce;
  static const char* const s_and;
  static const char* const s_nAnd;
  static const char* const s_or;
  static const char* const s_nOr;
  static const char* const s_xor;
  static const char* const s_nXor;
  static const char* const s_not;
  static const char* const s_bitRev;
  static const char* const s_signBit;
  static const char* const s_nSignBit;
  static const char* const s_ldExp;
  static const char* const s_mux;
  static const char* const s_selector;
  static const char* const s_bitExtract;
  static const char* const s_bitCombine;
  static const char* const s_chooseBits;
  static const char* const s_compareEQ;
  static const char* const s_compareNE;
  static const char* const s_decode;
  static const char* const s_biasedRound;
  static const char* const s_unbiasedRound;
  static const char* const s_dualMem;
  static const char* const s_constant;
  static const char* const s_mask;
  static const char* const s_modelRead;
  static const char* const s_modelWrite;
  static const char* const s_reduce;
  static const char* const s_setBit;
  static const char* const s_testBit;
  static const char* const s_shift;
  static const char* const s_lookUpTable;
  static const char* const s_fifo;
  static const char* const s_forLoopA;
  static const char* const s_forLoopB;
  static const char* const s_nestedLoops;
  static const char* const s_floatAddFlush;
  static const char* const s_floatSubFlush;
  static const char* const s_floatMultFlush;
  static const char* const s_sequencer;
  static const char* const s_counter;
  static const char* const s_loadableCounter;
  static const char* const s_segment;

 protected:
  TranscriptionStep() = default;
  TranscriptionStep(const TranscriptionStep&) = default;
  TranscriptionStep& operator=(const TranscriptionStep&) = default;
  ~TranscriptionStep() = default;
};

// Writes records as lines: "[name]", "key:value", "name=value", "in n",
// "out n". The stream is not owned and never closed.
class ExecModelFileWriter final : public TranscriptionStep {
 public:
  explicit ExecModelFileWriter(std::FILE* stream) : m_stream(stream) {}
  ExecModelFileWriter(const ExecModelFileWriter&) = default;
  ExecModelFileWriter& operator=(const ExecModelFileWriter&) = default;
  ~ExecModelFileWriter() = default;

  void putName(const std::string& name) override;
  void putAddressIn(int location) override;
  void putAddressOut(int location) override;
  void putParam(const simulation::MPZ& key, const simulation::MPZ& value) override;
  void putParam(const std::string& name, const simulation::MPZ& value) override;
  void putParam(const std::string& name, int value) override;

 private:
  std::FILE* m_stream;
};

namespace simulation {

// Digits of the value in the radix (GMP convention: 2..36 lower case,
// -2..-36 upper case, 37..62 mixed case), '-' before negative values. The
// digits are formed in one process-wide buffer that only ever grows. An
// unsupported radix is a restriction and gives an empty text.
std::string mpzToString(const MPZ& value, int radix);

// Parses text with GMP's rules (optional '-', white space ignored, radix 0
// picks 0x/0b/0 prefixes); 0 when the whole text is a number, else -1.
int setMPZFromString(MPZ& value, const std::string& text, int radix);

}  // namespace simulation

#endif
