// Helpers of the execution-model tests: descriptions from parameter lists,
// location access by plain integers, and the text a model, a step or a dump
// writes through the engine's C streams.
#ifndef SIMULATION_EXECUTION_SUPPORT_H
#define SIMULATION_EXECUTION_SUPPORT_H

#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "simulation/execution.h"
#include "simulation/messages.h"

namespace simtest {

// Installs a restriction handler that returns, recording each condition,
// to show what the engine does after a reported restriction.
class ReturningRestrictions : public simulation::UnreachableHandler {
 public:
  ReturningRestrictions() { setUnreachableHandler(this); }
  ~ReturningRestrictions() override { setUnreachableHandler(nullptr); }
  void operator()(const char* condition, const char*, unsigned, const char*, const char*) override {
    conditions.push_back(condition ? condition : "");
  }
  std::vector<std::string> conditions;
};

inline simulation::OperatorInfo describe(const std::vector<int>& params) {
  simulation::OperatorInfo d;
  d.m_params = params;
  return d;
}

inline simulation::MPZ mpz(long v) {
  simulation::MPZ z;
  mpz_set_si(z.value, v);
  return z;
}

// Three references on values of their own, for operators used directly.
struct Refs {
  Refs()
      : out(&simulation::WideFixedType::legacy),
        a(&simulation::WideFixedType::legacy),
        b(&simulation::WideFixedType::legacy) {
    out.bind(o);
    a.bind(x);
    b.bind(y);
  }
  long value() const { return mpz_get_si(o.value); }
  simulation::MPZ o, x, y;
  simulation::FixedRef out, a, b;
};

// A model whose page holds `pageSize` locations and, after them, the one
// location of a clock group whose accesses drive the cycles.
struct Model {
  explicit Model(int pageSize_, int shared_ = 0) : pageSize(pageSize_), shared(shared_) {
    clock = model.nameInOutStorage("clock", {pageSize_});
  }

  // Lays the storage out and selects the page of a fresh instance name.
  void start(const std::string& instance = "") {
    model.setStorageLayout(pageSize + 1, shared);
    name = instance.empty() ? "instance" + std::to_string(reinterpret_cast<std::uintptr_t>(this))
                            : instance;
    label = simulation::ExecutionModel::getUniqueSimLabel();
    model.initStorage(name, label);
  }

  void set(int location, long value) { setZ(location, mpz(value)); }
  void setZ(int location, const simulation::MPZ& value) {
    EXPECT_EQ(0, model.write(location, value.value));
  }
  long get(int location) {
    simulation::MPZ v;
    EXPECT_EQ(0, model.read(location, v.value));
    EXPECT_TRUE(mpz_fits_slong_p(v.value));
    return mpz_get_si(v.value);
  }
  std::string getText(int location, int radix = 10) {
    simulation::MPZ v;
    EXPECT_EQ(0, model.read(location, v.value));
    return simulation::mpzToString(v, radix);
  }
  // One access of the clock group: one whole cycle of a model whose
  // segments wait for no trigger group.
  void cycle() { EXPECT_EQ(0, model.executeSteps(clock)); }

  simulation::ExecutionModel model;
  simulation::InOutLocations* clock;
  int pageSize;
  int shared;
  std::string name;
  int label = 0;
};

// Everything written to a C stream by `write`.
inline std::string captureStream(const std::function<void(std::FILE*)>& write) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&buffer, &size);
  write(stream);
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

inline std::string transcription(simulation::ExecStepNode& step) {
  return captureStream([&](std::FILE* f) {
    ExecModelFileWriter writer(f);
    step.transcribe(writer);
  });
}

inline std::string transcription(simulation::ExecutionModel& model) {
  return captureStream([&](std::FILE* f) {
    ExecModelFileWriter writer(f);
    model.transcribe(writer);
  });
}

}  // namespace simtest

#endif
