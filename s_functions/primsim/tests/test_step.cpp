// The simulation step through models the harness runs: the delay works and
// the kinds the output callback computes itself, with values worked out
// from their definitions.
#include "primsim_fixture.h"

#include <unitcore/messages.h>

#include <gmpxx.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<double>>;

// A test hands run its sources and one block and reads the recorders back through values, which
// gives one row per time step and, within it, one entry per element, or a real and an imaginary
// entry for a complex signal. Expected results are therefore written as Rows, such as {{0}, {0},
// {1}, {2}} for four steps of a scalar.
class Step : public Primsim {
protected:
    // Sources (each "type|stored") drive one block; recorders R0, R1, ...
    // take its outputs. Runs to StopTime.
    std::unique_ptr<slhost::Model> run(const std::vector<std::string>& sources, const std::string& block, int outputs,
                                       int stop) {
        // Steps run from time 0 to StopTime inclusive, so stop = 3 gives four steps and needs four
        // rows in the source and in the expected values.
        std::string text = "model top FixedStep=1 StopTime=" + std::to_string(stop) + "\n", lines;
        for (std::size_t k = 0; k < sources.size(); ++k) {
            // Left of the bar stand the source's attributes, right of it its stored integers, with
            // ";" between steps and a space between elements. The bar is required: without it find
            // gives npos, and the whole string would land on both sides.
            const std::size_t bar = sources[k].find('|');
            const std::string src = "top/S" + std::to_string(k);
            text += "block " + src + " Stimulus " + sources[k].substr(0, bar) +
                    " Stored=" + sources[k].substr(bar + 1) + "\n";
            lines += "line " + src + ":1 -> top/P:" + std::to_string(k + 1) + "\n";
        }
        text += block;
        for (int j = 0; j < outputs; ++j) {
            text += "block top/R" + std::to_string(j) + " Recorder\n";
            lines += "line top/P:" + std::to_string(j + 1) + " -> top/R" + std::to_string(j) + ":1\n";
        }
        auto m = build(text + lines);
        m->run();
        // The recordings belong to the model, so the caller must keep the returned pointer for as
        // long as it reads them.
        return m;
    }
};

TEST_F(Step, DelaysByTheirLengths) {
    struct Row {
        const char* what;
        std::string source;
        const char* lengths;
        Rows expected;
    };
    // A delay of n puts out zeros for n steps and then the input from its start: length 2 turns 1,
    // 2, 3, 4 into 0, 0, 1, 2. With [0 3] the first element passes straight through and the second
    // shows its 10 at step 3. A single length serves all three elements of a vector. The
    // sfix70_En4 values are the stored integers over 16, so 8 reads as 0.5.
    const Row rows[] = {
        {"length 2", "OutType='int16'|[1;2;3;4]", "2", {{0}, {0}, {1}, {2}}},
        {"length 1, complex", "OutType='int16'|[1+2i;3+4i;5+6i;7+8i]", "1", {{0, 0}, {1, 2}, {3, 4}, {5, 6}}},
        {"lengths 0 and 3",
         "OutType='int8' Dims=[2]|[1 10;2 20;3 30;4 40]",
         "[0 3]",
         {{1, 0}, {2, 0}, {3, 0}, {4, 10}}},
        {"one length for three elements",
         "OutType='ufix4' Dims=[3]|[1 2 3;4 5 6;7 8 9;1 1 1]",
         "1",
         {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
        {"length 0 of a wide type",
         "OutType='sfix70_En4'|[-5;6;-7;8]",
         "0",
         {{-5.0 / 16}, {6.0 / 16}, {-7.0 / 16}, {0.5}}},
    };
    for (const Row& r : rows) {
        auto m = run({r.source}, prim("top/P", "SampleDelay", 1, 1, "4", "''", r.lengths, "flexible='off'"), 1, 3);
        EXPECT_EQ(values(*m, "top/R0"), r.expected) << r.what;
    }
}

TEST_F(Step, WideAndFloatValuesKeepEveryBit) {
    // Two steps of a 200-bit type and of a 35-bit float precision, delayed
    // by one step: the output is the input's image of the step before.
    const mpz_class big = (mpz_class(1) << 199) - 12345;
    // The values are written as quoted digits because a double, with 53 bits of precision, cannot
    // hold them: the first needs 199 bits. 28 bytes are 224 bits, enough for the 200 of the type.
    // 34359738367 is 2^35 - 1, so all 35 bits of the second type are set.
    for (const std::string& source :
         {std::string("OutType='wsfix200_En3' TypeBytes=28|{'-") + big.get_str() + "';'" + big.get_str() + "'}",
          std::string("OutType='float35_m26' TypeBytes=8|{'34359738367';'1065353216'}")}) {
        // Built by hand and not through run, because the source also feeds a recorder of its own,
        // which supplies the bytes to compare with.
        std::string text = "model top FixedStep=1 StopTime=1\nblock top/S Stimulus " +
                           source.substr(0, source.find('|')) + " Stored=" + source.substr(source.find('|') + 1) + "\n";
        text += prim("top/P", "Delay", 1, 1, "4", "''", "1", "flexible='off'");
        text +=
            "block top/I Recorder\nblock top/O Recorder\n"
            "line top/S:1 -> top/P:1\nline top/S:1 -> top/I:1\nline top/P:1 -> top/O:1\n";
        auto m = build(text);
        m->run();
        const auto& in = m->recorded("top/I");
        const auto& out = m->recorded("top/O");
        // Times 0 and 1 give two samples; the check must come before out[1] is read.
        ASSERT_EQ(out.size(), 2u);
        // Before the first input has passed the delay, the output is zero in every byte.
        EXPECT_EQ(out[0].raw, std::vector<unsigned char>(in[0].raw.size(), 0)) << source;
        // Compares raw bytes, so a detour through a double would show up as changed low bits.
        EXPECT_EQ(out[1].raw, in[0].raw) << source;
    }
}

TEST_F(Step, Shifts) {
    // -1000 shifted right by 200, taken as 128, rounds down to -1 and not to 0. 100 shifted by 3
    // is 12.5, which rounds down to 12.
    auto r = run({"OutType='int16'|[-1000;100]", "OutType='uint8'|[200;3]"}, prim("top/P", "RShift", 2, 1), 1, 1);
    // Shifts beyond 128 bits are shifts by 128; right shifts round down.
    EXPECT_EQ(values(*r, "top/R0"), (Rows{{-1}, {12}}));
    // A shift by 0 leaves -1000 as it is, and 5 shifted left by 3 is 40.
    auto l = run({"OutType='int16'|[-1000;5]", "OutType='uint8'|[0;3]"}, prim("top/P", "LShift", 2, 1), 1, 1);
    EXPECT_EQ(values(*l, "top/R0"), (Rows{{-1000}, {40}}));
}

TEST_F(Step, CountLeading) {
    // In four bits these are 0001, 1111, 1000 and 0000. Counting digits counts the leading bits
    // equal to the top one, so 0001 gives 3 and 1000 gives 1. An all-zero word has four leading
    // zeros and no leading ones. The mode names also differ in case, and that must not matter.
    const std::string source = "OutType='ufix4'|[1;15;8;0]";
    const struct {
        const char* mode;
        Rows expected;
    } rows[] = {{"'Count Leading Digits'", {{3}, {4}, {1}, {4}}},
                {"'count leading zeroes'", {{3}, {0}, {0}, {4}}},
                {"'Count Leading Ones'", {{0}, {4}, {1}, {0}}}};
    for (const auto& row : rows) {
        auto m = run({source}, prim("top/P", "CountLeading", 1, 1, "4", "''", row.mode), 1, 3);
        EXPECT_EQ(values(*m, "top/R0"), row.expected) << row.mode;
    }
}

TEST_F(Step, WrapToTheOutputWidth) {
    const std::string source = "OutType='int16'|[300;200;-129]";
    auto s = run({source}, prim("top/P", "Wrap", 1, 1, "0", "'int8'"), 1, 2);
    // Wrapping keeps the low 8 bits: 300 - 256 = 44, 200 - 256 = -56 and -129 + 256 = 127.
    EXPECT_EQ(values(*s, "top/R0"), (Rows{{44}, {-56}, {127}}));
    auto u = run({source}, prim("top/P", "Wrap", 1, 1, "0", "'uint8'"), 1, 2);
    // The same bits read as unsigned: 200 now fits and stays, while -129 still gives 127.
    EXPECT_EQ(values(*u, "top/R0"), (Rows{{44}, {200}, {127}}));
}

TEST_F(Step, ConvertEdgeCases) {
    // 4 to 2 fraction bits: 0.375 (6/16) and 0.625 (10/16) are ties.
    const std::string quarters = "OutType='ufix8_En4'|[6;10]";
    auto unbiased = run({quarters}, prim("top/P", "Convert", 1, 1, "0", "'ufix8_En2'", "[]", "", "'Unbiased'"), 1, 1);
    // In quarters the inputs are 1.5 and 2.5. Unbiased rounding takes ties to the even neighbour,
    // here 2 both times, hence 0.5 twice.
    EXPECT_EQ(values(*unbiased, "top/R0"), (Rows{{0.5}, {0.5}}));
    auto biased = run({quarters}, prim("top/P", "Convert", 1, 1, "0", "'ufix8_En2'", "[]", "", "'biased'"), 1, 1);
    // Biased rounding takes ties upwards: 1.5 to 2 and 2.5 to 3, hence 0.5 and 0.75.
    EXPECT_EQ(values(*biased, "top/R0"), (Rows{{0.5}, {0.75}}));

    // Symmetric saturation to 8 signed bits, with the overflow output.
    auto sat = run({"OutType='int16'|[-200;300;-128;5]"},
                   prim("top/P", "Convert", 1, 2, "0", "'int8'", "[]", "", "'Truncate'", "'Symmetric'"), 2, 3);
    // Symmetric limits are -127 and 127, so -128 is moved to -127 although an int8 could hold it.
    EXPECT_EQ(values(*sat, "top/R0"), (Rows{{-127}, {127}, {-127}, {5}}));
    // The overflow output therefore reports -128 as well; 5 is the one value that passes
    // unchanged.
    EXPECT_EQ(values(*sat, "top/R1"), (Rows{{1}, {1}, {1}, {0}}));
    // From an unsigned input the lower limit is 0 and never reached.
    auto fromUnsigned =
        run({"OutType='uint16'|[300;7]"},
            prim("top/P", "Convert", 1, 1, "0", "'int8'", "[]", "", "'Truncate'", "'Asymmetric'"), 1, 1);
    EXPECT_EQ(values(*fromUnsigned, "top/R0"), (Rows{{127}, {7}}));
}

TEST_F(Step, KindsWithoutAComputationGiveZeros) {
    // The delay writes its output wires first; the settings block after it
    // computes nothing and must not show them.
    auto m = build(
        "model top FixedStep=1 StopTime=1\n"
        "block top/S Stimulus OutType='int8' Stored=[7;9]\n" +
        prim("top/D", "SampleDelay", 1, 1, "4", "''", "0", "flexible='off'") + prim("top/P", "SynthInfo", 1, 1) +
        "block top/RD Recorder\nblock top/RP Recorder\n"
        "line top/S:1 -> top/D:1\nline top/D:1 -> top/P:1\nline top/D:1 -> top/RD:1\nline top/P:1 -> top/RP:1\n");
    m->run();
    // Shows that the delay did write 7 and 9, without which the zeros checked next would prove
    // little.
    EXPECT_EQ(values(*m, "top/RD"), (Rows{{7}, {9}}));
    EXPECT_EQ(values(*m, "top/RP"), (Rows{{0}, {0}}));
}

TEST_F(Step, DemuxWithoutChannelsStopsAtTheStart) {
    // An empty channel count stops the block at the start with an error that
    // names the block, never a crash.
    auto channel = build("model top FixedStep=1 StopTime=1\noption RunMode='start'\n" +
                         prim("top/P", "Demux", 3, 2, "4", "''", "[]") +
                         "block top/A Stimulus OutType='int8' Stored=1\nblock top/B Stimulus OutType='uint8' Stored=0\n"
                         "block top/C Stimulus OutType='uint8' Stored=0\n"
                         "block top/T0 Terminator\nblock top/T1 Terminator\n"
                         "line top/A:1 -> top/P:1\nline top/B:1 -> top/P:2\nline top/C:1 -> top/P:3\n"
                         "line top/P:1 -> top/T0:1\nline top/P:2 -> top/T1:1\n");
    // The empty count is reported as 0 channels, along with the limit of 65536.
    EXPECT_EQ(errorOf([&] { channel->run(); }), failure("top/P", "DEMUX_CHANNEL_COUNT_INVALID",
                                                        {{"block", "top/P"}, {"channels", "0"}, {"limit", "65536"}}));
}

// CORDIC rotation and vectoring against the trigonometry they approximate:
// n stages scale by K = prod sqrt(1 + 2^-2i) and leave an angle error below
// atan(2^-(n-1)), plus the truncation of each stage.
TEST_F(Step, CordicRotatesAndMeasures) {
    // Fraction bits: x, y 10; angle 12. Stages: I + 2 + F with I = 4.
    const int stages = 4 + 2 + 10;
    // The gain of the rotation, about 1.647 for 16 stages. It multiplies the expected x and y
    // below, because the block's outputs carry it uncorrected.
    double K = 1;
    for (int i = 0; i < stages; ++i) K *= std::sqrt(1 + std::ldexp(1.0, -2 * i));
    struct Case {
        double x, y, p;
        bool vectoring;
    };
    // The angles 2.5 and -2.0 lie beyond the roughly 1.74 radians that plain CORDIC iterations can
    // turn, so they test the handling of the outer quadrants. In the vectoring cases the point
    // (-0.6, 0.5) does the same, with an angle of about 2.45.
    const Case cases[] = {{1.0, 0.0, 0.5, false}, {0.75, -0.25, 2.5, false}, {-0.5, 0.3, -2.0, false},
                          {0.6, 0.8, 0.0, true},  {-0.6, 0.5, 0.0, true},    {0.3, -0.9, 0.0, true}};
    std::string xs, ys, ps, ms;
    for (const Case& c : cases) {
        // Real values become stored integers: 0.3 with 10 fraction bits is 307.2, stored as 307.
        // Case k is the input of step k, so six cases need stop = 5.
        xs += std::to_string(std::lround(std::ldexp(c.x, 10))) + ";";
        ys += std::to_string(std::lround(std::ldexp(c.y, 10))) + ";";
        ps += std::to_string(std::lround(std::ldexp(c.p, 12))) + ";";
        ms += c.vectoring ? "1;" : "0;";
    }
    auto m = run({"OutType='sfix14_En10'|[" + xs + "]", "OutType='sfix14_En10'|[" + ys + "]",
                  "OutType='sfix16_En12'|[" + ps + "]", "OutType='boolean'|[" + ms + "]"},
                 prim("top/P", "Cordic", 4, 3), 3, 5);
    const Rows X = values(*m, "top/R0"), Y = values(*m, "top/R1"), P = values(*m, "top/R2");
    // Twenty units of the last fraction bit, about 0.02: one unit for each of the 16 stages and
    // four to spare.
    const double tolerance = 20 * std::ldexp(1.0, -10);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        // Uses the value the source really holds, 307/1024 for 0.3, so that rounding the input
        // does not eat into the tolerance.
        const double x = std::ldexp(std::lround(std::ldexp(c.x, 10)), -10);
        const double y = std::ldexp(std::lround(std::ldexp(c.y, 10)), -10);
        const double p = std::ldexp(std::lround(std::ldexp(c.p, 12)), -12);
        SCOPED_TRACE(k);
        if (!c.vectoring) {
            EXPECT_NEAR(X[k][0], K * (x * std::cos(p) - y * std::sin(p)), tolerance);
            EXPECT_NEAR(Y[k][0], K * (x * std::sin(p) + y * std::cos(p)), tolerance);
        } else {
            // Vectoring turns the point onto the x axis: x becomes the scaled length, y goes to
            // about 0 and the turned angle comes out at the third output. For (0.6, 0.8) that is K
            // times 1 and about 0.927.
            EXPECT_NEAR(X[k][0], K * std::hypot(x, y), tolerance);
            EXPECT_NEAR(std::abs(Y[k][0]), 0.0, tolerance);
            EXPECT_NEAR(P[k][0], std::atan2(y, x), 0.01);
        }
    }
}

TEST_F(Step, CordicAngleTable) {
    // The angle table is read from debug lines, so the switch must be on before the run and goes
    // off again for the tests that follow.
    g_debug = true;
    auto m = run({"OutType='sfix8_En2'|1", "OutType='sfix8_En2'|0", "OutType='sfix12_En10'|0", "OutType='boolean'|0"},
                 prim("top/P", "Cordic", 4, 3), 3, 0);
    g_debug = false;
    // Six stages (I 6 + 2 + F 2 = 10) at 10 fraction bits.
    const std::vector<std::string> table = lines("i=");
    // Guards the slice of four entries taken next.
    ASSERT_GE(table.size(), 4u);
    // The entries are atan(2^-i) times 1024, rounded to nearest: 804.2 gives 804, 474.8 gives 475,
    // 250.9 gives 251 and 127.3 gives 127.
    EXPECT_EQ(std::vector<std::string>(table.begin(), table.begin() + 4),
              (std::vector<std::string>{"i=0: atan=804", "i=1: atan=475", "i=2: atan=251", "i=3: atan=127"}));
    EXPECT_EQ(lines("Cordic initialisation").front(), "Cordic initialisation stages=10, fracBits=10");
}

}  // namespace
