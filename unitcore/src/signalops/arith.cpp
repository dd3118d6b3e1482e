// Arithmetic (Rule A): sums, differences and products, exact unless the
// operation truncates.
#include "base/check.h"
#include "signalops/opbuilder.h"
#include "unitcore/signalops.h"

namespace {

// A difference can be negative even for two unsigned operands, as in 0 - 1, so sub and addSub take
// their format from here and not from FixedPoint::add.
const FixedPoint* differenceFormat(const Signal* a, const Signal* b) {
    return unionFormat({fixedView(a), fixedView(b)}, 1, true);
}

void needBit(const Signal* x, const char* what) {
    UNITCORE_CHECK(need(x, what)->width() == 1, (std::string(what) + ": a one-bit control is needed").c_str());
}

// The exact product of a and b, floor(A * B / 2^drop) in `type`.
Signal* product(OpBuilder& op, Signal* a, Signal* b, int drop, const FixedPoint* type) {
    // Each operand's sign goes into the cell on its own, so mixed products such as unsigned times
    // signed are allowed. The Mul cell does the dropping itself; a negative drop scales the
    // product up, which fxpCstMult may ask for.
    CellParams params;
    params.signedA = fixedView(a)->sign();
    params.signedB = fixedView(need(b, "product"))->sign();
    params.drop = drop;
    return op.result(type, op.cell(CellKind::Mul, std::move(params), {a->net(), b->net()}, type));
}

// The bits of |v|'s binary digits, 0 for 0.
int digits(mpz_srcptr v) { return mpz_sgn(v) == 0 ? 0 : static_cast<int>(mpz_sizeinbase(v, 2)); }

}  // namespace

// Both operands are first aligned to the result's format so that their binary points coincide when
// the cell adds the raw bits.
Signal* add(Signal* a, Signal* b, Signal* en, const std::string& name) {
    OpBuilder op("add", name, a, en);
    const FixedPoint* type = FixedPoint::add(*fixedView(a), *fixedView(need(b, "add")));
    return op.result(type,
                     op.cell(CellKind::Add, CellParams(), {op.align(a, type, "a"), op.align(b, type, "b")}, type));
}

Signal* add(const std::vector<Signal*>& terms, Signal* en, const std::string& name) {
    UNITCORE_CHECK(terms.size() >= 2, "add: two or more terms");
    OpBuilder op("add", name, terms.front(), en);
    const FixedPoint* type = fixedView(terms.front());
    // The format must be complete before the first align, since every term and partial sum is
    // brought to it.
    for (size_t i = 1; i < terms.size(); ++i) type = FixedPoint::add(*type, *fixedView(need(terms[i], "add")));
    // The final format holds every partial sum, so the chain is exact.
    CNet* sum = op.align(terms.front(), type, "t0");
    for (size_t i = 1; i < terms.size(); ++i) {
        const bool last = i + 1 == terms.size();
        // The cells form a chain: four terms give three adders in a row, of which the first two
        // are named s1 and s2.
        sum = op.cell(CellKind::Add, CellParams(), {sum, op.align(terms[i], type, "t" + std::to_string(i))}, type,
                      last ? "" : "s" + std::to_string(i));
    }
    return op.result(type, sum);
}

Signal* sub(Signal* a, Signal* b, Signal* en, const std::string& name) {
    OpBuilder op("sub", name, a, en);
    const FixedPoint* type = differenceFormat(a, need(b, "sub"));
    return op.result(type,
                     op.cell(CellKind::Sub, CellParams(), {op.align(a, type, "a"), op.align(b, type, "b")}, type));
}

Signal* addSub(Signal* a, Signal* b, Signal* addNotSub, Signal* en, const std::string& name) {
    OpBuilder op("addSub", name, a, en);
    needBit(addNotSub, "addSub");
    // The control is a net whose value changes at run time, so one format has to serve both the
    // sum and the difference.
    const FixedPoint* type = differenceFormat(a, need(b, "addSub"));
    return op.result(type, op.cell(CellKind::AddSub, CellParams(),
                                   {op.align(a, type, "a"), op.align(b, type, "b"), addNotSub->net()}, type));
}

Signal* addWithCarryAndReset(Signal* a, Signal* b, Signal* carry, Signal* reset, Signal* en, const std::string& name) {
    OpBuilder op("addWithCarryAndReset", name, a, en);
    needBit(carry, "addWithCarryAndReset");
    needBit(reset, "addWithCarryAndReset");
    const FixedPoint* type = FixedPoint::add(*fixedView(a), *fixedView(need(b, "addWithCarryAndReset")));
    // The carry enters unaligned and so counts in units of the format's last place: with two
    // fraction bits it adds 0.25.
    CNet* sum = op.cell(CellKind::Add, CellParams(), {op.align(a, type, "a"), op.align(b, type, "b"), carry->net()},
                        type, "sum");
    simulation::MPZ nothing;
    CNet* cleared = op.constant(type, nothing, "zero");
    // The Mux takes its select first, then the input for 0, then the input for 1, so a high reset
    // replaces the sum with zero whatever the operands are.
    return op.result(type, op.cell(CellKind::Mux, CellParams(), {reset->net(), sum, cleared}, type));
}

Signal* mult(Signal* a, Signal* b, Signal* en, const std::string& name) {
    OpBuilder op("mult", name, a, en);
    return product(op, a, b, 0, FixedPoint::mul(*fixedView(a), *fixedView(need(b, "mult"))));
}

Signal* truncMult(Signal* a, Signal* b, int k, Signal* en, const std::string& name, bool) {
    OpBuilder op("truncMult", name, a, en);
    UNITCORE_CHECK(k >= 1, "truncMult: at least one product bit");
    const FixedPoint* fa = fixedView(a);
    const FixedPoint* fb = fixedView(need(b, "truncMult"));
    // Dropping all but the top k bits of the full product: two 8-bit factors with 6 fraction bits
    // each and k = 10 give drop = 6 and a result fraction of 12 - 6 = 6. The floor rounds negative
    // products towards minus infinity.
    const int drop = fa->width() + fb->width() - k;
    return product(op, a, b, drop,
                   FixedPoint::get(k, fa->fraction() + fb->fraction() - drop, fa->sign() || fb->sign()));
}

Signal* multNormNoLeadOne(Signal* p, int n, const FixedPoint* type, Signal* en, const std::string& name) {
    OpBuilder op("multNormNoLeadOne", name, p, en);
    UNITCORE_CHECK(n >= 1, "multNormNoLeadOne: at least one bit");
    // A given type only changes how the n bits are read; the same bits are selected either way.
    const FixedPoint* result = type ? type : Fraction(n);
    UNITCORE_CHECK(result->width() == n, "multNormNoLeadOne: the format must have n bits");
    // The leading one of p in [1, 4) has weight 2 or 1: bit f + 1 or bit f.
    const int f = fixedView(p)->fraction();
    const auto bits = [&](int low, int width, const char* part) {
        CellParams params;
        params.low = low;
        params.signExtend = fixedView(p)->sign();
        return op.cell(CellKind::Slice, std::move(params), {p->net()}, Unsigned(width), part);
    };
    CNet* top = bits(f + 1, 1, "top");
    CNet* belowTwo = bits(f - n + 1, n, "belowTwo");
    CNet* belowOne = bits(f - n, n, "belowOne");
    // Both choices start just below the leading one. With f = 4 and n = 3, p = 2.5 (101000) has
    // top = 1 and yields bits 4 to 2, 010; p = 1.25 (010100) has top = 0 and yields bits 3 to 1,
    // also 010.
    return op.result(result, op.cell(CellKind::Mux, CellParams(), {top, belowOne, belowTwo}, result));
}

namespace unitcore {
namespace detail {

// For unsigned x with 8 bits, 4 of them fraction, and c = 0.75, the largest product 11.95 rounds
// up to 12, which takes 4 integer bits; n = 10 then leaves 6 fraction bits.
const FixedPoint* constantProductFormat(const FixedPoint& fx, mpfr_srcptr c, int n) {
    UNITCORE_CHECK(n >= 1, "fxpCstMult: at least one result bit");
    UNITCORE_CHECK(c && mpfr_number_p(c), "fxpCstMult: the constant must be a finite number");
    // c = m * 2^e exactly.
    simulation::MPZ m;
    // Zero skips the conversion, so m stays 0 and e is 0 instead of an exponent without meaning.
    const long e = mpfr_zero_p(c) ? 0 : static_cast<long>(mpfr_get_z_2exp(m, c));
    const bool isSigned = fx.sign() || mpz_sgn(m.value) < 0;
    // I: the bits of ceil(max |x| * |c|), one more for a sign.
    simulation::MPZ bound;
    // The largest magnitude of a signed x is its most negative value: 128 for 8 bits, against 255
    // unsigned.
    if (fx.sign())
        mpz_setbit(bound, static_cast<mp_bitcnt_t>(fx.width() - 1));
    else {
        mpz_setbit(bound, static_cast<mp_bitcnt_t>(fx.width()));
        mpz_sub_ui(bound, bound, 1);
    }
    mpz_mul(bound, bound, m);
    mpz_abs(bound, bound);
    const long scale = e - fx.fraction();  // max |x| * |c| = bound * 2^scale
    // Rounding up keeps the bound from falling below the true maximum; a product of 3.98 counts as
    // 4 and takes three bits.
    if (scale >= 0)
        mpz_mul_2exp(bound, bound, static_cast<mp_bitcnt_t>(scale));
    else
        mpz_cdiv_q_2exp(bound, bound, static_cast<mp_bitcnt_t>(-scale));
    const int intBits = digits(bound) + (isSigned ? 1 : 0);
    return FixedPoint::get(n, n - intBits, isSigned);
}

}  // namespace detail
}  // namespace unitcore

Signal* fxpCstMult(Signal* x, mpfr_srcptr c, int n, Signal* en, const std::string& name, int, int) {
    OpBuilder op("fxpCstMult", name, x, en);
    const FixedPoint* fx = fixedView(x);
    // This call also checks c, so it has to come before the MPFR calls below.
    const FixedPoint* result = unitcore::detail::constantProductFormat(*fx, c, n);
    simulation::MPZ m;
    const long e = mpfr_zero_p(c) ? 0 : static_cast<long>(mpfr_get_z_2exp(m, c));
    // floor(X * 2^-fx * m * 2^e * 2^fraction) = floor(X * m / 2^drop).
    const long drop = fx->fraction() - e - result->fraction();
    // The limit also makes the later narrowing of drop to int lossless.
    UNITCORE_CHECK(drop > -(1L << 20) && drop < (1L << 20), "fxpCstMult: the constant is out of range");
    // A zero constant still needs one bit, and a negative one needs a sign bit on top of its
    // magnitude: m = -3 gets 3 bits.
    const FixedPoint* mFormat =
        FixedPoint::get(std::max(1, digits(m) + (mpz_sgn(m.value) < 0 ? 1 : 0)), 0, mpz_sgn(m.value) < 0);
    Signal* factor = op.signal(mFormat, op.constant(mFormat, m, "constant"), "constant");
    return product(op, x, factor, static_cast<int>(drop), result);
}
