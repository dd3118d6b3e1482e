// Adders and accumulators against exact references over random stimuli: the
// pipelined adder's carry and overflow flag, the parallel adder's signs and
// per-input quantisation, the differentiator and the interleaved integrator.
#include "ArithmeticBlock.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using namespace arithtest;

namespace {

// `data` is the format of both operands and `out` that of the result. `weight` is the format of
// the extra port, whose last place sets what a carry is worth.
struct AdderCase {
    char const* what;
    Port data, out, weight;
    std::string direction;
    int pipeline;
};

// One unit in the last place of a fixed-point format; a double carry weighs 0.
mpq_class unit(Port const& p) { return p.is_double ? mpq_class(0) : fixedref::scaled(1, p.bwr); }

} // namespace

// The reference forms each sum exactly and casts it once into the output format. Without registers
// it is compared in the same step; with them, results wait in a list until the block should show
// them.
TEST(PipelinedAdder, SumCarryAndOverflowFlagFollowTheirDefinition)
{
    mexhost::Host host;
    // The finer carry weighs 1/16 while data and result have units of 1/4, so its sums must be
    // rounded. The directions vary, yet the expected values ignore them: with use_addsub the
    // control input decides.
    std::vector<AdderCase> const cases = {
        {"unsigned wrap", ufix(8), ufix(8), ufix(8), "ADD", 0},
        {"unsigned saturating, narrower result", ufix(8), ufix(6, 0, TRN, SAT), ufix(8), "ADD", 0},
        {"signed wrap", sfix(8), sfix(8), sfix(8), "SUB", 0},
        {"signed fractions, finer carry", sfix(8, 2), sfix(9, 2, RND, SAT), sfix(6, 4), "ADD", 0},
        {"signed, registered", sfix(10, 3), sfix(10, 3), sfix(4, 3), "ADD", 2},
        {"double", dbl(), dbl(), dbl(), "SUB", 1},
    };
    Stimuli random(19);
    for (AdderCase const& c : cases) {
        // All options: carry 2, add/subtract 3, and with registers enable 4 and clear 5.
        std::vector<Port> inputs = {c.data, c.data, ufix(1), ufix(2)};
        if (c.pipeline > 0)
            inputs.insert(inputs.end(), {ufix(1), ufix(1)});
        Block b("PipelinedAdder", inputs, {ufix(1), c.out}, {c.weight});
        b.flag("use_cin", true).flag("use_addsub", true).number("pipeline", c.pipeline);
        b.flag("use_ena", true).flag("use_aclr", true).flag("use_ovl", true).text("AddSubDirection", c.direction);
        b.start();
        // start() alone must have filled the extra port with the carry's weight, before any step.
        EXPECT_EQ(value(b.extra(0)), unit(c.weight)) << c.what;
        std::vector<std::vector<mpq_class>> computed; // flag and result of every enabled step
        for (int i = 0; i < 3000; ++i) {
            mpq_class const x = random(c.data), y = random(c.data);
            bool const carry = random.flip(0.5), enable = random.flip(0.8), clear = random.flip(0.01);
            int const control = random.below(4); // 0 subtracts, any other value adds
            std::vector<mpq_class> in = {x, y, carry, control};
            if (c.pipeline > 0)
                in.insert(in.end(), {mpq_class(enable), mpq_class(clear)});
            std::vector<mpq_class> const shown = b.step(in);

            bool const subtracting = control == 0;
            // When subtracting, the carry input works as an inverted borrow: with weight 1, 7 - 5
            // gives 2 with the carry set and 1 without it.
            mpq_class const w = unit(c.weight), taken = carry ? w : mpq_class(0);
            mpq_class const sum = subtracting ? mpq_class(x - y - w + taken) : mpq_class(x + y + taken);
            // For an unsigned subtraction the flag is inverted and means that no borrow occurred:
            // 7 - 5 sets it, 5 - 7 leaves it 0. Otherwise it reports overflow, and for doubles it
            // stays 0.
            bool const over = !c.out.is_double && (overflows(sum, c.out) != (subtracting && !c.out.is_signed));
            std::vector<mpq_class> const expected = {over, cast(sum, c.out)};
            if (c.pipeline == 0) {
                ASSERT_EQ(shown, expected)
                    << c.what << ": " << x << (subtracting ? " - " : " + ") << y << " carry " << carry;
                continue;
            }
            std::size_t const n = computed.size();
            // n counts the enabled steps since the last clear, this one not included. With 2
            // stages, the step that finds n = 2 shows computed[0]. A clear zeroes the outputs in
            // the very step it is given, and until enough results have entered the outputs are 0
            // too.
            bool const filled = !clear && n >= static_cast<std::size_t>(c.pipeline);
            std::vector<mpq_class> const zeros = {0, 0};
            ASSERT_EQ(shown, filled ? computed[n - c.pipeline] : zeros) << c.what << " " << i;
            if (clear)
                computed.clear();
            else if (enable)
                computed.push_back(expected);
        }
    }
}

TEST(PipelinedAdder, EdgeCasesOfTheDirectionAndThePorts)
{
    mexhost::Host host;
    struct Case {
        Port data;
        std::string direction;
        double a, b, result, flag;
    };
    // Unsigned 200 + 100 = 300 wraps to 44, and signed 100 + 100 = 200 wraps to -56. The last two
    // rows show that the direction is case-sensitive: "sub" and "Sub" add, so 100 and 50 give 150
    // - 256 = -106.
    std::vector<Case> const cases = {
        {ufix(8), "ADD", 200, 100, 44, 1}, {ufix(8), "ADD", 100, 100, 200, 0},      {ufix(8), "SUB", 7, 5, 2, 1},
        {ufix(8), "SUB", 5, 7, 254, 0},    {sfix(8), "ADD", 100, 100, -56, 1},      {sfix(8), "SUB", -100, 100, 56, 1},
        {sfix(8), "SUB", 100, 50, 50, 0},  {sfix(8), "sub", 100, 50, 150 - 256, 1}, {sfix(8), "Sub", 1, 2, 3, 0},
    };
    for (Case const& c : cases) {
        // "pipeline" 0: enable and clear are neither read nor counted.
        Block b("PipelinedAdder", {c.data, c.data}, {ufix(1), c.data}, {c.data});
        b.flag("use_cin", false).flag("use_addsub", false).number("pipeline", 0).flag("use_ovl", true);
        b.text("AddSubDirection", c.direction).start();
        EXPECT_EQ(b.step(std::vector<double>{c.a, c.b}), (std::vector<double>{c.flag, c.result}))
            << c.a << " " << c.direction << " " << c.b;
    }
    // Without the overflow output the result is output 0.
    Block plain("PipelinedAdder", {sfix(8), sfix(8)}, {sfix(8)}, {sfix(8)});
    plain.flag("use_cin", false).flag("use_addsub", false).number("pipeline", 0).flag("use_ovl", false);
    plain.text("AddSubDirection", "ADD").start();
    EXPECT_EQ(plain.step(std::vector<double>{3, 4}), std::vector<double>{7});
}

TEST(ParallelAdder, SignsAndPerInputQuantisationOverRandomInputs)
{
    mexhost::Host host;
    Port const formats[] = {ufix(8, 0, TRN, SAT), sfix(7, 2), sfix(6, 1, TRN, SAT), dbl()};
    Stimuli random(23);
    for (Port const& f : formats)
        for (int n = 1; n <= 9; ++n) {
            std::string direction;
            // The length runs from 0 to n + 2, so the text may be shorter or longer than the list
            // of inputs. An input without a character is added, and '*' subtracts just as '-'
            // does.
            int const length = random.below(n + 3);
            for (int k = 0; k < length; ++k)
                direction += "+-*"[random.below(3)];
            Block b("ParallelAdder", std::vector<Port>(n, f), {f});
            b.flag("use_pipeline", false).number("number_of_inputs", n).text("direction", direction);
            b.text("phase_selection", "").start();
            for (int i = 0; i < 200; ++i) {
                std::vector<mpq_class> in;
                mpq_class sum = 0;
                for (int k = 0; k < n; ++k) {
                    in.push_back(random(f));
                    bool const add = k >= static_cast<int>(direction.size()) || direction[k] == '+';
                    // The running sum is cast after every input. For the wrapping format one cast
                    // at the end would give the same value, so it is the saturating formats that
                    // check the order.
                    sum = cast(add ? mpq_class(sum + in.back()) : mpq_class(sum - in.back()), f);
                }
                ASSERT_EQ(b.step(in)[0], sum) << "n=" << n << " '" << direction << "'";
            }
        }
    // Saturation after every input: 1 - 3 is 0, then 5 is added.
    Block saturating("ParallelAdder", std::vector<Port>(3, ufix(8, 0, TRN, SAT)), {ufix(8, 0, TRN, SAT)});
    saturating.flag("use_pipeline", false).number("number_of_inputs", 3).text("direction", "+-+");
    saturating.text("phase_selection", "").start();
    EXPECT_EQ(saturating.step(std::vector<double>{1, 3, 5})[0], 5);
}

TEST(ParallelAdder, RegistersAsManyStagesAsTheAdderTreeHasLevels)
{
    mexhost::Host host;
    // The latency is the base-2 logarithm of n rounded up: 4 inputs need 2 levels, 5 need 3.
    std::vector<std::pair<int, int>> const levels = {{1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}};
    for (auto const& [n, latency] : levels) {
        // Enable at input n, clear at n + 1.
        std::vector<Port> inputs(n, sfix(8));
        inputs.insert(inputs.end(), {ufix(1), ufix(1)});
        Block b("ParallelAdder", inputs, {sfix(12)});
        b.flag("use_pipeline", true).number("number_of_inputs", n).text("direction", "");
        b.flag("use_ena", true).flag("use_aclr", true).text("phase_selection", "").start();
        int first_shown = -1;
        for (int step = 0; step < 8 && first_shown < 0; ++step) {
            // Every data input is 1 in step 0 only, so the output can equal n only if all inputs
            // pass through equally many registers. If it never does, first_shown stays -1 and the
            // check fails.
            std::vector<double> in(n, step == 0 ? 1 : 0);
            in.insert(in.end(), {1, 0});
            if (b.step(in)[0] == n)
                first_shown = step;
        }
        EXPECT_EQ(first_shown, latency) << "n=" << n;
    }
}

TEST(Differentiator, DifferenceWithTheInputDepthEnabledCyclesEarlier)
{
    mexhost::Host host;
    struct Case {
        Port data, past;
        int depth;
    };
    // In the third case the stored input is coarser than the data: 1.375 is kept as 1.5, and
    // 15.875 rounds to 16 and saturates to 15.5.
    std::vector<Case> const cases = {
        {sfix(8), sfix(8), 1}, {ufix(4), ufix(4), 2}, {sfix(8, 3), sfix(6, 1, RND, SAT), 3}, {dbl(), dbl(), 4}};
    Stimuli random(29);
    for (Case const& c : cases) {
        Block b("Differentiator", {c.data, ufix(1), ufix(1)}, {c.data}, {c.past});
        b.flag("use_ena", true).flag("use_sclr", true).number("depth", c.depth).start();
        std::deque<mpq_class> past(c.depth, 0); // newest first
        for (int i = 0; i < 2000; ++i) {
            mpq_class const x = random(c.data);
            bool const enable = random.flip(0.8), clear = random.flip(0.03);
            // The output is checked before the reference moves on, so a clear still shows the old
            // difference and takes effect from the next step. It also wins over the enable.
            ASSERT_EQ(b.step({x, enable, clear})[0], cast(x - past.back(), c.data)) << "depth " << c.depth;
            if (clear) {
                std::fill(past.begin(), past.end(), 0);
            } else if (enable) {
                past.push_front(cast(x, c.past));
                past.pop_back();
            }
        }
    }
    // Depth 1: 5, 7, 4 give 5, 2, -3.
    Block b("Differentiator", {sfix(8)}, {sfix(8)}, {sfix(8)});
    b.flag("use_ena", false).flag("use_sclr", false).number("depth", 1).start();
    std::vector<double> seen;
    for (double x : {5, 7, 4})
        seen.push_back(b.step(std::vector<double>{x})[0]);
    EXPECT_EQ(seen, (std::vector<double>{5, 2, -3}));
}

// A block of depth d keeps d separate sums that take turns. With depth 2 the inputs 1, 2, 3, 4
// show 0, 0, 1, 2, and the sums 4 and 6 follow.
TEST(Integrator, InterleavedSumsOverRandomInputs)
{
    mexhost::Host host;
    struct Case {
        Port data, sum;
        int depth;
    };
    std::vector<Case> const cases = {{ufix(8), ufix(8), 1},
                                     {ufix(8), ufix(8, 0, TRN, SAT), 1},
                                     {sfix(10, 4), sfix(12, 2, RND), 2},
                                     {sfix(6), sfix(7, 0, TRN, SAT), 5},
                                     {dbl(), dbl(), 3}};
    Stimuli random(31);
    for (Case const& c : cases) {
        Block b("Integrator", {c.data, ufix(1), ufix(1)}, {c.sum});
        b.flag("use_ena", true).flag("use_sclr", true).number("depth", c.depth).start();
        std::deque<mpq_class> sums(c.depth, 0); // newest first
        // The double case stays exact over this many steps: each of its 3 sums takes at most 667
        // values of 40 bits, which needs fewer than the 53 bits of a double.
        for (int i = 0; i < 2000; ++i) {
            mpq_class const x = random(c.data);
            bool const enable = random.flip(0.8), clear = random.flip(0.02);
            ASSERT_EQ(b.step({x, enable, clear})[0], sums.back()) << "depth " << c.depth << " step " << i;
            if (clear) {
                std::fill(sums.begin(), sums.end(), 0);
            } else if (enable) {
                // The oldest sum is extended and becomes the newest; rounding or saturation
                // applies at each addition, not just to the value shown.
                sums.push_front(cast(sums.back() + x, c.sum));
                sums.pop_back();
            }
        }
    }
    // Wrapping and saturating 8-bit sums of 100 every cycle.
    for (auto const& [out, expected] : std::vector<std::pair<Port, std::vector<double>>>{
             {ufix(8), {0, 100, 200, 44, 144}}, {ufix(8, 0, TRN, SAT), {0, 100, 200, 255, 255}}}) {
        // The output lags the input by one step, hence the leading 0. The third addition makes
        // 300, which wraps to 44 or saturates at 255.
        Block b("Integrator", {ufix(8)}, {out});
        b.flag("use_ena", false).flag("use_sclr", false).number("depth", 1).start();
        std::vector<double> seen;
        for (int i = 0; i < 5; ++i)
            seen.push_back(b.step(std::vector<double>{100})[0]);
        EXPECT_EQ(seen, expected);
    }
}
