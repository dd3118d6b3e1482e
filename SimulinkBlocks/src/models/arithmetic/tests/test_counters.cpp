// The counter against an exact reference over random control sequences
// (clear, set, load, enables, direction, modulus), and the increment/
// decrement counter with its phase patterns.
#include "ArithmeticBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace arithtest;

namespace {

struct CounterCase {
    char const* what;
    Port count, set, modulus, step, out, data;
    std::string direction;
    bool modulo;
    double svalue, modulo_value;
};

// The counter as its definition states it, on exact rationals.
class ReferenceCounter {
public:
    explicit ReferenceCounter(CounterCase const& c_)
        : c(c_),
          set_value(cast(mpq_class(c_.svalue), c_.set)),
          modulus(cast(mpq_class(c_.modulo_value), c_.modulus)),
          unit(fixedref::scaled(1, c_.step.bwr))
    {}

    void clock(bool clock_enable, bool clear, bool set, bool load, mpq_class const& data, bool enable, bool up)
    {
        if (!clock_enable)
            return;
        if (clear)
            count = 0;
        else if (set)
            count = cast(set_value, c.count);
        else if (load)
            count = cast(data, c.count);
        else if (enable && up) {
            count = cast(count + unit, c.count);
            if (c.modulo && count == modulus)
                count = 0;
        } else if (enable) {
            if (c.modulo && count == 0)
                count = cast(modulus, c.count);
            count = cast(count - unit, c.count);
        }
    }

    CounterCase c;
    mpq_class count = 0;
    mpq_class set_value, modulus, unit;
};

void counter_params(Block& b, CounterCase const& c)
{
    b.flag("use_sload", true)
        .flag("use_sset", true)
        .number("svalue", c.svalue)
        .text("direction", c.direction)
        .flag("use_clk_ena", true)
        .flag("use_ena", true)
        .flag("use_sclr", true)
        .flag("use_modulo", c.modulo)
        .number("modulo", c.modulo_value);
}

} // namespace

TEST(Counter, FollowsItsDefinitionOverRandomControlSequences)
{
    mexhost::Host host;
    std::vector<CounterCase> const cases = {
        {"unsigned modulo 10 up", ufix(8), ufix(8), ufix(8), ufix(8), ufix(8), ufix(8), "Increment", true, 7, 10},
        {"unsigned modulo 10 down", ufix(8), ufix(8), ufix(8), ufix(8), ufix(8), ufix(8), "Decrement", true, 7, 10},
        {"signed wrap, direction input", sfix(6), sfix(6), sfix(6), sfix(6), sfix(8), sfix(9),
         "Use Direction Port (updown)", false, -20, 0},
        {"saturating count, narrow output", ufix(5, 0, TRN, SAT), ufix(5), ufix(5), ufix(5), ufix(4), ufix(7),
         "Use Direction Port (updown)", false, 3, 0},
        {"fractional step, modulus it reaches", sfix(10, 2), sfix(10, 2), sfix(10, 2), sfix(6, 2), sfix(10, 2),
         sfix(12, 3), "Increment", true, 1.25, 3.5},
        {"step not dividing the modulus", ufix(8, 2), ufix(8), ufix(8, 2), ufix(8, 1), ufix(8, 2), ufix(8), "Increment",
         true, 0, 9.25},
    };
    Stimuli random(11);
    for (CounterCase const& c : cases) {
        // Inputs: data, load, set, direction (with the direction input), clock enable, enable, clear.
        bool const direction_input = c.direction == "Use Direction Port (updown)";
        std::vector<Port> inputs = {c.data, ufix(1), ufix(1)};
        if (direction_input)
            inputs.push_back(ufix(1));
        for (int i = 0; i < 3; ++i)
            inputs.push_back(ufix(1));
        Block b("Counter", inputs, {c.out}, {c.count, c.set, c.modulus, c.step});
        counter_params(b, c);
        b.start();
        ReferenceCounter ref(c);
        for (int cycle = 0; cycle < 3000; ++cycle) {
            mpq_class const data = random(c.data);
            bool const load = random.flip(0.03), set = random.flip(0.02), clear = random.flip(0.02);
            bool const up = random.flip(0.6), clock_enable = random.flip(0.9), enable = random.flip(0.8);
            std::vector<mpq_class> in = {data, load, set};
            if (direction_input)
                in.push_back(up);
            in.insert(in.end(), {mpq_class(clock_enable), mpq_class(enable), mpq_class(clear)});
            ASSERT_EQ(b.step(in)[0], cast(ref.count, c.out)) << c.what << ", cycle " << cycle;
            ref.clock(clock_enable, clear, set, load, data, enable, direction_input ? up : c.direction == "Increment");
        }
    }
}

TEST(Counter, ModuloCountsReturnToZeroBothWays)
{
    mexhost::Host host;
    for (char const* direction : {"Increment", "Decrement"}) {
        Block b("Counter", {}, {ufix(8)}, {ufix(8), ufix(8), ufix(8), ufix(8)});
        b.flag("use_sload", false).flag("use_sset", false).text("direction", direction).flag("use_clk_ena", false);
        b.flag("use_ena", false).flag("use_sclr", false).flag("use_modulo", true).number("modulo", 10);
        b.start();
        std::vector<double> seen;
        for (int i = 0; i < 12; ++i)
            seen.push_back(b.step(std::vector<double>{})[0]);
        if (std::string(direction) == "Increment")
            EXPECT_EQ(seen, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));
        else
            EXPECT_EQ(seen, (std::vector<double>{0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9}));
    }
}

// A step register of 32 bits or more turns the set input and the modulus off
// whatever the dialog says, so the inputs after them move down by one.
TEST(Counter, WideStepRegisterHasNoSetInputAndNoModulus)
{
    mexhost::Host host;
    Block b("Counter", {ufix(1), ufix(1)}, {ufix(8)}, {ufix(8), ufix(8), ufix(8), ufix(32)});
    b.flag("use_sload", false).flag("use_sset", true).text("direction", "Increment").flag("use_clk_ena", false);
    b.flag("use_ena", true).flag("use_sclr", true).flag("use_modulo", true).number("modulo", 2);
    b.start(); // neither "svalue" nor "modulo" is read, and two inputs suffice
    std::vector<double> seen;
    for (std::vector<double> in : {std::vector<double>{1, 0}, {1, 0}, {1, 0}, {0, 0}, {1, 1}, {1, 0}})
        seen.push_back(b.step(in)[0]);
    EXPECT_EQ(seen, (std::vector<double>{0, 1, 2, 3, 3, 0}));
}

TEST(IncrementDecrement, PhasePatternsSelectTheCountingSteps)
{
    mexhost::Host host;
    struct Case {
        char const* pattern;
        std::vector<double> counts; // output of steps 0, 1, ... with the enable always on
    };
    std::vector<Case> const cases = {
        {"", {3, 4, 5, 6, 7, 8}},
        {"1", {3, 4, 5, 6, 7, 8}},
        {"7", {3, 4, 5, 6, 7, 8}},
        {"0", {3, 3, 3, 3, 3, 3}},
        // The first enabled step only moves the selector from idle to the first phase.
        {"1000", {3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6}},
        {"01", {3, 3, 3, 4, 4, 5, 5}},
    };
    for (Case const& c : cases) {
        Block b("IncrementDecrement", {}, {ufix(8)}, {ufix(8), ufix(8), ufix(8)});
        b.number("clr_value", 3).flag("use_ena", false).flag("use_sclr", false).text("direction", "Increment");
        b.text("phase_selection", c.pattern).start();
        std::vector<double> seen;
        for (std::size_t i = 0; i < c.counts.size(); ++i)
            seen.push_back(b.step(std::vector<double>{})[0]);
        EXPECT_EQ(seen, c.counts) << "pattern '" << c.pattern << "'";
    }
}

TEST(IncrementDecrement, EnableClearDirectionAndStep)
{
    mexhost::Host host;
    // Enable input 0, clear input 1; pattern "100": counts on every third enabled step.
    Block b("IncrementDecrement", {ufix(1), ufix(1)}, {ufix(4)}, {ufix(4), ufix(4), ufix(4)});
    b.number("clr_value", 1).flag("use_ena", true).flag("use_sclr", true).text("direction", "Decrement");
    b.text("phase_selection", "100").start();
    std::vector<std::vector<double>> const in = {{1, 0}, {1, 0}, {0, 0}, {1, 0}, {1, 1}, {1, 0},
                                                 {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}};
    std::vector<double> seen;
    for (auto const& i : in)
        seen.push_back(b.step(i)[0]);
    // Down from 1: 0; a disabled step moves neither count nor selector; the
    // clear restarts from 1 with the selector idle; then 0 and 15 (a 4-bit
    // wrap-around count).
    EXPECT_EQ(seen, (std::vector<double>{1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 15}));

    // The step is one unit in the last place of extra port 2; 1.0 for double.
    for (auto const& [step_port, out_port, expected] : std::vector<std::tuple<Port, Port, double>>{
             {sfix(8, 3), sfix(8, 3), 0.125}, {ufix(6, -2), ufix(8), 4}, {dbl(), dbl(), 1.0}}) {
        Block s("IncrementDecrement", {}, {out_port}, {out_port, out_port, step_port});
        s.number("clr_value", 0).flag("use_ena", false).flag("use_sclr", false).text("direction", "Increment");
        s.text("phase_selection", "").start();
        s.step(std::vector<double>{});
        EXPECT_EQ(s.step(std::vector<double>{})[0], expected);
    }
}
