// Model generation from a design file: the test driver reads a design XML,
// runs model generation, makes the models and simulates them on random
// stimuli against references written here from each block's definition.
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <tuple>

#include "float_support.h"
#include "fsdk/busblocks_names.h"
#include "fsdk/corridorblocks.h"
#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/ipblocks_names.h"
#include "fsdk/passregistry.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/typeinferpass.h"
#include "fsdk/types.h"
#include "fsdk/wire.h"
#include "fsdk/xmlservices.h"
#include "modelgen_support.h"
#include "simulation/execution_model.h"
#include "testsupport/hdl.h"
#include "testsupport/tempdir.h"
#include "testsupport/word.h"
#include "unitcore/boundary.h"
#include "unitcore/cells.h"
#include "unitcore/generator.h"
#include "unitcore/ipmodels.h"
#include "unitcore/messages.h"
#include "unitcore/modelgenpass.h"
#include "unitcore/numeric.h"
#include "unitcore/signalops.h"

namespace {

using namespace fsdk;
using namespace mgtest;

// Tiny IEEE numbers (3 exponent bits, 3 fraction bits, subnormals), the
// divider's format: decoded exactly, and the nearest pattern to a value.
constexpr int kE = 3, kF = 3, kBias = 3;
// Bit 6 is the sign, bits 5 to 3 the exponent and bits 2 to 0 the fraction. Pattern 24 has
// exponent 3 and fraction 0 and is 8 * 2^-3 = 1. The largest finite value is pattern 55, which is
// 15 * 2^0 = 15, and the smallest subnormal is 1/32.
double decodeTiny(int pattern) {
    const int sign = (pattern >> (kE + kF)) & 1, e = (pattern >> kF) & 7, f = pattern & 7;
    double magnitude;
    if (e == 7)
        magnitude = f ? NAN : INFINITY;
    else if (e == 0)
        magnitude = std::ldexp(f, 1 - kBias - kF);
    else
        magnitude = std::ldexp(8 + f, e - kBias - kF);
    // Negating a magnitude of zero gives -0.0, so the pattern with only the sign bit set keeps its
    // sign through a division.
    return sign ? -magnitude : magnitude;
}
int encodeTiny(double value) {
    // One pattern, 57, stands for a NaN of whatever sign or payload, so a NaN result compares
    // equal to another as a plain integer.
    if (std::isnan(value)) return (7 << kF) | 1;
    const int sign = std::signbit(value) ? 1 << (kE + kF) : 0;
    const double magnitude = std::fabs(value);
    // The largest finite value rounds to infinity from 1.5 ulp above it.
    if (magnitude >= std::ldexp(15.5, 3 - kF)) return sign | (7 << kF);
    // Searches the finite patterns 0 to 55, whose values rise with the pattern. On a tie the even
    // pattern wins: 1.0625 lies halfway between 1 (pattern 24) and 1.125 (pattern 25) and stays at
    // 24, while 1.1875 lies between 25 and 26 and goes to 26.
    int best = 0;
    for (int p = 1; p < (7 << kF); ++p) {
        const double d = decodeTiny(p) - magnitude, b = decodeTiny(best) - magnitude;
        if (std::fabs(d) < std::fabs(b) || (std::fabs(d) == std::fabs(b) && (p & 1) == 0)) best = p;
    }
    return sign | best;
}
// The quotient is formed in double precision, where division by zero gives an infinity and 0/0 a
// NaN, and is then rounded into the small format.
int divideTiny(int a, int b) { return encodeTiny(decodeTiny(a) / decodeTiny(b)); }

// The divider unit a factory builds: a table over both operands' patterns.
class TinyDivider : public DMBinaryFunc {
public:
    // Does nothing, because the unit is replaced by a table in `decompose` and its results come
    // from there.
    void Function(std::vector<NumValue>&, std::vector<NumValue>, std::vector<unsigned>,
                  std::vector<mpfr_rnd_t>) override {}
    int getTypeId() const override { return sId.getId(); }
    // Takes the nets off the unit's ports and puts a table between them: both operands become one
    // address, the table gives the quotient's pattern and a bit select drives the net that the
    // unit's output had. Returning true reports that the unit has been replaced.
    bool decompose(CMathFunc* unit) override {
        CModel* model = unit->getModel();
        // The factory is registered for a float divide, so both operands have to arrive in IEEE
        // format with three exponent and three fraction bits. The table below would be wrong for
        // any other format.
        for (int k = 0; k < 2; ++k) {
            EXPECT_TRUE(unit->getInPort(k).isIEEE()) << "input " << k;
            EXPECT_EQ(kE, unit->getInPort(k).getWE());
            EXPECT_EQ(kF, unit->getInPort(k).getWF());
        }
        // The operand is read as a bare 7-bit pattern from here on, on the net that fed the unit's
        // port.
        Signal* a = new Signal(Unsigned(7), unit->getInPort(0).disconnectAndGetOldNet(), "a", unit->GetName());
        Signal* b = new Signal(Unsigned(7), unit->getInPort(1).disconnectAndGetOldNet(), "b", unit->GetName());
        // The port that the factory tied to VCC carries no operand. It is detached like the others
        // so that the unit is left without inputs.
        unit->getInPort(2).disconnectAndGetOldNet();
        std::vector<SINT> entries;
        // The address holds a in its upper seven bits and b in its lower seven, matching the order
        // of conc(a, b). Entry 24 * 128 + 32 = 3104 is 1 / 2 and holds pattern 16, which is 0.5.
        for (int p = 0; p < (1 << 14); ++p) entries.push_back(divideTiny(p >> 7, p & 127));
        Signal* q = table(conc(a, b), entries, Unsigned(7));
        auto* select = new CBitSelect(model, model->CreateLocalName("q", unit->GetName()), 6, 0);
        select->Connect(unit->getOutPort(0).disconnectAndGetOldNet(), q->net());
        return true;
    }

private:
    static DMFUniqueId sId;
};
DMFUniqueId TinyDivider::sId;

class DividerFactory : public CModelGenPass::UnitFactory {
public:
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override {
        // Kept so that the test can look at the formats the pass handed over once generation is
        // finished.
        seen = info;
        auto* unit = new CMathFunc(model, name, new TinyDivider, true);
        // The function has two operands but the unit has a third input, which gets a constant high
        // so that it is not left open. `decompose` takes it off again.
        unit->getInPort(2).connect(model->GetVCC());
        return unit;
    }
    int numInputs() override { return 2; }
    FuncUnitInfo seen;
    bool floatSeen() const { return m_isFloat; }
};
// A single object with static lifetime: the callback below is a plain function that can capture
// nothing, and the pass receives a pointer to the factory rather than a copy.
DividerFactory divider;

void registerDivider(CModelGenPass* pass) {
    // Called for the pass of a generation through the scoped callback, so the factory applies only
    // to models generated while such a scope is open.
    pass->setUnitFactory(ValueRefBase<const Value>(A_DIVIDE_BLOCK.get(ContextMgr::get())), &divider, false);
}

// A design with adders, a sample delay, a dual-port memory, a float divider
// built by a unit factory and a model reference, against its simulation
// written here.
TEST(ModelGen, DesignFileGeneratesAndMatchesItsSimulation) {
    // Builds one design that uses each of these block kinds, generates the models, and runs "top"
    // twice against the same reference, first through Execute and then through the execution
    // model. At the end it checks how the finished models are handed over to the caller.
    DesignBuilder d;
    Model& top = *Model::create(d.design, "top");
    Model& sub = *Model::create(d.design, "negator");
    top.setParam(A_SYNTH_CLOCK_FREQ.get(d.ctx), d.num(900));
    const NumTypeSpec s84 = NumTypeSpec::sfixed(4, 4), u3 = NumTypeSpec::ufixed(3, 0), u1 = NumTypeSpec::ufixed(1, 0);
    const NumTypeSpec tiny = NumTypeSpec::sfloatIEEE(kF, kE);

    // negator: y = -x.
    Block* subIn = d.block(sub, "in", A_INPUT_BLOCK);
    Block* neg = d.block(sub, "neg", A_NEG_BLOCK);
    Block* subOut = d.block(sub, "out", A_OUTPUT_BLOCK);
    // The input of "negator" is given no type here. It takes the type of what the reference in
    // "top" feeds it.
    d.connect(d.wire(*subIn, d.num(0)), *neg, d.num(0));
    d.connect(d.wire(*neg, A_PRIM_WIRE_OUT.get(d.ctx)), *subOut, d.num(0));

    // top: inputs x0, x1 (s(8,4)), we (u1), addrA, addrB (u3), fa, fb (tiny float).
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    // The position in this list is the input's number, and the stimulus and the reference address
    // the inputs by the same index: v[2] is the write enable, v[3] and v[4] are the addresses,
    // v[5] and v[6] the operands of the divider.
    const std::vector<NumTypeSpec> inTypes = {s84, s84, u1, u3, u3, tiny, tiny};
    std::vector<Wire*> x;
    for (int k = 0; k < static_cast<int>(inTypes.size()); ++k) {
        x.push_back(&d.typedInput(top, *in, k, inTypes[static_cast<size_t>(k)]));
    }
    Block* sum = d.block(top, "sum", A_ADD_BLOCK);
    d.connect(*x[0], *sum, d.num(0));
    d.connect(*x[1], *sum, d.num(1));
    Block* delay = d.block(top, "delay", A_DELAY_BLOCK);
    delay->setParam(A_DELAY_LENGTH.get(d.ctx), d.num(2));
    d.connect(d.wire(*sum, A_PRIM_WIRE_OUT.get(d.ctx)), *delay, d.num(0));
    Block* ref = d.block(top, "ref", A_MODEL_BLOCK);
    ref->setParam(A_MODEL_NODE.get(d.ctx), sub);
    d.connect(d.wire(*delay, A_PRIM_WIRE_OUT.get(d.ctx)), *ref, d.num(0));
    Block* mem = d.block(top, "mem", A_DUAL_MEM_BLOCK);
    TupleValue::Elements zeros;
    // The words start at -3, -2 and so on up to 4, so before the first write each address answers
    // with a value of its own and a wrong address or a memory that starts at zero would be
    // noticed.
    for (int a = 0; a < 8; ++a) zeros.push_back(NumberValue::get(a - 3, d.ctx));
    mem->setParam(A_DUAL_MEM_DATA.get(d.ctx), TupleValue::get(zeros, d.ctx));
    mem->setParam(A_DUAL_MEM_TYPE_DATA1.get(d.ctx), s84.toValue(d.ctx));
    // Port 1 has data, address and write enable, while port 2 gets only an address and therefore
    // just reads.
    d.connect(*x[0], *mem, A_DUAL_MEM_PORT_DATA1.get(d.ctx));
    d.connect(*x[3], *mem, A_DUAL_MEM_PORT_ADDR1.get(d.ctx));
    d.connect(*x[2], *mem, A_DUAL_MEM_PORT_WRITE1_EN.get(d.ctx));
    d.connect(*x[4], *mem, A_DUAL_MEM_PORT_ADDR2.get(d.ctx));
    Block* div = d.block(top, "div", A_DIVIDE_BLOCK);
    d.connect(*x[5], *div, d.num(0));
    d.connect(*x[6], *div, d.num(1));
    Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
    d.connect(d.wire(*ref, d.num(0)), *out, d.num(0));
    d.connect(d.wire(*mem, A_DUAL_MEM_WIRE_DATA1.get(d.ctx)), *out, d.num(1));
    d.connect(d.wire(*mem, A_DUAL_MEM_WIRE_DATA2.get(d.ctx)), *out, d.num(2));
    d.connect(d.wire(*div, A_PRIM_WIRE_OUT.get(d.ctx)), *out, d.num(3));

    // The divider's factory for this test only: later tests build dividers
    // as the library does.
    const CModelGenPass::ScopedConfigCallBack withDivider(registerDivider);
    const CModelGenPass::ScopedConfigCallBack again(registerDivider);  // once only
    // The kit's decompositions first: the divider moves into a component
    // model of its own, built by the factory there.
    Generated generated(d.design, nullptr, {"DecomposeCompositePass", "DecomposeFloatPass", "FlattenExplicitPass"});
    EXPECT_EQ(3, std::distance(generated.design.begin(), generated.design.end()));  // top, negator, the component
    // Read from the file's factory object after generation: it proves that the factory built the
    // divider and was told the float format, rather than a built-in divider taking its place.
    EXPECT_TRUE(divider.floatSeen());
    EXPECT_EQ(3u, divider.seen.wE);
    EXPECT_EQ(3u, divider.seen.wF);
    ASSERT_EQ(3u, divider.seen.portFormats.size());
    EXPECT_EQ(nullptr, divider.seen.portFormats[0]);

    Runner runner(generated.model("top"));
    ASSERT_EQ(7u, runner.in.size());
    ASSERT_EQ(4u, runner.out.size());
    const int latency = runner.model.inputToOutputLatency(true);
    EXPECT_GT(latency, 0);  // pipelined at the model's clock
    // The simulation: sums through two cycles of delay, then negated; eight
    // memory words starting at a - 3 (in units of 1/16), port A showing its
    // own write, port B the word before it; the divider's quotient.
    const auto simulation = [] {
        // The state sits behind shared pointers because the lambda is held in a copyable
        // std::function and is not mutable; copies then go on working on the same queue and
        // memory. Each call of `simulation` makes new state, so the second run starts from the
        // initial words again.
        auto sums = std::make_shared<std::deque<std::int64_t>>(2, 0);
        auto words = std::make_shared<std::vector<std::int64_t>>();
        // Words are stored as integers with four fraction bits, so the number -3 is kept as -48.
        for (int a = 0; a < 8; ++a) words->push_back((a - 3) * 16);
        return Reference([sums, words](const std::vector<std::int64_t>& v) {
            // Two zeros are queued at the start. The sum pushed in cycle n reaches the front in
            // cycle n + 2, and the first two cycles show 0.
            sums->push_back(v[0] + v[1]);
            const std::int64_t delayed = sums->front();
            sums->pop_front();
            std::vector<std::int64_t>& w = *words;
            const std::int64_t readA = v[2] ? v[0] : w[static_cast<size_t>(v[3])];
            // Read before the write below is applied, so that port B shows the old word when both
            // ports use one address. Swapping these lines would turn it into the new one.
            const std::int64_t readB = w[static_cast<size_t>(v[4])];
            if (v[2]) w[static_cast<size_t>(v[3])] = v[0];
            return std::vector<std::int64_t>{-delayed, readA, readB,
                                             divideTiny(static_cast<int>(v[5]), static_cast<int>(v[6]))};
        });
    };
    // One draw for each input, cut to the input's width. The operands of the divider take any of
    // the 128 patterns, so zeros, subnormals, infinities and NaNs are all among them.
    const Stimulus stimulus = [](std::vector<std::int64_t>& v, std::mt19937_64& r) {
        v[0] = wrapSigned(static_cast<std::int64_t>(r()), 8);
        v[1] = wrapSigned(static_cast<std::int64_t>(r()), 8);
        v[2] = static_cast<std::int64_t>(r() % 2);
        v[3] = static_cast<std::int64_t>(r() % 8);
        v[4] = static_cast<std::int64_t>(r() % 8);
        v[5] = static_cast<std::int64_t>(r() % 128);
        v[6] = static_cast<std::int64_t>(r() % 128);
    };
    // A fixed seed makes a failure repeatable. The generator is not reset between the two runs, so
    // the second one continues with other stimuli.
    std::mt19937_64 random(7);
    expectStream(runner, latency, 400, random, stimulus, simulation(), "Execute");
    HostRunner host(runner, "top/in", "top/out");
    // Given a new `simulation()`, because the reference of the first run has by now changed its
    // memory and its delay line.
    expectStream(host, latency, 400, random, stimulus, simulation(), "execution model");
    const Model& negator = *generated.design.getModel(StringValue::get("negator", generated.scope.context()));
    EXPECT_NE(nullptr, generated.database.getCModel(negator));

    // Released, the models are the caller's; every copy of the handle is
    // empty.
    const CModelDatabaseHandle copy = generated.database;
    CModel* generatedTop = &runner.model;
    // The release goes through one handle, but `copy`, taken before it, must come up empty as
    // well. The released list holds one model with its options for each model of the design, among
    // them the very object that was just simulated.
    CModelDatabaseHandle::Released released = generated.database.releaseCModels();
    ASSERT_EQ(static_cast<size_t>(std::distance(generated.design.begin(), generated.design.end())),
              released.models.size());
    EXPECT_EQ(released.models.size(), released.options.size());
    EXPECT_TRUE(std::any_of(released.models.begin(), released.models.end(),
                            [&](const auto& m) { return m.get() == generatedTop; }));
    EXPECT_EQ(nullptr, copy.getCModel(negator));
}

// Passes that need the models, for the run below: the probe keeps a handle
// on the models it finds and notes the one of model "top", the clock pass
// changes that model's clock, the release pass takes the models.
struct Probe {
    // Kept beside the pointer so that the model is still there when the test dereferences `top`,
    // after later passes have had the models built again.
    CModelDatabaseHandle database;
    const CModel* top;
};
// The passes are made by argument-less create functions, so they have no way to receive a place
// for their results and leave them in these globals. The test empties both lists before and after
// its run.
std::vector<Probe> gProbes;
std::vector<CModelDatabaseHandle::Released> gTaken;

// Works only in a pass that has declared CModelGenPass as required, as `NeedsModels` does; the
// handle then refers to the models generated for the current state of the design.
CModelDatabaseHandle modelsOf(PassContext& context) {
    return static_cast<CModelGenPass&>(context.getPass(CModelGenPass::sName)).getCModelDatabase();
}
Model& topOf(PassContext& context) {
    Design& design = context.getDesign();
    return *design.getModel(StringValue::get("top", design.getContext()));
}

// Turns a small function object into a pass. `Apply` supplies the name and the action, and the
// declared requirement makes the scheduler see to it that models exist before each action runs.
template <class Apply>
struct NeedsModels : Pass {
    static Pass* create() { return new NeedsModels; }
    std::string getName() const override { return Apply::kName; }
    void declare(PassDeclarations& declarations) override { declarations.requirePass(CModelGenPass::sName); }
    void apply(PassContext& context) override { Apply()(context); }
};
struct ProbeModels {
    static constexpr const char* kName = "ModelGenTestProbePass";
    void operator()(PassContext& context) const {
        const CModelDatabaseHandle database = modelsOf(context);
        gProbes.push_back({database, database.getCModel(topOf(context))});
    }
};
struct ChangeClock {
    static constexpr const char* kName = "ModelGenTestClockPass";
    // The models the pass itself required were built with the old clock. Changing the parameter
    // only now makes them out of date for the pass that follows.
    void operator()(PassContext& context) const {
        topOf(context).setParam(A_SYNTH_CLOCK_FREQ.get(context.getDesign().getContext()),
                                NumberValue::get(250.0, context.getDesign().getContext()));
    }
};
struct TakeModels {
    static constexpr const char* kName = "ModelGenTestTakePass";
    void operator()(PassContext& context) const {
        // Releasing through this local handle takes the models from the other copies too, so the
        // next pass that requires models finds none to reuse.
        CModelDatabaseHandle database = modelsOf(context);
        gTaken.push_back(database.releaseCModels());
    }
};

// A model "top" whose input block's one typed input is its output block's.
Model& passThrough(DesignBuilder& d) {
    Model& top = *Model::create(d.design, "top");
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    Wire& x = d.typedInput(top, *in, 0, NumTypeSpec::sfixed(4, 4));
    Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
    d.connect(x, *out, d.num(0));
    return top;
}

// Needed again in one run, the models stand while the design is as they
// were built from; after a change to the design, or once the caller took
// them, they are built anew.
TEST(ModelGen, NeededAgainInOneRunTheModelsStandUntilTheDesignChanges) {
    DesignBuilder d;
    passThrough(d);
    internal::registerPass(CModelGenPass::sName, CModelGenPass::create);
    internal::registerPass(ProbeModels::kName, NeedsModels<ProbeModels>::create);
    internal::registerPass(ChangeClock::kName, NeedsModels<ChangeClock>::create);
    internal::registerPass(TakeModels::kName, NeedsModels<TakeModels>::create);
    gProbes.clear();
    gTaken.clear();
    PassScheduler scheduler;
    // Six passes with four probes among them: two in a row, one after the clock change and one
    // after the models were taken. That order gives gProbes[0] to gProbes[3] their meaning below.
    for (const char* pass : {ProbeModels::kName, ProbeModels::kName, ChangeClock::kName, ProbeModels::kName,
                             TakeModels::kName, ProbeModels::kName})
        scheduler.addPass(pass);
    scheduler.apply(d.design);
    ASSERT_EQ(4u, gProbes.size());
    for (const Probe& probe : gProbes) ASSERT_NE(nullptr, probe.top);
    EXPECT_EQ(gProbes[0].top, gProbes[1].top);  // nothing changed between
    // No clock was set on "top", which reads as 0.0; the change sets 250, and the rebuilt models
    // have to show it.
    EXPECT_EQ(0.0, gProbes[1].top->getOptions()->clockMHz);
    EXPECT_NE(gProbes[1].top, gProbes[2].top);  // the clock changed
    EXPECT_EQ(250.0, gProbes[2].top->getOptions()->clockMHz);
    ASSERT_EQ(1u, gTaken.size());
    ASSERT_EQ(1u, gTaken[0].models.size());
    // The models that were taken are the ones the third probe saw, so taking them did not itself
    // cause a rebuild.
    EXPECT_EQ(gProbes[2].top, gTaken[0].models[0].get());
    EXPECT_NE(gProbes[2].top, gProbes[3].top);  // built again once taken
    EXPECT_EQ(250.0, gProbes[3].top->getOptions()->clockMHz);
    // The lists are global and own models, so they are emptied here instead of carrying them into
    // later tests.
    gProbes.clear();
    gTaken.clear();
}

// A callback declared for a scope takes part in the generations inside it
// only, and one declared twice is called once; the inner declaration of the
// two leaves it to the outer one.
int gCallBackCalls = 0;
// A plain function without captures, hence the global counter.
void countCall(CModelGenPass*) { ++gCallBackCalls; }

TEST(ModelGen, AScopedCallBackTakesPartWhileItsScopeLasts) {
    DesignBuilder d;
    passThrough(d);
    gCallBackCalls = 0;
    {
        // The second declaration below opens and closes before anything is generated. A count of 1
        // afterwards shows both that the callback was not registered twice and that the end of the
        // inner scope did not remove it.
        const CModelGenPass::ScopedConfigCallBack scoped(countCall);
        { const CModelGenPass::ScopedConfigCallBack twice(countCall); }
        Generated inside(d.design);
        EXPECT_EQ(1, gCallBackCalls);
    }
    // Outside the scope the count has to stay at 1, so this generation ran without the callback.
    Generated after(d.design);
    EXPECT_EQ(1, gCallBackCalls);
}

// A delay block of the length between the input and an output.
std::function<void(DesignBuilder&, Model&, Wire&)> delayOf(double length) {
    // Captures the length by value, because the returned function runs long after the call of
    // `delayOf` has ended.
    return [length](DesignBuilder& d, Model& m, Wire& x) {
        Block* b = d.block(m, "b", A_DELAY_BLOCK);
        b->setParam(A_DELAY_LENGTH.get(d.ctx), fsdk::NumberValue::get(length, d.ctx));
        d.connect(x, *b, d.num(0));
        Block* out = d.block(m, "out", A_OUTPUT_BLOCK);
        d.connect(d.wire(*b, A_PRIM_WIRE_OUT.get(d.ctx)), *out, d.num(0));
    };
}

// Blocks the pass cannot build are refused with their path and kind.
TEST(ModelGen, RefusesWhatItCannotBuild) {
    // `build` gets a design that already has the model "top" and one typed input, and adds the
    // offending blocks to it. `key` is the message key expected from generation.
    struct Row {
        const char* label;
        std::function<void(DesignBuilder&, Model&, Wire&)> build;
        const char* key;
    };
    const std::vector<Row> rows = {
        {"a kind without builder or factory",
         [](DesignBuilder& d, Model& m, Wire& x) {
             // Created directly and given its kind as a string, since the kind is one that no
             // named constant covers.
             Block* b = Block::create(m, "b");
             b->setParam(A_BLOCK_TYPE.get(d.ctx), d.str("unknownKindBlock"));
             d.connect(x, *b, d.num(0));
         },
         "MODELGEN_UNSUPPORTED_BLOCK"},
        {"a negative delay", delayOf(-1), "MODELGEN_BAD_PARAMETER"},
        // Not a count of registers: neither taken toward zero nor clamped.
        {"a delay of 2.5 cycles", delayOf(2.5), "MODELGEN_BAD_PARAMETER"},
        {"a delay of 10^12 cycles", delayOf(1e12), "MODELGEN_BAD_PARAMETER"},
        {"a look-up table whose addresses are no list",
         [](DesignBuilder& d, Model& m, Wire& x) {
             // Two words with the addresses given as the bare number 1, where the parameter has to
             // be a tuple.
             Block* lut = d.block(m, "lut", A_LUT_BLOCK);
             lut->setParam(A_LUT_DATA.get(d.ctx), TupleValue::get(TupleValue::Elements{d.num(1), d.num(2)}, d.ctx));
             lut->setParam(A_LUT_ADDRESSES.get(d.ctx), d.num(1));
             d.connect(x, *lut, A_LUT_PORT_ADDR.get(d.ctx));
             Block* out = d.block(m, "out", A_OUTPUT_BLOCK);
             d.connect(d.wire(*lut, A_PRIM_WIRE_OUT.get(d.ctx)), *out, d.num(0));
         },
         "MODELGEN_BAD_PARAMETER"},
        {"an untyped signal",
         [](DesignBuilder& d, Model& m, Wire&) {
             // The input of "src" is left unconnected, so no type can be derived for its output,
             // nor for the block "b" that reads it.
             Block* b = d.block(m, "b", A_NOT_BLOCK);
             Block* src = d.block(m, "src", A_NOT_BLOCK);
             d.connect(d.wire(*src, A_PRIM_WIRE_OUT.get(d.ctx)), *b, d.num(0));
         },
         "MODELGEN_UNTYPED_SIGNAL"},
        {"a model that instantiates itself",
         [](DesignBuilder& d, Model& m, Wire& x) {
             // The reference names the very model it stands in, so unfolding the instances would
             // never come to an end.
             Block* self = d.block(m, "self", A_MODEL_BLOCK);
             self->setParam(A_MODEL_NODE.get(d.ctx), m);
             d.connect(x, *self, d.num(0));
         },
         "MODELGEN_RECURSIVE_REFERENCE"},
    };
    for (const Row& row : rows) {
        DesignBuilder d;
        Model& top = *Model::create(d.design, "top");
        Block* in = d.block(top, "in", A_INPUT_BLOCK);
        Wire& x = d.typedInput(top, *in, 0, NumTypeSpec::sfixed(4, 4));
        row.build(d, top, x);
        // Reaching the line after the constructor means nothing was refused and is recorded as a
        // failure, and the loop goes on to the next row. Exceptions of other types are not caught.
        try {
            Generated generated(d.design);
            ADD_FAILURE() << row.label << ": generated";
        } catch (const FENBAException& e) {
            EXPECT_EQ(row.key, e.getKey()) << row.label << ": " << e.getMessage();
        }
    }
}

using Values = std::vector<mpq_class>;

// The pattern of a value in a fixed-point type: floor at its fraction,
// wrapped into its width, sign-extended when signed.
std::int64_t patternOf(const mpq_class& value, const NumTypeSpec& type) {
    // Worked in the signed type with four bits before and four after the point: -0.3 is -4.8
    // units, floored to -5, which is 251 modulo 256 and comes back as -5. The number 9 is 144
    // units, which has the sign bit set and wraps to -112, that is -7.
    mpz_class units = unitsOf(value, type.fracBits());
    const int w = type.fixedBits();
    mpz_fdiv_r_2exp(units.get_mpz_t(), units.get_mpz_t(), static_cast<mp_bitcnt_t>(w));
    if (type.isSigned() && mpz_tstbit(units.get_mpz_t(), static_cast<mp_bitcnt_t>(w - 1))) units -= mpz_class(1) << w;
    return units.get_si();
}

// Round to nearest at a fraction: ties up, or to even.
mpq_class roundAt(const mpq_class& value, int fraction, bool toEven) {
    // Adds half a unit and floors. At fraction 0 the value 2.5 becomes 3; with `toEven` the exact
    // tie is recognised because 2.5 + 0.5 lands on the grid, and the odd 3 is taken back to 2. A
    // tie that lands on an even number, such as 3.5 on 4, stays.
    const mpq_class half = scaled(1, fraction + 1);
    mpz_class n = unitsOf(value + half, fraction);
    if (toEven && scaled(n, fraction) == value + half && mpz_odd_p(n.get_mpz_t())) n -= 1;
    return scaled(n, fraction);
}

// One block kind with its definition. `value` computes with exact rationals and unbounded integers
// and does not care about the output's width; `expectKindMatches` puts the result into the
// inferred type afterwards.
struct KindCase {
    const char* kind;
    int inputs;
    bool sameTypes;                                   // both operands of one type (raw logic)
    std::vector<std::pair<std::string, int>> params;  // number parameters
    // The value from the input values and their patterns (raw units).
    std::function<mpq_class(const Values&, const std::vector<mpz_class>&, const std::vector<NumTypeSpec>&)> value;
    // Input 0 goes to this key and the others to numbers from 0.
    const char* controlKey = nullptr;
    // The "bitCountMode" of a bit count.
    const char* countMode = nullptr;
    // The value is the output's bit pattern rather than a number.
    bool pattern = false;
};

// The pattern of units in a type, and the all-ones pattern.
mpz_class bitsOf(const mpz_class& units, const NumTypeSpec& type) {
    mpz_class bits;
    mpz_fdiv_r_2exp(bits.get_mpz_t(), units.get_mpz_t(), static_cast<mp_bitcnt_t>(type.fixedBits()));
    return bits;
}
mpz_class mask(const NumTypeSpec& type) { return (mpz_class(1) << type.fixedBits()) - 1; }

// The leading bits of the pattern equal to `bit`, from the top.
mpq_class leading(const mpz_class& units, const NumTypeSpec& type, int bit) {
    // Gives 0 when the top bit already differs and the full width when all bits are equal to
    // `bit`. For the 8-bit pattern 00010110 and a `bit` of 0 the count is 3.
    const mpz_class bits = bitsOf(units, type);
    int n = 0;
    for (int i = type.fixedBits() - 1; i >= 0 && mpz_tstbit(bits.get_mpz_t(), static_cast<mp_bitcnt_t>(i)) == bit; --i)
        ++n;
    return n;
}

// Reads the units at the fraction of input 0 and leaves the wrapping to `patternOf`. For an
// unsigned 4-bit 5 the complement ~5 is -6, which wraps to 10, the expected pattern 1010.
mpq_class rawResult(const mpz_class& units, const std::vector<NumTypeSpec>& types) {
    return scaled(units, types[0].fracBits());
}

// The table of definitions. Each lambda receives the inputs as numbers, as raw units and as types,
// and uses whichever form its kind is defined on: arithmetic works on numbers, logic and bit
// counts on units.
std::vector<KindCase> kindCases() {
    using U = std::vector<mpz_class>;
    using T = std::vector<NumTypeSpec>;
    return {
        {"addBlock", 2, false, {}, [](const Values& v, const U&, const T&) { return v[0] + v[1]; }},
        {"subBlock", 2, false, {}, [](const Values& v, const U&, const T&) { return v[0] - v[1]; }},
        {"multBlock", 2, false, {}, [](const Values& v, const U&, const T&) { return v[0] * v[1]; }},
        {"negateBlock", 1, false, {}, [](const Values& v, const U&, const T&) { return mpq_class(-v[0]); }},
        {"minBlock", 2, false, {}, [](const Values& v, const U&, const T&) { return std::min(v[0], v[1]); }},
        {"maxBlock", 2, false, {}, [](const Values& v, const U&, const T&) { return std::max(v[0], v[1]); }},
        {"cmpEqBlock", 2, false, {}, [](const Values& v, const U&, const T&) { return mpq_class(v[0] == v[1]); }},
        {"cmpNEBlock", 2, false, {}, [](const Values& v, const U&, const T&) { return mpq_class(v[0] != v[1]); }},
        {"cmpLTBlock", 2, false, {}, [](const Values& v, const U&, const T&) { return mpq_class(v[0] < v[1]); }},
        {"cmpGEBlock", 2, false, {}, [](const Values& v, const U&, const T&) { return mpq_class(v[0] >= v[1]); }},
        {"andBlock", 2, true, {}, [](const Values&, const U& u, const T& t) { return rawResult(u[0] & u[1], t); }},
        {"orBlock", 2, true, {}, [](const Values&, const U& u, const T& t) { return rawResult(u[0] | u[1], t); }},
        {"xorBlock", 2, true, {}, [](const Values&, const U& u, const T& t) { return rawResult(u[0] ^ u[1], t); }},
        {"nandBlock", 2, true, {}, [](const Values&, const U& u, const T& t) { return rawResult(~(u[0] & u[1]), t); }},
        {"norBlock", 2, true, {}, [](const Values&, const U& u, const T& t) { return rawResult(~(u[0] | u[1]), t); }},
        {"xnorBlock", 2, true, {}, [](const Values&, const U& u, const T& t) { return rawResult(~(u[0] ^ u[1]), t); }},
        {"notBlock", 1, false, {}, [](const Values&, const U& u, const T& t) { return rawResult(~u[0], t); }},
        {"andReduceBlock",
         1,
         false,
         {},
         [](const Values&, const U& u, const T& t) { return mpq_class(bitsOf(u[0], t[0]) == mask(t[0])); }},
        {"nandReduceBlock",
         1,
         false,
         {},
         [](const Values&, const U& u, const T& t) { return mpq_class(bitsOf(u[0], t[0]) != mask(t[0])); }},
        {"orReduceBlock", 1, false, {}, [](const Values&, const U& u, const T&) { return mpq_class(u[0] != 0); }},
        {"norReduceBlock", 1, false, {}, [](const Values&, const U& u, const T&) { return mpq_class(u[0] == 0); }},
        {"xorReduceBlock",
         1,
         false,
         {},
         [](const Values&, const U& u, const T& t) {
             // The parity: 1 when the pattern has an odd number of ones. It counts the masked
             // pattern because a negative integer has no finite number of ones in GMP.
             return mpq_class(mpz_popcount(bitsOf(u[0], t[0]).get_mpz_t()) % 2);
         }},
        {"xnorReduceBlock",
         1,
         false,
         {},
         [](const Values&, const U& u, const T& t) {
             return mpq_class(1 - mpz_popcount(bitsOf(u[0], t[0]).get_mpz_t()) % 2);
         }},
        {"reverseBlock",
         1,
         false,
         {},
         [](const Values&, const U& u, const T& t) {
             // Bit i of the input moves to position w - 1 - i. The result is built as a
             // non-negative number; in a signed type with its top bit set, `patternOf` turns it
             // negative.
             mpz_class r = 0;
             const int w = t[0].fixedBits();
             for (int i = 0; i < w; ++i)
                 if (mpz_tstbit(bitsOf(u[0], t[0]).get_mpz_t(), static_cast<mp_bitcnt_t>(i)))
                     mpz_setbit(r.get_mpz_t(), static_cast<mp_bitcnt_t>(w - 1 - i));
             return rawResult(r, t);
         }},
        {"absBlock", 1, false, {}, [](const Values& v, const U&, const T&) { return mpq_class(abs(v[0])); }},
        {"dimBlock",
         2,
         false,
         {},
         [](const Values& v, const U&, const T&) { return v[0] > v[1] ? mpq_class(v[0] - v[1]) : mpq_class(0); }},
        {"saturateBlock",
         3,
         false,
         {},
         [](const Values& v, const U&, const T&) { return std::max(std::min(v[0], v[1]), v[2]); }},
        {"bitCountBlock",
         1,
         false,
         {},
         [](const Values&, const U& u, const T& t) { return leading(u[0], t[0], 0); },
         nullptr,
         "bitCountModeLeadZeros"},
        {"bitCountBlock",
         1,
         false,
         {},
         [](const Values&, const U& u, const T& t) { return leading(u[0], t[0], 1); },
         nullptr,
         "bitCountModeLeadOnes"},
        {"bitCountBlock",
         1,
         false,
         {},
         [](const Values&, const U& u, const T& t) {
             // Counts the bits equal to the sign bit, that bit included, so the count is at least
             // 1 and reaches the width for the values 0 and -1.
             return leading(u[0], t[0],
                            mpz_tstbit(bitsOf(u[0], t[0]).get_mpz_t(), static_cast<mp_bitcnt_t>(t[0].fixedBits() - 1)));
         },
         nullptr,
         "bitCountModeLeadDigits"},
        {"bitJoinBlock",
         3,
         false,
         {},
         [](const Values&, const U& u, const T& t) {
             // Input 0 lands in the lowest bits, input 1 above it and input 2 on top: for widths
             // of 5, 6 and 7 the shifts are 0, 5 and 11. The result is a bit string without a
             // point of its own, which is why this row sets `pattern`.
             return mpq_class(bitsOf(u[0], t[0]) + (bitsOf(u[1], t[1]) << t[0].fixedBits()) +
                              (bitsOf(u[2], t[2]) << (t[0].fixedBits() + t[1].fixedBits())));
         },
         nullptr,
         nullptr,
         true},
        {"addSubBlock",
         3,
         false,
         {},
         [](const Values& v, const U& u, const T&) {
             // Input 0 is the control, so the operands start at v[1]. The sum and the difference
             // are different expression types in GMP, and the conversions give both branches one
             // type.
             return u[0] != 0 ? mpq_class(v[1] + v[2]) : mpq_class(v[1] - v[2]);
         },
         "addSubPortSelect"},
        {"minMaxBlock",
         3,
         false,
         {},
         [](const Values& v, const U& u, const T&) { return u[0] != 0 ? std::max(v[1], v[2]) : std::min(v[1], v[2]); },
         "minMaxPortSelect"},
        {"truncateBlock",
         1,
         false,
         {{"roundBits", 3}},
         [](const Values& v, const U&, const T& t) {
             // Floors at a fraction three bits shorter. With five fraction bits 13/32 becomes 1/4,
             // and -1/32 becomes -1/4 since the floor goes downwards and not toward zero.
             return scaled(unitsOf(v[0], t[0].fracBits() - 3), t[0].fracBits() - 3);
         }},
        {"biasedRoundBlock",
         1,
         false,
         {{"roundBits", 3}},
         [](const Values& v, const U&, const T& t) { return roundAt(v[0], t[0].fracBits() - 3, false); }},
        {"unbiasedRoundBlock",
         1,
         false,
         {{"roundBits", 3}},
         [](const Values& v, const U&, const T& t) { return roundAt(v[0], t[0].fracBits() - 3, true); }},
    };
}

// One block of the kind on inputs of the given types, through the generated
// model on random stimuli, against the value the kind's definition gives,
// put into the inferred output type.
void expectKindMatches(const KindCase& c, const std::vector<NumTypeSpec>& types, std::mt19937_64& random,
                       const std::string& label) {
    // Builds a model with a single block, infers its output type, generates and simulates it, and
    // compares each cycle with `c.value` converted to that type. The inputs of the model are
    // numbered like the operands in `types`.
    DesignBuilder d;
    Model& top = *Model::create(d.design, "top");
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    Block* b = Block::create(top, "b");
    b->setParam(A_BLOCK_TYPE.get(d.ctx), d.str(c.kind));
    for (const auto& p : c.params) b->setParam(d.str(p.first), d.num(p.second));
    if (c.countMode) b->setParam(A_BIT_COUNT_MODE.get(d.ctx), d.str(c.countMode));
    for (int k = 0; k < c.inputs; ++k) {
        // With a control key, input 0 goes to the control and input k to the data port k - 1;
        // otherwise input k goes to port k.
        Wire& x = d.typedInput(top, *in, k, types[static_cast<size_t>(k)]);
        if (!c.controlKey)
            d.connect(x, *b, d.num(k));
        else
            d.connect(x, *b, k == 0 ? d.str(c.controlKey) : d.num(k - 1));
    }
    Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
    d.connect(d.wire(*b, A_PRIM_WIRE_OUT.get(d.ctx)), *out, d.num(0));
    GlobalTypePass typing;
    // The type is inferred here from the design itself, apart from the generated model, and fixes
    // how the exact value is floored and wrapped for the comparison.
    const NumTypeSpec outType(typing.getType(b->getWire(A_PRIM_WIRE_OUT.get(d.ctx)), {}), d.ctx);
    // An invalid type ends this helper only; the caller goes on with its next trial.
    ASSERT_TRUE(outType.valid()) << label;

    Generated generated(d.design);
    Runner runner(generated.model("top"));
    expectStream(
        runner, runner.model.inputToOutputLatency(true), 200, random,
        [&](std::vector<std::int64_t>& v, std::mt19937_64& r) {
            for (int k = 0; k < c.inputs; ++k) {
                const int w = types[static_cast<size_t>(k)].fixedBits();
                // Shifting a 64-bit one works for widths up to 63. Drawing below 2^w makes each
                // pattern of the type possible, and signed types then read the upper half as
                // negative numbers.
                const std::int64_t raw = static_cast<std::int64_t>(r() % (std::uint64_t(1) << w));
                v[static_cast<size_t>(k)] = types[static_cast<size_t>(k)].isSigned() ? wrapSigned(raw, w) : raw;
            }
        },
        [&](const std::vector<std::int64_t>& v) {
            Values values;
            std::vector<mpz_class> units;
            for (int k = 0; k < c.inputs; ++k) {
                units.emplace_back(static_cast<long>(v[static_cast<size_t>(k)]));
                values.push_back(scaled(units.back(), types[static_cast<size_t>(k)].fracBits()));
            }
            // For a `pattern` kind the value is an integer of output units, so scaling it by the
            // output's fraction and letting `patternOf` scale it back leaves the bits untouched.
            // For the others it is a number and is floored at the output's fraction.
            const mpq_class value = c.value(values, units, types);
            return std::vector<std::int64_t>{
                patternOf(c.pattern ? scaled(value.get_num(), outType.fracBits()) : value, outType)};
        },
        label);
}

// Per kind, random types and stimuli.
TEST(ModelGen, EveryNativeKindMatchesItsDefinitionOnRandomStimuli) {
    std::mt19937_64 random(11);
    for (const KindCase& c : kindCases()) {
        // Six sets of types for each kind, with 200 cycles on each set.
        for (int trial = 0; trial < 6; ++trial) {
            std::vector<NumTypeSpec> types;
            for (int k = 0; k < c.inputs; ++k) {
                // Wider than the bits a rounding drops.
                const int w = 5 + static_cast<int>(random() % 14);
                // The fraction runs from -3 to w + 2. For w = 5 that is -3 to 7, so the trials
                // include types whose unit is larger than one and types with more fraction bits
                // than bits in total.
                const int f = static_cast<int>(random() % static_cast<unsigned>(w + 6)) - 3;
                const bool s = random() % 2;
                // Later operands of the logic kinds repeat the type of the first, because
                // `rawResult` reads the result at the fraction of input 0. Mixed types are the
                // subject of the next test.
                types.push_back(c.sameTypes && k > 0 ? types[0] : NumTypeSpec::fixed(s, w - f, f));
            }
            expectKindMatches(c, types, random, std::string(c.kind) + " trial " + std::to_string(trial));
        }
    }
}

// The bitwise kinds on operands of different types: each operand's stored
// integer brought to the finest fraction among them and combined as an
// unbounded two's-complement integer; an unsigned output keeps the low bits
// of its width, then the inverting kinds complement. The result is the
// output's stored integer.
TEST(ModelGen, BitwiseKindsAlignOperandsOfDifferentTypes) {
    using Combine = std::function<mpz_class(const mpz_class&, const mpz_class&)>;
    struct Kind {
        const char* name;
        Combine combine;
        bool invert;
    };
    // The explicit return type makes GMP compute the result here. Without it the lambda would
    // return an expression object that merely refers to its operands.
    const Combine andOf = [](const mpz_class& a, const mpz_class& b) -> mpz_class { return a & b; };
    const Combine orOf = [](const mpz_class& a, const mpz_class& b) -> mpz_class { return a | b; };
    const Combine xorOf = [](const mpz_class& a, const mpz_class& b) -> mpz_class { return a ^ b; };
    const Kind kinds[] = {{"andBlock", andOf, false}, {"nandBlock", andOf, true}, {"orBlock", orOf, false},
                          {"norBlock", orOf, true},   {"xorBlock", xorOf, false}, {"xnorBlock", xorOf, true}};
    struct Operands {
        const char* label;
        NumTypeSpec a, b;
    };
    const Operands rows[] = {
        {"sfix9_En3, sfix12_En8", NumTypeSpec::sfixed(6, 3), NumTypeSpec::sfixed(4, 8)},
        {"ufix8_En2, sfix6_En4 (the unsigned one reaches higher)", NumTypeSpec::ufixed(6, 2),
         NumTypeSpec::sfixed(2, 4)},
        {"sfix5, ufix10_En6 (the signed one reaches higher)", NumTypeSpec::sfixed(5, 0), NumTypeSpec::ufixed(4, 6)},
        {"ufix7_En7, ufix4_En1", NumTypeSpec::ufixed(0, 7), NumTypeSpec::ufixed(3, 1)},
        {"sfix8_E2, ufix6_En1 (a negative fraction)", NumTypeSpec::sfixed(10, -2), NumTypeSpec::ufixed(5, 1)},
        {"sfix4_En6, sfix10_En2 (no integer bit)", NumTypeSpec::sfixed(-2, 6), NumTypeSpec::sfixed(8, 2)},
        {"sfix8_E2, ufix6_E1 (both fractions negative)", NumTypeSpec::sfixed(10, -2), NumTypeSpec::ufixed(7, -1)},
    };
    std::mt19937_64 random(29);
    for (const Kind& kind : kinds)
        for (const Operands& row : rows) {
            const std::vector<NumTypeSpec> types{row.a, row.b};
            // `value` starts out empty and is assigned below, where the lambda can capture the
            // `kind` of the current loop. It is used up within the same iteration, so the captured
            // reference stays valid.
            KindCase c{kind.name, 2, false, {}, nullptr};
            c.pattern = true;
            c.value = [&](const Values& v, const std::vector<mpz_class>&, const std::vector<NumTypeSpec>& t) {
                const int fraction = std::max(t[0].fracBits(), t[1].fracBits());
                // Bringing both to the finest fraction loses nothing. With sfix9_En3 and
                // sfix12_En8 the fraction is 8, so the first operand's stored integer is
                // multiplied by 32 and the second one's is kept.
                mpz_class r = kind.combine(unitsOf(v[0], fraction), unitsOf(v[1], fraction));
                const bool unsignedOut = !t[0].isSigned() || !t[1].isSigned();
                // The widest integer part plus the longest fraction: (6, 3) and (4, 8) give 6 + 8
                // = 14 bits. The output is unsigned as soon as one operand is.
                const int width = std::max(t[0].intBits(), t[1].intBits()) + std::max(t[0].fracBits(), t[1].fracBits());
                if (unsignedOut) mpz_fdiv_r_2exp(r.get_mpz_t(), r.get_mpz_t(), static_cast<mp_bitcnt_t>(width));
                // The complement of an unbounded integer. In an unsigned output it comes out
                // negative and `patternOf` brings it back: 5 in four bits becomes -6 and then 10.
                if (kind.invert) r = -r - 1;
                return mpq_class(r);
            };
            expectKindMatches(c, types, random, std::string(kind.name) + " of " + row.label);
        }
}

// The blocks of the kind in model "top".
int countKind(Design& design, const std::string& kind) {
    int count = 0;
    for (const Block& b : *design.getModel(StringValue::get("top", design.getContext())))
        count += b.getParam(A_BLOCK_TYPE.get(design.getContext()))->toString() == kind;
    return count;
}

struct CompositeCase {
    const char* kind;
    int inputs;
    // The output wires of the block. Each one is shown on an output of the model, in this order,
    // so that secondary results such as the clip flag are compared as well.
    std::vector<std::string> wires;
    // Parameters set from the random source.
    std::function<void(DesignBuilder&, Block&, std::mt19937_64&)> params;
};

// Widths from 1 to 14 and fractions from -4 to w + 3, which covers types of a single bit, types
// without an integer bit and types whose unit is larger than one.
NumTypeSpec randomFixed(std::mt19937_64& random) {
    const int w = 1 + static_cast<int>(random() % 14);
    const int f = static_cast<int>(random() % static_cast<unsigned>(w + 8)) - 4;
    return NumTypeSpec::fixed(random() % 2 == 1, w - f, f);
}

// A composite kind generated as it stands and rebuilt from plainer kinds by
// the kit's composite decomposition: on random types and inputs both models
// agree bit for bit.
TEST(ModelGen, DecomposedNetworksMatchTheBlocksTheyReplace) {
    const auto none = [](DesignBuilder&, Block&, std::mt19937_64&) {};
    const std::vector<CompositeCase> cases = {
        {"castBlock",
         1,
         {"primWireOut", "castWireClip"},
         [](DesignBuilder& d, Block& b, std::mt19937_64& r) {
             // Nine combinations of rounding and saturation on top of random input and output
             // types. That is why the cast gets 40 trials below and the other kinds 8.
             const StaticString* roundings[] = {&A_ROUNDING_TRUNC, &A_ROUNDING_BIASED, &A_ROUNDING_UNBIASED};
             const StaticString* saturations[] = {&A_SATURATE_NONE, &A_SATURATE_ASYM, &A_SATURATE_SYM};
             b.setParam(A_CAST_OUTPUT_TYPE.get(d.ctx), randomFixed(r).toValue(d.ctx));
             b.setParam(A_CAST_MODE.get(d.ctx), A_CAST_MODE_CONVERT.get(d.ctx));
             b.setParam(A_CAST_ROUNDING_MODE.get(d.ctx), roundings[r() % 3]->get(d.ctx));
             b.setParam(A_CAST_SATURATE_MODE.get(d.ctx), saturations[r() % 3]->get(d.ctx));
         }},
        {"saturateBlock", 3, {"primWireOut"}, none},
        {"dimBlock", 2, {"primWireOut"}, none},
        {"absBlock", 1, {"primWireOut"}, none},
        {"addSubFusedBlock", 2, {"primWireOut", "primWireAux"}, none},
    };
    std::mt19937_64 random(23);
    for (const CompositeCase& c : cases) {
        // Counts the trials in which the block really was replaced. The check after the loop needs
        // at least one, since a decomposition that did nothing would otherwise pass without a
        // comparison.
        int compared = 0;
        for (int trial = 0; trial < (std::string(c.kind) == "castBlock" ? 40 : 8); ++trial) {
            DesignBuilder d;
            Model& top = *Model::create(d.design, "top");
            Block* in = d.block(top, "in", A_INPUT_BLOCK);
            Block* b = Block::create(top, "b");
            b->setParam(A_BLOCK_TYPE.get(d.ctx), d.str(c.kind));
            c.params(d, *b, random);
            std::vector<NumTypeSpec> types;
            for (int k = 0; k < c.inputs; ++k) {
                types.push_back(randomFixed(random));
                d.connect(d.typedInput(top, *in, k, types.back()), *b, d.num(k));
            }
            Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
            for (size_t j = 0; j < c.wires.size(); ++j)
                d.connect(d.wire(*b, d.str(c.wires[j])), *out, d.num(static_cast<int>(j)));
            const std::string label = std::string(c.kind) + " trial " + std::to_string(trial);

            Generated whole(d.design);
            // Starts from the same `d.design` as `whole`; the one difference is that the composite
            // decomposition runs before the models are generated.
            Generated decomposed(d.design, nullptr, {"DecomposeCompositePass"});
            // Some types the decomposer keeps whole (an unsigned |x|).
            if (countKind(decomposed.design, c.kind) != 0) continue;
            ++compared;
            const std::vector<NumTypeSpec>& wholeTypes = whole.outputTypes;
            const std::vector<NumTypeSpec>& rebuiltTypes = decomposed.outputTypes;
            Runner a(whole.model("top")), e(decomposed.model("top"));
            for (int n = 0; n < 200; ++n) {
                for (int k = 0; k < c.inputs; ++k) {
                    const int w = types[static_cast<size_t>(k)].fixedBits();
                    const std::int64_t raw = static_cast<std::int64_t>(random() % (std::uint64_t(1) << w));
                    // Both models get the same pattern in the same cycle, so their outputs can be
                    // compared step by step without a reference model.
                    a.in[static_cast<size_t>(k)] = e.in[static_cast<size_t>(k)] =
                        types[static_cast<size_t>(k)].isSigned() ? wrapSigned(raw, w) : raw;
                }
                // The decomposed output read in the block's own output type
                // (the positive difference's type can be narrower than its
                // rebuilt network's, which then wraps).
                const std::vector<std::int64_t> got = a.step(), rebuiltOut = e.step();
                // The rebuilt output is read as a number at its own fraction and then expressed in
                // the type of the original output, so a wider rebuilt type does not count as a
                // difference while a wrong number does.
                for (size_t j = 0; j < got.size(); ++j)
                    ASSERT_EQ(patternOf(scaled(rebuiltOut[j], rebuiltTypes[j].fracBits()), wholeTypes[j]), got[j])
                        << label << ", output " << j << ", cycle " << n;
            }
        }
        EXPECT_GT(compared, 0) << c.kind;
    }
}

// x·x + x delayed by one cycle, built into a model under a name prefix.
Wire& polynomial(DesignBuilder& d, Model& m, Wire& x, const std::string& prefix) {
    // The prefix goes in front of each block's name, which lets two copies stand in one model
    // without sharing names. The returned wire is the output of the delay.
    Block* square = d.block(m, prefix + "sq", A_MULT_BLOCK);
    d.connect(x, *square, d.num(0));
    d.connect(x, *square, d.num(1));
    Block* sum = d.block(m, prefix + "sum", A_ADD_BLOCK);
    d.connect(d.wire(*square, A_PRIM_WIRE_OUT.get(d.ctx)), *sum, d.num(0));
    d.connect(x, *sum, d.num(1));
    Block* delay = d.block(m, prefix + "z", A_DELAY_BLOCK);
    delay->setParam(A_DELAY_LENGTH.get(d.ctx), d.num(1));
    d.connect(d.wire(*sum, A_PRIM_WIRE_OUT.get(d.ctx)), *delay, d.num(0));
    return d.wire(*delay, A_PRIM_WIRE_OUT.get(d.ctx));
}

// A design of two instances of one model, typed apart (signed fraction and
// unsigned integer inputs), against the same design flattened by hand and
// flattened by the kit's flattening pass.
TEST(ModelGen, ModelReferencesMatchTheFlattenedDesign) {
    const std::vector<NumTypeSpec> inTypes = {NumTypeSpec::sfixed(3, 5), NumTypeSpec::ufixed(6, 0)};
    // Makes the common frame, a "top" with two typed inputs and two outputs. `body` supplies what
    // lies between input k and output k, so the hierarchical and the flat design differ in nothing
    // else.
    const auto topWith = [&](DesignBuilder& d, const std::function<Wire&(Model&, Wire&, int)>& body) {
        Model& top = *Model::create(d.design, "top");
        top.setParam(A_SYNTH_OUTPUT_MODE.get(d.ctx), A_SYNTH_OUTPUT_HDL_ROOT.get(d.ctx));
        Block* in = d.block(top, "in", A_INPUT_BLOCK);
        Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
        for (int k = 0; k < 2; ++k) {
            Wire& x = d.typedInput(top, *in, k, inTypes[static_cast<size_t>(k)]);
            d.connect(body(top, x, k), *out, d.num(k));
        }
    };
    DesignBuilder hierarchical;
    // "poly" gives its input no type. The two references feed it different types, and each
    // instance has to be typed for its own.
    Model& inner = *Model::create(hierarchical.design, "poly");
    {
        Block* in = hierarchical.block(inner, "in", A_INPUT_BLOCK);
        Block* out = hierarchical.block(inner, "out", A_OUTPUT_BLOCK);
        hierarchical.connect(polynomial(hierarchical, inner, hierarchical.wire(*in, hierarchical.num(0)), ""), *out,
                             hierarchical.num(0));
    }
    topWith(hierarchical, [&](Model& top, Wire& x, int k) -> Wire& {
        Block* ref = hierarchical.block(top, "ref" + std::to_string(k), A_MODEL_BLOCK);
        ref->setParam(A_MODEL_NODE.get(hierarchical.ctx), inner);
        hierarchical.connect(x, *ref, hierarchical.num(0));
        return hierarchical.wire(*ref, hierarchical.num(0));
    });
    // The same logic written twice straight into "top", with the prefixes i0 and i1 in place of
    // the instances. Its model serves as the reference for the other two.
    DesignBuilder flat;
    topWith(flat,
            [&](Model& top, Wire& x, int k) -> Wire& { return polynomial(flat, top, x, "i" + std::to_string(k)); });

    // `flattened` starts from the hierarchical design again and has the kit's passes dissolve the
    // references. The count of remaining reference blocks below makes sure that they did.
    Generated h(hierarchical.design), f(flat.design),
        flattened(hierarchical.design, nullptr, {"FlattenEverythingPass", "DeadModelPass"});
    int references = 0;
    const Model& flatTop = *flattened.design.getModel(StringValue::get("top", flattened.scope.context()));
    for (const Block& b : flatTop)
        references +=
            b.getParam(A_BLOCK_TYPE.get(flattened.scope.context())) == A_MODEL_BLOCK.get(flattened.scope.context());
    EXPECT_EQ(0, references);
    ASSERT_EQ(2u, h.outputTypes.size());
    for (size_t j = 0; j < 2; ++j) EXPECT_TRUE(h.outputTypes[j].scalarEquals(f.outputTypes[j])) << "output " << j;
    // The inputs are a signed fraction and an unsigned integer, so equal output types would mean
    // that one typing had been reused for both instances.
    EXPECT_FALSE(h.outputTypes[0].scalarEquals(h.outputTypes[1]));  // each instance typed for its input
    Runner a(h.model("top")), b(f.model("top")), c(flattened.model("top"));
    EXPECT_NE(nullptr, h.database.getCModel(*h.design.getModel(StringValue::get("poly", h.scope.context()))));
    std::mt19937_64 random(5);
    for (int n = 0; n < 300; ++n) {
        // The assignments run from right to left and give the three models the same patterns, 8
        // signed bits for input 0 and 6 unsigned bits for input 1.
        a.in[0] = b.in[0] = c.in[0] = wrapSigned(static_cast<std::int64_t>(random()), 8);
        a.in[1] = b.in[1] = c.in[1] = static_cast<std::int64_t>(random() % 64);
        // All three are stepped once in each cycle and compared at once, so they must agree in
        // latency as well as in values.
        const std::vector<std::int64_t> expected = b.step();
        ASSERT_EQ(expected, a.step()) << "hierarchical, cycle " << n;
        ASSERT_EQ(expected, c.step()) << "flattened by the kit, cycle " << n;
    }
    // Not just zeros: the last outputs are the polynomial of inputs seen.
    EXPECT_NE(std::vector<std::int64_t>(2, 0), a.out);
}

// A channel output passing the channel input's valid and channel on with
// `data`, and the model's output block reading its valid, channel and data.
Block* channelOutput(DesignBuilder& d, Model& top, Block& chIn, Wire& data) {
    // Returns the model's output block, with its numbers 0 to 2 taken, so that a caller can
    // connect further outputs from 3 on.
    Block* chOut = d.block(top, "chOut", A_CHANNEL_OUT_BLOCK);
    d.connect(d.wire(chIn, A_WIRE_VALID.get(d.ctx)), *chOut, A_PORT_VALID.get(d.ctx));
    d.connect(d.wire(chIn, A_WIRE_CHANNEL.get(d.ctx)), *chOut, A_PORT_CHANNEL.get(d.ctx));
    d.connect(data, *chOut, d.num(0));
    Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
    d.connect(d.wire(*chOut, A_WIRE_VALID.get(d.ctx)), *out, d.num(0));
    d.connect(d.wire(*chOut, A_WIRE_CHANNEL.get(d.ctx)), *out, d.num(1));
    d.connect(d.wire(*chOut, d.num(0)), *out, d.num(2));
    return out;
}

// Channel blocks become port units: valid, channel and data in hardware
// order, bound by a host like any port unit, and pipelined together. The
// model ports they stand for are theirs: no other boundary unit is left,
// whether the channel input reads the model's inputs straight or through a
// signal block built after it (the general-purpose input of a device).
TEST(ModelGen, ChannelBlocksBecomePortUnits) {
    for (const bool throughSignalBlock : {false, true}) {
        SCOPED_TRACE(throughSignalBlock ? "through a signal block" : "straight");
        DesignBuilder d;
        Model& top = *Model::create(d.design, "top");
        top.setParam(A_SYNTH_CLOCK_FREQ.get(d.ctx), d.num(900));
        Block* in = d.block(top, "in", A_INPUT_BLOCK);
        Block* chIn = d.block(top, "chIn", A_CHANNEL_IN_BLOCK);
        // Stays null in the direct variant. In the other one it is created after "chIn", so the
        // signal block that feeds the channel input comes later in the model than its reader.
        Block* signals = throughSignalBlock ? d.block(top, "gpIn", A_SIGNAL_IN_BLOCK) : nullptr;
        // The index is the number of the model input and the key is the channel input's port for
        // it: valid, channel and then the two data words.
        const std::vector<std::pair<PureValueRef, NumTypeSpec>> inputs = {
            {A_PORT_VALID.get(d.ctx), NumTypeSpec::ufixed(1, 0)},
            {A_PORT_CHANNEL.get(d.ctx), NumTypeSpec::ufixed(8, 0)},
            {d.num(0), NumTypeSpec::sfixed(4, 4)},
            {d.num(1), NumTypeSpec::sfixed(4, 4)}};
        for (size_t k = 0; k < inputs.size(); ++k) {
            // `x` is redirected to the signal block's output when there is one, so the connection
            // to the channel input further down is the same for both variants.
            Wire* x = &d.typedInput(top, *in, static_cast<int>(k), inputs[k].second);
            if (signals) {
                d.connect(*x, *signals, d.num(static_cast<int>(k)));
                x = &d.wire(*signals, d.num(static_cast<int>(k)));
            }
            d.connect(*x, *chIn, inputs[k].first);
        }
        Block* prod = d.block(top, "prod", A_MULT_BLOCK);
        d.connect(d.wire(*chIn, d.num(0)), *prod, d.num(0));
        d.connect(d.wire(*chIn, d.num(1)), *prod, d.num(1));
        channelOutput(d, top, *chIn, d.wire(*prod, A_PRIM_WIRE_OUT.get(d.ctx)));

        Generated generated(d.design);
        CModel& model = generated.model("top");
        CPortIn* portIn = nullptr;
        CPortOut* portOut = nullptr;
        for (const auto& unit : model.getUnits()) {
            if (auto* p = dynamic_cast<CPortIn*>(unit.get())) portIn = p;
            if (auto* p = dynamic_cast<CPortOut*>(unit.get())) portOut = p;
        }
        ASSERT_TRUE(portIn && portOut);
        EXPECT_EQ("top/chIn", portIn->getUniquePath());
        // Just the channel input and output. A general-purpose unit left over for the model's own
        // ports would make this three or four.
        EXPECT_EQ(2u, model.getBoundaryUnits().size());
        for (CInOutBase* unit : {static_cast<CInOutBase*>(portIn), static_cast<CInOutBase*>(portOut)})
            for (int k = 0; k < unit->countBoundaryPorts(); ++k)
                EXPECT_EQ(k, unit->lookupComponent(std::to_string(k))) << unit->GetName() << " port " << k;
        EXPECT_EQ(-1, portIn->lookupComponent("wireValid"));
        // The port units also answer to the paths of the model's input and output blocks, whose
        // signals they carry.
        EXPECT_EQ(portIn, model.boundaryUnit("top/in"));
        EXPECT_EQ(portOut, model.boundaryUnit("top/out"));
        std::int64_t data[2] = {0, 0}, q = 0;
        bool valid = false, validOut = false;
        int channel = 0, channelOut = 0;
        // Hands over addresses and not values: the loop writes the inputs into these variables and
        // reads the results from them around each Execute, so they have to outlive the simulation.
        portIn->SetValuePtr(data, &valid, &channel);
        portOut->SetValuePtr(&q, &validOut, &channelOut);
        model.Make("");
        model.Reset();
        const int latency = model.inputToOutputLatency(true);
        EXPECT_GT(latency, 0);
        std::mt19937_64 random(3);
        // A queue of the inputs' expected results. With a latency of L the first comparison takes
        // place after Execute number L + 1, when the front still belongs to the first cycle, and
        // from then on one entry leaves for each one added.
        std::deque<std::tuple<bool, int, std::int64_t>> expected;
        for (int n = 0; n < 200; ++n) {
            valid = random() % 2;
            channel = static_cast<int>(random() % 256);
            data[0] = wrapSigned(static_cast<std::int64_t>(random()), 8);
            data[1] = wrapSigned(static_cast<std::int64_t>(random()), 8);
            // The data is compared in raw units: two operands with four fraction bits give a
            // product with eight, which is the plain product of their integers. Channel and data
            // are checked in cycles without valid too.
            expected.emplace_back(valid, channel, data[0] * data[1]);
            model.Execute();
            if (static_cast<int>(expected.size()) > latency) {
                ASSERT_EQ(expected.front(), std::make_tuple(validOut, channelOut, q)) << "cycle " << n;
                expected.pop_front();
            }
        }
    }
}

// A model with channel blocks that the top model instantiates twice, each
// instance on inputs and outputs of its own: each instance's channel blocks
// are port units of their own, named by the instance's path, and each
// multiplies its own data.
TEST(ModelGen, EachInstanceOfAModelWithChannelBlocksHasPortUnitsOfItsOwn) {
    DesignBuilder d;
    Model& sub = *Model::create(d.design, "sub");
    Block* subIn = d.block(sub, "in", A_INPUT_BLOCK);
    Block* chIn = d.block(sub, "chIn", A_CHANNEL_IN_BLOCK);
    // Input k of "sub" feeds the port keys[k] of its channel input, so an instance is connected by
    // the numbers 0 to 3 alone.
    const PureValueRef keys[] = {A_PORT_VALID.get(d.ctx), A_PORT_CHANNEL.get(d.ctx), d.num(0), d.num(1)};
    for (int k = 0; k < 4; ++k) d.connect(d.wire(*subIn, d.num(k)), *chIn, keys[k]);
    Block* prod = d.block(sub, "prod", A_MULT_BLOCK);
    d.connect(d.wire(*chIn, d.num(0)), *prod, d.num(0));
    d.connect(d.wire(*chIn, d.num(1)), *prod, d.num(1));
    channelOutput(d, sub, *chIn, d.wire(*prod, A_PRIM_WIRE_OUT.get(d.ctx)));
    Model& top = *Model::create(d.design, "top");
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
    const NumTypeSpec types[] = {NumTypeSpec::ufixed(1, 0), NumTypeSpec::ufixed(8, 0), NumTypeSpec::sfixed(4, 4),
                                 NumTypeSpec::sfixed(4, 4)};
    for (int r = 0; r < 2; ++r) {
        Block* ref = d.block(top, "r" + std::to_string(r), A_MODEL_BLOCK);
        ref->setParam(A_MODEL_NODE.get(d.ctx), sub);
        // Instance r reads the model inputs 4r to 4r + 3 and drives the outputs 3r to 3r + 2. The
        // instances have no signal in common, so a mix-up between them would show in the products.
        for (int k = 0; k < 4; ++k) d.connect(d.typedInput(top, *in, 4 * r + k, types[k]), *ref, d.num(k));
        for (int k = 0; k < 3; ++k) d.connect(d.wire(*ref, d.num(k)), *out, d.num(3 * r + k));
    }

    Generated generated(d.design);
    CModel& model = generated.model("top");
    // Keyed by path, so the units are found by the instance they belong to and not by their order
    // in the model; the map also sorts r0 before r1.
    std::map<std::string, CPortIn*> ins;
    std::map<std::string, CPortOut*> outs;
    for (const auto& unit : model.getUnits()) {
        if (auto* p = dynamic_cast<CPortIn*>(unit.get())) ins[p->getUniquePath()] = p;
        if (auto* p = dynamic_cast<CPortOut*>(unit.get())) outs[p->getUniquePath()] = p;
    }
    ASSERT_EQ((std::vector<std::string>{"top/r0/chIn", "top/r1/chIn"}),
              (std::vector<std::string>{ins.begin()->first, ins.rbegin()->first}));
    ASSERT_EQ(2u, ins.size());
    ASSERT_EQ(2u, outs.size());
    // An input and an output unit for each of the two instances and nothing for the ports of "top"
    // itself.
    EXPECT_EQ(4u, model.getBoundaryUnits().size());
    std::int64_t data[2][2] = {}, q[2] = {};
    bool valid[2] = {}, validOut[2] = {};
    int channel[2] = {}, channelOut[2] = {};
    for (int r = 0; r < 2; ++r) {
        const std::string path = "top/r" + std::to_string(r);
        // Each unit gets buffers of its own. Sharing them between the instances would hide a unit
        // that reads the data of the other.
        ins.at(path + "/chIn")->SetValuePtr(data[r], &valid[r], &channel[r]);
        outs.at(path + "/chOut")->SetValuePtr(&q[r], &validOut[r], &channelOut[r]);
    }
    model.Make("");
    model.Reset();
    const int latency = model.inputToOutputLatency(true);
    std::mt19937_64 random(9);
    std::deque<std::vector<std::int64_t>> expected;
    for (int n = 0; n < 100; ++n) {
        std::vector<std::int64_t> products;
        for (int r = 0; r < 2; ++r) {
            valid[r] = true;
            for (std::int64_t& x : data[r]) x = wrapSigned(static_cast<std::int64_t>(random()), 8);
            products.push_back(data[r][0] * data[r][1]);
        }
        expected.push_back(products);
        model.Execute();
        // The latency may be 0 here, as no clock is set; the first result is then compared in the
        // same cycle.
        if (static_cast<int>(expected.size()) > latency) {
            ASSERT_EQ(expected.front(), (std::vector<std::int64_t>{q[0], q[1]})) << "cycle " << n;
            EXPECT_TRUE(validOut[0] && validOut[1]) << "cycle " << n;
            expected.pop_front();
        }
    }
}

// A model port read by other blocks as well stays on the model's own unit
// and the channel port beside it keeps its own; a model output that repeats
// other logic stays too. The entity reads and drives every port it has.
TEST(ModelGen, ModelPortsReadElsewhereStayBesideTheChannelPorts) {
    DesignBuilder d;
    Model& top = *Model::create(d.design, "top");
    top.setParam(A_SYNTH_CLOCK_FREQ.get(d.ctx), d.num(100));
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    Block* chIn = d.block(top, "chIn", A_CHANNEL_IN_BLOCK);
    // Keys for three of the four inputs. The fourth is the gain and goes straight to the
    // multiplier, past the channel input.
    const PureValueRef keys[] = {A_PORT_VALID.get(d.ctx), A_PORT_CHANNEL.get(d.ctx), d.num(0)};
    const NumTypeSpec types[] = {NumTypeSpec::ufixed(1, 0), NumTypeSpec::ufixed(8, 0), NumTypeSpec::sfixed(4, 4),
                                 NumTypeSpec::sfixed(4, 4)};
    std::vector<Wire*> x;
    for (int k = 0; k < 4; ++k) x.push_back(&d.typedInput(top, *in, k, types[k]));
    for (int k = 0; k < 3; ++k) d.connect(*x[static_cast<size_t>(k)], *chIn, keys[k]);
    // Data times a gain that is a model input of its own.
    Block* prod = d.block(top, "prod", A_MULT_BLOCK);
    d.connect(d.wire(*chIn, d.num(0)), *prod, d.num(0));
    d.connect(*x[3], *prod, d.num(1));
    Block* out = channelOutput(d, top, *chIn, d.wire(*prod, A_PRIM_WIRE_OUT.get(d.ctx)));
    // The channel input of the model read straight back out.
    d.connect(*x[1], *out, d.num(3));

    Generated generated(d.design);
    CModel& model = generated.model("top");
    // Keyed by the kind of unit. Four entries mean four different kinds: two units of one kind
    // would overwrite each other and leave fewer.
    std::map<int, CInOutBase*> units;
    for (CInOutBase* unit : model.getBoundaryUnits()) units[unit->m_fuType] = unit;
    ASSERT_EQ(4u, units.size());
    // Pairs the name of each port with the component number the unit gives for that name, so both
    // the naming and the lookup are checked.
    const auto names = [](const CInOutBase& unit) {
        std::vector<std::pair<std::string, int>> list;
        for (int k = 0; k < unit.countBoundaryPorts(); ++k) {
            const std::string name = unit.getBoundaryPort(k).getName();
            list.emplace_back(name, unit.lookupComponent(name));
        }
        return list;
    };
    using Named = std::vector<std::pair<std::string, int>>;
    // Model input 1 is read by the channel input and by output 3 as well, so it stays on the
    // general-purpose unit. The channel port beside it then has no model port to be named after
    // and carries wireChannel.
    EXPECT_EQ(Named({{"0", 0}, {"wireChannel", 1}, {"2", 2}}), names(*units[FU_PORTIN]));
    // The lookup answers with the number of the model's port, 1 and 3, and not with the position
    // within the unit, 0 and 1.
    EXPECT_EQ(Named({{"1", 1}, {"3", 3}}), names(*units[FU_GPIN]));
    EXPECT_EQ(Named({{"0", 0}, {"1", 1}, {"2", 2}}), names(*units[FU_PORTOUT]));
    EXPECT_EQ(Named({{"3", 3}}), names(*units[FU_GPOUT]));
    EXPECT_EQ(units[FU_GPIN], model.boundaryUnit("top/in"));

    // gp[0] is the channel input of the model as the general-purpose unit sees it and gp[1] is the
    // gain. `echoed` receives the copy of gp[0] on output 3.
    std::int64_t data = 0, product = 0, gp[2] = {0, 0}, echoed = 0;
    bool valid = false, validOut = false;
    int channel = 0, channelOut = 0;
    static_cast<CPortBase*>(units[FU_PORTIN])->SetValuePtr(&data, &valid, &channel);
    static_cast<CPortBase*>(units[FU_PORTOUT])->SetValuePtr(&product, &validOut, &channelOut);
    static_cast<CGPBase*>(units[FU_GPIN])->SetValuePtr(gp);
    static_cast<CGPBase*>(units[FU_GPOUT])->SetValuePtr(&echoed);
    model.Make("");
    model.Reset();
    const int latency = model.inputToOutputLatency(true);
    std::mt19937_64 random(5);
    // The gain stays the same through the run: -37 units of 1/16, or -2.3125. The expected product
    // is formed from the raw integers.
    gp[1] = -37;
    std::deque<std::tuple<bool, int, std::int64_t, std::int64_t>> expected;
    for (int n = 0; n < 100; ++n) {
        valid = random() % 2;
        channel = static_cast<int>(random() % 256);
        // Drawn apart from `channel`, although the design has one wire for both. That the two come
        // out separately shows that each unit has a port of its own.
        gp[0] = static_cast<std::int64_t>(random() % 256);
        data = wrapSigned(static_cast<std::int64_t>(random()), 8);
        expected.emplace_back(valid, channel, data * gp[1], gp[0]);
        model.Execute();
        if (static_cast<int>(expected.size()) > latency) {
            ASSERT_EQ(expected.front(), std::make_tuple(validOut, channelOut, product, echoed)) << "cycle " << n;
            expected.pop_front();
        }
    }

    testsupport::TempDir dir;
    model.setDestRootDirectory(dir.path());
    model.Generate();
    std::ifstream file(model.getModelDirectory() + "/top.vhd");
    const std::string vhdl((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, vhdl.find("entity top")) << vhdl;
    // Looks for ports of the entity that the architecture neither reads nor drives; the list has
    // to be empty.
    EXPECT_EQ(std::vector<std::string>(), testsupport::idlePorts(vhdl));
}

// The synthesis attributes of a model reach its options and constraints.
TEST(ModelGen, SynthesisAttributesSetTheModelsOptions) {
    // `set` puts attributes on the design or the model before generation and `check` looks at the
    // finished model, so a row covers the whole way from attribute to option.
    struct Row {
        const char* label;
        std::function<void(DesignBuilder&, Model&)> set;
        std::function<void(CModel&)> check;
    };
    const std::vector<Row> rows = {
        {"nothing set", [](DesignBuilder&, Model&) {},
         [](CModel& m) {
             // The defaults when a design says nothing: no clock, timed, bit accurate and no
             // device. The rows below each move one of them away from these values.
             EXPECT_EQ(0.0, m.getOptions()->clockMHz);
             EXPECT_FALSE(m.getOptions()->combinatorial);
             EXPECT_TRUE(m.isBitAccurate());
             EXPECT_EQ(nullptr, m.getOptions()->getDevice());
         }},
        {"clock",
         [](DesignBuilder& d, Model& m) { m.setParam(A_SYNTH_CLOCK_FREQ.get(d.ctx), NumberValue::get(312.5, d.ctx)); },
         [](CModel& m) { EXPECT_EQ(312.5, m.getOptions()->clockMHz); }},
        {"untimed",
         [](DesignBuilder& d, Model& m) { m.setParam(A_SYNTH_CIRCUIT_TIMED.get(d.ctx), A_FALSE.get(d.ctx)); },
         [](CModel& m) { EXPECT_TRUE(m.getOptions()->combinatorial); }},
        {"not bit accurate",
         [](DesignBuilder& d, Model& m) { m.setParam(A_SYNTH_BIT_ACCURATE.get(d.ctx), A_FALSE.get(d.ctx)); },
         [](CModel& m) { EXPECT_FALSE(m.isBitAccurate()); }},
        {"thresholds",
         [](DesignBuilder& d, Model& m) {
             m.setParam(A_SYNTH_DELAY_RAM_THRESHOLD.get(d.ctx), d.num(7));
             m.setParam(A_SYNTH_MEM_MEDIUM_THRESHOLD.get(d.ctx), d.num(9));
         },
         [](CModel& m) {
             EXPECT_EQ(7, m.getOptions()->delayLogicThresholdBits);
             EXPECT_EQ(9, m.getOptions()->romLogicThresholdBits);
         }},
        {"language", [](DesignBuilder& d, Model& m) { m.setParam(A_GENERATE_LANGUAGE.get(d.ctx), d.str("Verilog")); },
         [](CModel& m) { EXPECT_EQ(1, m.getOptions()->getLanguage()); }},
        {"the design's language",
         [](DesignBuilder& d, Model&) { d.design.setParam(A_GENERATE_LANGUAGE.get(d.ctx), d.str("verilog")); },
         [](CModel& m) { EXPECT_EQ(1, m.getOptions()->getLanguage()); }},
        {"the model's language before the design's",
         [](DesignBuilder& d, Model& m) {
             // Both levels give a language and contradict each other, so the result tells which of
             // them counts. The rows above also show that the spelling may differ in case.
             d.design.setParam(A_GENERATE_LANGUAGE.get(d.ctx), d.str("Verilog"));
             m.setParam(A_GENERATE_LANGUAGE.get(d.ctx), d.str("VHDL"));
         },
         [](CModel& m) { EXPECT_EQ(0, m.getOptions()->getLanguage()); }},
        {"an unknown device family",
         [](DesignBuilder& d, Model& m) { m.setParam(A_SYNTH_DEVICE_FAMILY.get(d.ctx), d.str("nowhere")); },
         [](CModel& m) { EXPECT_EQ(nullptr, m.getOptions()->getDevice()); }},
        {"an equality latency constraint",
         [](DesignBuilder& d, Model& m) {
             m.setParam(A_SYNTH_LATENCY_CONSTRAINT_MODE.get(d.ctx), A_SYNTH_LATENCY_CONSTRAINT_EQ.get(d.ctx));
             m.setParam(A_SYNTH_LATENCY_CONSTRAINT_VALUE.get(d.ctx), d.num(6));
         },
         [](CModel& m) {
             // Latency is asked for only after the Runner has been set up on the model, as in the
             // other tests of this file. With nothing but wires between input and output, the six
             // cycles can come from the constraint alone.
             Runner runner(m);
             EXPECT_EQ(6, m.inputToOutputLatency(true));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        DesignBuilder d;
        Model& top = passThrough(d);
        // Has to come before the generation, since the options are taken from the attributes at
        // that point.
        row.set(d, top);
        Generated generated(d.design);
        row.check(generated.model("top"));
    }
}

// The scale of a word by its definition: times 2^shift (0 beyond the
// shifts), rounded to the output's fraction, clamped or wrapped; the pattern
// in the signed output format and whether the rounded value was outside.
std::pair<std::int64_t, bool> scaleReference(const mpq_class& x, int select, const std::vector<int>& shifts,
                                             CScaleBlock::RNDMODE rounding, CScaleBlock::SATMODE saturation,
                                             int outBits, int outFraction) {
    // Follows one word. With 8 output bits, 3 of them after the point, the range ends at 127/8 =
    // 15.875. The number 5 at a shift of 2 becomes 20: saturating gives 127 and wrapping gives 160
    // - 256 = -96, with the flag set in both cases.
    const NumTypeSpec outType = NumTypeSpec::sfixed(outBits - outFraction, outFraction);
    const mpq_class hi = scaled((mpz_class(1) << (outBits - 1)) - 1, outFraction);
    // Symmetric saturation leaves out the most negative pattern, so the lower end is -15.875
    // instead of -16 in that format. Without saturation the lower end is the full one.
    const mpq_class lo =
        saturation == CScaleBlock::SAT_SYMMETRIC ? mpq_class(-hi) : mpq_class(-hi - scaled(1, outFraction));
    // A select past the end of the list gives 0 and not the last shift. A negative shift divides:
    // -1 halves the word.
    const mpq_class v = select < static_cast<int>(shifts.size())
                            ? mpq_class(x * scaled(1, -shifts[static_cast<size_t>(select)]))
                            : mpq_class(0);
    const mpq_class rounded = rounding == CScaleBlock::RND_TRUNCATE
                                  ? scaled(unitsOf(v, outFraction), outFraction)
                                  : roundAt(v, outFraction, rounding == CScaleBlock::RND_UNBIASED);
    // Decided on the rounded value, so a word that passes the end only through rounding is flagged
    // as well. The flag is set without saturation too, where the word wraps.
    const bool outside = rounded > hi || rounded < lo;
    // With SAT_NONE the value is left outside the range here and `patternOf` wraps it.
    const mpq_class kept = saturation == CScaleBlock::SAT_NONE ? rounded : std::max(std::min(rounded, hi), lo);
    return {patternOf(kept, outType), outside};
}

// The scale model against its definition: each word times 2^shift, rounded
// to the output's fraction, clamped or wrapped, with its range flag; run
// through its port units and through the engine groups its host reads.
TEST(IpModels, ScaleBlockRoundsClampsAndFlagsEachWord) {
    struct Row {
        CScaleBlock::RNDMODE rounding;
        CScaleBlock::SATMODE saturation;
        std::vector<int> shifts;
        int inBits, outBits, inFraction, outFraction;
    };
    const std::vector<Row> rows = {
        {CScaleBlock::RND_TRUNCATE, CScaleBlock::SAT_NONE, {0, 2, -1}, 10, 8, 6, 3},
        {CScaleBlock::RND_BIASED, CScaleBlock::SAT_ASYMMETRIC, {0, 3}, 12, 7, 8, 2},
        {CScaleBlock::RND_UNBIASED, CScaleBlock::SAT_SYMMETRIC, {-2, 0, 1, 4, 5}, 9, 9, 4, 4},
        {CScaleBlock::RND_UNBIASED, CScaleBlock::SAT_NONE, {1}, 6, 12, 0, 3},
    };
    std::mt19937_64 random(17);
    for (size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        const std::string label = "row " + std::to_string(r);
        // Two words in each cycle. They share the select, and each has a flag of its own.
        const int width = 2;
        CModelOptions options(false);
        options.clockMHz = 900;
        CScaleBlock scale(&options, "scale", width, 2, row.inBits, row.outBits, row.inFraction, row.outFraction,
                          row.rounding, row.saturation, static_cast<int>(row.shifts.size()), row.shifts.data());
        CPortIn* in = nullptr;
        CPortOut* out = nullptr;
        // The model creates its port units itself, so they are looked up by type among its units.
        for (const auto& unit : scale.getUnits()) {
            if (auto* p = dynamic_cast<CPortIn*>(unit.get())) in = p;
            if (auto* p = dynamic_cast<CPortOut*>(unit.get())) out = p;
        }
        ASSERT_TRUE(in && out) << label;
        // The inputs are the data words followed by the select; the outputs are all the words and
        // after them all the flags, which makes 2 * width.
        std::int64_t x[width + 1] = {}, q[2 * width] = {};
        bool valid = false, validOut = false;
        int channel = 0, channelOut = 0;
        in->SetValuePtr(x, &valid, &channel);
        out->SetValuePtr(q, &validOut, &channelOut);
        scale.Make("");
        scale.Reset();
        ASSERT_NE(nullptr, scale.getExecutionModel()) << label;
        EXPECT_NE(nullptr, scale.getExecutionModel()->getInOut("xIn")) << label;
        EXPECT_NE(nullptr, scale.getExecutionModel()->getInOut("qOut")) << label;
        const int latency = scale.inputToOutputLatency(true);
        std::deque<std::vector<std::int64_t>> expected;
        for (int n = 0; n < 300; ++n) {
            valid = random() % 2;
            channel = static_cast<int>(random() % 256);
            // Every select the input can carry, some beyond the shifts.
            const int selectBits =
                std::max(1, static_cast<int>(simulation::bitsForValue(static_cast<SINT>(row.shifts.size()) - 1)));
            // At least one select bit is used, so the row with a single shift draws 0 and 1, and
            // the 1 lies beyond its list. With three shifts the select has two bits and 3 is the
            // one beyond.
            const int select = static_cast<int>(random() % (1u << selectBits));
            std::vector<std::int64_t> e = {valid, channel};
            std::vector<std::int64_t> flags;
            for (int i = 0; i < width; ++i) {
                x[i] = wrapSigned(static_cast<std::int64_t>(random()), row.inBits);
                const auto shifted = scaleReference(scaled(x[i], row.inFraction), select, row.shifts, row.rounding,
                                                    row.saturation, row.outBits, row.outFraction);
                // The flags are collected apart and appended after the words, to match the order
                // in which the output unit writes `q`.
                e.push_back(shifted.first);
                flags.push_back(shifted.second);
            }
            x[width] = select;
            e.insert(e.end(), flags.begin(), flags.end());
            expected.push_back(e);
            scale.Execute();
            if (static_cast<int>(expected.size()) > latency) {
                std::vector<std::int64_t> got = {validOut, channelOut};
                got.insert(got.end(), q, q + 2 * width);
                ASSERT_EQ(expected.front(), got) << label << ", cycle " << n;
                expected.pop_front();
            }
        }
    }
}

// A bus register decoded at its base address: reads there answer with the
// held value, writes there replace it, the user's writes in between.
TEST(ModelGen, RegistersDecodeTheirBusAddress) {
    DesignBuilder d;
    Model& top = *Model::create(d.design, "top");
    // Four address bits and sixteen data bits, against a register of twelve: the upper four bits
    // of a bus write do not fit and the reference masks them off.
    top.setParam(A_SYNTH_BUS_ADDR_WIDTH.get(d.ctx), d.num(4));
    top.setParam(A_SYNTH_BUS_DATA_WIDTH.get(d.ctx), d.num(16));
    const ValueRefBase<StringValue> iface = StringValue::get("ctrl", d.ctx);
    // The block's bus ports are keyed by the role together with the interface's name, so the same
    // interface name must be set on the register and used here.
    const auto bus = [&](const StaticString& role) {
        return PureValueRef(getCorridorMMPortName(role.get(d.ctx), iface));
    };
    Block* reg = d.block(top, "reg", A_REGISTER_BLOCK);
    reg->setParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(d.ctx), iface);
    reg->setParam(A_BUS_BASE_ADDR.get(d.ctx), d.num(5));
    reg->setParam(A_REGISTER_INITIAL_VALUE.get(d.ctx), d.num(7));
    reg->setParam(A_REGISTER_OUTPUT_TYPE.get(d.ctx), NumTypeSpec::ufixed(12, 0).toValue(d.ctx));
    reg->setParam(A_BUS_ACCESS_MODE.get(d.ctx), A_BUS_ACCESS_READ_WRITE.get(d.ctx));
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    const std::vector<std::pair<PureValueRef, NumTypeSpec>> inputs = {
        {bus(A_CORRIDOR_MM_ADDRESS), NumTypeSpec::ufixed(4, 0)},
        {bus(A_CORRIDOR_MM_WRITEDATA), NumTypeSpec::ufixed(16, 0)},
        {bus(A_CORRIDOR_MM_WRITE), NumTypeSpec::ufixed(1, 0)},
        {bus(A_CORRIDOR_MM_READ), NumTypeSpec::ufixed(1, 0)},
        {A_REGISTER_PORT_DATA.get(d.ctx), NumTypeSpec::ufixed(12, 0)},
        {A_REGISTER_PORT_WRITE_ENABLE.get(d.ctx), NumTypeSpec::ufixed(1, 0)}};
    for (size_t k = 0; k < inputs.size(); ++k) {
        Wire& x = d.typedInput(top, *in, static_cast<int>(k), inputs[k].second);
        d.connect(x, *reg, inputs[k].first);
    }
    Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
    d.connect(d.wire(*reg, bus(A_CORRIDOR_MM_READDATA)), *out, d.num(0));
    d.connect(d.wire(*reg, bus(A_CORRIDOR_MM_READDATAVALID)), *out, d.num(1));
    d.connect(d.wire(*reg, A_REGISTER_WIRE_DATA.get(d.ctx)), *out, d.num(2));

    Generated generated(d.design);
    Runner runner(generated.model("top"));
    // Lives outside the lambda because it is the register's state and has to last from one cycle
    // to the next; it starts from the initial value set above.
    std::int64_t held = 7;
    std::mt19937_64 random(29);
    expectStream(
        runner, runner.model.inputToOutputLatency(true), 400, random,
        [](std::vector<std::int64_t>& v, std::mt19937_64& r) {
            // Half of the draws hit address 5 directly and the others take any of the 16
            // addresses. A uniform draw would reach the register in one cycle out of sixteen only.
            v[0] = static_cast<std::int64_t>(r() % 2 ? 5 : r() % 16);
            v[1] = static_cast<std::int64_t>(r() % 65536);
            v[2] = static_cast<std::int64_t>(r() % 2);
            v[3] = static_cast<std::int64_t>(r() % 2);
            v[4] = static_cast<std::int64_t>(r() % 4096);
            // The user writes in about a quarter of the cycles, which leaves values written over
            // the bus in place long enough to be read back.
            v[5] = static_cast<std::int64_t>(r() % 4 == 0);
        },
        [&](const std::vector<std::int64_t>& v) {
            const bool hit = v[0] == 5;
            // Taken before the writes of the same cycle are applied, so reads see the old value.
            // The data outputs show the register even without a hit, and only the data-valid
            // output depends on the address and the read signal.
            const std::vector<std::int64_t> shown = {held, hit && v[3], held};
            if (v[5]) held = v[4];
            // Applied after the user's write, so the bus wins when both write in one cycle. The
            // mask 4095 keeps the twelve bits of the register.
            if (hit && v[2]) held = v[1] & 4095;
            return shown;
        },
        "register");
}

// Signal boundaries pass each input on to the wire of its number, fixed or
// floating point; a NaN leaves the output boundary as the simulation writes
// it.
TEST(ModelGen, SignalBoundariesPassTheirSignalsOn) {
    DesignBuilder d;
    Model& top = *Model::create(d.design, "top");
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    Block* sigIn = d.block(top, "sigIn", A_SIGNAL_IN_BLOCK);
    Block* sigOut = d.block(top, "sigOut", A_SIGNAL_OUT_BLOCK);
    Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
    const std::vector<NumTypeSpec> types = {NumTypeSpec::sfixed(3, 5), NumTypeSpec::sfloatIEEE(kF, kE)};
    // Each signal runs through both boundary blocks under the same number k, once as a fixed-point
    // word and once as a small float.
    for (int k = 0; k < 2; ++k) {
        Wire& x = d.typedInput(top, *in, k, types[static_cast<size_t>(k)]);
        d.connect(x, *sigIn, d.num(k));
        d.connect(d.wire(*sigIn, d.num(k)), *sigOut, d.num(k));
        d.connect(d.wire(*sigOut, d.num(k)), *out, d.num(k));
    }
    Generated generated(d.design);
    Runner runner(generated.model("top"));
    std::mt19937_64 random(31);
    for (int n = 0; n < 50; ++n) {
        // In place: the model reads these buffers.
        runner.in[0] = wrapSigned(static_cast<std::int64_t>(random()), 8);
        runner.in[1] = static_cast<std::int64_t>(random() % 128);
        // A NaN (exponent all ones, a fraction) leaves as the simulation
        // writes one of this format: sign 1, exponent all ones, fraction 3.
        std::vector<std::int64_t> expected = runner.in;
        // The exponent field, 7 << 3 = 56. A pattern is a NaN when this field is all ones and the
        // fraction is not zero; the expected output is then 64 + 56 + 3 = 123, while an infinity
        // passes unchanged.
        const std::int64_t exponentOnes = ((1 << kE) - 1) << kF;
        if ((expected[1] & exponentOnes) == exponentOnes && (expected[1] & ((1 << kF) - 1)) != 0)
            expected[1] = (1 << (kE + kF)) | exponentOnes | 3;
        // Compared in the same cycle, without a queue for latency: the design has no delay and no
        // clock is set.
        ASSERT_EQ(expected, runner.step()) << "cycle " << n;
    }
}

// Signal blocks that carry all of a boundary unit's signals, in its order
// or another, stand for that unit under their host paths, each port of the
// unit knowing which of the block's signals it is; a block carrying only
// some does not.
TEST(ModelGen, SignalBlocksCarryingTheBoundaryStandForItsUnits) {
    DesignBuilder d;
    Model& top = *Model::create(d.design, "top");
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    Block* sigIn = d.block(top, "sigIn", A_SIGNAL_IN_BLOCK);
    Block* swapped = d.block(top, "swapped", A_SIGNAL_IN_BLOCK);
    Block* half = d.block(top, "half", A_SIGNAL_IN_BLOCK);
    Block* delay = d.block(top, "delay", A_DELAY_BLOCK);
    Block* sigOut = d.block(top, "sigOut", A_SIGNAL_OUT_BLOCK);
    Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
    // Gives each block the path under which the host knows it. The checks below find units by
    // these paths and not by the names of the blocks in the model.
    for (const auto& named : {std::make_pair(sigIn, "top/DUT/GPIn"), std::make_pair(swapped, "top/DUT/Swapped"),
                              std::make_pair(half, "top/DUT/Half"), std::make_pair(sigOut, "top/DUT/GPOut")})
        named.first->setParam(A_SIMULINK_PATH.get(d.ctx), StringValue::get(named.second, d.ctx));
    delay->setParam(A_DELAY_LENGTH.get(d.ctx), d.num(3));
    for (int k = 0; k < 2; ++k) {
        Wire& input = d.typedInput(top, *in, k, NumTypeSpec::sfixed(3, 5));
        d.connect(input, *sigIn, d.num(k));
        // The same two inputs in reverse: input 0 arrives as signal 1 of this block and input 1 as
        // its signal 0.
        d.connect(input, *swapped, d.num(1 - k));
    }
    // Carries one signal of the two, so it cannot stand for the whole input unit. It sits behind
    // "sigIn", so its signal still comes from the model's input.
    d.connect(d.wire(*sigIn, d.num(0)), *half, d.num(0));
    d.connect(d.wire(*half, d.num(0)), *delay, d.num(0));
    d.connect(d.wire(*delay, A_PRIM_WIRE_OUT.get(d.ctx)), *sigOut, d.num(0));
    d.connect(d.wire(*sigIn, d.num(1)), *sigOut, d.num(1));
    for (int k = 0; k < 2; ++k) d.connect(d.wire(*sigOut, d.num(k)), *out, d.num(k));

    Generated generated(d.design);
    CModel& model = generated.model("top");
    const CInOutBase* input = model.boundaryUnit("top/DUT/GPIn");
    const CInOutBase* output = model.boundaryUnit("top/DUT/GPOut");
    ASSERT_TRUE(input && output);
    EXPECT_TRUE(input->isInput());
    EXPECT_FALSE(output->isInput());
    // Two paths lead to one unit, because both blocks carry all of its signals; the order of the
    // signals makes no difference to that.
    EXPECT_EQ(input, model.boundaryUnit("top/DUT/Swapped"));
    std::vector<std::string> inputBlocks, outputBlocks;
    for (const CInOutBase::SignalBlock& block : input->getSignalBlocks()) inputBlocks.push_back(block.path);
    for (const CInOutBase::SignalBlock& block : output->getSignalBlocks()) outputBlocks.push_back(block.path);
    EXPECT_EQ((std::vector<std::string>{"top/DUT/GPIn", "top/DUT/Swapped"}), inputBlocks);
    EXPECT_EQ(std::vector<std::string>{"top/DUT/GPOut"}, outputBlocks);
    EXPECT_EQ((std::vector<int>{0, 1}), input->signalOrderOf("top/DUT/GPIn"));
    // Entry p is the block's signal for port p of the unit. Port 0 is signal 1 of the swapped
    // block, hence {1, 0}.
    EXPECT_EQ((std::vector<int>{1, 0}), input->signalOrderOf("top/DUT/Swapped"));
    EXPECT_EQ((std::vector<int>{0, 1}), output->signalOrderOf("top/DUT/GPOut"));
    EXPECT_EQ(nullptr, model.boundaryUnit("top/DUT/Half"));
}

}  // namespace

namespace {

float floatOf(std::int64_t bits) { return uctest::bitCast<float>(static_cast<std::uint32_t>(bits)); }
// Goes through an unsigned 32-bit word, so the pattern of a negative float is a positive 64-bit
// number, as in the model's buffers; -1.0f gives 3212836864. A signed conversion would extend the
// sign and spoil the comparison.
std::int64_t bitsOf(float f) { return uctest::bitCast<std::uint32_t>(f); }

// The floating-point kinds in single precision against the host's
// arithmetic, on normal operands whose results stay normal.
TEST(ModelGen, FloatingPointKindsMatchTheHostArithmetic) {
    struct Row {
        const char* kind;
        int inputs;
        std::function<float(const std::vector<float>&)> value;
    };
    // The two fused kinds round once, at the end, so the reference uses `std::fmaf`. A separate
    // product and sum would round twice and differ in the last bit for some operands. Negating the
    // third operand is exact, which makes it the subtraction.
    const std::vector<Row> rows = {
        {"addBlock", 2, [](const std::vector<float>& v) { return v[0] + v[1]; }},
        {"subBlock", 2, [](const std::vector<float>& v) { return v[0] - v[1]; }},
        {"multBlock", 2, [](const std::vector<float>& v) { return v[0] * v[1]; }},
        {"negateBlock", 1, [](const std::vector<float>& v) { return -v[0]; }},
        {"absBlock", 1, [](const std::vector<float>& v) { return std::fabs(v[0]); }},
        {"floatMultAddBlock", 3, [](const std::vector<float>& v) { return std::fmaf(v[0], v[1], v[2]); }},
        {"floatMultSubBlock", 3, [](const std::vector<float>& v) { return std::fmaf(v[0], v[1], -v[2]); }},
    };
    std::mt19937_64 random(37);
    for (const Row& row : rows) {
        DesignBuilder d;
        Model& top = *Model::create(d.design, "top");
        Block* in = d.block(top, "in", A_INPUT_BLOCK);
        Block* b = Block::create(top, "b");
        b->setParam(A_BLOCK_TYPE.get(d.ctx), d.str(row.kind));
        for (int k = 0; k < row.inputs; ++k)
            d.connect(d.typedInput(top, *in, k, NumTypeSpec::sfloatIEEE(23, 8)), *b, d.num(k));
        Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
        d.connect(d.wire(*b, A_PRIM_WIRE_OUT.get(d.ctx)), *out, d.num(0));
        Generated generated(d.design);
        Runner runner(generated.model("top"));
        expectStream(
            runner, runner.model.inputToOutputLatency(true), 300, random,
            [&](std::vector<std::int64_t>& v, std::mt19937_64& r) {
                // ±(1 + f)·2^e, e in [-8, 7], with every fraction bit random.
                for (auto& x : v)
                    x = bitsOf(std::ldexp(r() % 2 ? -1.0f : 1.0f, static_cast<int>(r() % 16) - 8) *
                               (1.0f + static_cast<float>(r() % 8388608) / 8388608.0f));
            },
            [&](const std::vector<std::int64_t>& v) {
                // The expected value is computed on floats and compared as a pattern, so the last
                // bit and the sign of a zero count too.
                std::vector<float> operands;
                for (std::int64_t x : v) operands.push_back(floatOf(x));
                return std::vector<std::int64_t>{bitsOf(row.value(operands))};
            },
            row.kind);
    }
}

// The add/subtract block and the constant multiplier in single precision
// against the host's arithmetic: the control (non-zero adds) and the
// constant as the block gives it.
TEST(ModelGen, FloatAddSubtractAndConstantProductMatchTheHostArithmetic) {
    std::mt19937_64 random(41);
    // A random sign, an exponent from -8 to 7 and 23 random fraction bits. The division by 2^23 is
    // exact, so each drawn fraction is reached without rounding.
    const auto normal = [](std::mt19937_64& r) {
        return bitsOf(std::ldexp(r() % 2 ? -1.0f : 1.0f, static_cast<int>(r() % 16) - 8) *
                      (1.0f + static_cast<float>(r() % 8388608) / 8388608.0f));
    };
    {
        DesignBuilder d;
        Model& top = *Model::create(d.design, "top");
        Block* in = d.block(top, "in", A_INPUT_BLOCK);
        Block* b = d.block(top, "b", A_ADDSUB_BLOCK);
        for (int k = 0; k < 2; ++k) d.connect(d.typedInput(top, *in, k, NumTypeSpec::sfloatIEEE(23, 8)), *b, d.num(k));
        // Model input 2 is the control. It has a key of its own on the block, while the operands
        // are numbered 0 and 1.
        d.connect(d.typedInput(top, *in, 2, NumTypeSpec::ufixed(1, 0)), *b, A_ADDSUB_PORT_SELECT.get(d.ctx));
        d.connect(d.wire(*b, A_PRIM_WIRE_OUT.get(d.ctx)), *d.block(top, "out", A_OUTPUT_BLOCK), d.num(0));
        Generated generated(d.design);
        Runner runner(generated.model("top"));
        expectStream(
            runner, runner.model.inputToOutputLatency(true), 300, random,
            [&](std::vector<std::int64_t>& v, std::mt19937_64& r) {
                v[0] = normal(r);
                v[1] = normal(r);
                v[2] = static_cast<std::int64_t>(r() % 2);
            },
            [&](const std::vector<std::int64_t>& v) {
                const float x = floatOf(v[0]), y = floatOf(v[1]);
                return std::vector<std::int64_t>{bitsOf(v[2] ? x + y : x - y)};
            },
            "addSubBlock");
    }
    // A power of two, a negative one and zero. With 0.0 the product takes the sign of the operand,
    // so a negative input has to give the pattern of -0 and not simply all zeros.
    for (const double c : {0.5, -4.0, 0.0}) {
        DesignBuilder d;
        Model& top = *Model::create(d.design, "top");
        Block* in = d.block(top, "in", A_INPUT_BLOCK);
        Block* b = d.block(top, "b", A_CONSTMULT_BLOCK);
        b->setParam(A_CONST_VALUE.get(d.ctx), NumberValue::get(c, d.ctx));
        d.connect(d.typedInput(top, *in, 0, NumTypeSpec::sfloatIEEE(23, 8)), *b, d.num(0));
        d.connect(d.wire(*b, A_PRIM_WIRE_OUT.get(d.ctx)), *d.block(top, "out", A_OUTPUT_BLOCK), d.num(0));
        Generated generated(d.design);
        Runner runner(generated.model("top"));
        expectStream(
            runner, runner.model.inputToOutputLatency(true), 100, random,
            [&](std::vector<std::int64_t>& v, std::mt19937_64& r) { v[0] = normal(r); },
            [&](const std::vector<std::int64_t>& v) {
                return std::vector<std::int64_t>{bitsOf(floatOf(v[0]) * static_cast<float>(c))};
            },
            "constMultBlock " + std::to_string(c));
    }
}

// The pattern a constant block of the value and type drives.
std::int64_t constantPattern(double value, const NumTypeSpec& type) {
    // Generates and runs a whole model for one constant, so it measures what the hardware
    // description holds. There are no inputs and the value is read after a single step.
    DesignBuilder d;
    Model& top = *Model::create(d.design, "top");
    Block* k = d.block(top, "k", A_CONST_BLOCK);
    k->setParam(A_CONST_VALUE.get(d.ctx), NumberValue::get(value, d.ctx));
    k->setParam(A_CONST_TYPE.get(d.ctx), type.toValue(d.ctx));
    d.connect(d.wire(*k, A_PRIM_WIRE_OUT.get(d.ctx)), *d.block(top, "out", A_OUTPUT_BLOCK), d.num(0));
    Generated generated(d.design);
    Runner runner(generated.model("top"));
    return runner.step()[0];
}

// Floating-point constants: the number rounded to nearest into the format,
// ties to even, infinite beyond it, and (subnormals off) zero below its
// normal range; the host's conversion of the double gives the same.
TEST(ModelGen, FloatConstantsAreTheirNumberRoundedIntoTheFormat) {
    // The list walks along the edges of the format: near the largest float, beyond it, just above
    // and below the smallest normal number, and around a tie. 1 + 2^-24 is exactly halfway and
    // goes to the even 1, while 1 + 1.5 * 2^-24 goes up to 1 + 2^-23.
    const double inf = std::numeric_limits<double>::infinity();
    const float floatMin = std::numeric_limits<float>::min();
    for (const double v : {0.1, -2.5, 1.0 / 3.0, 3.4028235e38, 1e39, -1e39, 1.5e-38, 1e-39, -1e-39, 1.0 + 0x1p-24,
                           1.0 + 0x1.8p-24, inf, -inf, std::nan("")}) {
        float expected = static_cast<float>(v);
        // The host keeps subnormals and the format here does not, so they are replaced by a zero
        // of the same sign. The comparison is false for a NaN, which passes through.
        if (std::fabs(expected) < floatMin) expected = std::copysign(0.0f, expected);
        const std::int64_t got = constantPattern(v, NumTypeSpec::sfloatIEEE(23, 8));
        if (std::isnan(v))
            EXPECT_TRUE(std::isnan(floatOf(got))) << v;
        else
            EXPECT_EQ(bitsOf(expected), got) << v;
    }
    // Double precision: the double itself.
    for (const double v : {0.1, -1e300, 5e-324}) {
        // The smallest subnormal double, 5e-324, is in the list for this line: it becomes 0 in the
        // block while the other two keep all their bits.
        const double expected = std::fabs(v) < std::numeric_limits<double>::min() ? std::copysign(0.0, v) : v;
        EXPECT_EQ(static_cast<std::int64_t>(uctest::bitCast<std::uint64_t>(expected)),
                  constantPattern(v, NumTypeSpec::sfloatIEEE(52, 11)))
            << v;
    }
}

// Fixed-point constants: the number times 2^fraction rounded to the nearest
// integer, halves away from zero, then saturated to the type's range. The
// hardware's constant and the simulation's dialog value are the same word.
TEST(ModelGen, FixedConstantsAreTheirNumberRoundedAndSaturatedIntoTheType) {
    struct Row {
        double value;
        bool isSigned;
        int intBits, fracBits;
        std::int64_t stored;
    };
    // `stored` is the word as a signed integer in units of the type's last bit. In the first group
    // 0.75 with 20 fraction bits is 0.75 * 2^20 = 786432 exactly, and 2.0 in the unsigned (1, 15)
    // type is 65536 units, one past the end.
    const Row rows[] = {
        // On the grid and between its points.
        {3.0, false, 8, 0, 3},
        {0.75, false, 8, 0, 1},
        {0.25, false, 8, 0, 0},
        {0.75, true, 20, 20, 786432},
        {0.1, true, 8, 4, 2},     // 1.6 units
        {-0.1, true, 8, 4, -2},   // -1.6 units
        {-0.75, true, 8, 0, -1},  // -0.75 units
        {-0.25, true, 8, 0, 0},
        // Ties go away from zero, not to even.
        {0.5, false, 8, 0, 1},
        {2.5, false, 8, 0, 3},
        {1.5, true, 8, 0, 2},
        {-0.5, true, 8, 0, -1},
        {-2.5, true, 8, 0, -3},
        {0.03125, true, 8, 4, 1},    // half a unit of 2^-4
        {-0.09375, true, 8, 4, -2},  // -1.5 units
        // Past the ends: the end, also where rounding crosses it.
        {300.0, false, 8, 0, 255},
        {255.5, false, 8, 0, 255},
        {-1.0, false, 8, 0, 0},
        {-0.4, false, 8, 0, 0},
        {127.5, true, 8, 0, 127},
        {-128.5, true, 8, 0, -128},
        {-200.0, true, 8, 0, -128},
        {2.0, false, 1, 15, 65535},
        {1e30, true, 64, 0, std::numeric_limits<std::int64_t>::max()},
        {-1e30, true, 64, 0, std::numeric_limits<std::int64_t>::min()},
        // More fraction bits than bits: 0.01 is 2.56 units of 2^-8.
        {0.01, false, -4, 8, 3},
    };
    for (const Row& r : rows) {
        const NumTypeSpec type = NumTypeSpec::fixed(r.isSigned, r.intBits, r.fracBits);
        const std::string label = std::to_string(r.value) + " in (" + (r.isSigned ? "signed, " : "unsigned, ") +
                                  std::to_string(r.intBits) + ", " + std::to_string(r.fracBits) + ")";
        std::int64_t hardware = constantPattern(r.value, type);
        // An unsigned word of fewer than 64 bits reads as its pattern.
        if (r.isSigned && type.fixedBits() < 64 && hardware >= (std::int64_t{1} << (type.fixedBits() - 1)))
            hardware -= std::int64_t{1} << type.fixedBits();
        EXPECT_EQ(r.stored, hardware) << label << " (hardware)";
        testsupport::OwnedWord simulated;
        // The same number goes through the function used for values entered on the simulation's
        // side, and both results are held against one expected word so that the two paths cannot
        // drift apart.
        roundSatDoubleToWideTypedFormat(r.value, type.fixedBits(), r.fracBits, r.isSigned, simulated.w);
        EXPECT_TRUE(mpz_fits_slong_p(simulated.w.value) && mpz_get_si(simulated.w.value) == r.stored)
            << label << " (simulation)";
    }
}

}  // namespace

namespace {

// Look-up tables, with listed addresses (the first match wins) and dense,
// on addresses of a few bits (a table over the whole range), of more bits
// with entries up to the highest (more than 4,096 of them: a memory-block
// ROM, charged as memory) and of entries too sparse for a table: the word
// and the hit flags of the first matching entry, 0 where none matches.
struct LookupRow {
    // One table with the addresses to try on it. `memory` states what the finished model must
    // report as its resources.
    const char* name;
    int addressBits;
    std::vector<double> data;
    std::vector<int> addresses;  // none: entry k at address k
    std::vector<int> probes;     // none: every address
    bool memory;                 // charged as memory
};

// `count` words of a quarter's grid in [-8, 8).
std::vector<double> quarterWords(int count) {
    // 37 is odd, so k * 37 modulo 64 runs through all 64 values before it repeats and neighbouring
    // words differ. The first words are -8 and 1.25.
    std::vector<double> words;
    for (int k = 0; k < count; ++k) words.push_back(((k * 37) % 64 - 32) * 0.25);
    return words;
}

std::vector<LookupRow> lookupRows() {
    // In the first row address 6 is listed twice, with 1.25 and with 7.75, and has to answer 1.25.
    // The dense rows leave addresses without an entry: 4 to 7 in the one of 3 bits and 5,000 to
    // 8,191 in the one of 13.
    std::vector<LookupRow> rows = {
        {"listed, 3 bits", 3, {1.25, -3.5, 7.75, 2.0}, {6, 1, 6, 3}, {}, false},
        {"dense, 3 bits", 3, {1.25, -3.5, 7.75, 2.0}, {}, {}, false},
        {"dense, 13 bits", 13, quarterWords(5000), {}, {}, true},
        {"listed, 63 bits", 63, {1.25, -3.5}, {40, 1}, {0, 1, 40, 41}, false},
        {"listed sparse, 16 bits",
         16,
         {1.25, -3.5, 7.75, 2.0},
         {60000, 3, 60000, 17},
         {0, 3, 17, 18, 59999, 60000, 65535},
         false},
    };
    // 6,000 entries over the addresses below 4,500 of 14 bits, most of them
    // twice: the first of each pair answers.
    LookupRow twice{"listed twice, 14 bits", 14, quarterWords(6000), {}, {}, true};
    // Entry 0 and entry 4,500 both come to address 0, and the word of entry 0 has to win there.
    // With more than 4,096 entries the table is large enough for memory.
    for (int k = 0; k < 6000; ++k) twice.addresses.push_back((k * 7) % 4500);
    // Every third address of the 14 bits keeps the run short and still covers both the listed
    // range and the part from 4,500 on, where nothing matches.
    for (int a = 0; a < 16384; a += 3) twice.probes.push_back(a);
    rows.push_back(twice);
    return rows;
}

TEST(ModelGen, LookupTablesAnswerTheFirstMatchingEntry) {
    for (const LookupRow& row : lookupRows()) {
        SCOPED_TRACE(row.name);
        DesignBuilder d;
        Model& top = *Model::create(d.design, "top");
        Block* in = d.block(top, "in", A_INPUT_BLOCK);
        Block* lut = d.block(top, "lut", A_LUT_BLOCK);
        TupleValue::Elements words, places;
        for (size_t i = 0; i < row.data.size(); ++i) words.push_back(NumberValue::get(row.data[i], d.ctx));
        for (const int a : row.addresses) places.push_back(NumberValue::get(a, d.ctx));
        lut->setParam(A_LUT_DATA.get(d.ctx), TupleValue::get(words, d.ctx));
        // The parameter is left out altogether for a dense table; that is what places entry k at
        // address k.
        if (!row.addresses.empty()) lut->setParam(A_LUT_ADDRESSES.get(d.ctx), TupleValue::get(places, d.ctx));
        d.connect(d.typedInput(top, *in, 0, NumTypeSpec::ufixed(row.addressBits, 0)), *lut, A_LUT_PORT_ADDR.get(d.ctx));
        d.connect(d.typedInput(top, *in, 1, NumTypeSpec::ufixed(1, 0)), *lut, A_LUT_PORT_HIT_EN.get(d.ctx));
        Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
        d.connect(d.wire(*lut, A_PRIM_WIRE_OUT.get(d.ctx)), *out, d.num(0));
        d.connect(d.wire(*lut, A_LUT_WIRE_PURE_HIT.get(d.ctx)), *out, d.num(1));
        d.connect(d.wire(*lut, A_LUT_WIRE_EN_HIT.get(d.ctx)), *out, d.num(2));
        Generated generated(d.design);
        ASSERT_EQ(3u, generated.outputTypes.size());
        Runner runner(generated.model("top"));
        // An empty list means all addresses. Rows with wide addresses name their probes, so the
        // shift below is evaluated for the narrow ones only.
        std::vector<int> probes = row.probes;
        if (probes.empty())
            for (int a = 0; a < (1 << row.addressBits); ++a) probes.push_back(a);
        size_t n = 0;
        std::mt19937_64 random(7);
        expectStream(
            runner, runner.model.inputToOutputLatency(true), static_cast<int>(2 * probes.size()), random,
            [&](std::vector<std::int64_t>& v, std::mt19937_64&) {
                // Each address is applied in two successive cycles, first with the hit enable at 0
                // and then at 1: n = 4 and n = 5 both probe entry 2. The counter moves on in the
                // second statement, so the order of the two lines matters.
                v[0] = probes[n / 2 % probes.size()];
                v[1] = static_cast<std::int64_t>(n++ % 2);
            },
            [&](const std::vector<std::int64_t>& v) {
                const int address = static_cast<int>(v[0]);
                // The size of the table stands for "not found". The search stops at the first
                // match, which is the rule under test for addresses listed twice.
                size_t first = row.data.size();
                for (size_t i = 0; i < row.data.size() && first == row.data.size(); ++i)
                    if ((row.addresses.empty() ? static_cast<int>(i) : row.addresses[i]) == address) first = i;
                const bool hit = first < row.data.size();
                const mpq_class word = hit ? mpq_class(row.data[first]) : mpq_class(0);
                // The word in the type inferred for the output, the hit on its own, and the hit
                // gated by the enable. Without a match all three are 0.
                return std::vector<std::int64_t>{patternOf(word, generated.outputTypes[0]), hit, hit && v[1]};
            },
            row.name);
        // A memory holds the words; a table of thousands of words in
        // logic, or a chain, would take thousands of LUTs.
        const ResourceUsage usage = runner.model.GetResourceUsage();
        EXPECT_EQ(row.memory, usage.GetRAMBits() > 0) << usage.GetRAMBits();
        if (row.memory) {
            // Leaves room for the address checks and the hit logic around the memory but not for
            // words kept in logic.
            EXPECT_LT(usage.GetLUTs(), 64);
        }
    }
}

// A table's words in a fixed-point output type narrower than they need
// are put there as the simulation puts a dialog's values: rounded to
// nearest, ties away from zero, and saturated, never wrapped.
TEST(ModelGen, LookupTableWordsAreRoundedAndSaturatedIntoTheirType) {
    // Values chosen for both types. In the unsigned 4-bit type -2 becomes 0, 2.5 becomes 3 and 20
    // becomes 15; 15.5 rounds to 16 first and is then held at 15. In the signed (3, 1) type -1.25
    // is -2.5 units and becomes -3.
    const std::vector<double> data = {1, -2, 3.5, 2.5, -2.5, 20, 0.49, 15.5, -1.25, 1.25, -0.75, 0.25};
    for (const NumTypeSpec& type : {NumTypeSpec::ufixed(4, 0), NumTypeSpec::sfixed(3, 1)}) {
        SCOPED_TRACE(type.isSigned() ? "signed" : "unsigned");
        DesignBuilder d;
        Model& top = *Model::create(d.design, "top");
        Block* in = d.block(top, "in", A_INPUT_BLOCK);
        Block* lut = d.block(top, "lut", A_LUT_BLOCK);
        TupleValue::Elements words;
        for (double v : data) words.push_back(NumberValue::get(v, d.ctx));
        lut->setParam(A_LUT_DATA.get(d.ctx), TupleValue::get(words, d.ctx));
        lut->setParam(A_LUT_TYPE.get(d.ctx), type.toValue(d.ctx));
        d.connect(d.typedInput(top, *in, 0, NumTypeSpec::ufixed(4, 0)), *lut, A_LUT_PORT_ADDR.get(d.ctx));
        Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
        d.connect(d.wire(*lut, A_PRIM_WIRE_OUT.get(d.ctx)), *out, d.num(0));
        Generated generated(d.design);
        const NumTypeSpec& outType = generated.outputTypes.at(0);
        ASSERT_EQ(outType.fixedBits(), type.fixedBits());
        const int w = outType.fixedBits(), f = outType.fracBits();
        // The limits are in units of the last bit and not in numbers: -8 to 7 for the signed type,
        // which is -4 to 3.5, and 0 to 15 for the unsigned one.
        const double low = outType.isSigned() ? -std::ldexp(1, w - 1) : 0;
        const double high = outType.isSigned() ? std::ldexp(1, w - 1) - 1 : std::ldexp(1, w) - 1;
        Runner runner(generated.model("top"));
        int address = 0;
        std::mt19937_64 random(11);
        expectStream(
            runner, runner.model.inputToOutputLatency(true), 16, random,
            [&](std::vector<std::int64_t>& v, std::mt19937_64&) { v[0] = address++ % 16; },
            [&](const std::vector<std::int64_t>& v) {
                const std::size_t a = static_cast<std::size_t>(v[0]);
                // std::round takes ties away from zero.
                const double units = a < data.size() ? std::clamp(std::round(std::ldexp(data[a], f)), low, high) : 0;
                // Turns the units back into a number for `patternOf`. Scaling by a power of two is
                // exact, so this adds no rounding of its own.
                return std::vector<std::int64_t>{patternOf(mpq_class(std::ldexp(units, -f)), outType)};
            },
            "words");
    }
}

}  // namespace

namespace {

// The scale IP block inside a design: its elements through the scale
// datapath, valid and channel passed on.
TEST(ModelGen, ScaleBlocksScaleEachElement) {
    // Three shifts on a select of two bits, so a select of 3 has no shift and must give 0.
    const std::vector<int> shifts = {0, 2, -1};
    DesignBuilder d;
    Model& top = *Model::create(d.design, "top");
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    Block* scale = d.block(top, "scale", A_SCALE_BLOCK);
    TupleValue::Elements shiftValues;
    for (int shift : shifts) shiftValues.push_back(NumberValue::get(shift, d.ctx));
    scale->setParam(A_SCALE_SHIFT_VECTOR.get(d.ctx), TupleValue::get(shiftValues, d.ctx));
    scale->setParam(A_SCALE_ROUNDING_MODE.get(d.ctx), d.str("biased"));
    scale->setParam(A_SCALE_SATURATE_MODE.get(d.ctx), d.str("Asymmetric"));
    // Five bits before and three after the point, the same 8 and 3 that the reference is given
    // below; the two have to be changed together.
    scale->setParam(A_SCALE_OUTPUT_TYPE.get(d.ctx), NumTypeSpec::sfixed(5, 3).toValue(d.ctx));
    const std::vector<std::pair<PureValueRef, NumTypeSpec>> inputs = {
        {A_PORT_VALID.get(d.ctx), NumTypeSpec::ufixed(1, 0)},
        {A_PORT_CHANNEL.get(d.ctx), NumTypeSpec::ufixed(8, 0)},
        {d.num(0), NumTypeSpec::sfixed(4, 6)},
        {d.num(1), NumTypeSpec::sfixed(4, 6)},
        {A_SCALE_PORT_SHIFT.get(d.ctx), NumTypeSpec::ufixed(2, 0)}};
    for (size_t k = 0; k < inputs.size(); ++k)
        d.connect(d.typedInput(top, *in, static_cast<int>(k), inputs[k].second), *scale, inputs[k].first);
    Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
    // The order of the outputs is valid, channel, both words and then both overflow flags. The
    // flags are keyed by a tuple of the wire's name and the element's number.
    const std::vector<PureValueRef> wires = {A_WIRE_VALID.get(d.ctx),
                                             A_WIRE_CHANNEL.get(d.ctx),
                                             d.num(0),
                                             d.num(1),
                                             PureTupleValue::get(A_SCALE_WIRE_OVERFLOW.get(d.ctx), d.num(0), d.ctx),
                                             PureTupleValue::get(A_SCALE_WIRE_OVERFLOW.get(d.ctx), d.num(1), d.ctx)};
    for (size_t j = 0; j < wires.size(); ++j) d.connect(d.wire(*scale, wires[j]), *out, d.num(static_cast<int>(j)));

    Generated generated(d.design);
    Runner runner(generated.model("top"));
    std::mt19937_64 random(41);
    expectStream(
        runner, runner.model.inputToOutputLatency(true), 300, random,
        [](std::vector<std::int64_t>& v, std::mt19937_64& r) {
            v[0] = static_cast<std::int64_t>(r() % 2);
            v[1] = static_cast<std::int64_t>(r() % 256);
            v[2] = wrapSigned(static_cast<std::int64_t>(r()), 10);
            v[3] = wrapSigned(static_cast<std::int64_t>(r()), 10);
            v[4] = static_cast<std::int64_t>(r() % 4);  // 3 is beyond the shifts
        },
        [&](const std::vector<std::int64_t>& v) {
            std::vector<std::int64_t> e = {v[0], v[1]};
            std::vector<std::int64_t> flags;
            for (int i = 0; i < 2; ++i) {
                // Input elements 0 and 1 are the model inputs 2 and 3, with six fraction bits. A
                // raw 300 is 4.6875; at select 1 it is multiplied by 4 to 18.75, which is past
                // 15.875, so the word is 127 and its flag 1.
                const auto r = scaleReference(scaled(v[static_cast<size_t>(2 + i)], 6), static_cast<int>(v[4]), shifts,
                                              CScaleBlock::RND_BIASED, CScaleBlock::SAT_ASYMMETRIC, 8, 3);
                e.push_back(r.first);
                flags.push_back(r.second);
            }
            // Puts the flags behind both words, as outputs 4 and 5 of the model.
            e.insert(e.end(), flags.begin(), flags.end());
            return e;
        },
        "scale block");
}

}  // namespace
