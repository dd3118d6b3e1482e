// The FPC adder trees and dot products: their netlists for every operand
// count from 1 to 9 (dot products of 1 to 9 pairs) in every rounding type at
// half, single and double precision, against sums computed exactly on GMP
// rationals. The FPC/IEEE forms round every product and sum once, which the
// reference does step by step on the tree's own pairing, bit for bit; the
// explicit forms stay within the bound their header states around the
// exact sum. Special values through both forms; the units the schedules
// build (casts, normalisations, the final normalisation) and their names;
// the refused counts, rounding types and port widths; the reference models.
//
// The default run draws a few hundred operand sets per case; with
// OPMATH_TREE_FULL set (the "full." tests, labelled slow) a hundred times
// more.
#include <gmp.h>
#include <gmpxx.h>
#include <mpfr.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fp_unit_harness.h"
#include "fparith/family_values.h"
#include "fparith/fpc_patterns.h"
#include "opmath/fparith/hw_fpc_adder_tree.h"
#include "opmath/fparith/hw_fpc_dot_product.h"
#include "opmath/fparith/hw_fpc_ieee_adder_tree.h"
#include "opmath/fparith/hw_fpc_ieee_dot_product.h"

namespace {

using optest::Draw;
using optest::failureOf;
using optest::GeneratorUnit;
using optest::IeeeFormat;
using optest::kDouble;
using optest::kHalf;
using optest::kSingle;
using optest::Mpfr;
using optest::Mpz;

const IeeeFormat kFormats[] = {kHalf, kSingle, kDouble};
const mpfr_rnd_t kModes[] = {MPFR_RNDN, MPFR_RNDD, MPFR_RNDU, MPFR_RNDZ};

long samples() {
    const char* full = std::getenv("OPMATH_TREE_FULL");
    return full && *full ? 25000 : 250;
}

// --- Exact values and the reference arithmetic

// A value of the tree: NaN, an infinity or a number (a zero keeps its sign).
struct Value {
    enum Kind { Number, Infinity, NaN } kind = Number;
    bool negative = false;
    mpq_class q;
};

Value fromPattern(mpz_srcptr bits, IeeeFormat f) {
    Mpfr v(f.wF + 1);
    optest::readIeee(v, bits, f);  // subnormals are zeros
    Value r;
    r.negative = mpfr_signbit(v) != 0;
    if (mpfr_nan_p(v)) r.kind = Value::NaN;
    if (mpfr_inf_p(v)) r.kind = Value::Infinity;
    if (mpfr_number_p(v)) mpfr_get_q(r.q.get_mpq_t(), v);
    return r;
}

// r rounded to p bits with `mode`, the exponent unbounded.
void roundTo(Value& r, int p, mpfr_rnd_t mode) {
    if (r.kind != Value::Number || r.q == 0) return;
    Mpfr v(p);
    mpfr_set_q(v, r.q.get_mpq_t(), mode);
    mpfr_get_q(r.q.get_mpq_t(), v);
}

// IEEE 754 addition and multiplication of exact values; `mode` decides the
// sign of an exact zero sum of numbers not both zeros of one sign.
Value sum(const Value& a, const Value& b, mpfr_rnd_t mode) {
    Value r;
    if (a.kind == Value::NaN || b.kind == Value::NaN ||
        (a.kind == Value::Infinity && b.kind == Value::Infinity && a.negative != b.negative)) {
        r.kind = Value::NaN;
    } else if (a.kind == Value::Infinity || b.kind == Value::Infinity) {
        r.kind = Value::Infinity;
        r.negative = a.kind == Value::Infinity ? a.negative : b.negative;
    } else {
        r.q = a.q + b.q;
        if (r.q != 0)
            r.negative = r.q < 0;
        else if (a.q == 0 && b.q == 0 && a.negative == b.negative)
            r.negative = a.negative;
        else
            r.negative = mode == MPFR_RNDD;
    }
    return r;
}

Value product(const Value& a, const Value& b) {
    Value r;
    r.negative = a.negative != b.negative;
    const bool zero = (a.kind == Value::Number && a.q == 0) || (b.kind == Value::Number && b.q == 0);
    const bool infinite = a.kind == Value::Infinity || b.kind == Value::Infinity;
    if (a.kind == Value::NaN || b.kind == Value::NaN || (zero && infinite))
        r.kind = Value::NaN;
    else if (infinite)
        r.kind = Value::Infinity;
    else
        r.q = a.q * b.q;
    return r;
}

void toMpfr(mpfr_ptr out, const Value& v) {
    if (v.kind == Value::NaN) {
        mpfr_set_nan(out);
    } else if (v.kind == Value::Infinity) {
        mpfr_set_inf(out, v.negative ? -1 : 1);
    } else if (v.q == 0) {
        mpfr_set_zero(out, v.negative ? -1 : 1);
    } else {
        mpfr_set_q(out, v.q.get_mpq_t(), MPFR_RNDN);
    }
}

// --- The tree schedule, as the tree's definition gives it

// Entries 2i and 2i + 1 of every level combined, an odd last entry carried,
// until one is left; `combine` gets the level (0 for the first one handed
// in) and returns the new entry.
template <typename T>
T reduce(std::vector<T> level, const std::function<T(const T&, const T&, int)>& combine) {
    for (int l = 0; level.size() > 1; ++l) {
        std::vector<T> next;
        for (std::size_t i = 0; i < level.size(); i += 2)
            next.push_back(i + 1 < level.size() ? combine(level[i], level[i + 1], l) : level[i]);
        level = std::move(next);
    }
    return level[0];
}

// --- The units under test

enum class Form { Explicit, IEEE };

struct Config {
    bool dot;  // a dot product of `terms` pairs, else a tree of `terms` operands
    Form form;
    int terms;
    int type;
    int interval;  // the explicit forms' normalisation interval
};

std::string describe(const Config& c, IeeeFormat f) {
    return std::string(c.dot ? "dot product" : "adder tree") + (c.form == Form::IEEE ? " FPC/IEEE" : " FPC") + " (" +
           std::to_string(f.wE) + ", " + std::to_string(f.wF) + ") terms " + std::to_string(c.terms) + " type " +
           std::to_string(c.type) + " interval " + std::to_string(c.interval);
}

int inputCount(const Config& c) { return c.dot ? 2 * c.terms : c.terms; }

DecomposeMathFunc* generatorOf(const Config& c, IeeeFormat f) {
    const auto wE = static_cast<unsigned>(f.wE), wF = static_cast<unsigned>(f.wF);
    const int n = inputCount(c);
    if (c.dot)
        return c.form == Form::IEEE ? static_cast<DecomposeMathFunc*>(new DMFloatFPCIEEEDotProduct(wE, wF, n, c.type))
                                    : new DMFloatFPCDotProduct(wE, wF, n, c.type, c.interval);
    return c.form == Form::IEEE ? static_cast<DecomposeMathFunc*>(new DMFloatFPCIEEEAdderTree(wE, wF, n, c.type))
                                : new DMFloatFPCAdderTree(wE, wF, n, c.type, c.interval);
}

// The leaves of the tree from the input values: the operands, or the
// products rounded with `mode` to wF + 1 bits.
std::vector<Value> leavesOf(const Config& c, const std::vector<Value>& in, IeeeFormat f, mpfr_rnd_t mode) {
    if (!c.dot) return in;
    std::vector<Value> leaves;
    for (std::size_t i = 0; i < in.size(); i += 2) {
        leaves.push_back(product(in[i], in[i + 1]));
        roundTo(leaves.back(), f.wF + 1, mode);
    }
    return leaves;
}

// The FPC/IEEE forms' result: every product and sum rounded.
void roundedEveryStep(mpfr_ptr out, const Config& c, const std::vector<Value>& in, IeeeFormat f) {
    const mpfr_rnd_t mode = kModes[c.type];
    const Value r = reduce<Value>(leavesOf(c, in, f, mode), [&](const Value& a, const Value& b, int) {
        Value s = sum(a, b, mode);
        roundTo(s, f.wF + 1, mode);
        return s;
    });
    toMpfr(out, r);
}

// The explicit forms' error bound: every sum is off by less than one unit
// in its last place, at the larger operand's exponent with one more bit of
// headroom than the wider operand; a normalisation of a sum with headroom
// h rounds at exponent up to h above it; every product rounds once.
struct Node {
    long e = LONG_MIN;  // the biased exponent the node carries (none for zeros)
    int h = 0;          // its headroom
};

void addPowerOfTwo(mpq_class& bound, long k, bool half) {
    mpq_class term(1);
    const long s = half ? k - 1 : k;
    if (s >= 0)
        mpq_mul_2exp(term.get_mpq_t(), term.get_mpq_t(), static_cast<mp_bitcnt_t>(s));
    else
        mpq_div_2exp(term.get_mpq_t(), term.get_mpq_t(), static_cast<mp_bitcnt_t>(-s));
    bound += term;
}

// Whether addition level l (0 for the first) normalises: adder trees at
// tree levels k - 1, 2k - 1, ... for k >= 2; dot products, whose first
// addition level is tree level 1, at levels k, 2k, ... for k >= 1.
bool normalisesLevel(const Config& c, int l) {
    const int k = c.interval;
    if (c.dot) return k >= 1 && (l + 1) % k == 0;
    return k >= 2 && l >= 1 && (l + 1) % k == 0;
}

mpq_class sumBound(const Config& c, const std::vector<Value>& leaves, IeeeFormat f) {
    mpq_class bound = 0;
    const bool nearest = c.type == 0;
    std::vector<Node> nodes;
    for (const Value& v : leaves) {
        Node n;
        if (v.q != 0) {
            Mpfr m(f.wF + 1);
            mpfr_set_q(m, v.q.get_mpq_t(), MPFR_RNDN);
            n.e = optest::biasedExponent(m, f);
            if (c.dot) addPowerOfTwo(bound, n.e - f.bias() - f.wF, nearest);
        }
        nodes.push_back(n);
    }
    reduce<Node>(nodes, [&](const Node& a, const Node& b, int l) {
        Node s{std::max(a.e, b.e), std::max(a.h, b.h) + 1};
        if (s.e == LONG_MIN) return Node{};
        addPowerOfTwo(bound, s.e - f.bias() - f.wF - s.h, false);
        if (!normalisesLevel(c, l)) return s;
        addPowerOfTwo(bound, s.e + s.h - f.bias() - f.wF, nearest);
        return Node{s.e + s.h, 0};
    });
    return bound;
}

// An operand set: now and then a special value; exponents across the whole
// range or a few binades around 1 (where sums cancel), per set.
std::vector<Mpz> drawInputs(Draw& draw, const Config& c, IeeeFormat f, const std::vector<Mpz>& special) {
    const long ones = (1L << f.wE) - 1;
    const bool narrow = c.form == Form::Explicit || draw.uniform(0, 1) == 0;
    std::vector<Mpz> in(static_cast<std::size_t>(inputCount(c)));
    for (std::size_t i = 0; i < in.size(); ++i) {
        const bool secondFactor = c.dot && i % 2 == 1;
        if (draw.uniform(0, 15) == 0) {
            // The explicit forms keep to finite values below the top binades,
            // where their bound applies.
            const auto last = static_cast<long>(special.size()) - 1;
            do mpz_set(in[i], special[static_cast<std::size_t>(draw.uniform(0, last))]);
            while (c.form == Form::Explicit &&
                   optest::ieeeFields(in[i], f).exponent >= static_cast<unsigned long>(ones - 1));
        } else if (narrow || secondFactor) {
            draw.ieee(in[i], f, f.bias() - (secondFactor ? 3 : 6), f.bias() + (secondFactor ? 3 : 6));
        } else {
            draw.ieee(in[i], f, 1, ones - 1);
        }
    }
    return in;
}

// A drawn operand set as the unit reads it, as the reference sums it, and
// as a failure names it.
struct Drawn {
    Drawn(std::vector<Mpz> drawn, IeeeFormat f) : in(std::move(drawn)) {
        for (const Mpz& v : in) {
            pointers.push_back(&v);
            values.push_back(fromPattern(v, f));
            what += " " + optest::hexPattern(v);
        }
    }
    Drawn(const Drawn&) = delete;  // the pointers point into `in`
    Drawn& operator=(const Drawn&) = delete;
    std::vector<Mpz> in;
    std::vector<const Mpz*> pointers;
    std::vector<Value> values;
    std::string what;
};

std::vector<NumValue> numbersOf(IeeeFormat f, const std::vector<const Mpz*>& in) {
    std::vector<NumValue> values;
    for (const Mpz* v : in) {
        values.emplace_back(f.wF + 1);
        optest::decodeIeee(values.back().mpfr(), *v, f);
    }
    return values;
}

// An adder tree's or the FPC/IEEE dot product's own arithmetic on the
// inputs (its emulate()).
void emulated(mpfr_ptr out, const Config& c, IeeeFormat f, const std::vector<const Mpz*>& in) {
    const std::vector<NumValue> values = numbersOf(f, in);
    const std::unique_ptr<DecomposeMathFunc> g(generatorOf(c, f));
    const NumValue r = c.dot                  ? dynamic_cast<DMFloatFPCIEEEDotProduct&>(*g).emulate(values)
                       : c.form == Form::IEEE ? dynamic_cast<DMFloatFPCIEEEAdderTree&>(*g).emulate(values)
                                              : dynamic_cast<DMFloatFPCAdderTree&>(*g).emulate(values);
    mpfr_set(out, r.mpfr(), MPFR_RNDN);
}

// The explicit dot product's accepted range (acceptedRange()), brought into
// the format as the core generator's test benches take it: infinite beyond
// the largest number, a zero below the smallest normal one.
void acceptedRange(mpfr_ptr least, mpfr_ptr greatest, const Config& c, IeeeFormat f,
                   const std::vector<const Mpz*>& in) {
    const std::unique_ptr<DecomposeMathFunc> g(generatorOf(c, f));
    NumValue low, high;
    dynamic_cast<DMFloatFPCDotProduct&>(*g).acceptedRange(numbersOf(f, in), low, high);
    mpfr_set(least, low.mpfr(), MPFR_RNDN);
    mpfr_set(greatest, high.mpfr(), MPFR_RNDN);
    for (mpfr_ptr v : {least, greatest}) {
        if (mpfr_regular_p(v) && mpfr_get_exp(v) - 1 > f.bias()) mpfr_set_inf(v, mpfr_sgn(v));
        if (mpfr_regular_p(v) && mpfr_get_exp(v) - 1 < 1 - f.bias()) mpfr_set_zero(v, mpfr_sgn(v));
    }
}

// Runs a unit of `c` on `samples` operand sets and returns the first fault.
// An adder tree's result is also its emulation's, bit for bit.
std::string runRandom(const Config& c, IeeeFormat f, long count, unsigned long seed) {
    const int n = inputCount(c);
    GeneratorUnit u(generatorOf(c, f), {f.wE, f.wF}, n);
    u.elaborate();
    Draw draw(seed);
    const std::vector<Mpz> special = optest::specials(f);
    Mpfr expected(f.wF + 1), result(f.wF + 1), exact(4 * f.wF + 64), least(f.wF + 1), greatest(f.wF + 1);
    Mpz got;
    for (long s = 0; s < count; ++s) {
        const Drawn d(drawInputs(draw, c, f, special), f);
        const std::vector<const Mpz*>& pointers = d.pointers;
        const std::vector<Value>& values = d.values;
        const std::string& what = d.what;
        u.run(got, pointers);
        if (!c.dot || c.form == Form::IEEE) {
            emulated(expected, c, f, pointers);
            const std::string why = optest::verdict(got, expected, f);
            if (!why.empty()) return describe(c, f) + ":" + what + ": against the emulation, " + why;
        }
        if (c.form == Form::IEEE) {
            roundedEveryStep(expected, c, values, f);
            const std::string why = optest::verdict(got, expected, f);
            if (!why.empty()) return describe(c, f) + ":" + what + ": " + why;
            continue;
        }
        // The explicit forms: within the bound of the exact sum (all
        // operands are finite here).
        const std::vector<Value> leaves = leavesOf(c, values, f, kModes[c.type]);
        mpq_class total = 0;
        for (std::size_t i = 0; i < values.size(); i += c.dot ? 2 : 1)
            total += c.dot ? values[i].q * values[i + 1].q : values[i].q;
        optest::readIeee(result, got, f);
        if (!mpfr_number_p(result)) return describe(c, f) + ":" + what + ": gives " + optest::hexPattern(got);
        // The bound of a result r: the tree's and r's own rounding.
        const auto beyond = [&](mpfr_srcptr r) {
            mpq_class bound = sumBound(c, leaves, f), error;
            if (mpfr_zero_p(r))
                addPowerOfTwo(bound, 1 - f.bias(), false);
            else
                addPowerOfTwo(bound, optest::biasedExponent(r, f) - f.bias() - f.wF, c.type == 0);
            mpfr_get_q(error.get_mpq_t(), r);
            error -= total;
            return abs(error) > bound;
        };
        if (beyond(result))
            return describe(c, f) + ":" + what + ": gives " + optest::hexPattern(got) + " = " +
                   std::to_string(mpfr_get_d(result, MPFR_RNDN)) + " for " + std::to_string(total.get_d());
        // The dot product's accepted range holds the result and reaches no
        // further than the bound.
        if (!c.dot) continue;
        acceptedRange(least, greatest, c, f, pointers);
        if (!mpfr_number_p(least) || !mpfr_number_p(greatest) || mpfr_less_p(result, least) ||
            mpfr_greater_p(result, greatest) || beyond(least) || beyond(greatest))
            return describe(c, f) + ":" + what + ": the accepted range " +
                   std::to_string(mpfr_get_d(least, MPFR_RNDN)) + " to " +
                   std::to_string(mpfr_get_d(greatest, MPFR_RNDN)) + " for the result " +
                   std::to_string(mpfr_get_d(result, MPFR_RNDN)) + " of " + std::to_string(total.get_d());
    }
    return "";
}

TEST(FPCTreeNetlists, EveryCountAndRoundingTypeAgainstExactSums) {
    unsigned long seed = 1;
    for (const IeeeFormat f : kFormats)
        for (bool dot : {false, true})
            for (Form form : {Form::IEEE, Form::Explicit})
                for (int terms = 1; terms <= 9; ++terms)
                    for (int type = 0; type < 4; ++type) {
                        // The explicit forms with the interval of the core
                        // command line, and with 2 (adder trees) or 1 (dot
                        // products) where several levels normalise.
                        for (int interval : {4, dot ? 1 : 2}) {
                            if (form == Form::IEEE && interval != 4) continue;
                            const Config c{dot, form, terms, type, interval};
                            ASSERT_EQ(runRandom(c, f, samples(), seed++), "");
                        }
                    }
}

// The FPC/IEEE adder tree with bounded levels: every sum rounded once and
// cast back into the format (an infinity beyond its largest number, a zero
// below its smallest normal one) before the next level, as a chain of
// IEEE additions without subnormals gives; against that reference and its
// own emulation, on operand sets whose exponents span the whole range.
TEST(FPCTreeNetlists, BoundedLevelsRoundEverySumIntoTheFormat) {
    Draw draw(91);
    for (const IeeeFormat f : kFormats)
        for (int terms = 1; terms <= 9; ++terms)
            for (int type = 0; type < 4; ++type) {
                const Config c{false, Form::IEEE, terms, type, 4};
                GeneratorUnit u(new DMFloatFPCIEEEAdderTree(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF),
                                                            terms, type, true),
                                {f.wE, f.wF}, terms);
                u.elaborate();
                const DMFloatFPCIEEEAdderTree model(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF), terms,
                                                    type, true);
                const std::vector<Mpz> special = optest::specials(f);
                Mpfr expected(f.wF + 1);
                Mpz got;
                const auto castBack = [&](Value& v) {
                    if (v.kind != Value::Number || v.q == 0) return;
                    toMpfr(expected, v);
                    const long e = mpfr_get_exp(expected) - 1;
                    if (e > f.bias()) v.kind = Value::Infinity;
                    if (e < 1 - f.bias()) v.q = 0;
                };
                for (long k = 0; k < samples(); ++k) {
                    const Drawn d(drawInputs(draw, c, f, special), f);
                    u.run(got, d.pointers);
                    const Value r = reduce<Value>(d.values, [&](const Value& a, const Value& b, int) {
                        Value t = sum(a, b, kModes[type]);
                        roundTo(t, f.wF + 1, kModes[type]);
                        castBack(t);
                        return t;
                    });
                    toMpfr(expected, r);
                    ASSERT_EQ(optest::verdict(got, expected, f), "") << describe(c, f) << ":" << d.what;
                    const NumValue emulation = model.emulate(numbersOf(f, d.pointers));
                    ASSERT_EQ(optest::verdict(got, emulation.mpfr(), f), "")
                        << describe(c, f) << ":" << d.what << " against the emulation";
                }
            }
    // M + M - M - M is NaN in single (an infinity of each sign), 0 in the
    // tree's wider exponent.
    Mpz m, negM, got;
    mpz_set_ui(m, 0x7f61b1e6);  // 3.0000000054977558e+38
    mpz_set_ui(negM, 0xff61b1e6);
    const std::vector<const Mpz*> in{&m, &m, &negM, &negM};
    for (bool bounded : {false, true}) {
        GeneratorUnit u(new DMFloatFPCIEEEAdderTree(8, 23, 4, 0, bounded), {8, 23}, 4);
        u.elaborate();
        u.run(got, in);
        Mpfr value(24);
        optest::readIeee(value, got, kSingle);
        EXPECT_TRUE(bounded ? mpfr_nan_p(value) : mpfr_zero_p(value)) << optest::hexPattern(got);
    }
}

// The explicit dot product's accepted range is p -+ A rounded once, p the
// exact sum of the products of the operands as read and A the bound of the
// tree (two products at interval 4: no level normalises, so none of A is
// the final rounding). A product far below the others adds a cost of its
// own a thousand binades down: A is exact only as a sum of such powers of
// two, and A rounded up to a working precision carries p + A past a number
// or a tie.
TEST(FPCTreeGenerators, DotProductRangeIsTheExactSumAndBoundRoundedOnce) {
    struct Case {
        IeeeFormat f;
        const char* in[4];
        const char* why;
    };
    const Case cases[] = {
        {kDouble,
         {"3fea5d4004636e72", "8010000000000000", "3fc0000000000000", "c000000000000000"},
         "a product below the normal range beside -1/4"},
        {kSingle, {"41762e72", "3fc00000", "41a9ec25", "80800000"}, "p + A just below a tie"},
        {kSingle, {"41762e72", "3fc00000", "41a9ec25", "00000001"}, "a subnormal factor read as zero"},
    };
    for (const Case& k : cases)
        for (int type = 0; type < 4; ++type) {
            const Config c{true, Form::Explicit, 2, type, 4};
            std::vector<Mpz> patterns(4);
            std::vector<const Mpz*> pointers;
            std::vector<Value> values;
            for (int i = 0; i < 4; ++i) {
                mpz_set_str(patterns[i], k.in[i], 16);
                pointers.push_back(&patterns[i]);
                values.push_back(fromPattern(patterns[i], k.f));
            }
            const mpq_class total = values[0].q * values[1].q + values[2].q * values[3].q;
            const mpq_class bound = sumBound(c, leavesOf(c, values, k.f, kModes[type]), k.f);
            const std::unique_ptr<DecomposeMathFunc> g(generatorOf(c, k.f));
            NumValue least, greatest;
            dynamic_cast<DMFloatFPCDotProduct&>(*g).acceptedRange(numbersOf(k.f, pointers), least, greatest);
            Mpfr expected(k.f.wF + 1);
            const mpq_class ends[] = {total - bound, total + bound};
            const NumValue* got[] = {&least, &greatest};
            for (int side = 0; side < 2; ++side) {
                mpfr_set_q(expected, ends[side].get_mpq_t(), kModes[type]);
                EXPECT_TRUE(mpfr_equal_p(got[side]->mpfr(), expected))
                    << k.why << " type " << type << (side ? " greatest " : " least ")
                    << mpfr_get_d(got[side]->mpfr(), MPFR_RNDN) << " for " << mpfr_get_d(expected, MPFR_RNDN);
            }
        }
}

// Special values of both signs in every position pair of small trees.
TEST(FPCTreeNetlists, SpecialValuesOfBothForms) {
    for (const IeeeFormat f : {kHalf, kDouble})
        for (bool dot : {false, true})
            for (Form form : {Form::IEEE, Form::Explicit})
                for (int type : {0, 1}) {
                    const Config c{dot, form, dot ? 2 : 3, type, 4};
                    const int n = inputCount(c);
                    GeneratorUnit u(generatorOf(c, f), {f.wE, f.wF}, n);
                    u.elaborate();
                    const std::vector<Mpz> special = optest::specials(f);
                    Mpz one, got;
                    optest::encodeIeee(one, false, static_cast<unsigned long>(f.bias()), Mpz(), f);
                    Mpfr expected(f.wF + 1);
                    for (const Mpz& a : special)
                        for (const Mpz& b : special) {
                            // a and b at the first and last input, ones between.
                            std::vector<const Mpz*> in(static_cast<std::size_t>(n), &one);
                            in.front() = &a;
                            in.back() = &b;
                            std::vector<Value> values;
                            for (const Mpz* v : in) values.push_back(fromPattern(*v, f));
                            u.run(got, in);
                            const std::string what =
                                describe(c, f) + ": " + optest::hexPattern(a) + ", " + optest::hexPattern(b);
                            if (!dot) {
                                emulated(expected, c, f, in);
                                EXPECT_EQ(optest::verdict(got, expected, f), "") << what << " against the emulation";
                            }
                            if (form == Form::IEEE) {
                                roundedEveryStep(expected, c, values, f);
                                EXPECT_EQ(optest::verdict(got, expected, f), "") << what;
                                continue;
                            }
                            // The explicit forms: NaN and the infinities as the
                            // IEEE rules give them, numbers beyond the range as
                            // infinities, zeros as zeros of either sign, other
                            // numbers finite. Beyond the range means beyond it
                            // when rounded to nearest: a directed rounding of
                            // the largest number's neighbours may stay finite
                            // after the adders' truncation.
                            Config nearest = c;
                            nearest.type = 0;
                            roundedEveryStep(expected, nearest, values, f);
                            Mpfr r(f.wF + 1);
                            optest::readIeee(r, got, f);
                            const bool beyond =
                                mpfr_regular_p(expected) && optest::biasedExponent(expected, f) >= (1L << f.wE) - 1;
                            if (!mpfr_number_p(expected) || beyond)
                                EXPECT_EQ(optest::verdict(got, expected, f), "") << what;
                            else if (mpfr_zero_p(expected))
                                EXPECT_TRUE(mpfr_zero_p(r)) << what << " gives " << optest::hexPattern(got);
                            else
                                EXPECT_TRUE(mpfr_number_p(r)) << what << " gives " << optest::hexPattern(got);
                        }
                }
}

// --- The units the schedules build

// The names of the generator units a decomposition left in the model.
std::vector<std::string> subUnits(const Config& c, IeeeFormat f) {
    GeneratorUnit u(generatorOf(c, f), {f.wE, f.wF}, inputCount(c));
    u.elaborate();
    std::vector<std::string> names;
    for (const auto& unit : u.fx.model.getUnits()) names.push_back(unit->GetName());
    return names;
}

bool has(const std::vector<std::string>& names, const std::string& stem) {
    for (const std::string& n : names)
        if (n.find("/" + stem + "_uid") != std::string::npos) return true;
    return false;
}

// Cancellation: 0 + 3.1415920257568359 + 2^122 - 2^122 at single precision.
// The FPC/IEEE tree rounds each sum and gives pi; the explicit tree's sum
// of the last two keeps their exponent with a zero mantissa, pi aligns
// wholly below its cut and the tree gives 0, within its bound (units at the
// operands' exponents); both as their emulations give them.
TEST(FPCTreeNetlists, CancellationLosesSmallTermsOnlyInTheExplicitForm) {
    const IeeeFormat f = kSingle;
    Mpz x0, x1, x2, x3, got;
    mpz_set_ui(x0, 0);
    mpz_set_ui(x1, 0x40490fd8);  // 3.1415920257568359
    mpz_set_ui(x2, 0x7c800000);  // 2^122 = 5.3169119831396635e+36
    mpz_set_ui(x3, 0xfc800000);
    const std::vector<const Mpz*> in{&x0, &x1, &x2, &x3};
    for (const Form form : {Form::IEEE, Form::Explicit}) {
        const Config c{false, form, 4, 0, 4};
        GeneratorUnit u(generatorOf(c, f), {f.wE, f.wF}, 4);
        u.elaborate();
        u.run(got, in);
        EXPECT_EQ(mpz_get_ui(got), form == Form::IEEE ? 0x40490fd8ul : 0ul) << describe(c, f);
        Mpfr expected(f.wF + 1);
        emulated(expected, c, f, in);
        EXPECT_EQ(optest::verdict(got, expected, f), "") << describe(c, f) << " against the emulation";
    }
}

TEST(FPCTreeStructure, CastsNormalisationsAndNamesFollowTheSchedule) {
    struct Case {
        Config c;
        std::vector<const char*> present, absent;
    } cases[] = {
        {{false, Form::Explicit, 2, 0, 4},
         {"CastIEEEToFPC", "l0__add0", "finalNorm", "finalAdderTreeCast"},
         {"l0__norm0"}},
        {{false, Form::Explicit, 3, 0, 4},
         {"l0__add0", "l1__Cast0", "l1__add0", "finalNorm"},
         {"l0__Cast0", "l1__norm0"}},
        {{false, Form::Explicit, 3, 0, 2}, {"l1__Cast0", "l1__norm0"}, {"finalNorm"}},
        {{false, Form::Explicit, 5, 0, 2},
         {"l0__add1", "l1__norm0", "l2__add0", "finalNorm"},
         {"l1__norm1", "l2__Cast0", "l2__norm0"}},
        {{false, Form::Explicit, 16, 0, 4}, {"l3__norm0", "l3__add0"}, {"l2__norm0", "finalNorm"}},
        // Interval 1: no level normalises, only the final step.
        {{false, Form::Explicit, 4, 0, 1}, {"finalNorm"}, {"l0__norm0", "l1__norm0"}},
        {{false, Form::IEEE, 3, 0, 4},
         {"CastIEEEToFPCIEEE", "l0__add0", "l1__add0", "finalAdderTreeeCast"},
         {"l1__Cast0", "finalNorm"}},
        {{true, Form::Explicit, 1, 0, 4}, {"l0__mul0", "finalDotProductCast"}, {"finalNorm"}},
        {{true, Form::Explicit, 2, 0, 1}, {"l0__mul1", "l1__add0", "l1__norm0"}, {"finalNorm"}},
        {{true, Form::Explicit, 2, 0, 4}, {"l1__add0", "finalNorm"}, {"l1__norm0"}},
        {{true, Form::Explicit, 3, 0, 4},
         {"l1__add0", "l2__Cast0", "l2__add0", "finalNorm"},
         {"l1__add1", "l2__norm0"}},
        {{true, Form::Explicit, 8, 0, 4}, {"l0__mul7", "l3__add0", "finalNorm"}, {"l3__norm0", "l4__add0"}},
        {{true, Form::IEEE, 3, 0, 4}, {"l0__mul2", "l2__add0", "finalDotProductCast"}, {"l2__Cast0"}},
    };
    for (const Case& k : cases) {
        const std::vector<std::string> names = subUnits(k.c, kHalf);
        for (const char* p : k.present) EXPECT_TRUE(has(names, p)) << describe(k.c, kHalf) << ": no " << p;
        for (const char* a : k.absent) EXPECT_FALSE(has(names, a)) << describe(k.c, kHalf) << ": has " << a;
        const char* prefix = k.c.dot ? "dotProduct" : k.c.form == Form::IEEE ? "addTree" : "adderTree";
        GeneratorUnit u(generatorOf(k.c, kSingle), kSingle, inputCount(k.c));
        u.elaborate();
        EXPECT_TRUE(optest::hasOutputUnit(u.fx.model, "u", prefix)) << describe(k.c, kSingle);
    }
}

// --- Refusals

TEST(FPCTreeGenerators, RefuseCountsRoundingTypesAndPortWidths) {
    struct Case {
        std::function<void()> make;
        std::string expected;
    } cases[] = {
        {[] { DMFloatFPCAdderTree(8, 23, -1); },
         "count >= 1 | DMFloatFPCAdderTree: at least one operand is needed | opmath/hw_fpc_adder_tree"},
        {[] { DMFloatFPCAdderTree(8, 23, 0); },
         "count >= 1 | DMFloatFPCAdderTree: at least one operand is needed | opmath/hw_fpc_adder_tree"},
        {[] { DMFloatFPCIEEEAdderTree(8, 23, 0); },
         "count >= 1 | DMFloatFPCIEEEAdderTree: at least one operand is needed | opmath/hw_fpc_ieee_adder_tree"},
        {[] { DMFloatFPCAdderTree(8, 23, 1); }, "accepted"},
        {[] { DMFloatFPCIEEEAdderTree(8, 23, 1); }, "accepted"},
        {[] { DMFloatFPCAdderTree(8, 23, 2, 4); },
         " | DMFloatFPCAdderTree: Unsupported rounding type | opmath/hw_fpc_adder_tree"},
        {[] { DMFloatFPCIEEEAdderTree(8, 23, 2, -1); },
         " | DMFloatFPCIEEEAdderTree: Unsupported rounding type | opmath/hw_fpc_ieee_adder_tree"},
        {[] { DMFloatFPCDotProduct(8, 23, 3); },
         "count %2 == 0 | Number of inputs must be even | opmath/hw_fpc_dot_product"},
        {[] { DMFloatFPCDotProduct(8, 23, -1); },
         "count %2 == 0 | Number of inputs must be even | opmath/hw_fpc_dot_product"},
        {[] { DMFloatFPCIEEEDotProduct(8, 23, 5, 9); },
         "count %2 == 0 | Number of inputs must be even | opmath/hw_fpc_ieee_dot_product"},
        {[] { DMFloatFPCDotProduct(8, 23, 0); },
         "count >= 2 | DMFloatFPCDotProduct: at least two inputs are needed | opmath/hw_fpc_dot_product"},
        {[] { DMFloatFPCIEEEDotProduct(8, 23, -2); },
         "count >= 2 | DMFloatFPCIEEEDotProduct: at least two inputs are needed | opmath/hw_fpc_ieee_dot_product"},
        {[] { DMFloatFPCDotProduct(8, 23, 2, 5); },
         " | DMFloatFPCDotProduct: Unsupported rounding type | opmath/hw_fpc_dot_product"},
        {[] { DMFloatFPCIEEEDotProduct(8, 23, 4, -1); },
         " | DMFloatFPCIEEEDotProduct: Unsupported rounding type | opmath/hw_fpc_ieee_dot_product"},
        {[] { DMFloatFPCAdderTree(8, 23, 2, 3, 0); }, "accepted"},
        {[] { DMFloatFPCIEEEDotProduct(8, 23, 2, 0); }, "accepted"},
    };
    for (const Case& c : cases) EXPECT_EQ(failureOf(c.make), c.expected);

    // An operand port of other widths than input 0, before any port is
    // taken over; input 0 of another format keeps the constructor's widths.
    const std::string widths =
        "mathFU->getInPort(i).getWE() == (int)m_wE && mathFU->getInPort(i).getWF() == (int)m_wF |  | ";
    const char* sources[] = {"opmath/hw_fpc_adder_tree", "opmath/hw_fpc_ieee_adder_tree", "opmath/hw_fpc_dot_product",
                             "opmath/hw_fpc_ieee_dot_product"};
    for (int g = 0; g < 4; ++g) {
        const Config c{g >= 2, g % 2 == 1 ? Form::IEEE : Form::Explicit, 2, 0, 4};
        for (int bad = 1; bad < inputCount(c); ++bad) {
            GeneratorUnit u(generatorOf(c, kSingle), kSingle, inputCount(c));
            u.unit->getInPort(bad).setIEEE(8, 24);
            EXPECT_EQ(failureOf([&] { u.elaborate(); }), widths + sources[g]) << g << " port " << bad;
            EXPECT_NE(u.unit->getInPort(0).getNet(), nullptr) << g;
        }
        GeneratorUnit fplib(generatorOf(c, kSingle), kHalf, inputCount(c), GeneratorUnit::Port::FPLib);
        EXPECT_EQ(failureOf([&] { fplib.elaborate(); }), widths + sources[g]) << g << " FPLib";
    }
}

TEST(FPCTreeGenerators, DefaultsCountsAndIdentities) {
    const DMFloatFPCAdderTree a;
    const DMFloatFPCIEEEAdderTree b(8, 23, 7);
    const DMFloatFPCDotProduct c(8, 23, 6);
    const DMFloatFPCIEEEDotProduct d;
    EXPECT_EQ(a.countInputs(), 3);
    EXPECT_EQ(b.countInputs(), 8);
    EXPECT_EQ(c.countInputs(), 7);
    EXPECT_EQ(d.countInputs(), 3);
    const DecomposeMathFunc* all[] = {&a, &b, &c, &d};
    const int ids[] = {DMFloatFPCAdderTree::getClassId(), DMFloatFPCIEEEAdderTree::getClassId(),
                       DMFloatFPCDotProduct::getClassId(), DMFloatFPCIEEEDotProduct::getClassId()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(all[i]->countOutputs(), 1);
        EXPECT_EQ(all[i]->getTypeId(), ids[i]);
        for (int j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
    }
}

// --- The reference models: the tree's pairs, rounding after every step, to
// nearest in the explicit forms whatever the mode given.

TEST(FPCTreeGenerators, ReferenceModelsRoundEveryStepOnTheTreesPairs) {
    const auto values = [](std::initializer_list<const char*> texts) { return optest::numValues(texts, 64); };
    struct Case {
        DecomposeMathFunc* g;
        std::vector<NumValue> in;
        mpfr_rnd_t mode;
        const char* expected;  // at 4 bits
    };
    DMFloatFPCAdderTree tree3(8, 23, 3), tree5(8, 23, 5);
    DMFloatFPCIEEEAdderTree ieeeTree3(8, 23, 3), ieeeTree5(8, 23, 5);
    DMFloatFPCDotProduct dot4(8, 23, 4);
    DMFloatFPCIEEEDotProduct ieeeDot4(8, 23, 4);
    const Case cases[] = {
        // (1 + 1/16) + 1/16: each sum a tie, to even; upward 1.125 then 1.25.
        {&tree3, values({"1", "0.0625", "0.0625"}), MPFR_RNDU, "1"},
        {&ieeeTree3, values({"1", "0.0625", "0.0625"}), MPFR_RNDU, "1.25"},
        {&ieeeTree3, values({"1", "0.0625", "0.0625"}), MPFR_RNDN, "1"},
        // ((x0 + x1) + (x2 + x3)) + x4: 1/16 + 1/16 is exact, its sum with
        // 2 + 0 rounds to 2, x4 = 1/8 is then lost too.
        {&tree5, values({"0.0625", "0.0625", "2", "0", "0.125"}), MPFR_RNDN, "2"},
        {&ieeeTree5, values({"0.0625", "0.0625", "2", "0", "0.125"}), MPFR_RNDU, "2.5"},
        // 1.0625 * 1 rounds to 1 first, then 1 + 1/16 is a tie.
        {&dot4, values({"1.0625", "1", "0.0625", "1"}), MPFR_RNDZ, "1"},
        {&ieeeDot4, values({"1.0625", "1", "0.0625", "1"}), MPFR_RNDU, "1.25"},
        {&ieeeDot4, values({"@Inf@", "0", "1", "1"}), MPFR_RNDN, "@NaN@"},
    };
    for (const Case& c : cases) {
        std::vector<NumValue> out;
        c.g->Function(out, c.in, {4}, {c.mode});
        ASSERT_EQ(out.size(), 1u) << c.expected;
        EXPECT_EQ(mpfr_get_prec(out[0].mpfr()), 4);
        EXPECT_EQ(optest::valueMismatch(out[0], c.expected), "");
    }
}

}  // namespace
