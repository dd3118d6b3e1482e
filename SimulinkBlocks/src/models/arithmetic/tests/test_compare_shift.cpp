// The comparator in all nine type combinations and six relations, the barrel
// shifter and the magnitude, each against exact rational references.
#include "ArithmeticBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

using namespace arithtest;

namespace {

// Each direction text is paired by index with a case in holds: a test sets relations[r] on the
// block and takes holds(r, a, b) as the expected answer. Reordering one without the other would
// check a relation against the wrong reference, and the NaN loop also picks out "a ~= b" by its
// index 1.
char const* const relations[] = {"a == b", "a ~= b", "a < b", "a <= b", "a >= b", "a > b"};

// Compares the rationals themselves, so operands in different formats need no common scaling.
// Index 5 falls to the default, as would any index outside 0 to 4.
bool holds(int relation, mpq_class const& a, mpq_class const& b)
{
    switch (relation) {
    case 0: return a == b;
    case 1: return a != b;
    case 2: return a < b;
    case 3: return a <= b;
    case 4: return a >= b;
    default: return a > b;
    }
}

Block& comparator(Block& b, std::string const& direction)
{
    b.text("direction", direction).start();
    return b;
}

double const not_a_number = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(Comparator, ComparesExactValuesInEveryTypeCombination)
{
    mexhost::Host host;
    Port const kinds[] = {ufix(8, 2), sfix(7, 3), dbl()};
    Stimuli random(3);
    for (Port const& pa : kinds)
        for (Port const& pb : kinds)
            for (int r = 0; r < 6; ++r) {
                Block b("Comparator", {pa, pb}, {ufix(1)});
                comparator(b, relations[r]);
                for (int i = 0; i < 400; ++i) {
                    // Independent draws seldom coincide, so some pairs are made by casting a into
                    // b's format. That cast may still change the value (1.375 has no exact form
                    // with two fraction bits), which is why the expectation uses b_value after the
                    // cast and does not assume equality.
                    mpq_class const a = random(pa);
                    // Equal values in different formats, now and then.
                    mpq_class const b_value = random.flip(0.2) ? cast(a, pb) : random(pb);
                    ASSERT_EQ(b.step({a, b_value})[0], holds(r, a, b_value) ? 1 : 0)
                        << relations[r] << " a=" << a << " b=" << b_value;
                }
            }
}

TEST(Comparator, EdgeCasesOfTheRelation)
{
    mexhost::Host host;
    // Signed -1 is less than unsigned 255.
    Block mixed("Comparator", {sfix(8), ufix(8)}, {ufix(1)});
    // In eight bits, -1 and 255 share the pattern 11111111, so comparing raw bits would find them
    // equal and give 0 here.
    comparator(mixed, "a < b");
    EXPECT_EQ(mixed.step(std::vector<double>{-1, 255})[0], 1);
    // 0.5 with one fraction bit equals the double 0.5; an unknown text is equality.
    for (auto const& [text, expected] :
         std::vector<std::pair<std::string, double>>{{"a == b", 1}, {"a ~= b", 0}, {"", 1}, {"a = b", 1}}) {
        Block b("Comparator", {sfix(4, 1), dbl()}, {ufix(1)});
        comparator(b, text);
        EXPECT_EQ(b.step(std::vector<double>{0.5, 0.5})[0], expected) << "'" << text << "'";
    }
    // A NaN on either side: only "a ~= b" holds.
    for (int r = 0; r < 6; ++r)
        for (bool nan_first : {true, false}) {
            // The side that receives the NaN must be a double port; the other side is sfix(8) in
            // one pass and double in the other.
            Block b("Comparator", {dbl(), nan_first ? sfix(8) : dbl()}, {ufix(1)});
            comparator(b, relations[r]);
            b.input(0) = nan_first ? not_a_number : 2.0;
            b.input(1) = nan_first ? 1.0 : not_a_number;
            EXPECT_EQ(value(*b.model().outputs(b.inputs, b.outputs)[0]), r == 1 ? 1 : 0) << relations[r];
        }
}

TEST(BarrelShifter, ShiftsExactlyIntoTheOutputFormat)
{
    mexhost::Host host;
    struct Case {
        Port data, distance, out;
        std::string direction;
    };
    // The first two rows differ only in overflow: 200 shifted left by 1 is 400, which wraps to 144
    // in the first and saturates to 255 in the second.
    std::vector<Case> const cases = {
        {ufix(8), ufix(3), ufix(8), "Shift left"},
        {ufix(8), ufix(3), ufix(8, 0, TRN, SAT), "Shift left"},
        {sfix(8, 2), ufix(3), sfix(10, 4, RND), "Shift right"},
        {sfix(8), ufix(4, 1), sfix(8, 3, TRN_ZERO, SAT), "Use direction input pin"},
        {dbl(), ufix(3), dbl(), "Use direction input pin"},
    };
    Stimuli random(5);
    for (Case const& c : cases) {
        // With the direction pin the block has a third input, so the port list here and the value
        // list in the loop must both grow by one. A 1 on it means right.
        bool const pin = c.direction == "Use direction input pin";
        std::vector<Port> inputs = {c.data, c.distance};
        if (pin)
            inputs.push_back(ufix(1));
        Block b("BarrelShifter", inputs, {c.out});
        b.text("ShiftDirection", c.direction).flag("use_ena", false).flag("use_aclr", false).flag("pipeline", false);
        b.start();
        for (int i = 0; i < 1000; ++i) {
            mpq_class const x = random(c.data), d = random(c.distance);
            bool const right = pin ? random.flip(0.5) : c.direction == "Shift right";
            std::vector<mpq_class> in = {x, d};
            if (pin)
                in.push_back(right);
            // A distance with fraction bits shifts by its integer part.
            mpz_class const whole = d.get_num() / d.get_den();
            // A distance of 5.5 is held as 11/2, gives whole = 5 and so a factor of 32. Distances
            // are unsigned, so the truncating division never has to round a negative value.
            mpq_class const factor = mpq_class(mpz_class(1) << static_cast<unsigned>(whole.get_ui()));
            // The shift is exact and the output format is applied once, at the end. For example,
            // 1.25 shifted right by 3 is 0.15625, or 2.5 units of sfix(10, 4), which leaves the
            // rounding to that port's mode.
            mpq_class const expected = cast(right ? mpq_class(x / factor) : mpq_class(x * factor), c.out);
            ASSERT_EQ(b.step(in)[0], expected) << c.direction << " x=" << x << " d=" << d;
        }
    }
}

TEST(BarrelShifter, PipelineDelaysByThreeEnabledCycles)
{
    mexhost::Host host;
    // The inputs are data, distance, enable and clear, in that order. The largest result in
    // magnitude, -128 * 8 = -1024, fits sfix(12), so this test sees delay and not overflow.
    Block b("BarrelShifter", {sfix(8), ufix(2), ufix(1), ufix(1)}, {sfix(12)});
    b.text("ShiftDirection", "Shift left").flag("use_ena", true).flag("use_aclr", true).flag("pipeline", true);
    b.start();
    Stimuli random(7);
    // Results accepted since the last clear, oldest first. Disabled steps add nothing, so the
    // expected output holds its value through them.
    std::vector<mpq_class> computed;
    for (int i = 0; i < 500; ++i) {
        bool const enable = random.flip(0.7), clear = random.flip(0.02);
        mpq_class const x = random(sfix(8));
        int const d = random.below(4);
        mpq_class const shown = b.step({x, d, enable, clear})[0];
        std::size_t const n = computed.size();
        // The check comes before this step's result is added, so the first result shows once three
        // have been accepted (n = 3, computed[0]). A clear shows 0 in the very step that raises
        // it, and wins over an enable in the same step.
        ASSERT_EQ(shown, clear || n < 3 ? mpq_class(0) : computed[n - 3]) << "step " << i;
        // A clear empties the pipeline; an enabled step takes its result in.
        if (clear)
            computed.clear();
        else if (enable)
            computed.push_back(cast(x * (1 << d), sfix(12)));
    }
}

TEST(Magnitude, AbsoluteValueInTheOutputFormat)
{
    mexhost::Host host;
    struct Case {
        Port in, out;
        double x, expected;
    };
    // The magnitude of -128 is 128, one more than sfix(8) can hold: it wraps back to -128,
    // saturates to 127, or fits once there is a ninth bit.
    std::vector<Case> const cases = {
        {sfix(8, 2), sfix(8, 2), -3.25, 3.25},
        {sfix(8), sfix(8), -128, -128},
        {sfix(8), sfix(8, 0, TRN, SAT), -128, 127},
        {sfix(8), sfix(9), -128, 128},
        {ufix(8), ufix(8), 200, 200},
        {sfix(8, 2), sfix(8, 2), 3.5, 3.5},
        {dbl(), dbl(), -2.5, 2.5},
    };
    for (Case const& c : cases) {
        Block b("Magnitude", {c.in}, {c.out});
        b.start();
        EXPECT_EQ(b.step(std::vector<double>{c.x})[0], c.expected) << c.x;
    }
    // -0.0 and NaN pass unchanged.
    Block d("Magnitude", {dbl()}, {dbl()});
    d.start();
    d.input(0) = -0.0;
    // -0.0 compares equal to 0.0, so only the sign bit can tell whether the zero came through
    // unchanged; std::fabs would have cleared it.
    EXPECT_TRUE(std::signbit(d.model().outputs(d.inputs, d.outputs)[0]->toDouble()));
    d.input(0) = not_a_number;
    // NaN is unequal even to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(d.model().outputs(d.inputs, d.outputs)[0]->toDouble()));
}
