// The operator blocks the tests build, one row per block kind: the design
// around one block of the kind (its inputs, control ports, parameters and
// result wires, per format), the generator that the kind's operator is
// (constructed here as the operator's own contract gives it), the exact
// value of each result written with MPFR, and its bound.
#pragma once

#include <gmpxx.h>
#include <mpfr.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fsdk/primblocks_names.h>
#include <fsdk/staticstring.h>
#include <fsdk/types.h>
#include <unitcore/generator.h>

#include "framework/block_support.h"

namespace blocktest {

enum class Fmt { Half, Single, Fixed };

inline const char* nameOf(Fmt f) { return f == Fmt::Half ? "Half" : f == Fmt::Single ? "Single" : "Fixed"; }

// One input of the design: a data operand (keyed by its number) or a
// control port (keyed by the constant).
struct Input {
    const fsdk::StaticString* key;  // null: operand number k
    NumTypeSpec type;
};

// A parameter of the block.
struct Param {
    const fsdk::StaticString& key;
    std::function<fsdk::ValueRefBase<fsdk::Value>(fsdk::Context*)> value;
};

// One row in one format: what the design holds and how it is checked.
struct Case {
    explicit Case(Fmt f) : fmt(f) {}
    Fmt fmt;
    unsigned wE = 0, wF = 0;  // the floating-point format, when there is one
    std::vector<Input> inputs;
    std::vector<const fsdk::StaticString*> wires;
    std::vector<Param> params;
    std::vector<NumTypeSpec> outputs;  // as the design types them, known once generated

    const FixedPoint& fixedIn(std::size_t k) const {
        return *static_cast<const FixedPoint*>(layerType(inputs[k].type));
    }
    const FixedPoint& fixedOut(std::size_t j) const { return *static_cast<const FixedPoint*>(layerType(outputs[j])); }
};

using Generator = std::function<std::unique_ptr<DecomposeMathFunc>(const Case&)>;
// The expected results from the input values; a result left NaN with
// `judged` false is not checked.
struct Results {
    explicit Results(std::size_t n) : values(n) {}
    std::vector<Expected> values;
    std::vector<bool> skipped = std::vector<bool>(values.size(), false);
};
using Reference = std::function<void(Results&, const std::vector<Mpfr>& in, const Case&)>;
// A floating-point operand pattern of the operator's domain.
using Sampler = std::function<void(mpz_class&, std::mt19937_64&, IeeeFormat)>;

struct Row {
    std::string label;
    const fsdk::StaticString* kind;
    std::vector<Fmt> formats;
    std::function<Case(Fmt)> shape;
    Generator generator;
    Reference reference;
    Sampler sampler;
};

// A finite number of exponent bias + lo .. bias + hi, either sign unless
// `positive`.
inline Sampler moderate(int lo, int hi, bool positive = false) {
    return [=](mpz_class& out, std::mt19937_64& random, IeeeFormat f) {
        const long e = f.bias() + lo + static_cast<long>(random() % static_cast<unsigned long>(hi - lo + 1));
        mpz_class fraction = mpz_class(static_cast<unsigned long>(random())) % (mpz_class(1) << f.wF);
        out = (mpz_class(e) << f.wF) + fraction;
        if (!positive && random() % 2 != 0) out += mpz_class(1) << (f.wE + f.wF);
    };
}

}  // namespace blocktest
