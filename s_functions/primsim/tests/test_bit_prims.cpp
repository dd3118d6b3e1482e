// The bit-level primitives through the harness on random stored integers,
// scalar and vector, against references written from each primitive's
// definition: bitwise logic on unbounded two's-complement integers (inputs
// at a common binary point), the reductions, not, bit reverse, bit combine,
// bit extract and choose bits; then the output's stored integer.
#include "prim_bench.h"

#include <functional>

namespace {

using bench::at;
using bench::Block;
using bench::Port;
using bench::Sample;
using bench::Stream;

// Fraction length of a bench type name ("..._En4" is 4).
int fractionOf(const std::string& name) {
    // Integer and boolean names have no "_En" part and count as fraction length 0. The offset of 3
    // skips the marker itself, so "sfix10_En3" is parsed from "3".
    const auto at = name.find("_En");
    return at == std::string::npos ? 0 : std::stoi(name.substr(at + 3));
}

// Keeps the w least significant bits as a non-negative number: lowBits(-1, 6) is 63. From w = 63
// on, x is returned unchanged, because the mask could not be formed in a signed 64-bit integer
// without overflow.
std::int64_t lowBits(std::int64_t x, int w) { return w >= 63 ? x : x & ((std::int64_t(1) << w) - 1); }

class BitPrims : public bench::PrimBench {
protected:
    // Fills in the arguments the tests here share, so a test gives only the block, the shape of
    // its output and a reference. The reference is asked for one element at a time, its last
    // argument choosing the real or the imaginary part.
    void expectBlock(const Block& block, const std::string& outType, int width, bool complexOut,
                     const ElementReference& reference, const std::string& label) {
        expectElementwise(block, {}, outType, width, complexOut, reference, label, 12, random);
    }

    // The seed is fixed, and googletest builds a new fixture for each test, so a test draws the
    // same types and values whether it runs alone or with the others.
    std::mt19937_64 random{56};
};

TEST_F(BitPrims, LogicCombinesInputsAtOneBinaryPoint) {
    struct Op {
        const char* primitive;
        std::function<std::int64_t(std::int64_t, std::int64_t)> combine;
        bool inverted;
    };
    // An inverted primitive is listed with the plain operation of its counterpart; the reference
    // complements once, after all inputs are combined. Nand of three inputs is therefore the
    // complement of a & b & c, not a nand of a nand.
    const Op ops[] = {
        {"And", [](std::int64_t a, std::int64_t b) { return a & b; }, false},
        {"Nand", [](std::int64_t a, std::int64_t b) { return a & b; }, true},
        {"Or", [](std::int64_t a, std::int64_t b) { return a | b; }, false},
        {"Nor", [](std::int64_t a, std::int64_t b) { return a | b; }, true},
        {"Xor", [](std::int64_t a, std::int64_t b) { return a ^ b; }, false},
        {"Xnor", [](std::int64_t a, std::int64_t b) { return a ^ b; }, true},
    };
    const char* inTypes[] = {"int8", "uint8", "sfix10_En3", "ufix6_En1", "boolean", "ufix4"};
    const char* outTypes[] = {"ufix6", "sfix7", "boolean", "int16"};
    for (const Op& op : ops)
        for (int trial = 0; trial < 4; ++trial) {
            // The four trials pair two and three inputs with scalar and three-element ports, each
            // pairing once.
            const int inputs = 2 + trial % 2;
            const int width = trial < 2 ? 1 : 3;
            std::vector<Port> ports;
            // In the vector trials the second input stays scalar, so one scalar operand is
            // combined with every element of the others.
            for (int k = 0; k < inputs; ++k)
                ports.push_back({inTypes[random() % 6], (k == 1 && width > 1) ? 1 : width});
            const std::string outType = outTypes[random() % 4];
            const bench::Type out = bench::typeOf(outType);
            // The common binary point is the longest fraction among the inputs, so alignment only
            // ever scales up and loses no bits.
            int common = 0;
            for (const Port& p : ports) common = std::max(common, fractionOf(p.type));
            const bool mask = !out.isSigned;
            Block block{op.primitive, ports, 1, "0", "'" + outType + "'"};
            expectBlock(
                block, outType, width, false,
                [&](const std::vector<Sample>& in, int e, bool) {
                    // Multiplying by a power of two moves the binary point and is also defined for
                    // negative values. Beside an sfix10_En3 input, an int8 value of 5 becomes 5 *
                    // 8 = 40.
                    auto aligned = [&](std::size_t k) {
                        return at(ports[k], in[k], e) * (std::int64_t(1) << (common - fractionOf(ports[k].type)));
                    };
                    std::int64_t x = aligned(0);
                    for (std::size_t k = 1; k < ports.size(); ++k) x = op.combine(x, aligned(k));
                    // For an unsigned output the mask comes before the complement, so the inverted
                    // result is the complement of a non-negative number: into ufix6, a combined
                    // value of 5 gives -6. A signed output skips the mask and keeps the sign bits
                    // of the combination.
                    if (mask) x = lowBits(x, out.bits);
                    return op.inverted ? ~x : x;
                },
                std::string(op.primitive) + " trial " + std::to_string(trial) + " into " + outType);
        }
}

TEST_F(BitPrims, ReductionsNotAndBitReverseOfOneInput) {
    struct Op {
        const char* primitive;
        // The value of input x of type t into an output of w bits.
        std::function<std::int64_t(std::int64_t, const bench::Type&, int)> value;
    };
    // Counts ones within the word only, so the sign extension of a negative value does not enter:
    // -1 as int8 has eight ones and parity 0, while 7 as ufix3 has three and parity 1. At least
    // bit 0 is looked at.
    auto parity = [](std::int64_t x, int w) {
        int ones = 0;
        for (int i = 0; i < std::max(w, 1); ++i) ones += (x >> i) & 1;
        return ones % 2;
    };
    // A boolean 1 is all ones of its one bit.
    auto allOnes = [](std::int64_t x, const bench::Type& t) {
        // A signed word of all ones reads as -1, whatever its width; an unsigned one reads as its
        // largest value, 7 for ufix3 or 255 for uint8.
        return t.isSigned ? x == -1 : x == (std::int64_t(1) << t.bits) - 1;
    };
    // The reductions judge the input by its own type t; only the bit reverse uses the output width
    // w. Not returns the plain complement, which is negative for a non-negative x.
    const Op ops[] = {
        {"And", [&](std::int64_t x, const bench::Type& t, int) { return std::int64_t(allOnes(x, t)); }},
        {"Nand", [&](std::int64_t x, const bench::Type& t, int) { return std::int64_t(!allOnes(x, t)); }},
        {"Or", [](std::int64_t x, const bench::Type&, int) { return std::int64_t(x != 0); }},
        {"Nor", [](std::int64_t x, const bench::Type&, int) { return std::int64_t(x == 0); }},
        {"Xor", [&](std::int64_t x, const bench::Type& t, int) { return std::int64_t(parity(x, t.bits)); }},
        {"Xnor", [&](std::int64_t x, const bench::Type& t, int) { return std::int64_t(1 - parity(x, t.bits)); }},
        {"Not", [](std::int64_t x, const bench::Type&, int) { return ~x; }},
        {"BitReverse",
         [](std::int64_t x, const bench::Type&, int w) {
             // Bit i moves to bit w - 1 - i. With w = 3, the value 6 (110) sets bits 1 and 0 and
             // gives 3 (011). Since only w bits are read, a negative input contributes just its
             // word.
             std::int64_t r = 0;
             for (int i = 0; i < w; ++i)
                 if ((x >> i) & 1) r |= std::int64_t(1) << (w - 1 - i);
             return r;
         }},
    };
    const char* inTypes[] = {"int8", "uint8", "sfix5_En2", "ufix3", "boolean"};
    for (const Op& op : ops)
        for (int trial = 0; trial < 4; ++trial) {
            const Port in{inTypes[random() % 5], trial % 2 ? 4 : 1};
            const bench::Type t = bench::typeOf(in.type);
            // This choice by name sets both the expected output type and the parameters the block
            // is given, so a further primitive that keeps its input's word must be added here too.
            const bool reduction = std::string(op.primitive) != "Not" && std::string(op.primitive) != "BitReverse";
            // Not and bit reverse keep the input's word, unsigned.
            const int f = fractionOf(in.type);
            // Only signedness is dropped, the fraction stays: sfix5_En2 becomes ufix5_En2 and int8
            // becomes ufix8. Boolean keeps its own name.
            const std::string kept = t.name == "boolean"
                                         ? "boolean"
                                         : "ufix" + std::to_string(t.bits) + (f ? "_En" + std::to_string(f) : "");
            const std::string outType = reduction ? "boolean" : kept;
            const int w = bench::typeOf(outType).bits;
            expectBlock(
                Block{op.primitive, {in}, 1, reduction ? "0" : "4", reduction ? "'boolean'" : "''"}, outType, in.width,
                false, [&](const std::vector<Sample>& x, int e, bool) { return op.value(at(in, x[0], e), t, w); },
                std::string(op.primitive) + " of " + in.type);
        }
}

// Fields from the least significant bits up: every field but the last
// keeps only its own bits, the last one its sign.
std::int64_t combined(const std::vector<std::int64_t>& values, const std::vector<int>& widths) {
    std::int64_t r = 0;
    int offset = 0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        // Without the mask, a negative inner field would set every bit above it and overwrite the
        // fields that follow; -1 of sfix4 must enter as 15. The last field has nothing above it,
        // so its sign may fill the rest.
        const std::int64_t field = k + 1 < values.size() ? lowBits(values[k], widths[k]) : values[k];
        // The shift is done unsigned because shifting a negative signed value left is not defined
        // in older C++ standards. Fields 3 and -2, each 4 bits wide, give 3 | -32 = -29.
        r |= static_cast<std::int64_t>(static_cast<std::uint64_t>(field) << offset);
        offset += widths[k];
    }
    return r;
}

TEST_F(BitPrims, BitCombineConcatenatesFieldsFromTheLowEnd) {
    const char* inTypes[] = {"ufix4", "sfix4", "sfix6_En2", "ufix3", "boolean"};
    // Even trials join several inputs and odd ones a single vector; trials 4 and 5 repeat one of
    // each with complex data.
    for (int trial = 0; trial < 6; ++trial) {
        const bool complex = trial >= 4;
        if (trial % 2 == 0) {
            // Several inputs, element by element.
            std::vector<Port> ports;
            // The widest type has 6 bits, so three fields take at most 18 bits and fit the sfix24
            // output; the sfix20 output of the other branch has room for them as well.
            for (int k = 0; k < 3; ++k) ports.push_back({inTypes[random() % 5], 2, complex});
            expectBlock(
                Block{"BitCombine", ports, 1, "0", "'sfix24'"}, "sfix24", 2, complex,
                [&](const std::vector<Sample>& in, int e, bool imag) {
                    // Values and widths are gathered in port order, which puts the first port in
                    // the lowest bits.
                    std::vector<std::int64_t> v;
                    std::vector<int> w;
                    for (std::size_t k = 0; k < ports.size(); ++k) {
                        v.push_back(at(ports[k], in[k], e, imag));
                        w.push_back(bench::typeOf(ports[k].type).bits);
                    }
                    return combined(v, w);
                },
                "three inputs, trial " + std::to_string(trial));
        } else {
            // The elements of one input into one word.
            const Port in{inTypes[random() % 5], 3, complex};
            expectBlock(
                Block{"BitCombine", {in}, 1, "0", "'sfix20'"}, "sfix20", 1, complex,
                [&](const std::vector<Sample>& x, int, bool imag) {
                    std::vector<std::int64_t> v;
                    // Element 0 lands in the lowest bits. The width list below has a fixed length
                    // of 3 and must stay as long as the port is wide.
                    for (int e = 0; e < in.width; ++e) v.push_back(at(in, x[0], e, imag));
                    return combined(v, std::vector<int>(3, bench::typeOf(in.type).bits));
                },
                "one vector input of " + in.type);
        }
    }
}

TEST_F(BitPrims, BitExtractAndChooseBitsTakeTheNamedBits) {
    for (int trial = 0; trial < 6; ++trial) {
        // Trials 2 and 5 are complex, which covers ufix12 and int16 once each.
        const bool complex = trial % 3 == 2;
        const Port in{trial % 2 ? "int16" : "ufix12", 1, complex};
        const int inBits = bench::typeOf(in.type).bits;
        // Positions, some counted from the top of the word.
        std::vector<int> positions;
        std::string array;
        for (int k = 0; k < 3; ++k) {
            // Leaving out the top four positions keeps a 4-bit field inside the word: for ufix12,
            // p runs from 0 to 7, and a field at 7 ends at bit 10. Positions may repeat.
            const int p = static_cast<int>(random() % static_cast<unsigned>(inBits - 4));
            // Only the middle position is written from the top: bit 7 of a 12-bit word is passed
            // to the block as -5. The references below use the plain position p.
            const int written = k == 1 ? p - inBits : p;
            positions.push_back(p);
            array += (k ? " " : "") + std::to_string(written);
        }
        const std::string outType = trial % 2 ? "sfix4" : "ufix4";
        const bench::Type out = bench::typeOf(outType);
        expectBlock(
            Block{"BitExtract", {in}, 1, "0", "'" + outType + "'", "[" + array + "]"}, outType, 3, complex,
            [&](const std::vector<Sample>& x, int e, bool imag) {
                // Each output element has its own start position, while the input is one scalar,
                // hence element 0 of x and position e.
                const std::int64_t t = at(in, x[0], 0, imag) >> positions[static_cast<std::size_t>(e)];
                return bench::stored(t, out);
            },
            "bit extract of " + in.type + " at " + array);
        expectBlock(
            Block{"ChooseBits", {in}, 1, "0", "'ufix3'", "[" + array + "]"}, "ufix3", 1, complex,
            [&](const std::vector<Sample>& x, int, bool imag) {
                // The first position named gives the lowest output bit. With positions 7, 2 and 0,
                // the word 129 has bits 7 and 0 set and yields 1 + 4 = 5.
                std::int64_t r = 0;
                for (std::size_t j = 0; j < positions.size(); ++j)
                    r |= ((at(in, x[0], 0, imag) >> positions[j]) & 1) << j;
                return r;
            },
            "choose bits of " + in.type + " at " + array);
    }
}

}  // namespace
