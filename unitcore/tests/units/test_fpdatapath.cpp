// The floating-point add, multiply and multiply-add cells as the datapaths
// a made model builds them into, against MPFR: every pair of patterns of a
// small format in both underflow modes and both tie rules, operands and
// results of different formats (gradual underflow into a narrower result
// included), and samples at single and double precision. Pipelined, the
// datapaths take more cycles at a higher clock where that shortens their
// stages; on a device with hard floating-point blocks single precision
// stays a cell of fixed latency.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "float_support.h"
#include "netlist/owned.h"
#include "unitcore/cells.h"
#include "unitcore/device.h"
#include "unitcore/entity.h"
#include "unitcore/modeloptions.h"
#include "unitcore/units.h"

namespace {

using namespace uctest;
using unitcore::CellKind;
using unitcore::CellParams;

// Without subnormals, `grid` rounds onto the subnormal grid before the
// flush, as single and double do.
struct Case {
    Op op;
    std::vector<IeeeFormat> operands;
    IeeeFormat result;
    bool subnormals;
    bool tiesAway;
    bool grid = false;
};

std::string describe(const Case& c) {
    std::string text = std::string(nameOf(c.op)) + " (";
    for (const IeeeFormat& f : c.operands) text += std::to_string(f.wE) + "," + std::to_string(f.wF) + " ";
    return text + "-> " + std::to_string(c.result.wE) + "," + std::to_string(c.result.wF) + ") subnormals " +
           std::to_string(c.subnormals) + " tiesAway " + std::to_string(c.tiesAway) + " grid " + std::to_string(c.grid);
}

// One cell of the case in a model made without pipelining, so that its
// datapath answers in the cycle it is given its operands.
struct DatapathBench {
    NetlistFixture fx;
    std::vector<Signal*> in;
    CNet* out = nullptr;
    int cellsBefore = 0;

    // Made, the cell becomes its datapath; else the cell evaluates whole.
    explicit DatapathBench(const Case& c, bool made = true) {
        fx.options.subnormals = c.subnormals;
        fx.options.combinatorial = true;
        CellParams params;
        std::vector<CNet*> nets;
        for (size_t i = 0; i < c.operands.size(); ++i) {
            const IeeeFormat& f = c.operands[i];
            in.push_back(fx.input(FloatingPoint::get(f.wE, f.wF), std::string(1, static_cast<char>('a' + i))));
            nets.push_back(in.back()->net());
            params.floats.push_back({f.wE, f.wF});
        }
        params.floats.push_back({c.result.wE, c.result.wF});
        params.subnormals = c.subnormals;
        params.subnormalGrid = c.grid;
        params.tiesAway = c.tiesAway;
        params.negate = c.op == Op::Sub || c.op == Op::MultSub;
        const CellKind kind = c.op == Op::Mul                      ? CellKind::FPMul
                              : c.op == Op::Add || c.op == Op::Sub ? CellKind::FPAdd
                                                                   : CellKind::FPFma;
        auto* cell = unitcore::makeOwned<CCell>(&fx.model, "cell", kind, params, nets,
                                                FloatingPoint::get(c.result.wE, c.result.wF), nullptr);
        out = cell->getOutput();
        if (made) fx.model.Make();
        fx.model.Reset();
    }
    void run(mpz_srcptr a, mpz_srcptr b, mpz_srcptr cc, Mpz& got) {
        mpz_srcptr operands[3] = {a, b, cc};
        for (size_t i = 0; i < in.size(); ++i) fx.set(in[i], operands[i]);
        fx.model.Execute();
        fx.model.getNetValue(out, got.value);
    }
};

// Every pattern of the first two operands (of formats of at most 8 bits),
// the third from a sample; stops at the first mismatch. Ties away from zero
// on the subnormal grid, which the MPFR reference does not round, are
// checked against the cell's own evaluation instead.
void everyPair(const Case& c) {
    DatapathBench bench(c);
    const bool againstCell = c.tiesAway && (c.subnormals || c.grid);
    DatapathBench whole(c, false);
    std::vector<IeeeFormat> formats = c.operands;
    while (formats.size() < 3) formats.push_back(c.result);
    Reference reference(formats, c.result, c.subnormals, c.tiesAway, c.grid);
    IeeeSampler sampler(formats[2], 5);
    std::vector<Mpz> thirds(c.operands.size() == 3 ? 12 : 1);
    for (Mpz& t : thirds) sampler.draw(t.value);
    Mpz a, b, got, expected;
    const unsigned long na = 1UL << (formats[0].wE + formats[0].wF + 1),
                        nb = 1UL << (formats[1].wE + formats[1].wF + 1);
    for (unsigned long x = 0; x < na; ++x)
        for (unsigned long y = 0; y < nb; ++y)
            for (const Mpz& t : thirds) {
                mpz_set_ui(a.value, x);
                mpz_set_ui(b.value, y);
                bench.run(a.value, b.value, t.value, got);
                std::string problem;
                if (againstCell) {
                    whole.run(a.value, b.value, t.value, expected);
                    if (mpz_cmp(got.value, expected.value) != 0) problem = "the cell gives " + hex(expected.value);
                } else {
                    reference.load(a.value, b.value, t.value);
                    problem = reference.mismatch(got.value, reference.compute(c.op));
                }
                ASSERT_EQ("", problem) << describe(c) << ": (" << hex(a.value) << ", " << hex(b.value) << ", "
                                       << hex(t.value) << ") gave " << hex(got.value);
            }
}

TEST(FloatDatapaths, EveryPairOfSmallFormatsMatchesMpfr) {
    const IeeeFormat small{4, 3};
    for (const bool subnormals : {false, true})
        for (const bool tiesAway : {false, true})
            for (const Op op : {Op::Add, Op::Sub, Op::Mul})
                everyPair({op, {small, small}, small, subnormals, tiesAway});
    for (const bool subnormals : {false, true})
        for (const Op op : {Op::MultAdd, Op::MultSub}) everyPair({op, {small, small, small}, small, subnormals, false});
}

// Flushed after a rounding onto the subnormal grid: magnitudes within half
// a subnormal step of the smallest normal become it, with either tie rule,
// through every datapath and both places of a product's leading one.
TEST(FloatDatapaths, EveryPairRoundedOnTheSubnormalGridBeforeTheFlushMatchesMpfr) {
    const IeeeFormat small{4, 3};
    for (const bool tiesAway : {false, true})
        for (const Op op : {Op::Add, Op::Sub, Op::Mul}) everyPair({op, {small, small}, small, false, tiesAway, true});
    for (const Op op : {Op::MultAdd, Op::MultSub}) everyPair({op, {small, small, small}, small, false, false, true});
    everyPair({Op::Mul, {{4, 3}, {3, 4}}, {5, 2}, false, false, true});
}

TEST(FloatDatapaths, MixedFormatsMatchMpfr) {
    const Case cases[] = {
        // Operands of two formats: subnormals normalised before ordering.
        {Op::Add, {{4, 3}, {3, 4}}, {4, 3}, true, false},
        {Op::Sub, {{4, 3}, {3, 4}}, {5, 4}, false, false},
        // A result narrower than the operands: a sum wholly below its
        // normal range moves right onto its subnormal grid.
        {Op::Add, {{5, 2}, {5, 2}}, {3, 4}, true, false},
        {Op::Mul, {{3, 4}, {4, 3}}, {5, 6}, true, true},
        {Op::Mul, {{4, 3}, {4, 3}}, {3, 2}, true, false},
        {Op::Mul, {{4, 3}, {4, 3}}, {3, 2}, false, false},
        {Op::MultAdd, {{3, 2}, {3, 2}, {4, 3}}, {4, 3}, true, false},
    };
    for (const Case& c : cases) everyPair(c);
}

TEST(FloatDatapaths, SingleAndDoubleSamplesMatchMpfr) {
    // Without subnormals, flushed after either rounding.
    for (const IeeeFormat f : {IeeeFormat{8, 23}, IeeeFormat{11, 52}})
        for (const auto& [subnormals, grid] : {std::pair{false, false}, std::pair{false, true}, std::pair{true, false}})
            for (const Op op : kOps) {
                const Case c{op,    std::vector<IeeeFormat>(op == Op::MultAdd || op == Op::MultSub ? 3 : 2, f),
                             f,     subnormals,
                             false, grid};
                DatapathBench bench(c);
                Reference reference(f, subnormals, false, grid);
                IeeeSampler sampler(f, static_cast<unsigned long>(f.wF + subnormals));
                Mpz a, b, t, got;
                for (int i = 0; i < 4000; ++i) {
                    if (i % 10 == 0) {
                        sampler.draw(a.value);
                        sampler.addTie(a.value, b.value);
                    } else if (i % 10 == 1) {
                        sampler.fmaTie(a.value, b.value, t.value);
                    } else if (i % 10 == 2) {
                        sampler.mulTie(a.value, b.value);
                    } else {
                        sampler.draw(a.value);
                        sampler.draw(b.value, a.value);
                    }
                    if (i % 10 != 1) sampler.draw(t.value, a.value);
                    bench.run(a.value, b.value, t.value, got);
                    reference.load(a.value, b.value, t.value);
                    const std::string problem = reference.mismatch(got.value, reference.compute(op));
                    ASSERT_EQ("", problem) << describe(c) << ": (" << hex(a.value) << ", " << hex(b.value) << ", "
                                           << hex(t.value) << ") gave " << hex(got.value);
                }
            }
}

// An adder or multiplier entity made at a clock.
struct Made {
    int latency;
    int stageLevels;
};

Made madeAt(double mhz, bool multiply, IeeeFormat f, const char* family = nullptr) {
    CModelOptions options(true);
    options.clockMHz = mhz;
    if (family) options.setDevice(DeviceFactory::GetDevice(family, "", "", "", true));
    const FloatingPoint* type = FloatingPoint::get(f.wE, f.wF);
    CSynthSingleEntity entity(&options, "core", {{"x", type}, {"y", type}}, {{"r", type}}, false);
    CFuncUnit* unit = multiply ? static_cast<CFuncUnit*>(new CFloatMult(&entity, "mul", f.wE, f.wF, 0, true, false))
                               : new CFloatAdd(&entity, "add", f.wE, f.wF, 2, false, 1, 0, false, false);
    for (int i = 0; i < 2; ++i) unit->getInPort(i).setIEEE(f.wE, f.wF);
    unit->getOutPort(0).setIEEE(f.wE, f.wF);
    entity.setEntity(unit);
    entity.Make();
    return {entity.inputToOutputLatency(true), entity.getStageLevels()};
}

int latencyAt(double mhz, bool multiply, IeeeFormat f, const char* family = nullptr) {
    return madeAt(mhz, multiply, f, family).latency;
}

// A faster clock never shortens the pipeline, and a stage more comes only
// with a shallower deepest stage; from 100 to 400 MHz every doubling adds
// one to the adder, while the multiplier's logic after its multiplier
// blocks fits one stage up to 200 MHz and 400 MHz adds one.
TEST(FloatDatapaths, LatencyGrowsWithTheClockOnlyWhereStagesShorten) {
    for (const bool multiply : {false, true})
        for (const IeeeFormat f : {IeeeFormat{8, 23}, IeeeFormat{11, 52}}) {
            Made previous = {-1, 0};
            for (const double mhz : {100.0, 200.0, 400.0, 800.0}) {
                SCOPED_TRACE(std::string(multiply ? "multiply " : "add ") + std::to_string(f.wF) + " at " +
                             std::to_string(mhz));
                const Made made = madeAt(mhz, multiply, f);
                EXPECT_GE(made.latency, previous.latency);
                if (mhz <= 400 && (!multiply || mhz > 200)) {
                    EXPECT_GT(made.latency, previous.latency);
                }
                if (previous.latency >= 0 && made.latency > previous.latency) {
                    EXPECT_LT(made.stageLevels, previous.stageLevels);
                }
                previous = made;
            }
        }
}

TEST(FloatDatapaths, HardBlocksKeepSinglePrecisionWhole) {
    // A device with hard single-precision blocks: the cell's fixed latency
    // at any clock, the datapath for double precision.
    for (const bool multiply : {false, true}) {
        EXPECT_EQ(3, latencyAt(200, multiply, {8, 23}, "Quorin 10"));
        EXPECT_EQ(3, latencyAt(800, multiply, {8, 23}, "Quorin 10"));
        EXPECT_LT(latencyAt(200, multiply, {11, 52}, "Quorin 10"), latencyAt(800, multiply, {11, 52}, "Quorin 10"));
    }
}

}  // namespace
