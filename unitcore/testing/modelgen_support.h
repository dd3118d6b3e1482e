// The model-generation test driver: a design built in the test, written
// to XML and read back, generated, and its models run on stimuli against
// references written in the tests.
#pragma once

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/passregistry.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/typeinferpass.h"
#include "fsdk/types.h"
#include "fsdk/wire.h"
#include "fsdk/xmlservices.h"
#include "simulation/execution_model.h"
#include "unitcore/boundary.h"
#include "unitcore/messages.h"
#include "unitcore/modelgenpass.h"

namespace mgtest {

using namespace fsdk;

// units × 2^-fraction.
inline mpq_class scaled(const mpz_class& units, int fraction) {
    mpq_class v(units);
    if (fraction >= 0)
        mpq_div_2exp(v.get_mpq_t(), v.get_mpq_t(), static_cast<mp_bitcnt_t>(fraction));
    else
        mpq_mul_2exp(v.get_mpq_t(), v.get_mpq_t(), static_cast<mp_bitcnt_t>(-fraction));
    return v;
}

// The units of a value at a fraction, rounded down.
inline mpz_class unitsOf(const mpq_class& value, int fraction) {
    const mpq_class u = value * scaled(1, -fraction);
    mpz_class floor;
    mpz_fdiv_q(floor.get_mpz_t(), u.get_num_mpz_t(), u.get_den_mpz_t());
    return floor;
}

// A design under construction, in its own Context.
struct DesignBuilder {
    ContextMgr scope;
    Context* ctx = scope.context();
    Design design{ctx};

    PureValueRef str(const std::string& text) const { return StringValue::get(text, ctx); }
    PureValueRef num(int n) const { return NumberValue::get(n, ctx); }

    Block* block(Model& model, const std::string& name, const StaticString& kind) {
        Block* b = Block::create(model, name);
        b->setParam(A_BLOCK_TYPE.get(ctx), kind.get(ctx));
        return b;
    }
    // The block's wire of the name (made when missing).
    Wire& wire(Block& b, const PureValueRef& name) {
        Wire* w = b.getWire(name);
        return w ? *w : *Wire::create(b, name);
    }
    void connect(Wire& from, Block& to, const PureValueRef& key) { to.setParam(key, from); }
    // Input k of the model's input block, typed by a pin.
    Wire& typedInput(Model& model, Block& in, int k, const NumTypeSpec& type) {
        Wire& w = wire(in, num(k));
        pin(model, w, type);
        return w;
    }
    // A pin typing the wire.
    void pin(Model& model, Wire& w, const NumTypeSpec& type) {
        Block* p = block(model, "pin" + std::to_string(pins++), A_TYPE_PIN_BLOCK);
        p->setParam(A_TYPE_PIN_TYPE.get(ctx), type.toValue(ctx));
        connect(w, *p, num(0));
    }
    int pins = 0;
};

// The driver: the design through its XML text into a fresh design, model
// generation, and the generated models made.
struct Generated {
    ContextMgr scope;
    Design design{scope.context()};
    CModelDatabaseHandle database;

    // `change` rewrites the design read, then the `passes` of the kit run
    // before generation.
    explicit Generated(const Design& source, const std::function<void(Design&)>& change = nullptr,
                       const std::vector<std::string>& passes = {}) {
        std::stringstream text;
        XMLServices xml;
        xml.toXML(text, source);
        EXPECT_TRUE(xml.fromXML(text, design, XMLServices::silentErrorFunc)) << text.str();
        if (change) change(design);
        internal::registerPass(CModelGenPass::sName, CModelGenPass::create);
        PassScheduler scheduler;
        for (const std::string& pass : passes) scheduler.addPass(pass);
        scheduler.requirePass(CModelGenPass::sName);
        PassResults results = scheduler.apply(design);
        database = static_cast<CModelGenPass&>(results.getPass(CModelGenPass::sName)).getCModelDatabase();
        // Typed while this design's Context is current.
        GlobalTypePass types;
        if (const Block* out = design.getModel(StringValue::get("top", scope.context()))->getOutputBlock())
            for (const Port& port : out->ports())
                outputTypes.emplace_back(types.getType(port.getWire(), {}), design.getContext());
    }
    // The types of the outputs of model "top", in order.
    std::vector<NumTypeSpec> outputTypes;
    CModel& model(const std::string& name) {
        CModel* cmodel = database.getCModel(*design.getModel(StringValue::get(name, scope.context())));
        EXPECT_NE(nullptr, cmodel);
        return *cmodel;
    }
};

// A generated model bound to buffers, one value per boundary port, made
// and reset. `step` runs a cycle through Execute.
struct Runner {
    CModel& model;
    std::vector<std::int64_t> in, out;
    std::vector<bool> outSigned;

    explicit Runner(CModel& m) : model(m) {
        for (const auto& unit : model.getUnits()) {
            if (auto* gpIn = dynamic_cast<CGPIn*>(unit.get())) {
                in.assign(static_cast<size_t>(gpIn->countOutputPorts()), 0);
                gpIn->SetValuePtr(in.data());
            }
        }
        for (const auto& unit : model.getUnits())
            if (auto* gpOut = dynamic_cast<CGPOut*>(unit.get())) {
                out.assign(static_cast<size_t>(gpOut->countInputPorts()), 0);
                gpOut->SetValuePtr(out.data());
                for (int k = 0; k < gpOut->countInputPorts(); ++k) outSigned.push_back(gpOut->getInPort(k).isSigned());
            }
        model.Make("");
        model.Reset();
    }
    std::vector<std::int64_t> step() {
        model.Execute();
        return out;
    }
};

// The same model's execution model driven as an engine host drives it, on
// a page of its own: the input group written and run, the output group run
// and read (signed ports sign-extended as the buffers show them).
struct HostRunner {
    simulation::ExecutionModel& engine;
    std::vector<bool> outSigned;
    std::vector<int> outWidths;
    std::vector<std::int64_t> in;
    simulation::InOutLocations* inputs;
    simulation::InOutLocations* outputs;

    HostRunner(Runner& runner, const std::string& inPath, const std::string& outPath)
        : engine(*runner.model.getExecutionModel()), outSigned(runner.outSigned), in(runner.in.size(), 0) {
        engine.initStorage("host", simulation::ExecutionModel::getUniqueSimLabel());
        inputs = engine.getInOut(inPath);
        outputs = engine.getInOut(outPath);
        for (const auto& unit : runner.model.getUnits())
            if (auto* gpOut = dynamic_cast<CGPOut*>(unit.get()))
                for (int k = 0; k < gpOut->countInputPorts(); ++k) outWidths.push_back(gpOut->getInPort(k).getWidth());
    }
    std::vector<std::int64_t> step() {
        mpz_class v;
        for (size_t k = 0; k < in.size(); ++k) {
            v = static_cast<long>(in[k]);
            engine.write(inputs, static_cast<int>(k), v.get_mpz_t());
        }
        engine.executeSteps(inputs);
        engine.executeSteps(outputs);
        std::vector<std::int64_t> shown;
        for (size_t k = 0; k < outWidths.size(); ++k) {
            engine.read(outputs, static_cast<int>(k), v.get_mpz_t());
            if (outSigned[k] && mpz_tstbit(v.get_mpz_t(), static_cast<mp_bitcnt_t>(outWidths[k] - 1)))
                v -= mpz_class(1) << outWidths[k];
            shown.push_back(v.get_si());
        }
        return shown;
    }
};

using Stimulus = std::function<void(std::vector<std::int64_t>&, std::mt19937_64&)>;
using Reference = std::function<std::vector<std::int64_t>(const std::vector<std::int64_t>&)>;

// A stream of reference outputs against the model's, `latency` cycles late.
template <class R>
void expectStream(R& runner, int latency, int cycles, std::mt19937_64& random, const Stimulus& stimulus,
                  const Reference& reference, const std::string& label) {
    ASSERT_GE(latency, 0) << label;
    std::deque<std::vector<std::int64_t>> expected;
    for (int n = 0; n < cycles; ++n) {
        stimulus(runner.in, random);
        expected.push_back(reference(runner.in));
        const std::vector<std::int64_t> got = runner.step();
        if (static_cast<int>(expected.size()) > latency) {
            ASSERT_EQ(expected.front(), got) << label << ", cycle " << n << ", latency " << latency;
            expected.pop_front();
        }
    }
}

// Generating the design fails with the message key.
inline void expectRefused(const Design& design, const std::string& key, const std::string& label) {
    try {
        Generated generated(design);
        ADD_FAILURE() << label << ": generated";
    } catch (const FENBAException& e) {
        EXPECT_EQ(key, e.getKey()) << label << ": " << e.getMessage();
    }
}

inline std::int64_t wrapSigned(std::int64_t v, int bits) {
    const std::int64_t m = std::int64_t(1) << bits;
    v &= m - 1;
    return v >= m / 2 ? v - m : v;
}

}  // namespace mgtest
