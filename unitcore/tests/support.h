// Helpers of the layer's tests: an RAII GMP rational beside the shared GMP,
// MPFR and temporary-directory helpers, a message handler that records what
// it is shown, a recorder of the engine's warnings, and the probe module
// loaded as a host loads a module.
#pragma once

#include <dlfcn.h>
#include <gmp.h>
#include <mpfr.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <testsupport/gmp.h>
#include <testsupport/mpfr.h>
#include <testsupport/tempdir.h>

#include <simulation/messages.h>

#include "unitcore/messages.h"

namespace uctest {

using testsupport::Mpfr;
using testsupport::Mpz;
using testsupport::TempDir;

struct Mpq {
    Mpq() { mpq_init(value); }
    ~Mpq() { mpq_clear(value); }
    Mpq(const Mpq&) = delete;
    Mpq& operator=(const Mpq&) = delete;
    mpq_t value;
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

// The engine's warnings while a test runs, as "KEY path=... time=...".
struct EngineWarnings {
    EngineWarnings() {
        all().clear();
        simulation::setMessageHandler(simulation::MT_WARNING, record);
    }
    ~EngineWarnings() { simulation::setMessageHandler(simulation::MT_WARNING, nullptr); }
    EngineWarnings(const EngineWarnings&) = delete;
    EngineWarnings& operator=(const EngineWarnings&) = delete;
    static void record(const std::string& key, const std::map<std::string, std::string>& params) {
        all().push_back(key + " path=" + params.at("path") + " time=" + params.at("time"));
    }
    static std::vector<std::string>& all() {
        static std::vector<std::string> list;
        return list;
    }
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
