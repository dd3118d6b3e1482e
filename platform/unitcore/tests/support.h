// Helpers of the layer's tests: an RAII GMP rational, a temporary
// directory, a message handler that records what it is shown, and the probe
// module loaded as a host loads a module.
#pragma once

#include <dlfcn.h>
#include <gmp.h>
#include <mpfr.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <simulation/amath.h>

#include "unitcore/messages.h"

namespace uctest {

using Mpz = simulation::MPZ;
using Mpfr = simulation::MPFR;

struct Mpq {
    Mpq() { mpq_init(value); }
    ~Mpq() { mpq_clear(value); }
    Mpq(const Mpq&) = delete;
    Mpq& operator=(const Mpq&) = delete;
    mpq_t value;
};

// A fresh directory, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "unitcore-XXXXXX").string();
        if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp failed");
        mPath = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return (mPath / name).string(); }

private:
    std::filesystem::path mPath;
};

// Records shown messages while installed.
class RecordingHandler : public FENBAMessageHandler {
public:
    RecordingHandler() : mPrevious(setMessageHandler(this)) {}
    ~RecordingHandler() override { setMessageHandler(mPrevious); }
    void show(Severity severity, const std::string& text) override { shown.emplace_back(severity, text); }

    std::vector<std::pair<Severity, std::string>> shown;

private:
    FENBAMessageHandler* mPrevious;
};

// The probe module (tests/modules/probe.cpp), opened as a host opens a module.
class Probe {
public:
    Probe() : mHandle(dlopen(PROBE_MODULE, RTLD_NOW | RTLD_LOCAL)) {
        if (!mHandle) throw std::runtime_error(dlerror());
    }
    ~Probe() { dlclose(mHandle); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    template <class F>
    F* entry(const char* name) const {
        void* symbol = dlsym(mHandle, name);
        if (!symbol) throw std::runtime_error(name);
        return reinterpret_cast<F*>(symbol);
    }

private:
    void* mHandle;
};

}  // namespace uctest
