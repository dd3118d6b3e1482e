// Products against exact references: the multiplier in all nine type
// combinations with its dropped low-order bits, the product, and the gain
// with its zero-gain warning.
#include "ArithmeticBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace arithtest;

namespace {

// The dialog settings that give the multiplier its dropped bits.
struct Resolution {
    char const* what;
    bool full;
    char const* bus_type;
    // A negative value scales the product up: the reference multiplies by 2^-output_lsb, so -2
    // turns a product of 5 into 20.
    int output_lsb; // the bits dropped
};

// Builds on a block whose ports are already chosen, sets its parameters and starts it, so a caller
// can step it straight away. With enable and clear off, the two factors are its sole inputs.
Block& multiplier(Block& b, Resolution const& r, int pipeline)
{
    b.flag("use_ena", false).flag("use_aclr", false).flag("FullResolution", r.full);
    if (!r.full) {
        b.text("BusType", r.bus_type);
        // For "Signed Fractional" the OutputLsb parameter stays unset, so a nonzero output_lsb in
        // such a row does not reach the block. The edge case with 2 there expects 2 * 11 = 22, not
        // 5.
        if (std::string(r.bus_type) != "Signed Fractional")
            b.number("OutputLsb", r.output_lsb);
    }
    b.number("pipeline", pipeline).start();
    return b;
}

} // namespace

TEST(Multiplier, AllNineTypeCombinationsAgainstExactProducts)
{
    mexhost::Host host;
    // The reference shifts by output_lsb whatever the bus type is, so the signed fractional row
    // must hold 0 to agree with the unshifted product the block gives.
    std::vector<Resolution> const resolutions = {{"full resolution", true, "", 0},
                                                 {"signed fractional", false, "Signed Fractional", 0},
                                                 {"three bits dropped", false, "Signed Integer", 3},
                                                 {"scaled up by four", false, "Unsigned Integer", -2}};
    // Factor formats; a double factor takes values of the format beside it
    // (wide ones exercise the 32-bit integer view; narrow ones keep double
    // products exact).
    struct Combination {
        Port a, b, c;
        // The formats the random factors are drawn from. Beside a fixed-point port this is the
        // port's own format, so the drawn value needs no conversion on its way in and the
        // reference can use it as it is.
        Port a_values, b_values;
    };
    // The first number is the total width, the second the fraction bits. 40 bits with 6 of
    // fraction leave 34 integer bits, more than a 32-bit view can hold. Two 24-bit factors give a
    // product of at most 2^46 in magnitude before scaling, which fits a double's 53-bit
    // significand.
    Port const wide = sfix(40, 6), narrow = sfix(24, 8);
    // Unsigned formats appear in the first row alone, for both factors and the output together.
    // The other eight rows are the 2 * 2 * 2 choices of signed or double for a, b and c.
    std::vector<Combination> const combinations = {
        {ufix(12, 4), ufix(10, 2), ufix(20, 3, RND), ufix(12, 4), ufix(10, 2)},
        {sfix(12, 4), sfix(10, 2), sfix(20, 3, RND), sfix(12, 4), sfix(10, 2)},
        {sfix(12, 4), dbl(), sfix(48, 3, TRN, SAT), sfix(12, 4), wide},
        {dbl(), sfix(10, 2), sfix(40, 2, RND, WRAP), wide, sfix(10, 2)},
        {dbl(), dbl(), sfix(70, 1, TRN_ZERO), wide, wide},
        {sfix(12, 4), sfix(10, 2), dbl(), sfix(12, 4), sfix(10, 2)},
        {sfix(12, 4), dbl(), dbl(), sfix(12, 4), narrow},
        {dbl(), sfix(10, 2), dbl(), narrow, sfix(10, 2)},
        {dbl(), dbl(), dbl(), narrow, narrow},
    };
    Stimuli random(37);
    for (Combination const& k : combinations)
        for (Resolution const& r : resolutions) {
            Block b("Multiplier", {k.a, k.b}, {k.c});
            multiplier(b, r, 0);
            for (int i = 0; i < 500; ++i) {
                mpq_class const x = random(k.a_values), y = random(k.b_values);
                mpq_class expected;
                // The output's type decides how a double factor is used. A double output takes the
                // plain product; a fixed-point output first turns each double factor into the
                // default format, which discards its fraction before the multiplication, and the
                // order matters: 3 * 2.75 gives 6, not 8.
                if (k.c.is_double) // products of these doubles are exact in double
                    expected = times_power_of_two(x * y, -r.output_lsb);
                else
                    expected = cast(times_power_of_two((k.a.is_double ? default_format(x) : x) *
                                                           (k.b.is_double ? default_format(y) : y),
                                                       -r.output_lsb),
                                    k.c);
                ASSERT_EQ(b.step({x, y})[0], expected) << r.what << ": " << x << " * " << y;
            }
        }
}

TEST(Multiplier, EdgeCasesOfResolutionAndIntegerView)
{
    mexhost::Host host;
    struct Case {
        Port a, b, c;
        Resolution r;
        double x, y, expected;
    };
    Resolution const full = {"", true, "", 0};
    // Worked by hand: 2 * 11 = 22 with two bits dropped is 5.5, which truncates to 5 and rounds to
    // 6, while -1 doubles it to 44. In the integer view -0.5 goes down to -1, giving -3, and
    // 2147483648 wraps to -2147483648.
    std::vector<Case> const cases = {
        {sfix(8), sfix(8), sfix(16), full, 3, -5, -15},
        {sfix(8), sfix(8), sfix(8), {"", false, "Other", 2}, 2, 11, 5},
        {sfix(8), sfix(8), sfix(8, 0, RND), {"", false, "Other", 2}, 2, 11, 6},
        {sfix(8), sfix(8), sfix(8), {"", false, "Signed Fractional", 2}, 2, 11, 22},
        {sfix(8), sfix(8), sfix(10), {"", false, "Other", -1}, 2, 11, 44},
        {dbl(), dbl(), dbl(), {"", false, "Other", 1}, 1.5, 3, 2.25},
        {sfix(8), dbl(), sfix(16), full, 3, 2.75, 6},
        {sfix(8), dbl(), sfix(16), full, 3, -0.5, -3},
        {dbl(), dbl(), sfix(40), full, 2147483648.0, 1, -2147483648.0},
        {sfix(8, 1), sfix(8, 2), dbl(), full, 0.5, 0.25, 0.125},
    };
    for (Case const& c : cases) {
        Block b("Multiplier", {c.a, c.b}, {c.c});
        multiplier(b, c.r, 0);
        EXPECT_EQ(b.step(std::vector<double>{c.x, c.y})[0], c.expected) << c.x << " * " << c.y;
    }
    // A double that is no number has no integer view.
    Block b("Multiplier", {dbl(), sfix(8)}, {sfix(16)});
    multiplier(b, full, 0);
    // The NaN is written straight into the input and the model's outputs called directly, because
    // the steps above take their values as arguments. The search accepts further text around the
    // expected message.
    b.input(0) = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(error_of([&] { b.model().outputs(b.inputs, b.outputs); }).find("invalid fixed-point value"),
              std::string::npos);
}

TEST(Multiplier, PipelineWithEnableAndClearInputs)
{
    mexhost::Host host;
    Block b("Multiplier", {sfix(8), sfix(8), ufix(1), ufix(1)}, {sfix(16)});
    b.flag("use_ena", true).flag("use_aclr", true).flag("FullResolution", true).number("pipeline", 3).start();
    // Each row is factor, factor, enable, clear. A step shows the oldest product before its own
    // enters, so 6 needs three enabled steps (0, 2 and 3) and appears in step 4. 20 is lost to the
    // disabled step, 42 follows in step 5, and 72 would be due in step 6, where the clear forces 0
    // at once.
    std::vector<std::vector<double>> const in = {{2, 3, 1, 0}, {4, 5, 0, 0}, {6, 7, 1, 0}, {8, 9, 1, 0},
                                                 {1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 1}, {2, 2, 1, 0}};
    std::vector<double> seen;
    for (auto const& i : in)
        seen.push_back(b.step(i)[0]);
    // The disabled step 1 delays everything after it; the clear empties the pipeline.
    EXPECT_EQ(seen, (std::vector<double>{0, 0, 0, 0, 6, 42, 0, 0}));
}

TEST(Product, FiveTypePairsAgainstExactProducts)
{
    mexhost::Host host;
    struct Case {
        Port in, out, values;
    };
    // The fixed-point outputs are narrower than the products on both sides. Two factors with 2
    // fraction bits give 4, of which 3 are kept, and the largest products exceed the output's
    // range, so rounding and overflow both take part.
    std::vector<Case> const cases = {
        {ufix(10, 2), ufix(14, 3, RND, SAT), ufix(10, 2)},
        {sfix(10, 2), sfix(14, 3, TRN, WRAP), sfix(10, 2)},
        {sfix(12, 4), dbl(), sfix(12, 4)},
        {dbl(), sfix(30, 4, RND, SAT), sfix(24, 8)},
        {dbl(), dbl(), sfix(24, 8)},
    };
    Stimuli random(41);
    for (Case const& c : cases) {
        Block b("Product", {c.in, c.in}, {c.out});
        b.flag("use_ena", false).flag("use_aclr", false).text("phase_selection", "").number("pipeline", 0).start();
        for (int i = 0; i < 1000; ++i) {
            mpq_class const x = random(c.values), y = random(c.values);
            // Every product here is exact in double, so converting it once is exact too.
            ASSERT_EQ(b.step({x, y})[0], cast(x * y, c.out)) << x << " * " << y;
        }
    }
    // An 8-bit output without an overflow mode wraps: 400 - 256 = 144.
    Block wrap("Product", {ufix(8), ufix(8)}, {ufix(8)});
    wrap.flag("use_ena", false).flag("use_aclr", false).text("phase_selection", "").number("pipeline", 0).start();
    EXPECT_EQ(wrap.step(std::vector<double>{20, 20})[0], 144);
}

TEST(Product, EnableAndClearAreInputsTwoAndThree)
{
    mexhost::Host host;
    Block b("Product", {sfix(8), sfix(8), ufix(1), ufix(1)}, {sfix(16)});
    b.flag("use_ena", true).flag("use_aclr", true).text("phase_selection", "").number("pipeline", 1).start();
    std::vector<double> seen;
    // With one register, step 1 shows 6 but is disabled, so 20 is not stored and step 2 shows 6
    // again. Step 2 stores 42, which the clear in step 3 hides in that same step.
    for (std::vector<double> in : {std::vector<double>{2, 3, 1, 0}, {4, 5, 0, 0}, {6, 7, 1, 0}, {1, 1, 1, 1}})
        seen.push_back(b.step(in)[0]);
    EXPECT_EQ(seen, (std::vector<double>{0, 6, 6, 0}));
}

TEST(Gain, ConstantInItsFormatAndOneWarningPerStartForAZeroGain)
{
    mexhost::Host host;
    std::string const warning = "Gain top/arith has Gain Value zero. This will be optimized away in synthesis, "
                                "with fanouts driven by GND instead.";
    struct Case {
        double gain;
        Port constant;
        bool warns;
    };
    // The warning depends on the gain as entered, not on the constant it becomes: 0.01 turns into
    // 0 in a format without fraction bits, yet no warning is expected. Negative zero counts as
    // zero.
    std::vector<Case> const cases = {{0.0, sfix(8, 4), true},
                                     {-0.0, sfix(8, 4), true},
                                     {0.01, sfix(8), false},
                                     {0.3, sfix(8, 4), false},
                                     {-1.75, sfix(8, 4, RND), false}};
    Stimuli random(43);
    for (Case const& c : cases) {
        // The host outlives the loop's blocks, so warnings from the previous gain would otherwise
        // be counted here.
        host.clearTranscript();
        Block b("Gain", {sfix(8, 2)}, {sfix(12, 3, RND, SAT)}, {c.constant});
        b.number("vgain", c.gain).flag("use_ena", false).flag("use_aclr", false).text("MaskValue", "");
        b.number("pipeline", 0).start();
        EXPECT_EQ(host.warnings(), c.warns ? std::vector<std::string>{warning} : std::vector<std::string>{}) << c.gain;
        // The reference multiplies by the quantised constant, not by the entered gain: 0.3 with 4
        // fraction bits is 4.8 sixteenths, cut to 4/16 = 0.25.
        mpq_class const constant = cast(mpq_class(c.gain), c.constant);
        EXPECT_EQ(value(b.extra(0)), constant) << c.gain;
        for (int i = 0; i < 300; ++i) {
            mpq_class const x = random(sfix(8, 2));
            ASSERT_EQ(b.step({x})[0], cast(x * constant, sfix(12, 3, RND, SAT))) << c.gain << " * " << x;
        }
        // Every start warns again, once.
        b.restart();
        // The transcript is not cleared between the two starts, so the count is the total of both;
        // the 300 steps in between must add nothing.
        EXPECT_EQ(host.warnings().size(), c.warns ? 2u : 0u) << c.gain;
    }
}
