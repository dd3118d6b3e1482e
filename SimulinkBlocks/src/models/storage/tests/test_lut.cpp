// The look-up table: the warnings about its initial array, the latency of
// each register setting, the clock enable, the valid flag of a memory block
// with an enable, fractional and out-of-range addresses.
#include "StorageBlock.h"

#include <gtest/gtest.h>

#include <random>

using namespace storagetest;

namespace {

class Lut : public ::testing::Test {
protected:
    mexhost::Host host;
};

// Register settings of one table. With the defaults nothing is registered and a word appears in
// the same step as its address.
struct Registers {
    // The flags are positional: address register, use_lpm, data register, enable. Registers(false,
    // true, false, true, "RLAB") is therefore a use_lpm table with an enable and the memory type
    // RLAB.
    explicit Registers(bool reg_addr_ = false, bool use_lpm_ = false, bool reg_data_ = false, bool use_ena_ = false,
                       std::string ram_type_ = "AUTO")
        : reg_addr(reg_addr_), use_lpm(use_lpm_), reg_data(reg_data_), use_ena(use_ena_), ram_type(std::move(ram_type_))
    {}
    bool reg_addr, use_lpm, reg_data, use_ena;
    std::string ram_type;
};

// Builds the block and also starts it, so the warnings about the initial array are already in the
// transcript on return. A test that checks them has to clear the transcript before this call.
std::unique_ptr<Block> lut(int addr_width, std::vector<double> const& init, Registers const& r, Port data = ufix(8),
                           Port address = ufix(4), bool with_enable_input = true)
{
    std::vector<Port> inputs = {address};
    // The enable port is present by default even if use_ena is false, so most steps pass a second
    // value that the table may ignore.
    if (with_enable_input)
        inputs.push_back(ufix(1));
    // The extra ports are the data format followed by the address format, the order the LUT model
    // expects.
    auto b =
        std::make_unique<Block>("LUT", inputs, std::vector<Port>{data}, std::vector<Port>{data, address}, "top/lut");
    b->number("addr_width", addr_width).numbers("init_array", init).flag("reg_data", r.reg_data);
    b->flag("use_lpm", r.use_lpm).flag("reg_addr", r.reg_addr).flag("use_ena", r.use_ena).text("ram_type", r.ram_type);
    b->start();
    return b;
}

// The count of inexact values is put in front by the caller. The text is compared character for
// character, so its spacing matters.
std::string const inexact_tail = " data value(s) specified by the MATLAB expression cannot be expressed exactly in "
                                 "the chosen data type.Data values that cannot be exactly represented are truncated "
                                 "to fit the data type";

} // namespace

TEST_F(Lut, InitialArrayWarnings)
{
    struct Case {
        char const* name;
        std::vector<double> init;
        Port data;
        std::vector<std::string> warnings;
        // What addresses 0 to 3 must read back after the start.
        std::vector<double> words;
    };
    std::string const head = "LUT top/lut: The number of data values specified by the MATLAB expression (";
    double const nan = std::nan("");
    // In the fixed-point row 0.3 is 4.8 sixteenths and is cut to 4, which gives 0.25, and 300
    // wraps modulo 16 to 12. Those two make the count 2. A double table keeps 0.3 and 300 as they
    // are, but a NaN is counted as inexact although the word still reads back as NaN.
    std::vector<Case> const cases = {
        {"three values for four words",
         {1, 2, 3},
         ufix(8),
         {head + "3) is less that the number of words in the LUT (4). The remaining 1 memory contents will be set "
                 "to zero."},
         {1, 2, 3, 0}},
        {"six values for four words",
         {1, 2, 3, 4, 5, 6},
         ufix(8),
         {head + "6) is greater that the number of words in the LUT (4). The 2 extra value(s) will be discarded."},
         {1, 2, 3, 4}},
        {"no values",
         {},
         ufix(8),
         {head + "0) is less that the number of words in the LUT (4). The remaining 4 memory contents will be set "
                 "to zero."},
         {0, 0, 0, 0}},
        {"exactly four that fit", {1, 2, 3, 255}, ufix(8), {}, {1, 2, 3, 255}},
        {"0.3 in four fraction bits, and an overflow",
         {0.3, 1.5, 300, 0},
         ufix(4, 4),
         {"LUT top/lut: 2" + inexact_tail},
         {0.25, 1.5, 12, 0}},
        {"0.3 in a double table", {0.3, 1.5, 300, 0}, dbl(), {}, {0.3, 1.5, 300, 0}},
        {"NaN in a double table", {nan, 1, 2, 3}, dbl(), {"LUT top/lut: 1" + inexact_tail}, {nan, 1, 2, 3}},
    };
    for (Case const& c : cases) {
        host.clearTranscript();
        // An address width of 2 gives the four words that the messages speak of.
        auto table = lut(2, c.init, Registers(), c.data);
        EXPECT_EQ(host.warnings(), c.warnings) << c.name;
        for (int a = 0; a < 4; ++a) {
            double const word = table->step({double(a), 1}).at(0);
            // NaN compares unequal to itself, so EXPECT_EQ would fail even on the right word.
            if (std::isnan(c.words[a]))
                EXPECT_TRUE(std::isnan(word)) << c.name;
            else
                EXPECT_EQ(word, c.words[a]) << c.name << ", word " << a;
        }
    }
}

TEST_F(Lut, LatencyOfEachRegisterSetting)
{
    struct Case {
        char const* name;
        Registers registers;
        int latency;
        // Holds one value for each step of latency, since the loop indexes it with every k below
        // the latency.
        std::vector<double> first; // outputs before the latency has passed
    };
    std::vector<double> const init = {5, 6, 7, 8, 9, 10, 11, 12};
    // A fresh address register points at word 0, so its first output is 5, while a fresh data
    // register shows 0. With both, the 0 comes first and word 0 follows from behind it.
    std::vector<Case> const cases = {
        {"no register", Registers(), 0, {}},
        {"address register", Registers(true, false, false), 1, {5}},
        {"memory block: the address is registered", Registers(false, true, false), 1, {5}},
        {"data register", Registers(false, false, true), 1, {0}},
        {"both", Registers(true, false, true), 2, {0, 5}},
    };
    // The fixed seed makes failures repeatable. The generator runs on from case to case, so each
    // setting gets other addresses.
    std::mt19937 random(19);
    for (Case const& c : cases) {
        auto table = lut(3, init, c.registers);
        std::vector<double> address;
        for (int k = 0; k < 40; ++k) {
            address.push_back(static_cast<double>(random() % 8));
            double const shown = table->step({address.back(), 1}).at(0);
            // With a latency of 2, step 5 must show the word addressed in step 3.
            double const expected = k < c.latency ? c.first[k] : init[int(address[k - c.latency])];
            EXPECT_EQ(shown, expected) << c.name << ", step " << k;
        }
    }
}

TEST_F(Lut, TheEnableHoldsTheRegisters)
{
    std::vector<double> const init = {5, 6, 7, 8};
    // With the enable low from the start the data register keeps its initial 0, although address 3
    // asks for 8.
    auto data_registered = lut(2, init, Registers(false, false, true, true));
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(data_registered->step({3, 0}).at(0), 0) << "step " << k;

    auto both = lut(2, init, Registers(true, false, true, true));
    std::vector<double> shown;
    // Steps 0 and 1 load addresses 1 and 2 while words 0 and 1 move into the data register. Steps
    // 2 and 3 are disabled, so 6 stays and the address register keeps 2. Step 4 still shows 6 and
    // moves word 2 on, so 7 appears in step 5 and word 0 in step 6. Address 3 was offered in a
    // disabled step, so its 8 does not appear.
    for (std::vector<double> in : {std::vector<double>{1, 1}, {2, 1}, {3, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 1}})
        shown.push_back(both->step(in).at(0));
    EXPECT_EQ(shown, (std::vector<double>{0, 5, 6, 6, 6, 7, 5}));

    // Without a register "use_ena" is not read and the enable input is never
    // looked at: this block has none.
    auto none = lut(2, init, Registers(false, false, false, true), ufix(8), ufix(4), false);
    EXPECT_EQ(none->step({2}).at(0), 7);
}

TEST_F(Lut, AMemoryBlockWithAnEnableHasNoValidAddressBeforeItsFirstClock)
{
    // No word is 0, so a shown 0 can only mean that no address has been taken yet.
    std::vector<double> const init = {5, 6, 7, 8};
    struct Case {
        char const* ram_type;
        std::vector<double> expected;
    };
    // The first enabled step is step 2, and its address 3 shows as 8 in step 3, which is itself
    // disabled and holds. Until then RLAB shows word 0 and the other names show 0. Lower-case
    // "rlab" behaves like R9K, so the name is matched with its case.
    for (Case const& c : {Case{"RLAB", {5, 5, 5, 8}}, Case{"R9K", {0, 0, 0, 8}}, Case{"rlab", {0, 0, 0, 8}}}) {
        auto table = lut(2, init, Registers(false, true, false, true, c.ram_type));
        std::vector<double> shown;
        for (std::vector<double> in : {std::vector<double>{3, 0}, {3, 0}, {3, 1}, {0, 0}})
            shown.push_back(table->step(in).at(0));
        EXPECT_EQ(shown, c.expected) << c.ram_type;
    }
}

TEST_F(Lut, AddressesReadTheirIntegerPartWithinTheTable)
{
    std::vector<double> const init = {5, 6, 7, 8};
    // The address has two fraction bits; 2.75 selects word 2, without rounding up to 3.
    auto fractional = lut(2, init, Registers(), ufix(8), ufix(4, 2));
    EXPECT_EQ(fractional->step({2.75, 1}).at(0), 7);

    // Four integer bits address words the table does not have.
    auto wide = lut(2, init, Registers(), ufix(8), ufix(4));
    EXPECT_EQ(error_of([&] { wide->step({5, 1}); }), "invalid vector<T> subscript");
    // 4 is the first address past the table and 3, read next, is the last one inside. That read
    // also shows that the block still works after the two refusals.
    EXPECT_THROW(wide->step({4, 1}), std::out_of_range);
    EXPECT_EQ(wide->step({3, 1}).at(0), 8);
}
