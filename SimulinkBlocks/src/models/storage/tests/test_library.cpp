// The library as the framework sees it: registration of its eleven models in
// order, the choice of instantiation from the port kinds with the exact
// refusal texts, and counts below their minimum refused at start, naming the
// block, the parameter and what it must be.
#include <blockdossier/ModelRegistry.h>

#include "StorageBlock.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace storagetest;

namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with its own Host and
// nothing an earlier test printed can reach its transcript.
class Library : public ::testing::Test {
protected:
    mexhost::Host host;
};

// The order is part of the test: the expected refusal text is built by walking this array, so it
// must match the order in which the library registers its models.
char const* const models[] = {
    "Delay", "DownSampling",     "DualClockFIFO", "FIFO",      "LUT", "MemDelay", "ParallelToSerial",
    "RAM",   "SerialToParallel", "ShiftTaps",     "UpSampling"};

} // namespace

TEST_F(Library, LoadsByNameAndRegistersElevenModelsInOrder)
{
    // The path has to be set before the first create_model_factory call, which is given a library
    // name and no directory.
    set_dll_path(model_library_dir());
    for (char const* m : models)
        EXPECT_NE(create_model_factory("NorvaneStorage", m), nullptr) << m;
    EXPECT_EQ(host.transcript(), "");

    // A second initialisation is refused entry by entry, in registration order.
    std::string const path = std::string(model_library_dir()) + "/NorvaneStorage.so";
    // RTLD_NOLOAD returns a handle only if the library is already in the process and null
    // otherwise. The test thus reaches the very instance the lookups above loaded, and a silent
    // second load cannot make it pass.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    // dlsym returns an object pointer, so the cast supplies the signature: no arguments and no
    // result. The lookup is by exact symbol name.
    auto entry = reinterpret_cast<void (*)()>(dlsym(module, "initialise_library"));
    ASSERT_NE(entry, nullptr);
    // Fetched before the entry point runs again, so that the comparison after it can show that the
    // refused registration left the first factory in place.
    ModelFactory* const fifo = create_model_factory("NorvaneStorage", "FIFO");
    entry();
    // The library's own refusal comes first, then one line per model, twelve lines in all.
    std::string expected = "Library NorvaneStorage already exists!\n";
    for (char const* m : models)
        expected += std::string("ModelFactory NorvaneStorage/") + m + " already exists!\n";
    // The whole transcript is compared, so an extra, missing or reordered line fails. It was
    // checked to be empty before the second initialisation.
    EXPECT_EQ(host.transcript(), expected);
    EXPECT_EQ(create_model_factory("NorvaneStorage", "FIFO"), fifo);
    // Gives back the reference that the RTLD_NOLOAD dlopen took.
    dlclose(module);
}

TEST_F(Library, FactoriesChooseTheInstantiationFromThePortKinds)
{
    std::string const unknown = "Internal error: unrecognised port type";
    std::string const signed_found = "Internal error: type violated assertion (found class sc_dt::sc_fix)";
    std::string const double_found = "Internal error: type violated assertion (found double)";
    // A marker and not a message text: the loop below compares a case's error with it and then
    // checks the exception's type instead of its wording.
    std::string const subscript = "std::out_of_range"; // the dossier's refusal of a missing port
    // One row is one create() call. An empty error means that the ports are accepted.
    struct Case {
        char const* name;
        char const* model;
        // The three lists go to Block in this order. The second entry of extra carries the count
        // format for DualClockFIFO and the address format for LUT and RAM, which is why a
        // DualClockFIFO row with a single extra port ends in out_of_range.
        std::vector<Port> in, out, extra;
        std::string error;
    };
    Port const u = ufix(8), s = sfix(8), d = dbl(), cd = complex_double(), cu = complex_ufix(8);
    // Two rows carry two offending ports and so fix the order of the checks: complex data beside a
    // signed count or a signed address reports the data's error. The same port kind may also be
    // refused in different words: a double address gives the "found double" text for LUT but the
    // "unrecognised port type" text for RAM.
    std::vector<Case> const cases = {
        {"delay unsigned", "Delay", {u}, {u}, {u}, ""},
        {"delay signed", "Delay", {s}, {s}, {s}, ""},
        {"delay double", "Delay", {d}, {d}, {d}, ""},
        {"delay complex double", "Delay", {d}, {cd}, {d}, unknown},
        {"delay unsigned complex", "Delay", {u}, {cu}, {u}, unknown},
        {"memdelay double", "MemDelay", {d}, {d}, {}, ""},
        {"memdelay complex", "MemDelay", {u}, {cu}, {}, unknown},
        {"shift taps double", "ShiftTaps", {d}, {d}, {d}, ""},
        {"shift taps complex", "ShiftTaps", {cd}, {d}, {d}, unknown},
        {"down-sampling double", "DownSampling", {d}, {d}, {}, ""},
        {"up-sampling complex", "UpSampling", {cu}, {u}, {}, unknown},
        {"parallel-to-serial signed", "ParallelToSerial", {s}, {u}, {s}, ""},
        {"parallel-to-serial double", "ParallelToSerial", {d}, {u}, {d}, unknown},
        {"serial-to-parallel double", "SerialToParallel", {u}, {d}, {d}, unknown},
        {"fifo double data", "FIFO", {d, u, u}, {d, u, u, u}, {d}, ""},
        {"fifo signed count", "FIFO", {u, u, u}, {u, u, u, s}, {u}, signed_found},
        {"fifo double count", "FIFO", {u, u, u}, {u, u, u, d}, {u}, double_found},
        {"fifo complex data before signed count", "FIFO", {cu, u, u}, {u, u, u, s}, {u}, unknown},
        {"fifo without usedw", "FIFO", {u, u, u}, {u, u, u}, {u}, subscript},
        {"dual-clock fifo signed data", "DualClockFIFO", {s, u, u}, {s}, {s, u}, ""},
        {"dual-clock fifo signed count", "DualClockFIFO", {s, u, u}, {s}, {s, s}, signed_found},
        {"dual-clock fifo without count format", "DualClockFIFO", {s, u, u}, {s}, {s}, subscript},
        {"lut double data", "LUT", {u}, {d}, {d, u}, ""},
        {"lut signed address", "LUT", {s}, {u}, {u, s}, signed_found},
        {"lut double address", "LUT", {d}, {u}, {u, d}, double_found},
        {"lut signed address, complex data", "LUT", {s}, {cd}, {d, s}, unknown},
        {"ram signed data", "RAM", {s, u, u}, {s}, {s, u}, ""},
        {"ram signed address", "RAM", {u}, {u}, {u, s}, signed_found},
        {"ram double data", "RAM", {u}, {d}, {d, u}, unknown},
        {"ram double address", "RAM", {u}, {u}, {u, d}, unknown},
    };
    for (Case const& c : cases) {
        // No parameter is set on these blocks, so the outcome of create() here depends on the
        // ports alone.
        Block block(c.model, c.in, c.out, c.extra);
        if (c.error == subscript)
            EXPECT_THROW(block.create(), std::out_of_range) << c.name;
        else
            EXPECT_EQ(error_of([&] { block.create(); }), c.error) << c.name;
    }
}

TEST_F(Library, ParametersAreReadByNameAndAMissingOneStopsTheStart)
{
    Block block("Delay", {ufix(8)}, {ufix(8)}, {ufix(8)});
    // These are the parameters the Delay rows of the next test set, except "pipeline", so the
    // error can name only that one. A missing parameter is worded differently from a value that is
    // too small: the block's path is not part of the text.
    block.flag("use_ena", false).flag("use_sclr", false).flag("use_init", false).text("ClockPhase", "");
    EXPECT_EQ(error_of([&] { block.start(); }), "Internal error: parameter 'pipeline' does not exist");
}

TEST_F(Library, CountsBelowTheirMinimumAreRefusedAtStart)
{
    struct Case {
        char const* name;
        // Run on the new block before start(). Each helper below returns such a function for the
        // values under test and sets the model's other parameters to plain ones.
        std::function<void(Block&)> parameters;
        char const* model;
        std::vector<Port> in, out, extra;
        std::string error;
    };
    Port const u = ufix(8);
    auto delay = [](int depth) {
        // The depth is captured by value because the returned function runs in the loop at the
        // end, long after this call's parameter is gone.
        return [depth](Block& b) {
            b.flag("use_ena", false).flag("use_sclr", false).flag("use_init", false).text("ClockPhase", "");
            b.number("pipeline", depth);
        };
    };
    auto taps = [](int count, int distance) {
        return [count, distance](Block& b) {
            b.number("number_of_taps", count).number("tap_distance", distance);
            b.flag("use_ena", false).flag("use_sclr", false).flag("use_dedicated_circuitry", false);
            b.flag("use_shiftout", false);
        };
    };
    auto fifo = [](int words) {
        return [words](Block& b) {
            b.number("numwords", words).flag("showahead_mode", false).flag("use_les_only", false);
            b.flag("use_sclr", false);
        };
    };
    // All nine flags are set to false, which leaves "numwords" as the one value that can be
    // refused. The row with 3 words sits just below the minimum of 4.
    auto dual_clock = [](int words) {
        return [words](Block& b) {
            b.number("numwords", words);
            for (char const* p : {"use_user_aclr", "use_rdusedw", "use_rdempty", "use_rdfull", "use_wrusedw",
                                  "use_wrempty", "use_wrfull", "showahead_mode", "use_les_only"})
                b.flag(p, false);
        };
    };
    // The width is an exponent: 30 gives 1073741824 words, which an int still holds, while 31
    // gives 2147483648, one more than its maximum.
    auto lut = [](int width) {
        return [width](Block& b) { b.number("addr_width", width).numbers("init_array", {1, 2}); };
    };
    // A ROM needs just the address input, and the "Blank" initialisation lets the rows do without
    // an "init_array".
    auto ram = [](int words) {
        return [words](Block& b) {
            b.text("ram_type", "ROM").number("numwords", words).text("memory_type", "AUTO");
            b.text("initialization", "Blank");
        };
    };
    // In the 65536 by 65536 row each value is acceptable alone; their product is not. It is
    // 4294967296, or 2^32, which would wrap to 0 in 32 bits, so the expected text also requires
    // the product to be formed in a wider type.
    std::vector<Case> const cases = {
        {"delay of 0",
         delay(0),
         "Delay",
         {u},
         {u},
         {u},
         "Block 'top/storage': parameter 'pipeline' is 0; it must be at least 1."},
        {"delay of -3",
         delay(-3),
         "Delay",
         {u},
         {u},
         {u},
         "Block 'top/storage': parameter 'pipeline' is -3; it must be at least 1."},
        {"no taps",
         taps(0, 2),
         "ShiftTaps",
         {u},
         {u},
         {u},
         "Block 'top/storage': parameter 'number_of_taps' is 0; it must be at least 1."},
        {"no tap distance",
         taps(2, 0),
         "ShiftTaps",
         {u},
         {u, u},
         {u},
         "Block 'top/storage': parameter 'tap_distance' is 0; it must be at least 1."},
        {"more stages than an int counts",
         taps(65536, 65536),
         "ShiftTaps",
         {u},
         {u},
         {u},
         "Block 'top/storage': parameter 'tap_distance' is 65536 with 'number_of_taps' 65536; the two must make at "
         "most "
         "2147483647 stages (found 4294967296)."},
        {"empty fifo",
         fifo(0),
         "FIFO",
         {u, u, u},
         {u, u, u, u},
         {u},
         "Block 'top/storage': parameter 'numwords' is 0; it must be at least 1."},
        {"dual-clock fifo of 3",
         dual_clock(3),
         "DualClockFIFO",
         {u, u, u},
         {u},
         {u, u},
         "Block 'top/storage': parameter 'numwords' is 3; it must be at least 4."},
        {"lut of 2^31 words",
         lut(31),
         "LUT",
         {u},
         {u},
         {u, u},
         "Block 'top/storage': parameter 'addr_width' is 31; it must be 0 to 30."},
        {"lut of negative width",
         lut(-1),
         "LUT",
         {u},
         {u},
         {u, u},
         "Block 'top/storage': parameter 'addr_width' is -1; it must be 0 to 30."},
        {"ram of no words",
         ram(0),
         "RAM",
         {u},
         {u},
         {u, u},
         "Block 'top/storage': parameter 'numwords' is 0; it must be at least 1."},
        {"ram of negative words",
         ram(-8),
         "RAM",
         {u},
         {u},
         {u, u},
         "Block 'top/storage': parameter 'numwords' is -8; it must be at least 1."},
    };
    for (Case const& c : cases) {
        // No path is passed here, so the messages carry the helper's default, 'top/storage'.
        Block block(c.model, c.in, c.out, c.extra);
        c.parameters(block);
        EXPECT_EQ(error_of([&] { block.start(); }), c.error) << c.name;
    }
}
