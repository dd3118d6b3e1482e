// Floating-point add and multiply cells as datapaths of primitive cells
// (units/fpdatapath.h).
//
// Values inside the datapath are terms (-1)^sign * S * 2^(T - p): S an
// unsigned significand of p + 1 bits whose top bit weighs 2^T, T a signed
// integer of `mX` bits wide enough for every exponent the datapath forms.
#include "units/fpdatapath.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/check.h"
#include "netlist/replace.h"
#include "unitcore/cells.h"
#include "unitcore/device.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"

namespace unitcore {

namespace {

long bias(const FloatFormat& f) { return (1L << (f.wE - 1)) - 1; }
int bitsFor(long v) { return std::max(1, static_cast<int>(simulation::bitsForValue(static_cast<SINT>(v)))); }

// A decoded operand.
struct Term {
    CNet* nan = nullptr;
    CNet* huge = nullptr;  // an infinity or a NaN
    CNet* zero = nullptr;
    CNet* sign = nullptr;
    CNet* top = nullptr;  // T less `offset`
    long offset = 0;      // a constant part of T, added where T is needed whole
    CNet* sig = nullptr;  // S
};

// The cells of one datapath, named after the cell it replaces and sharing
// its enable.
class Datapath {
public:
    Datapath(CModel& model, const CCell& cell, int exponentBits) : mModel(model), mCell(cell), mX(exponentBits) {}

    CNet* cell(CellKind kind, CellParams params, const std::vector<CNet*>& inputs, int width, const char* part) {
        return buildInPlaceOf(mModel, mCell, kind, std::move(params), inputs, width, part);
    }
    CNet* cell(CellKind kind, const std::vector<CNet*>& inputs, int width, const char* part) {
        return cell(kind, CellParams(), inputs, width, part);
    }

    // The w-bit pattern of v (two's complement when negative).
    CNet* constant(int width, long v, const char* part = "k") {
        CellParams p;
        p.entries.emplace_back();
        mpz_set_si(p.entries.back().value, v);
        if (v < 0) {
            simulation::MPZ m;
            mpz_ui_pow_ui(m.value, 2, static_cast<unsigned long>(width));
            mpz_add(p.entries.back().value, p.entries.back().value, m.value);
        }
        return cell(CellKind::Const, std::move(p), {}, width, part);
    }
    CNet* exponent(long v) { return constant(mX, v, "e"); }

    // Bits low .. low + width - 1 of x, above its top extended by its top
    // bit when `extend`, else by zeros.
    CNet* bits(CNet* x, int low, int width, bool extend = false, const char* part = "bits") {
        CellParams p;
        p.low = low;
        p.signExtend = extend;
        return cell(CellKind::Slice, std::move(p), {x}, width, part);
    }
    CNet* bit(CNet* x, int k) { return bits(x, k, 1, false, "bit"); }
    CNet* zext(CNet* x, int width) { return bits(x, 0, width, false, "zext"); }
    // The one bit x repeated `width` times.
    CNet* repeat(CNet* x, int width) { return bits(x, 0, width, true, "repeat"); }

    // The first part in the lowest bits.
    CNet* concat(const std::vector<CNet*>& parts, const char* part = "cat") {
        int width = 0;
        for (CNet* x : parts) width += x->getWidth();
        return cell(CellKind::Concat, parts, width, part);
    }

    CNet* inv(CNet* x) { return cell(CellKind::Not, {x}, x->getWidth(), "not"); }
    CNet* both(CNet* a, CNet* b) { return cell(CellKind::And, {a, b}, a->getWidth(), "and"); }
    CNet* either(CNet* a, CNet* b) { return cell(CellKind::Or, {a, b}, a->getWidth(), "or"); }
    CNet* differ(CNet* a, CNet* b) { return cell(CellKind::Xor, {a, b}, a->getWidth(), "xor"); }
    CNet* any(CNet* x) { return cell(CellKind::ReduceOr, {x}, 1, "any"); }
    CNet* all(CNet* x) { return cell(CellKind::ReduceAnd, {x}, 1, "all"); }

    CNet* add(CNet* a, CNet* b) { return cell(CellKind::Add, {a, b}, a->getWidth(), "add"); }
    CNet* sub(CNet* a, CNet* b) { return cell(CellKind::Sub, {a, b}, a->getWidth(), "sub"); }
    CNet* compare(CompareOp op, CNet* a, CNet* b, bool isSigned) {
        CellParams p;
        p.compare = op;
        p.signedCompare = isSigned;
        return cell(CellKind::Compare, std::move(p), {a, b}, 1, "cmp");
    }
    // d1 when the select is 1, else d0.
    CNet* mux(CNet* select, CNet* d0, CNet* d1) {
        return d0 == d1 ? d0 : cell(CellKind::Mux, {select, d0, d1}, d0->getWidth(), "mux");
    }
    CNet* lzc(CNet* x) { return cell(CellKind::Lzc, {x}, bitsFor(x->getWidth()), "lzc"); }
    CNet* shiftLeft(CNet* x, CNet* amount) { return cell(CellKind::ShiftLeft, {x, amount}, x->getWidth(), "shl"); }
    CNet* shiftRight(CNet* x, CNet* amount) { return cell(CellKind::ShiftRight, {x, amount}, x->getWidth(), "shr"); }

    // min(x, limit) of a signed exponent x known to be >= 0, in the bits
    // that hold limit.
    CNet* clampTo(CNet* x, long limit) {
        const int width = bitsFor(limit);
        return mux(compare(CompareOp::GT, x, exponent(limit), true), bits(x, 0, width), constant(width, limit));
    }

    // The operand pattern x of format f. Where a zero operand gives a
    // special result whatever the other one is (`zeroIsSpecial`), a zero's
    // S and T are left free.
    Term decode(CNet* x, const FloatFormat& f, bool subnormals, bool zeroIsSpecial = false) {
        Term t;
        t.sign = bit(x, f.wE + f.wF);
        CNet* field = bits(x, f.wF, f.wE);
        CNet* fraction = bits(x, 0, f.wF);
        CNet* fieldAny = any(field);
        CNet* fieldAll = all(field);
        CNet* fractionAny = any(fraction);
        t.nan = both(fieldAll, fractionAny);
        t.huge = fieldAll;
        // Without subnormals a subnormal operand is a zero of its sign.
        const bool free = zeroIsSpecial && !subnormals;
        if (subnormals) {
            t.zero = inv(either(fieldAny, fractionAny));
            t.sig = concat({fraction, fieldAny});
        } else {
            t.zero = inv(fieldAny);
            t.sig =
                free ? concat({fraction, constant(1, 1)}) : concat({both(fraction, repeat(fieldAny, f.wF)), fieldAny});
        }
        // T = max(field, 1) - bias.
        t.top = free ? zext(field, mX) : either(zext(field, mX), zext(inv(fieldAny), mX));
        t.offset = -bias(f);
        return t;
    }

    // x + offset.
    CNet* plus(CNet* x, long offset) {
        if (offset == 0) return x;
        return offset < 0 ? sub(x, exponent(-offset)) : add(x, exponent(offset));
    }

    // S with its leading one on top, T lowered to match.
    void normalise(Term& t) {
        CNet* lz = lzc(t.sig);
        t.sig = shiftLeft(t.sig, lz);
        t.top = sub(t.top, zext(lz, mX));
    }

    // S widened to p + 1 bits, zeros below.
    void widen(Term& t, int p) {
        const int missing = p + 1 - t.sig->getWidth();
        if (missing > 0) t.sig = concat({constant(missing, 0), t.sig});
    }

    // The result of a datapath: special values by priority, else the value
    // in `z`.
    struct Outcome {
        CNet* nan;
        CNet* huge;  // an infinity or a NaN
        CNet* infSign;
        CNet* zero;  // an exact zero
        CNet* zeroSign;
        CNet* sign;  // of a non-zero value
        CNet* z;     // the value's magnitude z * 2^(top + topOffset - width(z) + 1)
        CNet* top;
        long topOffset = 0;
        long lowestTop;               // the smallest top + topOffset can be
        bool oneLeadingZero = false;  // a non-zero z has at most one leading zero
    };

    // The pattern of the result format r: z normalised (on the subnormal
    // grid with subnormals), rounded once to nearest (ties to even, or away
    // from zero), flushed to zero below the normal range without
    // subnormals, infinity beyond the largest finite value.
    CNet* round(const Outcome& o, const CellParams& p) {
        const FloatFormat& r = p.floats.back();
        const bool subnormals = p.subnormals;
        const long emin = 1 - bias(r);
        CNet* z = o.z;
        CNet* top = o.top;
        long offset = o.topOffset;
        if (subnormals && o.lowestTop < emin) {
            // A value whose top lies below the normal range moves right onto
            // the subnormal grid, the bits shifted out kept as a sticky bit.
            const int n = z->getWidth();
            top = plus(top, offset);
            offset = 0;
            CNet* shift = sub(exponent(emin), top);
            CNet* below = compare(CompareOp::GT, shift, exponent(0), true);
            CNet* distance = mux(below, constant(bitsFor(n + 1), 0), clampTo(shift, n + 1));
            CNet* shifted = shiftRight(concat({constant(n + 1, 0), z}), distance);
            z = concat({any(bits(shifted, 0, n + 1)), bits(shifted, n + 1, n)});
            top = mux(below, top, exponent(emin));
        }
        // The rounded values to choose from, picked by the select's low bit
        // when there are two.
        std::vector<Rounded> values;
        CNet* lead = nullptr;
        if (o.oneLeadingZero) {
            // Rounded at both places the leading one can take; the leading
            // bit picks one.
            const int n = z->getWidth();
            lead = bit(z, n - 1);
            values.push_back(roundNormal(concat({constant(1, 0), bits(z, 0, n - 1)}), top, offset - 1, p));
            values.push_back(roundNormal(z, top, offset, p));
        } else {
            CNet* lz = lzc(z);
            CNet* shift = lz;
            if (subnormals) {
                // No further left than the subnormal grid.
                CNet* room = plus(top, offset - emin);
                shift = mux(compare(CompareOp::GT, zext(lz, mX), room, true), lz, bits(room, 0, lz->getWidth()));
            }
            values.push_back(roundNormal(shiftLeft(z, shift), sub(top, zext(shift, mX)), offset, p));
        }
        const auto picked = [&](CNet* Rounded::*flag) {
            return lead ? mux(lead, values[0].*flag, values[1].*flag) : values[0].*flag;
        };
        // Where the value is special (known before the rounding) or out of
        // range, a pattern of its own: the field all ones for an infinity or
        // a NaN and beyond the finite range, a NaN's fraction 1 and sign 0.
        // Without subnormals a value at the bottom edge of the normal range
        // takes the field its rounding gives, 1 or the 0 of a zero, and no
        // fraction, and one below it is a zero.
        CNet* special = either(o.huge, o.zero);
        CNet* outside = either(special, picked(&Rounded::beyond));
        CNet* noFraction = outside;
        CNet* ones = either(o.huge, inv(special));
        if (!subnormals) {
            CNet* low = picked(&Rounded::low);
            noFraction = either(outside, low);
            ones = mux(special, inv(low), o.huge);
        }
        // The sign of every result: a value that is not special has its own.
        CNet* sign = both(mux(special, o.sign, mux(o.huge, o.zeroSign, o.infSign)), inv(o.nan));
        // One selection of the fractions and one of the fields, which no
        // stage splits.
        const auto select = [&](CNet* own, CNet* chosen, const std::vector<CNet*>& parts) {
            std::vector<CNet*> choices = parts;
            choices.insert(choices.end(), parts.size(), own);
            choices.insert(choices.begin(), lead ? concat({lead, chosen}) : chosen);
            return cell(CellKind::Mux, choices, own->getWidth(), "mux");
        };
        std::vector<CNet*> fractions, fields;
        for (const Rounded& v : values) {
            fractions.push_back(bits(v.q, 0, r.wF));
            fields.push_back(bits(v.q, r.wF, r.wE));
        }
        return concat(
            {select(zext(o.nan, r.wF), noFraction, fractions), select(repeat(ones, r.wE), outside, fields), sign});
    }

private:
    // A magnitude rounded into a result format: its biased exponent above
    // its fraction, and from the exponent before the rounding whether it
    // lies beyond the finite range or, without subnormals, below the normal
    // range. A rounding that carries into the field reaches the pattern of
    // the range it enters: infinity at the top, 1 at the bottom edge of the
    // normal range.
    struct Rounded {
        CNet* q;
        CNet* beyond;
        CNet* low;  // without subnormals: at the bottom edge of the normal range or below
    };

    // `normal` (its leading one on top, or a subnormal's bits on the grid)
    // times 2^(exp + offset), rounded once.
    Rounded roundNormal(CNet* normal, CNet* exp, long offset, const CellParams& p) {
        const FloatFormat& r = p.floats.back();
        // Room for the kept bits, the round bit and a sticky bit.
        if (normal->getWidth() < r.wF + 3) normal = concat({constant(r.wF + 3 - normal->getWidth(), 0), normal});
        const int m = normal->getWidth();
        CNet* kept = bits(normal, m - r.wF - 1, r.wF + 1);
        CNet* roundBit = bit(normal, m - r.wF - 2);
        CNet* up = roundBit;
        if (!p.tiesAway) up = both(roundBit, either(any(bits(normal, 0, m - r.wF - 2)), bit(kept, 0)));
        // The biased exponent less one above the fraction, plus the kept bits
        // and the increment in one sum: the leading bit adds the one back, a
        // carry out of the fraction moves into the exponent, and a
        // subnormal's missing leading bit leaves its field at 0.
        const int w = r.wF + mX;
        CNet* less = plus(exp, offset + bias(r) - 1);
        // Rounded onto the subnormal grid, a magnitude of field 0 whose
        // fraction bits are all ones lies within half a step of the smallest
        // normal, which it rounds up to; any smaller one stays subnormal.
        if (!p.subnormals && p.subnormalGrid) up = either(up, both(all(bits(less, 0, mX)), all(bits(kept, 0, r.wF))));
        Rounded x;
        x.q = cell(CellKind::Add, {concat({constant(r.wF, 0), less}), zext(kept, w), up}, w, "round");
        // Beyond the largest finite value: the field less one at 2^wE - 2
        // or more.
        x.low = bit(less, mX - 1);
        CNet* atLeast = all(bits(less, 1, r.wE - 1));
        if (mX - 1 > r.wE) atLeast = either(any(bits(less, r.wE, mX - 1 - r.wE)), atLeast);
        x.beyond = both(inv(x.low), atLeast);
        // Without subnormals a zero below the normal range: the field less
        // one at -2 or less.
        if (!p.subnormals) x.beyond = either(x.beyond, both(x.low, inv(all(bits(less, 0, mX - 1)))));
        return x;
    }

    CModel& mModel;
    const CCell& mCell;
    int mX;
};

// Bounds of the exponents of a datapath, for the width of its exponents.
struct Range {
    long low = 0, high = 0;
    void cover(long v) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

// The signed width that holds the range with room for the shifts of the
// rounding.
int exponentBitsFor(const Range& range, const std::vector<FloatFormat>& formats, int widest) {
    long reach = std::max(std::labs(range.low), std::labs(range.high)) + widest + 4;
    for (const FloatFormat& f : formats) reach += bias(f) + f.wF;
    return bitsFor(reach) + 1;
}

long lowestTop(const FloatFormat& f) { return 1 - bias(f); }
long highestTop(const FloatFormat& f) { return (1L << f.wE) - 1 - bias(f); }

// What a term of a sum can be: its fraction bits p, the bounds of T, and
// whether a non-zero S may have leading zeros (a subnormal left as it is).
struct Shape {
    int fraction;
    long lowTop, highTop;
    bool leadingZeros;
};

Shape shapeOf(const FloatFormat& f, bool subnormals, bool normalised) {
    return {f.wF, lowestTop(f) - (normalised ? f.wF + 1 : 0), highestTop(f), subnormals && !normalised};
}

// The exponents a sum of two terms of these shapes reaches: each term's top
// a place either way, and their distance.
Range rangeOfSum(const Shape& a, const Shape& b) {
    Range range;
    for (const Shape& s : {a, b}) {
        range.cover(s.lowTop - 1);
        range.cover(s.highTop + 1);
    }
    range.cover(range.high - range.low);
    return range;
}

// The sum of two terms, rounded into r (with `negate` the second term's
// sign turned). Terms of leading zeros are ordered by T and S as they are,
// which holds for terms of one format; the others come normalised.
CNet* sumOf(Datapath& d, Term a, const Shape& sa, Term b, const Shape& sb, const CellParams& p) {
    const FloatFormat& fr = p.floats.back();
    const int width = std::max(sa.fraction, sb.fraction);  // the significands' fraction bits, p
    // Guard bits below the significands: the sticky bit of a term shifted
    // further stays below the result's round bit, however the larger
    // term's leading zeros lower the sum.
    int guard = std::max(1, fr.wF + 3 - width);
    for (const Shape* s : {&sa, &sb})
        if (s->leadingZeros)
            guard = std::max<int>(
                guard, static_cast<int>(2 + std::min<long>(1 + fr.wF, s->lowTop - width - lowestTop(fr) + fr.wF)));
    const int reach = width + guard + 2;  // the longest alignment that leaves a bit in the window
    const int window = width + 1 + guard;
    const int sum = window + 2;
    const long zeroTop = std::min(sa.lowTop, sb.lowTop) - 1;  // below every term's T

    if (p.negate) b.sign = d.inv(b.sign);
    // Both T less one offset, so that they compare and subtract as they are.
    b.top = d.plus(b.top, b.offset - a.offset);
    for (Term* t : {&a, &b}) {
        d.widen(*t, width);
        t->top = d.mux(t->zero, t->top, d.exponent(zeroTop - a.offset));
    }
    // x the larger magnitude, y the other.
    CNet* aLarger =
        d.either(d.compare(CompareOp::GT, a.top, b.top, true),
                 d.both(d.compare(CompareOp::EQ, a.top, b.top, true), d.compare(CompareOp::GE, a.sig, b.sig, false)));
    const auto pick = [&](CNet* ofA, CNet* ofB, bool larger) {
        return larger ? d.mux(aLarger, ofB, ofA) : d.mux(aLarger, ofA, ofB);
    };
    CNet* xTop = pick(a.top, b.top, true);
    CNet* xSig = pick(a.sig, b.sig, true);
    CNet* xSign = pick(a.sign, b.sign, true);
    CNet* ySig = pick(a.sig, b.sig, false);
    CNet* yTop = pick(a.top, b.top, false);

    // y aligned to x: its bits beyond the window become one sticky bit.
    CNet* distance = d.clampTo(d.sub(xTop, yTop), reach);
    CNet* aligned = d.shiftRight(d.concat({d.constant(guard + reach, 0), ySig}), distance);
    CNet* sticky = d.any(d.bits(aligned, 0, reach));
    CNet* xWide = d.concat({d.constant(guard + 1, 0), xSig, d.constant(1, 0)});
    CNet* yWide = d.concat({sticky, d.bits(aligned, reach, window), d.constant(1, 0)});
    CNet* subtract = d.differ(a.sign, b.sign);
    CNet* z = d.cell(CellKind::AddSub, {xWide, yWide, d.inv(subtract)}, sum, "sum");

    Datapath::Outcome o;
    // Huge terms that are not NaNs are infinities.
    o.nan = d.either(d.either(a.nan, b.nan), d.both(d.both(a.huge, b.huge), subtract));
    o.huge = d.either(a.huge, b.huge);
    o.infSign = d.mux(a.huge, b.sign, a.sign);
    // An exact zero sum is +0 unless both terms are -0.
    o.zero = d.inv(d.any(z));
    o.zeroSign = d.both(a.sign, b.sign);
    o.sign = xSign;
    o.z = z;
    o.top = xTop;
    o.topOffset = a.offset + 1;
    o.lowestTop = zeroTop + 1;
    return d.round(o, p);
}

// The exact product of two decoded operands: S of the factors' bits, its
// top bit weighing 2^(Ta + Tb + 1). A huge factor gives a NaN with a NaN
// or a zero, else an infinity.
Term productOf(Datapath& d, const Term& a, const Term& b) {
    Term t;
    t.sign = d.differ(a.sign, b.sign);
    t.nan = d.either(d.both(a.huge, d.either(a.nan, b.zero)), d.both(b.huge, d.either(b.nan, a.zero)));
    t.huge = d.either(a.huge, b.huge);
    t.zero = d.either(a.zero, b.zero);
    // The significands' product on multiplier blocks.
    t.sig = d.cell(CellKind::Mul, {a.sig, b.sig}, a.sig->getWidth() + b.sig->getWidth(), "product");
    t.top = d.add(a.top, b.top);
    t.offset = a.offset + b.offset + 1;
    return t;
}

int widest(const std::vector<FloatFormat>& formats) {
    int w = 0;
    for (const FloatFormat& f : formats) w += f.wF + 1;
    return w;
}

CNet* buildAdder(CModel& model, const CCell& cell) {
    const CellParams& p = cell.getParams();
    const FloatFormat& fa = p.floats[0];
    const FloatFormat& fb = p.floats[1];
    // Operands of different formats are ordered by magnitude once their
    // subnormals are normalised; in one format T and S order them as they
    // are.
    const bool normalised = p.subnormals && (fa.wE != fb.wE || fa.wF != fb.wF);
    const Shape sa = shapeOf(fa, p.subnormals, normalised);
    const Shape sb = shapeOf(fb, p.subnormals, normalised);
    const Range range = rangeOfSum(sa, sb);
    Datapath d(model, cell, exponentBitsFor(range, p.floats, 4 * widest(p.floats)));
    Term a = d.decode(cell.getInPort(0).getNet(), fa, p.subnormals);
    Term b = d.decode(cell.getInPort(1).getNet(), fb, p.subnormals);
    if (normalised) {
        d.normalise(a);
        d.normalise(b);
    }
    return sumOf(d, a, sa, b, sb, p);
}

CNet* buildMultiplier(CModel& model, const CCell& cell) {
    const CellParams& p = cell.getParams();
    const FloatFormat& fa = p.floats[0];
    const FloatFormat& fb = p.floats[1];
    const FloatFormat& fr = p.floats.back();
    // The exponents the product forms: the sum of the fields, T, T less a
    // normalising shift, the subnormal shift and the biased results.
    const long offset = 1 - bias(fa) - bias(fb);
    const long lowTop = lowestTop(fa) + lowestTop(fb) + 1, highTop = highestTop(fa) + highestTop(fb) + 1;
    const int n = fa.wF + fb.wF + 2;
    Range range;
    for (long v : {offset, (1L << fa.wE) + (1L << fb.wE) - 2, highTop + bias(fr) + 1, lowTop - n + bias(fr) - 2,
                   lowTop - n - 1, lowestTop(fr) - lowTop, lowestTop(fr) - highTop, static_cast<long>(n) + 1})
        range.cover(v);
    Datapath d(model, cell, bitsFor(std::max(-range.low, range.high)) + 1);
    const Term product = productOf(d, d.decode(cell.getInPort(0).getNet(), fa, p.subnormals, true),
                                   d.decode(cell.getInPort(1).getNet(), fb, p.subnormals, true));
    Datapath::Outcome o;
    o.nan = product.nan;
    o.huge = product.huge;
    o.infSign = product.sign;
    o.zero = product.zero;
    o.zeroSign = product.sign;
    o.sign = product.sign;
    o.z = product.sig;
    o.top = product.top;
    o.topOffset = product.offset;
    o.lowestTop = lowTop;
    o.oneLeadingZero = !p.subnormals;
    return d.round(o, p);
}

// a * b + c rounded once: the exact product normalised (by its one
// possible leading zero, fully with subnormals) and summed with c.
CNet* buildMultiplyAdd(CModel& model, const CCell& cell) {
    const CellParams& p = cell.getParams();
    const FloatFormat& fa = p.floats[0];
    const FloatFormat& fb = p.floats[1];
    const FloatFormat& fc = p.floats[2];
    const int productBits = fa.wF + fb.wF + 2;
    const Shape sp = {productBits - 1, lowestTop(fa) + lowestTop(fb) + 1 - (p.subnormals ? productBits : 1),
                      highestTop(fa) + highestTop(fb) + 1, false};
    const Shape sc = shapeOf(fc, p.subnormals, p.subnormals);
    const Range range = rangeOfSum(sp, sc);
    Datapath d(model, cell, exponentBitsFor(range, p.floats, 4 * widest(p.floats)));
    const Term a = d.decode(cell.getInPort(0).getNet(), fa, p.subnormals);
    const Term b = d.decode(cell.getInPort(1).getNet(), fb, p.subnormals);
    Term product = productOf(d, a, b);
    if (p.subnormals) {
        d.normalise(product);
    } else {
        CNet* lead = d.bit(product.sig, productBits - 1);
        product.sig = d.mux(lead, d.concat({d.constant(1, 0), d.bits(product.sig, 0, productBits - 1)}), product.sig);
        // T for both places of the leading one is formed beside the
        // multiplier blocks; the leading bit picks one.
        product.top = d.mux(lead, d.plus(product.top, -1), product.top);
    }
    Term c = d.decode(cell.getInPort(2).getNet(), fc, p.subnormals);
    if (p.subnormals) d.normalise(c);
    return sumOf(d, product, sp, c, sc, p);
}

}  // namespace

bool onHardFloatBlock(const CCell& cell, const CModel& model) {
    const Device* device = model.getOptions()->getDevice();
    if (!device || !device->SupportsSPMultAdd() || !model.getOptions()->hardFP) return false;
    const std::vector<FloatFormat>& f = cell.getParams().floats;
    return std::all_of(f.begin(), f.end(), [](const FloatFormat& x) { return x.wE == 8 && x.wF == 23; });
}

void expandFloatCells(CModel& model) {
    std::vector<CCell*> cells;
    for (const auto& unit : model.getUnits())
        if (auto* cell = dynamic_cast<CCell*>(unit.get()))
            if (cell->getOutput() && cell->getParams().floats.size() > 1 && !onHardFloatBlock(*cell, model))
                cells.push_back(cell);
    for (CCell* cell : cells) {
        CNet* result = cell->getKind() == CellKind::FPAdd   ? buildAdder(model, *cell)
                       : cell->getKind() == CellKind::FPMul ? buildMultiplier(model, *cell)
                                                            : buildMultiplyAdd(model, *cell);
        replaceCellOutput(model, *cell, result);
    }
}

}  // namespace unitcore
