// Typing of the IP blocks, handler by handler: tables of parameter and input
// combinations against counts and widths computed independently, the quoted
// cases, both forms of every signal, and parameters that give no meaningful
// count (logged once, data left untyped, no check failure).
#include <gtest/gtest.h>

#include <functional>

#include <testsupport/kitchecks.h>

#include "fsdk/globals.h"
#include "fsdk/ipblocks.h"
#include "ipreference.h"
#include "typingapi.h"
#include "typinghandlers.h"

namespace fsdk {
namespace {

using namespace internal;
using test::TypingAPI;

// Fixture shared by the tests here. It opens a context with a logging listener attached, and its
// helpers build type values in the same notation that the handlers produce, so expectations can be
// compared as text. A typical test fills a TypingAPI with model settings, block parameters and fed
// input types, runs one handler through its phases, then reads back input() and output() per
// signal key. The text "-" stands for a signal that got no type.
class IPTyping : public ::testing::Test {
protected:
    // The listener is attached in the body, not the initializer list, because log is declared last
    // and is fully built only once the body runs. ctx, in turn, depends on scope being declared
    // before it.
    IPTyping() : ctx(scope.context()) { ctx->setListener(&log); }
    // Detaches the log before the members go. Members are destroyed in reverse order, so log dies
    // before scope, and the context would otherwise hold a pointer to a dead listener while it is
    // being torn down.
    ~IPTyping() override { ctx->setListener(nullptr); }

    PureValueRef str(const std::string& text) const { return StringValue::get(text, ctx); }
    PureValueRef num(double x) const { return NumberValue::get(x, ctx); }
    PureValueRef value(const std::string& text) const { return PureValueRef(Value::parse(text, ctx)); }
    // Builds the two-element key (name k) under which the mixer, the NCO and the scale overflow
    // output address wire k. CIC and FIR data wires use the bare number k instead, so a test has
    // to pick the key form that belongs to its block.
    PureValueRef pair(const StaticString& name, long k) const {
        return PureTupleValue::get(name.get(ctx), num(static_cast<double>(k)), ctx);
    }
    // A fixed-point type, with one dimension of length `count` when above 1.
    PureValueRef fixed(bool isSigned, int intBits, int fracBits, long count = 1) const {
        // Counts of 1 and below give a plain scalar, never a vector of length 1. The table tests
        // depend on this: they pass a computed wire count straight in, and one wire has to compare
        // equal to the scalar type the handler gives.
        NumTypeSpec spec = NumTypeSpec::fixed(isSigned, intBits, fracBits);
        if (count > 1) spec.addVector(static_cast<int>(count));
        return spec.toValue(ctx);
    }
    // Maps an invalid reference to "-", the same text that the tests expect from TypingAPI for an
    // untyped signal, so typed and untyped results go through one string comparison.
    static std::string text(const PureValueRef& value) { return value.valid() ? value->toString() : "-"; }

    std::vector<std::string> messages() const { return log.messages(); }

    // Both phases, as the store calls them on a first visit.
    static void infer(const TypeInferHandler2& handler, TypingAPI& api) {
        // Order matters for readers of a failure: the static phase needs parameters and settings
        // only, while the forward phase needs the fed input types as well. Tests of
        // parameter-driven results call inferStatic alone.
        handler.inferStatic(api);
        handler.inferForward(api);
    }

    // Declaration order is load-bearing: ctx is initialized from scope, and log must outlive its
    // registration, which the destructor ends explicitly.
    ContextMgr scope;
    Context* ctx;
    testsupport::KitLog log;
};

// ---------------------------------------------------------------- CIC

TEST_F(IPTyping, CICTableAgainstReference) {
    // One handler instance serves the whole table, so a result that leaked from one combination
    // into the next would show up as a mismatch.
    const CICTypeHandler handler;
    int checked = 0;
    for (bool interp : {true, false})
        for (double inputRate : {10.0, 25.0, 50.0})
            for (int change : {2, 4, 8, 10})
                for (int N : {1, 3, 5})
                    for (int M : {1, 2})
                        for (int channels : {1, 2, 4, 8})
                            for (int finalDecim : {1, 2})
                                for (bool isSigned : {true, false}) {
                                    // The rate factor is output rate over input rate, so a change
                                    // of 4 is passed as 4 for interpolation and as 0.25 for
                                    // decimation. Interpolated rates above the clock are skipped
                                    // on the next line: 25 * 8 = 200 stays, 25 * 10 = 250 does
                                    // not.
                                    const double clock = 200, factor = interp ? change : 1.0 / change;
                                    if (inputRate * factor > clock) continue;
                                    // Both are filled in by the reference functions, whose false
                                    // result means that the combination has no defined answer.
                                    // Such combinations are skipped here; the set-ups without a
                                    // meaningful count have their own test further down.
                                    long outCount = 0, width = 0;
                                    if (!test::cicPhysOut(clock, inputRate, factor, channels, finalDecim, outCount))
                                        continue;
                                    const long chansIn = test::cicPhysIn(clock, inputRate, channels);
                                    // Both formats are 16 bits wide in total, 2 + 14 and 12 + 4,
                                    // which is why the reference widths below start from 16 for
                                    // either sign. Changing one of these numbers means changing
                                    // that 16 too.
                                    const int inInt = isSigned ? 2 : 12, inFrac = isSigned ? 14 : 4;
                                    // The two directions grow differently, so each has its own
                                    // reference. An interpolator's width is asked for at stage 2 *
                                    // N, the last one, as a CIC filter has N comb and N integrator
                                    // stages.
                                    const bool known = interp ? test::interpStageWidth(16, N, change, M, 2 * N, width)
                                                              : test::decimWidth(16, N, change, M, width);
                                    if (!known) continue;

                                    TypingAPI api;
                                    // The clock is a setting of the model and goes into
                                    // modelParams; everything that describes the block itself goes
                                    // into params. A value put in the other map would not exercise
                                    // the lookup meant here.
                                    api.modelParams[A_SYNTH_CLOCK_FREQ] = num(clock);
                                    api.params[A_BLOCK_TYPE] = A_CIC_BLOCK.get(ctx);
                                    api.params[A_CIC_SCALE_TYPE] =
                                        (interp ? A_CIC_SCALE_INTERP : A_CIC_SCALE_DECIM).get(ctx);
                                    api.params[A_CIC_INPUT_RATE] = num(inputRate);
                                    api.params[A_CIC_RATE_FACTOR] = num(factor);
                                    api.params[A_CIC_STAGE_COUNT] = num(N);
                                    api.params[A_CIC_CHANNEL_COUNT] = num(channels);
                                    api.params[A_CIC_DELAY_COUNT] = num(M);
                                    api.params[A_CIC_FINAL_DECIM] = num(finalDecim);
                                    // The input is fed as one vector whose length is the number of
                                    // physical wires, not of channels, since several channels can
                                    // share a wire in time.
                                    api.feeding[A_CIC_PORT_DATA] = fixed(isSigned, inInt, inFrac, chansIn);
                                    infer(handler, api);
                                    ++checked;

                                    // Names the combination in a failure message. Final decimation
                                    // and sign are not part of it, so one label can belong to up
                                    // to four combinations.
                                    const std::string where = std::to_string(interp) + " " + std::to_string(inputRate) +
                                                              " " + std::to_string(change) + " N" + std::to_string(N) +
                                                              " M" + std::to_string(M) + " c" +
                                                              std::to_string(channels);
                                    // The growth goes entirely to the integer part and the
                                    // fraction is kept. For the signed input a total width of 20
                                    // would give 20 - 14 = 6 integer bits and still 14 fraction
                                    // bits.
                                    const int outInt = static_cast<int>(width) - inFrac;
                                    EXPECT_EQ(api.output(A_CIC_WIRE_DATA),
                                              text(fixed(isSigned, outInt, inFrac, outCount)))
                                        << where;
                                    // Each wire must also be typed on its own under the number k,
                                    // as a scalar. The check after the loop asks for index
                                    // outCount, one past the end, to show that no surplus element
                                    // was typed.
                                    for (int k = 0; k < outCount; ++k)
                                        EXPECT_EQ(api.output(num(k)), text(fixed(isSigned, outInt, inFrac))) << where;
                                    EXPECT_EQ(api.output(num(static_cast<double>(outCount))), "-") << where;
                                }
    // Guards against the skips above hollowing out the test: of the 2304 combinations in the
    // loops, more than 700 must get as far as the comparison.
    EXPECT_GT(checked, 700);
    EXPECT_TRUE(messages().empty());
}

// After unrolling: element inputs in, element outputs and the vector out.
TEST_F(IPTyping, CICElementForm) {
    TypingAPI api;
    api.modelParams[A_SYNTH_CLOCK_FREQ] = num(200);
    api.params[A_CIC_SCALE_TYPE] = A_CIC_SCALE_DECIM.get(ctx);
    api.params[A_CIC_INPUT_RATE] = num(200);
    api.params[A_CIC_RATE_FACTOR] = num(0.5);
    api.params[A_CIC_STAGE_COUNT] = api.params[A_CIC_DELAY_COUNT] = num(1);
    api.params[A_CIC_CHANNEL_COUNT] = num(4);
    // No vector is fed, just the elements 0 to 3. The sample rate equals the clock, so no two
    // channels can share a wire and 4 channels need 4 inputs.
    for (int k = 0; k < 4; ++k) api.feeding[num(k)] = fixed(false, 12, 4);
    infer(CICTypeHandler(), api);
    // One stage with delay 1 and a decimation by 2 has a gain of 2, which is one more bit: 12
    // integer bits become 13. The output rate of 100 is half the clock, so two channels share a
    // wire and the 4 channels leave on 2 wires, elements 0 and 1.
    EXPECT_EQ(api.output(num(0)), text(fixed(false, 13, 4)));
    EXPECT_EQ(api.output(num(1)), text(fixed(false, 13, 4)));
    EXPECT_EQ(api.output(A_CIC_WIRE_DATA), text(fixed(false, 13, 4, 2)));
}

// Shows that the control signals do not depend on the kind of filter. They get their types
// although the scale type is neither interpolation nor decimation, and the unknown kind is not
// reported either.
TEST_F(IPTyping, CICStaticControlsAndUnknownKind) {
    TypingAPI api;
    api.modelParams[A_SYNTH_CLOCK_FREQ] = num(200);
    api.params[A_CIC_SCALE_TYPE] = str("cicScaleSomething");
    // The rate factor, channel count and delay count are among the parameters that get reported
    // when absent from a decimator, so they are set here to make the empty log below a statement
    // about the unknown kind.
    for (const auto* key : {&A_CIC_INPUT_RATE, &A_CIC_RATE_FACTOR, &A_CIC_CHANNEL_COUNT, &A_CIC_DELAY_COUNT})
        api.params[*key] = num(1);
    api.feeding[A_CIC_PORT_DATA] = fixed(true, 1, 15);
    infer(CICTypeHandler(), api);
    EXPECT_EQ(api.input(A_PORT_VALID), text(fixed(false, 1, 0)));
    EXPECT_EQ(api.input(A_PORT_CHANNEL), text(fixed(false, 8, 0)));
    EXPECT_EQ(api.input(A_CIC_PORT_BYPASS), text(fixed(false, 1, 0)));
    EXPECT_EQ(api.output(A_WIRE_VALID), text(fixed(false, 1, 0)));
    EXPECT_EQ(api.output(A_WIRE_CHANNEL), text(fixed(false, 8, 0)));
    // Neither kind: the data output stays untyped, silently.
    EXPECT_EQ(api.output(A_CIC_WIRE_DATA), "-");
    EXPECT_TRUE(messages().empty());
}

// The data input in both forms and its near misses.
TEST_F(IPTyping, IPBlockInputTypeForms) {
    // The cases capture these by reference, which is fine because the lambdas run inside this
    // function, while both are still alive.
    const PureValueRef u12 = fixed(false, 12, 4), s16 = fixed(true, 16, 15);
    // One row: feed sets up the inputs, chansIn is the wire count asked for, and expected is the
    // resulting type as text. A chansIn of -1 asks for as many numbered elements as are present;
    // the row with inputs 0, 1 and 2 comes back as a vector of 3.
    struct Case {
        std::string name;
        std::function<void(TypingAPI&)> feed;
        int chansIn;
        std::string expected;
    };
    // The rows separate two situations. A type on the port itself is handed back as it is when its
    // count differs from the requested one, so a vector of 4 survives a request for 2. Numbered
    // elements are merged into a vector only if their types agree: fraction lengths of 15 and 14
    // give no type at all. A scalar complex input with a requested count of 1 gives none either.
    const std::vector<Case> cases = {
        {"vector of the count", [&](TypingAPI& a) { a.feeding[A_CIC_PORT_DATA] = fixed(false, 12, 4, 4); }, 4,
         text(fixed(false, 12, 4, 4))},
        {"vector of another count, returned unchanged",
         [&](TypingAPI& a) { a.feeding[A_CIC_PORT_DATA] = fixed(false, 12, 4, 4); }, 2, text(fixed(false, 12, 4, 4))},
        {"elements of one type", [&](TypingAPI& a) { a.feeding[num(0)] = a.feeding[num(1)] = s16; }, 2,
         text(fixed(true, 16, 15, 2))},
        {"elements of two types",
         [&](TypingAPI& a) {
             // Same sign and integer bits as element 0, but one fraction bit fewer, so the two
             // differ in the smallest possible way. The elements are not widened to a common type.
             a.feeding[num(0)] = s16;
             a.feeding[num(1)] = fixed(true, 16, 14);
         },
         2, "-"},
        {"as many elements as found",
         [&](TypingAPI& a) { a.feeding[num(0)] = a.feeding[num(1)] = a.feeding[num(2)] = u12; }, -1,
         text(fixed(false, 12, 4, 3))},
        {"nothing found", [&](TypingAPI&) {}, -1, "-"},
        {"complex of the count",
         [&](TypingAPI& a) { a.feeding[A_CIC_PORT_DATA] = value("(typeComplex (typeSFixed 1 15))"); }, 1, "-"},
        {"float of another count",
         [&](TypingAPI& a) { a.feeding[A_CIC_PORT_DATA] = value("(typeVector 2 (typeSFloatIEEE 23 8))"); }, 3,
         "(typeVector 2 (typeSFloatIEEE 23 8))"},
    };
    for (const Case& c : cases) {
        TypingAPI api;
        c.feed(api);
        // The empty last argument selects bare numbers as element keys. Passing a port name there,
        // as done after the loop, selects the pair form (name k).
        const NumTypeSpec result = getIPBlockInputType(api, A_CIC_PORT_DATA, c.chansIn, PureValueRef());
        EXPECT_EQ(text(result.toValue(ctx)), c.expected) << c.name;
    }
    // The pair form of element keys.
    TypingAPI api;
    // The port key itself stays unset, so the vector of 2 expected below can come from the two
    // pair keys alone.
    api.feeding[pair(A_MIXER_PORT_REAL, 0)] = api.feeding[pair(A_MIXER_PORT_REAL, 1)] = s16;
    EXPECT_EQ(text(getIPBlockInputType(api, A_MIXER_PORT_REAL, 2, A_MIXER_PORT_REAL).toValue(ctx)),
              text(fixed(true, 16, 15, 2)));
    // A count of 0 is a restriction of the kit.
    EXPECT_EQ(testsupport::failedCheck([&] { getIPBlockInputType(api, A_MIXER_PORT_REAL, 0, A_MIXER_PORT_REAL); }),
              "chansIn != 0");
}

// ---------------------------------------------------------------- FIR

TEST_F(IPTyping, FIRTableAgainstReference) {
    // The type rule checked here adds up bits. Integer bits are the data's 2, the coefficient's 1
    // and the growth from summing taps; fraction bits are 14 + 17 = 31. The sign is the data's,
    // although the coefficient type is signed in every combination.
    const FIRTypeHandler handler;
    int checked = 0;
    for (int channels : {1, 2, 4})
        for (double inputRate : {10.0, 50.0, 100.0})
            for (int L : {1, 2, 4})
                for (int D : {1, 2, 3})
                    for (int taps : {0, 1, 5, 64})
                        for (bool isSigned : {true, false}) {
                            const double clock = 200;
                            // Input and output wires are counted separately, as the output runs at
                            // L / D times the input rate. With L = 4 and D = 2, an input rate of
                            // 50 leaves at 100. A rate for which either count is undefined is
                            // skipped.
                            long chansIn = 0, outCount = 0;
                            if (!test::physChannels(clock, inputRate, channels, chansIn) ||
                                !test::physChannels(clock, (L * inputRate) / D, channels, outCount))
                                continue;
                            TypingAPI api;
                            api.modelParams[A_SYNTH_CLOCK_FREQ] = num(clock);
                            api.params[A_FIR_CHANNEL_COUNT] = num(channels);
                            api.params[A_FIR_INPUT_RATE] = num(inputRate);
                            api.params[A_FIR_INTERP_FACTOR] = num(L);
                            api.params[A_FIR_DECIM_FACTOR] = num(D);
                            api.params[A_FIR_COEFS_TYPE] = fixed(true, 1, 17);
                            // A tap count of 0 stands for leaving the coefficient parameter out
                            // altogether, not for an empty set.
                            if (taps) {
                                // Builds one coefficient set inside an outer tuple, for example
                                // ((0 1 2 0 1)) for 5 taps. The values are arbitrary, because the
                                // coefficient type is given explicitly and just the number of taps
                                // should count.
                                std::string set = "(";
                                for (int t = 0; t < taps; ++t) set += (t ? " " : "") + std::to_string(t % 3);
                                api.params[A_FIR_COEFS] = value("(" + set + "))");
                            }
                            api.feeding[A_FIR_PORT_DATA] = fixed(isSigned, 2, 14, chansIn);
                            infer(handler, api);
                            ++checked;
                            // Interpolation spreads the taps over L phases, so one output sums
                            // ceil(taps / L) products. For 64 taps that is 64 with L = 1 and 16
                            // with L = 4, or 6 and 4 bits of growth. Without coefficients the
                            // quotient is 0 for each L; the quoted case of 35 integer bits below
                            // corresponds to a growth of 32.
                            const int growth = test::addrWidth((taps + L - 1) / L);
                            const std::string where = std::to_string(channels) + " " + std::to_string(inputRate) +
                                                      " L" + std::to_string(L) + " D" + std::to_string(D) + " t" +
                                                      std::to_string(taps);
                            EXPECT_EQ(api.output(A_FIR_WIRE_DATA), text(fixed(isSigned, growth + 3, 31, outCount)))
                                << where;
                            for (int k = 0; k < outCount; ++k)
                                EXPECT_EQ(api.output(num(k)), text(fixed(isSigned, growth + 3, 31))) << where;
                        }
    // The loops give 648 combinations, so few may be skipped before this fails.
    EXPECT_GT(checked, 600);
    EXPECT_TRUE(messages().empty());
}

TEST_F(IPTyping, FIRQuotedCases) {
    const FIRTypeHandler handler;
    // Runs the filter at a sample rate equal to the clock with one channel and returns the type of
    // output element 0. Reading the element keeps the expectation scalar even where the output has
    // several wires. The decimation factor is left out on purpose of no error: the outputs must
    // still be typed without it.
    const auto run = [&](int L, const PureValueRef& coefs, bool withType, bool isSigned) {
        TypingAPI api;
        api.modelParams[A_SYNTH_CLOCK_FREQ] = num(100);
        api.params[A_FIR_CHANNEL_COUNT] = num(1);
        api.params[A_FIR_INPUT_RATE] = num(100);
        api.params[A_FIR_INTERP_FACTOR] = num(L);
        if (withType) api.params[A_FIR_COEFS_TYPE] = fixed(true, 1, 17);
        if (coefs.valid()) api.params[A_FIR_COEFS] = coefs;
        api.feeding[A_FIR_PORT_DATA] = fixed(isSigned, 2, 14);
        infer(handler, api);
        return api.output(num(0));
    };
    std::string taps64 = "((";
    for (int t = 0; t < 64; ++t) taps64 += (t ? " 1" : "1");
    taps64 += "))";
    const PureValueRef coefs64 = value(taps64);
    // Worked through: 64 taps give 6 bits of growth, plus 2 integer bits of data and 1 of the
    // coefficients is 9, and 14 + 17 is 31. With interpolation by 4 each phase has 16 taps and the
    // sum is 4 + 2 + 1 = 7.
    EXPECT_EQ(run(1, coefs64, true, true), text(fixed(true, 9, 31)));
    // Interpolation by 4 with the same data rate gives 4 output wires.
    EXPECT_EQ(run(4, coefs64, true, true), text(fixed(true, 7, 31)));
    // With a coefficient type but no coefficients the tap count is unknown, and 32 bits of growth
    // are assumed: 32 + 2 + 1 = 35.
    EXPECT_EQ(run(1, PureValueRef(), true, true), text(fixed(true, 35, 31)));
    // The sign follows the input alone.
    EXPECT_EQ(run(1, coefs64, true, false), text(fixed(false, 9, 31)));
    // Coefficient type from the coefficients: ufixed(3, 1), two taps.
    const PureValueRef sets =
        PureTupleValue::get(PureTupleValue::get(num(3), num(5), ctx), PureTupleValue::get(num(2.5), num(1), ctx), ctx);
    // The type must cover both sets: 5 needs 3 integer bits and 2.5 needs 1 fraction bit. Two taps
    // add 1 bit of growth, so the integer part is 1 for growth, 2 for data and 3 for coefficients,
    // and the fraction is 14 + 1.
    EXPECT_EQ(run(1, sets, false, true), text(fixed(true, 1 + 2 + 3, 14 + 1)));
}

TEST_F(IPTyping, FIRBusAndSetSelect) {
    TypingAPI api;
    api.modelParams[A_SYNTH_CLOCK_FREQ] = num(200);
    // The bus data width of 32 is set as a decoy for the data signals: with the bus exposed they
    // must take the 16-bit coefficient type instead. The address width of 10 does apply.
    api.modelParams[A_SYNTH_BUS_DATA_WIDTH] = num(32);
    api.modelParams[A_SYNTH_BUS_ADDR_WIDTH] = num(10);
    api.params[A_FIR_CHANNEL_COUNT] = num(8);
    api.params[A_FIR_INPUT_RATE] = num(50);
    api.params[A_FIR_COEFS_TYPE] = fixed(true, 1, 15);
    api.params[A_CORRIDOR_MM_SLAVE_INTERFACE_NAME] = str("coefs");
    api.params[A_BUS_EXPOSE] = A_TRUE.get(ctx);
    // 8 channels at a quarter of the clock: 2 wires, the set select in element form.
    api.feeding[A_FIR_PORT_DATA] = fixed(true, 1, 15, 2);
    api.feeding[pair(A_FIR_PORT_BANK, 0)] = api.feeding[pair(A_FIR_PORT_BANK, 1)] = fixed(false, 2, 0);
    infer(FIRTypeHandler(), api);
    // Bus signals are keyed by the pair of signal and interface name, so the name used here has to
    // match the one set on the block above.
    const PureValueRef writeData =
        getCorridorMMPortName(A_CORRIDOR_MM_WRITEDATA.get(ctx), StringValue::get("coefs", ctx));
    const PureValueRef readData =
        getCorridorMMPortName(A_CORRIDOR_MM_READDATA.get(ctx), StringValue::get("coefs", ctx));
    EXPECT_EQ(text(writeData), "(writedata coefs)");
    // Exposed bus data carry one coefficient; the other bus signals come from the settings.
    EXPECT_EQ(api.input(writeData), text(fixed(true, 1, 15)));
    EXPECT_EQ(api.output(readData), text(fixed(true, 1, 15)));
    EXPECT_EQ(api.input(getCorridorMMPortName(A_CORRIDOR_MM_ADDRESS.get(ctx), StringValue::get("coefs", ctx))),
              text(fixed(false, 10, 0)));
    // No coefficients are given, so the growth is the full 32 bits, between 1 integer bit of data
    // and 1 of the coefficients. The fraction is 15 + 15 = 30, on the 2 output wires.
    EXPECT_EQ(api.output(A_FIR_WIRE_DATA), text(fixed(true, 1 + 32 + 1, 30, 2)));
    EXPECT_EQ(api.conflicts, 0);
}

// ---------------------------------------------------------------- NCO

TEST_F(IPTyping, NCOTableAgainstReference) {
    // The oscillator has no data input whose type matters, so the static phase alone types
    // everything checked here.
    const NCOTypeHandler handler;
    for (int accum : {8, 32})
        for (int channels : {1, 2, 4, 8})
            for (double rate : {25.0, 100.0, 200.0, 400.0}) {
                long count = 0;
                // An assertion rather than a skip: the clock is 8, 2, 1 or half times these rates,
                // and each of those must have a defined wire count.
                ASSERT_TRUE(test::physChannels(200, rate, channels, count));
                TypingAPI api;
                api.modelParams[A_SYNTH_CLOCK_FREQ] = num(200);
                api.params[A_NCO_OUTPUT_RATE] = num(rate);
                api.params[A_NCO_ACCUM_BIT_COUNT] = num(accum);
                api.params[A_NCO_OUTPUT_TYPE] = fixed(true, 1, 15);
                // The number of channels is not a parameter of its own; it is the length of a
                // phase set. Four channels are written as ((0 1 2 3)), one set inside an outer
                // tuple.
                std::string phases = "((0";
                for (int c = 1; c < channels; ++c) phases += " " + std::to_string(c);
                api.params[A_NCO_PHASE_DATA] = value(phases + "))");
                handler.inferStatic(api);
                const std::string where =
                    std::to_string(accum) + " " + std::to_string(channels) + " " + std::to_string(rate);
                // Phase and sync come in on as many wires as sine and cosine go out on. The phase
                // is an unsigned integer of the accumulator's width, and sync is one bit per wire.
                EXPECT_EQ(api.input(A_NCO_PORT_PHASE), text(fixed(false, accum, 0, count))) << where;
                EXPECT_EQ(api.input(A_NCO_PORT_SYNC), text(fixed(false, 1, 0, count))) << where;
                EXPECT_EQ(api.output(A_NCO_WIRE_SIN), text(fixed(true, 1, 15, count))) << where;
                EXPECT_EQ(api.output(A_NCO_WIRE_COS), text(fixed(true, 1, 15, count))) << where;
                for (int k = 0; k < count; ++k) {
                    EXPECT_EQ(api.input(pair(A_NCO_PORT_PHASE, k)), text(fixed(false, accum, 0))) << where;
                    EXPECT_EQ(api.output(pair(A_NCO_WIRE_COS, k)), text(fixed(true, 1, 15))) << where;
                }
                // Index count is one past the last wire and must have no type.
                EXPECT_EQ(api.output(pair(A_NCO_WIRE_SIN, count)), "-") << where;
                EXPECT_EQ(api.input(A_NCO_PORT_BANK), text(fixed(false, 8, 0)));
                EXPECT_EQ(api.output(A_NCO_WIRE_BANK), text(fixed(false, 8, 0)));
            }
    EXPECT_TRUE(messages().empty());
}

TEST_F(IPTyping, NCOQuotedCases) {
    TypingAPI api;
    api.modelParams[A_SYNTH_CLOCK_FREQ] = num(200);
    api.params[A_NCO_OUTPUT_RATE] = num(100);
    api.params[A_NCO_ACCUM_BIT_COUNT] = num(32);
    // Four phases make 4 channels. At half the clock rate two of them share a wire, which gives
    // the 2 phase wires expected below.
    api.params[A_NCO_PHASE_DATA] = value("((1 2 3 4))");
    api.params[A_BUS_EXPOSE] = A_TRUE.get(ctx);
    NCOTypeHandler().inferStatic(api);
    EXPECT_EQ(api.input(pair(A_NCO_PORT_PHASE, 1)), text(fixed(false, 32, 0)));
    EXPECT_EQ(api.input(A_NCO_PORT_PHASE), text(fixed(false, 32, 0, 2)));
    const PureValueRef writeData = getCorridorMMPortName(A_CORRIDOR_MM_WRITEDATA.get(ctx), ValueRefBase<StringValue>());
    // No bus data width is set, so this type cannot come from the settings. It is two bits wider
    // than the 32-bit accumulator. The key is built without an interface name because the block
    // has none.
    EXPECT_EQ(api.input(writeData), text(fixed(false, 34, 0)));
    // No output type: the sine and cosine stay untyped.
    EXPECT_EQ(api.output(A_NCO_WIRE_SIN), "-");

    // Phase data that is no tuple of tuples: one channel.
    TypingAPI single;
    single.modelParams[A_SYNTH_CLOCK_FREQ] = num(200);
    single.params[A_NCO_PHASE_DATA] = value("(1 2 3)");
    single.params[A_NCO_OUTPUT_TYPE] = fixed(true, 1, 17, 3);
    NCOTypeHandler().inferStatic(single);
    // Neither a rate nor an accumulator width is given, and the phase input still gets a type, one
    // wire of a single bit. Leaving these out is thus different from setting them to 0, which the
    // table of meaningless set-ups expects to be reported.
    EXPECT_EQ(single.input(A_NCO_PORT_PHASE), text(fixed(false, 1, 0)));
    // An output type given as a vector keeps its dimensions.
    EXPECT_EQ(single.output(A_NCO_WIRE_SIN), text(fixed(true, 1, 17, 3)));
}

// -------------------------------------------------------------- mixer

TEST_F(IPTyping, MixerTableAgainstReference) {
    // Two rules are checked side by side. A real input is multiplied by sine and cosine
    // separately, so each output has its own width. A complex input adds two products per output,
    // so both outputs share the wider operand and one extra bit.
    const MixerTypeHandler handler;
    int checked = 0;
    for (double rate : {25.0, 50.0, 100.0, 200.0})
        for (int channels : {1, 2, 4})
            for (int freqs : {1, 2, 3})
                for (bool complex : {false, true})
                    for (int sinInt : {1, 2})
                        for (int cosFrac : {15, 17}) {
                            // The real case counts output wires from input wires times
                            // frequencies, not from channels. With 4 channels at rate 100, two
                            // share a wire, leaving 2; times 3 frequencies is 6, which again packs
                            // two to a wire and gives 3.
                            long chansIn = 0, chansF = 0, realCount = 0;
                            if (!test::physChannels(200, rate, channels, chansIn) ||
                                !test::physChannels(200, rate, freqs, chansF) ||
                                !test::physChannels(200, rate, static_cast<int>(chansIn * freqs), realCount))
                                continue;
                            TypingAPI api;
                            api.modelParams[A_SYNTH_CLOCK_FREQ] = num(200);
                            api.params[A_MIXER_INPUT_RATE] = num(rate);
                            api.params[A_MIXER_CHANNEL_COUNT] = num(channels);
                            api.params[A_MIXER_FREQ_COUNT] = num(freqs);
                            api.feeding[A_MIXER_PORT_REAL] = fixed(false, 1, 15, chansIn);
                            // The quadrature input deliberately has a different format, 5 and 5,
                            // from the real one. The widths expected below use the real input's 1
                            // and 15 alone, so what counts is that this input is present.
                            if (complex) api.feeding[A_MIXER_PORT_QUAD] = fixed(false, 5, 5, chansIn);
                            api.feeding[A_MIXER_PORT_SIN] = fixed(true, sinInt, 17, chansF);
                            api.feeding[A_MIXER_PORT_COS] = fixed(true, 1, cosFrac, chansF);
                            infer(handler, api);
                            ++checked;
                            // For a complex input sine and cosine are treated as one operand that
                            // covers both. With sine at 2 integer bits and 17 fraction bits and
                            // cosine at 1 and 15, the result has 1 + 2 + 1 = 4 integer bits and 15
                            // + 17 = 32 fraction bits.
                            const int maxInt = std::max(sinInt, 1), maxFrac = std::max(17, cosFrac);
                            const long count = complex ? std::max(chansIn, chansF) : realCount;
                            const PureValueRef realOut =
                                complex ? fixed(true, 1 + maxInt + 1, 15 + maxFrac) : fixed(true, sinInt + 1, 17 + 15);
                            // In the real case the output named quad follows the cosine and the
                            // one named real follows the sine, so swapping the two shows up
                            // whenever their formats differ.
                            const PureValueRef quadOut = complex ? realOut : fixed(true, 1 + 1, cosFrac + 15);
                            const std::string where = std::to_string(rate) + " " + std::to_string(channels) + " " +
                                                      std::to_string(freqs) + " " + std::to_string(complex);
                            // Vector copies of the element types. realOut and quadOut stay scalar
                            // for the per-wire checks in the loop below, and a single wire gets no
                            // dimension, in line with fixed().
                            NumTypeSpec realVector(realOut, ctx), quadVector(quadOut, ctx);
                            if (count > 1) {
                                realVector.addVector(static_cast<int>(count));
                                quadVector.addVector(static_cast<int>(count));
                            }
                            EXPECT_EQ(api.output(A_MIXER_WIRE_REAL), text(realVector.toValue(ctx))) << where;
                            EXPECT_EQ(api.output(A_MIXER_WIRE_QUAD), text(quadVector.toValue(ctx))) << where;
                            for (int k = 0; k < count; ++k) {
                                EXPECT_EQ(api.output(pair(A_MIXER_WIRE_REAL, k)), text(realOut)) << where;
                                EXPECT_EQ(api.output(pair(A_MIXER_WIRE_QUAD, k)), text(quadOut)) << where;
                            }
                        }
    // Of the 288 combinations more than 250 must be compared.
    EXPECT_GT(checked, 250);
}

TEST_F(IPTyping, MixerQuotedCases) {
    // Returns the vector form of one output and element 0 of the other, so both key forms are
    // covered by one comparison. Two channels and two frequencies at a quarter of the clock fit on
    // one wire, hence the scalar types.
    const auto run = [&](bool complex) {
        TypingAPI api;
        api.modelParams[A_SYNTH_CLOCK_FREQ] = num(200);
        api.params[A_MIXER_INPUT_RATE] = num(50);
        api.params[A_MIXER_CHANNEL_COUNT] = num(2);
        api.params[A_MIXER_FREQ_COUNT] = num(2);
        api.feeding[A_MIXER_PORT_REAL] = fixed(true, 1, 15);
        if (complex) api.feeding[A_MIXER_PORT_QUAD] = fixed(true, 1, 15);
        api.feeding[A_MIXER_PORT_SIN] = api.feeding[A_MIXER_PORT_COS] = fixed(true, 1, 17);
        infer(MixerTypeHandler(), api);
        return api.output(A_MIXER_WIRE_QUAD) + " " + api.output(pair(A_MIXER_WIRE_REAL, 0));
    };
    // A product of formats 1.15 and 1.17 has 1 + 1 = 2 integer and 15 + 17 = 32 fraction bits. The
    // complex case sums two such products and needs a third integer bit.
    EXPECT_EQ(run(false), text(fixed(true, 2, 32)) + " " + text(fixed(true, 2, 32)));
    EXPECT_EQ(run(true), text(fixed(true, 3, 32)) + " " + text(fixed(true, 3, 32)));
}

// ------------------------------------------------- scale, channel view

TEST_F(IPTyping, ScaleShiftAndOutputs) {
    // Three bits hold the largest listed shift of 5, and one bit holds 1. The empty text leaves
    // the shift vector unset, for which 32 bits are expected.
    for (const auto& c : std::vector<std::pair<std::string, int>>{{"(1 2 3 4 5)", 3}, {"(1)", 1}, {"", 32}}) {
        TypingAPI api;
        if (!c.first.empty()) api.params[A_SCALE_SHIFT_VECTOR] = value(c.first);
        ScaleTypeHandler().inferStatic(api);
        EXPECT_EQ(api.input(A_SCALE_PORT_SHIFT), text(fixed(false, c.second, 0))) << c.first;
    }
    TypingAPI api;
    // The output type comes with a dimension of 7 while the input has 4 wires. The input decides:
    // the outputs below have 4 elements of the given format. The NCO differs here, as it keeps the
    // dimension of its output type.
    api.params[A_SCALE_OUTPUT_TYPE] = fixed(true, 4, 12, 7);
    api.feeding[A_SCALE_PORT_DATA] = fixed(false, 16, 0, 4);
    infer(ScaleTypeHandler(), api);
    EXPECT_EQ(api.output(A_SCALE_WIRE_DATA), text(fixed(true, 4, 12, 4)));
    EXPECT_EQ(api.output(A_SCALE_WIRE_OVERFLOW), text(fixed(false, 1, 0, 4)));
    // Index 3 is the last of the 4 wires. Data elements are keyed by the bare number, overflow
    // elements by a pair, so the two do not collide.
    EXPECT_EQ(api.output(num(3)), text(fixed(true, 4, 12)));
    EXPECT_EQ(api.output(pair(A_SCALE_WIRE_OVERFLOW, 3)), text(fixed(false, 1, 0)));
    // Without an input type the outputs are still typed, as scalars.
    TypingAPI untyped;
    untyped.params[A_SCALE_OUTPUT_TYPE] = fixed(true, 4, 12);
    // Just the forward phase is run, which shows that it does not rely on the static phase having
    // gone first.
    ScaleTypeHandler().inferForward(untyped);
    EXPECT_EQ(untyped.output(A_SCALE_WIRE_DATA), text(fixed(true, 4, 12)));
    EXPECT_EQ(untyped.output(A_SCALE_WIRE_OVERFLOW), text(fixed(false, 1, 0)));
}

TEST_F(IPTyping, ChannelViewNumberedOutputs) {
    TypingAPI api;
    api.feeding[num(0)] = api.feeding[num(1)] = fixed(true, 8, 8);
    // The view types the outputs that the block declares, so they are listed here. Those with a
    // numeric name take the type of the input of the same number, while a name such as "other"
    // must be left alone.
    api.outputNames = {num(0), num(1), str("other"), A_WIRE_VALID.get(ctx)};
    infer(ChanViewTypeHandler(), api);
    EXPECT_EQ(api.input(A_PORT_VALID), text(fixed(false, 1, 0)));
    EXPECT_EQ(api.input(A_PORT_CHANNEL), text(fixed(false, 8, 0)));
    EXPECT_EQ(api.output(num(0)), text(fixed(true, 8, 8)));
    EXPECT_EQ(api.output(num(1)), text(fixed(true, 8, 8)));
    EXPECT_EQ(api.output(str("other")), "-");
    EXPECT_EQ(api.conflicts, 0);
}

// ------------------------------------------------ meaningless set-ups

struct BadSetUp {
    // Shown when a check fails, to tell the rows apart.
    const char* name;
    // Compared by address in the test to choose the handler and the base set-up, so it must point
    // at one of the global identifiers and not at a copy with the same text.
    const StaticString* block;
    // The parameter overridden (or removed, with an empty value) and the
    // output that must stay untyped.
    const StaticString* param;
    // Has no effect when remove is set; the rows put 0 there.
    double value;
    // Tells an absent parameter from one that is present with value 0. The two can be treated
    // differently, since an absent one may have a default.
    bool remove;
    // The vector or scalar form of the data output, which must come out as "-".
    const StaticString* data;
};

TEST_F(IPTyping, MeaninglessCountsAreLoggedAndLeaveDataUntyped) {
    // The handlers are shared by all rows, and each row still expects its own log entry, so a
    // report made for one block must not silence the next.
    const CICTypeHandler cic;
    const FIRTypeHandler fir;
    const MixerTypeHandler mixer;
    const NCOTypeHandler nco;
    // Each row breaks one value in a set-up that is otherwise filled in. A decimator factor of 2
    // belongs here because the base set-up is a decimator, for which a factor above 1 contradicts
    // the kind.
    const std::vector<BadSetUp> cases = {
        {"cic no clock", &A_CIC_BLOCK, &A_SYNTH_CLOCK_FREQ, 0, true, &A_CIC_WIRE_DATA},
        {"cic zero clock", &A_CIC_BLOCK, &A_SYNTH_CLOCK_FREQ, 0, false, &A_CIC_WIRE_DATA},
        {"cic no channels", &A_CIC_BLOCK, &A_CIC_CHANNEL_COUNT, 0, true, &A_CIC_WIRE_DATA},
        {"cic zero rate", &A_CIC_BLOCK, &A_CIC_INPUT_RATE, 0, false, &A_CIC_WIRE_DATA},
        {"cic no rate factor", &A_CIC_BLOCK, &A_CIC_RATE_FACTOR, 0, true, &A_CIC_WIRE_DATA},
        {"cic decimator rate factor above 1", &A_CIC_BLOCK, &A_CIC_RATE_FACTOR, 2, false, &A_CIC_WIRE_DATA},
        {"cic no delay", &A_CIC_BLOCK, &A_CIC_DELAY_COUNT, 0, true, &A_CIC_WIRE_DATA},
        {"cic zero final decimation", &A_CIC_BLOCK, &A_CIC_FINAL_DECIM, 0, false, &A_CIC_WIRE_DATA},
        {"cic output faster than clock", &A_CIC_BLOCK, &A_CIC_INPUT_RATE, 3000, false, &A_CIC_WIRE_DATA},
        {"fir no clock", &A_FIR_BLOCK, &A_SYNTH_CLOCK_FREQ, 0, true, &A_FIR_WIRE_DATA},
        {"fir no channels", &A_FIR_BLOCK, &A_FIR_CHANNEL_COUNT, 0, true, &A_FIR_WIRE_DATA},
        {"fir zero rate", &A_FIR_BLOCK, &A_FIR_INPUT_RATE, 0, false, &A_FIR_WIRE_DATA},
        {"fir zero decimation", &A_FIR_BLOCK, &A_FIR_DECIM_FACTOR, 0, false, &A_FIR_WIRE_DATA},
        {"fir zero interpolation", &A_FIR_BLOCK, &A_FIR_INTERP_FACTOR, 0, false, &A_FIR_WIRE_DATA},
        {"mixer no clock", &A_MIXER_BLOCK, &A_SYNTH_CLOCK_FREQ, 0, true, &A_MIXER_WIRE_REAL},
        {"mixer no channels", &A_MIXER_BLOCK, &A_MIXER_CHANNEL_COUNT, 0, true, &A_MIXER_WIRE_REAL},
        {"mixer no frequencies", &A_MIXER_BLOCK, &A_MIXER_FREQ_COUNT, 0, false, &A_MIXER_WIRE_REAL},
        {"mixer no rate", &A_MIXER_BLOCK, &A_MIXER_INPUT_RATE, 0, true, &A_MIXER_WIRE_REAL},
        {"nco no clock", &A_NCO_BLOCK, &A_SYNTH_CLOCK_FREQ, 0, true, &A_NCO_WIRE_SIN},
        {"nco zero rate", &A_NCO_BLOCK, &A_NCO_OUTPUT_RATE, 0, false, &A_NCO_WIRE_SIN},
        {"nco no accumulator bits", &A_NCO_BLOCK, &A_NCO_ACCUM_BIT_COUNT, 0, false, &A_NCO_WIRE_SIN},
    };
    for (const BadSetUp& c : cases) {
        TypingAPI api;
        api.params[A_BLOCK_TYPE] = c.block->get(ctx);
        // The base set-up is completed first and the row's change is applied last; in the other
        // order the defaults would overwrite the broken value.
        api.modelParams[A_SYNTH_CLOCK_FREQ] = num(200);
        const PureValueRef in = fixed(true, 1, 15);
        const TypeInferHandler2* handler = nullptr;
        if (c.block == &A_CIC_BLOCK) {
            handler = &cic;
            api.params[A_CIC_SCALE_TYPE] = A_CIC_SCALE_DECIM.get(ctx);
            for (const auto* key : {&A_CIC_INPUT_RATE, &A_CIC_CHANNEL_COUNT, &A_CIC_DELAY_COUNT, &A_CIC_STAGE_COUNT})
                api.params[*key] = num(1);
            api.params[A_CIC_RATE_FACTOR] = num(0.5);
            api.feeding[A_CIC_PORT_DATA] = in;
        } else if (c.block == &A_FIR_BLOCK) {
            handler = &fir;
            api.params[A_FIR_CHANNEL_COUNT] = api.params[A_FIR_INPUT_RATE] = num(1);
            api.feeding[A_FIR_PORT_DATA] = in;
        } else if (c.block == &A_MIXER_BLOCK) {
            handler = &mixer;
            for (const auto* key : {&A_MIXER_INPUT_RATE, &A_MIXER_CHANNEL_COUNT, &A_MIXER_FREQ_COUNT})
                api.params[*key] = num(1);
            for (const auto* key : {&A_MIXER_PORT_REAL, &A_MIXER_PORT_SIN, &A_MIXER_PORT_COS}) api.feeding[*key] = in;
        } else {
            handler = &nco;
            api.params[A_NCO_OUTPUT_TYPE] = in;
        }
        // The clock is the one parameter in the table that lives on the model, so the map to
        // change depends on the row.
        TypingAPI::Map& params = c.param == &A_SYNTH_CLOCK_FREQ ? api.modelParams : api.params;
        if (c.remove)
            params.erase(*c.param);
        else
            params[*c.param] = num(c.value);

        // The log belongs to the fixture and collects across rows, so it has to be emptied for the
        // count of one entry to hold.
        log.entries.clear();
        // The forward phase runs twice to imitate repeated visits, and the single entry expected
        // below shows that repeats are not reported again. An empty result of failedCheck means
        // that no internal check fired.
        EXPECT_EQ(testsupport::failedCheck([&] {
                      handler->inferStatic(api);
                      handler->inferForward(api);
                      handler->inferForward(api);
                  }),
                  "")
            << c.name;
        EXPECT_EQ(api.output(*c.data), "-") << c.name;
        EXPECT_EQ(api.output(num(0)), "-") << c.name;
        // An assertion, because entries[0] is read right after it and must exist.
        ASSERT_EQ(log.entries.size(), 1u) << c.name;
        EXPECT_EQ(log.entries[0].level, 2) << c.name;
        const std::string& message = log.entries[0].message;
        EXPECT_TRUE(message == "IP_BLOCK_INVALID_PARAMETER" || message == "IP_BLOCK_INVALID_WIRE_COUNT") << c.name;
        EXPECT_EQ(log.entries[0].params.at("blockType"), text(c.block->get(ctx))) << c.name;
        // Only this message names a parameter, and it must be the one that the row changed. A wire
        // count message is about the combination of values and is checked for its block type
        // alone.
        if (message == "IP_BLOCK_INVALID_PARAMETER") {
            EXPECT_EQ(log.entries[0].params.at("parameter"), text(c.param->get(ctx))) << c.name;
        }
        // The controls are typed all the same.
        EXPECT_EQ(api.output(A_WIRE_VALID), text(fixed(false, 1, 0))) << c.name;
    }
}

// ------------------------------------------------------ bus interfaces

TEST_F(IPTyping, CorridorSignalKeysAndWidths) {
    // The interface name forms the second half of each signal key, so two interfaces on one block
    // can have signals of the same name.
    const ValueRefBase<StringValue> bus0 = StringValue::get("bus0", ctx);
    const PureValueRef key = getCorridorMMPortName(A_CORRIDOR_MM_READDATAVALID_N.get(ctx), bus0);
    EXPECT_EQ(text(key), "(readdatavalid_n bus0)");
    // Two keys built separately must compare equal, since the handler and its callers each build
    // their own and look signals up by value.
    EXPECT_TRUE(key == getCorridorMMPortName(A_CORRIDOR_MM_READDATAVALID_N.get(ctx), bus0));
    EXPECT_EQ(text(getCorridorMMPortName(A_CORRIDOR_MM_INTERFACE_NAME.get(ctx), bus0)), "(\"\" bus0)");
    EXPECT_TRUE(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx) == A_CORRIDOR_MM_INTERFACE_NAME.get(ctx));

    const auto signal = [&](const StaticString& id) { return getCorridorMMPortName(id.get(ctx), bus0); };
    struct Case {
        std::function<void(TypingAPI&)> set;
        const StaticString* signal;
        std::string expected;
    };
    // The block's own width goes before the model's setting, so 12 wins over 16. A block width of
    // -1 means none and does not fall back to the model. Byte enables are the data width over 8,
    // rounded up, with a minimum of 2: 17 bits give 3, and 9, 8 or even 0 give 2.
    const std::vector<Case> cases = {
        {[&](TypingAPI& a) {
             a.params[A_CORRIDOR_MM_ADDRESS_WIDTH] = num(12);
             a.modelParams[A_SYNTH_BUS_ADDR_WIDTH] = num(16);
         },
         &A_CORRIDOR_MM_ADDRESS, text(fixed(false, 12, 0))},
        {[&](TypingAPI& a) { a.modelParams[A_SYNTH_BUS_ADDR_WIDTH] = num(16); }, &A_CORRIDOR_MM_ADDRESS,
         text(fixed(false, 16, 0))},
        {[&](TypingAPI& a) {
             a.params[A_CORRIDOR_MM_ADDRESS_WIDTH] = num(-1);
             a.modelParams[A_SYNTH_BUS_ADDR_WIDTH] = num(16);
         },
         &A_CORRIDOR_MM_ADDRESS, "-"},
        {[&](TypingAPI& a) { a.modelParams[A_SYNTH_BUS_DATA_WIDTH] = num(32); }, &A_CORRIDOR_MM_BYTEENABLE,
         text(fixed(false, 4, 0))},
        // One byte-enable bit per data byte, but never fewer than two.
        {[&](TypingAPI& a) { a.modelParams[A_SYNTH_BUS_DATA_WIDTH] = num(8); }, &A_CORRIDOR_MM_BYTEENABLE,
         text(fixed(false, 2, 0))},
        {[&](TypingAPI& a) { a.modelParams[A_SYNTH_BUS_DATA_WIDTH] = num(0); }, &A_CORRIDOR_MM_BYTEENABLE,
         text(fixed(false, 2, 0))},
        {[&](TypingAPI& a) { a.modelParams[A_SYNTH_BUS_DATA_WIDTH] = num(1); }, &A_CORRIDOR_MM_BYTEENABLE,
         text(fixed(false, 2, 0))},
        {[&](TypingAPI& a) { a.modelParams[A_SYNTH_BUS_DATA_WIDTH] = num(9); }, &A_CORRIDOR_MM_BYTEENABLE,
         text(fixed(false, 2, 0))},
        {[&](TypingAPI& a) { a.modelParams[A_SYNTH_BUS_DATA_WIDTH] = num(16); }, &A_CORRIDOR_MM_BYTEENABLE,
         text(fixed(false, 2, 0))},
        {[&](TypingAPI& a) { a.modelParams[A_SYNTH_BUS_DATA_WIDTH] = num(17); }, &A_CORRIDOR_MM_BYTEENABLE,
         text(fixed(false, 3, 0))},
        {[&](TypingAPI& a) { a.modelParams[A_SYNTH_BUS_DATA_WIDTH] = num(32); }, &A_CORRIDOR_MM_WRITEDATA,
         text(fixed(false, 32, 0))},
        {[&](TypingAPI& a) {
             // Exposing the bus hands the data signals over to the specific block, as the FIR test
             // shows with its coefficient type. The base handler therefore leaves them untyped
             // even though a width of 32 is known.
             a.modelParams[A_SYNTH_BUS_DATA_WIDTH] = num(32);
             a.params[A_BUS_EXPOSE] = A_TRUE.get(ctx);
         },
         &A_CORRIDOR_MM_READDATA, "-"},
        {[&](TypingAPI& a) {
             // The text "True" is not the value that A_TRUE holds, so it does not count as
             // exposing the bus and the width of 32 applies.
             a.modelParams[A_SYNTH_BUS_DATA_WIDTH] = num(32);
             a.params[A_BUS_EXPOSE] = str("True");
         },
         &A_CORRIDOR_MM_READDATA, text(fixed(false, 32, 0))},
        {[&](TypingAPI&) {}, &A_CORRIDOR_MM_BEGINBURSTTRANSFER, text(fixed(false, 1, 0))},
        {[&](TypingAPI&) {}, &A_CORRIDOR_MM_READ_N, "-"},
        {[&](TypingAPI&) {}, &A_CORRIDOR_MM_BURSTCOUNT, "-"},
        {[&](TypingAPI& a) { a.modelParams[A_SYNTH_BUS_BURST_COUNT_WIDTH] = num(4); }, &A_CORRIDOR_MM_BURSTCOUNT,
         text(fixed(false, 4, 0))},
        // A burst count of no bits is none.
        {[&](TypingAPI& a) { a.params[A_CORRIDOR_MM_BURSTCOUNT_WIDTH] = num(0); }, &A_CORRIDOR_MM_BURSTCOUNT, "-"},
        {[&](TypingAPI& a) { a.params[A_CORRIDOR_MM_BURSTCOUNT_WIDTH] = num(-3); }, &A_CORRIDOR_MM_BURSTCOUNT, "-"},
    };
    for (const Case& c : cases) {
        TypingAPI api;
        api.params[A_CORRIDOR_MM_INTERFACE_NAME] = bus0;
        c.set(api);
        CorridorMMTypeHandlerBase().inferStatic(api);
        // The key is built from the same interface name that was set on the block, otherwise the
        // lookup would find nothing and the rows expecting "-" would pass for the wrong reason.
        const PureValueRef k = signal(*c.signal);
        // Typed both ways: the block carries it as an input or an output.
        EXPECT_EQ(api.input(k), c.expected) << c.signal->getString();
        EXPECT_EQ(api.output(k), c.expected) << c.signal->getString();
    }
}

// An address or data width of no bits or fewer, -1 (not set) aside, leaves
// the signal untyped and is reported.
TEST_F(IPTyping, CorridorWidthsOfNoBitsAreRefused) {
    const ValueRefBase<StringValue> bus0 = StringValue::get("bus0", ctx);
    // The same width is tried under blockKey on the block and under modelKey on the model. The
    // listed signals are the ones that the width governs, in the order in which their reports are
    // expected.
    struct Case {
        const StaticString* blockKey;
        const StaticString* modelKey;
        int width;
        std::vector<const StaticString*> signals;
    };
    const std::vector<Case> cases = {
        {&A_CORRIDOR_MM_ADDRESS_WIDTH, &A_SYNTH_BUS_ADDR_WIDTH, 0, {&A_CORRIDOR_MM_ADDRESS}},
        {&A_CORRIDOR_MM_ADDRESS_WIDTH, &A_SYNTH_BUS_ADDR_WIDTH, -2, {&A_CORRIDOR_MM_ADDRESS}},
        {&A_CORRIDOR_MM_DATA_WIDTH, &A_SYNTH_BUS_DATA_WIDTH, 0, {&A_CORRIDOR_MM_WRITEDATA, &A_CORRIDOR_MM_READDATA}},
        {&A_CORRIDOR_MM_DATA_WIDTH, &A_SYNTH_BUS_DATA_WIDTH, -16, {&A_CORRIDOR_MM_WRITEDATA, &A_CORRIDOR_MM_READDATA}},
    };
    for (const Case& c : cases) {
        // Each row runs twice, since a bad width has to be refused wherever it was set.
        for (const bool onModel : {false, true}) {
            const std::string label =
                c.blockKey->getString() + " " + std::to_string(c.width) + (onModel ? " model" : "");
            log.entries.clear();
            TypingAPI api;
            api.params[A_CORRIDOR_MM_INTERFACE_NAME] = bus0;
            // The block type is needed because the report quotes it.
            api.params[A_BLOCK_TYPE] = A_CORRIDOR_MM_SLAVE_IN_BLOCK.get(ctx);
            (onModel ? api.modelParams[*c.modelKey] : api.params[*c.blockKey]) = num(c.width);
            CorridorMMTypeHandlerBase().inferStatic(api);
            // One report per signal, so a bad data width gives two, for writedata and then
            // readdata. The assertion also protects the indexing in the loop below.
            ASSERT_EQ(log.entries.size(), c.signals.size()) << label;
            for (std::size_t i = 0; i < c.signals.size(); ++i) {
                const PureValueRef k = getCorridorMMPortName(c.signals[i]->get(ctx), bus0);
                EXPECT_EQ(api.input(k), "-") << label;
                EXPECT_EQ(api.output(k), "-") << label;
                EXPECT_EQ(log.entries[i].message, "CORRIDOR_MM_INVALID_WIDTH") << label;
                EXPECT_EQ(log.entries[i].params.at("blockType"), "corridorMMSlaveInBlock") << label;
                EXPECT_EQ(log.entries[i].params.at("signal"), text(k)) << label;
                EXPECT_EQ(log.entries[i].params.at("width"), std::to_string(c.width)) << label;
            }
        }
    }
}

TEST_F(IPTyping, CorridorBlockGroups) {
    const ValueRefBase<StringValue> none;
    // Tells whether a handler types a given signal. The data width is set because without one the
    // data signals would be untyped for every handler, and "-" would say nothing about the group.
    // Looking at the input side is enough, as the table above expects the same type both ways.
    const auto typed = [&](const TypeInferHandler2& handler, const StaticString& id) {
        TypingAPI api;
        api.modelParams[A_SYNTH_BUS_DATA_WIDTH] = num(32);
        handler.inferStatic(api);
        return api.input(getCorridorMMPortName(id.get(ctx), none)) != "-";
    };
    const internal::CorridorMMSlaveInTypeHandler slaveIn;
    const internal::CorridorMMSlaveOutTypeHandler slaveOut;
    const internal::CorridorMMMasterInTypeHandler masterIn;
    const internal::CorridorMMMasterOutTypeHandler masterOut;
    // Each handler covers just the signals of its direction: writedata goes into a slave and
    // readdata comes out of it. The master groups are not an exact mirror, as beginbursttransfer
    // is typed for the slave input but not for the master output.
    EXPECT_TRUE(typed(slaveIn, A_CORRIDOR_MM_WRITEDATA));
    EXPECT_TRUE(typed(slaveIn, A_CORRIDOR_MM_BEGINBURSTTRANSFER));
    EXPECT_FALSE(typed(slaveIn, A_CORRIDOR_MM_READDATA));
    EXPECT_TRUE(typed(slaveOut, A_CORRIDOR_MM_READDATA));
    EXPECT_FALSE(typed(slaveOut, A_CORRIDOR_MM_WRITE));
    EXPECT_TRUE(typed(masterIn, A_CORRIDOR_MM_WAITREQUEST));
    EXPECT_TRUE(typed(masterOut, A_CORRIDOR_MM_WRITE));
    EXPECT_FALSE(typed(masterOut, A_CORRIDOR_MM_BEGINBURSTTRANSFER));
}

}  // namespace
}  // namespace fsdk
