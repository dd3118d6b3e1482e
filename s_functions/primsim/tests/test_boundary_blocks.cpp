// The blocks at the boundary of a generated subsystem through the harness:
// channel input and output blocks, flat and folded, the plain in/out
// blocks, the demultiplexer and the stall boundary, against their
// definitions; and the checks of their set-up after compilation. Without a
// generated model the buffers delay by nothing.
#include "prim_bench.h"

#include <testsupport/process.h>
#include <testsupport/tempdir.h>

namespace {

using bench::Block;
using bench::Port;
using bench::Sample;
using bench::Stream;

// Fixture for blocks that need configuration rows from a control block. Its helpers write the
// pieces of parameter text the tests join together, all for a subsystem named top/DUT.
class BoundaryBlocks : public bench::PrimBench {
protected:
    Stream drawn(const Port& port, int lo, int hi, int steps) { return bench::drawn(port, lo, hi, steps, random); }
    // The channel block's parameters (an output block reports its latency).
    static std::string packetBegin(bool on) {
        return std::string("packetBeginPresent='") + (on ? "on" : "off") + "' latency='0'";
    }
    // Begins with a comma because it is appended to rows that already exist. The rate is given in
    // MHz; the set-up test below sees 250 come back as 250000000.00.
    static std::string signalsRow(double mhz) { return ",{'signals','top/DUT'," + std::to_string(mhz) + "}"; }

    std::mt19937_64 random{5642};
};

TEST_F(BoundaryBlocks, ChannelInputsAndPlainInOutBlocksPassTheirPorts) {
    const int steps = 10;
    const Port flag{"boolean", 1}, channel{"uint8", 1}, data{"int8", 2}, complexData{"sfix12_En3", 1, true};
    struct Case {
        const char* primitive;
        std::vector<Port> ports;
        std::string extra;
        std::string rows;
    };
    // The folded case has two channels and so must carry a packet begin, its first flag port; the
    // set-up test below shows the error raised without one. The other cases run in a subsystem
    // that is not folded.
    const Case cases[] = {
        {"ChannelIn", {flag, flag, channel, data, complexData}, packetBegin(true), foldingRows(2)},
        {"ChannelIn", {flag, channel, data}, packetBegin(false), subsystemRow()},
        {"GPIn", {data, complexData}, "", subsystemRow()},
        {"GPOut", {complexData, data}, "", subsystemRow()},
    };
    for (const Case& c : cases) {
        std::vector<Stream> streams;
        // Boolean ports are drawn from 0 and 1 explicitly, the others by the general random stream
        // of their type.
        for (const Port& p : c.ports)
            streams.push_back(p.type == "boolean" ? drawn(p, 0, 1, steps) : bench::randomStream(p, steps, random));
        const int n = static_cast<int>(c.ports.size());
        const Result r = run(Block{c.primitive, c.ports, n, "4", "''", "[]", c.extra}, streams, steps, c.rows);
        ASSERT_EQ(r.error, "") << c.primitive;
        // Whole streams are compared, so a delay of even one step would fail, as would two ports
        // that are swapped.
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(r.outputs[static_cast<std::size_t>(k)], streams[static_cast<std::size_t>(k)])
                << c.primitive << " port " << k;
    }
}

TEST_F(BoundaryBlocks, FlatChannelOutputEmitsWhatItLoaded) {
    const int steps = 10;
    const Port flag{"boolean", 1}, channel{"uint8", 1}, data{"int8", 2}, wide{"sfix20_En5", 1, true};
    const std::vector<Port> ports{flag, channel, data, wide};
    // The valid flag is random, and the comparison below covers every step, so channel and data
    // must also pass unchanged in steps where valid is 0.
    std::vector<Stream> streams{drawn(flag, 0, 1, steps), drawn(channel, 0, 7, steps),
                                bench::randomStream(data, steps, random), bench::randomStream(wide, steps, random)};
    const Result r =
        run(Block{"ChannelOut", ports, 4, "4", "''", "[]", packetBegin(false)}, streams, steps, subsystemRow());
    ASSERT_EQ(r.error, "");
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(r.outputs[static_cast<std::size_t>(k)], streams[static_cast<std::size_t>(k)]) << "port " << k;
}

// A channel block at a model's boundary records its signals as the
// generated hardware takes them: valid, channel, the data element by
// element, and the packet begin last, each as wide as its port; the input
// block what it receives, the output block what it gives.
TEST_F(BoundaryBlocks, ChannelBlocksRecordInHardwareOrder) {
    const int steps = 6;
    const Port flag{"boolean", 1}, channel{"uint8", 1}, data{"int8", 2};
    const std::vector<Port> ports{flag, flag, channel, data};
    // Channel numbers up to 200 reach the top bit of uint8, and the int8 data can be negative, so
    // the record is also tested on words whose highest bit is set.
    const std::vector<Stream> streams{drawn(flag, 0, 1, steps), drawn(flag, 0, 1, steps), drawn(channel, 0, 200, steps),
                                      bench::randomStream(data, steps, random)};
    for (const char* primitive : {"ChannelIn", "ChannelOut"}) {
        testsupport::TempDir dir;
        // Recording is switched on for this run only and off again before the first assertion,
        // since a failing ASSERT leaves the function at once.
        mRecordStimuli = true;
        // Both primitives run under the same block name, so the transcript is emptied first;
        // otherwise the count of exactly one stimulus line could include the line of the previous
        // pass.
        host.clearTranscript();
        // The boundary row names the subsystem, the block, the directory to write to and the bit
        // widths in recorded order: valid 1, channel 8, two data elements of 8, packet begin 1.
        const Result r = run(Block{primitive, ports, 4, "4", "''", "[]", packetBegin(true)}, streams, steps,
                             subsystemRow() + ",{'boundary','top/DUT','top/DUT/P','" + dir.path() + "',[1 8 8 8 1]}");
        mRecordStimuli = false;
        ASSERT_EQ(r.error, "") << primitive;
        const std::vector<std::string> named = lines("stimulus top/DUT/P ");
        ASSERT_EQ(named.size(), 1u) << primitive;
        std::string expected;
        for (int t = 0; t < steps; ++t) {
            // Words are written as unsigned numbers of the port's width: -3 in int8 appears as
            // 253. Each is followed by a space, the last one in a line too, since the file is
            // compared character by character.
            const auto word = [&](int port, int element, int bits) {
                const std::int64_t v =
                    bench::at(ports[static_cast<std::size_t>(port)],
                              streams[static_cast<std::size_t>(port)][static_cast<std::size_t>(t)], element);
                return std::to_string(v & ((std::int64_t(1) << bits) - 1)) + " ";
            };
            // The ports arrive as packet begin, valid, channel and data, indices 0 to 3. The
            // record starts at index 1, lists both elements of the data and puts index 0 last.
            expected += word(1, 0, 1) + word(2, 0, 8) + word(3, 0, 8) + word(3, 1, 8) + word(0, 0, 1) + "\n";
        }
        EXPECT_EQ(testsupport::readFile(named[0].substr(std::string("stimulus top/DUT/P ").size())), expected)
            << primitive;
    }
}

// A folded subsystem's frame: a packet begin starts `channels` emissions of
// the values loaded last; the first carries the packet-begin pulse; outside
// a frame everything is 0 unless the outputs hold.
TEST_F(BoundaryBlocks, FoldedChannelOutputEmitsFrames) {
    const int steps = 30, channels = 4;
    const Port flag{"boolean", 1}, channel{"uint8", 1}, data{"int8", 2};
    // Both settings of the hold flag use the same reference; they differ only in what is expected
    // once a frame has ended.
    for (const bool hold : {false, true}) {
        const std::vector<Port> ports{flag, flag, channel, data};
        std::vector<Stream> streams{drawn(flag, 0, 1, steps), drawn(flag, 0, 1, steps), drawn(channel, 0, 3, steps),
                                    bench::randomStream(data, steps, random)};
        // Keeps about a third of the ones, so roughly one step in six begins a packet. That leaves
        // room for complete frames of four steps and idle gaps, while some frames are still cut
        // short by a new begin.
        for (Sample& s : streams[0]) s[0] = s[0] && random() % 3 == 0;
        // The clock of 300 is a whole multiple of the 100 MHz sample rate, which the set-up check
        // of a folded output block demands.
        const std::string rows = subsystemRow() + ",{'folding','top/DUT'," + std::to_string(channels) + ",0," +
                                 (hold ? "1" : "0") + "}" + signalsRow(300);
        const Result r = run(Block{"ChannelOut", ports, 4, "4", "''", "[]", packetBegin(true)}, streams, steps, rows);
        ASSERT_EQ(r.error, "") << (hold ? "holding" : "idle");
        // This state lives across the steps and models the block. Before the first packet nothing
        // has been loaded, so the held values start as zeros.
        bool active = false;
        int position = 0;
        Sample valid{0}, chan{0}, values{0, 0};
        for (int n = 0; n < steps; ++n) {
            // A packet begin in the middle of a frame restarts it: the count returns to 0 and a
            // full set of emissions follows.
            if (streams[0][static_cast<std::size_t>(n)][0] != 0) {
                active = true;
                position = 0;
            }
            // Inputs are taken in each step of an active frame, and the outputs show them in the
            // same step. After the frame, these variables keep what was loaded last, which is what
            // a holding block goes on showing.
            if (active) {
                valid = streams[1][static_cast<std::size_t>(n)];
                chan = streams[2][static_cast<std::size_t>(n)];
                values = streams[3][static_cast<std::size_t>(n)];
            }
            std::vector<Sample> expected{{0}, {0}, {0}, {0, 0}};
            // The pulse depends on the position alone. A holding block is therefore expected to
            // show it in step 0 even if no packet has begun, as the count starts at 0; later it
            // needs a new packet begin.
            if (active || hold) expected = {{position == 0 ? 1 : 0}, valid, chan, values};
            // With four channels, a begin at step 5 makes steps 5 to 8 active and step 9 idle. The
            // count keeps rising while idle, so it cannot come back to 0 by itself.
            if (++position >= channels) active = false;
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(r.outputs[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)],
                          expected[static_cast<std::size_t>(k)])
                    << (hold ? "holding" : "idle") << ", port " << k << ", step " << n;
        }
    }
}

TEST_F(BoundaryBlocks, SetUpChecksOfChannelBlocks) {
    const Port flag{"boolean", 1}, channel{"uint8", 1}, data{"int8", 1};
    const std::vector<Port> ports{flag, channel, data};
    // Two steps of zeros are enough, since the outcome depends on the configuration rows and block
    // parameters, not on the data.
    std::vector<Stream> streams{Stream(2, {0}), Stream(2, {0}), Stream(2, {0})};
    // Two folded channels without a packet begin are refused, and the error is reported on the
    // control block rather than on the channel block itself.
    const Result noPacketBegin =
        run(Block{"ChannelIn", ports, 3, "4", "''", "[]", packetBegin(false)}, streams, 2, foldingRows(2));
    EXPECT_EQ(noPacketBegin.error, failure("top/Control", "ALUFOLDING_NO_PACKET_BEGIN"));
    // One channel needs no packet begin.
    EXPECT_EQ(run(Block{"ChannelIn", ports, 3, "4", "''", "[]", packetBegin(false)}, streams, 2, foldingRows(1)).error,
              "");
    // The remaining cases fold a single channel, so the packet-begin check cannot get in first. A
    // clock of 250 MHz is 2.5 times the sample rate and is refused; 300 MHz, three times the rate,
    // is accepted.
    const Result rate = run(Block{"ChannelOut", ports, 3, "4", "''", "[]", packetBegin(false)}, streams, 2,
                            foldingRows(1) + signalsRow(250));
    EXPECT_EQ(rate.error,
              failure("top/Control", "ALUFOLDING_CLOCK_RATE_NOT_INT_MULTIPLE",
                      {{"block", "top/DUT/P"}, {"clockRate", "250000000.00"}, {"sampleRate", "100000000.00"}}));
    EXPECT_EQ(run(Block{"ChannelOut", ports, 3, "4", "''", "[]", packetBegin(false)}, streams, 2,
                  foldingRows(1) + signalsRow(300))
                  .error,
              "");
    // A clock rate of 0 has an error of its own and is not reported as a failed multiple.
    const Result still = run(Block{"ChannelOut", ports, 3, "4", "''", "[]", packetBegin(false)}, streams, 2,
                             foldingRows(1) + signalsRow(0));
    EXPECT_EQ(still.error, failure("top/Control", "ALUFOLDING_SAMPLE_RATE_INVALID",
                                   {{"block", "top/DUT/P"}, {"clockRate", "0.00"}, {"sampleRate", "100000000.00"}}));
}

TEST_F(BoundaryBlocks, DemuxHoldsEachSelectedChannel) {
    const int steps = 30;
    // Four channels over two elements: element j carries channels 2j and
    // 2j + 1; the outputs take channels 2, 0 and 3 (2.4 rounds to 2).
    const Port data{"int8", 2}, flag{"boolean", 1}, channel{"uint8", 1};
    // Channel numbers run up to 5 although only four exist, so some steps carry a valid flag with
    // a channel out of range.
    std::vector<Stream> streams{bench::randomStream(data, steps, random), drawn(flag, 0, 1, steps),
                                drawn(channel, 0, 5, steps)};
    std::string stored[3];
    for (int k = 0; k < 3; ++k) {
        for (int n = 0; n < steps; ++n)
            stored[k] += (n ? ";" : "") + storedRow(k == 0   ? data
                                                    : k == 1 ? flag
                                                             : channel,
                                                    streams[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)]);
    }
    // The first step is at time 0, so the stop time is one less than the number of steps: 30 steps
    // end at 29.
    std::string text = "model top FixedStep=1 StopTime=" + std::to_string(steps - 1) + "\n";
    text +=
        "block top/P S-Function FunctionName='primsim' Parameters={'Demux',3,3,4,'','','Truncate','','None',"
        "[2.4 0 3],4}\n";
    // Each entry closes the quote that the text below opens after OutType= and then adds the
    // dimensions, so the quotes balance only when both are joined.
    const char* types[] = {"int8' Dims=[2]", "boolean' Dims=[1]", "uint8' Dims=[1]"};
    // Input k gets its own stimulus and output k its own recorder. One loop serves both because
    // the block has three of each.
    for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        text += "block top/S" + n + " Stimulus OutType='" + types[k] + " Stored=[" + stored[k] + "]\nline top/S" + n +
                ":1 -> top/P:" + n + "\nblock top/R" + n + " Recorder\nline top/P:" + n + " -> top/R" + n + ":1\n";
    }
    auto m = build(text);
    ASSERT_EQ(errorOf([&] { m->run(); }), "");
    const int selected[] = {2, 0, 3};
    // An output shows 0 until its channel has been selected for the first time.
    std::int64_t held[3] = {0, 0, 0};
    for (int n = 0; n < steps; ++n) {
        const Sample& in = streams[0][static_cast<std::size_t>(n)];
        const std::int64_t c = streams[2][static_cast<std::size_t>(n)][0];
        // A step changes an output only if its flag is set and its channel is in range; otherwise
        // all three hold. With c = 0, element 0 goes to the output for channel 0 and element 1 to
        // the one for channel 2. With c = 1, element 1 reaches the output for channel 3.
        if (streams[1][static_cast<std::size_t>(n)][0] != 0 && c < 4)
            for (int j = 0; j < 2; ++j)
                for (int k = 0; k < 3; ++k)
                    if (selected[k] == 2 * j + c) held[k] = in[static_cast<std::size_t>(j)];
        // The comparison follows the update, so a newly selected value must appear in the same
        // step. The recorder gives stored integers as text, hence the conversion of the held
        // value.
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(m->recorded("top/R" + std::to_string(k + 1)).at(static_cast<std::size_t>(n)).stored,
                      std::vector<std::string>{std::to_string(held[k])})
                << "output " << k << ", step " << n;
    }
}

TEST_F(BoundaryBlocks, StallBoundariesPassTheirDataAndSetTheirFlag) {
    const int steps = 6;
    const Port flag{"boolean", 1}, complexPair{"int8", 2, true}, triple{"ufix5_En1", 3};
    for (const char* primitive : {"StallBoundary0", "StallBoundary1"}) {
        // The flag input is random, so an output that merely copied it would not match the
        // constant expected below.
        std::vector<Stream> streams{drawn(flag, 0, 1, steps), bench::randomStream(complexPair, steps, random),
                                    bench::randomStream(triple, steps, random)};
        const Result r = run(Block{primitive, {flag, complexPair, triple}, 3}, streams, steps);
        ASSERT_EQ(r.error, "") << primitive;
        // The flag output does not follow its input: it is 1 in every step for StallBoundary1 and
        // 0 for StallBoundary0. The data ports, one complex and one with a fraction, pass
        // unchanged.
        EXPECT_EQ(r.outputs[0], Stream(steps, {std::string(primitive) == "StallBoundary1" ? 1 : 0})) << primitive;
        EXPECT_EQ(r.outputs[1], streams[1]) << primitive;
        EXPECT_EQ(r.outputs[2], streams[2]) << primitive;
    }
}

// A channel input and a channel output block around a generated model that
// adds 1 to the datum: the input block writes the model, the output block
// shows what the model computes of the same step's values.
TEST_F(BoundaryBlocks, ChannelBlocksExchangeTheirValuesWithTheGeneratedModel) {
    const int steps = 12;
    const Port flag{"boolean", 1}, channel{"uint8", 1}, data{"int8", 1};
    const std::vector<Port> ports{flag, channel, data};
    std::vector<Stream> streams{drawn(flag, 0, 1, steps), drawn(channel, 0, 9, steps),
                                bench::randomStream(data, steps, random)};
    std::string text = "model top FixedStep=1 StopTime=" + std::to_string(steps - 1) + "\n";
    // The model text is put together by hand because the test needs two channel blocks inside one
    // subsystem. The ports row tells the control block which of them is the input and which the
    // output.
    text +=
        "block top/Control S-Function FunctionName='primctl' MaskType='Fennick Advanced Blockset Control Block' "
        "Parameters={1,0,{" +
        subsystemRow() + ",{'ports','top/DUT','top/DUT/CI','top/DUT/CO'}}}\nblock top/DUT SubSystem\n";
    text += prim("top/DUT/CI", "ChannelIn", 3, 3, "4", "''", "[]", packetBegin(false)) +
            prim("top/DUT/CO", "ChannelOut", 3, 3, "4", "''", "[]", packetBegin(false));
    // Each of the three signals runs from its stimulus into the subsystem, through CI and CO, and
    // out to its recorder.
    for (int k = 1; k <= 3; ++k) {
        const std::string n = std::to_string(k);
        std::string stored;
        for (int t = 0; t < steps; ++t)
            stored += (t ? ";" : "") + storedRow(ports[static_cast<std::size_t>(k - 1)],
                                                 streams[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(t)]);
        text += "block top/S" + n + " Stimulus OutType='" + ports[static_cast<std::size_t>(k - 1)].type + "' Stored=[" +
                stored + "]\nblock top/DUT/In" + n + " Inport Port='" + n + "'\nblock top/DUT/Out" + n +
                " Outport Port='" + n + "'\nblock top/R" + n + " Recorder\n";
        // CI is wired straight to CO, so the diagram alone would deliver the datum unchanged. The
        // added 1 can therefore come only from the generated model, which the wiring does not
        // show.
        text += "line top/S" + n + ":1 -> top/DUT:" + n + "\nline top/DUT/In" + n + ":1 -> top/DUT/CI:" + n +
                "\nline top/DUT/CI:" + n + " -> top/DUT/CO:" + n + "\nline top/DUT/CO:" + n + " -> top/DUT/Out" + n +
                ":1\nline top/DUT:" + n + " -> top/R" + n + ":1\n";
    }
    auto m = build(text);
    ASSERT_EQ(errorOf([&] { m->run(); }), "");
    for (int t = 0; t < steps; ++t) {
        // Valid and channel come back as they went in; only the datum is raised by 1. The sum goes
        // through bench::stored for int8, because 127 + 1 no longer fits the port.
        const std::vector<std::int64_t> expected{
            streams[0][static_cast<std::size_t>(t)][0], streams[1][static_cast<std::size_t>(t)][0],
            bench::stored(streams[2][static_cast<std::size_t>(t)][0] + 1, bench::typeOf("int8"))};
        // Expected and recorded values belong to the same step, so this also checks the order: the
        // input block must have handed over its values before the output block reads the result.
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(m->recorded("top/R" + std::to_string(k + 1)).at(static_cast<std::size_t>(t)).stored,
                      std::vector<std::string>{std::to_string(expected[static_cast<std::size_t>(k)])})
                << "output " << k << ", step " << t;
    }
}

}  // namespace
