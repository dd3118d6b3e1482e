// The 64-bit integer port conversion through a probe S-function in models
// the harness runs. Expected values are the sources' stored integers, and
// for outputs the written integers taken modulo 2^w and read in two's
// complement as the port type says.
#include "harness_fixture.h"

#include <gmpxx.h>

#include <string>
#include <vector>

namespace {

// Each test builds a small model and runs it. Inputs are checked through the transcript lines the
// probe leaves under its block path, outputs through the sample the recorder keeps.
class PortInt : public Harness {
protected:
    // Source -> probe -> recorder; the probe's room is `count` and it
    // writes `values` to an output of the kind (see intprobe.cpp).
    std::unique_ptr<slhost::Model> probe(const std::string& source, int count, const std::string& values = "[0]",
                                         const std::string& kind = "0,1,8") {
        // `kind` is pasted into the parameter cell as text and supplies three parameters: the
        // number class (0 integer, 1 double, 2 single, 3 boolean), the sign flag and the width.
        // The default 0,1,8 is a signed 8-bit integer.
        return model("model top FixedStep=1 StopTime=0\nblock top/S Stimulus SampleTime=1 " + source +
                     "\nblock top/P S-Function FunctionName='intprobe' Parameters={" + std::to_string(count) + "," +
                     values + "," + kind +
                     "}\nblock top/R Recorder\nline top/S:1 -> top/P:1\nline top/P:1 -> top/R:1\n");
    }
};

TEST_F(PortInt, InputsWidenByTheirContainer) {
    // The values tell a wrong sign or width apart: -5 in int8 would read 251 if zero-extended, and
    // 250 in uint8 would read -6 if sign-extended. The binary point does not scale the result:
    // -2048 stored in sfix12_En3 gives -2048, not -256.
    const struct {
        std::string source;
        std::vector<std::string> values;
    } rows[] = {
        {"OutType='int8' Stored=[-5]", {"-5"}},
        {"OutType='uint8' Stored=[250]", {"250"}},
        {"OutType='int16' Stored=[-32768]", {"-32768"}},
        {"OutType='uint16' Stored=[65535]", {"65535"}},
        {"OutType='int32' Stored=[-2147483648]", {"-2147483648"}},
        {"OutType='uint32' Stored=[4294967295]", {"4294967295"}},
        {"OutType='boolean' Stored=[1]", {"1"}},
        {"OutType='sfix12_En3' Stored=[-2048]", {"-2048"}},
        {"OutType='ufix5' Stored=[31]", {"31"}},
        {"OutType='sfix40' Stored={'-549755813888'}", {"-549755813888"}},
        {"OutType='ufix40' Stored={'1099511627775'}", {"1099511627775"}},
        {"OutType='sfix64' Stored={'-9223372036854775808'}", {"-9223372036854775808"}},
        // The low 64 bits of a wider value.
        {"OutType='sfix100' Stored={'-3'}", {"-3"}},
        {"OutType='int16' Dims=[3] Stored=[1 -2 3]", {"1", "-2", "3"}},
    };
    for (const auto& row : rows) {
        // The transcript outlives a model, so the previous row's lines would otherwise be compared
        // with this row's.
        host.clearTranscript();
        auto m = probe(row.source, static_cast<int>(row.values.size()));
        m->run();
        std::vector<std::string> expected;
        for (size_t k = 0; k < row.values.size(); ++k)
            expected.push_back("top/P in " + std::to_string(k) + " " + row.values[k]);
        EXPECT_EQ(expected, lines("top/P in")) << row.source;
        EXPECT_EQ(std::vector<std::string>{"top/P complex 0"}, lines("top/P complex")) << row.source;
    }
}

TEST_F(PortInt, AComplexPortGivesTwoValuesPerElement) {
    // The parts are interleaved, real before imaginary, so two elements need room for four values.
    auto m = probe("OutType='int16' Dims=[2] Complex=true Stored=[1-2i 3+4i]", 4);
    m->run();
    EXPECT_EQ((std::vector<std::string>{"top/P in 0 1", "top/P in 1 -2", "top/P in 2 3", "top/P in 3 4"}),
              lines("top/P in"));
    EXPECT_EQ(std::vector<std::string>{"top/P complex 1"}, lines("top/P complex"));
}

TEST_F(PortInt, RefusedInputs) {
    // Complex parts count against the room: two elements make 4 values and do not fit 3. The float
    // rows have room enough, so only their type refuses them.
    const struct {
        std::string source;
        int count;
        std::string error;
    } rows[] = {
        {"OutType='int16' Dims=[2] Complex=true Stored=[1-2i 3+4i]", 3,
         "Input port 1 of 'top/P' has 4 values; the block has room for 3."},
        {"OutType='int8' Dims=[5] Stored=[1 2 3 4 5]", 4,
         "Input port 1 of 'top/P' has 5 values; the block has room for 4."},
        {"OutType='double' Values=[1]", 1, "This data type is not supported by this sfunction."},
        {"OutType='single' Values=[1]", 1, "This data type is not supported by this sfunction."},
    };
    for (const auto& row : rows) {
        auto m = probe(row.source, row.count);
        EXPECT_EQ("top/P: " + row.error, errorOf([&] { m->run(); })) << row.source;
    }
}

TEST_F(PortInt, OutputsTakeTheValuesAsTheirTypeHoldsThem) {
    // Worked for some rows: 300 in ufix8 is 300-256=44, 200 in sfix8 is 200-256=-56, 5000 in
    // sfix12 is 5000-4096=904, and 2^40 in ufix40 leaves 0. A boolean turns a nonzero value, -1
    // included, into 1.
    const struct {
        std::string values, kind;
        std::vector<std::string> stored;  // or, for floats and booleans, the numbers
        std::vector<double> numbers;
    } rows[] = {
        {"[3 -7]", "1,0,0", {}, {3.0, -7.0}},
        {"[16777217 -2]", "2,0,0", {}, {16777216.0, -2.0}},  // as single holds it
        {"[5 0 -1]", "3,0,0", {}, {1.0, 0.0, 1.0}},
        {"[300 -1]", "0,0,8", {"44", "255"}, {}},
        {"[200 -129]", "0,1,8", {"-56", "127"}, {}},
        {"[5000 -1]", "0,1,12", {"904", "-1"}, {}},
        {"[-1 1099511627776]", "0,0,40", {"1099511627775", "0"}, {}},
        {"[-3 70000]", "0,1,100", {"-3", "70000"}, {}},
    };
    for (const auto& row : rows) {
        auto m = probe("OutType='int8' Stored=[0]", 1, row.values, row.kind);
        m->run();
        const slhost::RecordedSample& s = m->recorded("top/R").at(0);
        // An empty `stored` marks a float or boolean row, compared by its numbers. Integer rows
        // compare decimal text, which needs no rounding at 100 bits.
        if (row.stored.empty())
            EXPECT_EQ(row.numbers, s.values) << row.values << " as " << row.kind;
        else
            EXPECT_EQ(row.stored, s.stored) << row.values << " as " << row.kind;
    }
}

}  // namespace
