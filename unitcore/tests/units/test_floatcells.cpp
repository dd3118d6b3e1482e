// The floating-point cells against independent references, bit for bit:
// MPFR in any format (with the format's exponent range for gradual
// underflow, or the rounded value flushed below the smallest normal, or for
// single and double in generated models rounded onto the subnormal grid
// before that flush), the host's float and double arithmetic with fmaf and
// fma, and the simulation engine's flushing operators at single precision.
// NaN results must be the canonical NaN (sign 0, fraction 1), except where
// the engine's own float steps compute them (single-precision sums and
// products with subnormals flushed), whose NaN is the host's; the host and
// the engine are compared with them by class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <simulation/amath_types.h>
#include <simulation/rounding_ops.h>

#include "float_support.h"
#include "unitcore/modeloptions.h"
#include "unitcore/signalops.h"

namespace {

using namespace uctest;

// One cell of each operation on three IEEE inputs of one format.
struct FloatBench {
    uctest::NetlistFixture fx;
    Signal* in[3];
    Signal* out[5];
    Mpz got;

    FloatBench(IeeeFormat f, bool subnormals, bool hostUnderflow = false) {
        fx.options.subnormals = subnormals;
        fx.options.hostUnderflow = hostUnderflow;
        const FloatingPoint* type = FloatingPoint::get(f.wE, f.wF);
        for (int i = 0; i < 3; ++i) in[i] = fx.input(type, std::string(1, static_cast<char>('a' + i)));
        out[0] = fpAdd(in[0], in[1]);
        out[1] = fpSub(in[0], in[1]);
        out[2] = fpMul(in[0], in[1]);
        out[3] = fpMultAdd(in[0], in[1], in[2]);
        out[4] = fpMultSub(in[0], in[1], in[2]);
        fx.model.Reset();
    }
    void run(mpz_srcptr a, mpz_srcptr b, mpz_srcptr c) {
        fx.set(in[0], a);
        fx.set(in[1], b);
        fx.set(in[2], c);
        fx.model.Execute();
    }
    mpz_srcptr result(Op op) {
        fx.get(out[static_cast<int>(op)], got.value);
        return got.value;
    }
};

std::uint64_t wordOf(mpz_srcptr v) { return mpz_get_ui(v); }

std::string hexWord(std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(v));
    return text;
}

// The host's IEEE result of op on three values of type T.
template <class T>
T host(Op op, T a, T b, T c) {
    switch (op) {
        case Op::Add:
            return a + b;
        case Op::Sub:
            return a - b;
        case Op::Mul:
            return a * b;
        case Op::MultAdd:
            return std::fma(a, b, c);
        case Op::MultSub:
            return std::fma(a, b, -c);
    }
    return a;
}

// A value below the smallest normal as the simulation flushes it: a zero
// of its sign.
template <class T>
T flushed(T x) {
    return x != 0 && std::fabs(x) < std::numeric_limits<T>::min() ? std::copysign(T(0), x) : x;
}

// Runs every operation on `count` drawn operand triples (a tenth of them
// ties) and hands each result to `check`, which returns an empty text when
// it holds; `load` sees each triple first. Stops at the first mismatch.
const auto kNoLoad = [](mpz_srcptr, mpz_srcptr, mpz_srcptr) {};

template <class Check, class Load>
void sweep(IeeeFormat f, bool subnormals, long count, unsigned long seed, Check check, Load load,
           bool hostUnderflow = false) {
    FloatBench bench(f, subnormals, hostUnderflow);
    IeeeSampler sampler(f, seed);
    Mpz a, b, c;
    for (long i = 0; i < count; ++i) {
        const long kind = i % 20;
        if (kind == 0) {
            sampler.draw(a.value);
            sampler.addTie(a.value, b.value);
        } else if (kind == 1) {
            sampler.fmaTie(a.value, b.value, c.value);
        } else if (kind == 2) {
            sampler.mulTie(a.value, b.value);
        } else {
            sampler.draw(a.value);
            sampler.draw(b.value, a.value);
        }
        if (kind != 1) sampler.draw(c.value, a.value);
        bench.run(a.value, b.value, c.value);
        load(a.value, b.value, c.value);
        for (const Op op : kOps) {
            const std::string problem = check(op, a.value, b.value, c.value, bench.result(op));
            if (!problem.empty()) {
                ADD_FAILURE() << "(" << f.wE << ", " << f.wF << ") subnormals " << subnormals << ": " << nameOf(op)
                              << "(" << hex(a.value) << ", " << hex(b.value) << ", " << hex(c.value) << ") gave "
                              << hex(bench.result(op)) << ": " << problem;
                return;
            }
        }
    }
}

}  // namespace

TEST(FloatCells, HalfFormatMatchesMpfrOnEveryPatternOfTheFirstOperand) {
    const IeeeFormat f{5, 10};
    for (const bool subnormals : {false, true}) {
        FloatBench bench(f, subnormals);
        Reference reference(f, subnormals);
        IeeeSampler sampler(f, subnormals ? 11 : 12);
        // The other operands: a sample drawn across every region.
        std::vector<std::pair<Mpz, Mpz>> others(24);
        for (auto& o : others) {
            sampler.draw(o.first.value);
            sampler.draw(o.second.value);
        }
        Mpz a;
        long checked = 0;
        for (unsigned long pattern = 0; pattern < (1UL << 16); ++pattern) {
            mpz_set_ui(a.value, pattern);
            for (const auto& o : others) {
                bench.run(a.value, o.first.value, o.second.value);
                reference.load(a.value, o.first.value, o.second.value);
                for (const Op op : kOps) {
                    const std::string problem = reference.mismatch(bench.result(op), reference.compute(op));
                    ASSERT_EQ("", problem)
                        << nameOf(op) << "(" << hex(a.value) << ", " << hex(o.first.value) << ", "
                        << hex(o.second.value) << ") subnormals " << subnormals << " gave " << hex(bench.result(op));
                    ++checked;
                }
            }
        }
        EXPECT_EQ(5L * 24 * 65536, checked);
    }
}

TEST(FloatCells, SingleAndDoubleMatchTheHostWithSubnormals) {
    const long count = 1000000;
    sweep(
        {8, 23}, true, count, 21,
        [](Op op, mpz_srcptr a, mpz_srcptr b, mpz_srcptr c, mpz_srcptr got) -> std::string {
            const float expected = host(op, bitCast<float>(static_cast<std::uint32_t>(wordOf(a))),
                                        bitCast<float>(static_cast<std::uint32_t>(wordOf(b))),
                                        bitCast<float>(static_cast<std::uint32_t>(wordOf(c))));
            if (std::isnan(expected)) return wordOf(got) == 0x7F800001u ? "" : "not the canonical NaN";
            return wordOf(got) == bitCast<std::uint32_t>(expected)
                       ? ""
                       : "expected " + hexWord(bitCast<std::uint32_t>(expected));
        },
        kNoLoad);
    sweep(
        {11, 52}, true, count, 22,
        [](Op op, mpz_srcptr a, mpz_srcptr b, mpz_srcptr c, mpz_srcptr got) -> std::string {
            const double expected =
                host(op, bitCast<double>(wordOf(a)), bitCast<double>(wordOf(b)), bitCast<double>(wordOf(c)));
            if (std::isnan(expected)) return wordOf(got) == 0x7FF0000000000001ul ? "" : "not the canonical NaN";
            return wordOf(got) == bitCast<std::uint64_t>(expected)
                       ? ""
                       : "expected " + hexWord(bitCast<std::uint64_t>(expected));
        },
        kNoLoad);
}

TEST(FloatCells, FlushingSingleMatchesTheEngineAndFlushingDoubleMatchesMpfr) {
    struct EngineFlag {
        EngineFlag() : saved(simulation::IEEE_Single::subnormalsToZero) {
            simulation::IEEE_Single::subnormalsToZero = true;
        }
        ~EngineFlag() { simulation::IEEE_Single::subnormalsToZero = saved; }
        bool saved;
    } flag;
    simulation::OperatorInfo info;
    simulation::FloatAddFlush add(info);
    simulation::FloatSubFlush sub(info);
    simulation::FloatMultFlush mult(info);
    simulation::MPZ o, x, y;
    simulation::FixedRef out(&simulation::WideFixedType::legacy), refA(&simulation::WideFixedType::legacy),
        refB(&simulation::WideFixedType::legacy);
    out.bind(o);
    refA.bind(x);
    refB.bind(y);
    Reference single(IeeeFormat{8, 23}, false);
    sweep(
        {8, 23}, false, 1000000, 31,
        [&](Op op, mpz_srcptr a, mpz_srcptr b, mpz_srcptr, mpz_srcptr got) -> std::string {
            if (op == Op::MultAdd || op == Op::MultSub) return single.mismatch(got, single.compute(op));
            mpz_set(x.value, a);
            mpz_set(y.value, b);
            if (op == Op::Add) add.apply2Op(out, refA, refB);
            if (op == Op::Sub) sub.apply2Op(out, refA, refB);
            if (op == Op::Mul) mult.apply2Op(out, refA, refB);
            const std::uint32_t expected = static_cast<std::uint32_t>(mpz_get_ui(o.value));
            if (std::isnan(bitCast<float>(expected)))
                return std::isnan(bitCast<float>(static_cast<std::uint32_t>(wordOf(got)))) ? "" : "not a NaN";
            return wordOf(got) == expected ? "" : "the engine gives " + hexWord(expected);
        },
        [&](mpz_srcptr a, mpz_srcptr b, mpz_srcptr c) { single.load(a, b, c); });
    Reference twice(IeeeFormat{11, 52}, false);
    sweep(
        {11, 52}, false, 200000, 32,
        [&](Op op, mpz_srcptr, mpz_srcptr, mpz_srcptr, mpz_srcptr got) {
            return twice.mismatch(got, twice.compute(op));
        },
        [&](mpz_srcptr a, mpz_srcptr b, mpz_srcptr c) { twice.load(a, b, c); });
}

// In a generated model single and double without subnormals round as the
// simulation's host arithmetic does, onto the subnormal grid, and then
// flush: a product or a fused result within half a subnormal step of the
// smallest normal rounds up to it, keeping its sign; one further below
// flushes, as does a sum that cancels into the subnormal range.
template <class T, class Bits>
void expectHostRoundingBeforeTheFlush(IeeeFormat f) {
    const T m = std::numeric_limits<T>::min(), below1 = std::nextafter(T(1), T(0));
    struct Row {
        Op op;
        T a, b, c;
    };
    const Row rows[] = {
        {Op::Mul, below1, m, 0},
        {Op::Mul, -below1, m, 0},
        {Op::Mul, m, -below1, 0},
        {Op::Mul, std::nextafter(below1, T(0)), m, 0},
        {Op::Mul, T(0.5), m, 0},
        {Op::Mul, below1, std::nextafter(m, T(1)), 0},
        {Op::MultAdd, below1, m, 0},
        {Op::MultSub, -below1, m, T(-0.0)},
        {Op::MultAdd, T(2), m, -std::nextafter(m, T(1))},
        {Op::Sub, std::nextafter(m, T(1)), m, 0},
        {Op::Add, -std::nextafter(m, T(1)), m, 0},
    };
    FloatBench bench(f, false, true);
    Mpz a, b, c;
    for (const Row& r : rows) {
        mpz_set_ui(a.value, bitCast<Bits>(r.a));
        mpz_set_ui(b.value, bitCast<Bits>(r.b));
        mpz_set_ui(c.value, bitCast<Bits>(r.c));
        bench.run(a.value, b.value, c.value);
        const T expected = flushed(host(r.op, flushed(r.a), flushed(r.b), flushed(r.c)));
        EXPECT_EQ(wordOf(bench.result(r.op)), bitCast<Bits>(expected))
            << "(" << f.wE << ", " << f.wF << ") " << nameOf(r.op) << "(" << hex(a.value) << ", " << hex(b.value)
            << ", " << hex(c.value) << ")";
    }
}

TEST(FloatCells, FlushingSingleAndDoubleRoundOntoTheSubnormalGridFirst) {
    expectHostRoundingBeforeTheFlush<float, std::uint32_t>({8, 23});
    expectHostRoundingBeforeTheFlush<double, std::uint64_t>({11, 52});
    for (const IeeeFormat f : {IeeeFormat{8, 23}, IeeeFormat{11, 52}}) {
        Reference reference(f, false, false, true);
        sweep(
            f, false, 200000, static_cast<unsigned long>(f.wF + 40),
            [&](Op op, mpz_srcptr, mpz_srcptr, mpz_srcptr, mpz_srcptr got) {
                return reference.mismatch(got, reference.compute(op));
            },
            [&](mpz_srcptr a, mpz_srcptr b, mpz_srcptr c) { reference.load(a, b, c); }, true);
    }
}

TEST(FloatCells, WideFormatsMatchMpfrInBothUnderflowModes) {
    for (const IeeeFormat f : {IeeeFormat{15, 112}, IeeeFormat{4, 3}, IeeeFormat{2, 1}, IeeeFormat{11, 70}}) {
        for (const bool subnormals : {false, true}) {
            Reference reference(f, subnormals);
            sweep(
                f, subnormals, 20000, static_cast<unsigned long>(f.wF * 2 + subnormals),
                [&](Op op, mpz_srcptr, mpz_srcptr, mpz_srcptr, mpz_srcptr got) {
                    return reference.mismatch(got, reference.compute(op));
                },
                [&](mpz_srcptr a, mpz_srcptr b, mpz_srcptr c) { reference.load(a, b, c); });
        }
    }
}

TEST(FloatCells, CyclesAllocateNothing) {
    for (const IeeeFormat f : {IeeeFormat{8, 23}, IeeeFormat{15, 112}}) {
        for (const bool subnormals : {false, true}) {
            FloatBench bench(f, subnormals);
            IeeeSampler sampler(f, 9);
            Mpz a, b, c;
            int during = 0;
            for (int i = 0; i < 200; ++i) {
                sampler.draw(a.value);
                sampler.draw(b.value, a.value);
                sampler.draw(c.value, a.value);
                bench.fx.set(bench.in[0], a.value);
                bench.fx.set(bench.in[1], b.value);
                bench.fx.set(bench.in[2], c.value);
                CountingGmpMemory counting;
                bench.fx.model.Execute();
                during += CountingGmpMemory::count();
            }
            EXPECT_EQ(0, during) << f.wE << ", " << f.wF;
        }
    }
}
