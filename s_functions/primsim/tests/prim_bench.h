// One primitive block run through the harness on given input streams: the
// block sits in subsystem top/DUT (which a control block's rows may fold or
// give a model), each input is driven by a Stimulus of stored integers and
// each output recorded. Values travel as stored integers, the real part of
// an element before its imaginary part.
#pragma once

#include "primsim_fixture.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// A port type by its Simulink name: fixed point or integer (int8, uint16,
// boolean, ufix5, sfix12_En4, ...), or a float (single, double, a float
// precision floatW_mF) whose samples are its bit patterns.
struct Type {
    std::string name;
    int bits;
    bool isSigned;
};
Type typeOf(const std::string& name);
bool isFloatType(const std::string& name);

struct Port {
    std::string type;
    int width = 1;
    bool complex = false;
    int words() const { return width * (complex ? 2 : 1); }
};

using Sample = std::vector<std::int64_t>;
using Stream = std::vector<Sample>;

// The stored integer of v in the type: its low bits, sign-extended for a
// signed type (what the output conversion stores).
std::int64_t stored(std::int64_t v, const Type& type);
// Uniform stored integers of the port's type.
Sample randomSample(const Port& port, std::mt19937_64& random);
Stream randomStream(const Port& port, int steps, std::mt19937_64& random);
// Values drawn uniformly from lo to hi.
Stream drawn(const Port& port, int lo, int hi, int steps, std::mt19937_64& random);
// Element e of a sample of the port (a scalar serves every element); its
// imaginary part with `imag`, 0 for a real port.
std::int64_t at(const Port& port, const Sample& s, int e, bool imag = false);

struct Block {
    Block(std::string primitive_, std::vector<Port> inputs_, int outputs_ = 1, std::string mode_ = "4",
          std::string type_ = "''", std::string value_ = "[]", std::string extra_ = "")
        : primitive(std::move(primitive_)),
          inputs(std::move(inputs_)),
          outputs(outputs_),
          mode(std::move(mode_)),
          type(std::move(type_)),
          value(std::move(value_)),
          extra(std::move(extra_)) {}

    std::string primitive;
    std::vector<Port> inputs;
    int outputs;
    std::string mode;
    std::string type;
    std::string value;
    std::string extra;
    // The bytes of an output element of a float precision (a custom type
    // the recorder cannot decode); 0 for every other type.
    int outputElementBytes = 0;
};

class PrimBench : public Primsim {
protected:
    struct Result {
        std::vector<Stream> outputs;  // per output, per step
        std::string error;
    };
    // `steps` steps of the block; `rows` are the control block's tree rows
    // (none: no control block).
    Result run(const Block& block, const std::vector<Stream>& streams, int steps, const std::string& rows = "");
    // Whether the control block of `run` has the blocks record test-bench
    // stimuli.
    bool mRecordStimuli = false;
    // A control block's row for subsystem top/DUT, and a folding context of
    // `channels` channels in it.
    static std::string subsystemRow() { return "{'subsystem','top/DUT'}"; }
    static std::string foldingRows(int channels) {
        return subsystemRow() + ",{'folding','top/DUT'," + std::to_string(channels) + ",0}";
    }
    // The value of each output element, from the inputs of its step, the
    // element and the part.
    using ElementReference = std::function<std::int64_t(const std::vector<Sample>&, int, bool)>;
    // `steps` steps of the block on the streams (random ones for the inputs
    // beyond them), output 0 against the reference in the output type.
    void expectElementwise(const Block& block, std::vector<Stream> streams, const std::string& outType, int width,
                           bool complexOut, const ElementReference& reference, const std::string& label, int steps,
                           std::mt19937_64& random);
    // The text of one step's values as a row of a Stored matrix, and for a
    // single or double port (whose samples are bit patterns) of a Values
    // matrix.
    static std::string storedRow(const Port& port, const Sample& sample);
    static std::string valueRow(const Port& port, const Sample& sample);
};

}  // namespace bench
