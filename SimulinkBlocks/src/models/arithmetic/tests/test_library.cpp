// The library as the framework sees it: registration and its order, the
// instantiation each family picks from its port kinds and the refusals with
// their texts, and what start refuses (missing parameters and ports, counts
// that leave a model without stages); a missing port value at a step; the
// delay line the families share.
#include <blockdossier/ModelRegistry.h>

#include "ArithmeticBlock.h"
#include "DelayLine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

using namespace arithtest;

namespace {

// Google Test builds a new fixture for each test, so a transcript starts with that test's own
// host. The host is also constructed before the test body and outlives the blocks created there.
class Library : public ::testing::Test {
protected:
    mexhost::Host host;
};

// The sequence matters: the reload test joins one line per entry and compares the whole
// transcript, so sorting this list would break it. VariablePrecisionFENBlock, for instance, sits
// before ParallelAdder.
char const* const models[] = {"BarrelShifter", "BitSumProducts",       "Comparator",
                              "Counter",       "Differentiator",       "Divider",
                              "Gain",          "IncrementDecrement",   "Integrator",
                              "Magnitude",     "Multiplier",           "MultiplyAccumulate",
                              "MultiplyAdd",   "MultiplyAddOpalonIII", "VariablePrecisionFENBlock",
                              "ParallelAdder", "PipelinedAdder",       "Product",
                              "SOPTAP",        "SquareRoot",           "SumOfProducts"};

// Compared as the complete error text, so a kind that is refused stays distinct from a combination
// of good kinds that is refused.
std::string const unrecognised = "Internal error: unrecognised port type";

// Meaningful for the codes 0, 1 and 4. Any other code also yields "double", which does no harm
// because the tests expect the unrecognised text for those kinds and drop the name.
std::string name_of(int code)
{
    return code == 0 ? "class sc_dt::sc_ufix" : code == 1 ? "class sc_dt::sc_fix" : "double";
}

// What creating a block of the given port kinds gives: "" or the error text.
std::string creation(std::string const& model, std::vector<Port> in, std::vector<Port> out, std::vector<Port> ex = {})
{
    // The block is built outside error_of and created inside it, so only the outcome of create
    // becomes the returned text. No parameter is set, because choosing the instantiation depends
    // on the port kinds alone.
    Block b(model, std::move(in), std::move(out), std::move(ex));
    return error_of([&] { b.create(); });
}

} // namespace

TEST_F(Library, RegistersEveryFamilyInItsOrder)
{
    // This has to come before the first factory request, since that request is what loads the
    // library from the directory.
    set_dll_path(ARITHMETIC_MODEL_DIR);
    for (char const* m : models)
        EXPECT_NE(create_model_factory("NorvaneArithmetic", m), nullptr) << m;
    // An empty transcript shows that all the names were found without a second load, which would
    // have printed refusals.
    EXPECT_EQ(host.transcript(), "");

    // A model the library does not have loads it again: every registration
    // is refused, in the order initialise_library makes them.
    EXPECT_EQ(create_model_factory("NorvaneArithmetic", "NoSuchModel"), nullptr);
    // The library's own refusal comes first, ahead of those of its models.
    std::string expected = "Library NorvaneArithmetic already exists!\n";
    for (char const* m : models)
        expected += std::string("ModelFactory NorvaneArithmetic/") + m + " already exists!\n";
    // The failed lookup is reported last, after the reload has gone through its registrations and
    // the name is still unknown.
    expected += "Factory NoSuchModel does not exist in library : library!\n";
    EXPECT_EQ(host.transcript(), expected);
}

// One port decides the instantiation here, so the test swaps that single port through the kinds 0
// to 5 and leaves the others as unsigned.
TEST_F(Library, OneTypeFamiliesTakeUnsignedSignedOrDoubleAsTheirPartSays)
{
    struct Case {
        char const* model;
        bool floating;
        // Which list holds the port that picks the type: 0 inputs, 1 outputs.
        int list;
        // Base ports for a case. Entry 0 of the list chosen above is overwritten, so that list
        // must not be empty: Counter and IncrementDecrement have no inputs and therefore use the
        // outputs.
        std::vector<Port> in, out, ex;
    };
    std::vector<Case> const cases = {
        {"Counter", false, 1, {}, {ufix(8)}, {ufix(8), ufix(8), ufix(8), ufix(8)}},
        {"Differentiator", true, 0, {ufix(8)}, {ufix(8)}, {ufix(8)}},
        {"Gain", true, 1, {ufix(8)}, {ufix(8)}, {ufix(8)}},
        {"IncrementDecrement", true, 1, {}, {ufix(8)}, {ufix(8), ufix(8), ufix(8)}},
        {"Integrator", true, 0, {ufix(8)}, {ufix(8)}, {}},
        {"Magnitude", true, 1, {ufix(8)}, {ufix(8)}, {}},
        {"PipelinedAdder", true, 0, {ufix(8), ufix(8)}, {ufix(8)}, {ufix(8)}},
    };
    for (Case const& c : cases)
        for (int code = 0; code <= 5; ++code) {
            // Work on a copy, so that the next kind starts from the table's ports again.
            Case k = c;
            (k.list == 0 ? k.in : k.out)[0] = of_kind(code);
            // Kinds 0 and 1 pass for all the families listed, and kind 4, double, where the row
            // says so. For Counter, kind 4 is refused like a complex kind.
            bool const accepted = code == 0 || code == 1 || (code == 4 && c.floating);
            EXPECT_EQ(creation(c.model, k.in, k.out, k.ex), accepted ? "" : unrecognised)
                << c.model << " kind " << code;
        }
}

// All 36 pairs of kinds are tried. The expected text tests usability first and the family's own
// condition second, which fixes the precedence between the two errors.
TEST_F(Library, TwoAndThreeTypeFamiliesJudgeTheirConditionAfterEveryKind)
{
    for (int a = 0; a <= 5; ++a)
        for (int b = 0; b <= 5; ++b) {
            // True for the nine pairs drawn from unsigned, signed and double. The remaining 27
            // must give the unrecognised text whatever the family's condition says.
            bool const usable = (a <= 1 || a == 4) && (b <= 1 || b == 4);
            std::string const pair = name_of(a) + " and " + name_of(b);
            // Comparator: all nine pairs.
            EXPECT_EQ(creation("Comparator", {of_kind(a), of_kind(b)}, {ufix(1)}), usable ? "" : unrecognised);
            // Barrel shifter: the distance must be unsigned.
            EXPECT_EQ(creation("BarrelShifter", {of_kind(a), of_kind(b)}, {of_kind(a)}),
                      !usable  ? unrecognised
                      : b == 0 ? ""
                               : "Internal error: type violated assertion (found " + name_of(b) + ")")
                << a << " " << b;
            // Divider: no double, input 0 with output 0.
            bool const fixed = a <= 1 && b <= 1;
            // A double is an unrecognised type here rather than a violated assertion, so signed
            // with double gives the same text as a complex kind. Unsigned with signed is accepted.
            EXPECT_EQ(creation("Divider", {of_kind(a), of_kind(a)}, {of_kind(b), of_kind(a)}),
                      fixed ? "" : unrecognised);
            // Parallel adder: the same type in and out.
            EXPECT_EQ(creation("ParallelAdder", {of_kind(a), of_kind(a)}, {of_kind(b)}),
                      !usable  ? unrecognised
                      : a == b ? ""
                               : "Internal error: types violated assertion (found " + pair + ")");
            // Product: unsigned only with unsigned.
            EXPECT_EQ(creation("Product", {of_kind(a), of_kind(a)}, {of_kind(b)}),
                      !usable                ? unrecognised
                      : (a == 0) == (b == 0) ? ""
                                             : "Internal error: types violated assertion (found " + pair + ")")
                << a << " " << b;
        }
}

// Three types with three usable kinds give 27 combinations. Two kinds other than unsigned give 2 x
// 2 x 2 = 8 that pass, and all unsigned is the ninth.
TEST_F(Library, MultiplierAcceptsTheNineCombinationsWithoutUnsignedOrAllUnsigned)
{
    int const codes[] = {0, 1, 4};
    int accepted = 0;
    for (int a : codes)
        for (int b : codes)
            for (int c : codes) {
                // Only 0 or 3 is acceptable. Signed, double, signed counts 0 and passes; unsigned,
                // signed, signed counts 1 and is refused.
                int const unsigned_count = (a == 0) + (b == 0) + (c == 0);
                bool const ok = unsigned_count == 0 || unsigned_count == 3;
                accepted += ok;
                EXPECT_EQ(creation("Multiplier", {of_kind(a), of_kind(b)}, {of_kind(c)}),
                          ok ? ""
                             : "Internal error: types violated assertion (found " + name_of(a) + ", " + name_of(b) +
                                   " and " + name_of(c) + ")");
            }
    // This tallies the expectation and not the model's answers, so it guards the rule written in
    // the loop against a slip.
    EXPECT_EQ(accepted, 9);
    // An unusable kind anywhere wins over a combination that would be refused.
    EXPECT_EQ(creation("Multiplier", {ufix(8), sfix(8)}, {complex_sfix(8)}), unrecognised);
    // The unusable kind now stands first, and the other two ports would again be a refused mix, so
    // its position does not matter.
    EXPECT_EQ(creation("Multiplier", {complex_dbl(), ufix(8)}, {sfix(8)}), unrecognised);
}

TEST_F(Library, SquareRootTakesOnlyUnsignedRadicandRootAndExtraPort)
{
    // The extra port is one of the three typing ports, and its type takes part in the check
    // although it is neither radicand nor root.
    EXPECT_EQ(creation("SquareRoot", {ufix(8)}, {ufix(4)}, {ufix(4)}), "");
    // The types are listed as input, output, extra port, and all three appear even though the
    // first is acceptable.
    EXPECT_EQ(creation("SquareRoot", {ufix(8)}, {sfix(4)}, {dbl()}),
              "Internal error: types violated assertion (found class sc_dt::sc_ufix, class sc_dt::sc_fix and double)");
    EXPECT_EQ(creation("SquareRoot", {ufix(8)}, {ufix(4)}, {complex_sfix(4)}), unrecognised);
    // Without extra port 0 the dossier's query fails.
    Block no_extra("SquareRoot", {ufix(8)}, {ufix(4)});
    // Checked by exception type, since the failure comes from looking up the port and not from
    // judging its kind.
    EXPECT_THROW(no_extra.create(), std::out_of_range);
}

TEST_F(Library, DspAndSumFamiliesJudgeTheirKindsInTheirOrder)
{
    // Builds the refusal text with commas between the names and "and" before the last. Codes 0, 1,
    // 4 end in "class sc_dt::sc_ufix, class sc_dt::sc_fix and double"; two codes get just the
    // "and".
    auto found = [](std::vector<int> const& codes) {
        std::string text = "Internal error: types violated assertion (found ";
        for (std::size_t i = 0; i < codes.size(); ++i)
            text += (i == 0 ? "" : i + 1 == codes.size() ? " and " : ", ") + name_of(codes[i]);
        return text + ")";
    };
    auto usable = [](int code, bool floating) { return code == 0 || code == 1 || (code == 4 && floating); };
    // Each family by its typing ports, in the order of its type parameters.
    struct Family {
        char const* model;
        bool floating;
        // unsigned goes only with unsigned (else: every combination).
        bool unsigned_apart;
        // Evaluated as k[0] == k[1], so it suits a family with two types.
        bool all_equal;
        // Places the codes on the ports. The index in k is the position in the error text, which
        // need not follow the port lists: for BitSumProducts k[0] is the extra port and k[1] the
        // output.
        std::function<std::string(std::vector<int> const&)> create;
    };
    std::vector<Family> const families = {
        {"MultiplyAdd", true, false, false,
         [](std::vector<int> const& k) { return creation("MultiplyAdd", {of_kind(k[0])}, {of_kind(k[1])}); }},
        {"SOPTAP", true, false, false,
         [](std::vector<int> const& k) { return creation("SOPTAP", {of_kind(k[0])}, {of_kind(k[1])}); }},
        {"BitSumProducts", true, false, true,
         [](std::vector<int> const& k) { return creation("BitSumProducts", {}, {of_kind(k[1])}, {of_kind(k[0])}); }},
        {"MultiplyAccumulate", true, true, false,
         [](std::vector<int> const& k) {
             return creation("MultiplyAccumulate", {of_kind(k[0]), of_kind(k[1])}, {of_kind(k[2])});
         }},
        {"MultiplyAddOpalonIII", false, true, false,
         [](std::vector<int> const& k) {
             return creation("MultiplyAddOpalonIII", {}, {}, {of_kind(k[0]), of_kind(k[1]), of_kind(k[2])});
         }},
        {"SumOfProducts", true, true, false,
         [](std::vector<int> const& k) {
             // The types run input, extra port 1, extra port 0, output. Swapping k[1] and k[2]
             // would leave the accepted count at 17 but put the names in the wrong order in the
             // refusals.
             return creation("SumOfProducts", {of_kind(k[0])}, {of_kind(k[3])}, {of_kind(k[2]), of_kind(k[1])});
         }},
        {"VariablePrecisionFENBlock", false, true, false,
         [](std::vector<int> const& k) {
             return creation("VariablePrecisionFENBlock", {}, {},
                             {of_kind(k[0]), of_kind(k[1]), of_kind(k[2]), of_kind(k[3])});
         }},
    };
    // Number of types per family, matched to the table above by index. A family that is added or
    // moved needs the same change here.
    std::size_t const arity[] = {2, 2, 2, 3, 3, 4, 4};
    std::vector<int> accepted_counts;
    for (std::size_t f = 0; f < families.size(); ++f) {
        Family const& family = families[f];
        int accepted = 0;
        // Every combination of unsigned, signed, double and a complex kind.
        int const codes[] = {0, 1, 4, 3};
        std::size_t const n = arity[f];
        std::size_t total = 1;
        for (std::size_t i = 0; i < n; ++i)
            total *= 4;
        // Reads the counter as n base-4 digits, lowest first, each picking a code. With n = 3,
        // combination 6 has the digits 2, 1, 0 and gives double, signed, unsigned.
        for (std::size_t combination = 0; combination < total; ++combination) {
            std::vector<int> k;
            for (std::size_t i = 0, c = combination; i < n; ++i, c /= 4)
                k.push_back(codes[c % 4]);
            bool all_usable = true;
            int unsigned_count = 0;
            for (int code : k) {
                all_usable = all_usable && usable(code, family.floating);
                unsigned_count += code == 0;
            }
            // For the combination double, signed, unsigned the unsigned count is 1, so a family
            // that keeps unsigned apart refuses it, while one without either flag accepts it.
            bool const condition = family.all_equal ? k[0] == k[1]
                                   : family.unsigned_apart
                                       ? unsigned_count == 0 || unsigned_count == static_cast<int>(n)
                                       : true;
            std::string const expected = !all_usable ? unrecognised : condition ? "" : found(k);
            accepted += all_usable && condition;
            EXPECT_EQ(family.create(k), expected) << family.model << " " << ::testing::PrintToString(k);
        }
        accepted_counts.push_back(accepted);
    }
    // Nine pairs, three equal pairs, nine triples, the two fixed-point
    // triples, 17 of the sum of products, the two fixed-point DSP blocks.
    EXPECT_EQ(accepted_counts, (std::vector<int>{9, 9, 3, 9, 2, 17, 2}));
}

// No parameter is set on these blocks, so start fails at the first one it reads and the message
// names it. Reading parameters in another order changes the expected name.
TEST_F(Library, StartReportsTheFirstParameterEachFamilyReads)
{
    struct Case {
        char const* model;
        std::vector<Port> in, out, ex;
        char const* first;
    };
    // The ports must pass the type checks, or start would report a port type before it reached a
    // parameter. SquareRoot therefore gets three unsigned ports.
    std::vector<Case> const cases = {
        {"BarrelShifter", {sfix(8), ufix(3)}, {sfix(8)}, {}, "ShiftDirection"},
        {"BitSumProducts", {ufix(1)}, {sfix(8)}, {sfix(8)}, "coefficients"},
        {"Comparator", {sfix(8), sfix(8)}, {ufix(1)}, {}, "direction"},
        {"Counter", {}, {ufix(8)}, {ufix(8), ufix(8), ufix(8), ufix(8)}, "use_sload"},
        {"Differentiator", {sfix(8)}, {sfix(8)}, {sfix(8)}, "use_ena"},
        {"Divider", {sfix(8), sfix(8)}, {sfix(8), sfix(8)}, {}, "use_ena"},
        {"Gain", {sfix(8)}, {sfix(8)}, {sfix(8)}, "vgain"},
        {"IncrementDecrement", {}, {ufix(8)}, {ufix(8), ufix(8), ufix(8)}, "clr_value"},
        {"Integrator", {sfix(8)}, {sfix(8)}, {}, "use_ena"},
        {"Multiplier", {sfix(8), sfix(8)}, {sfix(16)}, {}, "use_ena"},
        {"MultiplyAccumulate", {sfix(8), sfix(8), ufix(1)}, {sfix(16)}, {sfix(16)}, "use_addsub"},
        {"MultiplyAdd", {sfix(8), sfix(8)}, {sfix(16)}, {}, "multipliers"},
        {"MultiplyAddOpalonIII", {sfix(8), sfix(8)}, {sfix(16)}, {sfix(8), sfix(8), sfix(16)}, "multipliers"},
        {"VariablePrecisionFENBlock", {sfix(8), sfix(8)}, {sfix(16)}, std::vector<Port>(7, sfix(8)), "device_family"},
        {"ParallelAdder", {sfix(8), sfix(8)}, {sfix(9)}, {}, "use_pipeline"},
        {"PipelinedAdder", {sfix(8), sfix(8)}, {sfix(9)}, {sfix(8)}, "use_cin"},
        {"Product", {sfix(8), sfix(8)}, {sfix(16)}, {}, "use_ena"},
        {"SOPTAP", {sfix(8), sfix(8)}, {sfix(16), sfix(8)}, {sfix(8), sfix(16), sfix(16)}, "number_of_taps"},
        {"SquareRoot", {ufix(8)}, {ufix(4)}, {ufix(4)}, "use_ena"},
        {"SumOfProducts", {sfix(8)}, {sfix(16)}, {sfix(16), sfix(8)}, "coefficients"},
    };
    for (Case const& c : cases) {
        Block b(c.model, c.in, c.out, c.ex);
        EXPECT_EQ(error_of([&] { b.start(); }),
                  std::string("Internal error: parameter '") + c.first + "' does not exist")
            << c.model;
    }
}

// The parameters are supplied in full so that start gets past reading them, and the port count is
// what remains to be refused.
TEST_F(Library, StartRefusesBlocksWithoutThePortsTheirModelUses)
{
    struct Case {
        char const* what;
        // A factory and not a ready block, so that a block is built when its row is run.
        std::function<std::unique_ptr<Block>()> block;
    };
    // Varies the three things the counter rows differ in: the number of extra ports, whether
    // use_sload is set, and the number of inputs.
    auto counter = [](int extras, bool load, int inputs) {
        auto b = std::make_unique<Block>("Counter", std::vector<Port>(inputs, ufix(8)), std::vector<Port>{ufix(8)},
                                         std::vector<Port>(extras, ufix(8)));
        b->flag("use_sload", load).flag("use_sset", false).text("direction", "Increment");
        b->flag("use_clk_ena", false).flag("use_ena", false).flag("use_sclr", false).flag("use_modulo", false);
        return b;
    };
    std::vector<Case> const cases = {
        {"counter with three registers", [&] { return counter(3, false, 0); }},
        {"counter loading without its inputs", [&] { return counter(4, true, 1); }},
        {"differentiator without extra port",
         [] {
             auto b = std::make_unique<Block>("Differentiator", std::vector<Port>{sfix(8)}, std::vector<Port>{sfix(8)},
                                              std::vector<Port>{});
             b->flag("use_ena", false).flag("use_sclr", false).number("depth", 2);
             return b;
         }},
        {"pipelined adder with two extra ports",
         [] {
             auto b = std::make_unique<Block>("PipelinedAdder", std::vector<Port>{sfix(8), sfix(8)},
                                              std::vector<Port>{sfix(9)}, std::vector<Port>{sfix(8), sfix(8)});
             b->flag("use_cin", false).flag("use_addsub", false).number("pipeline", 0).flag("use_ovl", false);
             b->text("AddSubDirection", "ADD");
             return b;
         }},
        {"parallel adder of three on two inputs",
         [] {
             auto b = std::make_unique<Block>("ParallelAdder", std::vector<Port>{sfix(8), sfix(8)},
                                              std::vector<Port>{sfix(10)});
             // Three signs agree with the count of three, so the parameters are consistent among
             // themselves and the two real inputs are the sole conflict.
             b->flag("use_pipeline", false).number("number_of_inputs", 3).text("direction", "+++");
             b->text("phase_selection", "");
             return b;
         }},
        {"multiplier with enable on two inputs",
         [] {
             auto b = std::make_unique<Block>("Multiplier", std::vector<Port>{sfix(8), sfix(8)},
                                              std::vector<Port>{sfix(16)});
             // With use_ena set the model needs an enable port besides the two factors, and the
             // block has just those two.
             b->flag("use_ena", true).flag("use_aclr", false).flag("FullResolution", true).number("pipeline", 1);
             return b;
         }},
        {"divider without remainder output",
         [] {
             // The second output carries the remainder. A single output is enough for the quotient
             // but not for start.
             auto b =
                 std::make_unique<Block>("Divider", std::vector<Port>{sfix(8), sfix(8)}, std::vector<Port>{sfix(8)});
             b->flag("use_ena", false).flag("use_aclr", false).number("pipeline", 0);
             return b;
         }},
    };
    for (Case const& c : cases) {
        auto b = c.block();
        // Caught by hand because both the exception type and the start of its text matter. An
        // exception of another type escapes and fails the test.
        try {
            b->start();
            ADD_FAILURE() << c.what << " started";
        } catch (std::out_of_range const& e) {
            // rfind with position 0 can match only at the very beginning, so this is a prefix
            // test. The counts that follow differ from row to row and are left open.
            EXPECT_EQ(std::string(e.what()).rfind("Internal error: the block has ", 0), 0u)
                << c.what << ": " << e.what();
        }
    }
}

// Zero and negative counts must be refused by name, with the offending value in the text.
TEST_F(Library, StartRefusesCountsThatLeaveNoStageOrTerm)
{
    for (int depth : {0, -1}) {
        for (char const* model : {"Differentiator", "Integrator"}) {
            Block b(model, {sfix(8)}, {sfix(8)}, {sfix(8)});
            b.flag("use_ena", false).flag("use_sclr", false).number("depth", depth);
            EXPECT_EQ(error_of([&] { b.start(); }),
                      "Block 'top/arith': parameter 'depth' is " + std::to_string(depth) + "; it must be at least 1.")
                << model;
        }
    }
    // The count is checked in both the registered and the unregistered form of the adder, so the
    // refusal does not depend on the adder having a pipeline.
    for (bool registered : {true, false})
        for (int n : {0, -3}) {
            Block b("ParallelAdder", {sfix(8)}, {sfix(8)});
            b.flag("use_pipeline", registered).number("number_of_inputs", n).text("direction", "");
            b.flag("use_ena", false).flag("use_aclr", false).text("phase_selection", "");
            EXPECT_EQ(error_of([&] { b.start(); }), "Block 'top/arith': parameter 'number_of_inputs' is " +
                                                        std::to_string(n) + "; it must be at least 1.");
        }
}

// A port without a sample hit reaches a model as a null entry; it is refused
// like a value of the wrong kind, never read.
TEST_F(Library, MissingPortValuesAreBadCastsNotReads)
{
    Block multiplier("Multiplier", {sfix(8), sfix(8)}, {sfix(16)});
    multiplier.flag("use_ena", false).flag("use_aclr", false).flag("FullResolution", true).number("pipeline", 0);
    multiplier.start();
    // The null goes into a copy, so the block's own list stays whole and can serve as the good
    // inputs when the output is nulled below.
    PortValues in = multiplier.inputs;
    in[1] = nullptr;
    EXPECT_THROW(multiplier.model().outputs(in, multiplier.outputs), std::bad_cast);
    PortValues out = multiplier.outputs;
    out[0] = nullptr;
    EXPECT_THROW(multiplier.model().outputs(multiplier.inputs, out), std::bad_cast);

    // Input 1 is the enable, which the model uses because use_ena is set below.
    Block integrator("Integrator", {sfix(8), ufix(1)}, {sfix(8)});
    integrator.flag("use_ena", true).flag("use_sclr", false).number("depth", 1);
    integrator.start();
    in = integrator.inputs;
    in[1] = nullptr; // the enable
    EXPECT_THROW(integrator.model().update(in), std::bad_cast);
    in = integrator.inputs;
    // The list was restored first, so the data input is now the one null entry and the exception
    // cannot come from the enable.
    in[0] = nullptr;
    EXPECT_THROW(integrator.model().update(in), std::bad_cast);
}

TEST(DelayLine, DepthPlusOneStagesReachTheOldestAfterDepthClocks)
{
    using arithmetic::DelayLine;
    // Four signed bits, all integer, hold -8 to 7 and wrap beyond that. The format of the reset
    // value is the format of the stages.
    sc_fix const reset(4, 4, sc_dt::SC_TRN, sc_dt::SC_WRAP);
    DelayLine<sc_fix> line(2, reset);
    std::vector<double> oldest;
    for (int v : {1, 2, 3, 4, 9}) {
        // The arguments are the value, the enable and the clear. After 1, 2, 3 the stages hold 3,
        // 2, 1 from newest to oldest, so the third clock is the first to show a pushed value.
        line.clock(v, true, false);
        oldest.push_back(line.output(false).to_double());
    }
    // Three stages; 9 wraps into the four-bit reset format.
    EXPECT_EQ(oldest, (std::vector<double>{0, 0, 1, 2, 3}));
    // With the enable off the 5 is not taken and the oldest stage keeps its 3.
    line.clock(5, false, false);
    EXPECT_EQ(line.output(false).to_double(), 3);
    line.clock(5, true, true); // clear wins, nothing is pushed
    EXPECT_EQ(line.output(false).to_double(), 0);
    // Three pushes after the clear bring this 5 to the oldest stage, so the output shows nothing
    // left over from before the clear.
    line.clock(5, true, false);
    line.clock(6, true, false);
    line.clock(7, true, false);
    EXPECT_EQ(line.output(false).to_double(), 5);
    // Asking for the output with clear set gives the reset value at once, although the oldest
    // stage still holds 5.
    EXPECT_EQ(line.output(true).to_double(), 0);

    DelayLine<sc_fix> wrapped(0, reset);
    wrapped.clock(9, true, false);
    EXPECT_EQ(wrapped.output(false).to_double(), 0); // depth 0: clock never changes it
    wrapped.set_input(9);
    // 9 does not fit in four signed bits and wraps to 9 - 16 = -7.
    EXPECT_EQ(wrapped.output(false).to_double(), -7); // written in place, in the reset format

    // Here the count is the number of stages, not one less: two stages give 0.5 after the first
    // clock and 1.0 after the second, one clock sooner than a line of depth 2.
    DelayLine<double> exact = DelayLine<double>::with_depth_stages(2, 0.5);
    exact.clock(1.0, true, false);
    EXPECT_EQ(exact.output(false), 0.5);
    exact.clock(2.0, true, false);
    EXPECT_EQ(exact.output(false), 1.0);
    // Zero stages are refused here, whereas depth 0 is valid for the constructor because it still
    // leaves one stage.
    EXPECT_THROW(DelayLine<double>::with_depth_stages(0, 0.0), std::invalid_argument);
    // Depth -1 would leave no stage at all, so the constructor throws.
    EXPECT_THROW(DelayLine<bool>(-1, false), std::invalid_argument);
}

TEST(DelayLine, RegistersWrittenInPlaceAdvanceWithTheirResetValue)
{
    using arithmetic::DelayLine;
    // Six signed bits reach at most 31, and saturation turns the 40 below into 31 where wrapping
    // would give -24.
    sc_fix const reset(6, 6, sc_dt::SC_TRN, sc_dt::SC_SAT);
    DelayLine<sc_fix> reg(1, reset);
    std::vector<double> seen;
    // Write, look, then advance. The output shows the value from the round before: 0 while 5 is
    // written, 5 while 40 is written, 31 while 7 is written.
    for (int v : {5, 40, 7}) {
        reg.set_input(v); // saturates into the reset format
        seen.push_back(reg.output(false).to_double());
        reg.advance(true, false);
    }
    EXPECT_EQ(seen, (std::vector<double>{0, 5, 31}));
    // With the enable off nothing moves, so the stages stay as the loop's last advance left them:
    // 7 in the oldest.
    reg.advance(false, false);
    EXPECT_EQ(reg.stage(1).to_double(), 7);
    EXPECT_EQ(reg.stage(0).to_double(), 0); // the reset value entered
    // At depth 1 the clear masks the output with the reset value, while the stage behind it still
    // holds 7.
    EXPECT_EQ(reg.register_output(true).to_double(), 0);
    // Clear with advance resets the stored stages too, so the 7 is gone even when the output is
    // read without clear.
    reg.advance(true, true);
    EXPECT_EQ(reg.output(false).to_double(), 0);

    // At depth 0 a register is a wire: the clear does not reach it, and
    // advancing changes nothing.
    DelayLine<bool> wire(0, true);
    // The stored value is made to differ from the reset value, so the checks below can tell which
    // of the two is returned.
    wire.set_input(false);
    wire.advance(true, true);
    EXPECT_FALSE(wire.register_output(true));
    // output does honour the clear at depth 0 and gives the reset value, unlike register_output.
    // The two are not interchangeable there.
    EXPECT_TRUE(wire.output(true));
    EXPECT_TRUE(wire.reset_value());
    // Depth 0 leaves stage 0 alone, so index 1 is already past the end.
    EXPECT_THROW(wire.stage(1), std::out_of_range);
}
