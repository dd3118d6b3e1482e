// Multiply-adds and multiply-accumulators against exact references: the
// multiply-add's subtracted products, constants and register options; the
// multiply-accumulator's load, add/subtract control and register stages;
// the generation-III multiply-add's registers, accumulator, chain-out, shift
// chain, and its rounding and saturation with the overflow flag.
#include "ArithmeticBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace arithtest;

namespace {

// SystemC mode numbers the shared ones leave out.
constexpr int RND_CONV = 4, SAT_SYM = 2;

// Code 0 picks the unsigned format, 1 the signed one, and every other code the double port, for
// which the tests pass 4. Callers give both fixed-point formats with the same widths and modes, so
// changing the code changes only the kind of number.
Port of_code(int code, Port u, Port s) { return code == 0 ? u : code == 1 ? s : dbl(); }

// Fills in the dialog but leaves start to the caller, so a test can wrap start alone and look at
// its error. Only one of the two lists reaches the block: with constants on, the direction
// argument is dropped, and with them off, the values are.
Block& multiply_add(Block& b, std::string const& multipliers, bool constants, std::string const& direction,
                    std::string const& registers, std::vector<double> const& values = {}, bool ena = false,
                    bool aclr = false)
{
    b.text("multipliers", multipliers).flag("use_constants", constants).flag("use_ena", ena).flag("use_aclr", aclr);
    if (constants)
        b.numbers("constants", values);
    else
        b.text("direction", direction);
    b.text("pipeline_register", registers);
    return b;
}

// Which products a direction subtracts, by its table.
std::vector<bool> subtracted(std::string const& direction, int n)
{
    std::vector<bool> minus(n, false);
    if (n >= 2 && (direction == "Sub Add" || direction == "Sub Sub"))
        minus[1] = true;
    // Product 3 exists only with four multipliers, so the size check both keeps the write inside
    // the vector and states the rule: "Add Sub" on three products yields no minus at all, while
    // "Sub Sub" on three still subtracts product 1.
    if (n >= 4 && (direction == "Add Sub" || direction == "Sub Sub"))
        minus[3] = true;
    return minus;
}

} // namespace

TEST(MultiplyAdd, NineTypePairsDirectionsAndConstantsAgainstTheirDefinition)
{
    mexhost::Host host;
    int const codes[] = {0, 1, 4};
    Stimuli random(67);
    int const n = 4;
    for (int a : codes)
        for (int b : codes)
            for (std::string direction : {"Sub Sub", "Add Sub", "Sub Add", "Add Add", ""}) {
                Port const in = of_code(a, ufix(6, 2), sfix(6, 2));
                Port const out = of_code(b, ufix(10, 3, RND, SAT), sfix(10, 3, RND, SAT));
                // The empty direction at the end of the loop's list stands for constants mode,
                // which has no subtraction; subtracted returns all false for it, so the same
                // summing loop serves both modes.
                bool const constants = direction.empty();
                // Constants are rounded into this format before they are multiplied: with three
                // fraction bits 0.3 becomes 2/8 = 0.25. The code is shared with the inputs, so a
                // block with double inputs also gets unrounded double constants.
                Port const constant_format = of_code(a, ufix(5, 3, RND), sfix(5, 3, RND));
                std::vector<double> dialog;
                std::vector<mpq_class> constant;
                for (int i = 0; i < n + 1; ++i) { // one more than the block uses
                    // The value is drawn from the double format, so get_d hands the dialog the
                    // same number the exact reference starts from, and any difference comes from
                    // the block's own conversion.
                    mpq_class const c = random(values_of(dbl()));
                    dialog.push_back(c.get_d());
                    constant.push_back(cast(c, constant_format));
                }
                // With constants each product takes one input, otherwise two neighbouring ones,
                // x[2i] and x[2i + 1]. The single extra port carries the constants' format and is
                // passed in both modes.
                Block block("MultiplyAdd", std::vector<Port>(constants ? n : 2 * n, in), {out}, {constant_format});
                multiply_add(block, "4", constants, direction, "No Register", dialog).start();
                std::vector<bool> const minus = subtracted(direction, n);
                for (int step = 0; step < 150; ++step) {
                    std::vector<mpq_class> x;
                    for (int i = 0; i < (constants ? n : 2 * n); ++i)
                        x.push_back(random(values_of(in)));
                    // Every partial sum in the output's format.
                    mpq_class sum = 0;
                    for (int i = 0; i < n; ++i) {
                        mpq_class const p = constants ? x[i] * constant[i] : x[2 * i] * x[2 * i + 1];
                        // The cast belongs inside the loop: the output format rounds and
                        // saturates, so casting only the final sum would give other results. Both
                        // branches are wrapped in mpq_class because GMP's sum and difference are
                        // different expression types, and the conditional needs one common type.
                        sum = cast(minus[i] ? mpq_class(sum - p) : mpq_class(sum + p), out);
                    }
                    ASSERT_EQ(block.step(x)[0], sum) << a << b << " '" << direction << "' step " << step;
                }
            }
}

TEST(MultiplyAdd, EdgeCasesOfDirectionsConstantsAndCounts)
{
    mexhost::Host host;
    Port const w = sfix(12);
    struct Case {
        char const* what;
        std::string multipliers, direction;
        Port out;
        std::vector<double> inputs;
        double expected;
    };
    // The products of 1 to 8 taken in pairs are 2, 12, 30 and 56, so "Sub Sub" gives 2 - 12 + 30 -
    // 56 = -36. In the saturating case the sum goes 1, then 1 - 3 = -2 held at 0, then 0 + 5 = 5;
    // saturating only at the end would give 3.
    std::vector<Case> const cases = {
        {"four, Sub Sub", "4", "Sub Sub", w, {1, 2, 3, 4, 5, 6, 7, 8}, -36},
        {"four, Add Sub", "4", "Add Sub", w, {1, 2, 3, 4, 5, 6, 7, 8}, -12},
        {"three, Add Sub adds all", "3", "Add Sub", w, {1, 2, 3, 4, 5, 6}, 44},
        {"three, Sub Add", "3", "Sub Add", w, {1, 2, 3, 4, 5, 6}, 20},
        {"saturating after each product", "3", "Sub Add", ufix(8, 0, TRN, SAT), {1, 1, 1, 3, 1, 5}, 5},
        {"count from leading digits", " 2 multipliers", "Sub Add", w, {1, 2, 3, 4}, -10},
        {"unknown direction adds", "2", "sub add", w, {1, 2, 3, 4}, 14},
    };
    for (Case const& c : cases) {
        // The number of input ports follows the operand list, so each case must list exactly two
        // operands for each multiplier the block reads from its text.
        Block b("MultiplyAdd", std::vector<Port>(c.inputs.size(), w), {c.out});
        multiply_add(b, c.multipliers, false, c.direction, "No Register").start();
        EXPECT_EQ(b.step(c.inputs)[0], c.expected) << c.what;
    }

    // Constants: every product added, each constant in extra port 0's format.
    Block constants("MultiplyAdd", {w, w, w}, {sfix(12, 4)}, {sfix(8, 4)});
    // Truncated to four fraction bits, 0.3 becomes 4/16 = 0.25, and 2 * 0.25 is the 0.5 expected
    // below. The 99 lies past the third multiplier and must have no effect, which shows that a
    // list longer than the count is accepted.
    multiply_add(constants, "3", true, "Sub Sub", "No Register", {0.3, -1, 2, 99}).start();
    EXPECT_EQ(constants.step(std::vector<double>{2, 1, 1})[0], 0.5 - 1 + 2);

    // No multipliers: output 0, and the enable is input 0.
    for (char const* count : {"0", "none"}) {
        Block none("MultiplyAdd", {ufix(1)}, {ufix(8)});
        multiply_add(none, count, false, "Add Add", "Inputs Only", {}, true).start();
        EXPECT_EQ(none.step(std::vector<double>{1})[0], 0) << count;
        EXPECT_EQ(none.step(std::vector<double>{0})[0], 0) << count;
    }
}

TEST(MultiplyAdd, RegisterOptionsGiveTheLatencyWithEnableAndClear)
{
    mexhost::Host host;
    Port const w = sfix(12);
    struct Case {
        std::string registers;
        int latency;
    };
    // The option text has to match exactly. The last entry differs from the one before it by a
    // comma, and the block then runs with no register at all rather than with three.
    std::vector<Case> const cases = {{"No Register", 0},
                                     {"Inputs Only", 1},
                                     {"Multiplier Only", 1},
                                     {"Adder Only", 1},
                                     {"Inputs and Multiplier", 2},
                                     {"Inputs and Adder", 2},
                                     {"Multiplier and Adder", 2},
                                     {"Inputs Multiplier and Adder", 3},
                                     {"Inputs, Multiplier and Adder", 0}};
    for (Case const& c : cases) {
        Block b("MultiplyAdd", {w, w, ufix(1)}, {w});
        multiply_add(b, "1", false, "", c.registers, {}, true).start();
        std::vector<double> seen;
        for (int step = 0; step < 6; ++step)
            seen.push_back(b.step(std::vector<double>{double(step + 1), 1, 1})[0]);
        std::vector<double> expected;
        // The operands of step s give s + 1, and a block of latency L shows at step k what entered
        // at step k - L. For latency 2 the sequence is 0, 0, 1, 2, 3, 4.
        for (int step = 0; step < 6; ++step)
            expected.push_back(step >= c.latency ? step + 1 - c.latency : 0);
        EXPECT_EQ(seen, expected) << c.registers;
    }

    // Latency 1: a disabled step repeats the output and its inputs are never
    // seen; the clear reads 0 at once and empties the register.
    Block b("MultiplyAdd", {w, w, ufix(1), ufix(1)}, {w});
    multiply_add(b, "1", false, "", "Adder Only", {}, true, true).start();
    // Columns are the two operands, enable and clear. The 2 is captured after step 0 and shown in
    // steps 1 and 2, since step 1 is disabled and its 3 is skipped. The 4 is captured after step
    // 2, but the clear in step 3 hides and drops it and also keeps the 5 out, so the 6 is the next
    // value seen.
    std::vector<std::vector<double>> const in = {{2, 1, 1, 0}, {3, 1, 0, 0}, {4, 1, 1, 0},
                                                 {5, 1, 1, 1}, {6, 1, 1, 0}, {7, 1, 1, 0}};
    std::vector<double> seen;
    for (auto const& i : in)
        seen.push_back(b.step(i)[0]);
    EXPECT_EQ(seen, (std::vector<double>{0, 2, 2, 0, 0, 6}));

    Block direct("MultiplyAdd", {w, w, ufix(1)}, {w});
    // With the enable off, the clear moves up to input 2. There is no register to empty here, so
    // the first step shows that the clear also forces the output itself to 0, and the second that
    // nothing of it remains.
    multiply_add(direct, "1", false, "", "No Register", {}, false, true).start();
    EXPECT_EQ(direct.step(std::vector<double>{3, 4, 1})[0], 0);
    EXPECT_EQ(direct.step(std::vector<double>{3, 4, 0})[0], 12);
}

TEST(MultiplyAdd, CountsAndListsThatDoNotFitAreRefusedAtStart)
{
    mexhost::Host host;
    Port const w = sfix(12);
    struct Case {
        char const* what;
        std::string multipliers;
        bool constants;
        std::string direction;
        std::vector<double> values;
        int inputs;
        std::string error;
    };
    // Where the direction is at fault, the message names product 1 and the count actually read.
    // The constants case needs at least as many values as multipliers. The last case gives three
    // inputs where two multipliers need four, and is caught by the general port count rather than
    // by a parameter check.
    std::vector<Case> const cases = {
        {"product 1 of a single multiplier",
         "1",
         false,
         "Sub Add",
         {},
         2,
         "Block 'top/arith': parameter 'direction' is 'Sub Add'; it subtracts product 1, which needs 2 multipliers or "
         "more, and the block has 1."},
        {"product 1 of no multiplier",
         "0",
         false,
         "Sub Sub",
         {},
         1,
         "Block 'top/arith': parameter 'direction' is 'Sub Sub'; it subtracts product 1, which needs 2 multipliers or "
         "more, and the block has 0."},
        {"constants shorter than the count",
         "3",
         true,
         "",
         {1, 2},
         3,
         "Block 'top/arith': parameter 'constants' holds 2 value(s); it must hold at least 3."},
        {"a negative count",
         "-2",
         false,
         "Add Add",
         {},
         1,
         "Block 'top/arith': parameter 'multipliers' is -2; it must be at least 0."},
        {"an operand input missing",
         "2",
         false,
         "Add Add",
         {},
         3,
         "Internal error: the block has 3 input port(s), the model uses 4"},
    };
    for (Case const& c : cases) {
        Block b("MultiplyAdd", std::vector<Port>(c.inputs, w), {w}, {w});
        // Configuring happens outside error_of on purpose: the dialog must accept these values,
        // and the error has to come from start.
        multiply_add(b, c.multipliers, c.constants, c.direction, "No Register", c.values);
        EXPECT_EQ(error_of([&] { b.start(); }), c.error) << c.what;
    }
}

namespace {

// The multiply-accumulator by its definition: the product and both controls
// pass L stages, the accumulator register shows one step later.
class AccumulatorReference {
public:
    // Each line gets the address of the member format, which lives as long as the lines do; the
    // parameter format_ ends with the constructor. The extra stage in stages + 1 is the slot
    // written in the current step, so zero stages still leaves one slot to write and read.
    AccumulatorReference(int stages, Port format_, bool use_addsub_, bool adds_)
        : format(format_),
          use_addsub(use_addsub_),
          adds(adds_),
          products(stages + 1, 0, &this->format),
          addsub(stages + 1),
          loads(stages + 1)
    {}

    // Reads the total as it stood after the last clock edge, so it must be called before update
    // for the same step. The clear acts on the output at once, without waiting for the edge.
    mpq_class output(bool clear) const { return clear ? mpq_class(0) : accumulator.oldest(); }

    void update(mpq_class const& a, mpq_class const& b, bool load, bool add, bool enable, bool clear)
    {
        // Writing comes before reading in this method. With no stages the oldest slot is the one
        // just written, so the product is used in the same step; with two stages the product used
        // is the one written two enabled steps earlier.
        products.write(a * b);
        addsub.write(add);
        loads.write(load);
        // The sign is taken from the delayed control, not from the argument, so every product
        // keeps the sign it was presented with. Without the control input the fixed direction
        // applies to all of them.
        bool const plus = use_addsub ? addsub.oldest() != 0 : adds;
        // A load replaces the old total by 0 and does not skip the product: the new total is the
        // product itself, or its negative when subtracting. A load of 3 * 4 while subtracting
        // gives -12.
        mpq_class const base = loads.oldest() != 0 ? mpq_class(0) : accumulator.oldest();
        accumulator.write(plus ? mpq_class(base + products.oldest()) : mpq_class(base - products.oldest()));
        // All four lines move on the same edge under the same enable and clear. If one were left
        // out, products, signs and loads would no longer line up after the first disabled step.
        for (ReferenceLine* line : {&products, &addsub, &loads, &accumulator})
            line->clock(enable, clear);
    }

private:
    Port format;
    bool use_addsub, adds;
    ReferenceLine products, addsub, loads;
    // Two slots: the newest takes the total being formed, the oldest holds the one shown. This is
    // why a product shows up one step later than its stages alone would give.
    ReferenceLine accumulator{2, 0, &format};
};

Block& multiply_accumulate(Block& b, bool addsub, bool ena, bool aclr, std::string const& direction,
                           std::string const& registers)
{
    b.flag("use_addsub", addsub).flag("use_ena", ena).flag("use_aclr", aclr).text("direction", direction);
    b.text("pipeline_register", registers);
    return b;
}

} // namespace

TEST(MultiplyAccumulate, NineTypeTriplesWithLoadSignAndStagesAgainstTheirDefinition)
{
    mexhost::Host host;
    struct Triple {
        int a, b, c;
    };
    // Unsigned operands are paired only with an unsigned accumulator, so that is one triple;
    // signed and double mix freely in the loops below and add 2 * 2 * 2 = 8.
    std::vector<Triple> triples = {{0, 0, 0}};
    for (int a : {1, 4})
        for (int b : {1, 4})
            for (int c : {1, 4})
                triples.push_back({a, b, c});
    ASSERT_EQ(triples.size(), 9u);
    // The index is the number of stages ahead of the accumulator register, and the test passes the
    // same index to the reference. The order of this list therefore matters.
    char const* const registers[] = {"None", "Data Inputs", "Data Inputs and Multiplier"};
    Stimuli random(71);
    for (Triple const& t : triples)
        for (int stages = 0; stages <= 2; ++stages)
            for (bool use_addsub : {false, true}) {
                Port const a = of_code(t.a, ufix(6, 2), sfix(6, 2));
                Port const b = of_code(t.b, ufix(5, 1), sfix(5, 1));
                Port const acc = of_code(t.c, ufix(12, 3, TRN, SAT), sfix(12, 3, TRN, SAT));
                Port const out = of_code(t.c, ufix(10, 2, RND), sfix(10, 2, RND));
                // Inputs go operand, operand, load, then add/subtract if used, then enable and
                // clear. The values of each step below are built in the same order, so both places
                // have to change together.
                std::vector<Port> in = {a, b, ufix(1)};
                if (use_addsub)
                    in.push_back(ufix(2));
                in.insert(in.end(), {ufix(1), ufix(1)});
                Block block("MultiplyAccumulate", in, {out}, {acc});
                multiply_accumulate(block, use_addsub, true, true, "Add", registers[stages]).start();
                AccumulatorReference reference(stages, acc, use_addsub, true);
                for (int step = 0; step < 300; ++step) {
                    mpq_class const x = random(values_of(a)), y = random(values_of(b));
                    bool const load = random.flip(0.1), enable = random.flip(0.85), clear = random.flip(0.02);
                    // The control port is two bits wide and gets 0 to 3. The value 2 has a zero
                    // lowest bit and must still add, so a block looking only at that bit would
                    // fail here.
                    int const control = random.below(4); // nonzero adds
                    std::vector<mpq_class> values = {x, y, load};
                    if (use_addsub)
                        values.push_back(control);
                    values.insert(values.end(), {mpq_class(enable), mpq_class(clear)});
                    // The total passes two formats: it is kept in the accumulator's and converted
                    // to the output's only when shown. The conversion must not feed back into the
                    // reference, whose next total builds on the unconverted value.
                    ASSERT_EQ(block.step(values)[0], cast(reference.output(clear), out))
                        << t.a << t.b << t.c << " stages " << stages << " step " << step;
                    // Runs after the comparison, because the block's output in a step shows the
                    // total from before that step's operands.
                    reference.update(x, y, load, control != 0, enable, clear);
                }
            }
}

TEST(MultiplyAccumulate, EdgeCasesOfLoadDirectionStagesAndFormats)
{
    mexhost::Host host;
    Port const w = sfix(12);
    struct Case {
        char const* what;
        Port acc, out;
        bool addsub;
        std::string direction, registers;
        std::vector<std::vector<double>> in; // a, b, load (, add/subtract)
        std::vector<double> expected;
    };
    // Each output shows the total before the step's own operands, so every list starts with 0. In
    // the case of mixed signs the products +1, -2 and +4 pass two stages and the accumulator,
    // giving 1, -1 and 3 from step 3 on. For the narrow output the accumulator keeps 25, and four
    // signed bits show it as 25 - 32 = -7. A misspelt direction subtracts here, whereas the plain
    // multiply-add adds.
    std::vector<Case> const cases = {
        {"counts up", w, w, false, "Add", "None", {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}}, {0, 1, 2, 3}},
        {"load starts from the product",
         w,
         w,
         false,
         "Add",
         "None",
         {{1, 1, 0}, {1, 1, 0}, {3, 4, 1}, {0, 0, 0}},
         {0, 1, 2, 12}},
        {"load while subtracting", w, w, true, "Add", "None", {{1, 1, 0, 1}, {3, 4, 1, 0}, {0, 0, 0, 1}}, {0, 1, -12}},
        {"any other direction subtracts",
         w,
         w,
         false,
         "add",
         "Data Inputs",
         {{1, 2, 0}, {0, 0, 0}, {0, 0, 0}},
         {0, 0, -2}},
        {"two stages and the accumulator",
         w,
         w,
         false,
         "Add",
         "Data Inputs and Multiplier",
         {{2, 3, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
         {0, 0, 0, 6, 6}},
        {"each product with its own sign",
         w,
         w,
         true,
         "Sub",
         "Data Inputs and Multiplier",
         {{1, 1, 0, 1}, {2, 1, 0, 0}, {4, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
         {0, 0, 0, 1, -1, 3}},
        {"wrapping accumulator",
         ufix(8),
         ufix(8),
         false,
         "Add",
         "None",
         {{255, 1, 1}, {1, 1, 0}, {0, 0, 0}},
         {0, 255, 0}},
        {"saturating accumulator",
         ufix(8, 0, TRN, SAT),
         ufix(8),
         false,
         "Add",
         "None",
         {{255, 1, 1}, {1, 1, 0}, {0, 0, 0}},
         {0, 255, 255}},
        {"narrower output", sfix(12), sfix(4), false, "Add", "None", {{5, 5, 1}, {0, 0, 0}}, {0, 25 - 32}},
    };
    for (Case const& c : cases) {
        // The operands follow the accumulator's signedness. An unsigned case gets nine bits,
        // enough for the 255 used to fill the 8-bit accumulator in one step.
        std::vector<Port> in = {c.acc.is_signed ? w : ufix(9), c.acc.is_signed ? w : ufix(9), ufix(1)};
        if (c.addsub)
            in.push_back(ufix(1));
        Block b("MultiplyAccumulate", in, {c.out}, {c.acc});
        multiply_accumulate(b, c.addsub, false, false, c.direction, c.registers).start();
        std::vector<double> seen;
        for (auto const& i : c.in)
            seen.push_back(b.step(i)[0]);
        EXPECT_EQ(seen, c.expected) << c.what;
    }
}

TEST(MultiplyAccumulate, EnableHoldsAndClearEmptiesEveryStage)
{
    mexhost::Host host;
    Port const w = sfix(12);
    // Enable is input 3 and clear input 4 without the add/subtract input.
    Block b("MultiplyAccumulate", {w, w, ufix(1), ufix(1), ufix(1)}, {w}, {w});
    multiply_accumulate(b, false, true, true, "Add", "Data Inputs").start();
    // Step 3 forms the total 1 + 2 = 3, but it is never shown, because the clear in step 4 hides
    // and drops it. The 3 waiting in the operand stage goes with it and the 4 is not taken in, so
    // the 5 of step 5 is the first product to count again, visible in step 7.
    std::vector<std::vector<double>> const in = {{1, 1, 0, 1, 0}, {2, 1, 0, 1, 0}, {9, 9, 0, 0, 0}, {3, 1, 0, 1, 0},
                                                 {4, 1, 0, 1, 1}, {5, 1, 0, 1, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 1, 0}};
    std::vector<double> seen;
    for (auto const& i : in)
        seen.push_back(b.step(i)[0]);
    // The disabled step's operands are never used; the clear shows 0 at once
    // and loses the product in its stage.
    EXPECT_EQ(seen, (std::vector<double>{0, 0, 1, 1, 0, 0, 0, 5}));

    Block few("MultiplyAccumulate", {w, w, ufix(1)}, {w}, {w});
    // Two operands, the load and the enable make four inputs, one more than the block was given.
    multiply_accumulate(few, false, true, false, "Add", "None");
    EXPECT_EQ(error_of([&] { few.start(); }), "Internal error: the block has 3 input port(s), the model uses 4");
}

namespace {

// The generation-III multiply-add's dialog.
struct Madd3 {
    // The defaults describe the plainest block: two added products, no registers, no control
    // inputs, truncation and wrapping. Each test sets only what it is about, so changing a default
    // changes many tests at once.
    int mults = 2;
    bool shift_mode = false, use_shiftout = false, reg_shiftout = false;
    bool accumulator = false, accum_adds = true, use_accum_sload = false;
    std::string round_type = "None (truncate)", rounding = "1", saturate_type = "None (wrap)", saturation = "1";
    std::string ok = "1";
    bool use_chainout = false, chainout_adder = false, use_overflow = false;
    bool register_adder = false, register_data_inputs = false, register_multiplier = false, reg_chainout = false;
    bool use_aclr = false, use_ena = false, use_zero_chainout = false;
    bool mult1_adds = true, mult3_adds = true;

    // Derived as the block's dialog describes them.
    bool chainout_used() const { return ok != "0" && use_chainout; }
    bool has_chain_adder() const { return ok != "0" && chainout_adder; }
    // Asking for the register is not enough: it exists only if the chain-out or its adder is in
    // use. With ok at "0" both of those are off and so is the register, whatever reg_chainout
    // says.
    bool output_register() const { return reg_chainout && (has_chain_adder() || chainout_used()); }
    // The zero input depends on the chain-out being used, not just on the adder: with
    // chainout_adder on but use_chainout off there is an output register but no zero input.
    bool zero_input() const { return chainout_used() && output_register() && use_zero_chainout; }
    bool load_input() const { return accumulator && use_accum_sload; }
    int quantisation() const
    {
        // Either setting alone is enough to truncate. An unknown type falls through to plain
        // rounding, so a misspelt name rounds to nearest instead of truncating.
        if (rounding == "0" || round_type == "None (truncate)")
            return TRN;
        return round_type == "Nearest Even" ? RND_CONV : RND;
    }
    int overflow_mode() const
    {
        if (saturation == "0" || saturate_type == "None (wrap)")
            return WRAP;
        return saturate_type == "Symmetric" ? SAT_SYM : SAT;
    }
    // A wrapping result has no overflow output even when one is asked for, so the number of output
    // ports depends on the saturation settings as well.
    bool overflow_output() const { return use_overflow && overflow_mode() != WRAP; }
    // Shift mode brings the input registers with it, because the chain runs through them: without
    // a register the same A sample would reach all multipliers in one step. In the same way the
    // accumulator below needs the adder register to hold its total.
    bool input_registers() const { return register_data_inputs || shift_mode; }
    bool adder_register() const { return register_adder || accumulator; }
};

// Writes every parameter, including those that have no effect in the chosen setup. A test that
// wants to show that a parameter is not read has to fill in the dialog by hand instead.
void configure(Block& b, Madd3 const& m)
{
    b.text("multipliers", std::to_string(m.mults)).flag("shift_mode", m.shift_mode);
    b.flag("use_shiftout", m.use_shiftout).flag("reg_shiftout", m.reg_shiftout);
    b.flag("accumulator", m.accumulator).text("accum_direction", m.accum_adds ? "ADD" : "SUB");
    b.flag("use_accum_sload", m.use_accum_sload).text("output_round_type", m.round_type);
    b.text("output_rounding", m.rounding).text("output_saturate_type", m.saturate_type);
    b.text("output_saturation", m.saturation).text("okForChainoutCalc", m.ok).flag("use_chainout", m.use_chainout);
    b.flag("chainout_adder", m.chainout_adder).flag("use_overflow", m.use_overflow);
    b.flag("register_adder", m.register_adder).flag("register_data_inputs", m.register_data_inputs);
    b.flag("register_multiplier", m.register_multiplier).flag("reg_chainout", m.reg_chainout);
    b.flag("use_aclr", m.use_aclr).flag("use_ena", m.use_ena).flag("use_zero_chainout", m.use_zero_chainout);
    b.text("mult1_direction", m.mult1_adds ? "ADD" : "SUB").text("mult3_direction", m.mult3_adds ? "ADD" : "SUB");
}

// Port positions by the block's layout.
struct Madd3Ports {
    // Hands out input numbers with one running counter, so each optional port shifts all that
    // follow it. Members not assigned here keep -1, which means that the port is absent, and both
    // the block and the reference are built and driven from these numbers.
    explicit Madd3Ports(Madd3 const& m)
    {
        int next = 0;
        if (m.has_chain_adder())
            chain = next++;
        for (int i = 0; i < m.mults; ++i) {
            // In shift mode only the first multiplier has an A port; the others get -1 and take
            // their sample from the neighbour. The list still has one entry per multiplier, so a
            // reader must skip the -1 entries before using them as an index.
            a.push_back(i == 0 || !m.shift_mode ? next++ : -1);
            b.push_back(next++);
        }
        if (m.zero_input())
            zero = next++;
        if (m.load_input())
            load = next++;
        if (m.use_ena)
            enable = next++;
        if (m.use_aclr)
            clear = next++;
        inputs = next;
        shiftout = m.use_shiftout ? 1 : -1;
        // The result is output 0 at all times. The overflow flag moves from 1 to 2 when the
        // shift-out sits in front of it.
        overflow = m.overflow_output() ? (m.use_shiftout ? 2 : 1) : -1;
    }
    int chain = -1, zero = -1, load = -1, enable = -1, clear = -1;
    std::vector<int> a, b;
    int inputs = 0, shiftout = -1, overflow = -1;
};

// A register line of the reference: depth d, d + 1 stages, the newest
// written in the step, the oldest read (the reset value under the clear).
struct Line : ReferenceLine {
    // A depth of 0 still gives one slot, so a write followed by a read in the same step passes the
    // value straight through. Thanks to this the datapath below is written once and holds for
    // every choice of registers.
    Line(int depth, Port const* format_) : ReferenceLine(depth + 1, 0, format_) {}
    mpq_class read(bool clear) const { return clear ? reset_value() : oldest(); }
};

// The generation-III datapath, step by step, in exact rationals.
class Madd3Reference {
public:
    // Lines given nullptr have no format of their own and keep exact values; only the operands,
    // the shift-out and the final result get one. The load's depth is the sum of the input and
    // multiplier registers so that it arrives with its own products, and the overflow flag has the
    // output's depth so that it stays with its result.
    Madd3Reference(Madd3 const& m_, Port const& a, Port const& b, Port const& result_)
        : m(m_),
          a_format(a),
          b_format(b),
          result(result_),
          pairs(m_.mults > 2 ? 2 : 1, Line(m_.register_multiplier, nullptr)),
          adder(m_.adder_register(), nullptr),
          overflow(m_.output_register(), nullptr),
          shiftout(m_.reg_shiftout && m_.use_shiftout, &a_format),
          output(m_.output_register(), &this->result),
          load(m_.input_registers() + m_.register_multiplier, nullptr)
    {
        for (int i = 0; i < m_.mults; ++i) {
            a_lines.emplace_back(m_.input_registers(), &a_format);
            b_lines.emplace_back(m_.input_registers(), &b_format);
        }
    }

    // Result, shift-out and overflow outputs of the step, then its clock edge.
    std::vector<mpq_class> step(std::vector<mpq_class> const& in, Madd3Ports const& p)
    {
        bool const clear = p.clear != -1 && in[p.clear] != 0;
        bool const enable = p.enable == -1 || in[p.enable] != 0;
        // First compute, then read the outputs, then clock. Reading after the edge would show each
        // registered value one step early, and reading before evaluate would miss values that pass
        // lines of depth 0.
        evaluate(in, p, clear);
        std::vector<mpq_class> shown = {output.read(clear)};
        if (p.shiftout != -1)
            shown.push_back(shiftout.read(clear));
        if (p.overflow != -1)
            shown.push_back(overflow.read(clear));
        for (Line* l : lines())
            l->clock(enable, clear);
        return shown;
    }

private:
    void evaluate(std::vector<mpq_class> const& in, Madd3Ports const& p, bool clear)
    {
        int const n = m.mults;
        a_lines[0].write(in[p.a[0]]);
        // Must run in rising order: each element reads the line before it, which has already been
        // written in this step. With one register per element a sample moves one multiplier
        // further per enabled step, so sample 0 reaches multiplier 3 in step 4.
        for (int j = 1; j < n; ++j)
            a_lines[j].write(m.shift_mode ? a_lines[j - 1].read(clear) : in[p.a[j]]);
        for (int j = 0; j < n; ++j)
            b_lines[j].write(in[p.b[j]]);
        // The explicit return type forces the product to be computed here. With a deduced type GMP
        // would return an unevaluated expression referring to the two temporaries from read, which
        // are gone once the lambda returns.
        auto product = [&](int k) -> mpq_class { return a_lines[k].read(clear) * b_lines[k].read(clear); };
        mpq_class pair0 = product(0);
        if (n >= 2)
            pair0 += m.mult1_adds ? product(1) : mpq_class(-product(1));
        // The multiplier register holds the signed sum of a pair, not single products. The second
        // pair has a line of its own only when there are three or four multipliers.
        pairs[0].write(pair0);
        if (n >= 3) {
            mpq_class pair1 = product(2);
            if (n == 4)
                pair1 += m.mult3_adds ? product(3) : mpq_class(-product(3));
            pairs[1].write(pair1);
        }
        if (p.load != -1)
            load.write(in[p.load] != 0);
        bool const zero = p.zero != -1 && in[p.zero] != 0;
        mpq_class s = pairs[0].read(clear) + (n >= 3 ? pairs[1].read(clear) : mpq_class(0));
        if (m.accumulator) {
            if (!m.accum_adds)
                s = -s;
            // The old total is read before the new one is written below; the accumulator always
            // has the adder register, so this is the value from the last edge. The sign was
            // applied before, so a subtracting load starts from the negated sum: 3 * 1 gives -3.
            if (!(p.load != -1 && load.read(clear) != 0))
                s += adder.read(clear);
        }
        adder.write(s);
        if (m.use_shiftout)
            shiftout.write(a_lines[n - 1].read(clear));
        mpq_class written = 0;
        // The chain input is taken undelayed and added after the adder register, so it can reach
        // the output earlier than the products presented with it. A zero request cancels the whole
        // sum, chain input included.
        if (m.has_chain_adder())
            written = zero ? mpq_class(0) : mpq_class(adder.read(clear) + in[p.chain]);
        else
            written = clear || zero ? mpq_class(0) : adder.read(clear);
        output.write(written);
        // The flag is judged on the exact sum and the complete result format, rounding included.
        // Once the output line has converted the value the overflow can no longer be seen.
        overflow.write(overflows(written, result));
    }

    // The list for the clock edge. A line added to this class must be added here too, or what is
    // written to it will never move on to its later slots.
    std::vector<Line*> lines()
    {
        std::vector<Line*> all;
        for (Line& l : a_lines)
            all.push_back(&l);
        for (Line& l : b_lines)
            all.push_back(&l);
        for (Line& l : pairs)
            all.push_back(&l);
        for (Line* l : {&adder, &overflow, &shiftout, &output, &load})
            all.push_back(l);
        return all;
    }

    Madd3 m;
    // Declared ahead of the lines, which are handed the addresses of these formats.
    Port a_format, b_format, result;
    std::vector<Line> a_lines, b_lines, pairs;
    Line adder, overflow, shiftout, output, load;
};

// A block of the generation-III multiply-add with the given data formats.
struct Madd3Block {
    // Derives the port lists from the dialog, so a test cannot give the block a layout that
    // differs from the reference's. Ports start as one-bit controls, and the chain, A and B inputs
    // are then overwritten. The block must be configured before start, as start reads the
    // parameters.
    Madd3Block(Madd3 const& m, Port const& data_a, Port const& data_b, Port const& chain, Port const& out,
               Port const& a, Port const& b, Port const& result)
        : ports(m)
    {
        std::vector<Port> in(ports.inputs, ufix(1));
        if (ports.chain != -1)
            in[ports.chain] = chain;
        for (int i : ports.a)
            if (i != -1)
                in[i] = data_a;
        for (int i : ports.b)
            in[i] = data_b;
        std::vector<Port> outs = {out};
        if (ports.shiftout != -1)
            outs.push_back(a);
        if (ports.overflow != -1)
            outs.push_back(ufix(1));
        block = std::make_unique<Block>("MultiplyAddOpalonIII", in, outs, std::vector<Port>{a, b, result});
        configure(*block, m);
        block->start();
    }
    Madd3Ports ports;
    std::unique_ptr<Block> block;
};

} // namespace

TEST(MultiplyAddOpalonIII, RegistersAccumulatorChainAndShiftAgainstTheDatapath)
{
    mexhost::Host host;
    struct Config {
        char const* what;
        Madd3 m;
    };
    // The settings also lean on the derived rules: the shift chain never asks for input registers
    // but gets them, and the accumulators without register_adder get the adder register. The last
    // setup has the output register and zero input without a chain adder.
    std::vector<Config> configs;
    {
        Madd3 m;
        m.mult1_adds = false;
        m.register_data_inputs = m.register_multiplier = m.register_adder = true;
        m.use_ena = m.use_aclr = m.use_overflow = true;
        m.round_type = "Nearest Integer", m.saturate_type = "Asymmetric";
        configs.push_back({"two products, every register", m});
    }
    {
        Madd3 m;
        m.mults = 4, m.shift_mode = true, m.use_shiftout = m.reg_shiftout = true, m.mult3_adds = false;
        m.register_multiplier = true, m.use_overflow = true, m.use_ena = true;
        m.round_type = "Nearest Even", m.saturate_type = "Symmetric";
        configs.push_back({"shift chain of four", m});
    }
    {
        Madd3 m;
        m.mults = 3, m.accumulator = true, m.use_accum_sload = true;
        m.register_data_inputs = m.register_multiplier = true, m.use_ena = m.use_aclr = true;
        configs.push_back({"three products accumulated with load", m});
    }
    {
        Madd3 m;
        m.mults = 1, m.accumulator = true, m.accum_adds = false, m.use_accum_sload = true;
        m.saturate_type = "Asymmetric", m.use_overflow = true, m.use_shiftout = true;
        configs.push_back({"one product subtracted from the total", m});
    }
    {
        Madd3 m;
        m.mults = 4, m.chainout_adder = m.use_chainout = m.reg_chainout = m.use_zero_chainout = true;
        m.accumulator = m.use_accum_sload = true, m.register_data_inputs = true;
        m.use_ena = m.use_aclr = m.use_overflow = true, m.saturate_type = "Symmetric";
        m.round_type = "Nearest Integer";
        configs.push_back({"chain-out adder with zero-chainout", m});
    }
    {
        Madd3 m;
        m.use_chainout = m.reg_chainout = m.use_zero_chainout = true, m.use_aclr = true;
        m.use_overflow = true, m.saturate_type = "Asymmetric";
        configs.push_back({"chain-out path with the output register", m});
    }
    Stimuli random(73);
    for (Config const& c : configs)
        for (bool is_signed : {true, false}) {
            auto pick = [&](Port s, Port u) { return is_signed ? s : u; };
            Port const data_a = pick(sfix(8, 3), ufix(8, 3)), data_b = pick(sfix(6, 1), ufix(6, 1));
            Port const chain = pick(sfix(9, 3), ufix(9, 3)), out = pick(sfix(10, 2), ufix(10, 2));
            Port const a = pick(sfix(6, 2, RND, SAT), ufix(6, 2, RND, SAT)), b = pick(sfix(5, 1), ufix(5, 1));
            // The block receives the bare format and has to work out rounding and saturation from
            // its dialog texts; the reference gets them filled in from the same setup. Passing the
            // completed format to the block would hide a mistake in that translation.
            Port const result_format = pick(sfix(9, 2), ufix(9, 2));
            Port result = result_format;
            result.quantisation = c.m.quantisation();
            result.overflow = c.m.overflow_mode();
            Madd3Block block(c.m, data_a, data_b, chain, out, a, b, result_format);
            Madd3Reference reference(c.m, a, b, result);
            for (int step = 0; step < 300; ++step) {
                std::vector<mpq_class> in;
                // The list is filled to full length first, so the loops below can assign by port
                // number. Absent ports are -1 and must be skipped.
                for (int i = 0; i < block.ports.inputs; ++i)
                    in.push_back(i == block.ports.chain ? random(chain) : 0);
                for (int i : block.ports.a)
                    if (i != -1)
                        in[i] = random(data_a);
                for (int i : block.ports.b)
                    in[i] = random(data_b);
                if (block.ports.zero != -1)
                    in[block.ports.zero] = random.flip(0.1);
                if (block.ports.load != -1)
                    in[block.ports.load] = random.flip(0.15);
                if (block.ports.enable != -1)
                    in[block.ports.enable] = random.flip(0.85);
                if (block.ports.clear != -1)
                    in[block.ports.clear] = random.flip(0.02);
                std::vector<mpq_class> expected = reference.step(in, block.ports);
                // Only the result goes through the output port's format. The shift-out port
                // already has the format of a, and the flag is a single bit. The comparison then
                // covers all outputs of the step at once.
                expected[0] = cast(expected[0], out);
                ASSERT_EQ(block.block->step(in), expected)
                    << c.what << (is_signed ? " signed" : " unsigned") << " step " << step;
            }
        }
}

TEST(MultiplyAddOpalonIII, RoundingAndSaturationOfTheResult)
{
    mexhost::Host host;
    struct Case {
        char const* what;
        std::string round_type, rounding, saturate_type, saturation;
        Port result;
        double a, b;
        double expected;
        int overflow; // -1: no overflow output
    };
    Port const s4_2 = sfix(4, 2), s8 = sfix(8), s9_1 = sfix(9, 1);
    // In quarters, 0.625 lies halfway between 2 and 3: truncation gives 0.5, nearest 0.75, and
    // nearest even picks 2 again, while 0.875 lies between 3 and 4 and goes to 1.0. Truncation
    // moves towards minus infinity, so -0.625 becomes -0.75. The symmetric type treats -128 itself
    // as overflow and gives -127. Wrapping turns 200 into 200 - 256 = -56.
    std::vector<Case> const cases = {
        {"0.625 truncated", "None (truncate)", "1", "Asymmetric", "1", s4_2, 0.625, 1, 0.5, 0},
        {"0.625 to nearest", "Nearest Integer", "1", "Asymmetric", "1", s4_2, 0.625, 1, 0.75, 0},
        {"0.625 to nearest even", "Nearest Even", "1", "Asymmetric", "1", s4_2, 0.625, 1, 0.5, 0},
        {"-0.625 truncated", "None (truncate)", "1", "Asymmetric", "1", s4_2, -0.625, 1, -0.75, 0},
        {"-0.625 to nearest", "Nearest Integer", "1", "Asymmetric", "1", s4_2, -0.625, 1, -0.5, 0},
        {"-0.625 to nearest even", "Nearest Even", "1", "Asymmetric", "1", s4_2, -0.625, 1, -0.5, 0},
        {"0.875 to nearest even", "Nearest Even", "1", "Asymmetric", "1", s4_2, 0.875, 1, 1.0, 0},
        {"rounding off truncates", "Nearest Even", "0", "Asymmetric", "1", s4_2, 0.625, 1, 0.5, 0},
        {"unknown round type rounds to nearest", "Nearest", "1", "Asymmetric", "1", s4_2, 0.625, 1, 0.75, 0},
        {"200 asymmetric", "None (truncate)", "1", "Asymmetric", "1", s8, 100, 2, 127, 1},
        {"200 symmetric", "None (truncate)", "1", "Symmetric", "1", s8, 100, 2, 127, 1},
        {"-200 asymmetric", "None (truncate)", "1", "Asymmetric", "1", s8, -100, 2, -128, 1},
        {"-200 symmetric", "None (truncate)", "1", "Symmetric", "1", s8, -100, 2, -127, 1},
        {"-128 asymmetric", "None (truncate)", "1", "Asymmetric", "1", s8, -64, 2, -128, 0},
        {"-128 symmetric", "None (truncate)", "1", "Symmetric", "1", s8, -64, 2, -127, 1},
        {"unknown saturate type saturates", "None (truncate)", "1", "Clamp", "1", s8, 100, 2, 127, 1},
        {"saturation off wraps", "None (truncate)", "1", "Symmetric", "0", s8, 100, 2, -56, -1},
        {"wrap type wraps", "None (truncate)", "1", "None (wrap)", "1", s8, 100, 2, -56, -1},
        {"rounded to 128, then saturated", "Nearest Integer", "1", "Asymmetric", "1", s9_1, 127.75, 1, 127.5, 1},
        {"truncated to 127.5", "None (truncate)", "1", "Asymmetric", "1", s9_1, 127.75, 1, 127.5, 0},
        {"negative unsigned wraps", "None (truncate)", "1", "None (wrap)", "1", ufix(4), -3, 1, 13, -1},
        {"negative unsigned saturates", "None (truncate)", "1", "Asymmetric", "1", ufix(4), -3, 1, 0, 1},
        {"negative unsigned, symmetric", "None (truncate)", "1", "Symmetric", "1", ufix(4), -3, 1, 0, 1},
    };
    for (Case const& c : cases) {
        Madd3 m;
        // An unsigned operand cannot carry the -3 the cases need, so the unsigned block uses two
        // multipliers and subtracts: the first gets 0 * 0 and the second 3 * 1. With a single
        // multiplier the direction of product 1 plays no part.
        m.mults = c.result.is_signed ? 1 : 2;
        m.mult1_adds = false; // an unsigned block forms 0 * 0 - (3 * 1)
        m.round_type = c.round_type, m.rounding = c.rounding;
        m.saturate_type = c.saturate_type, m.saturation = c.saturation, m.use_overflow = true;
        Port const data = c.result.is_signed ? sfix(12, 3) : ufix(12, 3);
        Madd3Block block(m, data, data, data, c.result.is_signed ? sfix(16, 4) : ufix(16, 4), data, data, c.result);
        // Checked before the step, because out[1] below may only be read when the flag exists.
        // With saturation off or set to wrap there is only one output.
        ASSERT_EQ(block.ports.overflow, c.overflow == -1 ? -1 : 1) << c.what;
        std::vector<double> in =
            c.result.is_signed ? std::vector<double>{c.a, c.b} : std::vector<double>{0, 0, -c.a, c.b};
        std::vector<double> const out = block.block->step(in);
        EXPECT_EQ(out[0], c.expected) << c.what;
        if (c.overflow != -1) {
            EXPECT_EQ(out[1], c.overflow) << c.what;
        }
    }
}

TEST(MultiplyAddOpalonIII, LatencyShiftChainAndLoadTiming)
{
    mexhost::Host host;
    Port const w = sfix(12);
    // Each register adds one step from the operands to the result.
    for (int registers = 0; registers < 16; ++registers) {
        Madd3 m;
        m.mults = 1;
        // The four bits of the counter switch the four registers, so the number of set bits is the
        // latency. The chain-out is always on, since the output register would otherwise be left
        // out and bit 3 would add nothing.
        m.register_data_inputs = registers & 1, m.register_multiplier = registers & 2;
        m.register_adder = registers & 4, m.reg_chainout = registers & 8, m.use_chainout = true;
        Madd3Block block(m, w, w, w, w, w, w, w);
        int const latency = __builtin_popcount(registers);
        // A is 3 in step 0 only and B stays at 2, so the single 6 must show up at exactly the
        // latency step, with 0 before and after it.
        for (int step = 0; step < 6; ++step)
            EXPECT_EQ(block.block->step(std::vector<double>{step == 0 ? 3.0 : 0.0, 2})[0], step == latency ? 6 : 0)
                << registers << " step " << step;
    }

    // Shift chain of four: the A sample of step 0 meets B3 of step 3 at step 4
    // and leaves on the shift-out at step 4, at step 5 through its register.
    for (bool shiftout_register : {false, true}) {
        Madd3 m;
        m.mults = 4, m.shift_mode = true, m.use_shiftout = true, m.reg_shiftout = shiftout_register;
        Madd3Block block(m, w, w, w, w, w, w, w);
        ASSERT_EQ(block.ports.inputs, 5);
        std::vector<double> results, shifted;
        for (int step = 0; step < 7; ++step) {
            auto const out =
                block.block->step(std::vector<double>{step == 0 ? 1.0 : 0.0, 0, 0, 0, step == 3 ? 5.0 : 0.0});
            results.push_back(out[0]);
            shifted.push_back(out[1]);
        }
        EXPECT_EQ(results, (std::vector<double>{0, 0, 0, 0, 5, 0, 0}));
        std::vector<double> const leaving =
            shiftout_register ? std::vector<double>{0, 0, 0, 0, 0, 1, 0} : std::vector<double>{0, 0, 0, 0, 1, 0, 0};
        EXPECT_EQ(shifted, leaving);
    }

    // The load passes the input and pair registers with its products: the
    // total restarts from the sum of the operands presented with it. A
    // subtracting accumulator starts from the negated sum.
    for (bool adds : {true, false}) {
        Madd3 m;
        m.mults = 1, m.accumulator = true, m.accum_adds = adds, m.use_accum_sload = true;
        m.register_data_inputs = m.register_multiplier = true;
        Madd3Block block(m, w, w, w, w, w, w, w);
        // Operands need three steps to show: the products 1 and 2 give totals 1 and 3 in steps 3
        // and 4, the load makes step 5 show 3 alone, and step 6 shows 3 + 4 = 7. A load that was
        // not delayed with its product would restart the total too early, and steps 5 and 6 would
        // show 6 and 10.
        std::vector<std::vector<double>> const in = {{1, 1, 0}, {2, 1, 0}, {3, 1, 1}, {4, 1, 0},
                                                     {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        std::vector<double> seen;
        for (auto const& i : in)
            seen.push_back(block.block->step(i)[0]);
        double const sign = adds ? 1 : -1;
        EXPECT_EQ(seen, (std::vector<double>{0, 0, 0, sign * 1, sign * 3, sign * 3, sign * 7})) << adds;
    }
}

TEST(MultiplyAddOpalonIII, ClearZeroChainoutAndEnable)
{
    mexhost::Host host;
    Port const w = sfix(12);
    Madd3 m;
    m.mults = 1, m.chainout_adder = m.use_chainout = m.reg_chainout = m.use_zero_chainout = true;
    m.register_data_inputs = true, m.use_ena = m.use_aclr = true;
    m.use_overflow = true, m.saturate_type = "Asymmetric";
    // The six-bit result reaches from -32 to 31, so the first product alone is already too large.
    // The input and output registers together delay a product by two steps, but the chain input by
    // only one.
    Madd3Block block(m, w, w, w, w, w, w, sfix(6));
    // Inputs: chain 0, A 1, B 2, zero-chainout 3, enable 4, clear 5.
    ASSERT_EQ(block.ports.inputs, 6);
    std::vector<std::vector<double>> const in = {{1, 20, 2, 0, 1, 0}, // 40 saturates in the 6-bit result
                                                 {1, 3, 2, 0, 1, 0},  {1, 4, 2, 1, 1, 0}, {1, 5, 2, 0, 0, 0},
                                                 {1, 6, 2, 0, 1, 1},  {1, 7, 2, 0, 1, 0}, {0, 0, 0, 0, 1, 0},
                                                 {0, 0, 0, 0, 1, 0}};
    std::vector<std::vector<double>> seen;
    for (auto const& i : in)
        seen.push_back(block.block->step(i));
    // Step 1 shows step 0's chain input alone (the product was still in the
    // input registers), step 2 40 + 1 saturated with the flag; the
    // zero-chainout of step 2 zeroes what step 3 shows; the enable off in
    // step 3 holds the registers; the clear of step 4 shows 0 and empties
    // them, so step 6 shows step 5's chain input alone and step 7 the
    // product 7 * 2 of step 5's operands.
    std::vector<std::vector<double>> const expected = {{0, 0}, {1, 0}, {31, 1}, {0, 0},
                                                       {0, 0}, {0, 0}, {1, 0},  {14, 0}};
    EXPECT_EQ(seen, expected);
}

TEST(MultiplyAddOpalonIII, PortLayoutAndWhatStartReadsAndRefuses)
{
    mexhost::Host host;
    Port const w = sfix(12);
    // The full layout: chain 0, A0 1, B0 2, B1 3, B2 4, B3 5, zero-chainout 6,
    // load 7, enable 8, clear 9.
    Madd3 full;
    // Every optional input except the three A ports replaced by the shift chain is present, so the
    // count is 1 + 1 + 4 + 4 = 10. The ports here all have the same format because only their
    // number matters.
    full.mults = 4, full.shift_mode = true, full.chainout_adder = full.use_chainout = true;
    full.reg_chainout = full.use_zero_chainout = true, full.accumulator = full.use_accum_sload = true;
    full.use_ena = full.use_aclr = true;
    Madd3Ports const p(full);
    EXPECT_EQ(p.inputs, 10);
    EXPECT_EQ(p.load, 7);
    Block fits("MultiplyAddOpalonIII", std::vector<Port>(10, w), {w}, {w, w, w});
    configure(fits, full);
    EXPECT_EQ(error_of([&] { fits.start(); }), "");
    Block short_by_one("MultiplyAddOpalonIII", std::vector<Port>(9, w), {w}, {w, w, w});
    configure(short_by_one, full);
    EXPECT_EQ(error_of([&] { short_by_one.start(); }),
              "Internal error: the block has 9 input port(s), the model uses 10");

    // okForChainoutCalc "0": neither chain-out parameter is read, no output
    // register and no zero-chainout parameter.
    Block gated("MultiplyAddOpalonIII", {w, w}, {w}, {w, w, w});
    // Set by hand rather than through configure, so that use_chainout, chainout_adder and
    // use_zero_chainout are missing from the dialog. The register flag reg_chainout is on, yet 3 *
    // 5 = 15 appears in the same step, so the register is not there.
    gated.text("multipliers", "1").flag("shift_mode", false).flag("use_shiftout", false).flag("accumulator", false);
    gated.text("accum_direction", "ADD").text("output_round_type", "None (truncate)").text("output_rounding", "1");
    gated.text("output_saturate_type", "None (wrap)").text("output_saturation", "1").text("okForChainoutCalc", "0");
    gated.flag("use_overflow", false).flag("register_adder", false).flag("register_data_inputs", false);
    gated.flag("register_multiplier", false).flag("reg_chainout", true).flag("use_aclr", false).flag("use_ena", false);
    gated.start();
    EXPECT_EQ(gated.step(std::vector<double>{3, 5})[0], 15);

    // The count must be 1 to 4, from the text's leading digits; extra ports
    // give the three formats and are set to 0.
    for (auto [count, read] : {std::pair{"0", 0}, {"5", 5}, {"four", 0}}) {
        Block b("MultiplyAddOpalonIII", {w, w}, {w}, {w, w, w});
        // Only the multiplier count is set, so the refusal has to come before any other parameter
        // is needed. The message shows the number that was read: the text "four" has no leading
        // digits and is reported as 0.
        b.text("multipliers", count);
        EXPECT_EQ(error_of([&] { b.start(); }),
                  "Block 'top/arith': parameter 'multipliers' is " + std::to_string(read) + "; it must be 1 to 4.")
            << count;
    }
    // The default setup is enough here, since the extra ports are checked after start alone and no
    // step is run.
    Madd3 two;
    Madd3Block b(two, w, w, w, w, w, w, w);
    for (int e = 0; e < 3; ++e)
        EXPECT_EQ(value(b.block->extra(e)), 0);
}
