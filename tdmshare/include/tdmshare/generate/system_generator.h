// The system generator: a machine description turned into a new model of
// the design that holds the whole folded machine: input unit, program
// counter with its enable and idle logic, the other units, the storages,
// the ready logic, and the multiplexers and ROMs of every input with
// several drivers and of every storage control input.
//
// Program counter: it starts at the idle value P (the program length) and
// counts modulo P + 1 in the cycles its enable is high; a packet begin at
// the input enables it, and a comparison of the counter, delayed by a chain
// of at most four stages, keeps it enabled to the end of the program. So a
// packet begin with the counter idle runs the timesteps 0 .. P - 1 in the
// cycles that follow, and the next packet may begin P + 1 cycles later.
//
// Ready (machines with a ready signal): set in a cycle in which the counter
// was idle the cycle before, cleared the cycle after a packet begin, held
// otherwise.
#pragma once

#include <tdmshare/generate/machine_implementation.h>

#include <memory>
#include <string>
#include <vector>

namespace fsdk {
class Block;
class Design;
class Model;
class Wire;
}  // namespace fsdk

namespace folder {

class InputFu;
struct MachineDescription;

class SysGenImpl {
public:
    SysGenImpl(std::string name, const MachineDescription& machineDescription, int programLength, int numChannels,
               bool latchOutputs);

    MachineImplementation* generate(fsdk::Design& design) const;

    // The counter and its enable; the idle wire only with a ready signal.
    // The program-length unit is new and goes to the machine.
    fsdk::Wire* createProgramCounter(fsdk::Model& model, const InputFu& inputUnit, bool hasReadySignal,
                                     fsdk::Wire** idleWire, ProgramLengthUnit** programLengthUnit) const;

    // Rewrites the counter's initial value and limit, and the comparison
    // constant, for a new program length.
    class SysGenProgramLengthChangeCallback : public ProgramLengthChangeCallback {
    public:
        explicit SysGenProgramLengthChangeCallback(fsdk::Block& programCounterBlock)
            : mProgramCounterBlock(&programCounterBlock) {}
        void operator()(int programLength) override;
        void addConstant(fsdk::Block& constant, int offset);

    private:
        fsdk::Block* mProgramCounterBlock;
        std::vector<fsdk::Block*> mConstBlocks;
        std::vector<int> mProgramLengthOffsets;
    };

    // The counter's comparison with the constant P - L + 1, delayed by L
    // stages (L = min(P - 1, 4)) each also fed by the packet begin; a single
    // delay of the enable for P = 1.
    fsdk::Wire* createDelayChainWithIdleKnowledge(fsdk::Model& model, int programLength, fsdk::Wire& packetBegin,
                                                  fsdk::Wire& programCounter, fsdk::Wire& enable,
                                                  ProgramLengthUnit& programLengthUnit,
                                                  SysGenProgramLengthChangeCallback& callback) const;

    // ready(t) = (ready(t - 1) or idle(t)) and not packetBegin(t - 1).
    fsdk::Wire* createReadySignal(fsdk::Model& model, fsdk::Wire& packetBegin, fsdk::Wire& idle) const;

private:
    std::string mName;
    const MachineDescription& mMachineDescription;
    int mProgramLength;
    int mNumChannels;
    bool mLatchOutputs;
};

class SystemGenerator {
public:
    // The description must outlive the generator.
    SystemGenerator(const std::string& name, const MachineDescription& machineDescription, int programLength,
                    int numChannels, bool latchOutputs);
    ~SystemGenerator();
    SystemGenerator(const SystemGenerator&) = delete;
    SystemGenerator& operator=(const SystemGenerator&) = delete;

    // Creates the model under the name; the machine returned is the caller's.
    MachineImplementation* generate(fsdk::Design& design) const;

private:
    std::unique_ptr<SysGenImpl> mImpl;
};

}  // namespace folder
