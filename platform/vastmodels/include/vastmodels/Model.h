// The base of the project's vastfunction models: what every model library
// does the same way behind the entry points of <cyclar/vmdl_contract.h>.
//
// A model keeps the parameters and ports it is told of, by name, and one
// value per port (every input 0 until it is set, as the contract asks).
// Each evaluation runs the model's compute() once; a clock that went from 0
// to 1 since the evaluation before reads as risen(), so a model updates its
// registers exactly once per clock edge and recomputes its outputs on every
// evaluation. init() (re)starts the model from its power-up state; a model
// that is evaluated before it was started starts first. A model whose start
// or evaluation fails (its parameters ask for more memory than there is)
// answers no value for any port from then on, until it starts again.
//
// Models of this base live in the vmdl_base module, which every model
// library links; the values are the simulator's own wide integers.
#pragma once

#include <cyclar/vlib_integer.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace vastmodels {

class Model {
public:
    virtual ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // The contract's calls, as the entry points forward them.
    void addParameter(const std::string& name, const std::string& text);
    void addParameter(const std::string& name, int32_t value);
    // A port made known again keeps its value, fitted to the new width.
    void addPort(const std::string& name, int32_t width);
    // Null for a name that was never made known, and while the model failed.
    const VLIB_UINTEGER* value(const std::string& name) const;
    // Ignored for a name that was never made known.
    void setValue(const std::string& name, const VLIB_UINTEGER& value);
    void init();
    void evaluate();

protected:
    Model() = default;

    // Reads the parameters and enters the power-up state.
    virtual void start() = 0;
    // One evaluation of the current inputs, after the clock edges of risen().
    virtual void compute() = 0;

    // A parameter's text (an integer parameter as its decimal text), or the
    // fallback when it was not given.
    std::string text(const std::string& name, const char* fallback) const;
    // Whether text(name, fallback) equals t, ignoring case.
    bool textIs(const std::string& name, const char* fallback, const char* t) const;
    // A parameter's integer (a text parameter read as a decimal number; 0
    // when it is none), or the fallback when it was not given.
    int32_t integer(const std::string& name, int32_t fallback) const;

    // A count of pipeline stages: 0 below 0. More than kMaxStages fails the
    // start (std::length_error) rather than take memory without bound.
    size_t stages(const std::string& name, int32_t fallback) const;
    static constexpr int32_t kMaxStages = 1 << 16;

    // An input's current value; a port never made known reads as a 1-bit 0.
    const VLIB_UINTEGER& in(const std::string& name) const;
    // Bit 0 of an input is 1 and known.
    bool high(const std::string& name) const;
    // Writes an output, fitted to the output's width.
    void out(const std::string& name, const VLIB_UINTEGER& value);
    void outBit(const std::string& name, bool bit);
    // The clock went from 0 to 1 since the evaluation before.
    bool risen(const std::string& clock) const;

private:
    struct Port {
        VLIB_UINTEGER value;
        bool wasHigh;  // bit 0 at the end of the evaluation before
    };
    struct Parameter {
        std::string text;
        int32_t number;
        bool isText;
    };

    Port* find(const std::string& name);
    const Port* find(const std::string& name) const;

    std::map<std::string, Parameter> mParameters;
    std::map<std::string, Port> mPorts;
    bool mStarted = false;
    bool mFailed = false;
};

// Helpers on wide values for the models.

// No unknown bit and no undefined, Z, L or H state.
bool known(const VLIB_UINTEGER& v);
// All width bits unknown.
VLIB_UINTEGER unknown(int width);
// v at the given width: cut, or extended by zeros or (signExtend) copies of
// its top bit; unknown bits travel with their positions.
VLIB_UINTEGER fitted(const VLIB_UINTEGER& v, int width, bool signExtend);
// The two's complement of n in width bits.
VLIB_UINTEGER number(int64_t n, int width);
// v as a number below 2^62 (addresses, counts); false when it is unknown or
// larger.
bool smallValue(const VLIB_UINTEGER& v, uint64_t& n);

// A new model of class T for vmdl_create_model: the caller (the simulator)
// hands it back to vmdl_delete_model; null when it cannot be made.
template <class T>
void* createModel() {
    try {
        return static_cast<Model*>(std::make_unique<T>().release());
    } catch (...) {
        return nullptr;
    }
}

}  // namespace vastmodels
