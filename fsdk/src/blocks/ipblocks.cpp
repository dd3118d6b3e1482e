/*
 * Works out signal types and physical wire counts for CIC, FIR, NCO, mixer, scale and channel-view
 * blocks. The static phase records what block and model parameters alone decide and logs bad
 * parameters; the forward phase reads the data input types and records the outputs that depend on
 * them. The handlers here store nothing between the phases: where both need the derived numbers, a
 * set-up function computes them again, logging only in the static phase. The arithmetic helpers
 * return 0 when a result does not fit, and the set-ups turn a zero wire count into a failure.
 */
#include "fsdk/ipblocks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "fsdk/context.h"
#include "fsdk/globals.h"
#include "fsdk/log.h"

namespace fsdk {
namespace internal {

namespace {

// "trunc" of the formulas: toward zero, defined only inside the int range
// (a not-a-number is outside it).
bool truncToInt(double x, int& out) {
    // Both limits are exclusive and exactly representable as doubles. A value such as
    // -2147483648.5 passes because truncation brings it back to INT_MIN. The test is negated so
    // that a not-a-number, for which both comparisons are false, is rejected before the cast,
    // which would be undefined for it. On failure out keeps its old value.
    if (!(x > -2147483649.0 && x < 2147483648.0)) return false;
    out = static_cast<int>(x);
    return true;
}

// Zero stands both for a small value, such as 0.7, and for one outside the int range, such as 3e9.
// Callers therefore treat a zero count or width as no usable result.
int truncOrZero(double x) {
    int n = 0;
    return truncToInt(x, n) ? n : 0;
}

int intOrZero(std::int64_t v) { return v >= INT_MIN && v <= INT_MAX ? static_cast<int>(v) : 0; }

// Int products of the formulas wrap modulo 2^32.
std::uint32_t wrapMul(int a, int b) { return static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b); }

// Binary exponentiation from the lowest bit of |e|; the order of the
// multiplications is part of the result.
double power(double base, std::int64_t e) {
    // The negation is done on the unsigned value, so even the smallest 64-bit integer has a
    // correct magnitude; negating it as a signed number would overflow.
    std::uint64_t bits = e < 0 ? 0 - static_cast<std::uint64_t>(e) : static_cast<std::uint64_t>(e);
    double result = 1.0;
    // For e = 5, binary 101, the result takes base, then skips base squared, then takes base to
    // the fourth. The squaring after the highest set bit may overflow to infinity, but the loop
    // ends before that value is used.
    for (double square = base; bits; bits >>= 1) {
        if (bits & 1) result *= square;
        square *= square;
    }
    // A negative exponent is handled by one reciprocal at the end. An exponent of 0 skips the loop
    // and gives 1 for every base.
    return e < 0 ? 1.0 / result : result;
}

// Stage numbers in 64 bits, so that 2N and 2N - j cannot overflow.
double stageGain(std::int64_t N, int R, int M, std::int64_t stage) {
    // Up to stage N the gain doubles per stage; later stages use the rate change. With N = 3, R =
    // 4, M = 1, stage 2 gives 4, stage 5 gives 4^2 * 2^1 / 4 = 8 and stage 6 gives 4^3 / 4 = 16.
    if (stage <= N) return power(2.0, stage);
    // The wrapped product is read back as a signed int, so it can be zero or negative: 65536 *
    // 65536 becomes 0. A gain of zero or below has no finite logarithm, and stageWidth then
    // returns 0.
    const double rm = static_cast<int>(wrapMul(R, M));
    return (power(rm, stage - N) * power(2.0, 2 * N - stage)) / R;
}

int stageWidth(int inputWidth, std::int64_t N, int R, int M, std::int64_t stage) {
    // This one stage grows by N - 1 bits instead of the N bits its gain of 2^N would give: 16
    // input bits with N = 3 make 18, not 19. The sum is formed in 64 bits because N is.
    if (stage == N && M == 1) return intOrZero(inputWidth + N - 1);
    int growth = 0;
    // The quotient of logarithms is the base-2 logarithm, rounded up so that a partial bit counts
    // as a whole one: a gain of 10 gives 3.32 and hence 4 bits. Infinite and not-a-number results
    // fail the conversion.
    if (!truncToInt(std::ceil(std::log(stageGain(N, R, M, stage)) / std::log(2.0)), growth)) return 0;
    return intOrZero(static_cast<std::int64_t>(inputWidth) + growth);
}

// A fixed-point type whose widths must fit an int; invalid otherwise.
NumTypeSpec fixedChecked(bool isSigned, std::int64_t intBits, std::int64_t fracBits) {
    if (intBits < INT_MIN || intBits > INT_MAX || fracBits < INT_MIN || fracBits > INT_MAX) return NumTypeSpec();
    return NumTypeSpec::fixed(isSigned, static_cast<int>(intBits), static_cast<int>(fracBits));
}

// A parameter that is not a number is treated like one that is not set: both yield the caller's
// fallback. intOf works the same way.
double numberOf(const ValueRefBase<const Value>& value, double absent) {
    const ValueRefBase<const NumberValue> number = valueAs<const NumberValue>(value);
    return number.valid() ? number->toDouble() : absent;
}

int intOf(const ValueRefBase<const Value>& value, int absent) {
    const ValueRefBase<const NumberValue> number = valueAs<const NumberValue>(value);
    return number.valid() ? number->toInt() : absent;
}

// The tuple at element 0 of a tuple parameter, or null.
const TupleValue* firstInnerTuple(const ValueRefBase<const Value>& value) {
    // A dynamic_cast of a null pointer gives null, so an unset value and one of another kind both
    // end here without a separate test.
    const TupleValue* outer = dynamic_cast<const TupleValue*>(value.get_ptr());
    if (!outer || outer->size() == 0) return nullptr;
    return dynamic_cast<const TupleValue*>(outer->at(0).get_ptr());
}

// The parameters behind an IP block's wire counts. Reads note the first
// value that makes the counts meaningless; the static phase reports it, the
// later phases just stop.
class IPParams {
public:
    explicit IPParams(TypeInferAPI2& api) : mApi(api) {}

    double clock() { return positive(mApi.getModelParam(A_SYNTH_CLOCK_FREQ), A_SYNTH_CLOCK_FREQ, 0.0); }
    double positiveNumber(const StaticString& key, double absent) { return positive(mApi.getParam(key), key, absent); }
    // The fallback decides whether a parameter is optional. With absent 0 and least 1 an unset
    // value is an error; with absent 1 and least 1 it silently means 1. The offending number is
    // still returned, so callers must check ok() before using it in a formula.
    int intAtLeast(const StaticString& key, int absent, int least) {
        const ValueRefBase<const Value> value = mApi.getParam(key);
        const int n = intOf(value, absent);
        if (n < least) fail(key, value, true);
        return n;
    }
    // A derived value that must hold for the parameter to make sense.
    void require(bool holds, const StaticString& key) {
        if (!holds) fail(key, mApi.getParam(key), true);
    }
    // A physical wire count of the signal, which must be positive.
    int count(int n, const StaticString& signal) {
        // Zero is what the count formulas return when they have no answer, so it is noted against
        // the signal. No value is kept, because the count comes from several parameters together.
        if (n <= 0) fail(signal, {}, false);
        return n;
    }

    bool ok() const { return mName == nullptr; }

    void report() const {
        if (ok()) return;
        const log::LogParams type = log::makeLogParams("blockType", mApi.getParam(A_BLOCK_TYPE));
        if (mIsParameter)
            log::error("IP_BLOCK_INVALID_PARAMETER",
                       type % log::makeLogParams("parameter", *mName) % log::makeLogParams("value", mValue));
        else
            log::error("IP_BLOCK_INVALID_WIRE_COUNT", type % log::makeLogParams("signal", *mName));
    }

private:
    double positive(const ValueRefBase<const Value>& value, const StaticString& key, double absent) {
        const double x = numberOf(value, absent);
        // Written as a negated condition so that a not-a-number fails as well as zero, negative
        // and infinite values. This keeps later divisions by rates and clock away from zero.
        if (!(x > 0.0 && std::isfinite(x))) fail(key, value, true);
        return x;
    }
    void fail(const StaticString& name, const ValueRefBase<const Value>& value, bool isParameter) {
        // The first failure wins. Later ones are often consequences of it, and the set-ups go on
        // reading parameters after a failure, so replacing it would report the wrong cause.
        if (mName) return;
        // Only the address is kept, so the name passed in must outlive this object; pass a named
        // constant, not a temporary.
        mName = &name;
        mValue = value;
        mIsParameter = isParameter;
    }

    TypeInferAPI2& mApi;
    const StaticString* mName = nullptr;  // the first culprit, or null
    bool mIsParameter = false;
    ValueRefBase<const Value> mValue;
};

// Records `type` on elements 0 .. count-1 of a signal and, with one
// dimension of length count when count > 1, on the signal itself.
void recordSignal(TypeInferAPI2& api, bool input, const StaticString& name, const PureValueRef& prefix, int count,
                  NumTypeSpec type) {
    Context* ctx = ContextMgr::get();
    // The scalar value is taken before a dimension is added below, so elements stay scalar. A
    // count of 3 records three scalar elements and then the signal as a vector of 3; a count of 1
    // records one element and a scalar signal. The type is a by-value copy, so the caller's own is
    // not changed.
    const PureValueRef element = type.toValue(ctx);
    for (int k = 0; k < count; ++k) {
        const PureValueRef key = ipElementKey(prefix, k, ctx);
        input ? api.setInputType(key, element) : api.setOutputType(key, element);
    }
    if (count > 1) type.addVector(count);
    input ? api.setInputType(name, type.toValue(ctx)) : api.setOutputType(name, type.toValue(ctx));
}

// The valid and channel controls, plus a block's own one-bit input and
// eight-bit set-select input and output, inputs first.
void recordControlSignals(TypeInferAPI2& api, const StaticString* bitInput = nullptr,
                          const StaticString* selectInput = nullptr, const StaticString* selectOutput = nullptr) {
    Context* ctx = ContextMgr::get();
    const PureValueRef bit = NumTypeSpec::ufixed(1, 0).toValue(ctx);
    // Eight integer bits and no fraction cover the values 0 to 255. The width is fixed and does
    // not follow the block's channel count.
    const PureValueRef byte = NumTypeSpec::ufixed(8, 0).toValue(ctx);
    api.setInputType(A_PORT_VALID, bit);
    api.setInputType(A_PORT_CHANNEL, byte);
    if (bitInput) api.setInputType(*bitInput, bit);
    if (selectInput) api.setInputType(*selectInput, byte);
    api.setOutputType(A_WIRE_VALID, bit);
    api.setOutputType(A_WIRE_CHANNEL, byte);
    if (selectOutput) api.setOutputType(*selectOutput, byte);
}

// ------------------------------------------------------------ set-ups

enum class CICKind { Interp, Decim, Other };

// The fields are meant for use only after setUpCIC has returned true. R is the whole-number rate
// change in both directions, and stays 0 for the kind Other.
struct CICSetup {
    int chansIn = 0;
    int outCount = 0;
    int N = 0;
    int R = 0;
    int M = 0;
    CICKind kind = CICKind::Other;
};

// Parameters are read in a fixed order, which decides the one that is reported when several are
// bad. The report flag is true only in the static phase, so the forward phase does not log the
// same error again.
bool setUpCIC(TypeInferAPI2& api, CICSetup& s, bool report) {
    IPParams p(api);
    const double clock = p.clock();
    const double inputRate = p.positiveNumber(A_CIC_INPUT_RATE, 0.0);
    const double rateFactor = p.positiveNumber(A_CIC_RATE_FACTOR, 0.0);
    s.N = p.intAtLeast(A_CIC_STAGE_COUNT, 0, 0);
    const int channels = p.intAtLeast(A_CIC_CHANNEL_COUNT, 0, 1);
    s.M = p.intAtLeast(A_CIC_DELAY_COUNT, 0, 1);
    const int finalDecim = p.intAtLeast(A_CIC_FINAL_DECIM, 1, 1);
    const ValueRefBase<const Value> kind = api.getParam(A_CIC_SCALE_TYPE);
    // An unrecognised scale type is not an error here. It becomes Other, which skips the rate
    // check and later leaves the output width at 0, so no output type is recorded.
    s.kind = kind == A_CIC_SCALE_INTERP ? CICKind::Interp : kind == A_CIC_SCALE_DECIM ? CICKind::Decim : CICKind::Other;
    if (p.ok()) {
        // The integer rate change: R for an interpolator, 1/R for a decimator.
        if (s.kind == CICKind::Interp) s.R = truncOrZero(rateFactor);
        // A rate factor of 0.25 gives R = 4. The enclosing ok() test has already ruled out a zero
        // factor. A factor above 1 truncates to 0 here and is refused by the requirement below, as
        // is an interpolator's factor below 1.
        if (s.kind == CICKind::Decim) s.R = truncOrZero(1.0 / rateFactor);
        p.require(s.kind == CICKind::Other || s.R >= 1, A_CIC_RATE_FACTOR);
        s.chansIn = p.count(CIC_CalcPhysChanIn(clock, inputRate, channels), A_CIC_PORT_DATA);
        s.outCount = p.count(CIC_CalcPhysChanOut(clock, inputRate, rateFactor, channels, finalDecim), A_CIC_WIRE_DATA);
    }
    if (report) p.report();
    return p.ok();
}

struct FIRSetup {
    int chansIn = 0;
    int outCount = 0;
    int L = 1;
};

bool setUpFIR(TypeInferAPI2& api, FIRSetup& s, bool report) {
    IPParams p(api);
    const double clock = p.clock();
    const int channels = p.intAtLeast(A_FIR_CHANNEL_COUNT, 0, 1);
    const double inputRate = p.positiveNumber(A_FIR_INPUT_RATE, 0.0);
    // Interpolation and decimation factors both default to 1, meaning no rate change, whereas the
    // channel count and input rate must be given.
    s.L = p.intAtLeast(A_FIR_INTERP_FACTOR, 1, 1);
    const int D = p.intAtLeast(A_FIR_DECIM_FACTOR, 1, 1);
    if (p.ok()) {
        s.chansIn = p.count(IP_CalcPhysChannels(clock, inputRate, channels), A_FIR_PORT_DATA);
        // The output rate is the input rate times L over D: rate 10 with L = 3 and D = 2 gives 15.
        // The product is formed in double, so a large L cannot overflow an int.
        s.outCount = p.count(IP_CalcPhysChannels(clock, (s.L * inputRate) / D, channels), A_FIR_WIRE_DATA);
    }
    if (report) p.report();
    return p.ok();
}

struct MixerSetup {
    int chansIn = 0;
    int chansF = 0;
    int realCount = 0;  // outputs of a real input
};

bool setUpMixer(TypeInferAPI2& api, MixerSetup& s, bool report) {
    IPParams p(api);
    const double clock = p.clock();
    const double inputRate = p.positiveNumber(A_MIXER_INPUT_RATE, 0.0);
    const int channels = p.intAtLeast(A_MIXER_CHANNEL_COUNT, 0, 1);
    const int freqs = p.intAtLeast(A_MIXER_FREQ_COUNT, 0, 1);
    if (p.ok()) {
        s.chansIn = p.count(IP_CalcPhysChannels(clock, inputRate, channels), A_MIXER_PORT_REAL);
        s.chansF = p.count(IP_CalcPhysChannels(clock, inputRate, freqs), A_MIXER_PORT_SIN);
        // The product counts physical input wires times frequencies, not logical channels. It is
        // formed in 64 bits and becomes 0 if it exceeds an int, which the next line turns into a
        // failed count instead of a wrapped one.
        const int products = intOrZero(static_cast<std::int64_t>(s.chansIn) * freqs);
        s.realCount = p.count(products > 0 ? IP_CalcPhysChannels(clock, inputRate, products) : 0, A_MIXER_WIRE_REAL);
    }
    if (report) p.report();
    return p.ok();
}

}  // namespace

// ------------------------------------------------------------ formulas

int CIC_CalcPhysChanIn(double clock, double inputRate, int channels) {
    // Samples per second over all channels divided by the clock, rounded up: clock 100, rate 50
    // and 5 channels give 2.5 and so 3 wires. The tiny addend also keeps the divisor above zero
    // when the clock is 0.
    return truncOrZero(std::ceil((channels * inputRate) / (clock + 1e-11)));
}

// The factor just above 1 keeps a quotient that rounding left slightly below a whole number from
// losing a cycle in the truncation. Clock 100, input rate 10 and factor 2 give 5 cycles; 8
// channels with finalDecim 1 then need ceil(1.6) = 2 wires.
int CIC_CalcPhysChanOut(double clock, double inputRate, double rateFactor, int channels, int finalDecim) {
    // Whole clock cycles per output sample, kept in double: beyond the int
    // range it still divides correctly, and under one cycle it has no count.
    const double cycles = std::trunc((clock * 1.000000000000001) / (inputRate * rateFactor));
    if (!(cycles >= 1.0)) return 0;
    return truncOrZero(std::ceil((channels / cycles) / finalDecim));
}

int CIC_DecimCalcGain(int N, int R, int M) {
    std::uint32_t base = wrapMul(R, M);
    std::uint32_t gain = 1;
    // Computes (R * M)^N modulo 2^32 by repeated squaring, in unsigned arithmetic because there
    // wrapping is well defined. R = 4, M = 1, N = 3 gives 64; an N of zero or below gives 1.
    for (std::uint32_t e = N > 0 ? static_cast<std::uint32_t>(N) : 0; e; e >>= 1) {
        if (e & 1) gain *= base;
        base *= base;
    }
    return static_cast<int>(gain);
}

int CIC_DecimCalcOutputWidth(int inputWidth, int N, int R, int M) {
    const double rm = static_cast<int>(wrapMul(R, M));
    // Adding slightly less than 1 before truncating rounds up, yet forgives a tiny excess from the
    // logarithms. With 16 input bits, N = 3 and M = 1, R = 8 gives 25 bits and R = 10 gives 25.97,
    // hence 26.
    return truncOrZero(((std::log(rm) / std::log(2.0)) * N + inputWidth) + 0.999999999999);
}

double CIC_InterpCalcStageGain(int N, int R, int M, int stage) { return stageGain(N, R, M, stage); }

// The total gain is that of the last stage, 2N. N is widened before doubling, since 2 * N in int
// could overflow.
double CIC_InterpCalcGain(int N, int R, int M) { return stageGain(N, R, M, 2 * static_cast<std::int64_t>(N)); }

int CIC_InterpCalcStageWidth(int inputWidth, int N, int R, int M, int stage) {
    return stageWidth(inputWidth, N, R, M, stage);
}

int CIC_InterpCalcOutputWidth(int inputWidth, int N, int R, int M) {
    return stageWidth(inputWidth, N, R, M, 2 * static_cast<std::int64_t>(N));
}

int IP_CalcPhysChannels(double clock, double rate, int channels) {
    // Counts the clock cycles available per sample; the 0.01 lets a ratio such as 3.995 count as
    // 4. Clock 100, rate 25 and 10 channels give 4 cycles and ceil(10 / 4) = 3 wires.
    double cycles = std::floor((clock / rate) + 0.01);
    // A rate above the clock leaves less than one cycle, so each channel needs several wires.
    // Clock 100, rate 200 and 10 channels give 10 times 2, that is 20. The negated test also turns
    // a not-a-number into 1.
    if (!(cycles > 1.0)) cycles = 1.0;
    int perWire = 0;
    int perChannel = 0;
    if (!truncToInt(std::ceil(channels / std::trunc(cycles)), perWire) ||
        !truncToInt(std::ceil(rate / clock), perChannel))
        return 0;
    return intOrZero(static_cast<std::int64_t>(perWire) * perChannel);
}

// --------------------------------------------------------- input typing

PureValueRef ipElementKey(const PureValueRef& prefix, int k, Context* ctx) {
    // Without a prefix the key is the bare number k, otherwise the pair of prefix and k.
    // recordSignal and getIPBlockInputType both build their keys here, so the two sides agree.
    if (!prefix.valid()) return NumberValue::get(k, ctx);
    return PureTupleValue::get(prefix, NumberValue::get(k, ctx), ctx);
}

// Accepts a signal typed either as a whole or element by element. A negative chansIn means that
// the count is unknown and is to be found from the elements; zero is refused.
NumTypeSpec getIPBlockInputType(TypeInferAPI2& api, PureValueRef port, int chansIn, PureValueRef prefix) {
    if (!FSDK_ASSERT(chansIn != 0)) return NumTypeSpec();
    Context* ctx = ContextMgr::get();

    NumTypeSpec type(api.getInputType(port), ctx);
    if (type.valid() && type.vectorDepth() <= 1 && type.vectorLength(0) == chansIn) {
        type.requireReal();
        type.requireFixed();
        // The type is written back after the real and fixed-point requirements have been applied,
        // so the port carries the same result as the caller receives.
        api.setInputType(port, type.toValue(ctx));
        return type;
    }

    // The element form: every element one and the same real fixed-point
    // scalar type.
    PureValueRef common;
    int n = 0;
    // A known count stops the loop at chansIn. With a negative one, the first element that is not
    // a real fixed-point scalar or differs from element 0 ends it. If elements 0 and 1 match and 2
    // is unset, -1 yields a vector of 2, while 3 falls through to the port's own type.
    while (chansIn < 0 || n < chansIn) {
        const PureValueRef element = api.getInputType(ipElementKey(prefix, n, ctx));
        const NumTypeSpec spec(element, ctx);
        if (!spec.isFixed() || spec.isComplex() || spec.isVector()) break;
        if (common.valid() && element != common) break;
        common = element;
        ++n;
    }
    if ((chansIn < 0 && n > 0) || n == chansIn) {
        NumTypeSpec vector(common, ctx);
        // The dimension is added even for one element, so the result can be a vector of length 1,
        // where recordSignal would record a scalar.
        vector.addVector(n);
        return vector;
    }
    return type;
}

// ------------------------------------------------------------- handlers

void CICTypeHandler::inferStatic(TypeInferAPI2& api) const {
    // Control signals are recorded before the parameters are examined, so they have types even
    // when the set-up fails. The set-up's result is ignored here because only its report matters
    // in this phase.
    recordControlSignals(api, &A_CIC_PORT_BYPASS);
    CICSetup setup;
    setUpCIC(api, setup, true);
}

void CICTypeHandler::inferForward(TypeInferAPI2& api) const {
    CICSetup s;
    if (!setUpCIC(api, s, false)) return;
    const NumTypeSpec in = getIPBlockInputType(api, A_CIC_PORT_DATA, s.chansIn, PureValueRef());
    if (!in.valid()) return;
    int width = 0;
    if (s.kind == CICKind::Interp)
        width = CIC_InterpCalcOutputWidth(in.fixedBits(), s.N, s.R, s.M);
    else if (s.kind == CICKind::Decim)
        width = CIC_DecimCalcOutputWidth(in.fixedBits(), s.N, s.R, s.M);
    // Zero means an unrecognised scale type or a width formula without a usable result; the output
    // then stays without a recorded type.
    if (width == 0) return;
    // All growth goes to the integer side and the fraction is kept: 16 bits with 15 of fraction
    // growing to 20 give 5 integer and 15 fraction bits.
    const NumTypeSpec element =
        fixedChecked(in.isSigned(), static_cast<std::int64_t>(width) - in.fracBits(), in.fracBits());
    recordSignal(api, false, A_CIC_WIRE_DATA, PureValueRef(), s.outCount, element);
}

void FIRTypeHandler::inferStatic(TypeInferAPI2& api) const {
    CorridorMMTypeHandlerBase::inferStatic(api);
    recordControlSignals(api);
    FIRSetup setup;
    setUpFIR(api, setup, true);
}

void FIRTypeHandler::inferForward(TypeInferAPI2& api) const {
    FIRSetup s;
    if (!setUpFIR(api, s, false)) return;
    Context* ctx = ContextMgr::get();

    const ValueRefBase<const Value> coefs = api.getParam(A_FIR_COEFS);
    NumTypeSpec coef(api.getParam(A_FIR_COEFS_TYPE), ctx);
    // The coefficient type parameter takes precedence; only when it gives no valid type is one
    // derived from the coefficient values.
    if (!coef.valid()) coef.fromFixedValue(coefs, false);
    const TupleValue* firstSet = firstInnerTuple(coefs);
    // Taps are counted in the first coefficient set only, and are 0 if the parameter is not a
    // tuple of tuples. Ten taps with L = 4 make 3 per branch; setUpFIR has ensured that L is at
    // least 1, so the division is defined.
    const std::int64_t taps = firstSet ? static_cast<std::int64_t>(firstSet->size()) : 0;
    // ceil(taps / L) taps per polyphase branch.
    const int growth = static_cast<int>(util::addrWidth(static_cast<std::uint32_t>((taps + s.L - 1) / s.L)));

    const NumTypeSpec in = getIPBlockInputType(api, A_FIR_PORT_DATA, s.chansIn, PureValueRef());
    if (!in.valid()) return;
    // Read for its record only: the set select comes with the data's count.
    getIPBlockInputType(api, A_FIR_PORT_BANK, s.chansIn, PureValueRef(A_FIR_PORT_BANK));

    // A product has the sum of the integer bits and the sum of the fraction bits, and adding up a
    // branch needs the growth bits on top. The sign is taken from the data input.
    const NumTypeSpec element =
        fixedChecked(in.isSigned(), static_cast<std::int64_t>(growth) + in.intBits() + coef.intBits(),
                     static_cast<std::int64_t>(in.fracBits()) + coef.fracBits());
    recordSignal(api, false, A_FIR_WIRE_DATA, PureValueRef(), s.outCount, element);
    if (busExposed(api)) recordExposedData(api, coef.toValue(ctx));
}

// Wire counts and output types come from parameters alone, so the data inputs and outputs can be
// recorded in this phase without waiting for input types.
void NCOTypeHandler::inferStatic(TypeInferAPI2& api) const {
    CorridorMMTypeHandlerBase::inferStatic(api);
    recordControlSignals(api, nullptr, &A_NCO_PORT_BANK, &A_NCO_WIRE_BANK);

    IPParams p(api);
    const double clock = p.clock();
    const double outputRate = p.positiveNumber(A_NCO_OUTPUT_RATE, 1.0);
    // The bus data are two bits wider than the accumulator.
    const int accum = p.intAtLeast(A_NCO_ACCUM_BIT_COUNT, 1, 1);
    // Keeps accum + 2, used for the exposed bus at the end of this method, from overflowing an
    // int.
    p.require(accum <= INT_MAX - 2, A_NCO_ACCUM_BIT_COUNT);
    const TupleValue* phases = firstInnerTuple(api.getParam(A_NCO_PHASE_DATA));
    // Without a phase tuple the block has one channel. An inner tuple that is there but empty
    // gives 0 channels and fails the requirement below.
    const int channels = phases ? intOrZero(static_cast<std::int64_t>(phases->size())) : 1;
    p.require(channels > 0, A_NCO_PHASE_DATA);
    // The formula runs only on good parameters, and the report comes afterwards so that a failed
    // wire count is logged too.
    const int count = p.ok() ? p.count(IP_CalcPhysChannels(clock, outputRate, channels), A_NCO_WIRE_SIN) : 0;
    p.report();
    if (!p.ok()) return;

    recordSignal(api, true, A_NCO_PORT_PHASE, PureValueRef(A_NCO_PORT_PHASE), count, NumTypeSpec::ufixed(accum, 0));
    recordSignal(api, true, A_NCO_PORT_SYNC, PureValueRef(A_NCO_PORT_SYNC), count, NumTypeSpec::ufixed(1, 0));
    Context* ctx = ContextMgr::get();
    const NumTypeSpec out(api.getParam(A_NCO_OUTPUT_TYPE), ctx);
    recordSignal(api, false, A_NCO_WIRE_SIN, PureValueRef(A_NCO_WIRE_SIN), count, out);
    recordSignal(api, false, A_NCO_WIRE_COS, PureValueRef(A_NCO_WIRE_COS), count, out);
    if (busExposed(api)) recordExposedData(api, NumTypeSpec::ufixed(accum + 2, 0).toValue(ctx));
}

void MixerTypeHandler::inferStatic(TypeInferAPI2& api) const {
    recordControlSignals(api);
    MixerSetup setup;
    setUpMixer(api, setup, true);
}

void MixerTypeHandler::inferForward(TypeInferAPI2& api) const {
    MixerSetup s;
    if (!setUpMixer(api, s, false)) return;
    NumTypeSpec real = getIPBlockInputType(api, A_MIXER_PORT_REAL, s.chansIn, PureValueRef(A_MIXER_PORT_REAL));
    // This input is optional: it is left out of the validity test below, and its presence selects
    // the complex case.
    const NumTypeSpec quad = getIPBlockInputType(api, A_MIXER_PORT_QUAD, s.chansIn, PureValueRef(A_MIXER_PORT_QUAD));
    NumTypeSpec sin = getIPBlockInputType(api, A_MIXER_PORT_SIN, s.chansF, PureValueRef(A_MIXER_PORT_SIN));
    NumTypeSpec cos = getIPBlockInputType(api, A_MIXER_PORT_COS, s.chansF, PureValueRef(A_MIXER_PORT_COS));
    real.requireFixed();
    sin.requireFixed();
    cos.requireFixed();
    if (!real.valid() || !sin.valid() || !cos.valid()) return;

    // The products are signed whatever the inputs; a complex input adds the
    // bit of the sum of two products.
    NumTypeSpec realOut;
    NumTypeSpec quadOut;
    int count = 0;
    if (quad.valid()) {
        // Each output combines products with sine and cosine, so the wider of the two counts on
        // each side of the point. With 1 integer and 15 fraction bits for the data and 2 and 14
        // for both waves, the result has 1 + 2 + 1 = 4 and 29.
        realOut =
            fixedChecked(true, static_cast<std::int64_t>(real.intBits()) + std::max(sin.intBits(), cos.intBits()) + 1,
                         static_cast<std::int64_t>(real.fracBits()) + std::max(sin.fracBits(), cos.fracBits()));
        quadOut = realOut;
        count = std::max(s.chansIn, s.chansF);
    } else {
        // A real input gives one product per output, data times sine on the real wire and data
        // times cosine on the other. No carry bit is needed, and the two widths may differ.
        realOut = fixedChecked(true, static_cast<std::int64_t>(sin.intBits()) + real.intBits(),
                               static_cast<std::int64_t>(sin.fracBits()) + real.fracBits());
        quadOut = fixedChecked(true, static_cast<std::int64_t>(cos.intBits()) + real.intBits(),
                               static_cast<std::int64_t>(cos.fracBits()) + real.fracBits());
        count = s.realCount;
    }
    recordSignal(api, false, A_MIXER_WIRE_REAL, PureValueRef(A_MIXER_WIRE_REAL), count, realOut);
    recordSignal(api, false, A_MIXER_WIRE_QUAD, PureValueRef(A_MIXER_WIRE_QUAD), count, quadOut);
}

void ScaleTypeHandler::inferStatic(TypeInferAPI2& api) const {
    recordControlSignals(api);
    const TupleValue* shifts = dynamic_cast<const TupleValue*>(api.getParam(A_SCALE_SHIFT_VECTOR).get_ptr());
    const std::uint32_t n = shifts ? static_cast<std::uint32_t>(shifts->size()) : 0;
    api.setInputType(A_SCALE_PORT_SHIFT,
                     NumTypeSpec::ufixed(static_cast<int>(util::addrWidth(n)), 0).toValue(ContextMgr::get()));
}

void ScaleTypeHandler::inferForward(TypeInferAPI2& api) const {
    // No parameter tells this block its wire count, so -1 asks for as many matching elements as
    // the input has.
    const NumTypeSpec in = getIPBlockInputType(api, A_SCALE_PORT_DATA, -1, PureValueRef());
    NumTypeSpec out(api.getParam(A_SCALE_OUTPUT_TYPE), ContextMgr::get());
    // recordSignal adds its own dimension from count, so one already present in the parameter's
    // type would be nested if it were kept.
    out.stripVectors();
    // Recorded even without an input type, then as scalars.
    const int count = in.vectorLength(0);
    recordSignal(api, false, A_SCALE_WIRE_DATA, PureValueRef(), count, out);
    // Overflow elements are keyed under their signal name, because the data elements already use
    // the bare numbers 0, 1 and so on.
    recordSignal(api, false, A_SCALE_WIRE_OVERFLOW, PureValueRef(A_SCALE_WIRE_OVERFLOW), count,
                 NumTypeSpec::ufixed(1, 0));
}

void ChanViewTypeHandler::inferStatic(TypeInferAPI2& api) const { recordControlSignals(api); }

void ChanViewTypeHandler::inferForward(TypeInferAPI2& api) const {
    Context* ctx = ContextMgr::get();
    NumTypeSpec valid(api.getInputType(A_PORT_VALID), ctx);
    NumTypeSpec channel(api.getInputType(A_PORT_CHANNEL), ctx);
    NumTypeSpec in = getIPBlockInputType(api, A_CHANVIEW_PORT_DATA, -1, PureValueRef());
    valid.requireBool(false);
    channel.requireFixed();
    channel.requireReal();
    // Valid and channel must be single signals shared by the whole input. A vector is made invalid
    // here, before both types are written back to their ports.
    if (valid.isVector()) valid.invalidate();
    if (channel.isVector()) channel.invalidate();
    api.setInputType(A_PORT_VALID, valid.toValue(ctx));
    api.setInputType(A_PORT_CHANNEL, channel.toValue(ctx));

    // Every numbered output views the data input's element type.
    in.stripVectors();
    const PureValueRef type = in.toValue(ctx);
    NameEnumerator outputs = api.getOutputNames();
    while (outputs.next())
        if (valueAs<NumberValue>(outputs.get()).valid()) api.setOutputType(outputs.get(), type);
}

}  // namespace internal
}  // namespace fsdk
