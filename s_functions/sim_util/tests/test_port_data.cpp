// Port data conversion through a probe S-function in models the harness
// runs: every storage category at every width from 1 to 2080 bits, the
// floats, complex ports and the error paths. Expected values come from the
// stored integers the sources were given and from images built with GMP's
// mpz_export (and memcpy for the floats); the recorded input images are read
// back with mpz_import.
#include "harness_fixture.h"

#include <sfuncbase/params.h>

#include <testsupport/gmp.h>
#include <testsupport/random.h>

#include <gmpxx.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// One port type and the stored integers (or float bit patterns) its
// source gives.
struct TypeCase {
    std::string type;
    // Passed on as the source's TypeBytes parameter, which is left out of the model text when this
    // is 0.
    int typeBytes = 0;  // a custom type the source registers, 0 otherwise
    int width = 0;      // bits of the type
    bool isSigned = false;
    // Includes padding: a 33-bit type takes 8 bytes in two 32-bit words.
    int elementBytes = 0;  // bytes of one element in the signal
    // As the probe prints it: 0 for fixed point and booleans, 1 for single, 2 for double, 3 for
    // the custom float precisions.
    int kind = 0;          // the wide value's port kind
    std::vector<mpz_class> values;
};

// v in two's complement over `bytes` bytes, least significant first.
Bytes imageOf(const mpz_class& v, int bytes) {
    mpz_class word;
    // The floor remainder is never negative, which matters because mpz_export ignores the sign.
    // For -3 in one byte the word is 253, the byte 0xFD.
    mpz_fdiv_r_2exp(word.get_mpz_t(), v.get_mpz_t(), 8 * static_cast<mp_bitcnt_t>(bytes));
    // Zero-filled because mpz_export writes only the bytes the number needs, and none for zero.
    Bytes image(static_cast<size_t>(bytes), 0);
    mpz_export(image.data(), nullptr, -1, 1, 0, 0, word.get_mpz_t());
    return image;
}

// The integer an image holds at `width` bits.
mpz_class integerOf(const unsigned char* image, int bytes, int width, bool isSigned) {
    mpz_class v;
    mpz_import(v.get_mpz_t(), static_cast<size_t>(bytes), -1, 1, 0, 0, image);
    // Drops the padding or sign extension above the type's width.
    mpz_fdiv_r_2exp(v.get_mpz_t(), v.get_mpz_t(), static_cast<mp_bitcnt_t>(width));
    // A set top bit means a negative number: at width 4 the bits 1101 read as 13, and 13 - 16
    // gives -3.
    if (isSigned && mpz_tstbit(v.get_mpz_t(), static_cast<mp_bitcnt_t>(width - 1))) v -= mpz_class(1) << width;
    return v;
}

std::string hexOf(const mpz_class& v) { return testsupport::hexOf(v.get_mpz_t()); }

class PortData : public Harness {
protected:
    // Source -> probe -> recorder per case, and a recorder of each source;
    // one step. Every other case adds `multiple` times 2^width to its
    // values before they are written back.
    void runCases(const std::vector<TypeCase>& cases, slhost::Options options = {}, long multiple = 3) {
        std::ostringstream text;
        text << "model top FixedStep=1 StopTime=0\n";
        for (size_t k = 0; k < cases.size(); ++k) {
            const TypeCase& c = cases[k];
            // Each case becomes a chain of its own, numbered by its index, and the values are
            // written in decimal so that no width limit applies.
            text << "block top/S" << k << " Stimulus OutType='" << c.type << "' Dims=[" << c.values.size()
                 << "] Stored={";
            for (size_t j = 0; j < c.values.size(); ++j) text << (j ? "," : "") << "'" << c.values[j].get_str() << "'";
            text << "}";
            if (c.typeBytes) text << " TypeBytes=" << c.typeBytes;
            // Even cases pass 0 and go through unchanged; odd ones pass `multiple`, which pushes
            // fixed-point values out of the port's range before the write.
            text << "\nblock top/P" << k << " S-Function FunctionName='convprobe' Parameters={"
                 << (k % 2 ? multiple : 0) << ",0}\n";
            text << "block top/I" << k << " Recorder\nblock top/O" << k << " Recorder\n";
            text << "line top/S" << k << ":1 -> top/P" << k << ":1\nline top/S" << k << ":1 -> top/I" << k << ":1\n";
            text << "line top/P" << k << ":1 -> top/O" << k << ":1\n";
        }
        // A test may call this several times, and the names P0, P1 and so on repeat in each model.
        // Lines printed by earlier models are therefore skipped.
        const size_t printedBefore = lines("top/P").size();
        auto m = model(text.str(), options);
        m->run();
        const std::vector<std::string> printed = lines("top/P");
        std::map<std::string, std::string> read;  // "top/Pk in j" -> the rest of the line
        for (size_t i = printedBefore; i < printed.size(); ++i) {
            const std::string& line = printed[i];
            // The search starts at the index after " in " and stops at the space behind it.
            // "top/P3 in 2 0 7f" splits into the key "top/P3 in 2" and the rest "0 7f", the kind
            // and the hexadecimal value.
            const size_t at = line.find(' ', line.find(" in ") + 4);
            read[line.substr(0, at)] = line.substr(at + 1);
        }
        for (size_t k = 0; k < cases.size(); ++k) check(*m, cases[k], k, read);
    }

    void check(const slhost::Model& m, const TypeCase& c, size_t k, std::map<std::string, std::string>& read) {
        SCOPED_TRACE(c.type);
        const std::string id = std::to_string(k);
        // One step was run, so each recorder holds a single entry. The assertion also guards the
        // [0] below.
        ASSERT_EQ(m.recorded("top/I" + id).size(), 1u);
        ASSERT_EQ(m.recorded("top/O" + id).size(), 1u);
        const Bytes& input = m.recorded("top/I" + id)[0].raw;
        Bytes expected;
        for (size_t j = 0; j < c.values.size(); ++j) {
            // The expected image is built from the stored integers alone, independently of the
            // code under test.
            const Bytes e = imageOf(c.values[j], c.elementBytes);
            expected.insert(expected.end(), e.begin(), e.end());
            // The source's image holds the value, and the probe read it.
            ASSERT_EQ(integerOf(input.data() + j * c.elementBytes, c.elementBytes, c.width, c.isSigned), c.values[j]);
            // A line the probe did not print reads as an empty string here and fails the
            // comparison.
            EXPECT_EQ(read["top/P" + id + " in " + std::to_string(j)],
                      std::to_string(c.kind) + " " + hexOf(c.values[j]))
                << "element " << j;
        }
        EXPECT_EQ(input, expected);
        // Written back, cut to the width when the probe made it wider.
        EXPECT_EQ(m.recorded("top/O" + id)[0].raw, expected);
    }

    // Four values of a fixed-point type: edges and random ones.
    std::vector<mpz_class> fixedValues(int width, bool isSigned) {
        std::vector<mpz_class> v;
        for (int j = 0; j < 4; ++j) {
            testsupport::Mpz r;
            random.signedOperand(r, static_cast<unsigned>(width));
            mpz_class x(r.value);
            // The generator gives signed numbers; a negative one is moved into the unsigned range
            // with the same bits, so -1 at width 8 becomes 255.
            if (!isSigned && x < 0) x += mpz_class(1) << width;
            v.push_back(x);
        }
        return v;
    }

    // `kind` stays 0, for fixed point; the float test overrides it afterwards.
    TypeCase fixedCase(std::string type, int typeBytes, int width, bool isSigned, int elementBytes) {
        TypeCase c;
        c.type = std::move(type);
        c.typeBytes = typeBytes;
        c.width = width;
        c.isSigned = isSigned;
        c.elementBytes = elementBytes;
        c.values = fixedValues(width, isSigned);
        return c;
    }

    // Simulink's name of a fixed-point type without fraction bits.
    static std::string fixedName(bool isSigned, int w) {
        // These widths have built-in integer types with names of their own. The others, 64
        // included, use the sfix and ufix names.
        if (w == 8 || w == 16 || w == 32) return std::string(isSigned ? "int" : "uint") + std::to_string(w);
        return std::string(isSigned ? "s" : "u") + "fix" + std::to_string(w);
    }

    // Runs the cases in models of at most 64 blocks each.
    void runInGroups(const std::vector<TypeCase>& all, slhost::Options options = {}) {
        // The last group takes what is left, so the end is capped at the size of the list.
        for (size_t at = 0; at < all.size(); at += 64)
            runCases(std::vector<TypeCase>(all.begin() + at, all.begin() + std::min(all.size(), at + 64)), options);
    }

    // A fixed seed gives the same operands in each run, so a failure can be repeated.
    testsupport::RandomOperands random{20260503};
};

TEST_F(PortData, IntegerContainersUpTo32Bits) {
    std::vector<TypeCase> cases;
    // The element is the smallest of 1, 2 or 4 bytes that holds the width: 8 bits take one byte, 9
    // take two and 17 take four.
    for (int w = 1; w <= 32; ++w)
        for (bool s : {false, true}) cases.push_back(fixedCase(fixedName(s, w), 0, w, s, w <= 8 ? 1 : w <= 16 ? 2 : 4));
    // The binary point plays no part.
    cases.push_back(fixedCase("sfix16_En15", 0, 16, true, 2));
    // Scaled types are expected to give the same stored integers and container sizes as unscaled
    // ones.
    cases.push_back(fixedCase("ufix12_E3", 0, 12, false, 2));
    runInGroups(cases);
}

TEST_F(PortData, MultiwordAndSingleWordContainers) {
    std::vector<TypeCase> multiword, singleWord;
    for (int w = 33; w <= 128; ++w)
        for (bool s : {false, true}) {
            // Rounded up to whole 32-bit words: 33 bits take 8 bytes and 65 bits take 12.
            multiword.push_back(fixedCase(fixedName(s, w), 0, w, s, (w + 31) / 32 * 4));
            // Up to 64 bits the same types are tested again in a single 8-byte word, under the
            // storage option set below.
            if (w <= 64) singleWord.push_back(fixedCase(fixedName(s, w), 0, w, s, 8));
        }
    runInGroups(multiword);
    slhost::Options options;
    options.wideStorage = slhost::WideStorage::SingleWord;
    runInGroups(singleWord, options);
}

TEST_F(PortData, WideTypesOfEveryWidthTo2080Bits) {
    std::vector<TypeCase> cases;
    for (int w = 129; w <= 2080; ++w)
        for (bool s : {false, true}) {
            // From 20 bytes at 129 bits to 260 bytes at 2080 bits. The size serves both as the
            // registered type size and as the element size.
            const int bytes = (w + 31) / 32 * 4;
            // The last argument cycles through 0 to 6, and the expected integers and images do not
            // depend on it.
            cases.push_back(fixedCase(setWideTypeName(s, w, w % 7), bytes, w, s, bytes));
        }
    runInGroups(cases);
}

TEST_F(PortData, FloatPrecisionsAreBitPatterns) {
    struct Precision {
        const char* name;
        int width;
    };
    const Precision precisions[] = {{"float16_m10", 16}, {"float26_m17", 26},  {"float32_m23", 32},
                                    {"float35_m26", 35}, {"float46_m35", 46},  {"float55_m44", 55},
                                    {"float64_m52", 64}, {"floatSilver", 1024}};
    std::vector<TypeCase> cases;
    for (const Precision& p : precisions) {
        // The values are random unsigned integers of the full width, not chosen numbers, so the
        // patterns may be any float encoding. They have to pass through bit for bit. A 26-bit
        // precision takes 4 bytes, a 35-bit one 8.
        TypeCase c = fixedCase(p.name, (p.width + 31) / 32 * 4, p.width, false, (p.width + 31) / 32 * 4);
        c.kind = 3;
        cases.push_back(c);
    }
    runCases(cases);
}

TEST_F(PortData, SingleAndDoubleAreTheirMemoryImages) {
    // Both lists end in a subnormal number, which would turn into zero if the conversion flushed
    // such values.
    const float singles[] = {1.0f, -0.5f, 3.0e38f, 1.0e-40f};
    const double doubles[] = {1.0, -2.5, 1.0e300, -4.9e-324};
    std::ostringstream text;
    text << "model top FixedStep=1 StopTime=0\n"
         << "block top/A Stimulus OutType='single' Dims=[4] Values=[";
    // 17 significant digits are enough for a double to survive the trip through the model text
    // unchanged.
    text.precision(17);
    for (float f : singles) text << " " << static_cast<double>(f);
    text << "]\nblock top/B Stimulus OutType='double' Dims=[4] Values=[";
    for (double d : doubles) text << " " << d;
    text << "]\n";
    for (const char* p : {"A", "B"})
        text << "block top/P" << p << " S-Function FunctionName='convprobe' Parameters={0,0}\nblock top/R" << p
             << " Recorder\nline top/" << p << ":1 -> top/P" << p << ":1\nline top/P" << p << ":1 -> top/R" << p
             << ":1\n";
    auto m = model(text.str());
    m->run();
    std::vector<std::string> expected;
    for (int j = 0; j < 4; ++j) {
        std::uint32_t bits;
        // Copies the bits of the float; a cast would convert its value instead.
        std::memcpy(&bits, &singles[j], sizeof bits);
        expected.push_back("top/PA in " + std::to_string(j) + " 1 " + hexOf(mpz_class(bits)));
    }
    for (int j = 0; j < 4; ++j) {
        std::uint64_t bits;
        std::memcpy(&bits, &doubles[j], sizeof bits);
        // Goes through decimal text because mpz_class takes integers up to unsigned long, which
        // has 32 bits on some platforms.
        expected.push_back("top/PB in " + std::to_string(j) + " 2 " + hexOf(mpz_class(std::to_string(bits))));
    }
    // Compares the whole list, so the number of lines and their order, A's probe before B's, are
    // checked too.
    EXPECT_EQ(lines("top/P"), expected);
    // 1.0f is the integer 1065353216.
    EXPECT_EQ(expected[0], "top/PA in 0 1 " + hexOf(mpz_class(1065353216)));
    // The comparison can be exact, as each float converts to double without rounding.
    EXPECT_EQ(values(*m, "top/RA")[0], std::vector<double>(std::begin(singles), std::end(singles)));
    EXPECT_EQ(values(*m, "top/RB")[0], std::vector<double>(std::begin(doubles), std::end(doubles)));
}

TEST_F(PortData, ComplexPortsAndBooleans) {
    auto m = model(
        "model top FixedStep=1 StopTime=0\n"
        "block top/C Stimulus OutType='int16' Dims=[3] Stored=[1+2i -3+4i 5-6i]\n"
        "block top/PC S-Function FunctionName='convprobe' Parameters={0,0}\n"
        "block top/RC Recorder\n"
        "block top/B Stimulus OutType='boolean' Dims=[2] Values=[0 1]\n"
        "block top/PB S-Function FunctionName='convprobe' Parameters={1,0}\n"
        "block top/RB Recorder\n"
        "line top/C:1 -> top/PC:1\nline top/PC:1 -> top/RC:1\n"
        "line top/B:1 -> top/PB:1\nline top/PB:1 -> top/RB:1\n");
    m->run();
    // A complex port gives two wide values per element, real part first: three elements fill the
    // indices 0 to 5. The hexadecimal digits keep the sign, as in -3.
    const std::vector<std::string> expected = {
        "top/PC in 0 0 1", "top/PC in 1 0 2",  "top/PC in 2 0 -3", "top/PC in 3 0 4",
        "top/PC in 4 0 5", "top/PC in 5 0 -6", "top/PB in 0 0 0",  "top/PB in 1 0 1",
    };
    EXPECT_EQ(lines("top/P"), expected);
    EXPECT_EQ(values(*m, "top/RC")[0], (std::vector<double>{1, 2, -3, 4, 5, -6}));
    // The boolean value 2 (0 + 2) is stored as 0 and 3 as 1: masked to 1 bit.
    EXPECT_EQ(values(*m, "top/RB")[0], (std::vector<double>{0, 1}));
}

TEST_F(PortData, TypeIdsBeyondAThousand) {
    slhost::Options options;
    // Custom types get large ids here, so code that assumed small ones, for example as a table
    // index, would show up.
    options.firstCustomTypeId = 5000;
    std::vector<TypeCase> cases = {fixedCase("sfix70_En3", 0, 70, true, 12), fixedCase("ufix5", 0, 5, false, 1),
                                   fixedCase(setWideTypeName(true, 300, 0), 40, 300, true, 40)};
    // The negative multiple makes the second case negative before the write: at width 5 the value
    // 5 becomes 5 - 64 = -59, whose low 5 bits are 5.
    runCases(cases, options, -2);
}

TEST_F(PortData, UnsupportedStorageAndAnEarlierError) {
    slhost::Options chunks;
    chunks.wideStorage = slhost::WideStorage::ChunkArray;
    auto m = model(
        "model top FixedStep=1 StopTime=0\n"
        "block top/S Stimulus OutType='sfix40' Stored=5\n"
        "block top/P S-Function FunctionName='convprobe' Parameters={0,0}\n"
        "block top/T Terminator\nline top/S:1 -> top/P:1\nline top/P:1 -> top/T:1\n",
        chunks);
    // The error comes from the input conversion. The probe returns as soon as it sees the status,
    // so it prints no value, as the next check confirms.
    EXPECT_EQ(errorOf([&] { m->run(); }), "top/P: This data type is not supported by this sfunction.");
    EXPECT_TRUE(lines("top/P in").empty());

    // The second parameter makes the probe set an error status itself and then call the writer.
    auto e = model(
        "model top FixedStep=1 StopTime=0\n"
        "block top/S Stimulus OutType='int8' Stored=-7\n"
        "block top/P S-Function FunctionName='convprobe' Parameters={0,1}\n"
        "block top/T Terminator\nline top/S:1 -> top/P:1\nline top/P:1 -> top/T:1\n");
    EXPECT_EQ(errorOf([&] { e->run(); }), "top/P: preset error");
    EXPECT_EQ(lines("top/P out"), std::vector<std::string>{"top/P out returned 0"});
    // The input is -7, so a zero here shows that the writer left the output untouched.
    EXPECT_EQ(*static_cast<const signed char*>(ssGetOutputPortSignal(e->simStruct("top/P"), 0)), 0);
}

}  // namespace
