// The accuracy evaluation on response files written here: the latency
// skip, the class and tolerance rules, don't-care tokens, and the refusal
// of malformed records.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <testsupport/ieee.h>
#include <testsupport/mpfr.h>

#include "support.h"

namespace {

std::string single(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    std::string text;
    for (int k = 31; k >= 0; --k) text += (b >> k) & 1 ? '1' : '0';
    return text;
}

std::string bitsOf(std::uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return single(f);
}

struct Evaluation {
    int status;
    std::string output, report;
};

// The core of `command` evaluated on the stimulus records of `inputs` (the
// images of one vector on each line) against `responses` (one image per
// line), after the latency's lines of `fill`.
Evaluation evaluateCore(const std::string& command, const std::vector<std::string>& inputs,
                        const std::vector<std::string>& responses, const std::string& fill,
                        const std::string& options) {
    testsupport::TempDir dir;
    const testsupport::CommandResult made = agtest::arithgen(dir.path(), "-noFileGenerate " + options + " " + command);
    const std::string key = "The pipeline depth of the block is ";
    const int latency = std::stoi(made.output.substr(made.output.find(key) + key.size()));
    std::string in, out;
    for (int k = 0; k < latency; ++k) out += fill + "\n";
    for (const std::string& images : inputs) in += " 1  " + std::string("00000000") + "  " + images + " \n";
    for (const std::string& r : responses) out += "1 00000000 " + r + "\n";
    testsupport::writeFile(dir.file("in.stm"), in);
    testsupport::writeFile(dir.file("out.sim"), out);
    const testsupport::CommandResult run =
        agtest::arithgen(dir.path(), "-noFileGenerate " + options + " -evaluateAccuracy in.stm out.sim " + command);
    return {run.status, run.output, agtest::report(run.output)};
}

// The square root at single precision evaluated on `stimuli` (one value per
// line) against `responses`.
Evaluation evaluate(const std::vector<float>& stimuli, const std::vector<std::string>& responses,
                    const std::string& fill = "1 00000000 " + std::string(32, '1'), const std::string& options = "") {
    std::vector<std::string> inputs;
    for (float x : stimuli) inputs.push_back(single(x));
    return evaluateCore("FPSqrt 8 23", inputs, responses, fill, options);
}

std::string failures(int values, int special) {
    return "@out 0 #failedValues " + std::to_string(values) + " times@\n@out 0 #failedSpecial " +
           std::to_string(special) + " times@\n@@end\n";
}

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

TEST(Accuracy, ExactResultsAfterTheLatency) {
    const Evaluation e = evaluate({4.0f, 0.25f, 9.0f}, {single(2.0f), single(0.5f), single(3.0f)});
    ASSERT_EQ(0, e.status) << e.output;
    EXPECT_EQ(
        "@@start\n@mpre out 0 0.000000e+00 0.000@\n@mnre out 0 0.000000e+00 0.000@\n"
        "@avgre out 0 0.000000e+00 0.000@\n@mpue out 0 0.000@\n@mnue out 0 0.000@\n@avgue out 0 0.000@\n" +
            failures(0, 0),
        e.report);
}

// A result is off when its relative error reaches the budget times 2^-23.
TEST(Accuracy, ToleranceOfOneUlp) {
    const float two = 2.0f;
    const Evaluation e = evaluate({4.0f, 4.0f}, {single(std::nextafter(two, 0.0f)), single(std::nextafter(two, 4.0f))});
    // 2 - 2^-23 is 2^-24 off relatively, 2 + 2^-22 2^-23; in ulps of 2,
    // 2^-22, half an ulp and one.
    EXPECT_EQ(
        "@@start\n@mpre out 0 5.960464e-08 0.500@\n@mnre out 0 -1.192093e-07 -1.000@\n"
        "@avgre out 0 8.940697e-08 0.750@\n@mpue out 0 0.500@\n@mnue out 0 -1.000@\n@avgue out 0 0.750@\n" +
            failures(1, 0),
        e.report);
}

// Just below a power of two an ulp of the exact value is twice its relative
// figure: sqrt(4 - 2^-22) = 2 - 2^-24 - ..., answered by 2 - 2^-22, is
// 3 2^-24 off, 1.5 ulps of 2^-23 and 0.75 relatively.
TEST(Accuracy, UlpsOfTheResultBesideTheRelativeError) {
    const Evaluation e = evaluate({std::nextafter(4.0f, 0.0f)}, {bitsOf(0x3FFFFFFE)});
    ASSERT_EQ(0, e.status) << e.output;
    EXPECT_NE(std::string::npos, e.report.find("@mpre out 0 8.940697e-08 0.750@\n")) << e.report;
    EXPECT_NE(std::string::npos, e.report.find("@mpue out 0 1.500@\n")) << e.report;
}

// The single-precision image of sqrt(x) rounded down, stepped `steps` ulps
// from there; the error of that result in ulps of sqrt(x)'s binade.
std::pair<std::string, double> steppedRoot(float x, int steps) {
    testsupport::Mpfr exact(200), result(24), error(200);
    mpfr_set_flt(exact, x, MPFR_RNDN);
    mpfr_sqrt(exact, exact, MPFR_RNDN);  // 200 bits hold the error
    mpfr_set(result, exact, MPFR_RNDD);
    for (int k = 0; k < std::abs(steps); ++k) steps < 0 ? mpfr_nextbelow(result) : mpfr_nextabove(result);
    mpfr_sub(error, exact, result, MPFR_RNDN);
    mpfr_mul_2si(error, error, 23 - (mpfr_get_exp(exact) - 1), MPFR_RNDN);
    return {single(mpfr_get_flt(result, MPFR_RNDN)), mpfr_get_d(error, MPFR_RNDN)};
}

// A budget bounds the error in units in the last place of each result,
// whatever the result's mantissa: sqrt(155711232) = 1.523 2^13, answered
// one ulp below its faithful result, is 1.007 ulps off (0.661 of 2^-23
// relatively) and fails a faithful budget; sqrt(4 - 2^-22) answered by 2,
// half an ulp and a little of the binade below 2 off (a quarter ulp
// relatively), fails correct rounding's.
TEST(Accuracy, BudgetsBoundTheErrorInUlpsOfTheResult) {
    const auto [faithful, faithfulError] = steppedRoot(155711232.0f, 0);
    const auto [below, belowError] = steppedRoot(155711232.0f, -1);
    const auto [nearest, nearestError] = steppedRoot(std::nextafter(4.0f, 0.0f), 0);
    const auto [up, upError] = steppedRoot(std::nextafter(4.0f, 0.0f), 1);
    ASSERT_EQ(single(2.0f), up);
    struct Case {
        float x;
        std::string response, options;
        double error;  // in ulps of the result
        int failed;
    } cases[] = {
        {155711232.0f, faithful, "", faithfulError, 0},
        {155711232.0f, below, "", belowError, 1},
        {std::nextafter(4.0f, 0.0f), nearest, "-correctRounding", nearestError, 0},
        {std::nextafter(4.0f, 0.0f), up, "-correctRounding", upError, 1},
    };
    for (const Case& c : cases) {
        const Evaluation e = evaluate({c.x}, {c.response}, "1 00000000 " + std::string(32, '1'), c.options);
        ASSERT_EQ(0, e.status) << e.output;
        char figure[64];
        std::snprintf(figure, sizeof figure, "@%s out 0 %.3f@\n", c.error < 0 ? "mnue" : "mpue", c.error);
        EXPECT_NE(std::string::npos, e.report.find(figure)) << c.x << " -> " << c.response << "\n" << e.report;
        EXPECT_TRUE(endsWith(e.report, failures(c.failed, 0))) << c.x << " -> " << c.response << "\n" << e.report;
    }
    char below3[16];
    std::snprintf(below3, sizeof below3, "%.3f", belowError);
    EXPECT_STREQ("1.007", below3);
}

// The half-precision image of a multiple of 2^-24 (a subnormal or a small
// normal number).
std::string half(int multiple) {
    testsupport::Mpfr v(16);
    mpfr_set_si_2exp(v, multiple, -24, MPFR_RNDN);
    testsupport::Mpz image;
    EXPECT_TRUE(testsupport::ieeePattern(image, v, {5, 10})) << multiple;
    std::string text;
    for (int k = 15; k >= 0; --k) text += mpz_tstbit(image, static_cast<mp_bitcnt_t>(k)) ? '1' : '0';
    return text;
}

// A correctly rounded core may be off by half an ulp, ties included, also
// below the normal range, where the error counts in the subnormals' last
// place: 1.5 2^-24 answered with either neighbour is within the budget,
// with 3 2^-24 beyond it. So is a normal tie, 1.5 (1 + 2^-10).
TEST(Accuracy, CorrectRoundingFailsOnlyBeyondHalfAnUlp) {
    const std::string a = half(3 << 9), b = half(1 << 14);                 // 1.5 2^-14 and 2^-10: 1.5 2^-24
    const std::string c = half(3 << 23), d = half((1 << 24) + (1 << 14));  // 1.5 and 1 + 2^-10
    struct Case {
        std::string inputs, response;
        int failed;
    } cases[] = {
        {a + "  " + b, half(2), 0},
        {a + "  " + b, half(1), 0},
        {a + "  " + b, half(3), 1},
        {c + "  " + d, half((3 << 23) + (1 << 15)), 0},
        {c + "  " + d, half((3 << 23) + (1 << 14)), 0},
    };
    for (const Case& k : cases) {
        const Evaluation e = evaluateCore("FPMul 5 10", {k.inputs}, {k.response}, "1 00000000 " + std::string(16, '1'),
                                          "-subnormals 1 -correctRounding");
        ASSERT_EQ(0, e.status) << e.output;
        EXPECT_TRUE(endsWith(e.report, failures(k.failed, 0))) << k.inputs << " -> " << k.response << "\n" << e.report;
    }
}

TEST(Accuracy, SpecialClassesAreComparedAsClasses) {
    // A NaN for 1.5, an infinity for 2, -0 for +0, "-" for 0 and for 3.
    const Evaluation e =
        evaluate({2.25f, 4.0f, 0.0f, 0.0f, 9.0f}, {bitsOf(0x7FC00000), bitsOf(0x7F800000), single(-0.0f), "-", "-"});
    ASSERT_EQ(0, e.status) << e.output;
    const size_t nan = e.output.find("out 0; soft out 1.500000; hard out ");
    ASSERT_NE(std::string::npos, nan) << e.output;
    EXPECT_NE(std::string::npos, e.output.substr(nan, 45).find("nan\n"));
    EXPECT_NE(std::string::npos, e.output.find("out 0; soft out 2.000000 (exp 2, max 128); hard out inf\n"));
    EXPECT_NE(std::string::npos, e.output.find("out 0; soft out 3.000000; hard out 0.000000\n"));
    EXPECT_TRUE(endsWith(e.report, failures(0, 3))) << e.report;
}

TEST(Accuracy, MalformedAndMissingRecordsAreRefused) {
    struct Case {
        std::vector<std::string> responses;
        std::string fill, message;
    } cases[] = {
        {{single(2.0f), "10x1", single(3.0f)}, "1 00000000 " + std::string(32, '0'), ": '10x1' is no base-2 value\n"},
        {{single(2.0f), "1" + single(2.0f), single(3.0f)},
         "1 00000000 " + std::string(32, '0'),
         "has 33 digits where its port has 32 bits: the file was written for another format\n"},
        // Leading zeros are no padding of a value: it has its port's width.
        {{single(2.0f), "0" + single(2.0f), single(3.0f)},
         "1 00000000 " + std::string(32, '0'),
         "has 33 digits where its port has 32 bits: the file was written for another format\n"},
        {{single(2.0f)}, "1 00000000 " + std::string(32, '0'), "Error: in sync files"},
        {{single(2.0f), single(2.0f), single(3.0f)},
         "1 111111111111111111111111111111111 0",
         "does not fit a header field\n"},
    };
    for (const Case& c : cases) {
        const Evaluation e = evaluate({4.0f, 4.0f, 9.0f}, c.responses, c.fill);
        EXPECT_EQ(255, e.status) << c.message;
        EXPECT_NE(std::string::npos, e.output.find(c.message)) << e.output;
        EXPECT_EQ("", e.report) << c.message;
    }
}

// The evaluation of FPSqrt 8 23 on files written as they stand.
struct RawRun {
    int latency;
    testsupport::CommandResult run;
};
RawRun evaluateRaw(const testsupport::TempDir& dir, const std::string& in, const std::string& out,
                   const std::string& options = "", const char* inPath = "in.stm", const char* outPath = "out.sim") {
    const testsupport::CommandResult made = agtest::arithgen(dir.path(), "-noFileGenerate " + options + " FPSqrt 8 23");
    const std::string key = "The pipeline depth of the block is ";
    const int latency = std::stoi(made.output.substr(made.output.find(key) + key.size()));
    testsupport::writeFile(dir.file("in.stm"), in);
    testsupport::writeFile(dir.file("out.sim"), out);
    return {latency, agtest::arithgen(dir.path(), "-noFileGenerate " + options + " -evaluateAccuracy " + inPath + " " +
                                                      outPath + " FPSqrt 8 23")};
}

std::string lines(int count, const std::string& line) {
    std::string text;
    for (int k = 0; k < count; ++k) text += line + "\n";
    return text;
}

// Files that do not hold what the other says, or hold no test vector, are
// an error naming the file and the count, never a clean report on what was
// read.
TEST(Accuracy, TruncatedOrMismatchedFilesAreErrors) {
    const std::string four = "1 00000000 " + single(4.0f), two = "1 00000000 " + single(2.0f);
    const std::string flush = "0 00000001 " + std::string(32, '0');
    struct Case {
        const char* what;
        std::function<std::pair<std::string, std::string>(int latency)> files;
        std::string options, message;
    } cases[] = {
        {"a response record cut short",
         [&](int l) {
             return std::make_pair(lines(3, four) + lines(l, flush), lines(l, two) + lines(2, two) + "1 00000000");
         },
         "", "Error: 'out.sim' ends inside record"},
        {"a stimulus record cut short",
         [&](int l) { return std::make_pair(lines(2, four) + "1 00000000", lines(l + 3, two)); }, "",
         "Error: 'in.stm' ends inside record 3\n"},
        {"responses beyond the stimuli", [&](int l) { return std::make_pair(lines(2, four), lines(l + 3, two)); }, "",
         "Error: in sync files: 'in.stm' holds 2 records, too few for the "},
        {"a test vector without its response",
         [&](int l) { return std::make_pair(lines(3, four) + lines(l, flush), lines(l + 2, two)); }, "",
         "Error: in sync files: 'out.sim' holds "},
        {"without valid columns, more stimuli than the latency leaves unanswered",
         [&](int l) { return std::make_pair(lines(3 + l, single(4.0f)), lines(l + 2, single(2.0f))); }, "-noChanValid",
         "Error: in sync files: 'out.sim' holds "},
        // No record compared is no result, not one without errors.
        {"two empty files", [](int) { return std::make_pair(std::string(), std::string()); }, "",
         "Error: no test vector evaluated: 'in.stm' holds 0 records, 'out.sim' 0\n"},
        {"only the records that flush the pipeline",
         [&](int l) { return std::make_pair(lines(l, flush), lines(l, two)); }, "",
         "Error: no test vector evaluated: 'in.stm' holds "},
        {"without valid columns, only the records the latency leaves unanswered",
         [&](int l) { return std::make_pair(lines(l, single(4.0f)), lines(l, single(2.0f))); }, "-noChanValid",
         "Error: no test vector evaluated: 'in.stm' holds "},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const testsupport::CommandResult probe =
            agtest::arithgen(dir.path(), "-noFileGenerate " + c.options + " FPSqrt 8 23");
        const std::string key = "The pipeline depth of the block is ";
        const int latency = std::stoi(probe.output.substr(probe.output.find(key) + key.size()));
        const auto files = c.files(latency);
        const RawRun r = evaluateRaw(dir, files.first, files.second, c.options);
        EXPECT_EQ(255, r.run.status) << c.what << "\n" << r.run.output;
        EXPECT_NE(std::string::npos, r.run.output.find(c.message)) << c.what << "\n" << r.run.output;
        EXPECT_EQ("", agtest::report(r.run.output)) << c.what;
    }
    // The complete files of the same shapes pass.
    testsupport::TempDir dir;
    const RawRun whole = evaluateRaw(dir, "", "");
    const RawRun r = evaluateRaw(dir, lines(3, four) + lines(whole.latency, flush), lines(whole.latency + 3, two));
    EXPECT_EQ(0, r.run.status) << r.run.output;
    EXPECT_NE(std::string::npos, r.run.output.find("@out 0 #failedValues 0 times@")) << r.run.output;
    const RawRun bare = evaluateRaw(dir, lines(3 + whole.latency, single(4.0f)), lines(whole.latency + 3, single(2.0f)),
                                    "-noChanValid");
    EXPECT_EQ(0, bare.run.status) << bare.run.output;
}

// Records are lines of the core's own fields: the files of another format,
// files swapped and lines of a field more or less are errors naming the file,
// the line and what the core's records hold.
TEST(Accuracy, RecordsOfAnotherCoreAreRefused) {
    testsupport::TempDir dir;
    const std::string half = "0011110000000000", one = single(1.0f);
    const auto evaluate = [&](const std::string& in, const std::string& out, const std::string& core) {
        testsupport::writeFile(dir.file("in.stm"), in);
        testsupport::writeFile(dir.file("out.sim"), out);
        return agtest::arithgenStreams(dir.path(), "-noFileGenerate -evaluateAccuracy in.stm out.sim " + core);
    };
    // FPAdd has no latency at these formats: record n answers stimulus n.
    const struct {
        const char* what;
        std::string in, out, core, message;
    } cases[] = {
        {"the stimuli of half precision judged at single", lines(2, "1 00000000 " + half + " " + half),
         lines(2, "1 00000000 " + one), "FPAdd 8 23",
         "Error: in.stm line 1: value 1 '" + half +
             "' has 16 digits where its port has 32 bits: the file was written for another format\n"},
        {"the responses of half precision judged at single", lines(2, "1 00000000 " + one + " " + one),
         lines(2, "1 00000000 " + half), "FPAdd 8 23",
         "Error: out.sim line 1: value 1 '" + half +
             "' has 16 digits where its port has 32 bits: the file was written for another format\n"},
        {"stimulus and response files swapped", lines(2, "1 00000000 " + half),
         lines(2, "1 00000000 " + half + " " + half), "FPAdd 5 10",
         "Error: in.stm line 1: 3 fields where a record has 4 (valid, channel, 2 values): the file is no record "
         "file of this core, or the stimulus and response files are swapped\n"},
        {"a stimulus line of a field more",
         "1 00000000 " + half + " " + half + "\n1 00000000 " + half + " " + half + " " + half + "\n",
         lines(2, "1 00000000 " + half), "FPAdd 5 10",
         "Error: in.stm line 2: more fields than the 4 of a record (valid, channel, 2 values): the file is no "
         "record file of this core, or the stimulus and response files are swapped\n"},
    };
    for (const auto& c : cases) {
        const agtest::Streams run = evaluate(c.in, c.out, c.core);
        EXPECT_EQ(255, run.status) << c.what << "\n" << run.out << run.err;
        EXPECT_EQ(c.message, run.err) << c.what;
        EXPECT_EQ("", agtest::report(run.out)) << c.what;
    }
    // The same records, blank lines between them, judged by their own core.
    const agtest::Streams own = evaluate("\n" + lines(2, "1 00000000 " + half + " " + half) + "\n",
                                         lines(2, "1 00000000 0100000000000000") + "\n\n", "FPAdd 5 10");
    EXPECT_EQ(0, own.status) << own.err;
    EXPECT_NE(std::string::npos, own.out.find("@out 0 #failedValues 0 times@")) << own.out;
}

// Only regular files are read: a folder reads as nothing, a device may never
// end.
TEST(Accuracy, PathsThatAreNoFilesAreRefused) {
    testsupport::TempDir dir;
    for (const auto& [in, out] :
         {std::pair<const char*, const char*>{".", "."}, {"in.stm", "/dev/zero"}, {"/dev/null", "out.sim"}}) {
        const RawRun r = evaluateRaw(dir, "", "", "", in, out);
        EXPECT_EQ(255, r.run.status) << in << " " << out << "\n" << r.run.output;
        EXPECT_NE(std::string::npos, r.run.output.find("Error: failed to open one of the files: '")) << r.run.output;
    }
}

// What a malformed token holds is shown cut and with its unprintable bytes
// escaped, never raw on the terminal.
TEST(Accuracy, MalformedTokensAreShownPrintably) {
    testsupport::TempDir dir;
    std::string junk = "1 00000000 ";
    for (int k = 0; k < 60; ++k) junk += static_cast<char>(k % 2 ? 0x1b : 0xe9);
    const RawRun r = evaluateRaw(dir, junk + "\n", "");
    EXPECT_EQ(255, r.run.status) << r.run.output;
    EXPECT_NE(std::string::npos, r.run.output.find("'\\xe9\\x1b\\xe9")) << r.run.output;
    EXPECT_NE(std::string::npos, r.run.output.find("...' is no base-2 value")) << r.run.output;
    for (const char ch : r.run.output) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << static_cast<int>(ch);
    // A token longer than any column is refused as it is read.
    const RawRun longToken = evaluateRaw(dir, "1 00000000 " + std::string(100000, '0') + "\n", "");
    EXPECT_EQ(255, longToken.run.status);
    EXPECT_NE(std::string::npos, longToken.run.output.find("is longer than any column")) << longToken.run.output;
}

}  // namespace
