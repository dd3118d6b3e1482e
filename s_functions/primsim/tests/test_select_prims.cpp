// The multiplexer, the selector, constants and look-up tables through the
// harness on random inputs, scalar, vector and complex, against references
// written from their definitions.
#include "prim_bench.h"

#include <cmath>
#include <functional>

namespace {

using bench::at;
using bench::Block;
using bench::Port;
using bench::Sample;
using bench::Stream;

// The raw word the tables give outside their addresses.
constexpr std::int64_t kOutsideTable = 3452816845;

// GoogleTest constructs a new fixture object for each test, so every test starts from the same
// seed and its draws do not depend on which tests ran before it.
class SelectPrims : public bench::PrimBench {
protected:
    // The default of 12 steps matches the 12 samples that selects and the randomStream calls draw,
    // so these numbers have to change together. Tests of constants pass no streams and ask for a
    // single step.
    void expectBlock(const Block& block, std::vector<Stream> streams, const std::string& outType, int width,
                     bool complexOut, const ElementReference& reference, const std::string& label, int steps = 12) {
        expectElementwise(block, std::move(streams), outType, width, complexOut, reference, label, steps, random);
    }
    Stream selects(const Port& port, int lo, int hi) { return bench::drawn(port, lo, hi, 12, random); }

    std::mt19937_64 random{5612};
};

TEST_F(SelectPrims, MuxPassesTheSelectedDataInput) {
    // Trials 0 and 1 are scalar and the rest have width 3; odd trials are complex; the number of
    // data inputs runs 2, 3, 4, 2, 3, 4. Only trials 4 and 5 have a vector select.
    for (int trial = 0; trial < 6; ++trial) {
        const int width = trial < 2 ? 1 : 3;
        const bool complex = trial % 2 == 1;
        const int data = 2 + trial % 3;
        // A vector select gives every element its own choice.
        const Port select{"int8", trial >= 4 ? width : 1};
        // The select takes port 0, so data input k sits at index k + 1 of both the ports and the
        // samples. The reference adds 1 to the select for that reason.
        std::vector<Port> ports{select};
        // Data input 0 is always scalar and data input 1 always real, so the wider and the complex
        // trials also mix shapes and complexity among their inputs.
        for (int k = 0; k < data; ++k) ports.push_back({"sfix10_En3", k == 0 ? 1 : width, complex && k != 1});
        expectBlock(
            Block{"Mux", ports, 1, "0", "'sfix10_En3'"}, {selects(select, -1, data)}, "sfix10_En3", width, complex,
            [&](const std::vector<Sample>& in, int e, bool imag) -> std::int64_t {
                // The select is read as a real value even when the imaginary part is asked for, so
                // both parts of an element come from the same input.
                const std::int64_t s = at(select, in[0], e, false);
                // A select outside the data inputs gives zero. With two data inputs, 0 and 1
                // choose an input while -1 and 2 land here.
                if (s < 0 || s >= data) return 0;
                return at(ports[static_cast<std::size_t>(s + 1)], in[static_cast<std::size_t>(s + 1)], e, imag);
            },
            "mux of " + std::to_string(data) + " inputs, trial " + std::to_string(trial));
    }
}

TEST_F(SelectPrims, SelectorTakesTheFirstRaisedSelect) {
    for (int trial = 0; trial < 4; ++trial) {
        const int inputs = trial % 2 ? 4 : 5;
        const int width = trial < 2 ? 1 : 2;
        std::vector<Port> ports;
        std::vector<Stream> streams;
        for (int k = 0; k < inputs; ++k) {
            // Even inputs carry data and odd ones are boolean selects. Input 0 is the default,
            // input 1 guards input 2 and input 3 guards input 4.
            const bool isSelect = k % 2 == 1;
            ports.push_back(isSelect ? Port{"boolean", 1} : Port{"int8", width, trial == 3});
            streams.push_back(isSelect ? selects(ports.back(), 0, 1) : bench::randomStream(ports.back(), 12, random));
        }
        // The reference tries the selects in rising order, pairing select 2j - 1 with data 2j, so
        // the lowest raised one wins. Five inputs give j = 1 and 2; four give only j = 1. Selects
        // are scalar, hence the fixed element 0.
        expectBlock(
            Block{"Selector", ports, 1, "0", "'int8'"}, streams, "int8", width, trial == 3,
            [&](const std::vector<Sample>& in, int e, bool imag) {
                // Input 3 of four inputs guards nothing.
                for (int j = 1; 2 * j < inputs; ++j)
                    if (in[static_cast<std::size_t>(2 * j - 1)][0] != 0)
                        return at(ports[static_cast<std::size_t>(2 * j)], in[static_cast<std::size_t>(2 * j)], e, imag);
                return at(ports[0], in[0], e, imag);
            },
            "selector of " + std::to_string(inputs) + " inputs");
    }
}

// v in a fixed-point type of `fraction` fraction bits: rounded to nearest
// with ties away from zero, clamped to the type's range.
std::int64_t constantIn(double v, int fraction, const bench::Type& type) {
    // std::round takes ties away from zero whatever the current rounding mode. With two fraction
    // bits -1.125 scales to -4.5 and becomes -5, while 0.3 scales to 1.2 and becomes 1.
    const double scaled = std::round(std::ldexp(v, fraction));
    const double hi = type.isSigned ? std::ldexp(1.0, type.bits - 1) - 1 : std::ldexp(1.0, type.bits) - 1;
    const double lo = type.isSigned ? -std::ldexp(1.0, type.bits - 1) : 0;
    // The clamp has to come before the cast, since converting a double that does not fit into an
    // integer is undefined behaviour.
    return static_cast<std::int64_t>(std::min(std::max(scaled, lo), hi));
}

TEST_F(SelectPrims, ConstantsRepeatTheirValuesInTheOutputType) {
    // An empty im marks a real constant; otherwise im runs parallel to re, element by element.
    struct Case {
        std::string value;
        std::vector<double> re, im;
        int width;
    };
    const bench::Type type = bench::typeOf("sfix8_En2");
    // In sfix8_En2 the first row becomes 1, -5 and 127, as 100 scales to 400 and saturates. In the
    // last row the imaginary -40 scales to -160 and saturates at -128.
    const Case cases[] = {
        {"[0.3 -1.125 100]", {0.3, -1.125, 100}, {}, 3},
        {"2.75", {2.75}, {}, 1},
        {"[1+2i -0.5-40i]", {1, -0.5}, {2, -40}, 2},
    };
    for (const Case& c : cases) {
        const bool complex = !c.im.empty();
        expectBlock(
            Block{"Const", {}, 1, "0", "'sfix8_En2'", c.value}, {}, "sfix8_En2", c.width, complex,
            [&](const std::vector<Sample>&, int e, bool imag) {
                const std::vector<double>& v = imag ? c.im : c.re;
                return constantIn(v[static_cast<std::size_t>(e) % v.size()], 2, type);
            },
            "constant " + c.value, 1);
    }
}

// A boolean output (mode 3) holds 0 and 1: values round to nearest and clamp
// into that unsigned range, for both constant primitives.
TEST_F(SelectPrims, BooleanConstantsAreZeroOrOne) {
    // These must stay equal to the text given to the block below. The expected output is 1 0 1 1 0
    // 1 0: 2 clamps to 1, -1 clamps to 0, 0.6 rounds up and 0.4 rounds down.
    const std::vector<double> values{1, 0, 1, 2, -1, 0.6, 0.4};
    const bench::Type type = bench::typeOf("boolean");
    for (const char* primitive : {"Const", "ConstAlt"}) {
        expectBlock(
            Block{primitive, {}, 1, "3", "''", "[1 0 1 2 -1 0.6 0.4]"}, {}, "boolean", static_cast<int>(values.size()),
            false,
            [&](const std::vector<Sample>&, int e, bool) {
                return constantIn(values[static_cast<std::size_t>(e)], 0, type);
            },
            std::string(primitive) + " of booleans", 1);
    }
}

// A float precision's constants are its packed words: sign, biased
// exponent, fraction. -1.25, 0.5 and 3 are -1.01b * 2^0, 1b * 2^-1 and
// 1.1b * 2^1.
TEST_F(SelectPrims, ConstantsOfAFloatPrecisionAreItsPackedWords) {
    // The fraction of 1.25 is a quarter of the field: 0x100 of 2^10 and 0x8000 of 2^17. The
    // exponents are biased by 15 and by 127, so 0.5 stores 14 and 126.
    struct Case {
        const char* type;
        std::vector<std::int64_t> words;
    } cases[] = {
        {"float16_m10", {0x8000 | 15 << 10 | 0x100, 14 << 10, 16 << 10 | 0x200}},
        {"float26_m17", {0x2000000 | 127 << 17 | 0x8000, 126 << 17, 128 << 17 | 0x10000}},
    };
    for (const Case& c : cases) {
        Block block{"Const", {}, 1, "0", std::string("'") + c.type + "'", "[-1.25 0.5 3]"};
        block.outputElementBytes = 4;
        const Result r = run(block, {}, 1);
        // ASSERT leaves the test at a failed run, so the output is not indexed after an error.
        ASSERT_EQ(r.error, "") << c.type;
        EXPECT_EQ(r.outputs.at(0).at(0), Sample(c.words)) << c.type;
    }
}

TEST_F(SelectPrims, LookupTablesReadTheColumnOfTheElement) {
    // The same table twice: as the text the block parses, with semicolons between rows, and as
    // columns the reference can index by address.
    struct Case {
        std::string table;
        std::vector<std::vector<double>> columns;
        int width;
        bool complex;
    };
    // The second table is a single row, yet it counts as one column of six addresses that all
    // three elements share.
    const Case cases[] = {
        {"[1 5; 2 6; 3 7; 4 8]", {{1, 2, 3, 4}, {5, 6, 7, 8}}, 2, false},
        {"[9 -8 7 -6 5 -4]", {{9, -8, 7, -6, 5, -4}}, 3, false},
        {"[10; 20; -30]", {{10, 20, -30}}, 1, false},
    };
    const bench::Type type = bench::typeOf("sfix16_En1");
    for (const Case& c : cases) {
        const int depth = static_cast<int>(c.columns[0].size());
        const Port address{"int8", c.width};
        expectBlock(
            Block{"LUT", {address}, 1, "0", "'sfix16_En1'", c.table}, {selects(address, -1, depth)}, "sfix16_En1",
            c.width, false,
            [&](const std::vector<Sample>& in, int e, bool) {
                const std::int64_t a = at(address, in[0], e, false);
                // The word is returned as it stands; passing it through constantIn would clamp it
                // to the 16-bit range.
                if (a < 0 || a >= depth) return kOutsideTable;
                // Element e reads column e modulo the number of columns. In the first table
                // element 1 at address 2 reads 7, which is the raw word 14 with one fraction bit.
                const std::vector<double>& column = c.columns[static_cast<std::size_t>(e) % c.columns.size()];
                return constantIn(column[static_cast<std::size_t>(a)], 1, type);
            },
            "table " + c.table);
    }
}

}  // namespace
