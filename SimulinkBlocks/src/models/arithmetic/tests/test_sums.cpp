// Sums of products against exact references: the sum of products in its 17
// type combinations with its accumulator format and dropped bits, the tapped
// sum of products with its chain and sums in flight, and the bit-sum
// products; their control inputs, and the counts and lists they refuse.
#include "ArithmeticBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace arithtest;

namespace {

// The formats of one sum of products by role. When a block is built from them, the accumulator
// becomes extra port 0 and the coefficient format is repeated once per term from extra port 1 on.
struct Kinds {
    Port input, coefficient, accumulator, output;
};

// One format per kind and role; the accumulator saturates, the output rounds.
Kinds kinds_of(int a, int b, int c, int d)
{
    // Code 0 picks the unsigned format and 1 the signed one; any other code, 4 in these tests,
    // means double.
    auto pick = [](int code, Port u, Port s) { return code == 0 ? u : code == 1 ? s : dbl(); };
    // Inputs with 2 and coefficients with 4 fraction bits give products with 6. The accumulator
    // keeps 4 and the output 1, so bits are lost at both stages and a model that skips one of them
    // can be told apart.
    return {pick(a, ufix(8, 2), sfix(8, 2)), pick(b, ufix(8, 4, RND), sfix(8, 4, RND)),
            pick(c, ufix(14, 4, TRN, SAT), sfix(14, 4, TRN, SAT)), pick(d, ufix(10, 1, RND), sfix(10, 1, RND))};
}

// The sum of products by its definition: every partial sum in the
// accumulator's format, t low-order bits dropped; a double accumulator
// reaches a fixed-point output through the default fixed-point format.
mpq_class sum_of_products(std::vector<mpq_class> const& x, std::vector<mpq_class> const& c, Kinds const& k, int t)
{
    mpq_class sum = 0;
    // The conversion belongs inside the loop, as overflow in a partial sum changes the result. In
    // a saturating 4-bit accumulator 6 + 5 stops at 7 and adding -4 gives 3; converting just the
    // final total would give 7.
    for (std::size_t i = 0; i < x.size(); ++i)
        sum = cast(sum + x[i] * c[i], k.accumulator);
    if (k.output.is_double)
        return times_power_of_two(sum, -t);
    // This must come before the scaling below, because it discards the fraction: a sum of 5.75
    // with t = -1 becomes 5 and then 10, whereas scaling first would give 11.5.
    if (k.accumulator.is_double)
        sum = default_format(sum);
    return cast(times_power_of_two(sum, -t), k.output);
}

// The values must be exactly representable as doubles. get_d cuts off what does not fit, and the
// block would then start from other coefficients than the exact ones the reference keeps.
std::vector<double> as_doubles(std::vector<mpq_class> const& v)
{
    std::vector<double> d;
    for (mpq_class const& x : v)
        d.push_back(x.get_d());
    return d;
}

// Sets the parameters but leaves start to the caller, so that a test can also catch the error a
// start raises. The coefficient list and n are passed separately because tests let them disagree
// on purpose.
Block& sum_of_products_block(Block& b, std::vector<double> const& coefficients, int n, int truncate, int pipeline,
                             bool ena = false, bool aclr = false)
{
    b.numbers("coefficients", coefficients).number("number_of_coefficients", n);
    // A truncate of 0 stands for full resolution, and TruncateLsb is then left unset. Other values
    // switch full resolution off; negative ones scale the sum up.
    b.flag("use_ena", ena).flag("use_aclr", aclr).flag("full_resolution", truncate == 0);
    if (truncate != 0)
        b.number("TruncateLsb", truncate);
    b.number("pipeline", pipeline);
    return b;
}

} // namespace

TEST(SumOfProducts, SeventeenTypeCombinationsAgainstTheirDefinition)
{
    mexhost::Host host;
    int const codes[] = {0, 1, 4};
    int combinations = 0;
    Stimuli random(53);
    for (int a : codes)
        for (int b : codes)
            for (int c : codes)
                for (int d : codes) {
                    // Unsigned is used for all four roles or for none. Of the 81 combinations of
                    // codes this keeps the one that is all unsigned and the 2^4 = 16 of signed and
                    // double, 17 together.
                    int const unsigned_count = (a == 0) + (b == 0) + (c == 0) + (d == 0);
                    if (unsigned_count != 0 && unsigned_count != 4)
                        continue;
                    ++combinations;
                    Kinds const k = kinds_of(a, b, c, d);
                    for (int truncate : {0, 2, -1}) {
                        std::vector<mpq_class> dialog; // coefficients as the dialog gives them
                        for (int i = 0; i < 3; ++i)
                            dialog.push_back(random(values_of(dbl())));
                        Block block("SumOfProducts", {k.input, k.input, k.input}, {k.output},
                                    {k.accumulator, k.coefficient, k.coefficient, k.coefficient});
                        sum_of_products_block(block, as_doubles(dialog), 3, truncate, 0).start();
                        std::vector<mpq_class> coefficients;
                        for (int i = 0; i < 3; ++i) {
                            // The model quantises the coefficients at start and shows them on the
                            // extra ports, one place further on because port 0 is the accumulator.
                            // The reference then sums with these values, not with the dialog's.
                            coefficients.push_back(cast(dialog[i], k.coefficient));
                            ASSERT_EQ(value(block.extra(i + 1)), coefficients[i]);
                        }
                        for (int step = 0; step < 200; ++step) {
                            std::vector<mpq_class> x;
                            for (int i = 0; i < 3; ++i)
                                x.push_back(random(values_of(k.input)));
                            // The pipeline is 0, so a step's output belongs to that step's inputs
                            // and the reference needs no memory.
                            ASSERT_EQ(block.step(x)[0], sum_of_products(x, coefficients, k, truncate))
                                << a << b << c << d << " truncate " << truncate << " step " << step;
                        }
                    }
                }
    // Guards the filter above: a change that skipped too many combinations would otherwise pass
    // unnoticed.
    EXPECT_EQ(combinations, 17);
}

TEST(SumOfProducts, EdgeCasesOfDroppedBitsAccumulatorAndDoubleSums)
{
    mexhost::Host host;
    struct Case {
        char const* what;
        Kinds k;
        std::vector<double> coefficients, inputs;
        int truncate;
        double expected;
    };
    Port const wide = sfix(16);
    // The first rows sum 4 + 10 + 18 = 32, and 32 / 4 = 8; a last input of 7 makes it 35, or 8.75
    // after dropping two bits. Wrapping in 4 bits turns 11 into -5, then -9 into 7. The double
    // sums 5.75 and -2.25 go down to 5 and -3 on their way to a fixed-point output, although that
    // output has 4 fraction bits.
    std::vector<Case> const cases = {
        {"full resolution", {wide, wide, wide, wide}, {1, 2, 3}, {4, 5, 6}, 0, 32},
        {"two bits dropped", {wide, wide, wide, wide}, {1, 2, 3}, {4, 5, 6}, 2, 8},
        {"8.75 truncated", {wide, wide, wide, wide}, {1, 2, 3}, {4, 5, 7}, 2, 8},
        {"8.75 rounded", {wide, wide, wide, sfix(16, 0, RND)}, {1, 2, 3}, {4, 5, 7}, 2, 9},
        {"scaled up", {wide, wide, wide, wide}, {1, 2, 3}, {4, 5, 6}, -1, 64},
        {"coefficient quantised once", {wide, sfix(8, 4), sfix(16, 4), sfix(16, 4)}, {0.3, 0, 0}, {1, 0, 0}, 0, 0.25},
        {"saturating partial sums", {wide, wide, sfix(4, 0, TRN, SAT), wide}, {6, 5, -4}, {1, 1, 1}, 0, 3},
        {"wrapping partial sums", {wide, wide, sfix(4), wide}, {6, 5, -4}, {1, 1, 1}, 0, 7},
        {"double sum to fixed output", {dbl(), dbl(), dbl(), sfix(16, 4)}, {1.25, 1, 0}, {2, 3.25, 0}, 0, 5},
        {"negative double sum to fixed output", {dbl(), dbl(), dbl(), sfix(16, 4)}, {-1.5, 0, 0}, {1.5, 0, 0}, 0, -3},
        {"all double", {dbl(), dbl(), dbl(), dbl()}, {0.5, -2, 3}, {3, 0.25, 1.5}, 1, 2.75},
    };
    for (Case const& c : cases) {
        Block b("SumOfProducts", {c.k.input, c.k.input, c.k.input}, {c.k.output},
                {c.k.accumulator, c.k.coefficient, c.k.coefficient, c.k.coefficient});
        sum_of_products_block(b, c.coefficients, 3, c.truncate, 0).start();
        EXPECT_EQ(b.step(c.inputs)[0], c.expected) << c.what;
    }
}

TEST(SumOfProducts, PipelineWithEnableAndClearAfterTheDataInputs)
{
    mexhost::Host host;
    // Four terms: enable is input 4, clear input 5.
    Port const w = sfix(12);
    Block b("SumOfProducts", {w, w, w, w, ufix(1), ufix(1)}, {w}, {w, w, w, w, w});
    // The list holds a fifth coefficient for four terms. The 9 must be ignored, and the enable on
    // input 4 must not be taken for a fifth factor.
    sum_of_products_block(b, {1, 1, 1, 1, 9}, 4, 0, 2, true, true).start();
    // The first input numbers the rows, so each sum names the step it came from. With two
    // registers, step 0's sum of 1 needs enabled steps 0 and 2 and shows in step 3. The clear in
    // step 5 hides the 4 due then, drops the 5 in flight and keeps its own 6 out, so 7 is the next
    // sum seen, in step 8.
    std::vector<std::vector<double>> const in = {{1, 0, 0, 0, 1, 0}, {2, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 1, 0},
                                                 {4, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 1, 0}, {6, 0, 0, 0, 1, 1},
                                                 {7, 0, 0, 0, 1, 0}, {8, 0, 0, 0, 1, 0}, {9, 0, 0, 0, 1, 0}};
    std::vector<double> seen;
    for (auto const& i : in)
        seen.push_back(b.step(i)[0]);
    // The disabled step 1 delays the sums after it; the clear empties the pipeline.
    EXPECT_EQ(seen, (std::vector<double>{0, 0, 0, 1, 3, 0, 0, 0, 7}));

    // Only the clear: it is input 4.
    Block c("SumOfProducts", {w, w, w, w, ufix(1)}, {w}, {w, w, w, w, w});
    // Without a pipeline there is nothing stored to empty, yet the clear still forces the output
    // to 0 in its own step.
    sum_of_products_block(c, {1, 1, 1, 1}, 4, 0, 0, false, true).start();
    EXPECT_EQ(c.step(std::vector<double>{1, 2, 3, 4, 0})[0], 10);
    EXPECT_EQ(c.step(std::vector<double>{1, 2, 3, 4, 1})[0], 0);
}

namespace {

// The tapped section by its definition: the chain of samples in extra port
// 0's format, the sum formed over the chain after the step's sample entered
// it, in extra port 2's format after every tap, and three sums in flight in
// extra port 1's format.
class TapsReference {
public:
    // The parameter order is that of the block's extra ports: chain, sums in flight, accumulator.
    // Both lines start filled with zeros, which gives the zero outputs of the first steps.
    TapsReference(int taps, Port chain_, Port in_flight, Port accumulator)
        : chain_format(chain_),
          flight_format(in_flight),
          accumulator_format(accumulator),
          chain(taps, 0, &chain_format),
          flight(3, 0, &flight_format)
    {}

    // Gives the sum output and the sample leaving the chain, without changing any state. It must
    // be called before update for the same step, as the outputs show what earlier steps stored.
    std::vector<mpq_class> outputs(bool clear, Port const& sum_port, Port const& data_port) const
    {
        // The clear acts on the outputs at once, while update empties the two lines for the steps
        // that follow.
        if (clear)
            return {0, 0};
        return {cast(flight.oldest(), sum_port), cast(chain.oldest(), data_port)};
    }

    void update(mpq_class const& x, std::vector<mpq_class> const& coefficients, bool enable, bool clear)
    {
        // The shift comes first so that the new sample already takes part in this step's sum.
        // Summing before it would delay the response by one more step.
        chain.shift(x, enable, clear);
        mpq_class sum = 0;
        for (std::size_t i = 0; i < chain.size(); ++i)
            sum = cast(sum + chain.stage(i) * coefficients[i], accumulator_format);
        // The same enable and clear drive both lines. In a disabled step the sum is still
        // computed, but from the held chain, and it is not stored.
        flight.shift(sum, enable, clear);
    }

private:
    // The formats must stay declared before the two lines: members are initialised in declaration
    // order, and the lines' constructors are given the formats' addresses.
    Port chain_format, flight_format, accumulator_format;
    ReferenceLine chain, flight;
};

// The tap count is passed as text because the model reads a number from the start of a string, as
// in "4 taps". Starting the block is left to the caller.
Block& taps_block(Block& b, std::string const& taps, bool ena, bool aclr)
{
    b.text("number_of_taps", taps).flag("use_ena", ena).flag("use_aclr", aclr);
    return b;
}

} // namespace

TEST(SOPTAP, NineTypePairsWithEnableAndClearAgainstTheirDefinition)
{
    mexhost::Host host;
    int const codes[] = {0, 1, 4};
    Stimuli random(59);
    int const n = 3;
    // Two kinds vary independently: a for the samples, tap coefficients and chain, b for the
    // accumulator, the sums in flight and the sum output. That makes 3 * 3 = 9 pairs.
    for (int a : codes)
        for (int b : codes) {
            auto pick = [](int code, Port u, Port s) { return code == 0 ? u : code == 1 ? s : dbl(); };
            Port const data = pick(a, ufix(8, 2), sfix(8, 2));
            // One fraction bit and one integer bit fewer than the data port, so a sample can
            // change as it enters the chain and the data output shows whether this conversion took
            // place.
            Port const chain = pick(a, ufix(6, 1), sfix(6, 1));
            Port const sum = pick(b, ufix(12, 2, RND, SAT), sfix(12, 2, RND, SAT));
            // Two fraction bits fewer than the accumulator and one fewer than the sum output, so
            // the loss on entering the pipeline stays visible at the output.
            Port const flight = pick(b, ufix(11, 1), sfix(11, 1));
            Port const accumulator = pick(b, ufix(13, 3, TRN, SAT), sfix(13, 3, TRN, SAT));
            // Input 0 is the sample, followed by one coefficient per tap and then enable and
            // clear, which makes n + 3 inputs in all.
            std::vector<Port> inputs(n + 1, data);
            inputs.insert(inputs.end(), {ufix(1), ufix(1)});
            Block block("SOPTAP", inputs, {sum, data}, {chain, flight, accumulator});
            taps_block(block, "3", true, true).start();
            TapsReference reference(n, chain, flight, accumulator);
            for (int step = 0; step < 400; ++step) {
                std::vector<mpq_class> in;
                for (int i = 0; i <= n; ++i)
                    in.push_back(random(values_of(data)));
                bool const enable = random.flip(0.85), clear = random.flip(0.03);
                in.push_back(enable);
                in.push_back(clear);
                // The block's step is compared with the reference before update stores the same
                // inputs; swapping these two lines would put the reference one step ahead.
                ASSERT_EQ(block.step(in), reference.outputs(clear, sum, data)) << a << b << " step " << step;
                reference.update(in[0], std::vector<mpq_class>(in.begin() + 1, in.begin() + 1 + n), enable, clear);
            }
        }
}

TEST(SOPTAP, ResponsesOfTheThreeTapExample)
{
    mexhost::Host host;
    Port const w = sfix(12);
    struct Case {
        char const* what;
        // The loop counts from 0, so -1 matches no step and leaves the control input idle.
        int disabled_step; // -1: none
        int cleared_step;
        std::vector<double> sums, leaving;
    };
    // A single 1 enters in step 0 and meets the coefficients 1, 2, 3 tap by tap. Its first sum has
    // three registers to pass and shows in step 3, the step in which the sample itself leaves the
    // three-stage chain. Disabling step 1 moves both responses back by one; a clear in step 2
    // wipes out the 1 and every sum made from it.
    std::vector<Case> const cases = {
        {"enabled", -1, -1, {0, 0, 0, 1, 2, 3, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0}},
        {"enable off in step 1", 1, -1, {0, 0, 0, 0, 1, 2, 3, 0}, {0, 0, 0, 0, 1, 0, 0, 0}},
        {"clear in step 2", -1, 2, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (Case const& c : cases) {
        Block b("SOPTAP", {w, w, w, w, ufix(1), ufix(1)}, {w, w}, {w, w, w});
        taps_block(b, " 3 taps", true, true).start();
        std::vector<double> sums, leaving;
        for (int step = 0; step < 8; ++step) {
            double const x = step == 0 ? 1 : 0;
            auto const out = b.step(std::vector<double>{x, 1, 2, 3, step == c.disabled_step ? 0.0 : 1.0,
                                                        step == c.cleared_step ? 1.0 : 0.0});
            sums.push_back(out[0]);
            leaving.push_back(out[1]);
        }
        EXPECT_EQ(sums, c.sums) << c.what;
        EXPECT_EQ(leaving, c.leaving) << c.what;
    }
}

TEST(SOPTAP, PartialSumsSaturateOrWrapInTheAccumulator)
{
    mexhost::Host host;
    struct Case {
        int overflow;
        double expected;
    };
    // The accumulator alone gets the 4-bit format. Saturating: 6 + 5 = 11 becomes 7, then 7 - 4 =
    // 3. Wrapping: 11 becomes -5, and -9 becomes 7.
    for (Case const& c : {Case{SAT, 3}, Case{WRAP, 7}}) {
        Port const w = sfix(12);
        Block b("SOPTAP", {w, w, w, w}, {w, w}, {w, w, sfix(4, 0, TRN, c.overflow)});
        taps_block(b, "3", false, false).start();
        // Tap products 6, 5 and -4 in tap order: samples 1, 1, 1 times 6, 5, -4.
        std::vector<double> last;
        // Six steps are the fewest that work. Step 2 is the first with samples in all three taps,
        // and its sum needs three more steps to reach the output, in step 5.
        for (int step = 0; step < 6; ++step)
            last = b.step(std::vector<double>{1, 6, 5, -4});
        EXPECT_EQ(last[0], c.expected) << c.overflow;
    }
}

TEST(SOPTAP, TapCountFromItsLeadingDigitsAndAtLeastOne)
{
    mexhost::Host host;
    Port const w = sfix(12);
    // Leading spaces, a plus sign and text after the digits must not change the count.
    for (char const* taps : {"4", "  4", "4 taps", "+4"}) {
        // Four taps: the sample leaves the chain four steps after it entered.
        Block b("SOPTAP", {w, w, w, w, w, ufix(1)}, {w, w}, {w, w, w});
        taps_block(b, taps, true, false).start();
        std::vector<double> leaving;
        for (int step = 0; step < 6; ++step)
            leaving.push_back(b.step(std::vector<double>{step == 0 ? 5.0 : 0.0, 0, 0, 0, 0, 1})[1]);
        EXPECT_EQ(leaving, (std::vector<double>{0, 0, 0, 0, 5, 0})) << taps;
    }
    // Text without leading digits reads as 0 and a minus sign is kept, so both end in the same
    // refusal, which quotes the number read rather than the text.
    for (auto [taps, read] : {std::pair{"0", 0}, {"none", 0}, {"-2", -2}}) {
        Block b("SOPTAP", {w, w}, {w, w}, {w, w, w});
        taps_block(b, taps, false, false);
        EXPECT_EQ(error_of([&] { b.start(); }), "Block 'top/arith': parameter 'number_of_taps' is " +
                                                    std::to_string(read) + "; it must be at least 1.")
            << taps;
    }
    // Three extra ports are needed whatever the tap count: the chain, the sums in flight and the
    // accumulator.
    Block few_extras("SOPTAP", {w, w}, {w, w}, {w, w});
    taps_block(few_extras, "1", false, false);
    EXPECT_EQ(error_of([&] { few_extras.start(); }), "Internal error: the block has 2 extra port(s), the model uses 3");
    // Two taps with an enable need 1 + 2 + 1 = 4 inputs: the sample, two coefficients and the
    // enable.
    Block few_inputs("SOPTAP", {w, w, w}, {w, w}, {w, w, w});
    taps_block(few_inputs, "2", true, false);
    EXPECT_EQ(error_of([&] { few_inputs.start(); }), "Internal error: the block has 3 input port(s), the model uses 4");
}

namespace {

// Sets the parameters without starting the block. Unlike the other two models, this one has a
// synchronous clear and a single choice between registered and unregistered inputs instead of a
// pipeline depth.
Block& bit_sum_block(Block& b, std::vector<double> const& coefficients, int n, bool registered, bool ena = false,
                     bool sclr = false)
{
    b.numbers("coefficients", coefficients).number("number_of_coefficients", n);
    b.flag("use_ena", ena).flag("use_sclr", sclr).flag("register_inputs", registered);
    return b;
}

} // namespace

TEST(BitSumProducts, UnsignedInputsTimesCoefficientsInEachType)
{
    mexhost::Host host;
    struct Case {
        Port coefficient, output;
    };
    std::vector<Case> const cases = {
        {ufix(6, 3, RND), ufix(10, 3, TRN, SAT)}, {sfix(6, 3, RND), sfix(10, 3, TRN, WRAP)}, {dbl(), dbl()}};
    Stimuli random(61);
    Port const input = ufix(3, 1);
    for (Case const& c : cases) {
        std::vector<mpq_class> dialog;
        for (int i = 0; i < 4; ++i)
            dialog.push_back(random(values_of(dbl())));
        // The extra ports hold the coefficients and nothing else, since this model has no separate
        // accumulator format.
        Block b("BitSumProducts", std::vector<Port>(4, input), {c.output}, std::vector<Port>(4, c.coefficient));
        bit_sum_block(b, as_doubles(dialog), 4, false).start();
        for (int step = 0; step < 300; ++step) {
            std::vector<mpq_class> x;
            mpq_class sum = 0;
            for (int i = 0; i < 4; ++i) {
                x.push_back(random(input));
                // The partial sums are kept in the output's own format, and the coefficient is
                // quantised before it is multiplied. Products have 4 fraction bits and the
                // fixed-point outputs 3, so a bit can be lost at any term.
                sum = cast(sum + x[i] * cast(dialog[i], c.coefficient), c.output);
            }
            ASSERT_EQ(b.step(x)[0], sum) << step;
        }
    }
}

TEST(BitSumProducts, EdgeCasesOfCoefficientsPartialSumsAndRegisters)
{
    mexhost::Host host;
    struct Case {
        char const* what;
        Port coefficient, output;
        std::vector<double> coefficients, inputs;
        double expected;
    };
    Port const w = sfix(12);
    // Some sums traced: 0.3 is 4.8 sixteenths, truncated to 4/16 = 0.25 or rounded to 5/16 =
    // 0.3125. In 3 bits 3 + 2 = 5 saturates to 3, and -2 leaves 1; wrapping makes it -3, then -5
    // becomes 3. The doubles give 0.5 + 3.75 - 3 = 1.25.
    std::vector<Case> const cases = {
        {"one-bit inputs", w, w, {5, -3, 2}, {1, 0, 1}, 7},
        {"two-bit input and a half", sfix(6, 2), sfix(6, 2), {0.5, 0, 0}, {3, 0, 0}, 1.5},
        {"coefficient truncated", sfix(8, 4), sfix(8, 4), {0.3, 0, 0}, {1, 0, 0}, 0.25},
        {"coefficient rounded", sfix(8, 4, RND), sfix(8, 4), {0.3, 0, 0}, {1, 0, 0}, 0.3125},
        {"saturating partial sums", w, sfix(3, 0, TRN, SAT), {3, 2, -2}, {1, 1, 1}, 1},
        {"wrapping partial sums", w, sfix(3), {3, 2, -2}, {1, 1, 1}, 3},
        {"double", dbl(), dbl(), {0.5, 1.25, -3}, {1, 3, 1}, 1.25},
    };
    for (Case const& c : cases) {
        Block b("BitSumProducts", std::vector<Port>(3, ufix(2)), {c.output}, std::vector<Port>(3, c.coefficient));
        bit_sum_block(b, c.coefficients, 3, false).start();
        EXPECT_EQ(b.step(c.inputs)[0], c.expected) << c.what;
    }
}

TEST(BitSumProducts, RegisteredInputsWithEnableAndSynchronousClear)
{
    mexhost::Host host;
    Port const w = sfix(12);
    struct Case {
        char const* what;
        bool registered;
        std::vector<double> sums;
    };
    // Inputs 1, 0, 1 with coefficients 5, -3, 2; enable (input 3) off in
    // step 2, synchronous clear (input 4) in steps 4 and 5, the enable off in
    // step 5 as well.
    std::vector<std::vector<double>> const in = {{1, 0, 1, 1, 0}, {1, 1, 1, 1, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 1, 0},
                                                 {1, 0, 1, 1, 1}, {1, 0, 1, 0, 1}, {1, 0, 0, 1, 0}};
    // Registered, the outputs lag one step: step 2 is disabled, so the 4 from step 1 shows twice,
    // and the clear in step 4 still lets that step's 2 through and gives 0 from step 5 on.
    // Unregistered, there is nothing to hold or clear, and the sums follow the inputs whatever
    // enable and clear say.
    std::vector<Case> const cases = {{"registered", true, {0, 7, 4, 4, 2, 0, 0}},
                                     {"not registered", false, {7, 4, 2, 2, 7, 7, 5}}};
    for (Case const& c : cases) {
        Block b("BitSumProducts", {ufix(1), ufix(1), ufix(1), ufix(1), ufix(1)}, {w}, {w, w, w});
        // The fourth coefficient, 99, lies beyond the count of 3. It must not be multiplied with
        // the enable on input 3.
        bit_sum_block(b, {5, -3, 2, 99}, 3, c.registered, true, true).start();
        std::vector<double> seen;
        for (auto const& i : in)
            seen.push_back(b.step(i)[0]);
        EXPECT_EQ(seen, c.sums) << c.what;
    }
    // Only the synchronous clear: it is input n.
    Block only_clear("BitSumProducts", {ufix(1), ufix(1), ufix(1), ufix(1), ufix(1)}, {w}, std::vector<Port>(4, w));
    bit_sum_block(only_clear, {1, 1, 1, 1}, 4, true, false, true).start();
    only_clear.step(std::vector<double>{1, 1, 1, 1, 0});
    // The clear is set in this step, yet the 4 stored in the step before is still the output; the
    // 0 follows one step later. An asynchronous clear would give 0 here already.
    EXPECT_EQ(only_clear.step(std::vector<double>{1, 1, 1, 1, 1})[0], 4);
    EXPECT_EQ(only_clear.step(std::vector<double>{1, 1, 1, 1, 0})[0], 0);
}

// Both models with constant coefficients: no terms for a count of 0 or
// less, and start refuses lists and ports that leave a term without its
// coefficient, its coefficient port or its input.
TEST(ConstantCoefficients, CountsAndListsThatDoNotFitAreRefusedAtStart)
{
    mexhost::Host host;
    Port const w = sfix(12);
    struct ModelCase {
        char const* name;
        Port data;
        int extras_before; // extra ports before the coefficients'
        // Hides the two helpers' different parameter lists behind one signature. The lambdas below
        // capture nothing, which is what lets them convert to a plain function pointer. Both
        // switch the enable on and keep one step of delay.
        void (*configure)(Block&, std::vector<double> const&, int n);
    };
    std::vector<ModelCase> const models = {
        {"SumOfProducts", w, 1,
         [](Block& b, std::vector<double> const& c, int n) { sum_of_products_block(b, c, n, 0, 1, true); }},
        {"BitSumProducts", ufix(1), 0,
         [](Block& b, std::vector<double> const& c, int n) { bit_sum_block(b, c, n, true, true); }},
    };
    for (ModelCase const& m : models) {
        // No terms: the output stays 0 and the enable is input 0 (for the
        // sum of products its kind then picks the input type; extra port 1
        // still gives the coefficients' type).
        for (int n : {0, -2}) {
            Block none(m.name, {ufix(1)}, {ufix(8)}, {ufix(8), ufix(8)});
            m.configure(none, {}, n);
            none.start();
            EXPECT_EQ(none.step(std::vector<double>{1})[0], 0) << m.name;
            // The second step is the one that counts: the first output would be 0 in any case,
            // because the register still holds its initial value.
            EXPECT_EQ(none.step(std::vector<double>{1})[0], 0) << m.name;
        }
        // One extra port per coefficient for three terms, plus the accumulator where the model has
        // one: 4 for the sum of products, 3 for the bit sum.
        int const needed = 3 + m.extras_before;
        struct Case {
            char const* what;
            int inputs, extras;
            std::vector<double> coefficients;
            std::string error;
        };
        // Three terms and the enable need 4 inputs, and every row has 3. The first two rows
        // therefore also fix the order of the checks: a short list and a missing coefficient port
        // are both reported ahead of the missing input.
        std::vector<Case> const cases = {
            {"coefficient list too short",
             3,
             needed,
             {1, 2},
             "Block 'top/arith': parameter 'coefficients' holds 2 value(s); it must hold at least 3."},
            {"a coefficient port missing",
             3,
             needed - 1,
             {1, 2, 3},
             "Internal error: the block has " + std::to_string(needed - 1) + " extra port(s), the model uses " +
                 std::to_string(needed)},
            {"the enable input missing",
             3,
             needed,
             {1, 2, 3, 4},
             "Internal error: the block has 3 input port(s), the model uses 4"},
        };
        for (Case const& c : cases) {
            Block b(m.name, std::vector<Port>(c.inputs, m.data), {w}, std::vector<Port>(c.extras, w));
            m.configure(b, c.coefficients, 3);
            EXPECT_EQ(error_of([&] { b.start(); }), c.error) << m.name << ": " << c.what;
        }
    }
}
