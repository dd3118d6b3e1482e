// Signal operations against their definitions: every operation is built
// over random formats (widths 1 to 130, fractions from -8 to the width + 8,
// either sign), executed on edge-biased random patterns, and its result
// compared with a reference computed here on GMP rationals and integers
// from the operands' values, apart from the cells.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

#include "netlist_support.h"
#include "unitcore/messages.h"
#include "unitcore/signalops.h"

namespace {

using uctest::fixedOf;
using uctest::Mpfr;
using uctest::Mpq;
using uctest::Mpz;
using uctest::NetlistFixture;
using uctest::text;
using uctest::valueOf;

// The inputs of one built case and their values in the current cycle.
struct Inputs {
    std::vector<Signal*> signals;
    std::vector<Mpz> patterns;
    std::vector<std::unique_ptr<Mpq>> values;

    Signal* add(NetlistFixture& fx, const Type* type) {
        signals.push_back(fx.input(type, "x" + std::to_string(signals.size())));
        patterns.emplace_back();
        values.push_back(std::make_unique<Mpq>());
        return signals.back();
    }
    mpz_srcptr pattern(size_t i) const { return patterns[i].value; }
    mpq_srcptr value(size_t i) const { return values[i]->value; }
    // The pattern read as an integer, in two's complement when signed.
    Mpz integer(size_t i) const {
        Mpz v;
        mpz_set(v.value, pattern(i));
        const FixedPoint& f = fixedOf(signals[i]);
        if (f.sign() && mpz_tstbit(v.value, static_cast<mp_bitcnt_t>(f.width() - 1))) {
            Mpz span;
            mpz_setbit(span.value, static_cast<mp_bitcnt_t>(f.width()));
            mpz_sub(v.value, v.value, span.value);
        }
        return v;
    }
    unsigned long small(size_t i) const { return mpz_get_ui(pattern(i)); }
};

// The expected result pattern; false when the reference value does not fit
// the result's format.
using Expect = std::function<bool(const Inputs&, mpz_ptr)>;

struct Built {
    Signal* result;
    Expect expect;
};

using Builder = std::function<Built(NetlistFixture&, Inputs&, std::mt19937_64&)>;

// The pattern of value v in format f; false when v is off its grid or range.
bool patternOf(mpz_ptr out, mpq_srcptr v, const FixedPoint& f) {
    Mpq scaled;
    if (f.fraction() >= 0)
        mpq_mul_2exp(scaled.value, v, static_cast<mp_bitcnt_t>(f.fraction()));
    else
        mpq_div_2exp(scaled.value, v, static_cast<mp_bitcnt_t>(-f.fraction()));
    if (mpz_cmp_ui(mpq_denref(scaled.value), 1) != 0) return false;
    Mpz low, high;
    mpz_setbit(high.value, static_cast<mp_bitcnt_t>(f.sign() ? f.width() - 1 : f.width()));
    if (f.sign()) mpz_neg(low.value, high.value);
    mpz_sub_ui(high.value, high.value, 1);
    mpz_srcptr n = mpq_numref(scaled.value);
    if (mpz_cmp(n, low.value) < 0 || mpz_cmp(n, high.value) > 0) return false;
    mpz_fdiv_r_2exp(out, n, static_cast<mp_bitcnt_t>(f.width()));
    return true;
}

// An expectation by value in the result's format.
Expect byValue(const Signal* result, std::function<void(const Inputs&, mpq_ptr)> value) {
    const FixedPoint* format = &fixedOf(result);
    return [format, value](const Inputs& ops, mpz_ptr out) {
        Mpq v;
        value(ops, v.value);
        return patternOf(out, v.value, *format);
    };
}

// An expectation by pattern: the integer `value` gives modulo 2^w.
Expect byPattern(const Signal* result, std::function<void(const Inputs&, mpz_ptr)> value) {
    const int w = result->width();
    return [w, value](const Inputs& ops, mpz_ptr out) {
        value(ops, out);
        mpz_fdiv_r_2exp(out, out, static_cast<mp_bitcnt_t>(w));
        return true;
    };
}

void floorTimes2(mpz_ptr out, mpq_srcptr v, long e) {  // floor(v * 2^e)
    Mpq scaled;
    if (e >= 0)
        mpq_mul_2exp(scaled.value, v, static_cast<mp_bitcnt_t>(e));
    else
        mpq_div_2exp(scaled.value, v, static_cast<mp_bitcnt_t>(-e));
    mpz_fdiv_q(out, mpq_numref(scaled.value), mpq_denref(scaled.value));
}

void setPow2(mpq_ptr out, long e) {
    mpq_set_ui(out, 1, 1);
    if (e >= 0)
        mpq_mul_2exp(out, out, static_cast<mp_bitcnt_t>(e));
    else
        mpq_div_2exp(out, out, static_cast<mp_bitcnt_t>(-e));
}

int randomIn(std::mt19937_64& rng, int low, int high) {
    return low + static_cast<int>(rng() % static_cast<unsigned>(high - low + 1));
}

// Builds `trials` cases over random formats and checks each on `cycles`
// input patterns.
void check(const char* op, int operands, const Builder& build, int trials = 120, int cycles = 6) {
    std::mt19937_64 rng(std::hash<std::string>()(op));
    testsupport::RandomOperands random(std::hash<std::string>()(op) + 1);
    int failures = 0;
    for (int trial = 0; trial < trials && failures < 5; ++trial) {
        NetlistFixture fx;
        Inputs in;
        for (int i = 0; i < operands; ++i) in.add(fx, uctest::randomFormat(rng));
        const Built built = build(fx, in, rng);
        fx.model.Reset();
        for (int cycle = 0; cycle < cycles && failures < 5; ++cycle) {
            for (size_t i = 0; i < in.signals.size(); ++i) {
                uctest::randomPattern(random, in.patterns[i].value, in.signals[i]->width());
                valueOf(in.values[i]->value, in.pattern(i), fixedOf(in.signals[i]));
                fx.set(in.signals[i], in.pattern(i));
            }
            fx.model.Execute();
            Mpz got, expected;
            fx.get(built.result, got.value);
            const bool fits = built.expect(in, expected.value);
            if (fits && mpz_cmp(got.value, expected.value) == 0) continue;
            ++failures;
            std::ostringstream os;
            os << op << ": result " << text(fixedOf(built.result));
            for (size_t i = 0; i < in.signals.size(); ++i)
                os << "\n  x" << i << " " << text(fixedOf(in.signals[i])) << " = " << testsupport::hexOf(in.pattern(i));
            if (fits)
                os << "\n  got " << testsupport::hexOf(got.value) << ", expected "
                   << testsupport::hexOf(expected.value);
            else
                os << "\n  the exact result does not fit the result format";
            ADD_FAILURE() << os.str();
        }
    }
}

const FixedPoint* randomControl(std::mt19937_64& rng, int maxWidth) { return Unsigned(randomIn(rng, 1, maxWidth)); }

}  // namespace

TEST(SignalOps, SumsAndDifferencesAreExact) {
    check("add", 2, [](NetlistFixture&, Inputs& in, std::mt19937_64&) {
        Signal* r = add(in.signals[0], in.signals[1]);
        return Built{r, byValue(r, [](const Inputs& ops, mpq_ptr v) { mpq_add(v, ops.value(0), ops.value(1)); })};
    });
    check("add3", 3, [](NetlistFixture&, Inputs& in, std::mt19937_64&) {
        Signal* r = add({in.signals[0], in.signals[1], in.signals[2]});
        return Built{r, byValue(r, [](const Inputs& ops, mpq_ptr v) {
                         mpq_add(v, ops.value(0), ops.value(1));
                         mpq_add(v, v, ops.value(2));
                     })};
    });
    check("sub", 2, [](NetlistFixture&, Inputs& in, std::mt19937_64&) {
        Signal* r = sub(in.signals[0], in.signals[1]);
        EXPECT_TRUE(r->fxp()->sign());
        return Built{r, byValue(r, [](const Inputs& ops, mpq_ptr v) { mpq_sub(v, ops.value(0), ops.value(1)); })};
    });
    check("addSub", 2, [](NetlistFixture& fx, Inputs& in, std::mt19937_64&) {
        Signal* c = in.add(fx, Unsigned(1));
        Signal* r = addSub(in.signals[0], in.signals[1], c);
        return Built{r, byValue(r, [](const Inputs& ops, mpq_ptr v) {
                         if (ops.small(2))
                             mpq_add(v, ops.value(0), ops.value(1));
                         else
                             mpq_sub(v, ops.value(0), ops.value(1));
                     })};
    });
    check("addWithCarryAndReset", 2, [](NetlistFixture& fx, Inputs& in, std::mt19937_64&) {
        Signal* carry = in.add(fx, Unsigned(1));
        Signal* reset = in.add(fx, Unsigned(1));
        Signal* r = addWithCarryAndReset(in.signals[0], in.signals[1], carry, reset);
        const int f = r->fxp()->fraction();
        return Built{r, byValue(r, [f](const Inputs& ops, mpq_ptr v) {
                         mpq_set_ui(v, 0, 1);
                         if (ops.small(3)) return;
                         mpq_add(v, ops.value(0), ops.value(1));
                         if (ops.small(2)) {
                             Mpq unit;
                             setPow2(unit.value, -f);
                             mpq_add(v, v, unit.value);
                         }
                     })};
    });
}

TEST(SignalOps, ProductsAreExactOrTruncatedToTheirTopBits) {
    check("mult", 2, [](NetlistFixture&, Inputs& in, std::mt19937_64&) {
        Signal* r = mult(in.signals[0], in.signals[1]);
        return Built{r, byValue(r, [](const Inputs& ops, mpq_ptr v) { mpq_mul(v, ops.value(0), ops.value(1)); })};
    });
    check("truncMult", 2, [](NetlistFixture&, Inputs& in, std::mt19937_64& rng) {
        const FixedPoint& a = fixedOf(in.signals[0]);
        const FixedPoint& b = fixedOf(in.signals[1]);
        const int k = randomIn(rng, 1, a.width() + b.width());
        Signal* r = truncMult(in.signals[0], in.signals[1], k);
        // The top k bits of the exact product.
        const int f = a.fraction() + b.fraction() - (a.width() + b.width() - k);
        EXPECT_EQ(k, r->width());
        EXPECT_EQ(f, r->fxp()->fraction());
        return Built{r, byPattern(r, [f](const Inputs& ops, mpz_ptr out) {
                         Mpq p;
                         mpq_mul(p.value, ops.value(0), ops.value(1));
                         floorTimes2(out, p.value, f);
                     })};
    });
    check("fxpCstMult", 1, [](NetlistFixture&, Inputs& in, std::mt19937_64& rng) {
        const FixedPoint& x = fixedOf(in.signals[0]);
        auto c = std::make_shared<Mpfr>(randomIn(rng, 1, 100));
        Mpz m;
        testsupport::RandomOperands digits(rng());
        digits.signedOperand(m.value, static_cast<unsigned>(mpfr_get_prec(c->value)));
        mpfr_set_z_2exp(c->value, m.value, randomIn(rng, -40, 20), MPFR_RNDZ);
        const int n = randomIn(rng, 1, 90);
        Signal* r = fxpCstMult(in.signals[0], c->value, n);
        // The integer bits hold max |x| * |c|, and a sign bit when the result can be negative.
        Mpq bound, cq;
        mpfr_get_q(cq.value, c->value);
        mpq_abs(cq.value, cq.value);
        Mpz extreme;
        mpz_setbit(extreme.value, static_cast<mp_bitcnt_t>(x.sign() ? x.width() - 1 : x.width()));
        if (!x.sign()) mpz_sub_ui(extreme.value, extreme.value, 1);
        mpq_set_z(bound.value, extreme.value);
        Mpq ulpX;
        setPow2(ulpX.value, -x.fraction());
        mpq_mul(bound.value, bound.value, ulpX.value);
        mpq_mul(bound.value, bound.value, cq.value);
        Mpz ceiling;
        mpz_cdiv_q(ceiling.value, mpq_numref(bound.value), mpq_denref(bound.value));
        const bool isSigned = x.sign() || mpfr_sgn(c->value) < 0;
        const int intBits =
            (mpz_sgn(ceiling.value) == 0 ? 0 : static_cast<int>(mpz_sizeinbase(ceiling.value, 2))) + (isSigned ? 1 : 0);
        EXPECT_EQ(n, r->width());
        EXPECT_EQ(n - intBits, r->fxp()->fraction());
        EXPECT_EQ(isSigned, r->fxp()->sign());
        const int f = r->fxp()->fraction();
        return Built{r, byPattern(r, [c, f](const Inputs& ops, mpz_ptr out) {
                         Mpq p;
                         mpfr_get_q(p.value, c->value);
                         mpq_mul(p.value, p.value, ops.value(0));
                         floorTimes2(out, p.value, f);
                     })};
    });
    check("multNormNoLeadOne", 1, [](NetlistFixture& fx, Inputs& in, std::mt19937_64& rng) {
        // p = t u x with u = 1 when t is 0: a value in [1, 4) with the
        // fraction bits of x.
        Signal* t = in.add(fx, Unsigned(1));
        Signal* b = in.add(fx, Unsigned(1));
        Signal* u = Or(inv(t), b);
        Signal* x = reinterpret(in.signals[0], Unsigned(in.signals[0]->width()));
        const int w = x->width();
        Signal* p = conc(t, u, x, "p", FixedPoint::get(w + 2, w, false));
        const int n = randomIn(rng, 1, w + 4);
        Signal* r = multNormNoLeadOne(p, n);
        return Built{r, byPattern(r, [w, n](const Inputs& ops, mpz_ptr out) {
                         // The bits below the leading one: (p - 2) / 2 for p >= 2, else p - 1.
                         Mpq q;
                         mpq_set_z(q.value, ops.pattern(0));
                         mpq_div_2exp(q.value, q.value, static_cast<mp_bitcnt_t>(w));
                         if (ops.small(1)) {
                             Mpq lead;
                             mpq_set_ui(lead.value, ops.small(2), 1);
                             mpq_add(q.value, q.value, lead.value);
                             mpq_div_2exp(q.value, q.value, 1);
                         }
                         floorTimes2(out, q.value, n);
                     })};
    });
}

TEST(SignalOps, ComparisonsAndExtremesAreExactAndSignAware) {
    using Compare = Signal* (*)(Signal*, Signal*, Signal*, const std::string&);
    const struct {
        const char* name;
        Compare op;
        std::function<bool(int)> holds;  // on the sign of a - b
    } rows[] = {
        {"compareEQ", compareEQ, [](int c) { return c == 0; }},
        {"compareNE", compareNE, [](int c) { return c != 0; }},
        {"compareLT", compareLT, [](int c) { return c < 0; }},
        {"compareLTE", compareLTE, [](int c) { return c <= 0; }},
        {"compareGT", compareGT, [](int c) { return c > 0; }},
        {"compareGTE", compareGTE, [](int c) { return c >= 0; }},
    };
    for (const auto& row : rows) {
        check(row.name, 2, [&row](NetlistFixture&, Inputs& in, std::mt19937_64& rng) {
            // Equal values are rare among random patterns: half the cases
            // compare an operand with a copy of itself in a wider format.
            const bool copy = rng() % 2;
            const FixedPoint& a = fixedOf(in.signals[0]);
            Signal* b =
                copy ? rangeS(in.signals[0], FixedPoint::get(a.width() + 3, a.fraction() + 1, true)) : in.signals[1];
            Signal* r = row.op(in.signals[0], b, nullptr, "");
            return Built{r, byPattern(r, [&row, copy](const Inputs& ops, mpz_ptr out) {
                             mpz_set_ui(out, row.holds(copy ? 0 : mpq_cmp(ops.value(0), ops.value(1))));
                         })};
        });
    }
    check("Min", 2, [](NetlistFixture&, Inputs& in, std::mt19937_64&) {
        Signal* r = Min(in.signals[0], in.signals[1]);
        return Built{r, byValue(r, [](const Inputs& ops, mpq_ptr v) {
                         mpq_set(v, mpq_cmp(ops.value(0), ops.value(1)) <= 0 ? ops.value(0) : ops.value(1));
                     })};
    });
    check("Max", 2, [](NetlistFixture&, Inputs& in, std::mt19937_64&) {
        Signal* r = Max(in.signals[0], in.signals[1]);
        return Built{r, byValue(r, [](const Inputs& ops, mpq_ptr v) {
                         mpq_set(v, mpq_cmp(ops.value(0), ops.value(1)) >= 0 ? ops.value(0) : ops.value(1));
                     })};
    });
}

TEST(SignalOps, MultiplexersSelectByValueAndGiveZeroBeyondTheirInputs) {
    check("mux", 2, [](NetlistFixture& fx, Inputs& in, std::mt19937_64& rng) {
        Signal* select = in.add(fx, randomControl(rng, 2));
        Signal* r = mux(in.signals[0], in.signals[1], select);
        return Built{r, byValue(r, [](const Inputs& ops, mpq_ptr v) {
                         const unsigned long s = ops.small(2);
                         mpq_set(v, s < 2 ? ops.value(s) : Mpq().value);
                     })};
    });
    check("muxList", 0, [](NetlistFixture& fx, Inputs& in, std::mt19937_64& rng) {
        const int n = randomIn(rng, 1, 6);
        const FixedPoint* shared = uctest::randomFormat(rng);
        std::vector<Signal*> data;
        for (int i = 0; i < n; ++i) data.push_back(in.add(fx, rng() % 3 ? shared : uctest::randomFormat(rng)));
        Signal* select = in.add(fx, randomControl(rng, 3));
        Signal* r = mux(data, select);
        return Built{r, byValue(r, [n](const Inputs& ops, mpq_ptr v) {
                         const unsigned long s = ops.small(static_cast<size_t>(n));
                         mpq_set(v, s < static_cast<unsigned long>(n) ? ops.value(s) : Mpq().value);
                     })};
    });
}

TEST(SignalOps, TablesGiveTheirEntriesAndZeroBeyond) {
    check("table", 0, [](NetlistFixture& fx, Inputs& in, std::mt19937_64& rng) {
        Signal* address = in.add(fx, randomControl(rng, 5));
        const FixedPoint* format = uctest::randomFormat(rng);
        auto entries = std::make_shared<std::vector<SINT>>();
        for (int i = randomIn(rng, 0, 40); i > 0; --i) entries->push_back(static_cast<SINT>(rng()));
        Signal* r = table(address, *entries, format);
        return Built{r, byPattern(r, [entries](const Inputs& ops, mpz_ptr out) {
                         const unsigned long a = ops.small(0);
                         mpz_set_si(out, a < entries->size() ? (*entries)[a] : 0);
                     })};
    });
    check("tableOfMPFR", 0, [](NetlistFixture& fx, Inputs& in, std::mt19937_64& rng) {
        Signal* address = in.add(fx, randomControl(rng, 4));
        const FixedPoint* format = uctest::randomFormat(rng, 60);
        // Entries within the format's range: patterns plus a random part of one unit.
        auto entries = std::make_shared<std::vector<simulation::MPFR>>();
        auto expected = std::make_shared<std::vector<Mpz>>();
        testsupport::RandomOperands random(rng());
        for (int i = randomIn(rng, 1, 12); i > 0; --i) {
            Mpz pattern;
            uctest::randomPattern(random, pattern.value, format->width());
            Mpq v;
            valueOf(v.value, pattern.value, *format);
            Mpq part, unit;
            setPow2(unit.value, -format->fraction());
            // Exactly half a unit sometimes, so ties show.
            mpq_set_si(part.value, rng() % 4 == 0 ? 1 : static_cast<long>(rng() % 19) - 9, rng() % 4 == 0 ? 2 : 20);
            mpq_mul(part.value, part.value, unit.value);
            mpq_add(v.value, v.value, part.value);
            simulation::MPFR& e = entries->emplace_back(200);
            mpfr_set_q(e, v.value, MPFR_RNDN);
            mpfr_get_q(v.value, e);  // the entry's exact value
            // Nearest, ties to even.
            Mpq scaled;
            mpq_div(scaled.value, v.value, unit.value);
            Mpz n2, rounded;
            mpz_mul_2exp(n2.value, mpq_numref(scaled.value), 1);
            mpz_add(n2.value, n2.value, mpq_denref(scaled.value));
            mpz_mul_2exp(rounded.value, mpq_denref(scaled.value), 1);
            mpz_fdiv_q(n2.value, n2.value, rounded.value);  // floor(x + 1/2)
            Mpq back;
            mpq_set_z(back.value, n2.value);
            mpq_sub(back.value, back.value, scaled.value);
            if (mpq_cmp_si(back.value, 1, 2) == 0 && mpz_odd_p(n2.value)) mpz_sub_ui(n2.value, n2.value, 1);
            Mpz low, high;
            mpz_setbit(high.value, static_cast<mp_bitcnt_t>(format->sign() ? format->width() - 1 : format->width()));
            if (format->sign()) mpz_neg(low.value, high.value);
            if (mpz_cmp(n2.value, low.value) < 0 || mpz_cmp(n2.value, high.value) >= 0) {
                entries->pop_back();  // rounds out of range
                continue;
            }
            mpz_fdiv_r_2exp(n2.value, n2.value, static_cast<mp_bitcnt_t>(format->width()));
            expected->push_back(std::move(n2));
        }
        Signal* r = table(address, *entries, format);
        return Built{r, byPattern(r, [expected](const Inputs& ops, mpz_ptr out) {
                         const unsigned long a = ops.small(0);
                         mpz_set(out, a < expected->size() ? (*expected)[a].value : Mpz().value);
                     })};
    });
    check("muxSelectEnc", 0, [](NetlistFixture& fx, Inputs& in, std::mt19937_64& rng) {
        Signal* select = in.add(fx, randomControl(rng, 4));
        auto numbers = std::make_shared<std::vector<long>>();
        std::string textNumbers;
        for (int i = randomIn(rng, 1, 16); i > 0; --i) {
            numbers->push_back(static_cast<long>(rng() % 9));
            textNumbers += " " + std::to_string(numbers->back());
        }
        Signal* r = muxSelectEnc(select, textNumbers);
        return Built{r, byPattern(r, [numbers](const Inputs& ops, mpz_ptr out) {
                         const unsigned long s = ops.small(0);
                         mpz_set_si(out, s < numbers->size() ? (*numbers)[s] : 0);
                     })};
    });
}

TEST(SignalOps, BitwiseOperationsExtendEachOperandByItsOwnSign) {
    using Two = Signal* (*)(Signal*, Signal*, Signal*, const std::string&, bool);
    using Many = Signal* (*)(const std::vector<Signal*>&, Signal*, const std::string&, bool);
    const struct {
        const char* name;
        Two two;
        Many many;
        void (*op)(mpz_ptr, mpz_srcptr, mpz_srcptr);
        bool inverted;
    } rows[] = {
        {"And", And, And, mpz_and, false},   {"Or", Or, Or, mpz_ior, false},   {"Xor", Xor, Xor, mpz_xor, false},
        {"Nand", Nand, Nand, mpz_and, true}, {"Nor", Nor, Nor, mpz_ior, true}, {"Xnor", Xnor, nullptr, mpz_xor, true},
    };
    for (const auto& row : rows) {
        for (int operands = 2; operands <= 3; ++operands) {
            if (operands == 3 && !row.many) continue;
            check(row.name, operands, [&row, operands](NetlistFixture&, Inputs& in, std::mt19937_64&) {
                Signal* r = operands == 2 ? row.two(in.signals[0], in.signals[1], nullptr, "", false)
                                          : row.many(in.signals, nullptr, "", false);
                return Built{r, byPattern(r, [&row, operands](const Inputs& ops, mpz_ptr out) {
                                 mpz_set(out, ops.integer(0).value);
                                 for (int i = 1; i < operands; ++i)
                                     row.op(out, out, ops.integer(static_cast<size_t>(i)).value);
                                 if (row.inverted) mpz_com(out, out);
                             })};
            });
        }
    }
    check("inv", 1, [](NetlistFixture&, Inputs& in, std::mt19937_64&) {
        Signal* r = inv(in.signals[0]);
        return Built{r, byPattern(r, [](const Inputs& ops, mpz_ptr out) { mpz_com(out, ops.pattern(0)); })};
    });
    check("rev", 1, [](NetlistFixture&, Inputs& in, std::mt19937_64&) {
        Signal* r = rev(in.signals[0]);
        const int w = r->width();
        return Built{r, byPattern(r, [w](const Inputs& ops, mpz_ptr out) {
                         mpz_set_ui(out, 0);
                         for (int k = 0; k < w; ++k)
                             if (mpz_tstbit(ops.pattern(0), static_cast<mp_bitcnt_t>(k)))
                                 mpz_setbit(out, static_cast<mp_bitcnt_t>(w - 1 - k));
                     })};
    });
    const struct {
        const char* name;
        Signal* (*op)(Signal*, Signal*, const std::string&);
        int (*holds)(mpz_srcptr, int);
    } reductions[] = {
        {"AndR", AndR, [](mpz_srcptr p, int w) { return int(mpz_popcount(p) == static_cast<mp_bitcnt_t>(w)); }},
        {"OrR", OrR, [](mpz_srcptr p, int) { return int(mpz_sgn(p) != 0); }},
        {"NOrR", NOrR, [](mpz_srcptr p, int) { return int(mpz_sgn(p) == 0); }},
    };
    for (const auto& row : reductions) {
        check(row.name, 1, [&row](NetlistFixture&, Inputs& in, std::mt19937_64&) {
            Signal* r = row.op(in.signals[0], nullptr, "");
            const int w = in.signals[0]->width();
            return Built{r, byPattern(r, [&row, w](const Inputs& ops, mpz_ptr out) {
                             mpz_set_ui(out, static_cast<unsigned long>(row.holds(ops.pattern(0), w)));
                         })};
        });
    }
}

TEST(SignalOps, SlicesReadBitsWithSignExtensionAboveAndZerosBelow) {
    check("range", 1, [](NetlistFixture&, Inputs& in, std::mt19937_64& rng) {
        const int w = in.signals[0]->width();
        const int lo = randomIn(rng, -10, w + 10);
        const int hi = randomIn(rng, lo, lo + 70);
        Signal* r = range(in.signals[0], hi, lo);
        return Built{r, byPattern(r, [lo](const Inputs& ops, mpz_ptr out) {
                         Mpq x;
                         mpq_set_z(x.value, ops.integer(0).value);
                         floorTimes2(out, x.value, -lo);
                     })};
    });
    check("rangeS", 1, [](NetlistFixture&, Inputs& in, std::mt19937_64& rng) {
        const FixedPoint* format = uctest::randomFormat(rng);
        Signal* r = rangeS(in.signals[0], format);
        // The value cut onto the format's grid, wrapped into its width.
        return Built{r, byPattern(r, [format](const Inputs& ops, mpz_ptr out) {
                         floorTimes2(out, ops.value(0), format->fraction());
                     })};
    });
    check("topRange", 1, [](NetlistFixture&, Inputs& in, std::mt19937_64& rng) {
        const FixedPoint& x = fixedOf(in.signals[0]);
        const int n = randomIn(rng, 1, x.width() + 5);
        Signal* r = rng() % 2 ? topRange(in.signals[0], n) : topRangeS(in.signals[0], n);
        EXPECT_EQ(*FixedPoint::get(n, x.fraction() - (x.width() - n), x.sign()), *r->fxp());
        return Built{r, byValue(r, [n, &x](const Inputs& ops, mpq_ptr v) {
                         // The value without the bits below the top n.
                         Mpz kept;
                         floorTimes2(kept.value, ops.value(0), x.fraction() - (x.width() - n));
                         mpq_set_z(v, kept.value);
                         Mpq unit;
                         setPow2(unit.value, -(x.fraction() - (x.width() - n)));
                         mpq_mul(v, v, unit.value);
                     })};
    });
    check("bottomRangeS", 1, [](NetlistFixture&, Inputs& in, std::mt19937_64& rng) {
        const int n = randomIn(rng, 1, in.signals[0]->width() + 5);
        Signal* r = bottomRangeS(in.signals[0], n);
        return Built{r, byPattern(r, [](const Inputs& ops, mpz_ptr out) { mpz_set(out, ops.integer(0).value); })};
    });
    check("truncateToLSB", 1, [](NetlistFixture&, Inputs& in, std::mt19937_64& rng) {
        const FixedPoint& x = fixedOf(in.signals[0]);
        // Keep at least one bit.
        const int p = randomIn(rng, -x.fraction() - 6, x.intBits() - 1);
        Signal* r = truncateToLSB(in.signals[0], p);
        return Built{r, byValue(r, [p](const Inputs& ops, mpq_ptr v) {
                         Mpz kept;
                         floorTimes2(kept.value, ops.value(0), -p);
                         mpq_set_z(v, kept.value);
                         Mpq unit;
                         setPow2(unit.value, p);
                         mpq_mul(v, v, unit.value);
                     })};
    });
    check("of", 1, [](NetlistFixture&, Inputs& in, std::mt19937_64& rng) {
        const int i = randomIn(rng, -3, in.signals[0]->width() + 3);
        Signal* r = of(in.signals[0], i);
        return Built{r, byPattern(r, [i](const Inputs& ops, mpz_ptr out) {
                         mpz_set_ui(out, i >= 0 && mpz_tstbit(ops.integer(0).value, static_cast<mp_bitcnt_t>(i)));
                     })};
    });
    check("msbAndLsb", 1, [](NetlistFixture&, Inputs& in, std::mt19937_64& rng) {
        const int pick = static_cast<int>(rng() % 4);
        Signal* x = in.signals[0];
        Signal* r = pick == 0 ? msb(x) : pick == 1 ? msbU(x) : pick == 2 ? lsb(x) : lsbU(x);
        EXPECT_EQ(pick == 0, r->fxp()->sign());
        const int bit = pick < 2 ? x->width() - 1 : 0;
        return Built{r, byPattern(r, [bit](const Inputs& ops, mpz_ptr out) {
                         mpz_set_ui(out, mpz_tstbit(ops.pattern(0), static_cast<mp_bitcnt_t>(bit)));
                     })};
    });
}

TEST(SignalOps, PackingPlacesTheFirstOperandOnTopAndTheFirstListElementAtTheBottom) {
    check("conc", 4, [](NetlistFixture&, Inputs& in, std::mt19937_64& rng) {
        const int parts = randomIn(rng, 2, 4);
        std::vector<Signal*> s = in.signals;
        Signal* r = parts == 2 ? conc(s[0], s[1]) : parts == 3 ? conc(s[0], s[1], s[2]) : conc(s[0], s[1], s[2], s[3]);
        return Built{r, byPattern(r, [parts, s](const Inputs& ops, mpz_ptr out) {
                         mpz_set_ui(out, 0);
                         for (int i = 0; i < parts; ++i) {
                             mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(s[static_cast<size_t>(i)]->width()));
                             mpz_ior(out, out, ops.pattern(static_cast<size_t>(i)));
                         }
                     })};
    });
    check("concList", 3, [](NetlistFixture&, Inputs& in, std::mt19937_64&) {
        std::vector<Signal*> s = in.signals;
        Signal* r = conc(s);
        return Built{r, byPattern(r, [s](const Inputs& ops, mpz_ptr out) {
                         mpz_set_ui(out, 0);
                         for (size_t i = s.size(); i-- > 0;) {
                             mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(s[i]->width()));
                             mpz_ior(out, out, ops.pattern(i));
                         }
                     })};
    });
    check("addLeadingOne", 1, [](NetlistFixture&, Inputs& in, std::mt19937_64&) {
        Signal* r = addLeadingOne(in.signals[0]);
        const int w = in.signals[0]->width();
        return Built{r, byPattern(r, [w](const Inputs& ops, mpz_ptr out) {
                         mpz_set(out, ops.pattern(0));
                         mpz_setbit(out, static_cast<mp_bitcnt_t>(w));
                     })};
    });
    check("fracPadSignExtend2C", 1, [](NetlistFixture& fx, Inputs& in, std::mt19937_64&) {
        Signal* sign = in.add(fx, Unsigned(1));
        Signal* r = fracPadSignExtend2C(in.signals[0], sign);
        const FixedPoint& f = fixedOf(in.signals[0]);
        return Built{r, byValue(r, [&f](const Inputs& ops, mpq_ptr v) {
                         // +-(1 above the pattern's top bit, then the pattern).
                         Mpz m;
                         mpz_set(m.value, ops.pattern(0));
                         mpz_setbit(m.value, static_cast<mp_bitcnt_t>(f.width()));
                         if (ops.small(1)) mpz_neg(m.value, m.value);
                         mpq_set_z(v, m.value);
                         Mpq unit;
                         setPow2(unit.value, -f.fraction());
                         mpq_mul(v, v, unit.value);
                     })};
    });
}

TEST(SignalOps, ShiftsUseTheFullAmount) {
    check("lzc", 1, [](NetlistFixture&, Inputs& in, std::mt19937_64&) {
        Signal* r = lzc(in.signals[0]);
        const int w = in.signals[0]->width();
        return Built{r, byPattern(r, [w](const Inputs& ops, mpz_ptr out) {
                         int zeros = 0;
                         while (zeros < w && !mpz_tstbit(ops.pattern(0), static_cast<mp_bitcnt_t>(w - 1 - zeros)))
                             ++zeros;
                         mpz_set_ui(out, static_cast<unsigned long>(zeros));
                     })};
    });
    check("lzcShifter", 1, [](NetlistFixture&, Inputs& in, std::mt19937_64&) {
        const std::pair<Signal*, Signal*> r = lzcShifter(in.signals[0]);
        const int w = in.signals[0]->width();
        return Built{r.first, byPattern(r.first, [w](const Inputs& ops, mpz_ptr out) {
                         mpz_set(out, ops.pattern(0));
                         if (mpz_sgn(out) != 0)
                             mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(w) - mpz_sizeinbase(out, 2));
                     })};
    });
    check("leftShift", 1, [](NetlistFixture& fx, Inputs& in, std::mt19937_64& rng) {
        Signal* amount = in.add(fx, randomControl(rng, 8));
        Signal* r = leftShift(in.signals[0], amount, in.signals[0]->width());
        return Built{
            r, byPattern(r, [](const Inputs& ops, mpz_ptr out) { mpz_mul_2exp(out, ops.pattern(0), ops.small(1)); })};
    });
    check("rightShift", 1, [](NetlistFixture& fx, Inputs& in, std::mt19937_64& rng) {
        Signal* amount = in.add(fx, randomControl(rng, 7));
        const int n = randomIn(rng, 0, 40);
        Signal* r = rightShift(in.signals[0], amount, n);
        const FixedPoint& rf = fixedOf(r);
        return Built{r, byValue(r, [&rf](const Inputs& ops, mpq_ptr v) {
                         // x * 2^-amount on the result's grid (floor).
                         Mpz kept;
                         Mpq shifted;
                         mpq_div_2exp(shifted.value, ops.value(0), ops.small(1));
                         floorTimes2(kept.value, shifted.value, rf.fraction());
                         mpq_set_z(v, kept.value);
                         Mpq unit;
                         setPow2(unit.value, -rf.fraction());
                         mpq_mul(v, v, unit.value);
                     })};
    });
    check("rightShiftNoSticky", 1, [](NetlistFixture& fx, Inputs& in, std::mt19937_64& rng) {
        Signal* amount = in.add(fx, randomControl(rng, 8));
        Signal* r = rightShiftNoSticky(in.signals[0], amount, in.signals[0]->width());
        return Built{r, byPattern(r, [](const Inputs& ops, mpz_ptr out) {
                         mpz_fdiv_q_2exp(out, ops.integer(0).value, ops.small(1));
                     })};
    });
    check("saturateShiftValue", 1, [](NetlistFixture&, Inputs& in, std::mt19937_64& rng) {
        const int limit = randomIn(rng, 0, 300);
        const bool report = rng() % 2;
        Signal* r =
            report ? saturateShiftValueReportSat(in.signals[0], limit)[0] : saturateShiftValue(in.signals[0], limit);
        return Built{r, byValue(r, [limit](const Inputs& ops, mpq_ptr v) {
                         // The integer part of v clamped to [0, limit].
                         Mpz whole;
                         floorTimes2(whole.value, ops.value(0), 0);
                         if (mpz_sgn(whole.value) < 0) mpz_set_ui(whole.value, 0);
                         if (mpz_cmp_si(whole.value, limit) > 0) mpz_set_si(whole.value, limit);
                         mpq_set_z(v, whole.value);
                     })};
    });
    check("saturateShiftValueReportSat", 1, [](NetlistFixture&, Inputs& in, std::mt19937_64& rng) {
        const int limit = randomIn(rng, 0, 300);
        Signal* flag = saturateShiftValueReportSat(in.signals[0], limit)[1];
        return Built{flag, byPattern(flag, [limit](const Inputs& ops, mpz_ptr out) {
                         mpz_set_ui(out, mpq_sgn(ops.value(0)) < 0 || mpq_cmp_si(ops.value(0), limit, 1) > 0);
                     })};
    });
}

TEST(SignalOps, ConstantsAreRawPatternsOrRoundedValues) {
    check("constant", 0, [](NetlistFixture& fx, Inputs&, std::mt19937_64& rng) {
        const FixedPoint* format = uctest::randomFormat(rng);
        const SINT raw = static_cast<SINT>(rng());
        Signal* r = constant(&fx.model, format, raw);
        return Built{r, byPattern(r, [raw](const Inputs&, mpz_ptr out) { mpz_set_si(out, raw); })};
    });
    check("ulp", 1, [](NetlistFixture&, Inputs& in, std::mt19937_64&) {
        Signal* r = ulp(in.signals[0]);
        const int f = fixedOf(in.signals[0]).fraction();
        return Built{r, byValue(r, [f](const Inputs&, mpq_ptr v) { setPow2(v, -f); })};
    });
    check("constantFXP", 0, [](NetlistFixture& fx, Inputs&, std::mt19937_64& rng) {
        Mpfr c(randomIn(rng, 1, 80));
        Mpz m;
        testsupport::RandomOperands digits(rng());
        digits.signedOperand(m.value, static_cast<unsigned>(mpfr_get_prec(c.value)));
        mpfr_set_z_2exp(c.value, m.value, randomIn(rng, -30, 30), MPFR_RNDZ);
        const int e = randomIn(rng, -40, 40);
        Signal* r = constantFXP(&fx.model, c.value, e);
        // The nearest multiple of 2^e, ties away from zero (mpfr_round), in
        // the fewest bits.
        Mpfr scaled(400), rounded(400);
        mpfr_mul_2si(scaled.value, c.value, -e, MPFR_RNDN);
        mpfr_round(rounded.value, scaled.value);
        auto n = std::make_shared<Mpz>();
        mpfr_get_z(n->value, rounded.value, MPFR_RNDN);
        const bool negative = mpz_sgn(n->value) < 0;
        int bits = 1;
        while (true) {
            Mpz low, high;
            mpz_setbit(high.value, static_cast<mp_bitcnt_t>(negative ? bits - 1 : bits));
            mpz_neg(low.value, high.value);
            if (mpz_cmp(n->value, negative ? low.value : Mpz().value) >= 0 && mpz_cmp(n->value, high.value) < 0) break;
            ++bits;
        }
        EXPECT_EQ(*FixedPoint::get(bits, -e, negative), *r->fxp());
        return Built{r, byPattern(r, [n](const Inputs&, mpz_ptr out) { mpz_set(out, n->value); })};
    });
}

// IEEE to FPLib: the class becomes the code (a subnormal a zero), the fields
// stay. FPLib to IEEE: zeros and infinities get their fields, a NaN its
// fraction with the top bit set, a normal value its fields as they are.
TEST(SignalOps, FloatingPointRecodingKeepsTheClassAndTheFields) {
    check("fpRecode", 0, [](NetlistFixture& fx, Inputs& in, std::mt19937_64& rng) {
        const int wE = randomIn(rng, 2, 8), wF = randomIn(rng, 1, 40);
        const bool toLib = rng() % 2;
        Signal* x = in.add(fx, toLib ? static_cast<const Type*>(FloatingPoint::get(wE, wF)) : FPLib::get(wE, wF));
        Signal* r =
            fpRecode(x, toLib ? static_cast<const FloatingPoint*>(FPLib::get(wE, wF)) : FloatingPoint::get(wE, wF));
        return Built{r, byPattern(r, [=](const Inputs& ops, mpz_ptr out) {
                         const auto bits = [&](int from, int count) {
                             Mpz field;
                             mpz_fdiv_q_2exp(field.value, ops.pattern(0), static_cast<mp_bitcnt_t>(from));
                             mpz_fdiv_r_2exp(field.value, field.value, static_cast<mp_bitcnt_t>(count));
                             return mpz_get_ui(field.value);
                         };
                         const unsigned long ones = (1UL << wE) - 1;
                         const unsigned long sign = bits(wE + wF, 1), code = bits(wE + wF + 1, 2);
                         unsigned long exponent = bits(wF, wE);
                         Mpz fraction;
                         mpz_fdiv_r_2exp(fraction.value, ops.pattern(0), static_cast<mp_bitcnt_t>(wF));
                         if (toLib) {
                             const bool fracZero = mpz_sgn(fraction.value) == 0;
                             const unsigned long c = exponent == 0 ? 0 : exponent < ones ? 1 : fracZero ? 2 : 3;
                             mpz_fdiv_r_2exp(out, ops.pattern(0), static_cast<mp_bitcnt_t>(wE + wF + 1));
                             Mpz high;
                             mpz_set_ui(high.value, c);
                             mpz_mul_2exp(high.value, high.value, static_cast<mp_bitcnt_t>(wE + wF + 1));
                             mpz_ior(out, out, high.value);
                             return;
                         }
                         if (code == 0 || code == 2) mpz_set_ui(fraction.value, 0);
                         if (code == 3) mpz_setbit(fraction.value, static_cast<mp_bitcnt_t>(wF - 1));
                         if (code == 0) exponent = 0;
                         if (code >= 2) exponent = ones;
                         mpz_set_ui(out, sign << wE | exponent);
                         mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(wF));
                         mpz_ior(out, out, fraction.value);
                     })};
    });
}

TEST(SignalOps, FloatingPointClassesFollowTheFields) {
    check("getExceptions", 0, [](NetlistFixture& fx, Inputs& in, std::mt19937_64& rng) {
        const int wE = randomIn(rng, 1, 12), wF = randomIn(rng, 1, 60);
        const bool lib = rng() % 3 == 0;
        const bool flush = rng() % 2;
        Signal* x = in.add(fx, lib ? static_cast<const Type*>(FPLib::get(wE, wF)) : FloatingPoint::get(wE, wF));
        const _ExceptionSignals e = getExceptions(x, nullptr, flush);
        Signal* flags = conc({e.zero, e.normal, e.infinity, e.nan, e.fracZero}, "flags");
        return Built{flags, byPattern(flags, [=](const Inputs& ops, mpz_ptr out) {
                         Mpz fraction, exponent, code;
                         mpz_fdiv_r_2exp(fraction.value, ops.pattern(0), static_cast<mp_bitcnt_t>(wF));
                         mpz_fdiv_q_2exp(exponent.value, ops.pattern(0), static_cast<mp_bitcnt_t>(wF));
                         mpz_fdiv_r_2exp(exponent.value, exponent.value, static_cast<mp_bitcnt_t>(wE));
                         mpz_fdiv_q_2exp(code.value, ops.pattern(0), static_cast<mp_bitcnt_t>(wE + wF + 1));
                         const bool fracZero = mpz_sgn(fraction.value) == 0;
                         const unsigned long allOnes = (1UL << wE) - 1, ex = mpz_get_ui(exponent.value);
                         bool zero, normal, inf, nan;
                         if (lib) {
                             const unsigned long c = mpz_get_ui(code.value);
                             zero = c == 0, normal = c == 1, inf = c == 2, nan = c == 3;
                         } else {
                             zero = ex == 0 && (flush || fracZero);
                             normal = ex >= 1 && ex + 1 <= allOnes;
                             inf = ex == allOnes && fracZero;
                             nan = ex == allOnes && !fracZero;
                         }
                         mpz_set_ui(out, unsigned(zero) | unsigned(normal) << 1 | unsigned(inf) << 2 |
                                             unsigned(nan) << 3 | unsigned(fracZero) << 4);
                     })};
    });
}
