// The RAM model: initialisation messages, what each memory kind and block
// shows before its first read, reads and writes with their range checks,
// read-during-write and collisions, enable and clock phase, and random access
// streams in lock-step with a reference memory.
#include "StorageBlock.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

using namespace storagetest;

namespace {

class Ram : public ::testing::Test {
protected:
    mexhost::Host host;
};

// The defaults describe a single-port memory of eight words holding 5 to 12. No word is 0, so a
// shown 0 can be told from word 0. Each test changes just the fields it studies.
struct Config {
    std::string ram_type = "SingleRAM";
    int words = 8;
    std::string memory_type = "AUTO";
    std::string initialization = "From MATLAB array";
    // False leaves "init_array" out altogether, which is not the same as giving an empty array.
    bool give_array = true;
    std::vector<double> array = {5, 6, 7, 8, 9, 10, 11, 12};
    bool ena = false, registered = false, dont_care = false;
    // Passed on as "ClockPhase". The empty string leaves the block active in every step.
    std::string phase;
    Port data = ufix(8);
    // Eight bits reach far beyond the eight words, so the tests can address words that do not
    // exist.
    Port address = ufix(8);
};

Config config(std::string ram_type, std::string memory_type = "AUTO")
{
    Config c;
    c.ram_type = std::move(ram_type);
    c.memory_type = std::move(memory_type);
    return c;
}

// Returns the block without starting it, unlike the helper of the look-up table tests, because
// some tests check what start() refuses or warns about.
std::unique_ptr<Block> ram(Config const& c)
{
    Port const we = ufix(1);
    std::vector<Port> inputs;
    // The order here is the order of the values in each step. DualRAM takes data, read address,
    // write address and write enable; TrueDualRAM takes data, address and write enable for port a
    // and then the same for port b. An unknown kind gets the single-port layout, so it is start()
    // that refuses it by name.
    if (c.ram_type == "ROM")
        inputs = {c.address};
    else if (c.ram_type == "DualRAM")
        inputs = {c.data, c.address, c.address, we};
    else if (c.ram_type == "TrueDualRAM")
        inputs = {c.data, c.address, we, c.data, c.address, we};
    else
        inputs = {c.data, c.address, we};
    // The enable comes last for every kind, so the tests can append it to a finished input vector.
    if (c.ena)
        inputs.push_back(ufix(1));
    std::vector<Port> outputs(c.ram_type == "TrueDualRAM" ? 2 : 1, c.data);
    auto b = std::make_unique<Block>("RAM", inputs, outputs, std::vector<Port>{c.data, c.address}, "top/ram");
    b->text("ram_type", c.ram_type).number("numwords", c.words).text("memory_type", c.memory_type);
    b->text("initialization", c.initialization);
    if (c.give_array)
        b->numbers("init_array", c.array);
    b->flag("use_ena", c.ena).flag("register_outputs", c.registered).flag("dont_care", c.dont_care);
    b->text("ClockPhase", c.phase);
    return b;
}

// Gives n values counting up from first; sequence(1, 5) is 1, 2, 3, 4, 5.
std::vector<double> sequence(double first, int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(first + i);
    return v;
}

} // namespace

TEST_F(Ram, InitialisationMessages)
{
    std::string const head = "SingleRAM top/ram: The number of data values specified by the MATLAB expression (";
    struct Case {
        char const* name;
        Config config;
        std::string error;
        std::vector<std::string> warnings;
    };
    // Sets the word count and the array separately, so that a row can make the two disagree.
    auto with = [](int words, std::vector<double> array, std::string memory_type = "AUTO") {
        Config c = config("SingleRAM", memory_type);
        c.words = words;
        c.array = std::move(array);
        return c;
    };
    // The initialisation still says "From MATLAB array" but no array is given. The start must
    // succeed with the warning alone, so the missing parameter is not an error for this memory
    // type.
    Config r_ram = with(8, {});
    r_ram.memory_type = "R-RAM";
    r_ram.give_array = false;
    Config unknown_init = with(8, {});
    unknown_init.initialization = "From file";
    // The array fits the eight words exactly, so the unknown kind is the only thing wrong with the
    // block.
    Config unknown_kind = with(8, sequence(1, 8));
    unknown_kind.ram_type = "QuadRAM";
    Config rlab = config("DualRAM", "RLAB");
    Config rlab_lower = config("DualRAM", "rlab");
    // With eight words, 92 extra values bring a warning and 101 stop the start, yet 200 extra
    // values pass with a warning for 200 words, so the limit is not one fixed number of extras.
    // That last row also shows that discarded values are not checked for fit: the array runs to
    // 400, the words kept hold 1 to 200, and no inexact value is reported.
    std::vector<Case> const cases = {
        {"five values for eight words",
         with(8, sequence(1, 5)),
         "",
         {head + "5) is less than the number of words in the SingleRAM (8). The remaining 3 memory contents will be "
                 "set to zero."}},
        {"100 values for eight words",
         with(8, sequence(1, 100)),
         "",
         {head + "100) is greater than the number of words in the SingleRAM (8). The 92 extra values will be "
                 "discarded."}},
        {"109 values for eight words",
         with(8, sequence(1, 109)),
         head + "109) is much greater than the number of words in the SingleRAM (8). Please check that the number "
                "of values specified by the MATLAB expression is correct.",
         {}},
        {"400 values for 200 words",
         with(200, sequence(1, 400)),
         "",
         {head + "400) is greater than the number of words in the SingleRAM (200). The 200 extra values will be "
                 "discarded."}},
        {"values an integer word cannot hold",
         with(4, {0.3, 1, 2.5, 3}),
         "",
         {"SingleRAM top/ram: 2 data value(s) specified by the MATLAB expression cannot be expressed exactly in the "
          "chosen data type.Data values that cannot be exactly represented are truncated to fit the data type"}},
        {"R-RAM cannot be initialised",
         r_ram,
         "",
         {"SingleRAM: Cannot use Memory Initialization with R-RAM block. The memory contents will be set to zero in "
          "simulation, Unknown (X) in hardware."}},
        {"unknown initialisation", unknown_init, "Unknown initialization option", {}},
        {"unknown memory kind", unknown_kind, "Unsupported RAM type selected", {}},
        {"RLAB dual-port outputs become registered",
         rlab,
         "",
         {"Dual-Mem top/ram: RLAB outputs must be registered if not using DONT_CARE mixed read/write mode."}},
        {"memory block names are case-sensitive", rlab_lower, "", {}},
    };
    for (Case const& c : cases) {
        // All rows share one host, so the messages of the row before have to go first.
        host.clearTranscript();
        auto block = ram(c.config);
        // The start has to run before the warnings are read, since it produces them. In the rows
        // that fail, the warning list must stay empty.
        EXPECT_EQ(error_of([&] { block->start(); }), c.error) << c.name;
        EXPECT_EQ(host.warnings(), c.warnings) << c.name;
    }
}

TEST_F(Ram, OutputBeforeTheFirstRead)
{
    // Word 0 is 5; every step reads word 1 (6) without writing, enable high.
    struct Case {
        char const* name;
        Config config;
        std::vector<double> expected; // steps 0 to 2
    };
    // Registered, enable, phase and don't care are positional, so the two flags before the phase
    // are easily swapped when a row is added.
    auto make = [](char const* kind, char const* block, bool registered, bool ena, char const* phase, bool dont_care) {
        Config c = config(kind, block);
        c.registered = registered;
        c.ena = ena;
        c.phase = phase;
        c.dont_care = dont_care;
        return c;
    };
    // A plain read started in step 0 shows in step 1, and a registered one in step 2. So 5, 6, 6
    // means that word 0 is visible at power-up, and 0, 6, 6 that zero is. In registered blocks the
    // register's own zero comes first: 0, 5, 6 has word 0 behind it and 0, 0, 6 another zero. With
    // phase "10" the ROM first reads in step 1, so 6 appears in step 2.
    std::vector<Case> const cases = {
        {"ROM, free-running", make("ROM", "AUTO", false, false, "", false), {5, 6, 6}},
        {"ROM with an enable", make("ROM", "AUTO", false, true, "", false), {0, 6, 6}},
        {"ROM of RLAB with an enable", make("ROM", "RLAB", false, true, "", false), {5, 6, 6}},
        {"ROM gated by its clock phase", make("ROM", "AUTO", false, false, "10", false), {0, 0, 6}},
        {"ROM phase 1 is free-running", make("ROM", "AUTO", false, false, "1", false), {5, 6, 6}},
        {"registered ROM", make("ROM", "AUTO", true, false, "", false), {0, 5, 6}},
        {"single-port R144K with an enable", make("SingleRAM", "R144K", false, true, "", false), {0, 6, 6}},
        {"single-port R20K with an enable", make("SingleRAM", "R20K", false, true, "", false), {5, 6, 6}},
        {"dual-port R10K, don't care", make("DualRAM", "R10K", false, false, "", true), {0, 6, 6}},
        {"dual-port R10K", make("DualRAM", "R10K", false, false, "", false), {5, 6, 6}},
        {"dual-port R144K registered", make("DualRAM", "R144K", true, false, "", false), {0, 5, 6}},
        {"dual-port R9K registered, don't care", make("DualRAM", "R9K", true, false, "", true), {0, 0, 6}},
        {"dual-port R9K, don't care", make("DualRAM", "R9K", false, false, "", true), {5, 6, 6}},
        {"dual-port R20K with an enable", make("DualRAM", "R20K", false, true, "", false), {0, 6, 6}},
        {"dual-port RLAB registered with an enable", make("DualRAM", "RLAB", true, true, "", false), {0, 0, 6}},
        {"dual-port RLAB registered, don't care", make("DualRAM", "RLAB", true, true, "", true), {0, 5, 6}},
        {"dual-port RLAB, don't care", make("DualRAM", "RLAB", false, true, "", true), {5, 6, 6}},
        {"dual-port other block registered", make("DualRAM", "Other", true, false, "", false), {0, 0, 6}},
        {"dual-port other block", make("DualRAM", "Other", false, true, "", false), {5, 6, 6}},
        {"true dual-port registered", make("TrueDualRAM", "AUTO", true, false, "", false), {0, 5, 6}},
        {"true dual-port with an enable", make("TrueDualRAM", "Other", false, true, "", false), {0, 6, 6}},
    };
    for (Case const& c : cases) {
        auto block = ram(c.config);
        block->start();
        std::string const kind = c.config.ram_type;
        // Each address input is 1 and each write enable 0, so memory stays as initialised and a
        // change in the output comes from timing alone.
        std::vector<double> in;
        if (kind == "ROM")
            in = {1};
        else if (kind == "DualRAM")
            in = {0, 1, 1, 0};
        else if (kind == "TrueDualRAM")
            in = {0, 1, 0, 0, 1, 0};
        else
            in = {0, 1, 0};
        if (c.config.ena)
            in.push_back(1);
        for (std::size_t s = 0; s < c.expected.size(); ++s) {
            std::vector<double> const shown = block->step(in);
            // A true dual-port block has two outputs, and both must show the expected value.
            for (double v : shown)
                EXPECT_EQ(v, c.expected[s]) << c.name << ", step " << s;
        }
    }
}

TEST_F(Ram, SinglePortReadsAndWrites)
{
    for (bool const registered : {false, true}) {
        Config c = config("SingleRAM");
        c.registered = registered;
        auto block = ram(c);
        block->start();
        std::vector<double> shown;
        shown.push_back(block->step({7, 3, 1}).at(0)); // write-first: the read sees 7
        shown.push_back(block->step({0, 3, 0}).at(0));
        shown.push_back(block->step({0, 3, 0}).at(0));
        // Word 3 held 8 before the write, so a read-first memory would show 8 where 7 is expected.
        // The output register delays the sequence by one step and puts its zero in front.
        if (registered)
            EXPECT_EQ(shown, (std::vector<double>{0, 5, 7}));
        else
            EXPECT_EQ(shown, (std::vector<double>{5, 7, 7}));
    }

    // Out of range: nothing is written and the data input is shown; a word
    // index that only agrees with a word in its low 32 bits is out of range.
    Config c = config("SingleRAM");
    // Forty bits are needed to pass an address above 2^32 through the port.
    c.address = ufix(40);
    auto block = ram(c);
    block->start();
    block->step({44, 9, 1});
    EXPECT_EQ(host.warnings(), std::vector<std::string>{"Single-Port RAM top/ram: address 9 is out of range (0 to 7)"});
    // The 44 is the data of the refused write one step earlier. The address in this step is 2^32 +
    // 3, which would become 3 if it were cut to 32 bits.
    EXPECT_EQ(block->step({0, 4294967299.0, 1}).at(0), 44);
    EXPECT_EQ(host.warnings().back(), "Single-Port RAM top/ram: address 4294967299 is out of range (0 to 7)");
    block->step({0, 3, 0});
    // The step before issued this read, because outputs lag by one step. Had the address been cut
    // short, the 0 written above would have replaced the 8.
    EXPECT_EQ(block->step({0, 3, 0}).at(0), 8); // word 3 as initialised
}

TEST_F(Ram, RomWarnsOutOfRangeEvenWhenInactive)
{
    Config c = config("ROM");
    c.ena = true;
    auto block = ram(c);
    block->start();
    block->step({2, 1});
    // The 7 is word 2 from the step before. This step is disabled, so its address is range-checked
    // but not read.
    EXPECT_EQ(block->step({12, 0}).at(0), 7);
    // Checked before the next step, which is out of range as well and would add a second warning.
    EXPECT_EQ(host.warnings(), std::vector<std::string>{"ROM top/ram: address 12 is out of range (0 to 7)"});
    // Still 7, since the disabled step left the output alone. The enabled read of address 12 made
    // here shows as zero in the step after.
    EXPECT_EQ(block->step({12, 1}).at(0), 7);
    EXPECT_EQ(block->step({0, 1}).at(0), 0);
}

TEST_F(Ram, DualPortReadDuringWrite)
{
    std::string const dont_care_warning =
        "Dual-Port RAM top/ram: writing while reading to address 4 with DONT_CARE option. Output may not match "
        "hardware.";
    std::string const r_ram_warning = "Dual-Port R-RAM top/ram: Simultaneously writing and reading the same memory "
                                      "addresss will give Unknown (X) read result output in hardware, zero in "
                                      "simulation.";
    // One write to word 4 while it is being read. The field read is what that read returns: 9 is
    // the old word, 3 the data being written and 0 the R-RAM result.
    struct Case {
        char const* block;
        bool dont_care;
        double read;
        std::vector<std::string> warnings;
    };
    std::vector<Case> const cases = {
        {"R10K", false, 9, {}},
        {"R10K", true, 9, {dont_care_warning}},
        {"R-RAM", false, 0, {r_ram_warning}},
        {"R-RAM", true, 0, {r_ram_warning}},
        {"RLAB", true, 3, {dont_care_warning}},
        {"RLAB", false, 9, {}},
    };
    for (Case const& c : cases) {
        Config cfg = config("DualRAM", c.block);
        cfg.dont_care = c.dont_care;
        cfg.registered = true; // the RLAB rule would register it anyway
        auto block = ram(cfg);
        block->start();
        // Drops whatever the start reported, so that the list below holds the collision's messages
        // alone.
        host.clearTranscript();
        block->step({3, 4, 4, 1});
        EXPECT_EQ(host.warnings(), c.warnings) << c.block << (c.dont_care ? ", don't care" : "");
        // Reads word 4 again without writing. With registered outputs a read shows two steps
        // later, so the colliding read appears in the next step and this one in the step after
        // that.
        block->step({0, 4, 0, 0});
        EXPECT_EQ(block->step({0, 4, 0, 0}).at(0), c.read) << c.block << (c.dont_care ? ", don't care" : "");
        EXPECT_EQ(block->step({0, 4, 0, 0}).at(0), 3) << c.block; // the new word, one read later
    }
}

TEST_F(Ram, TrueDualPortCollisionsAndCorruptWords)
{
    Config c = config("TrueDualRAM");
    auto block = ram(c);
    block->start();
    // Returns the warnings since the last call and clears them, so each check below covers just
    // the steps in between. It reads the shared host and therefore also serves the second block
    // further down.
    auto warnings = [&] {
        std::vector<std::string> w = host.warnings();
        host.clearTranscript();
        return w;
    };
    // Both ports write word 2: each shows its own data, the word is lost.
    block->step({5, 2, 1, 6, 2, 1});
    EXPECT_EQ(warnings(), std::vector<std::string>{"True Dual-Port RAM top/ram: simultaneous a and b side writing to "
                                                   "address 2. Memory contents at this address will be Unknown (X) "
                                                   "in hardware."});
    // The outputs are the two ports' own data from the colliding step. Port a reads word 2 again
    // here, which brings the warning below, while port b looks at word 0.
    EXPECT_EQ(block->step({0, 2, 0, 0, 0, 0}), (std::vector<double>{5, 6}));
    std::string const corrupt_a = "True Dual-Port RAM top/ram: a-side reading corrupt RAM data at address 2. Memory "
                                  "contents at this address will be Unknown (X) in hardware.";
    EXPECT_EQ(warnings(), std::vector<std::string>{corrupt_a});
    // A corrupt word reads as 0. Reading does not clear the mark, so this step, which reads word 2
    // once more, warns again.
    EXPECT_EQ(block->step({0, 2, 0, 0, 0, 0}).at(0), 0);
    EXPECT_EQ(warnings(), std::vector<std::string>{corrupt_a});
    // A write by one port makes the word good again.
    block->step({0, 0, 0, 4, 2, 1});
    block->step({0, 2, 0, 0, 0, 0});
    // Port b's write of 4 has cleared the mark, so port a's read of word 2 passes without a
    // warning.
    EXPECT_EQ(warnings(), std::vector<std::string>{});
    EXPECT_EQ(block->step({0, 2, 0, 0, 0, 0}).at(0), 4);

    // Port a writes the word port b reads: b gets the old word.
    block->step({9, 1, 1, 0, 1, 0});
    // Port a shows the 9 it wrote, and port b the 6 that word 1 held before. Both ports read word
    // 1 in this step, so the next one shows 9 on both.
    EXPECT_EQ(block->step({0, 1, 0, 0, 1, 0}), (std::vector<double>{9, 6}));
    EXPECT_EQ(block->step({0, 1, 0, 0, 1, 0}), (std::vector<double>{9, 9}));
    EXPECT_EQ(warnings(), std::vector<std::string>{});

    // Different address values of one word (fraction bits) are no collision.
    Config f = config("TrueDualRAM");
    // With two fraction bits 1.25 and 1.5 are different addresses that both select word 1.
    f.address = ufix(4, 2);
    auto fractional = ram(f);
    fractional->start();
    fractional->step({9, 1.25, 1, 4, 1.5, 1});
    // Port b's 4 is stored after port a's 9 and stays. The same step's outputs would be 4 and 4 as
    // well, because both ports read after both writes.
    EXPECT_EQ(fractional->step({0, 1, 0, 0, 1, 0}), (std::vector<double>{4, 4}));
    EXPECT_EQ(warnings(), std::vector<std::string>{});
}

TEST_F(Ram, EnableAndClockPhaseGateTheSteps)
{
    Config c = config("SingleRAM");
    c.ena = true;
    auto block = ram(c);
    block->start();
    // An enabled write of 1 to word 0. The disabled steps after it try to replace it with 2.
    block->step({1, 0, 1, 1});
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(block->step({2, 0, 1, 0}).at(0), 1) << "step " << s; // held, and nothing written
    block->step({0, 0, 0, 1});
    // The held output alone could hide a write. This value comes from an enabled read of word 0,
    // so it proves that the 2 was not stored.
    EXPECT_EQ(block->step({0, 0, 0, 1}).at(0), 1);

    // Phase "10": active in steps 1, 3, 5; each active step writes its data.
    Config p = config("SingleRAM");
    // The data input is 20 plus the step number, so each shown value tells which step wrote it.
    p.phase = "10";
    auto phased = ram(p);
    phased->start();
    std::vector<double> shown;
    for (int s = 0; s < 7; ++s)
        shown.push_back(phased->step({double(20 + s), 0, 1}).at(0));
    // Step 1 writes 21, which shows in step 2 and is held through step 3; 23 and 25 follow in the
    // same way. The two leading zeros are the output before the first active step has taken
    // effect.
    EXPECT_EQ(shown, (std::vector<double>{0, 0, 21, 21, 23, 23, 25}));
}

TEST_F(Ram, FollowsItsReferenceOnRandomAccesses)
{
    // The fixed seed makes a failing step repeatable. Kinds and register settings draw from one
    // running stream, so each block sees different accesses.
    std::mt19937 random(29);
    for (std::string const kind : {"ROM", "SingleRAM", "DualRAM", "TrueDualRAM"}) {
        for (bool const registered : {false, true}) {
            // "Other" is a memory type without special power-up or read-during-write behaviour,
            // which keeps the reference below simple.
            Config c = config(kind, "Other");
            c.words = 6;
            c.array = {1, 2, 3, 4, 5, 6};
            c.ena = true;
            c.registered = registered;
            c.address = ufix(3); // addresses 6 and 7 are out of range
            auto block = ram(c);
            block->start();
            // Clears what the start reported, since the count at the end covers the 300 steps
            // alone.
            host.clearTranscript();
            // The reference: the memory, and each output's line of read values.
            std::vector<double> memory = c.array;
            std::vector<bool> corrupt(memory.size(), false); // lost to a write of both ports
            // The number of enabled steps between a read and its appearance at the output, and so
            // the length of each line.
            std::size_t const latency = registered ? 2 : 1;
            // Shown before the first read with an enable input (a gated start)
            // and a block of no special kind; registered outputs show zero first.
            double const power_up = kind == "SingleRAM" || (kind == "DualRAM" && !registered) ? c.array[0] : 0;
            // The front is what the block shows now and the back is the latest read. With a
            // latency of 1 both are the same entry, so the power-up value shows at once; with 2 a
            // zero goes before it.
            std::deque<double> line_a(latency, 0.0); // oldest first
            line_a.back() = power_up;
            // Port b starts like port a. Its line is moved along for every kind but compared for
            // TrueDualRAM alone.
            std::deque<double> line_b = line_a;
            std::size_t warnings = 0;
            for (int step = 0; step < 300; ++step) {
                // The data stays below 200 and so fits the eight-bit words without wrapping, which
                // lets the reference work in plain doubles.
                double const da = static_cast<double>(random() % 200), db = static_cast<double>(random() % 200);
                double const aa = static_cast<double>(random() % 8), ab = static_cast<double>(random() % 8),
                             wa = static_cast<double>(random() % 2), wb = static_cast<double>(random() % 2);
                // About three steps in four are enabled, so the streams also test held outputs and
                // suppressed writes.
                double const enable = random() % 4 != 0;
                std::vector<double> in;
                if (kind == "ROM")
                    in = {aa, enable};
                else if (kind == "SingleRAM")
                    in = {da, aa, wa, enable};
                else if (kind == "DualRAM")
                    in = {da, aa, ab, wa, enable};
                else
                    in = {da, aa, wa, db, ab, wb, enable};
                // Taken before this step's access is modelled, because the outputs of a step show
                // earlier reads.
                std::vector<double> expected = {line_a.front()};
                if (kind == "TrueDualRAM")
                    expected.push_back(line_b.front());
                // An assertion that ends the test: once block and reference disagree, the
                // remaining steps would say nothing new.
                ASSERT_EQ(block->step(in), expected) << kind << (registered ? ", registered" : "") << ", step " << step;

                bool const write_a = kind != "ROM" && enable && wa;
                bool const write_b = kind == "TrueDualRAM" && enable && wb;
                // The 6 is the word count set above and has to change with it.
                auto in_range = [](double a) { return a < 6; };
                double read_a = 0, read_b = 0;
                if (kind == "ROM") {
                    // The range is checked whether or not the step is enabled, here and for the
                    // other kinds below.
                    warnings += !in_range(aa);
                    read_a = in_range(aa) ? memory[int(aa)] : 0;
                } else if (kind == "SingleRAM") {
                    // The write comes before the read, so the read sees the new word. If the
                    // address is out of range, a write shows its own data and a plain read shows
                    // 0.
                    warnings += !in_range(aa);
                    if (write_a && in_range(aa))
                        memory[int(aa)] = da;
                    read_a = in_range(aa) ? memory[int(aa)] : write_a ? da : 0;
                } else if (kind == "DualRAM") {
                    // aa is the read address and ab the write address. Both are range-checked in
                    // each step, even when nothing is written.
                    warnings += !in_range(aa) + !in_range(ab);
                    read_a = in_range(aa) ? memory[int(aa)] : 0; // the old word
                    if (write_a && in_range(ab))
                        memory[int(ab)] = da;
                } else {
                    warnings += !in_range(aa) + !in_range(ab);
                    // Equal addresses outside the memory do not count as the same word. They go to
                    // the last branch and bring two range warnings but no collision warning.
                    bool const same = in_range(aa) && aa == ab;
                    // Both ports write one word: each shows its own data, the word becomes 0 and
                    // is marked, and the collision counts as one warning for the pair.
                    if (same && write_a && write_b) {
                        read_a = da;
                        read_b = db;
                        memory[int(aa)] = 0;
                        corrupt[int(aa)] = true;
                        ++warnings;
                    } else if (same && (write_a || write_b)) {
                        // Both reads must come before the store below, because the port that does
                        // not write gets the old word.
                        read_a = write_a ? da : memory[int(aa)];
                        read_b = write_b ? db : memory[int(aa)];
                        // Counted before the mark is cleared: the reading port still meets the
                        // corrupt word, although this step's write repairs it.
                        warnings += corrupt[int(aa)]; // the reading port's
                        memory[int(aa)] = write_a ? da : db;
                        corrupt[int(aa)] = false;
                    } else {
                        // Reached with different words, with no write, or out of range. Two writes
                        // here cannot hit the same word, so their order has no effect, but both
                        // must come before the reads.
                        if (write_a && in_range(aa)) {
                            memory[int(aa)] = da;
                            corrupt[int(aa)] = false;
                        }
                        if (write_b && in_range(ab)) {
                            memory[int(ab)] = db;
                            corrupt[int(ab)] = false;
                        }
                        read_a = in_range(aa) ? memory[int(aa)] : write_a ? da : 0;
                        read_b = in_range(ab) ? memory[int(ab)] : write_b ? db : 0;
                        // Each port that points at a corrupt word adds a warning, so two ports on
                        // one such word add two. The enable is not consulted, so a disabled step
                        // counts too.
                        warnings += in_range(aa) && corrupt[int(aa)];
                        warnings += in_range(ab) && corrupt[int(ab)];
                    }
                }
                // The lines move in enabled steps only. A disabled step discards the values just
                // computed and leaves the outputs as they were.
                if (enable) {
                    line_a.pop_front();
                    line_a.push_back(read_a);
                    line_b.pop_front();
                    line_b.push_back(read_b);
                }
            }
            // Out-of-range, collision and corrupt-word warnings, one per case and step.
            EXPECT_EQ(host.warnings().size(), warnings) << kind << (registered ? ", registered" : "");
        }
    }
}
