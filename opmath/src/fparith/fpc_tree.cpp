// The schedule and stages of the FPC adder trees and dot products.
#include "fparith/fpc_tree.h"

#include <algorithm>
#include <utility>

#include <unitcore/signal.h>
#include <unitcore/types.h>

#include "fparith/fpc_arith.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "opmath/framework/builder_fp.h"

namespace opmath {

// Builds balanced adder trees from FPC operators and follows the same trees on MPFR numbers.
// Operands are detached from the ports, paired level by level with a step that adds and may
// normalise, and the last pair is cast back to IEEE and driven out. On the numeric side
// ieeeFormResult rounds sums to the result's width, treeReference works at a chosen precision, and
// ExplicitTreeError notes a power of two for each possible loss. That object gathers its units
// across calls, so one instance serves one tree.
TreeOperands takeTreeOperands(CMathFunc* unit, int count, unsigned& wE, unsigned& wF, const char* source) {
    CFuncUnit::Port& port0 = unit->getInPort(0);
    const bool ieee = port0.isIEEE();
    if (ieee) {
        wE = static_cast<unsigned>(port0.getWE());
        wF = static_cast<unsigned>(port0.getWF());
    }
    for (int i = 1; i < count; ++i)
        OPMATH_REQUIRE_IN(
            source,
            unit->getInPort(i).getWE() == static_cast<int>(wE) && unit->getInPort(i).getWF() == static_cast<int>(wF),
            "mathFU->getInPort(i).getWE() == (int)m_wE && mathFU->getInPort(i).getWF() == (int)m_wF", nullptr);
    const std::string& base = unit->GetName();
    TreeOperands operands;
    for (int i = 0; i < count; ++i)
        operands.x.push_back(buildFPSignal(ieee, static_cast<int>(wE), static_cast<int>(wF),
                                           unit->getInPort(i).disconnectAndGetOldNet(), "x" + std::to_string(i), base));
    // The enable sits right behind the operands: with count = 8 it is in-port 8.
    operands.enable = new Signal(Boolean(), unit->getInPort(count).disconnectAndGetOldNet(), "enableSignal", base);
    return operands;
}

std::string levelName(int level) { return "l" + std::to_string(level); }

std::string entryName(const std::string& level, const char* tag, int entry) {
    // Tags that start with an underscore give a doubled one: "l2", "_add" and 3 make "l2__add3".
    return level + "_" + tag + std::to_string(entry);
}

FPCPair reduceTree(std::vector<FPCPair> entries, int firstLevel, const std::function<TreeStep(int level)>& stepAt) {
    return reduceTreeOf<FPCPair>(std::move(entries), firstLevel, stepAt);
}

bool NormalisationCounter::normalises(bool mayNormalise) {
    // Each call moves the counter, so ask exactly once per level and in order. With an interval of
    // 2 and every level allowed, the answers run false, true, false, true.
    --mCounter;
    if (!mayNormalise || mCounter != 0) return false;
    mCounter = mInterval;
    return true;
}

FPCPair explicitSum(FPCPair first, FPCPair second, const std::string& level, int entry, bool normalise, Signal* enable,
                    const FloatingPoint* target, int rounding) {
    // Both widths are read before any cast, so at most one operand is widened: 24 and 27 bits
    // widen only the first, to 27.
    const int ma = first.first->fp()->frac(), mb = second.first->fp()->frac();
    if (ma < mb) first = castFPCToFPC(first, enable, entryName(level, "_Cast", entry), mb);
    if (ma > mb) second = castFPCToFPC(second, enable, entryName(level, "_Cast", entry), ma);
    const FPCPair sum = fpcAdd(first, second, nullptr, enable, entryName(level, "_add", entry), rounding);
    return normalise ? fpcNorm(sum, enable, entryName(level, "_norm", entry), target, rounding) : sum;
}

FPCPair ieeeFormSum(FPCPair first, FPCPair second, const std::string& level, int entry, Signal* enable, int rounding) {
    return fpcIEEEAdd(first, second, nullptr, enable, entryName(level, "_add", entry), rounding);
}

Signal* explicitResult(FPCPair result, Signal* enable, unsigned wE, unsigned wF, int rounding, const char* castName) {
    if (result.first->fp()->frac() != static_cast<int>(wF) + 1)
        result = fpcNorm(result, enable, "finalNorm", FloatingPoint::get(static_cast<int>(wE), static_cast<int>(wF)),
                         rounding);
    return castFPCToIEEE(result, enable, castName);
}

void driveTreeOutput(CMathFunc* unit, Signal* result, unsigned wE, unsigned wF, const char* prefix) {
    driveOutput(unit, 0, result, prefix)
        ->getOutPort(CBitSelect::O_DATA0)
        .setIEEE(static_cast<int>(wE), static_cast<int>(wF));
}

void readAsFPC(mpfr_ptr out, mpfr_srcptr x, int wE) {
    // Setting the precision discards the old value of `out`, so `out` must not be x itself; the
    // copy after it is then exact.
    mpfr_set_prec(out, mpfr_get_prec(x));
    mpfr_set(out, x, MPFR_RNDN);
    if (mpfr_regular_p(x) && mpfr_get_exp(x) < 2 - (1L << (wE - 1))) mpfr_set_zero(out, mpfr_signbit(x) ? -1 : 1);
}

namespace {

// The cast back to IEEE (wE, wF): zeros from exponent 0 down, infinities
// beyond the largest.
void castBack(mpfr_ptr r, long bias) {
    // MPFR keeps significands in [1/2, 1), so its exponent less 1 is the IEEE one. With bias 127,
    // 2^128 becomes an infinity and 2^-127 a zero, while 2^-126 stays. Zeros, infinities and NaNs
    // have no exponent to read, hence the regular test first.
    if (mpfr_regular_p(r) && mpfr_get_exp(r) - 1 > bias) mpfr_set_inf(r, mpfr_signbit(r) ? -1 : 1);
    if (mpfr_regular_p(r) && mpfr_get_exp(r) - 1 < 1 - bias) mpfr_set_zero(r, mpfr_signbit(r) ? -1 : 1);
}

}  // namespace

NumValue ieeeFormResult(const std::vector<simulation::MPFR>& leaves, int wE, int wF, int roundingType,
                        bool boundedLevels) {
    const long bias = (1L << (wE - 1)) - 1;
    const mpfr_rnd_t mode = roundingMode(roundingType);
    using Number = simulation::MPFR;
    const Number sum = reduceTreeOf<Number>(leaves, 0, [&](int) {
        return [=](const Number& a, const Number& b, const std::string&, int) {
            Number s(wF + 1);
            mpfr_add(s, a, b, mode);
            // Bounding here can change the final result: for wE = 8, 2^127 + 2^127 becomes an
            // infinity and stays one when -2^127 is added later, whereas unbounded levels would
            // return to 2^127.
            if (boundedLevels) castBack(s, bias);
            return s;
        };
    });
    NumValue out(wF + 1);
    mpfr_ptr r = out.mpfr();
    mpfr_set(r, sum, MPFR_RNDN);
    castBack(r, bias);
    return out;
}

ExplicitTreeError::ExplicitTreeError(int wF, int roundingType) : mWF(wF), mNearest(roundingType == 0) {}

long ExplicitTreeError::cost(long exponent, bool rounds) {
    // Half of 2^e is 2^(e - 1), so a nearest rounding at 2^-22 costs 2^-23. The exponent is
    // returned as well as stored, which lets terms() find that entry again.
    const long unit = rounds && mNearest ? exponent - 1 : exponent;
    mUnits.push_back(unit);
    return unit;
}

ExplicitTreeError::Node ExplicitTreeError::leaf(long exponent, bool rounded) {
    Node n{exponent, 0, LONG_MIN};
    // A zero leaf has nothing to round, and subtracting mWF from LONG_MIN would overflow.
    if (rounded && exponent != LONG_MIN) n.rounding = cost(exponent - mWF, true);
    return n;
}

ExplicitTreeError::Node ExplicitTreeError::sum(const Node& a, const Node& b, bool normalise) {
    Node s{std::max(a.exponent, b.exponent), std::max(a.headroom, b.headroom) + 1, LONG_MIN};
    if (s.exponent == LONG_MIN) return Node{};  // zeros add exactly
    // With wF = 23, two leaves of exponent 0 and headroom 0 give a sum of headroom 1, whose cut
    // costs 2^-24.
    cost(s.exponent - mWF - s.headroom, false);
    if (!normalise) return s;
    // The headroom moves into the exponent: the same sum becomes exponent 1, headroom 0, and its
    // rounding costs 2^-22, or 2^-23 to nearest.
    const long exponent = s.exponent + s.headroom;
    return Node{exponent, 0, cost(exponent - mWF, true)};
}

std::vector<simulation::MPFR> ExplicitTreeError::terms(const Node& result) const {
    // A copy keeps the gathered units intact. `result` must be a node of this object, since the
    // erase below relies on finding its rounding in the list.
    std::vector<long> units = mUnits;
    // Powers of two of one exponent are alike: any of them stands for
    // the final rounding.
    if (result.rounding != LONG_MIN) units.erase(std::find(units.begin(), units.end(), result.rounding));
    std::vector<simulation::MPFR> out;
    // Two bits of precision hold any power of two exactly.
    for (long unit : units) mpfr_set_ui_2exp(out.emplace_back(2), 1, unit, MPFR_RNDN);
    return out;
}

void sumOf(mpfr_ptr out, std::vector<simulation::MPFR> terms, mpfr_rnd_t rounding) {
    std::vector<mpfr_ptr> operands;
    // The pointers lead into the by-value vector, so it must not grow or shrink until the sum is
    // formed.
    for (simulation::MPFR& t : terms) operands.push_back(t);
    // Special values as IEEE 754 adds them.
    mpfr_sum(out, operands.data(), operands.size(), rounding);
}

double lastPlaceUnits(std::vector<simulation::MPFR> terms, int wF) {
    simulation::MPFR units(64);
    // Every step rounds up, so the double never falls below the exact bound. For wF = 23, terms
    // 2^-24 and 2^-23 give 0.5 + 1 = 1.5 units.
    sumOf(units, std::move(terms), MPFR_RNDU);
    mpfr_mul_2si(units, units, wF, MPFR_RNDU);
    return mpfr_get_d(units, MPFR_RNDU);
}

void treeReference(std::vector<NumValue>& out, const std::vector<NumValue>& in, int count, bool products,
                   unsigned precision, mpfr_rnd_t rounding, int boundedExponent) {
    const auto n = static_cast<std::size_t>(count);
    std::vector<NumValue> t;
    const auto combine = [&](mpfr_srcptr a, mpfr_srcptr b) {
        t.emplace_back(precision);
        if (products) {
            mpfr_mul(t.back().mpfr(), a, b, rounding);
        } else {
            mpfr_add(t.back().mpfr(), a, b, rounding);
            if (boundedExponent > 0) castBack(t.back().mpfr(), (1L << (boundedExponent - 1)) - 1);
        }
    };
    for (std::size_t i = 0; 2 * i < n; ++i) {
        if (2 * i + 1 < n) {
            combine(in[2 * i].mpfr(), in[2 * i + 1].mpfr());
        } else {
            t.emplace_back(precision);
            mpfr_set(t.back().mpfr(), in[n - 1].mpfr(), MPFR_RNDN);
        }
    }
    // combine captured `products` by reference, so clearing it switches the same lambda from
    // multiplying to adding for the remaining levels.
    products = false;
    while (t.size() >= 2) {
        std::vector<NumValue> level = std::move(t);
        // A moved-from vector has unspecified contents, so it is emptied before the next level is
        // appended.
        t.clear();
        const std::size_t a = level.size();
        for (std::size_t i = 0; 2 * i < a; ++i) {
            if (2 * i + 1 < a)
                combine(level[2 * i].mpfr(), level[2 * i + 1].mpfr());
            else
                t.push_back(std::move(level[a - 1]));
        }
    }
    // `count` must be at least 1, or there is no entry to hand over.
    out.push_back(std::move(t[0]));
}

}  // namespace opmath
