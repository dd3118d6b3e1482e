// Scheduling at Make, driven through boundary units as a host drives a
// model: on random input streams the made model's output of cycle n + L is
// the unmade model's output of cycle n, with and without stalls of the
// clock enable; the latency follows the clock, the options and the
// constraints; products by a power of two are shifts; and the latency
// queries and resource estimate.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "netlist_support.h"
#include "unitcore/boundary.h"
#include "unitcore/cells.h"
#include "unitcore/device.h"
#include "unitcore/features.h"
#include "unitcore/messages.h"
#include "unitcore/modeloptions.h"
#include "unitcore/signalops.h"

namespace {

using unitcore::CellKind;
using unitcore::CellParams;

// Builds outputs from inputs; `enable` (null when there is none) goes to
// every operation that takes one.
using Design = std::function<std::vector<Signal*>(const std::vector<Signal*>& in, Signal* enable)>;

// A model around a design: one input unit, its enable last when stalls are
// tested, and one output unit per output, each bound to a buffer.
struct Bench {
    CModelOptions options{true};
    CModel model{&options, "pipe"};
    std::vector<std::int64_t> in;
    std::vector<std::vector<std::int64_t>> out;
    std::vector<CGPOut*> outUnits;

    Bench(const std::vector<const Type*>& types, bool withEnable, const Design& design, double mhz,
          const std::function<void(CModelOptions&, CModel&)>& setUp = nullptr) {
        options.clockMHz = mhz;
        if (setUp) setUp(options, model);
        std::vector<BoundaryPort> ports;
        for (size_t k = 0; k < types.size() + (withEnable ? 1 : 0); ++k)
            ports.push_back({"x" + std::to_string(k), static_cast<int>(k)});
        auto* input = new CGPIn(&model, "in", ports, "design/in");
        std::vector<Signal*> signals;
        for (size_t k = 0; k < ports.size(); ++k) {
            auto* net = new CNet(&model);
            input->getOutPort(static_cast<int>(k)).connect(net);
            signals.push_back(new Signal(k < types.size() ? types[k] : Boolean(), net, ports[k].name, "t"));
        }
        Signal* enable = withEnable ? signals.back() : nullptr;
        if (withEnable) signals.pop_back();
        const std::vector<Signal*> results = design(signals, enable);
        for (size_t j = 0; j < results.size(); ++j) {
            auto* unit = new CGPOut(&model, "out" + std::to_string(j), {{"y", static_cast<int>(j)}},
                                    "design/out" + std::to_string(j));
            singles.push_back(results[j]->fp() && results[j]->fp()->exp() == 8 && results[j]->fp()->frac() == 23);
            unit->getInPort(0).connect(results[j]->net());
            unit->getInPort(0).setType(results[j]->type());
            outUnits.push_back(unit);
        }
        in.assign(ports.size(), 0);
        out.assign(results.size(), std::vector<std::int64_t>(1, 0));
        input->SetValuePtr(in.data());
        for (size_t j = 0; j < outUnits.size(); ++j) outUnits[j]->SetValuePtr(out[j].data());
    }
    // The outputs of a cycle. A single-precision NaN counts by its class:
    // the unmade model's cells run on the engine's float steps, whose NaN is
    // the host's, the made model's as their datapaths, whose NaN is the
    // canonical one.
    std::vector<std::int64_t> step() {
        model.Execute();
        std::vector<std::int64_t> values;
        for (size_t j = 0; j < out.size(); ++j) {
            const std::int64_t v = out[j][0];
            const bool nan = singles[j] && (v & 0x7F800000) == 0x7F800000 && (v & 0x7FFFFF) != 0;
            values.push_back(nan ? 0x7FC00000 : v);
        }
        return values;
    }
    std::vector<bool> singles;  // outputs of single precision
};

// Runs the design unmade and made on one random stream (and random stalls)
// and checks the made outputs against the unmade ones L enabled cycles
// before; returns L.
int checkPipeline(const std::vector<const Type*>& types, const Design& design, double mhz, bool stalls, unsigned seed,
                  const std::function<void(CModelOptions&, CModel&)>& setUp = nullptr) {
    Bench reference(types, stalls, design, mhz, setUp);
    Bench made(types, stalls, design, mhz, setUp);
    reference.model.Reset();
    made.model.Make("");
    made.model.Reset();
    const int latency = made.model.inputToOutputLatency(true);
    if (latency < 0) {
        ADD_FAILURE() << "a model with outputs reports a latency of " << latency;
        return latency;
    }
    std::mt19937_64 random(seed);
    std::deque<std::vector<std::int64_t>> pushed;  // reference outputs of enabled cycles
    for (int n = 0; n < 600; ++n) {
        for (size_t k = 0; k < types.size(); ++k) reference.in[k] = made.in[k] = static_cast<std::int64_t>(random());
        const bool enabled = !stalls || random() % 4 != 0;
        if (stalls) reference.in.back() = made.in.back() = enabled ? 1 : 0;
        const std::vector<std::int64_t> expected = reference.step();
        const std::vector<std::int64_t> got = made.step();
        if (latency == 0) {
            EXPECT_EQ(expected, got) << "cycle " << n;
        } else if (static_cast<int>(pushed.size()) >= latency) {
            EXPECT_EQ(pushed[pushed.size() - static_cast<size_t>(latency)], got)
                << "cycle " << n << ", latency " << latency;
        }
        if (::testing::Test::HasFailure()) return latency;
        if (enabled) pushed.push_back(expected);
        if (pushed.size() > 64) pushed.pop_front();
    }
    return latency;
}

// A register cell of `d`, reset to the pattern `reset`.
Signal* delayed(Signal* d, Signal* enable, const std::string& name, unsigned long reset = 0) {
    CellParams params;
    params.entries.emplace_back();
    mpz_set_ui(params.entries.back().value, reset);
    auto* cell = new CCell(d->model(), name, CellKind::Register, std::move(params), {d->net()}, d->type(),
                           enable ? enable->net() : nullptr);
    return new Signal(d->type(), cell->getOutput(), name, "t");
}

const FixedPoint* s16() { return FixedPoint::get(16, 4, true); }
const FloatingPoint* single() { return FloatingPoint::get(8, 23); }

struct Case {
    const char* name;
    std::vector<const Type*> types;
    Design design;
};

std::vector<Case> cases() {
    return {
        {"fixed-point arithmetic with multipliers and selections",
         {s16(), s16(), Unsigned(4)},
         [](const std::vector<Signal*>& x, Signal* en) -> std::vector<Signal*> {
             Signal* p = mult(x[0], x[1], en);
             Signal* s = add(p, x[0], en);
             Signal* q = sub(s, mult(p, x[1], en), en);
             Signal* m = mux(q, s, compareLT(x[0], x[1], en), en);
             Signal* shifted = rightShiftNoSticky(m, x[2], 15, en);
             return {shifted, Xor(x[0], x[1], en), lzc(q, en)};
         }},
        {"floating point of fixed latencies on paths of unequal length",
         {single(), single(), single()},
         [](const std::vector<Signal*>& x, Signal* en) -> std::vector<Signal*> {
             Signal* sum = fpAdd(x[0], x[1], en);
             return {fpMultAdd(sum, x[2], x[0], en), fpMul(x[1], x[2], en), x[0]};
         }},
        {"a sample delay and a memory-block table in the datapath",
         {Unsigned(8), Unsigned(8)},
         [](const std::vector<Signal*>& x, Signal* en) -> std::vector<Signal*> {
             std::vector<SINT> entries;
             for (SINT i = 0; i < 256; ++i) entries.push_back(i * 37 % 251);
             Signal* looked = table(x[0], entries, Unsigned(8), en, "rom", true);
             Signal* previous = delayed(add(looked, x[1], en), en, "previous");
             return {add(previous, looked, en), mult(previous, x[1], en)};
         }},
        // Cleared pipeline registers in front of the delays give the sum
        // the constant and the float adder the operands 0: neither is what
        // a delay holds before its first sample.
        {"sample delays after a pipelined sum with a constant, with their initial values",
         {s16(), s16(), single()},
         [](const std::vector<Signal*>& x, Signal* en) -> std::vector<Signal*> {
             Signal* sum = add(mult(x[0], x[1], en), constant(x[0]->model(), s16(), 0x35), en);
             Signal* first = delayed(sum, en, "first", 9);
             Signal* floats =
                 delayed(fpAdd(fpMul(x[2], x[2], en), constant(x[2]->model(), single(), 0x3f400000), en), en, "floats");
             return {delayed(first, en, "second", 3), floats};
         }},
        {"an accumulating loop fed by a pipelined product",
         {s16(), s16(), Unsigned(1)},
         [](const std::vector<Signal*>& x, Signal* en) -> std::vector<Signal*> {
             CModel* model = x[0]->model();
             const FixedPoint* accType = FixedPoint::get(24, 8, true);
             auto* fed = new CNet(model);
             Signal* acc = new Signal(accType, fed, "acc", "t");
             Signal* product = mult(x[0], x[1], en);
             Signal* sum = rangeS(add(acc, product, en), accType);
             Signal* next = mux(sum, rangeS(product, accType), x[2], en);
             Signal* state = delayed(next, en, "state");
             (new CBitSelect(model, "back", accType->width() - 1, 0))->Connect(fed, state->net());
             return {next, add(state, x[0], en)};
         }},
    };
}

}  // namespace

TEST(Schedule, MadeOutputsFollowTheUnmadeOnesAfterTheLatencyWithAndWithoutStalls) {
    for (const Case& c : cases()) {
        for (const double mhz : {50.0, 400.0, 900.0}) {
            for (const bool stalls : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(mhz) + " MHz" + (stalls ? ", stalls" : ""));
                const int latency = checkPipeline(c.types, c.design, mhz, stalls, 7);
                EXPECT_GT(latency, 0);
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

TEST(Schedule, CombinatorialModelsHaveNoLatencyAndStillComputeTheSame) {
    const std::vector<std::function<void(CModelOptions&, CModel&)>> setUps = {
        [](CModelOptions& o, CModel&) { o.combinatorial = true; },
        [](CModelOptions&, CModel&) { SetFeatureInteger("SchedulerMethod", 0); },
    };
    for (const auto& setUp : setUps) {
        for (const Case& c : cases()) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(0, checkPipeline(c.types, c.design, 400.0, true, 3, setUp));
        }
        ClearFeatures();
    }
}

TEST(Schedule, LatencyGrowsWithTheClockAndWithForcedRegisters) {
    const Case c = cases()[0];
    int previous = -1;
    for (const double mhz : {1.0, 20.0, 100.0, 200.0, 300.0, 450.0, 700.0, 1000.0, 2000.0}) {
        Bench bench(c.types, false, c.design, mhz);
        bench.model.Make();
        const int latency = bench.model.inputToOutputLatency(true);
        EXPECT_GE(latency, previous) << mhz << " MHz";
        previous = latency;
    }
    // At a slow clock only the multipliers' cycles count: 3 for 16 x 16
    // bits, 4 for the 32-bit product times 16 bits.
    Bench slow(c.types, false, c.design, 1.0);
    slow.model.Make();
    EXPECT_EQ(7, slow.model.inputToOutputLatency(true));
    const struct { int mask, extra; } masks[] = {{0, 0}, {1, 1}, {2, 1}, {4, 1}, {7, 3}, {5, 2}};
    for (const auto& m : masks) {
        Bench forced(c.types, false, c.design, 1.0, [&](CModelOptions& o, CModel&) { o.forcedRegisterMask = m.mask; });
        forced.model.Make();
        EXPECT_EQ(7 + m.extra, forced.model.inputToOutputLatency(true)) << "mask " << m.mask;
    }
    EXPECT_EQ(7 + 3, checkPipeline(c.types, c.design, 1.0, true, 5,
                                   [](CModelOptions& o, CModel&) { o.forcedRegisterMask = 7; }));
}

TEST(Schedule, ChainsOfLogicAreCutWhereTheyWouldOverrunThePeriod) {
    // a0 + a1 + ... + a8 of 8-bit terms: adders of 8, 9, ... 15 bits take
    // 0.46, 0.48, ... 0.60 ns. A period of 1/900 us leaves 1.0 ns: the
    // first two adders share stage 0, every later one needs its own; 2.0 ns
    // hold four, three and one.
    const Design chain = [](const std::vector<Signal*>& x, Signal* en) -> std::vector<Signal*> {
        Signal* sum = x[0];
        for (size_t k = 1; k < x.size(); ++k) sum = add(sum, x[k], en);
        return {sum};
    };
    const std::vector<const Type*> terms(9, Unsigned(8));
    const struct {
        double mhz;
        int latency;
    } clocks[] = {{900.0, 6}, {450.0, 2}, {100.0, 0}, {0.0, 0}};
    for (const auto& clock : clocks)
        EXPECT_EQ(clock.latency, checkPipeline(terms, chain, clock.mhz, true, 2)) << clock.mhz << " MHz";
}

// Hard floating-point blocks, of fixed latencies: sums and products 3
// cycles, multiply-adds 4.
void hardFloat(CModelOptions& o) { o.setDevice(DeviceFactory::GetDevice("Quorin 10", "", "", "", true)); }

TEST(Schedule, OutputsAreBalancedUnlessSplitAndBoundaryUnitsReportTheirStage) {
    const Case c = cases()[1];  // outputs of 7, 3 and 0 cycles on hard blocks
    for (const bool split : {false, true}) {
        Bench bench(c.types, false, c.design, 100.0, [&](CModelOptions& o, CModel&) {
            hardFloat(o);
            o.splitOutputPorts = split;
        });
        bench.model.Make();
        const int expected[] = {7, split ? 3 : 7, split ? 0 : 7};
        for (int j = 0; j < 3; ++j) {
            const std::string path = "design/out" + std::to_string(j);
            EXPECT_EQ(expected[j], bench.outUnits[static_cast<size_t>(j)]->get_tStep()) << j;
            EXPECT_EQ(expected[j], bench.model.inputToOutputLatency(true, path.c_str())) << j;
            EXPECT_EQ(expected[j], bench.model.bufferIOCorrection(path)) << j;
        }
        EXPECT_EQ(7, bench.model.inputToOutputLatency(false));
        EXPECT_EQ(0, bench.model.inputToOutputLatency(true, "design/in"));
        EXPECT_EQ(0, bench.model.bufferIOCorrection("design/in"));
        EXPECT_EQ(-1, bench.model.inputToOutputLatency(true, "no/such/block"));
    }
    // Per-output latencies hold on a stream: each output lags by its own.
    Bench split(c.types, false, c.design, 100.0, [](CModelOptions& o, CModel&) {
        hardFloat(o);
        o.splitOutputPorts = true;
    });
    Bench reference(c.types, false, c.design, 100.0, [](CModelOptions& o, CModel&) { hardFloat(o); });
    split.model.Make();
    split.model.Reset();
    reference.model.Reset();
    std::mt19937_64 random(9);
    std::vector<std::vector<std::int64_t>> history;
    for (int n = 0; n < 100; ++n) {
        for (size_t k = 0; k < 3; ++k)
            split.in[k] = reference.in[k] = static_cast<std::int64_t>(random() % (1ULL << 32));
        history.push_back(reference.step());
        const std::vector<std::int64_t> got = split.step();
        for (size_t j = 0; j < 3; ++j) {
            const int lag = split.outUnits[j]->get_tStep();
            if (n < lag) continue;
            ASSERT_EQ(history[static_cast<size_t>(n - lag)][j], got[j]) << "output " << j << " cycle " << n;
        }
    }
}

TEST(Schedule, AnEqualityLimitPadsAndAnImpossibleOneFailsWithItsMessage) {
    const Case c = cases()[1];  // 7 cycles at least on hard blocks
    const auto limited = [](int limit, bool user, bool everyPair, bool split) {
        return [=](CModelOptions& o, CModel& m) {
            hardFloat(o);
            o.splitOutputPorts = split;
            ModelSchedulerConstraints& k = m.getSchedulerConstraints();
            k.setConstraintRelation(ModelSchedulerConstraints::S_EQ);
            k.setConstraintLimit(limit);
            k.setLatencyIsUserConstrained(user);
            k.setEveryPair(everyPair);
        };
    };
    EXPECT_EQ(7, checkPipeline(c.types, c.design, 100.0, true, 4, limited(7, true, true, false)));
    EXPECT_EQ(11, checkPipeline(c.types, c.design, 100.0, true, 4, limited(11, true, true, false)));
    // With split outputs, every pair pads each output to the limit; else
    // all move alike.
    const struct {
        bool everyPair;
        int out1, out2;
    } splits[] = {{true, 11, 11}, {false, 7, 4}};
    for (const auto& s : splits) {
        Bench bench(c.types, false, c.design, 100.0, limited(11, true, s.everyPair, true));
        bench.model.Make();
        EXPECT_EQ(11, bench.outUnits[0]->get_tStep());
        EXPECT_EQ(s.out1, bench.outUnits[1]->get_tStep());
        EXPECT_EQ(s.out2, bench.outUnits[2]->get_tStep());
    }
    Bench impossible(c.types, false, c.design, 100.0, limited(5, true, true, false));
    try {
        impossible.model.Make();
        ADD_FAILURE() << "an impossible limit was accepted";
    } catch (const FENBAException& e) {
        EXPECT_EQ("LATENCY_CONSTRAINT_UNSATISFIABLE", e.getKey());
        EXPECT_EQ("Model 'pipe' needs a latency of 7 cycles, above its limit of 5 cycles.", e.getMessage());
    }
    // A limit the user did not ask for only warns and keeps the minimum.
    uctest::RecordingHandler shown;
    Bench relaxed(c.types, false, c.design, 100.0, limited(5, false, true, false));
    relaxed.model.Make();
    EXPECT_EQ(7, relaxed.model.inputToOutputLatency(true));
    ASSERT_EQ(1u, shown.shown.size());
    EXPECT_EQ(FENBAMessageHandler::Warning, shown.shown[0].first);
}

TEST(Schedule, OutputsNoInputReachesFollowTheirPipelineAsTheOthersDo) {
    // A constant alone is free of any stage and balanced with the others.
    const Design constantOut = [](const std::vector<Signal*>& x, Signal* en) -> std::vector<Signal*> {
        return {constant(x[0]->model(), Unsigned(8), 42, "k", "t"), mult(x[0], x[0], en)};
    };
    Bench bench({Unsigned(8)}, false, constantOut, 100.0);
    bench.model.Make();
    EXPECT_EQ(3, bench.model.inputToOutputLatency(true, "design/out0"));
    EXPECT_EQ(3, bench.model.inputToOutputLatency(true, "design/out1"));
    EXPECT_EQ(3, bench.model.inputToOutputLatency(true));
    Bench none(
        {Unsigned(8)}, false,
        [](const std::vector<Signal*>& x, Signal*) -> std::vector<Signal*> {
            return {constant(x[0]->model(), Unsigned(8), 42, "k", "t")};
        },
        100.0);
    none.model.Make();
    EXPECT_EQ(0, none.model.inputToOutputLatency(true));
    none.model.Reset();
    EXPECT_EQ((std::vector<std::int64_t>{42}), none.step());
    // Behind a register fed by constants the pipeline starts from its reset
    // value: the float product and sum of a delayed constant take more
    // cycles than the input's product of 3, which waits for them.
    const auto delayedConstant = [](bool withInput) -> Design {
        return [withInput](const std::vector<Signal*>& x, Signal* en) -> std::vector<Signal*> {
            CModel* model = x[0]->model();
            Signal* held = delayed(constant(model, single(), 0x3fc00000, "k", "t"), en, "held", 0x40000000);
            Signal* sum = fpAdd(fpMul(held, constant(model, single(), 0xc0200000, "m", "t"), en),
                                constant(model, single(), 0x3e800000, "a", "t"), en);
            if (!withInput) return {sum};
            return {sum, mult(x[0], x[1], en)};
        };
    };
    for (const bool withInput : {true, false})
        for (const bool stalls : {false, true}) {
            SCOPED_TRACE(std::string(withInput ? "beside an input's product" : "alone") + (stalls ? ", stalls" : ""));
            EXPECT_GT(checkPipeline({s16(), s16()}, delayedConstant(withInput), 100.0, stalls, 8), 3);
        }
}

TEST(Schedule, MakeIsOnceAndTheQueriesNeedIt) {
    const Case c = cases()[0];
    Bench bench(c.types, false, c.design, 400.0);
    EXPECT_THROW(bench.model.inputToOutputLatency(true), unitcore::AssertionFailure);
    bench.model.Make();
    const size_t units = bench.model.getUnits().size();
    bench.model.Make();
    EXPECT_EQ(units, bench.model.getUnits().size());
    new CNet(&bench.model);
    EXPECT_THROW(bench.model.Make(), unitcore::AssertionFailure);
    EXPECT_THROW(Bench(c.types, false, c.design, 400.0).model.Make("options"), unitcore::AssertionFailure);
}

// A product by a constant factor of 0 or +-2^k (a constant cell seen
// through a slice) is the shift synthesis makes of it: no multiplier block
// and none of a multiplier's cycles; floor(A * B / 2^drop) mod 2^w, from
// the definition, for operands of either sign, drops either way and the
// constant on either side. A factor of 3 stays a product.
TEST(Schedule, ProductsByPowersOfTwoAreShiftsWithoutCyclesOrBlocks) {
    const struct {
        long factor;  // the constant's value
        int factorWidth;
        bool signedFactor, signedX;
        int drop, width;
        bool constantFirst;
    } rows[] = {
        {1, 3, false, false, 0, 13, false},  {-1, 4, true, true, 0, 14, false}, {-2, 4, true, false, 1, 14, true},
        {8, 4, false, true, 5, 10, false},   {-8, 4, true, true, 5, 10, true},  {0, 6, true, true, 0, 12, false},
        {4, 5, false, false, -2, 20, false}, {3, 4, false, true, 0, 17, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("factor " + std::to_string(row.factor) + " drop " + std::to_string(row.drop));
        const int xWidth = 13;
        const Design design = [&](const std::vector<Signal*>& x, Signal* en) -> std::vector<Signal*> {
            CModel* model = x[0]->model();
            CellParams k;
            k.entries.emplace_back();
            mpz_set_si(k.entries.back().value, row.factor);
            mpz_fdiv_r_2exp(k.entries.back().value, k.entries.back().value,
                            static_cast<mp_bitcnt_t>(row.factorWidth + 2));
            auto* wide =
                new CCell(model, "k", CellKind::Const, std::move(k), {}, Unsigned(row.factorWidth + 2), nullptr);
            auto* factor = new CCell(model, "kslice", CellKind::Slice, CellParams(), {wide->getOutput()},
                                     Unsigned(row.factorWidth), nullptr);
            CellParams p;
            p.signedA = row.constantFirst ? row.signedFactor : row.signedX;
            p.signedB = row.constantFirst ? row.signedX : row.signedFactor;
            p.drop = row.drop;
            const std::vector<CNet*> operands = row.constantFirst
                                                    ? std::vector<CNet*>{factor->getOutput(), x[0]->net()}
                                                    : std::vector<CNet*>{x[0]->net(), factor->getOutput()};
            auto* product = new CCell(model, "p", CellKind::Mul, std::move(p), operands, Unsigned(row.width),
                                      en ? en->net() : nullptr);
            return {new Signal(Unsigned(row.width), product->getOutput(), "p", "t")};
        };
        Bench bench({Unsigned(xWidth)}, false, design, 300.0);
        bench.model.Make();
        bench.model.Reset();
        const bool power = row.factor != 3;
        // A product by 0 is a constant, free of any stage.
        EXPECT_EQ(power ? 0 : 3, bench.model.inputToOutputLatency(true));
        EXPECT_EQ(power ? 0 : 1, bench.model.GetResourceUsage().GetDSPs());
        testsupport::RandomOperands random(7);
        uctest::Mpz x, expected;
        for (int n = 0; n < 200; ++n) {
            uctest::randomPattern(random, x.value, xWidth);
            bench.in[0] = static_cast<std::int64_t>(mpz_get_ui(x.value));
            std::vector<std::int64_t> got;
            for (int c = 0; c <= std::max(0, bench.model.inputToOutputLatency(true)); ++c) got = bench.step();
            // A * B from the patterns' readings, then the drop and the width.
            if (row.signedX && mpz_tstbit(x.value, xWidth - 1)) mpz_sub_ui(x.value, x.value, 1UL << xWidth);
            mpz_mul_si(expected.value, x.value, row.factor);
            if (row.drop >= 0)
                mpz_fdiv_q_2exp(expected.value, expected.value, static_cast<mp_bitcnt_t>(row.drop));
            else
                mpz_mul_2exp(expected.value, expected.value, static_cast<mp_bitcnt_t>(-row.drop));
            mpz_fdiv_r_2exp(expected.value, expected.value, static_cast<mp_bitcnt_t>(row.width));
            ASSERT_EQ(mpz_get_ui(expected.value), static_cast<std::uint64_t>(got[0])) << "x " << bench.in[0];
        }
    }
}

TEST(Schedule, ResourceEstimateCountsCellsByKind) {
    const Design design = [](const std::vector<Signal*>& x, Signal* en) -> std::vector<Signal*> {
        std::vector<SINT> rom(1024, 3), logic(100, 1);
        Signal* big = mult(x[0], x[1], en);                                // 30 x 30 bits: 4 tiles
        Signal* sum = add(x[2], x[3], en);                                 // 13 result bits
        Signal* picked = table(x[4], rom, Unsigned(30), en, "rom", true);  // 30 720 bits: 2 blocks
        Signal* small = table(x[4], logic, Unsigned(5), en, "lut");        // 100 entries: 5 x 2
        return {big, sum, picked, small, compareEQ(x[2], x[3], en)};       // 12 bits compared
    };
    Bench bench({Unsigned(30), Unsigned(30), Unsigned(12), Unsigned(12), Unsigned(10)}, false, design, 100.0);
    bench.model.Make();
    const ResourceUsage usage = bench.model.GetResourceUsage();
    EXPECT_EQ(4, usage.GetDSPs());
    EXPECT_EQ(30 * 1024, usage.GetRAMBits());
    EXPECT_EQ(2, usage.GetRAMBlockUsage());
    EXPECT_EQ(13 + 5 * 2 + 12, usage.GetLUTs());
}

// What constant propagation leaves of adders: an add of 0 is wiring, and a
// negation 0 - x that an adder alone reads (through shifts up and
// sign-extensions) is that adder's subtraction, one per adder. Inputs of 12
// bits; every adder here has 12 or 13 result bits.
TEST(Schedule, ResourceEstimateChargesAddersAfterConstantPropagation) {
    enum Shape {
        kAddZero,            // x0 + 0
        kZeroPlus,           // 0 + x0
        kSubZero,            // x0 - 0
        kNegatedAddend,      // x1 + (0 - x0)
        kShiftedUp,          // x1 + 2 (0 - x0), 13 bits
        kShiftedDown,        // x1 + (0 - x0) / 2: not a negation of x0 / 2
        kTwoNegations,       // (0 - x0) + (0 - x1)
        kSharedNegation,     // x1 + (0 - x0) and x2 + (0 - x0)
        kNegatedSubtrahend,  // x1 - (0 - x0)
        kNegationAlone,      // 0 - x0
        kNegationPlusZero,   // (0 - x0) + 0
        kSignChoice,         // 0 + x0 or 0 - x0, as a bit says
    };
    const struct {
        Shape shape;
        int luts;
    } rows[] = {
        {kAddZero, 0},        {kZeroPlus, 0},          {kSubZero, 0},
        {kNegatedAddend, 12}, {kShiftedUp, 13},        {kShiftedDown, 24},
        {kTwoNegations, 24},  {kSharedNegation, 36},   {kNegatedSubtrahend, 12},
        {kNegationAlone, 12}, {kNegationPlusZero, 12}, {kSignChoice, 12},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("shape " + std::to_string(row.shape));
        const Design design = [&](const std::vector<Signal*>& x, Signal*) -> std::vector<Signal*> {
            CModel* model = x[0]->model();
            const auto cell = [&](CellKind kind, std::vector<CNet*> in, int width, CellParams p = CellParams()) {
                return (new CCell(model, "c", kind, std::move(p), std::move(in), Unsigned(width), nullptr))
                    ->getOutput();
            };
            const auto zero = [&](int width) {
                CellParams p;
                p.entries.emplace_back();
                return cell(CellKind::Const, {}, width, std::move(p));
            };
            const auto slice = [&](CNet* v, int low, int width) {
                CellParams p;
                p.low = low;
                p.signExtend = true;
                return cell(CellKind::Slice, {v}, width, std::move(p));
            };
            CNet* a = x[0]->net();
            CNet* b = x[1]->net();
            const auto negate = [&](CNet* v) { return cell(CellKind::Sub, {zero(12), v}, 12); };
            std::vector<CNet*> outs;
            switch (row.shape) {
                case kAddZero:
                    outs = {cell(CellKind::Add, {a, zero(12)}, 12)};
                    break;
                case kZeroPlus:
                    outs = {cell(CellKind::Add, {zero(12), a, zero(1)}, 12)};
                    break;
                case kSubZero:
                    outs = {cell(CellKind::Sub, {a, zero(12)}, 12)};
                    break;
                case kNegatedAddend:
                    outs = {cell(CellKind::Add, {b, negate(a)}, 12)};
                    break;
                case kShiftedUp:
                    outs = {cell(CellKind::Add, {slice(b, 0, 13), slice(negate(a), -1, 13)}, 13)};
                    break;
                case kShiftedDown:
                    outs = {cell(CellKind::Add, {b, slice(negate(a), 1, 12)}, 12)};
                    break;
                case kTwoNegations:
                    outs = {cell(CellKind::Add, {negate(a), negate(b)}, 12)};
                    break;
                case kSharedNegation: {
                    CNet* negated = negate(a);
                    outs = {cell(CellKind::Add, {b, negated}, 12), cell(CellKind::Add, {x[2]->net(), negated}, 12)};
                    break;
                }
                case kNegatedSubtrahend:
                    outs = {cell(CellKind::Sub, {b, negate(a)}, 12)};
                    break;
                case kNegationAlone:
                    outs = {negate(a)};
                    break;
                case kNegationPlusZero:
                    outs = {cell(CellKind::Add, {negate(a), zero(12)}, 12)};
                    break;
                case kSignChoice:
                    outs = {cell(CellKind::AddSub, {zero(12), a, x[3]->net()}, 12)};
                    break;
            }
            std::vector<Signal*> results;
            for (CNet* net : outs) results.push_back(new Signal(Unsigned(net->getWidth()), net, "y", "t"));
            return results;
        };
        Bench bench({Unsigned(12), Unsigned(12), Unsigned(12), Boolean()}, false, design, 100.0);
        bench.model.Make();
        EXPECT_EQ(row.luts, bench.model.GetResourceUsage().GetLUTs());
    }
}
