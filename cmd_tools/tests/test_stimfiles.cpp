// The stimulus and response files as the program writes them, read back:
// their names and line layouts, and every expected value recomputed here
// with MPFR from the stimulus it belongs to and packed through the host's
// binary16.
#include <mpfr.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support.h"

namespace {

using Lines = std::vector<std::vector<std::string>>;

// The binary16 image of a value of 11 bits within the format, as the host
// packs it; NaN as the canonical pattern.
std::string halfImage(mpfr_srcptr v) {
    std::uint16_t bits = 0x7C01;
    if (!mpfr_nan_p(v)) {
        const _Float16 h = static_cast<_Float16>(mpfr_get_d(v, MPFR_RNDN));
        std::memcpy(&bits, &h, 2);
    }
    std::string text;
    for (int k = 15; k >= 0; --k) text += (bits >> k) & 1 ? '1' : '0';
    return text;
}

// A result rounded at 11 bits in `mode`, brought into binary16 without
// subnormals: below 2^-14 a signed zero, from 2^16 up a signed infinity.
std::string halfResult(const std::function<void(mpfr_ptr, mpfr_rnd_t)>& f, mpfr_rnd_t mode) {
    simulation::MPFR r(11);
    f(r, mode);
    if (mpfr_regular_p(r)) {
        const long e = mpfr_get_exp(r) - 1;
        if (e < -14) mpfr_set_zero(r, mpfr_signbit(r) ? -1 : 1);
        if (e > 15) mpfr_set_inf(r, mpfr_signbit(r) ? -1 : 1);
    }
    return halfImage(r);
}

int latencyOf(const std::string& output) {
    const std::string key = "The pipeline depth of the block is ";
    return std::stoi(output.substr(output.find(key) + key.size()));
}

std::string bits(unsigned value, int width) {
    std::string text;
    for (int k = width - 1; k >= 0; --k) text += (value >> k) & 1 ? '1' : '0';
    return text;
}

// The files of a single-input core: the fill lines, one stimulus and one
// response line per vector with the channel counting, the flush lines; each
// response the image of f rounded down and up (or to nearest alone).
void checkUnaryFiles(const std::string& dir, const std::string& output, int vectors, bool faithful,
                     const std::function<void(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)>& f) {
    const int latency = latencyOf(output);
    const Lines in = agtest::columns(dir + "/core/core_xIn.stm");
    const Lines out = agtest::columns(dir + "/core/core_xOut.stm");
    ASSERT_EQ(static_cast<size_t>(vectors + latency), in.size());
    ASSERT_EQ(static_cast<size_t>(vectors + latency), out.size());
    const size_t columns = faithful ? 2 : 1;
    for (int k = 0; k < latency; ++k) {
        EXPECT_EQ(2 + columns, out[static_cast<size_t>(k)].size());
        EXPECT_EQ("0", out[static_cast<size_t>(k)][0]);
        EXPECT_EQ("00000000", out[static_cast<size_t>(k)][1]);
        EXPECT_EQ(std::string(16, '-'), out[static_cast<size_t>(k)][2]);
        EXPECT_EQ((std::vector<std::string>{"0", "00000001", std::string(16, '0')}),
                  in[static_cast<size_t>(vectors + k)]);
    }
    simulation::MPFR x(11);
    for (int n = 0; n < vectors; ++n) {
        const std::vector<std::string>& stimulus = in[static_cast<size_t>(n)];
        const std::vector<std::string>& response = out[static_cast<size_t>(n + latency)];
        ASSERT_EQ(3u, stimulus.size()) << n;
        ASSERT_EQ(2 + columns, response.size()) << n;
        EXPECT_EQ("1", stimulus[0]);
        EXPECT_EQ(bits(static_cast<unsigned>(n % 256), 8), stimulus[1]) << n;
        EXPECT_EQ(stimulus[0], response[0]);
        EXPECT_EQ(stimulus[1], response[1]);
        agtest::ieeeValue(x, stimulus[2], 5, 10);
        const auto of = [&](mpfr_ptr r, mpfr_rnd_t mode) { f(r, x, mode); };
        if (faithful) {
            EXPECT_EQ(halfResult(of, MPFR_RNDD), response[2]) << "stimulus " << stimulus[2];
            EXPECT_EQ(halfResult(of, MPFR_RNDU), response[3]) << "stimulus " << stimulus[2];
        } else {
            EXPECT_EQ(halfResult(of, MPFR_RNDN), response[2]) << "stimulus " << stimulus[2];
        }
    }
}

const auto kSqrt = [](mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t mode) { mpfr_sqrt(r, x, mode); };

// Every binary16 encoding once, and every expected root.
TEST(StimulusFiles, ExhaustiveSquareRootRecomputed) {
    testsupport::TempDir dir;
    const testsupport::CommandResult run =
        agtest::arithgen(dir.path(), "-name core -testbench 1 -exhaustiveTests FPSqrt 5 10");
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("\n Should generate at least 65536 test vectors \n"));
    EXPECT_NE(std::string::npos, run.output.find("\n Finished generating testbench having 65536 test cases \n"));
    checkUnaryFiles(dir.path(), run.output, 65536, true, kSqrt);
    // Every image appears once, but the 2048 encodings of exponent field 0
    // (subnormals are off) all give -0 and the 2046 NaN encodings one NaN.
    std::set<std::string> images;
    const Lines in = agtest::columns(dir.file("core/core_xIn.stm"));
    for (size_t n = 0; n < 65536; ++n) images.insert(in[n][2]);
    EXPECT_EQ(65536u - 2048u + 1u - 2046u + 1u, images.size());
}

TEST(StimulusFiles, CorrectlyRoundedRandomAndSpecialVectors) {
    testsupport::TempDir dir;
    const testsupport::CommandResult run = agtest::arithgen(
        dir.path(),
        "-name core -correctRounding -testbench 300 -randomTests -specialCaseTests -handTesting FPSqrt 5 10");
    ASSERT_EQ(0, run.status) << run.output;
    checkUnaryFiles(dir.path(), run.output, 300 + 13 + 1, false, kSqrt);
}

TEST(StimulusFiles, DividerResponsesRecomputed) {
    testsupport::TempDir dir;
    const testsupport::CommandResult run =
        agtest::arithgen(dir.path(), "-name core -error 2 -testbench 500 -randomTests -specialCaseTests FPDiv 5 10 0");
    ASSERT_EQ(0, run.status) << run.output;
    const int latency = latencyOf(run.output);
    const Lines in = agtest::columns(dir.file("core/core_xIn.stm"));
    const Lines out = agtest::columns(dir.file("core/core_xOut.stm"));
    ASSERT_EQ(static_cast<size_t>(500 + 169 + latency), in.size());
    simulation::MPFR a(11), b(11);
    for (size_t n = 0; n < in.size() - static_cast<size_t>(latency); ++n) {
        const auto& response = out[n + static_cast<size_t>(latency)];
        ASSERT_EQ(6u, response.size());  // two pairs: rounded down and up, then a step wider
        agtest::ieeeValue(a, in[n][2], 5, 10);
        agtest::ieeeValue(b, in[n][3], 5, 10);
        const auto quotient = [&](mpfr_ptr r, mpfr_rnd_t mode) { mpfr_div(r, a, b, mode); };
        EXPECT_EQ(halfResult(quotient, MPFR_RNDD), response[2]) << in[n][2] << " / " << in[n][3];
        EXPECT_EQ(halfResult(quotient, MPFR_RNDU), response[3]) << in[n][2] << " / " << in[n][3];
    }
}

TEST(StimulusFiles, ColumnLayoutsAndEncodings) {
    struct Case {
        const char* options;
        std::function<void(const Lines& in, const Lines& out)> check;
    } cases[] = {
        // No valid and channel: the data columns alone.
        {"-noChanValid",
         [](const Lines& in, const Lines& out) {
             EXPECT_EQ(1u, in[0].size());
             EXPECT_EQ(2u, out.back().size());
         }},
        // Hexadecimal narrow columns and octal port columns.
        {"-testOutputType 1",
         [](const Lines& in, const Lines&) {
             EXPECT_EQ("00000001", in[0][0]);
             EXPECT_EQ("0000001F", in[31][1]);
             EXPECT_EQ(std::string::npos, in[0][2].find_first_not_of("01234567"));
         }},
        // Binary asked for, as without the option.
        {"-testOutputType 0",
         [](const Lines& in, const Lines&) {
             EXPECT_EQ("1", in[0][0]);
             EXPECT_EQ("00011111", in[31][1]);
             EXPECT_EQ(16u, in[0][2].size());
         }},
        // With a global enable the stimulus lines end in the enable bit.
        {"-enable",
         [](const Lines& in, const Lines& out) {
             EXPECT_EQ(4u, in[0].size());
             EXPECT_TRUE(in[0][3] == "0" || in[0][3] == "1");
             EXPECT_EQ(4u, out[0].size());
         }},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const testsupport::CommandResult run = agtest::arithgen(
            dir.path(), std::string("-name core -testbench 40 -randomTests ") + c.options + " FPSqrt 5 10");
        ASSERT_EQ(0, run.status) << c.options << "\n" << run.output;
        SCOPED_TRACE(c.options);
        c.check(agtest::columns(dir.file("core/core_xIn.stm")), agtest::columns(dir.file("core/core_xOut.stm")));
    }
}

// Channels count the vectors modulo 256.
TEST(StimulusFiles, ChannelsWrapAfter255) {
    testsupport::TempDir dir;
    ASSERT_EQ(0, agtest::arithgen(dir.path(), "-name core -testbench 300 -randomTests FPSqrt 5 10").status);
    const Lines in = agtest::columns(dir.file("core/core_xIn.stm"));
    EXPECT_EQ("11111111", in[255][1]);
    EXPECT_EQ("00000000", in[256][1]);
}

// Each output port of its own latency gets its own response file.
TEST(StimulusFiles, ResponseFilePerOutputPort) {
    testsupport::TempDir dir;
    const testsupport::CommandResult run =
        agtest::arithgen(dir.path(), "-name core -splitOutputPorts -testbench 30 -randomTests FPFusedAddSub 5 10");
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Enhanced latency reporting mechanism: \n latency port 0 is "));
    EXPECT_NE(std::string::npos, run.output.find(" latency port 1 is "));
    for (const char* f : {"core_xIn.stm", "core_xOut0.stm", "core_xOut1.stm"})
        EXPECT_FALSE(agtest::columns(dir.file(std::string("core/") + f)).empty()) << f;
    EXPECT_TRUE(agtest::columns(dir.file("core/core_xOut.stm")).empty());
}

}  // namespace
