// Floating-point add and multiply cells as datapaths of primitive cells
// (units/fpdatapath.h).
//
// Values inside the datapath are terms (-1)^sign * S * 2^(T - p): S an
// unsigned significand of p + 1 bits whose top bit weighs 2^T, T a signed
// integer of `mX` bits wide enough for every exponent the datapath forms.
#include "units/fpdatapath.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/check.h"
#include "netlist/owned.h"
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
    CNet* nan;
    CNet* inf;
    CNet* zero;
    CNet* sign;
    CNet* top;  // T
    CNet* sig;  // S
};

// The cells of one datapath, named after the cell it replaces and sharing
// its enable.
class Datapath {
public:
    Datapath(CModel& model, const CCell& cell, int exponentBits)
        : mModel(model),
          mBase(cell.GetName()),
          mEnable(cell.getEnable()),
          mKeepsTiming(cell.keepsCycleTiming()),
          mX(exponentBits) {}

    int exponentBits() const { return mX; }

    CNet* cell(CellKind kind, CellParams params, const std::vector<CNet*>& inputs, int width, const char* part) {
        auto* c = makeOwned<CCell>(&mModel, mModel.CreateLocalName(part, mBase), kind, std::move(params), inputs,
                                   Unsigned(width), mEnable);
        if (mKeepsTiming) c->keepCycleTiming();
        return c->getOutput();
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
    CNet* mux(CNet* select, CNet* d0, CNet* d1) { return cell(CellKind::Mux, {select, d0, d1}, d0->getWidth(), "mux"); }
    CNet* lzc(CNet* x) { return cell(CellKind::Lzc, {x}, bitsFor(x->getWidth()), "lzc"); }
    CNet* shiftLeft(CNet* x, CNet* amount) { return cell(CellKind::ShiftLeft, {x, amount}, x->getWidth(), "shl"); }
    CNet* shiftRight(CNet* x, CNet* amount) { return cell(CellKind::ShiftRight, {x, amount}, x->getWidth(), "shr"); }

    // min(x, limit) of a signed exponent x known to be >= 0, in the bits
    // that hold limit.
    CNet* clampTo(CNet* x, long limit) {
        const int width = bitsFor(limit);
        return mux(compare(CompareOp::GT, x, exponent(limit), true), bits(x, 0, width), constant(width, limit));
    }

    // The operand pattern x of format f.
    Term decode(CNet* x, const FloatFormat& f, bool subnormals) {
        Term t;
        t.sign = bit(x, f.wE + f.wF);
        CNet* field = bits(x, f.wF, f.wE);
        CNet* fraction = bits(x, 0, f.wF);
        CNet* fieldAny = any(field);
        CNet* fieldAll = all(field);
        CNet* fractionAny = any(fraction);
        t.nan = both(fieldAll, fractionAny);
        t.inf = both(fieldAll, inv(fractionAny));
        // Without subnormals a subnormal operand is a zero of its sign.
        if (subnormals) {
            t.zero = inv(either(fieldAny, fractionAny));
            t.sig = concat({fraction, fieldAny});
        } else {
            t.zero = inv(fieldAny);
            t.sig = concat({both(fraction, repeat(fieldAny, f.wF)), fieldAny});
        }
        // T = max(field, 1) - bias.
        CNet* biased = either(zext(field, mX), zext(inv(fieldAny), mX));
        t.top = sub(biased, exponent(bias(f)));
        return t;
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
        CNet* inf;
        CNet* infSign;
        CNet* zero;  // an exact zero
        CNet* zeroSign;
        CNet* sign;  // of a non-zero value
        CNet* z;     // the value's magnitude z * 2^(top - width(z) + 1)
        CNet* top;
        long lowestTop;  // the smallest `top` can be
    };

    // The pattern of the result format r: z normalised (on the subnormal
    // grid with subnormals), rounded once to nearest (ties to even, or away
    // from zero), flushed to zero below the normal range without
    // subnormals, infinity beyond the largest finite value.
    CNet* round(const Outcome& o, const FloatFormat& r, bool subnormals, bool tiesAway) {
        const long emin = 1 - bias(r);
        CNet* z = o.z;
        CNet* top = o.top;
        if (subnormals && o.lowestTop < emin) {
            // A value whose top lies below the normal range moves right onto
            // the subnormal grid, the bits shifted out kept as a sticky bit.
            const int n = z->getWidth();
            CNet* shift = sub(exponent(emin), top);
            CNet* below = compare(CompareOp::GT, shift, exponent(0), true);
            CNet* distance = mux(below, constant(bitsFor(n + 1), 0), clampTo(shift, n + 1));
            CNet* shifted = shiftRight(concat({constant(n + 1, 0), z}), distance);
            z = concat({any(bits(shifted, 0, n + 1)), bits(shifted, n + 1, n)});
            top = mux(below, top, exponent(emin));
        }
        CNet* lz = lzc(z);
        CNet* shift = lz;
        if (subnormals) {
            // No further left than the subnormal grid.
            CNet* room = sub(top, exponent(emin));
            shift = mux(compare(CompareOp::GT, zext(lz, mX), room, true), lz, bits(room, 0, lz->getWidth()));
        }
        CNet* normal = shiftLeft(z, shift);
        CNet* exp = sub(top, zext(shift, mX));
        // Room for the kept bits, the round bit and a sticky bit.
        if (normal->getWidth() < r.wF + 3) normal = concat({constant(r.wF + 3 - normal->getWidth(), 0), normal});
        const int m = normal->getWidth();
        CNet* kept = bits(normal, m - r.wF - 1, r.wF + 1);
        CNet* roundBit = bit(normal, m - r.wF - 2);
        CNet* up = roundBit;
        if (!tiesAway) up = both(roundBit, either(any(bits(normal, 0, m - r.wF - 2)), bit(kept, 0)));
        CNet* q = add(zext(kept, r.wF + 2), zext(up, r.wF + 2));
        // Rounding up to the next power of two adds one to the exponent: the
        // exponent's field and range checks are formed for both cases beside
        // the rounding, and the carry picks one.
        CNet* carried = bit(q, r.wF + 1);
        CNet* biased = add(exp, exponent(bias(r)));
        CNet* field = mux(carried, bits(biased, 0, r.wE), bits(add(biased, exponent(1)), 0, r.wE));
        if (subnormals) field = both(field, repeat(either(bit(q, r.wF), carried), r.wE));
        CNet* overflow = mux(carried, compare(CompareOp::GT, exp, exponent(bias(r)), true),
                             compare(CompareOp::GE, exp, exponent(bias(r)), true));
        CNet* beyond = overflow;  // infinity, or without subnormals a zero below the normal range
        if (!subnormals)
            beyond = either(overflow, mux(carried, compare(CompareOp::LT, exp, exponent(emin), true),
                                          compare(CompareOp::LT, exp, exponent(emin - 1), true)));
        CNet* value = concat({bits(q, 0, r.wF), field, o.sign});
        CNet* outside = concat({constant(r.wF, 0), repeat(overflow, r.wE), o.sign});
        // The special values, known before the sum is rounded.
        CNet* nan = concat({constant(r.wF, 1), constant(r.wE, -1), constant(1, 0)});
        CNet* special = mux(o.inf, concat({constant(r.wE + r.wF, 0), o.zeroSign}),
                            concat({constant(r.wF, 0), constant(r.wE, -1), o.infSign}));
        special = mux(o.nan, special, nan);
        return mux(either(either(o.nan, o.inf), o.zero), mux(beyond, value, outside), special);
    }

private:
    CModel& mModel;
    std::string mBase;
    CNet* mEnable;
    bool mKeepsTiming;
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
    for (Term* t : {&a, &b}) {
        d.widen(*t, width);
        t->top = d.mux(t->zero, t->top, d.exponent(zeroTop));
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
    o.nan = d.either(d.either(a.nan, b.nan), d.both(d.both(a.inf, b.inf), subtract));
    o.inf = d.either(a.inf, b.inf);
    o.infSign = d.mux(a.inf, b.sign, a.sign);
    // An exact zero sum is +0 unless both terms are -0.
    o.zero = d.inv(d.any(z));
    o.zeroSign = d.both(a.sign, b.sign);
    o.sign = xSign;
    o.z = z;
    o.top = d.add(xTop, d.exponent(1));
    o.lowestTop = zeroTop + 1;
    return d.round(o, fr, p.subnormals, p.tiesAway);
}

// The exact product of two decoded operands: S of the factors' bits, its
// top bit weighing 2^(Ta + Tb + 1).
Term productOf(Datapath& d, const Term& a, const Term& b) {
    Term t;
    t.sign = d.differ(a.sign, b.sign);
    t.nan = d.either(d.either(a.nan, b.nan), d.either(d.both(a.inf, b.zero), d.both(a.zero, b.inf)));
    t.inf = d.either(a.inf, b.inf);
    t.zero = d.either(a.zero, b.zero);
    // The significands' product on multiplier blocks.
    t.sig = d.cell(CellKind::Mul, {a.sig, b.sig}, a.sig->getWidth() + b.sig->getWidth(), "product");
    t.top = d.add(d.add(a.top, b.top), d.exponent(1));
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
    Range range;
    range.cover(lowestTop(fa) + lowestTop(fb) + 1);
    range.cover(highestTop(fa) + highestTop(fb) + 1);
    Datapath d(model, cell, exponentBitsFor(range, p.floats, 4 * widest(p.floats)));
    const Term product = productOf(d, d.decode(cell.getInPort(0).getNet(), fa, p.subnormals),
                                   d.decode(cell.getInPort(1).getNet(), fb, p.subnormals));
    Datapath::Outcome o;
    o.nan = product.nan;
    o.inf = product.inf;
    o.infSign = product.sign;
    o.zero = product.zero;
    o.zeroSign = product.sign;
    o.sign = product.sign;
    o.z = product.sig;
    o.top = product.top;
    o.lowestTop = range.low;
    return d.round(o, p.floats.back(), p.subnormals, p.tiesAway);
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
    Term product = productOf(d, d.decode(cell.getInPort(0).getNet(), fa, p.subnormals),
                             d.decode(cell.getInPort(1).getNet(), fb, p.subnormals));
    if (p.subnormals) {
        d.normalise(product);
    } else {
        CNet* lead = d.bit(product.sig, productBits - 1);
        product.sig = d.mux(lead, d.concat({d.constant(1, 0), d.bits(product.sig, 0, productBits - 1)}), product.sig);
        product.top = d.sub(product.top, d.zext(d.inv(lead), d.exponentBits()));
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
        CNet* output = cell->getOutPort(0).disconnectAndGetOldNet();
        for (int i = 0; i < cell->countInputPorts(); ++i) cell->getInPort(i).disconnectAndGetOldNet();
        const int w = output->getWidth();
        auto* pass = makeOwned<CBitSelect>(&model, model.CreateLocalName("result", cell->GetName()), w - 1, 0);
        pass->Connect(output, result);
        if (cell->keepsCycleTiming()) pass->keepCycleTiming();
    }
}

}  // namespace unitcore
