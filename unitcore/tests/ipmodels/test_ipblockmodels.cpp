// The parameter checks and bus windows of the IP block models that hold no
// netlist of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "unitcore/ipblockmodels.h"
#include "unitcore/messages.h"
#include "unitcore/modeloptions.h"

namespace {

// The parameter named by the refusal of `make`, or "" when it is accepted.
std::string refusedParameter(const std::function<void()>& make) {
    // Only FENBAException is caught, so any other exception type escapes and fails the test. The
    // key is checked here once, which lets the callers compare the parameter name alone.
    try {
        make();
    } catch (const FENBAException& e) {
        EXPECT_EQ("IP_MODEL_BAD_PARAMETER", e.getKey());
        return e.getParams().at("parameter");
    }
    // Reached when `make` returns without throwing; the tables use the same empty string for their
    // accepted rows.
    return "";
}

// Arguments of a filter that is accepted as it stands. A row changes as little as it can, so a
// refusal can be traced to that change.
struct FIRArgs {
    int kind = CFIRBase::SINGLE_RATE;
    int channels = 2;
    double inputRate = 10.0;
    int interpolation = 1, decimation = 1;
    // The size code goes with the symmetry: the rows below accept 2 with the two symmetric types
    // and 1 with NONE, and refuse the other pairings tried.
    int symmetrySize = 2, symmetryType = CFIRBase::SYMMETRIC;
    int bands = 1, setCount = 2;
    // Eight coefficient bits span -128 to 127, and the default sets contain both ends, so the
    // unchanged filter also tests the limits of the range.
    int inBits = 12, coefficientBits = 8;
    std::int64_t address = 0x40;
    bool readable = true, writable = true, exposed = false;
    std::string busName = "bus";
    // Two symmetric sets of five.
    std::vector<std::int64_t> coefficients = {1, -2, 127, -2, 1, -128, 3, 0, 3, -128};
};

std::unique_ptr<CFIRBase> makeFIR(CModelOptions& options, const FIRArgs& a, const std::string& name = "fir") {
    // The count is per set: ten values in two sets give 5. Rows that replace the vector must keep
    // its length a multiple of `setCount`, or the division drops the remainder.
    const int count = static_cast<int>(a.coefficients.size()) / a.setCount;
    return std::make_unique<CFIRBase>(&options, name, a.kind, a.channels, a.inputRate, count, a.interpolation,
                                      a.decimation, a.symmetrySize, a.symmetryType, a.bands, a.setCount, a.inBits, 10,
                                      a.coefficientBits, 7, a.address, a.readable, a.writable, a.exposed, a.busName,
                                      a.coefficients.data());
}

TEST(IpBlockModels, FIRRefusesEachUnusableParameter) {
    struct Row {
        const char* label;
        // Applied to a fresh FIRArgs in the loop, so no row sees the change of another.
        std::function<void(FIRArgs&)> change;
        const char* parameter;  // "" when accepted
    };
    // Where a row touches coefficients, positions matter: indices 0 to 4 are the first set and 5
    // to 9 the second. Index 8 mirrors index 6, so a 4 against the 3 there breaks the symmetry.
    // Indices 5 and 9 mirror each other, so setting both to -129 keeps the symmetry and leaves the
    // range as the only cause. The 2 * 2049 zeros make 2049 per set, symmetric and in range, so
    // only the count can be refused.
    const std::vector<Row> rows = {
        {"the default filter", [](FIRArgs&) {}, ""},
        {"an unknown kind", [](FIRArgs& a) { a.kind = 4; }, "kind"},
        {"no channel", [](FIRArgs& a) { a.channels = 0; }, "nchan"},
        {"a rate that is not a number", [](FIRArgs& a) { a.inputRate = std::nan(""); }, "ninputRate"},
        {"too many coefficients", [](FIRArgs& a) { a.coefficients.assign(2 * 2049, 0); }, "coefficientCount"},
        {"single rate that interpolates", [](FIRArgs& a) { a.interpolation = 2; }, "interp"},
        {"a decimator that interpolates",
         [](FIRArgs& a) {
             // The decimation stays at 1, and the refusal has to name the interpolation.
             a.kind = CFIRBase::DECIMATING;
             a.interpolation = 2;
         },
         "interp"},
        {"an interpolator that decimates",
         [](FIRArgs& a) {
             a.kind = CFIRBase::INTERPOLATING;
             a.decimation = 3;
         },
         "decim"},
        {"a fractional filter",
         [](FIRArgs& a) {
             // Both factors may differ from 1 for this kind alone among the rows; the next row
             // shows that zero is still refused.
             a.kind = CFIRBase::FRACTIONAL;
             a.interpolation = 3;
             a.decimation = 2;
         },
         ""},
        {"a zero factor",
         [](FIRArgs& a) {
             a.kind = CFIRBase::FRACTIONAL;
             a.decimation = 0;
         },
         "decim"},
        {"an unknown symmetry", [](FIRArgs& a) { a.symmetryType = 3; }, "symmetry"},
        {"a stored count in place of the size code", [](FIRArgs& a) { a.symmetrySize = 3; }, "symmetrySize"},
        {"symmetric of the full size", [](FIRArgs& a) { a.symmetrySize = 1; }, "symmetrySize"},
        {"asymmetric stores every one",
         [](FIRArgs& a) {
             // With no symmetry the code for the full size is the right one, and the mirrored
             // values of the default sets do no harm.
             a.symmetryType = CFIRBase::NONE;
             a.symmetrySize = 1;
         },
         ""},
        {"asymmetric of the half size", [](FIRArgs& a) { a.symmetryType = CFIRBase::NONE; }, "symmetrySize"},
        {"a set that is not symmetric", [](FIRArgs& a) { a.coefficients[8] = 4; }, "coef"},
        {"antisymmetric sets",
         [](FIRArgs& a) {
             a.symmetryType = CFIRBase::ANTISYMMETRIC;
             // Each value is the negative of its mirror, 1 against -1 and -2 against 2, and the
             // middle one is its own mirror, so it must be 0.
             a.coefficients = {1, -2, 0, 2, -1, 5, 0, 0, 0, -5};
         },
         ""},
        {"an antisymmetric middle not zero",
         [](FIRArgs& a) {
             a.symmetryType = CFIRBase::ANTISYMMETRIC;
             // The outer pairs are properly antisymmetric, which leaves the middle 3 of the first
             // set as the only offence.
             a.coefficients = {1, 0, 3, 0, -1, 0, 0, 0, 0, 0};
         },
         "coef"},
        {"a coefficient above its bits", [](FIRArgs& a) { a.coefficients[2] = 128; }, "coef"},
        {"a coefficient below its bits", [](FIRArgs& a) { a.coefficients[5] = a.coefficients[9] = -129; }, "coef"},
        {"64-bit coefficients",
         [](FIRArgs& a) {
             a.coefficientBits = 64;
             // Index 2 is the middle of the first set and mirrors itself, so the lowest 64-bit
             // value can stand there without breaking the symmetry.
             a.coefficients[2] = INT64_MIN;
         },
         ""},
        {"65-bit coefficients", [](FIRArgs& a) { a.coefficientBits = 65; }, "coefficientBits"},
        {"no band", [](FIRArgs& a) { a.bands = 0; }, "nband"},
        {"no input bit", [](FIRArgs& a) { a.inBits = 0; }, "inBits"},
        {"a negative bus address", [](FIRArgs& a) { a.address = -1; }, "addr"},
        {"on no bus", [](FIRArgs& a) { a.busName.clear(); }, "busName"},
        {"exposed needs neither",
         [](FIRArgs& a) {
             // With the coefficients exposed, an address and a bus name that the two rows before
             // have refused are both accepted.
             a.exposed = true;
             a.address = -1;
             a.busName.clear();
         },
         ""},
    };
    CModelOptions options(false);
    for (const Row& row : rows) {
        FIRArgs args;
        row.change(args);
        // `row.parameter` is a C string, but the other side is a std::string, so the contents are
        // compared and not the pointers.
        EXPECT_EQ(row.parameter, refusedParameter([&] { makeFIR(options, args); })) << row.label;
    }
    // Built directly because makeFIR passes the data of a vector; here three coefficients are
    // announced and the list is null.
    EXPECT_EQ("coef", refusedParameter([&] {
                  CFIRBase(&options, "fir", 0, 1, 1.0, 3, 1, 1, 1, 0, 1, 1, 8, 0, 8, 0, 0, true, true, false, "bus",
                           nullptr);
              }));
}

TEST(IpBlockModels, FIRWindowHoldsTheStoredCoefficientsOfEverySet) {
    struct Row {
        const char* label;
        std::function<void(FIRArgs&)> change;
        // The expected entries as name, base, words, width and access. Five symmetric coefficients
        // need 3 stored values, so two sets take 6 words; without symmetry all 10 are stored. The
        // width is the 8 coefficient bits.
        std::vector<MemoryMap::Entry> windows;
    };
    const std::vector<Row> rows = {
        {"symmetric, read and write", [](FIRArgs&) {}, {{"fir", 0x40, 6, 8, MemoryMap::READ_WRITE}}},
        {"asymmetric, read only",
         [](FIRArgs& a) {
             a.symmetryType = CFIRBase::NONE;
             a.symmetrySize = 1;
             a.writable = false;
         },
         {{"fir", 0x40, 10, 8, MemoryMap::READ}}},
        {"write only", [](FIRArgs& a) { a.readable = false; }, {{"fir", 0x40, 6, 8, MemoryMap::WRITE}}},
        {"neither read nor written", [](FIRArgs& a) { a.readable = a.writable = false; }, {}},
        {"exposed as ports", [](FIRArgs& a) { a.exposed = true; }, {}},
    };
    CModelOptions options(false);
    for (const Row& row : rows) {
        FIRArgs args;
        row.change(args);
        MemoryMap map("sys", 16);
        makeFIR(options, args)->AddMemoryMapEntries(map);
        // The loop below indexes both lists by the same k, so a difference in length has to end
        // the test here.
        ASSERT_EQ(row.windows.size(), map.GetEntries().size()) << row.label;
        for (size_t k = 0; k < row.windows.size(); ++k) {
            const MemoryMap::Entry& want = row.windows[k];
            const MemoryMap::Entry& got = map.GetEntries()[k];
            EXPECT_EQ(want.name, got.name) << row.label;
            EXPECT_EQ(want.base, got.base) << row.label;
            EXPECT_EQ(want.words, got.words) << row.label;
            EXPECT_EQ(want.width, got.width) << row.label;
            EXPECT_EQ(want.access, got.access) << row.label;
        }
    }

    // A second filter from the last word of the first on clashes; one word
    // further on it does not.
    for (const auto& [second, valid] : {std::pair<std::int64_t, bool>{0x45, false}, {0x46, true}}) {
        // The first window covers the six words 0x40 to 0x45, so 0x45 is shared with the second
        // filter and 0x46 is the first free address.
        MemoryMap map("sys", 16);
        makeFIR(options, FIRArgs())->AddMemoryMapEntries(map);
        FIRArgs args;
        args.address = second;
        makeFIR(options, args, "fir2")->AddMemoryMapEntries(map);
        // The text after the check is built only when it fails, by which time Validate has run and
        // its error can be read.
        EXPECT_EQ(valid, map.Validate()) << second << ": " << map.GetValidationError();
    }
}

TEST(IpBlockModels, CICInitReportsItsRefusalInTheMessage) {
    struct Row {
        const char* label;
        double inputRate, rate;
        int stages, channels, delay, inBits, decimation;
        // Both Init calls report a refusal by returning false and filling the message, so one
        // column serves for the two classes.
        const char* parameter;  // "" when accepted
    };
    const std::vector<Row> rows = {
        {"a usable filter", 10.0, 8.0, 4, 2, 1, 16, 1, ""},
        {"a differential delay of two", 10.0, 8.0, 4, 2, 2, 16, 2, ""},
        {"no input rate", 0.0, 8.0, 4, 2, 1, 16, 1, "nInputRate"},
        {"an infinite rate change", 10.0, std::numeric_limits<double>::infinity(), 4, 2, 1, 16, 1, "nRate"},
        {"a fractional rate change", 10.0, 2.5, 4, 2, 1, 16, 1, "nRate"},
        {"a rate change below one", 10.0, 0.5, 4, 2, 1, 16, 1, "nRate"},
        {"no stage", 10.0, 8.0, 0, 2, 1, 16, 1, "nstages"},
        {"no channel", 10.0, 8.0, 4, 0, 1, 16, 1, "nchan"},
        {"no delay", 10.0, 8.0, 4, 2, 0, 16, 1, "ndelay"},
        {"no input bit", 10.0, 8.0, 4, 2, 1, 0, 1, "inBitWidth"},
        {"no final decimation", 10.0, 8.0, 4, 2, 1, 16, 0, "ndecimation"},
    };
    CModelOptions options(false);
    for (const Row& row : rows) {
        const bool accepted = std::string(row.parameter).empty();
        // A new object for each row, so that no state of an earlier Init can reach the next one.
        CICIC interp(&options, "cicI");
        std::string message;
        EXPECT_EQ(accepted, interp.Init("device", row.inputRate, row.rate, row.stages, row.channels, row.delay,
                                        row.inBits, row.decimation, message))
            << row.label;
        EXPECT_EQ(accepted, message.empty()) << row.label;
        if (!accepted) {
            EXPECT_NE(std::string::npos, message.find("'cicI'")) << message;
            // The quotes are part of the search, so the whole parameter name has to match and not
            // just a piece of a longer word.
            EXPECT_NE(std::string::npos, message.find(std::string("'") + row.parameter + "'")) << message;
        }
        // The decimator has no final decimation.
        if (std::string(row.parameter) == "ndecimation") continue;
        // The row for the final decimation is skipped before this point: Init has no such argument
        // here, and the other values of that row are usable, so it would be accepted.
        CDCIC decim(&options, "cicD");
        std::string decimMessage;
        EXPECT_EQ(accepted, decim.Init("device", row.inputRate, row.rate, row.stages, row.channels, row.delay,
                                       row.inBits, decimMessage))
            << row.label;
        EXPECT_EQ(message.empty(), decimMessage.empty()) << row.label;
    }
}

TEST(IpBlockModels, MixersAndChannelViewerRefuseEmptyWidthsAndChannelsOutOfRange) {
    CModelOptions options(false);
    // The highest viewed channel is 7, so eight channels are just enough and seven are refused.
    const std::vector<int> viewed = {0, 3, 7};
    struct Row {
        const char* label;
        std::function<void()> make;
        const char* parameter;
    };
    // Both mixers are built as temporaries from the same widths. A refusal leaves the lambda at
    // once, so an empty result means that both constructors accepted them.
    const auto mixers = [&](int dataWires, int sinWires, int dataBits, int sinBits, int outBits) {
        CMixer(&options, "mix", dataWires, sinWires, dataBits, sinBits, outBits);
        CMixerComplex(&options, "cmix", dataWires, sinWires, dataBits, sinBits, outBits);
    };
    // `count` is passed apart from the list, which allows an empty selection with a good pointer
    // and a count of 3 with a null one.
    const auto viewer = [&](int inBits, int inWires, int channels, int count, const int* list) {
        CChanView(&options, "view", inBits, true, inWires, channels, count, list, false);
    };
    // Nothing is built while the table is filled; each lambda runs later inside refusedParameter.
    // The pair 256 and 257 marks the limit of an eight-bit channel number, which reaches 255.
    const std::vector<Row> rows = {
        {"usable mixers", [&] { mixers(2, 1, 12, 10, 22); }, ""},
        {"mixers without data wires", [&] { mixers(0, 1, 12, 10, 22); }, "dataWires"},
        {"mixers without sine wires", [&] { mixers(2, 0, 12, 10, 22); }, "sinWires"},
        {"mixers without data bits", [&] { mixers(2, 1, 0, 10, 22); }, "dataBits"},
        {"mixers without sine bits", [&] { mixers(2, 1, 12, 0, 22); }, "sinBits"},
        {"mixers without output bits", [&] { mixers(2, 1, 12, 10, 0); }, "outBits"},
        {"a usable viewer", [&] { viewer(16, 2, 8, 3, viewed.data()); }, ""},
        {"all 256 channels", [&] { viewer(16, 2, 256, 3, viewed.data()); }, ""},
        {"a channel beyond the eight bits", [&] { viewer(16, 2, 257, 3, viewed.data()); }, "nchans"},
        {"a viewed channel beyond the count", [&] { viewer(16, 2, 7, 3, viewed.data()); }, "chan_vector"},
        {"nothing viewed", [&] { viewer(16, 2, 8, 0, viewed.data()); }, "chan_vector"},
        {"no list", [&] { viewer(16, 2, 8, 3, nullptr); }, "chan_vector"},
        {"no data bits", [&] { viewer(0, 2, 8, 3, viewed.data()); }, "inBits"},
        {"no data wires", [&] { viewer(16, 0, 8, 3, viewed.data()); }, "inWires"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.parameter, refusedParameter(row.make)) << row.label;
}

}  // namespace
