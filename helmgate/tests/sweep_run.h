// Running the sweep's models and holding the generated hardware to the
// simulation: each model runs in a helper process of its own (a fork of
// the test, so that a crash or a hang ends that model's run only and every
// model starts from the same process state), once without the control
// block (the reference, primsim's simulation) and once with hardware
// generation, automatic test benches and recorded stimuli; the generated
// test bench then runs in GHDL on the recorded stimuli.
#pragma once

#include "sweep_model.h"

#include <mexhost/host.hpp>

#include <functional>
#include <string>
#include <vector>

namespace sweep {

// What a Recorder saw: the compiled signal, whether it is constant (of a
// constant sample time, recorded once) and its samples.
struct Recording {
    Signal signal;
    bool constant = false;
    Stream samples;
};

struct Run {
    std::string error;  // "" when the model ran to its end
    std::vector<Recording> outputs;
};

// The model of `text` run to its stop time in a helper process, with the
// Recorders top/R1 ... top/R`outputs`; a crash, a hang past `seconds` or a
// Recorder the model lacks is told as the run's error.
Run runModel(mexhost::Host& host, const std::string& text, int outputs, int seconds = 300);

// A port of the generated entity on one side of its boundary, as the
// generation report lists it ("  in  x0_imag 32 (port '(0 imag)') of ..."):
// its name and width, and the part it carries of the boundary block's
// signals: signal `signal` (the block's port, from 0), part `part` of it
// (element by element, the real part before the imaginary one).
struct EntityPort {
    std::string name;
    int width = 0;
    int signal = 0;
    int part = 0;
};
struct EntityPorts {
    std::vector<EntityPort> in, out;
};

// The ports of the report `text`, in the entity's order, for the signals
// `inputs` of the GPIn block and `outputs` of the GPOut block; a port the
// report cannot say, or a part of a signal that no port or two ports carry,
// is told in `error`.
EntityPorts entityPorts(const std::string& text, const std::vector<Signal>& inputs, const std::vector<Signal>& outputs,
                        std::string& error);

// A record file's line as the parts of `signals` in their flat order: the
// values of `ports` in turn, each ceil(w / 32) 32-bit words of its low w
// bits (w the port's width), least significant first, read as the stored
// integer of its part's type (sign-extended for a signed type). A line of
// another length, or a value its part's type cannot hold, is told in
// `error`.
Sample decodeRecord(const std::vector<std::int64_t>& words, const std::vector<EntityPort>& ports,
                    const std::vector<Signal>& signals, std::string& error);

// How far a generated output may be from the simulated one: exactly, or
// within `ulps` units in its last place (NaNs of any encoding agree).
struct Tolerance {
    double ulps = 0;
};

// Whether a part of a float output of type `t` is within `ulps` of the
// reference part; every NaN is one class.
bool floatsAgree(const mpz_class& given, const mpz_class& reference, const NumType& t, double ulps);

// The reference's outputs against a definition, from the stimuli and the
// outputs of every step (patterns of their compiled types): "" when the
// outputs are the definition's, else the first step that differs.
using MathCheck =
    std::function<std::string(const std::vector<Stream>& inputs, const std::vector<Signal>& inputTypes,
                              const std::vector<Stream>& outputs, const std::vector<Signal>& outputTypes)>;

// Runs the design on the stimuli with and without the control block and
// checks, as gtest failures labelled `label`: both runs end without error;
// the generated subsystem's stimulus and response records have a line per
// step; its test bench passes in GHDL over every recorded cycle; the
// recorded responses equal the reference's outputs the reported latency
// later, whether inputs reach the outputs or not (per output within its
// tolerance; fewer tolerances than outputs: exact for the rest); and, with
// a math check, the reference's outputs are the definition's. Returns
// whether every check held.
bool expectGeneratedAsSimulated(mexhost::Host& host, const Design& design, const std::vector<Stream>& stimuli,
                                const std::string& label, const std::vector<Tolerance>& tolerances = {},
                                const MathCheck& math = nullptr);

// The refusal of hardware generation for block B`block` of the Device
// subsystem, a float operation on `input` whose output type is the other
// float format `output`.
std::string otherFloatFormatRefusal(const std::string& block, const std::string& input, const std::string& output);

// Runs the design with hardware generation and checks, as gtest failures
// labelled `label`, that the run ends with `refusal` as its error and that
// nothing was written: not even the hardware directory exists.
bool expectRefused(mexhost::Host& host, const Design& design, const std::vector<Stream>& stimuli,
                   const std::string& label, const std::string& refusal);

}  // namespace sweep
