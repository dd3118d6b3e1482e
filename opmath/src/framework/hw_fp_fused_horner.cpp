// The fused Horner operator: its reference model and the two variants of
// its datapath, sharing the operand, the rounding and packing, and the
// values the datapath does not compute.
#include "opmath/framework/hw_fp_fused_horner.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include <unitcore/cells.h>
#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "framework/builder_support.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "opmath/framework/builder_fp.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_fused_horner";

using Coefficients = std::vector<std::vector<simulation::MPFR>>;

std::string named(const char* literal, int index) { return literal + std::to_string(index); }

// The parameters a decomposition works with.
struct Setup {
    const Coefficients& c;
    int d;
    int m;
    int maxCS;
    int guardBits;
    bool positiveOutput;
    bool positiveInput;
    int maxInExp;
};

// What every step of a decomposition builds on.
struct Frame {
    CModel* model;
    std::string base;
    int wE;
    int wF;
    long bias;
    Signal* x;
    Signal* select;  // null with one polynomial
    Signal* en;
    Signal* expX;
    Signal* signX;
    _ExceptionSignals classes;

    Signal* integer(long value, const std::string& name) const {
        const FixedPoint* format = value >= 0 ? Unsigned(std::max(1, static_cast<int>(simulation::bitsForValue(value))))
                                              : Signed(static_cast<int>(simulation::bitsForValue(-1 - value)) + 1);
        return constant(model, format, value, name, base);
    }
    Signal* pattern(const FixedPoint* format, long value, const std::string& name) const {
        return constant(model, format, value, name, base);
    }
};

// The datapath's value before rounding: its sign, its magnitude v with the
// shift that brings v's leading one to the top, and the exact biased
// exponent of that leading one.
struct Normalised {
    Signal* sign;
    Signal* magnitude;
    Signal* shift;
    int maxShift;
    Signal* exponent;
    Signal* unnormalised = nullptr;  // set where the shift cannot bring the leading one up
};

bool isZero(const simulation::MPFR& c) { return mpfr_zero_p(c.value) != 0; }
long exponentOf(const simulation::MPFR& c) { return static_cast<long>(mpfr_get_exp(c.value)); }

// The largest MPFR exponent of a_i over the polynomials, zeros aside
// (|a_i| < 2^result).
long largestExponent(const std::vector<std::vector<simulation::MPFR>>& c, int i) {
    long e = LONG_MIN;
    for (const auto& p : c)
        if (!isZero(p[static_cast<std::size_t>(i)])) e = std::max(e, exponentOf(p[static_cast<std::size_t>(i)]));
    return e;
}

// c 2^scale rounded to the nearest integer, for a signed field of `width`
// bits; a value that rounds up to 2^(width - 1) stays one below it.
simulation::MPZ scaledEntry(const simulation::MPFR& c, long scale, int width) {
    simulation::MPZ v;
    if (isZero(c)) return v;
    simulation::MPFR scaled(mpfr_get_prec(c.value));
    mpfr_mul_2si(scaled, c.value, scale, MPFR_RNDN);  // exact
    mpfr_get_z(v, scaled, MPFR_RNDN);
    simulation::MPZ top;
    mpz_setbit(top, static_cast<mp_bitcnt_t>(width - 1));
    if (mpz_cmp(v, top) >= 0) mpz_sub_ui(v, top, 1);
    return v;
}

// a0 and ad must be non-zero in every polynomial, and every other index in
// at least one (a table is built for each index).
void checkCoefficients(const Setup& s) {
    bool a0Zero = false, adZero = false;
    for (const auto& p : s.c) {
        a0Zero = a0Zero || isZero(p[0]);
        adZero = adZero || isZero(p[static_cast<std::size_t>(s.d)]);
    }
    OPMATH_REQUIRE(!a0Zero && !adZero, "!oneA0Zero && !oneAdZero",
                   "Current restriction: all coefficients a_0 and a_d from polynomial sets must be different than "
                   "zero");
    for (int i = 1; i < s.d; ++i) {
        const bool present =
            std::any_of(s.c.begin(), s.c.end(), [&](const auto& p) { return !isZero(p[static_cast<std::size_t>(i)]); });
        OPMATH_REQUIRE(
            present, "hasCoefficients(i)",
            ("DMFloatFusedHorner: coefficient a_" + std::to_string(i) + " is zero in every polynomial").c_str());
    }
}

Frame startDecomposition(CMathFunc* unit, const Setup& s) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    if (!portX.isIEEE() && !portX.isFPLib()) OPMATH_FAIL("DMFloatFusedHorner: input format unsupported");
    Frame f{unit->getModel(), unit->GetName(), portX.getWE(), portX.getWF(), 0, nullptr,
            nullptr,          nullptr,         nullptr,       nullptr,       {}};
    f.bias = (1L << (f.wE - 1)) - 1;
    CNet* xNet = portX.disconnectAndGetOldNet();
    CNet* selectNet = s.m > 1 ? unit->getInPort(1).disconnectAndGetOldNet() : nullptr;
    CNet* enableNet = unit->getInPort(s.m > 1 ? 2 : 1).disconnectAndGetOldNet();
    f.x = buildFPSignal(portX.isIEEE(), f.wE, f.wF, xNet, "x", f.base);
    if (s.m > 1)
        f.select =
            new Signal(Unsigned(static_cast<int>(simulation::bitsForAddr(s.m))), selectNet, "polySelect", f.base);
    f.en = new Signal(FixedPoint::get(1, 0, false), enableNet, "enableSignal", f.base);
    f.expX = f.x->exponent();
    f.signX = f.x->sign();
    f.classes = getExceptions(f.x, f.en, false);
    return f;
}

// The significand of x as FixedPoint(wF + 2, wF, signed): 1.f for a normal
// x; for a subnormal x = 0.f 2^(1 - bias) = (2 0.f) 2^(-bias), which at the
// exponent field 0 is f one place up; 0 for a zero.
Signal* significand(const Frame& f) {
    const FixedPoint* format = FixedPoint::get(f.wF + 2, f.wF, true);
    Signal* fracX = f.x->fraction();
    Signal* normal = conc(f.pattern(Unsigned(2), 1, "cst01"), fracX, "fxpXNormal", format);
    Signal* low = zero(f.model, f.base);
    Signal* subnormal = conc(low, fracX, low, "fxpXSubnormal", format);
    Signal* expZero = compareEQ(f.expX, low, f.en, "expXZero");
    Signal* kind = conc(f.classes.zero, expZero, "fxpXKind");
    Signal* none = f.pattern(format, 0, "fxpXZero");
    return mux({normal, subnormal, none, none}, kind, f.en, "fxpX");
}

// The significand with the sign of x, -1.f for a negative x: its bits
// inverted, and one unit in the last place added.
Signal* signedOperand(const Frame& f, const Setup& s, Signal* fxpX) {
    if (s.positiveInput) return fxpX;
    Signal* inverted = Xor(fxpX, reinterpret(f.signX, Signed(1), "signXS"), f.en, "sfpXC1", true);
    Signal* ulpWeight = reinterpret(f.signX, FixedPoint::get(1, inverted->fxp()->fraction(), false), "signXUlpWeight");
    Signal* negated = add(inverted, ulpWeight, f.en, "sfpX");
    return rangeS(negated, fxpX->fxp(), "sfpXR", false);
}

void printFormat(const char* what, int index, const Signal* s) {
    const FixedPoint* f = s->fxp();
    std::printf("\t %s[%d] is width=%d, int=%d, frac=%d \n", what, index, f->width(), f->intBits(), f->fraction());
}

// --- The general variant

struct IndexLayout {
    int lowEntries = 0;                                                // K_A: entry k serves E = -k
    std::vector<int> highEntries;                                      // K_B of them: the entry serving E = t
    std::vector<long> shifts;                                          // entry -> shift of its coefficient
    int count() const { return static_cast<int>(shifts.size()) + 1; }  // with the zero entry
};

// Entries with the same shift serve both sides.
IndexLayout layoutOf(int i, int d, int width) {
    IndexLayout l;
    for (long k = 0; i == 0 ? k < 1 : k * i < width; ++k) l.shifts.push_back(k * i);
    l.lowEntries = static_cast<int>(l.shifts.size());
    for (long t = 0; i == d ? t < 1 : (d - i) * t < width; ++t) {
        const long shift = (d - i) * t;
        const bool onLowSide = i == 0 ? shift == 0 : shift % i == 0 && shift / i < l.lowEntries;
        if (onLowSide) {
            l.highEntries.push_back(static_cast<int>(i == 0 ? 0 : shift / i));
        } else {
            l.highEntries.push_back(static_cast<int>(l.shifts.size()));
            l.shifts.push_back(shift);
        }
    }
    return l;
}

// The address of index i's table: the entry for E, saturated at both
// sides, remapped onto the entries, offset to the selected polynomial.
Signal* generalAddress(const Frame& f, const Setup& s, int i, const IndexLayout& l) {
    const int kA = l.lowEntries;
    const int n = kA + static_cast<int>(l.highEntries.size()) - 1;  // the saturation position
    Signal* biasI = f.integer(f.bias - (kA - 1), named("addrBias_", i));
    Signal* a = sub(f.expX, biasI, f.en, named("newAddrPreSat_", i));
    Signal* low = compareGTE(f.integer(0, "satLowVal"), a, f.en, named("satLow", i));
    Signal* high = compareGTE(a, f.integer(n, "satHighVal"), f.en, named("satHigh", i));
    const int aw = static_cast<int>(simulation::bitsForValue(n));
    Signal* bits = range(a, aw - 1, 0, Unsigned(aw), named("coefTableAddrPreRemapExp_", i));
    Signal* saturated = f.pattern(Unsigned(aw), n, named("satExp_", i));
    Signal* address;
    if (i > 0 && i < s.d) {
        address = mux(bits, saturated, Or(low, high, f.en, named("sat_", i)), f.en, named("coefTableAddrPreRemap", i));
    } else {
        // a0 stays for small x and vanishes for large x; ad the other way.
        Signal* lowSide = i == 0 ? f.pattern(Unsigned(aw), 0, named("satExp_", i)) : saturated;
        Signal* highSide = i == 0 ? saturated : f.pattern(Unsigned(aw), n - 1, named("satExp_", i));
        address = mux(bits, lowSide, highSide, bits, conc(high, low, named("sat_", i)), f.en,
                      named("coefTableAddrPreRemap", i));
    }
    std::vector<simulation::MPZ> remap(static_cast<std::size_t>(n + 1));
    for (int p = 0; p <= n; ++p) {
        const int entry = p <= kA - 1 ? kA - 1 - p : p < n ? l.highEntries[p - (kA - 1)] : l.count() - 1;
        mpz_set_si(remap[p], entry);
    }
    const int entryBits = static_cast<int>(simulation::bitsForAddr(l.count()));
    Signal* entry = table(address, remap, Unsigned(entryBits), f.en, named("coefTableAddrPostRemap", i), true);
    if (s.m == 1) return new Signal(entry);
    const int aw2 = static_cast<int>(simulation::bitsForAddr(static_cast<SINT>(s.m) * l.count()));
    const FixedPoint* offsetFormat =
        Unsigned(static_cast<int>(simulation::bitsForValue(static_cast<SINT>(l.count()) * s.m)));
    std::vector<Signal*> candidates{range(entry, aw2 - 1, 0, Unsigned(aw2), named("addrIncWOffset", i))};
    for (int p = 1; p < s.m; ++p) {
        Signal* sum = add(entry, f.pattern(offsetFormat, static_cast<long>(p) * l.count(), named("cstOffset_", p)),
                          f.en, named("addrIncWOffset", p));
        candidates.push_back(range(sum, aw2 - 1, 0, Unsigned(aw2), named("addrIncWOffset", i)));
    }
    return mux(candidates, f.select, f.en, "coefTableAddrPostRemapMultiPoly");
}

// The largest MPFR exponent of each index's coefficients, and each table's
// width: its coefficients' spread and how far they reach above a0 and ad,
// with wF + 3 bits below.
struct GeneralWidths {
    std::vector<long> maxExp;
    std::vector<long> width;
};

GeneralWidths generalWidths(const Setup& s, int wF) {
    const int d = s.d;
    std::vector<long> minExp(d + 1, 2048);
    GeneralWidths w{std::vector<long>(d + 1, -2048), {}};
    for (const auto& p : s.c)
        for (int i = 0; i <= d; ++i)
            if (!isZero(p[i])) {
                minExp[i] = std::min(minExp[i], exponentOf(p[i]));
                w.maxExp[i] = std::max(w.maxExp[i], exponentOf(p[i]));
            }
    for (int i = 0; i <= d; ++i)
        w.width.push_back(std::max({0L, w.maxExp[i] - w.maxExp[d], w.maxExp[i] - w.maxExp[0]}) +
                          (w.maxExp[i] - minExp[i]) + i + wF + 3);
    return w;
}

Normalised generalDatapath(const Frame& f, const Setup& s) {
    const int d = s.d;
    checkCoefficients(s);
    const GeneralWidths widths = generalWidths(s, f.wF);
    const std::vector<long>& maxExp = widths.maxExp;
    std::vector<Signal*> tables(d + 1);
    for (int i = 0; i <= d; ++i) {
        const long width = widths.width[i];
        const IndexLayout layout = layoutOf(i, d, static_cast<int>(width));
        const long lsb = width - maxExp[i] - 1;
        std::vector<simulation::MPZ> content;
        for (const auto& p : s.c) {
            for (long shift : layout.shifts) content.push_back(scaledEntry(p[i], lsb - shift, static_cast<int>(width)));
            content.emplace_back();
        }
        tables[i] = table(generalAddress(f, s, i, layout), content,
                          FixedPoint::get(static_cast<int>(width), static_cast<int>(lsb), true), f.en,
                          named("coefTable", i), false);
    }

    Signal* xs = signedOperand(f, s, significand(f));
    std::vector<Signal*> sigma(d + 1), products(d + 1);
    sigma[d] = new Signal(tables[d]);
    for (int k = d; k >= 1; --k) {
        const FixedPoint* full = FixedPoint::mul(*xs->fxp(), *sigma[k]->fxp());
        const int dontNeed = full->fraction() - tables[k - 1]->fxp()->fraction();
        products[k] = truncMult(xs, sigma[k], full->width() - std::max(0, dontNeed), f.en, named("piSig_", k), true);
        Signal* sum = add(tables[k - 1], products[k], f.en, named("sigmaSigExt", k - 1));
        const FixedPoint* sf = sum->fxp();
        std::printf("\t don't need bits %d \n", dontNeed);
        std::printf("\t extended sum %d is width=%d, int=%d, fraction=%d \n", k, sf->width(), sf->intBits(),
                    sf->fraction());
        sigma[k - 1] = range(sum, sf->width() - 1, 0, sf, named("sigmaSig", k - 1));
    }
    std::printf("\t sfpXR is width=%d, int=%d, frac=%d \n\n", xs->width(), xs->fxp()->intBits(), xs->fxp()->fraction());
    for (int k = d; k >= 1; --k) {
        printFormat("coefTable", k, tables[k]);
        printFormat("sigmaSig", k, sigma[k]);
        const FixedPoint* pf = products[k]->fxp();
        std::printf("\t piTruncSize %d is width=%d, int=%d, frac=%d \n\n", k, pf->width(), pf->intBits(),
                    pf->fraction());
    }
    printFormat("coefTable", 0, tables[0]);
    printFormat("sigmaSig", 0, sigma[0]);

    // The magnitude, one's complement for a negative value.
    const int w0 = sigma[0]->width();
    Signal* whole = range(sigma[0], w0 - 1, 0, sigma[0]->fxp(), "sigmaSig0R");
    Signal* sign = msbU(whole, "msbSS0");
    Signal* magnitude = reinterpret(whole, Unsigned(w0), "sigmaSig0U");
    if (!s.positiveOutput)
        magnitude = reinterpret(Xor(magnitude, reinterpret(sign, Signed(1), "msbSS0S"), f.en, "sigmaSig0OC", false),
                                Unsigned(w0), "sigmaSig0OCU");
    Signal* shift = lzc(reinterpret(magnitude, Signed(w0), "topResBits"), f.en, "countValue");

    // The leading one's exponent, for a large x corrected by E d.
    const int intBits = sigma[0]->fxp()->intBits();
    Signal* expLT = sub(f.integer(f.bias + intBits - 1, "expLTCst"), shift, f.en, "expLT");
    Signal* cstBias = f.integer(f.bias, "cstBias");
    Signal* unbiased = sub(f.expX, cstBias, f.en, "expUB");
    Signal* correction = mult(unbiased, f.integer(d, "mdCst"), f.en, "cm");
    Signal* expGT = add(expLT, correction, f.en, "expGT");
    Signal* exponent = mux(expLT, expGT, compareGTE(f.expX, cstBias, f.en, "branch"), f.en, "expR");
    return {sign, magnitude, shift, w0, exponent};
}

// --- The restricted-range variant
//
// Every table entry, product and partial sum lies on one grid, 2^lsb with
// lsb = E0 - (g + wF + d + 3) (E0 the largest MPFR exponent of the a0: a
// rounding bit, g guard bits and d + 1 more below the last place of the
// largest a0, which keep the errors of the d stages, each doubled by the
// stages after it, within 2^-g of that place), and reaches as high as its
// magnitude can for |x| < 2^(maxInExp + 1).
// With x = m 2^E (|m| < 2, E <= maxInExp) the table of index i holds
// a_i 2^(iE), below 2^T_i, T_i = max e_i + i maxInExp, and the partial sum
// sigma_k = a_k 2^(kE) + m sigma_(k+1) stays below 2^U_k, U_d = T_d and
// U_k = max(T_k, U_(k+1) + 1) + 1.

// The bits from the weight 2^(E0 - 1) down to the grid's.
long restrictedGridBits(int guardBits, int wF, int d) { return guardBits + wF + d + 3L; }

struct RestrictedGrid {
    long e0;
    long lsb;
    std::vector<long> tableTop;    // T_i
    std::vector<long> partialTop;  // U_k
};

RestrictedGrid restrictedGrid(int wF, const Setup& s) {
    RestrictedGrid g;
    g.e0 = largestExponent(s.c, 0);
    g.lsb = g.e0 - restrictedGridBits(s.guardBits, wF, s.d);
    for (int i = 0; i <= s.d; ++i) {
        long top = LONG_MIN;
        for (const auto& p : s.c)
            if (!isZero(p[static_cast<std::size_t>(i)]))
                top = std::max(top, exponentOf(p[static_cast<std::size_t>(i)]));
        g.tableTop.push_back(top + static_cast<long>(i) * s.maxInExp);
    }
    g.partialTop.assign(static_cast<std::size_t>(s.d + 1), 0);
    g.partialTop[static_cast<std::size_t>(s.d)] = g.tableTop[static_cast<std::size_t>(s.d)];
    for (int k = s.d - 1; k >= 0; --k)
        g.partialTop[static_cast<std::size_t>(k)] =
            std::max(g.tableTop[static_cast<std::size_t>(k)], g.partialTop[static_cast<std::size_t>(k + 1)] + 1) + 1;
    return g;
}

// Values below 2^top on the grid, signed; two bits at least.
long gridWidth(const RestrictedGrid& g, long top) { return std::max(top - g.lsb + 1, 2L); }

const FixedPoint* onGrid(const RestrictedGrid& g, long top) {
    return FixedPoint::get(static_cast<int>(gridWidth(g, top)), static_cast<int>(-g.lsb), true);
}

// The entries of index i's table per polynomial, the zero entry aside.
long restrictedEntries(const RestrictedGrid& g, int i) {
    return i == 0 ? 1 : std::max(0L, (g.tableTop[static_cast<std::size_t>(i)] - g.lsb) / i + 1);
}

// The table of index i: per polynomial, entry k serves E = maxInExp - k
// while a_i 2^(iE) reaches the grid, and one zero entry for every smaller
// E; the polynomials' blocks follow each other, the select choosing one.

Signal* restrictedTable(const Frame& f, const Setup& s, const RestrictedGrid& g, Signal* k, int i) {
    const long top = g.tableTop[static_cast<std::size_t>(i)];
    const FixedPoint* format = onGrid(g, top);
    const long entries = restrictedEntries(g, i);
    std::vector<simulation::MPZ> content;
    for (const auto& p : s.c) {
        for (long j = 0; j < entries; ++j)
            content.push_back(
                scaledEntry(p[static_cast<std::size_t>(i)], i * (s.maxInExp - j) - g.lsb, format->width()));
        content.emplace_back();
    }
    Signal* address;
    const int aw = std::max(1, static_cast<int>(simulation::bitsForValue(entries)));
    if (i == 0 || entries == 0) {
        address = f.pattern(Unsigned(aw), 0, named("coefTableAddr", i));
    } else {
        Signal* high = compareGTE(k, f.integer(entries, "satHighVal"), f.en, named("satHigh", i));
        Signal* bits = range(k, aw - 1, 0, Unsigned(aw), named("coefTableAddrPreSat_", i));
        address =
            mux(bits, f.pattern(Unsigned(aw), entries, named("satExp_", i)), high, f.en, named("coefTableAddr", i));
    }
    if (s.m > 1) {
        const long block = entries + 1;
        const int wa = static_cast<int>(simulation::bitsForAddr(block * s.m));
        std::vector<Signal*> candidates;
        for (int p = 0; p < s.m; ++p) {
            Signal* sum = add(address, f.integer(p * block, named("cstOffset_", p)), f.en, named("addrWOffset", i));
            candidates.push_back(range(sum, wa - 1, 0, Unsigned(wa), named("addrWOffsetR", i)));
        }
        address = mux(candidates, f.select, f.en, named("coefTableAddrPoly", i));
    }
    return table(address, content, format, f.en, named("coefTable", i), false);
}

Normalised restrictedDatapath(const Frame& f, const Setup& s) {
    const int d = s.d;
    checkCoefficients(s);
    for (const auto& p : s.c)
        OPMATH_REQUIRE(mpfr_sgn(p[0].value) > 0, "a_0 > 0",
                       "DMFloatFusedHorner: the restricted range needs a positive a_0");
    OPMATH_REQUIRE(s.maxCS >= 1, "maxCS >= 1", "DMFloatFusedHorner: the cancellation size must be positive");
    const RestrictedGrid g = restrictedGrid(f.wF, s);

    // k = maxInExp - E addresses the tables.
    Signal* k = sub(f.integer(s.maxInExp + f.bias, "biasingConstant"), f.expX, f.en, "addrValue");
    std::vector<Signal*> tables;
    for (int i = 0; i <= d; ++i) tables.push_back(restrictedTable(f, s, g, k, i));

    // Each stage cuts x to the fraction bits its product needs on the grid
    // (|sigma| < 2^U, so a cut at 2^-c errs by less than 2^(U - c)) and the
    // product to the grid.
    Signal* xs = signedOperand(f, s, significand(f));
    Signal* sigma = tables[static_cast<std::size_t>(d)];
    for (int j = d; j >= 1; --j) {
        const long top = g.partialTop[static_cast<std::size_t>(j)];
        const int c = static_cast<int>(std::max(0L, std::min<long>(f.wF, top - g.lsb + 1)));
        Signal* operand = rangeS(xs, FixedPoint::get(c + 2, c, true), named("sfpXR", j));
        const FixedPoint* full = FixedPoint::mul(*operand->fxp(), *sigma->fxp());
        const int drop = std::max(0, full->fraction() + static_cast<int>(g.lsb));
        Signal* product = truncMult(operand, sigma, full->width() - drop, f.en, named("piSig_", j), true);
        Signal* sum = add(tables[static_cast<std::size_t>(j - 1)], product, f.en, named("sigmaSigExt", j - 1));
        sigma = rangeS(sum, onGrid(g, g.partialTop[static_cast<std::size_t>(j - 1)] + 1), named("sigmaSig", j - 1));
    }

    // The leading one, sought within maxCS bits below 2^E0, the weight
    // above the largest a0's top bit.
    const long e0 = g.e0;
    const int w0 = sigma->width();
    const int top = static_cast<int>(e0 - 1 - g.lsb);  // the bit of weight 2^(E0 - 1)
    const int n = std::min(s.maxCS, top + 1);
    Signal* sign = msbU(sigma, "msbSS0");
    Signal* shift = lzc(range(sigma, top, top - n + 1, Unsigned(n), "topResBits"), f.en, "countValue");
    Signal* exponent = sub(f.integer(e0 - 1 + f.bias, "expLTCst"), shift, f.en, "expLT");
    Signal* magnitude = range(sigma, top, 0, Unsigned(top + 1), "sigmaSig0OCrr");
    // A value at or above 2^E0 (a negative one included), or with its
    // leading one below the maxCS bits searched.
    Signal* above =
        OrR(range(sigma, w0 - 1, top + 1, Unsigned(w0 - top - 1), "sigmaSig0Above"), f.en, "resAboveWindow");
    Signal* below = And(compareGTE(shift, f.integer(n, "maxCS"), f.en, "resBelowWindowShift"),
                        OrR(magnitude, f.en, "resMagnitudeNonZero"), f.en, "resBelowWindow");
    return {sign, magnitude, shift, n, exponent, Or(above, below, f.en, "resOutsideWindow")};
}

// --- Rounding, packing and the values the datapath does not compute

// The sign of p(x) at an infinite x: sign(ad) sign(x)^d.
Signal* infinitySign(const Frame& f, const Setup& s) {
    std::string signs;
    for (const auto& p : s.c) signs += mpfr_sgn(p[static_cast<std::size_t>(s.d)].value) < 0 ? "1 " : "0 ";
    Signal* adSign = s.m == 1 ? f.pattern(Unsigned(1), signs[0] == '1', "adSign")
                              : muxSelectEnc(f.select, signs, Unsigned(1), f.en, "adSign");
    return s.d % 2 == 1 ? Xor(adSign, f.signX, f.en, "infSign") : adSign;
}

// The result in IEEE (wE, wF), or FPLib with its class code.
Signal* roundAndPack(const Frame& f, const Setup& s, const Normalised& r, Signal* notServed, bool fplib) {
    Signal* aligned = leftShift(r.magnitude, r.shift, r.maxShift, f.en, "alignedRes");
    const int wA = aligned->width();
    Signal* fracR = range(aligned, wA - 2, wA - 2 - f.wF, Unsigned(f.wF + 1), "fracR");
    // Rounding to nearest, ties away, at the bit below the fraction; the
    // exponent stays exact, so a carry into it, an overflow and an
    // underflow all show.
    const int ew = r.exponent->width();
    Signal* pre = conc(r.exponent, fracR, "expFracRPreRnd", FixedPoint::get(ew + f.wF + 1, 0, true));
    Signal* post = add(pre, one(f.model, f.base), f.en, "expFracRPostRnd");
    const int wp = post->width();
    Signal* fraction = range(post, f.wF, 1, Unsigned(f.wF), "fracRPostRnd");
    Signal* exponent = range(post, wp - 1, f.wF + 1, Signed(wp - f.wF - 1), "expRPostRndExact");
    Signal* overflow = compareGTE(exponent, f.integer((1L << f.wE) - 1, "expAllOnes"), f.en, "expOverflow");
    Signal* underflow = compareGTE(f.integer(0, "expZero"), exponent, f.en, "expUnderflow");
    const FloatingPoint* ieee = FloatingPoint::get(f.wE, f.wF);
    Signal* finite =
        conc(r.sign, range(exponent, f.wE - 1, 0, Unsigned(f.wE), "expRPostRnd"), fraction, "finalResNumber", ieee);

    if (r.unnormalised) notServed = notServed ? Or(notServed, r.unnormalised, f.en, "resNotServed") : r.unnormalised;
    Signal* nan = notServed ? Or(f.classes.nan, notServed, f.en, "resNaN") : f.classes.nan;
    Signal* infinite = Or(f.classes.infinity, overflow, f.en, "resInf");
    Signal* zeroResult = Or(underflow, NOrR(r.magnitude, f.en, "resMagnitudeZero"), f.en, "resZero");
    // 0 number, 1 zero, 2 infinity, 3 NaN, in that priority from the top.
    Signal* kind = conc(
        Or(nan, infinite, f.en, "resKindHigh"),
        Or(nan, And(inv(infinite, f.en, "resNotInf"), zeroResult, f.en, "resZeroOnly"), f.en, "resKindLow"), "resKind");
    Signal* zeroWord = conc(r.sign, f.pattern(Unsigned(f.wE + f.wF), 0, "zeroBits"), "zeroRes", ieee);
    Signal* infSign = mux(r.sign, infinitySign(f, s), f.classes.infinity, f.en, "resInfSign");
    Signal* infWord =
        conc(infSign, f.pattern(Unsigned(f.wE), -1, "infExp"), f.pattern(Unsigned(f.wF), 0, "infFrac"), "infRes", ieee);
    // NaN: the exponent all ones, the fraction 1.
    simulation::MPZ nanBits;
    mpz_setbit(nanBits, static_cast<mp_bitcnt_t>(f.wE + f.wF));
    mpz_sub_ui(nanBits, nanBits, 1);
    mpz_fdiv_q_2exp(nanBits, nanBits, static_cast<mp_bitcnt_t>(f.wF));
    mpz_mul_2exp(nanBits, nanBits, static_cast<mp_bitcnt_t>(f.wF));
    mpz_add_ui(nanBits, nanBits, 1);
    Signal* nanWord = constant(f.model, ieee, nanBits, "nanRes", f.base);
    Signal* result = mux({finite, zeroWord, infWord, nanWord}, kind, f.en, "finalRes");
    if (!fplib) return result;
    Signal* code = muxSelectEnc(kind, "1 0 2 3", Unsigned(2), f.en, "finalResCode");
    return conc(code, result, "finalResFPLib", FPLib::get(f.wE, f.wF));
}

}  // namespace

DMFUniqueId DMFloatFusedHorner::m_classId;

DMFloatFusedHorner::DMFloatFusedHorner(std::vector<std::vector<mpfr_srcptr>> coefficients, unsigned wE, unsigned wF,
                                       bool restrictedRange, int maxCS, int guardBits, bool positiveOutput,
                                       bool positiveInput, int maxInExp)
    : m_wE(wE),
      m_wF(wF),
      m_degree(0),
      m_polyCount(static_cast<int>(coefficients.size())),
      m_restrictedRange(restrictedRange),
      m_maxCS(maxCS),
      m_guardBits(guardBits),
      m_positiveOutput(positiveOutput),
      m_positiveInput(positiveInput),
      m_maxInExp(maxInExp) {
    OPMATH_REQUIRE(!coefficients.empty() && !coefficients[0].empty(), "!coefficients.empty()",
                   "DMFloatFusedHorner: at least one polynomial with at least one coefficient");
    m_degree = static_cast<int>(coefficients[0].size()) - 1;
    OPMATH_REQUIRE(m_degree >= 1, "m_degree >= 1", "DMFloatFusedHorner: the polynomials need a degree of 1 or more");
    for (const auto& polynomial : coefficients) {
        OPMATH_REQUIRE(polynomial.size() == coefficients[0].size(), "coefficients[p].size() == m_degree + 1",
                       "DMFloatFusedHorner: all polynomials need the same number of coefficients");
        auto& copy = m_coefficients.emplace_back();
        for (mpfr_srcptr c : polynomial) {
            OPMATH_REQUIRE(c && mpfr_number_p(c), "mpfr_number_p(c)", "DMFloatFusedHorner: a coefficient is no number");
            mpfr_set(copy.emplace_back(mpfr_get_prec(c)), c, MPFR_RNDN);
        }
    }
}

std::size_t DMFloatFusedHorner::polynomialOf(const std::vector<NumValue>& in) const {
    if (m_polyCount < 2) return 0;
    const double select = mpfr_get_d(in[1].mpfr(), MPFR_RNDN);
    OPMATH_REQUIRE(select >= 0 && select < m_polyCount, "polySelect < m_polyCount",
                   "DMFloatFusedHorner: the polynomial select is beyond the polynomials");
    return static_cast<std::size_t>(std::floor(select));
}

void DMFloatFusedHorner::reference(mpfr_ptr r, const std::vector<NumValue>& in) const {
    const auto& c = m_coefficients[polynomialOf(in)];
    mpfr_srcptr x = in[0].mpfr();
    const auto horner = [&](mpfr_ptr v) {
        mpfr_set(v, c[static_cast<std::size_t>(m_degree)], MPFR_RNDN);
        for (int i = m_degree; i >= 1; --i) {
            mpfr_mul(v, v, x, MPFR_RNDN);
            mpfr_add(v, c[static_cast<std::size_t>(i - 1)], v, MPFR_RNDN);
        }
    };
    horner(r);
    // What the restricted range does not serve: a finite x from
    // 2^(maxInExp + 1) up, and a value outside the bits it normalises.
    if (m_restrictedRange && mpfr_regular_p(x) && mpfr_get_exp(x) - 1 > m_maxInExp) mpfr_set_nan(r);
    if (m_restrictedRange && mpfr_regular_p(r)) {
        const long e0 = largestExponent(m_coefficients, 0);
        // The bits from 2^(E0 - 1) down to the grid's, maxCS of them at most.
        const long bits = restrictedGridBits(m_guardBits, static_cast<int>(m_wF), m_degree);
        // The window holds the datapath's value, on a grid far finer than
        // the result: it is judged on p(x) well below the grid, as the
        // result's own rounding can carry a value just below 2^E0 onto it.
        simulation::MPFR fine(std::max<long>(mpfr_get_prec(r), bits + 64));
        horner(fine);
        const long e = static_cast<long>(mpfr_get_exp(fine.value));
        if (mpfr_regular_p(fine.value) && (mpfr_sgn(fine.value) < 0 || e > e0 || (m_maxCS < bits && e <= e0 - m_maxCS)))
            mpfr_set_nan(r);
    }
}

void DMFloatFusedHorner::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                  std::vector<unsigned> precisions, std::vector<mpfr_rnd_t>) {
    NumValue result(precisions[0]);
    reference(result.mpfr(), in);
    out.push_back(std::move(result));
}

void DMFloatFusedHorner::acceptedRange(const std::vector<NumValue>& in, NumValue& least, NumValue& greatest) const {
    const mpfr_prec_t p = static_cast<mpfr_prec_t>(m_wF) + 1;
    least = NumValue(p);
    reference(least.mpfr(), in);
    greatest = least;
    if (!mpfr_number_p(least.mpfr())) return;
    // p(x) exactly, as its terms a_i x^i, and A, the datapath's part of the
    // bound at x.
    const auto& c = m_coefficients[polynomialOf(in)];
    simulation::MPFR x(mpfr_get_prec(in[0].mpfr()));
    // With the positive-input saving the datapath reads |x|.
    if (m_positiveInput)
        mpfr_abs(x, in[0].mpfr(), MPFR_RNDN);
    else
        mpfr_set(x, in[0].mpfr(), MPFR_RNDN);
    std::vector<simulation::MPFR> terms;
    simulation::MPFR power(mpfr_get_prec(x));
    mpfr_set_ui(power, 1, MPFR_RNDN);
    for (int i = 0; i <= m_degree; ++i) {
        if (i > 0) {
            mpfr_prec_round(power, mpfr_get_prec(power) + mpfr_get_prec(x), MPFR_RNDN);
            mpfr_mul(power, power, x, MPFR_RNDN);  // exact
        }
        const simulation::MPFR& a = c[static_cast<std::size_t>(i)];
        mpfr_mul(terms.emplace_back(mpfr_get_prec(a.value) + mpfr_get_prec(power)), a, power, MPFR_RNDN);  // exact
    }
    const int d = m_degree, wF = static_cast<int>(m_wF);
    long unit = 0;
    if (m_restrictedRange) {
        unit = largestExponent(m_coefficients, 0) - m_guardBits - wF - 1;
    } else {
        const long e = mpfr_regular_p(x.value) ? std::max(0L, static_cast<long>(mpfr_get_exp(x.value)) - 1) : 0;
        unit = std::min(largestExponent(m_coefficients, 0), largestExponent(m_coefficients, d)) - wF + d - 1 + d * e;
    }
    // The bound is strict: p(x) -+ A on a midpoint rounds toward p(x), as a
    // term below every bit of the others makes it.
    long lowest = unit;
    for (const simulation::MPFR& t : terms)
        if (mpfr_regular_p(t.value))
            lowest =
                std::min(lowest, static_cast<long>(mpfr_get_exp(t.value)) - static_cast<long>(mpfr_get_prec(t.value)));
    simulation::MPFR bound(2), inward(2);
    for (const int side : {-1, 1}) {
        mpfr_set_si_2exp(bound, side, unit, MPFR_RNDN);
        mpfr_set_si_2exp(inward, -side, lowest - 2, MPFR_RNDN);
        std::vector<mpfr_ptr> operands;
        for (simulation::MPFR& t : terms) operands.push_back(t);
        operands.push_back(bound);
        operands.push_back(inward);
        // The datapath rounds to nearest.
        mpfr_sum((side < 0 ? least : greatest).mpfr(), operands.data(), operands.size(), MPFR_RNDN);
    }
}

double DMFloatFusedHorner::statedErrorUnits() const {
    return m_restrictedRange ? 0.5 + std::ldexp(1.0, -m_guardBits) : 0;
}

bool DMFloatFusedHorner::tablesWithin(long bits) const {
    const Setup s{m_coefficients, m_degree,         m_polyCount,     m_maxCS,
                  m_guardBits,    m_positiveOutput, m_positiveInput, m_maxInExp};
    checkCoefficients(s);
    const int wF = static_cast<int>(m_wF);
    long left = bits;
    // Whether a table of `entries` per polynomial fits what is left.
    const auto fits = [&](long width, long entries) {
        return static_cast<double>(m_polyCount) * static_cast<double>(entries) * static_cast<double>(width) <=
               static_cast<double>(left);
    };
    const auto take = [&](long width, long entries) {
        if (!fits(width, entries)) return false;
        left -= static_cast<long>(m_polyCount) * entries * width;
        return true;
    };
    if (m_restrictedRange) {
        const RestrictedGrid g = restrictedGrid(wF, s);
        for (int i = 0; i <= m_degree; ++i)
            if (!take(gridWidth(g, g.tableTop[static_cast<std::size_t>(i)]), restrictedEntries(g, i) + 1)) return false;
        return true;
    }
    // A general table holds width / d entries and the zero entry per
    // polynomial at least (its index's shifts of x, or for a0 those of 1/x):
    // that ends too wide a table before its entries are laid out.
    const GeneralWidths w = generalWidths(s, wF);
    for (int i = 0; i <= m_degree; ++i) {
        const long width = w.width[static_cast<std::size_t>(i)];
        if (!fits(width, width / m_degree + 1) || !take(width, layoutOf(i, m_degree, static_cast<int>(width)).count()))
            return false;
    }
    return true;
}

bool DMFloatFusedHorner::decompose(CMathFunc* unit) {
    const Setup s{m_coefficients, m_degree,         m_polyCount,     m_maxCS,
                  m_guardBits,    m_positiveOutput, m_positiveInput, m_maxInExp};
    const bool fplibOutput = unit->getOutPort(0).isFPLib();
    const Frame f = startDecomposition(unit, s);
    m_wE = static_cast<unsigned>(f.wE);
    m_wF = static_cast<unsigned>(f.wF);

    // A select the polynomials do not fill.
    Signal* notServed = nullptr;
    if ((1L << simulation::bitsForAddr(m_polyCount)) > m_polyCount)
        notServed = compareGTE(f.select, f.integer(m_polyCount, "polyCount"), f.en, "polySelectBeyond");
    // An infinite x has the infinity of its sign whatever the datapath made
    // of it: neither beyond the tables' range nor outside the window.
    Normalised value = m_restrictedRange ? restrictedDatapath(f, s) : generalDatapath(f, s);
    if (m_restrictedRange || value.unnormalised) {
        Signal* finiteX = inv(f.classes.infinity, f.en, "xNotInf");
        if (m_restrictedRange) {
            Signal* beyond =
                And(compareGT(f.expX, f.integer(m_maxInExp + f.bias, "maxInExpBiased"), f.en, "xBeyondRange"), finiteX,
                    f.en, "xOutOfRange");
            notServed = notServed ? Or(notServed, beyond, f.en, "notServed") : beyond;
        }
        if (value.unnormalised) value.unnormalised = And(value.unnormalised, finiteX, f.en, "resOutsideWindowFinite");
    }
    opmath::driveOutput(unit, 0, roundAndPack(f, s, value, notServed, fplibOutput), "fpHornerR");
    return true;
}

// --- The builder of the restricted-range unit.

Signal* fpHornerReducedExpert(Signal* x, Signal* en, std::string name,
                              std::vector<std::vector<mpfr_srcptr>> coefficients, int maxCS, int guardBits,
                              bool positiveOutput, bool positiveInput, int maxInExp) {
    OPMATH_BUILDER_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                           "fpHornerReducedExpert: The input signal must have floating-point semantics");
    OPMATH_BUILDER_REQUIRE(coefficients.size() == 1, "coefficients.size()==1",
                           "fpHornerReducedExpert: the restricted range evaluates one polynomial");
    CModel* model = x->net()->getModel();
    const FloatingPoint* format = x->fp();
    const int wE = format->exp(), wF = format->frac();
    CNet* output = new CNet(model);
    auto* generator =
        new DMFloatFusedHorner(std::move(coefficients), static_cast<unsigned>(wE), static_cast<unsigned>(wF), true,
                               maxCS, guardBits, positiveOutput, positiveInput, maxInExp);
    auto* unit = new CMathFunc(model, model->CreateLocalName("fpFusedHornerTest", x->basename()), generator, true);
    // The ports take x's own encoding, so that its net keeps its width.
    const bool fplib = dynamic_cast<const FPLib*>(format) != nullptr;
    for (CFuncUnit::Port* port : {&unit->getInPort(0), &unit->getOutPort(0)}) {
        if (fplib)
            port->setFPLib(wE, wF);
        else
            port->setIEEE(wE, wF);
    }
    unit->Connect({output}, {x->net()}, en ? en->net() : nullptr);
    unit->PropagateClocksAndWidths(nullptr);
    return new Signal(format, output, "polyEvalFP" + name, x->basename());
}
