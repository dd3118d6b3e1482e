// The clean-up of a design after its folded machine has been built and
// programmed: every delay of length zero goes, its readers connected
// straight to its driver, in every model; then terminal elision, the
// decomposition of wide units and boolean unrelaxing run over the design.
// It also makes the model-generation pass known to the pass registry.
#pragma once

#include <memory>

namespace fsdk {
class Design;
}

namespace folder {

class MachineImplementation;
struct SynthesisOptions;
class HardwareGeneratorImpl;

class HardwareGenerator {
public:
    // The options must outlive the generator; the steps read neither them
    // nor the flag.
    HardwareGenerator(const SynthesisOptions& options, bool usingExternalFlow);
    ~HardwareGenerator();
    HardwareGenerator(const HardwareGenerator&) = delete;
    // Takes the other's options and flag; each keeps its own record.
    HardwareGenerator& operator=(const HardwareGenerator& other);

    // Failures of the scheduled passes pass through; the zero-length delays
    // are gone by then. The machine is not consulted.
    void generateHardware(fsdk::Design& design, const MachineImplementation& machine) const;

private:
    std::unique_ptr<HardwareGeneratorImpl> mImpl;
};

}  // namespace folder
