// The external RAM block in models: its parameter checks and ports, and
// random traffic of several interfaces (bursts, wait states, the read
// pipeline) against a reference written from the block's timing rules.
#include "harness_fixture.h"

#include "simstruc.h"

#include <testsupport/gmp.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Adds nothing to Harness; TEST_F takes the suite name from the class, so the tests below are
// reported under OffchipMem.
class OffchipMem : public Harness {};

// One block configuration, shared by the model text, the traffic and the reference so that they
// agree. Size and offset count words, while addresses on the ports count bytes once the width
// exceeds 32: offset 4 at 64 bits makes 32 the first address.
struct Geometry {
    std::uint32_t writes, reads, width, waitStates, latency, size, offset;
};

std::string params(Geometry const& g)
{
    std::ostringstream p;
    // The literal 8 fills the address width, which Geometry leaves out, so size + offset has to
    // stay within 256. {2, 1, 32, 2, 3, 12, 4} becomes 2,1,32,8,2,3,12,4.
    p << g.writes << "," << g.reads << "," << g.width << ",8," << g.waitStates << "," << g.latency << "," << g.size
      << "," << g.offset;
    return p.str();
}

// One step's inputs of every interface.
struct WriteIn {
    std::string data; // decimal stored integer (byte form) or a double's text
    std::int64_t address;
    bool enable;
    // Zero means a single access at address; a positive count queues that many consecutive words
    // starting there.
    std::int64_t burst;
};
struct ReadIn {
    std::int64_t address;
    bool enable;
    std::int64_t burst;
};
struct StepIn {
    std::vector<WriteIn> writes;
    std::vector<ReadIn> reads;
};

// What the block's outputs show at one step.
struct StepOut {
    std::vector<bool> busy;
    std::vector<std::string> data; // as the inputs write them
    std::vector<bool> valid;
    // Data is compared as text, so the recorder side has to reproduce the spelling of the inputs:
    // a stored 7 must come back as "7", not "7.0".
    bool operator==(StepOut const& o) const { return busy == o.busy && data == o.data && valid == o.valid; }
};

// ASSERT_EQ prints both sides with this when steps differ. The valid flags are indexed by the
// length of data, so the two vectors have to be filled in pairs.
std::ostream& operator<<(std::ostream& out, StepOut const& s)
{
    for (bool b : s.busy)
        out << "busy=" << b << " ";
    for (std::size_t r = 0; r < s.data.size(); ++r)
        out << "data=" << s.data[r] << " valid=" << s.valid[r] << " ";
    return out;
}

// The block's timing rules, kept as events: a write accepted at step s is
// due at s + waitStates and busies its interface until then; a read sampled
// at step s is served in the memory step of s + latency and shown from the
// next step on. Words are kept per byte address in the byte form.
class Reference {
public:
    // The member bytes is the address distance between neighbouring words: 1 up to 32 bits, 8 for
    // 64 and 16 for 128. Outputs start as zero and not valid, which is what shows until the first
    // entry has passed through the read pipeline.
    explicit Reference(Geometry const& g_)
        : g(g_),
          bytes(g_.width > 32 ? g_.width / 8 : 1),
          pending(g_.writes),
          writeBursts(g_.writes),
          readBursts(g_.reads),
          shown(g_.reads, Shown{zero(), false})
    {}

    // Call this before update of the same step, because outputs show the state left by the step
    // before. With 2 wait states a write accepted at step 0 is busy at steps 1 and 2; update(2)
    // then stores it and clears the entry.
    StepOut outputs(int step) const
    {
        StepOut out;
        for (auto const& p : pending)
            out.busy.push_back(p.has_value() && p->accepted < step);
        for (Shown const& s : shown) {
            out.data.push_back(s.data);
            out.valid.push_back(s.valid);
        }
        return out;
    }

    // The latch and memory step; false when the block must stop with an error.
    bool update(int step, StepIn const& in)
    {
        for (std::uint32_t w = 0; w < g.writes; ++w) {
            WriteIn const& wi = in.writes[w];
            auto& burst = writeBursts[w];
            // A write burst is loaded only into an empty queue, so a new count during a running
            // burst is ignored. A request at address 2 with count 3 queues 2, 3 and 4; a request
            // at address 0 with count 3 in the next step still writes to 3.
            if (wi.burst > 0 && burst.empty() && wi.enable)
                for (std::int64_t k = 0; k < wi.burst; ++k)
                    burst.push_back(wi.address + k * bytes);
            std::int64_t const address = burst.empty() ? wi.address : burst.front();
            // A disabled or refused write leaves the queue alone, so the burst resumes at the same
            // address later. Pending entries are cleared further down, so the step that completes
            // a write still refuses a new one: with 2 wait states, a write accepted at step 0 lets
            // the next in at step 3.
            if (pending[w] || !wi.enable)
                continue;
            if (!inRange(address))
                return false;
            // Without wait states the due step is the current one, so the memory step below stores
            // the word in this same call and busy never shows.
            pending[w] = Write{address, wi.data, step, step + static_cast<int>(g.waitStates)};
            if (!burst.empty())
                burst.erase(burst.begin());
        }
        for (std::uint32_t r = 0; r < g.reads; ++r) {
            ReadIn const& ri = in.reads[r];
            auto& burst = readBursts[r];
            // Unlike a write burst, a read burst is appended behind the addresses still queued, so
            // overlapping requests run one after the other.
            if (ri.burst > 0 && ri.enable)
                for (std::int64_t k = 0; k < ri.burst; ++k)
                    burst.push_back(ri.address + k * bytes);
            std::optional<std::int64_t> sampled;
            // The queue gives up one address per step whether or not enable is set, and while it
            // lasts the address on the port is not sampled.
            if (!burst.empty()) {
                sampled = burst.front();
                burst.erase(burst.begin());
            } else if (ri.enable) {
                sampled = ri.address;
            }
            if (sampled && !inRange(*sampled))
                return false;
            // A step without a read records an empty entry, which travels through the pipeline
            // like a read and clears the output when it is served. A read sampled at step 5 with
            // latency 1 is served in update(6) and shown at step 7.
            reads[{step + static_cast<int>(g.latency), r}] = sampled;
        }
        // The memory step: writes due now, in interface order, then the reads.
        for (auto& p : pending)
            if (p && p->due == step) {
                // Where two interfaces write the same address in one step, the later one wins.
                // Storing ahead of the reads lets a read served in this step see the new word.
                store(p->address, p->data);
                p.reset();
            }
        for (std::uint32_t r = 0; r < g.reads; ++r) {
            auto served = reads.find({step, r});
            if (served == reads.end())
                continue; // still one of the invalid entries the queue starts with
            // A word that was never written loads as zero but is still valid, unlike the zero of
            // an empty entry.
            shown[r] = served->second ? Shown{load(*served->second), true} : Shown{zero(), false};
        }
        return true;
    }

private:
    struct Write {
        std::int64_t address;
        std::string data;
        int accepted, due;
    };
    struct Shown {
        std::string data;
        bool valid;
    };

    bool wide() const { return g.width > 32; }
    std::string zero() const { return "0"; }
    // Both ends are included and mark where a word may start: offset 4 and size 8 give 4 to 11 for
    // narrow words, 32 to 88 for 64 bits. Alignment is not required, so wide words may overlap.
    bool inRange(std::int64_t a) const
    {
        return a >= std::int64_t{g.offset} * bytes && a <= std::int64_t{bytes} * (g.offset + g.size - 1);
    }

    // Narrow words are kept as their input text. Wide ones are split into bytes, lowest first, so
    // that an overlapping write replaces just the bytes it covers: 513 puts 1 in the first byte, 2
    // in the second and 0 in the rest.
    void store(std::int64_t address, std::string const& data)
    {
        std::int64_t const at = address - std::int64_t{g.offset} * bytes;
        if (!wide()) {
            words[at] = data;
            return;
        }
        testsupport::Mpz v = testsupport::mpzOf(data.c_str());
        // The low byte has to be taken before the shift drops it; the comma operator guarantees
        // that order.
        for (std::uint32_t i = 0; i < bytes; ++i)
            memory[at + i] = static_cast<unsigned char>(mpz_tdiv_ui(v, 256)), mpz_tdiv_q_2exp(v, v, 8);
    }

    // Reverses store, from the highest byte down: 2 and then 1 give 2 * 256 + 1 = 513. Bytes never
    // written count as zero.
    std::string load(std::int64_t address) const
    {
        std::int64_t const at = address - std::int64_t{g.offset} * bytes;
        if (!wide()) {
            auto found = words.find(at);
            return found == words.end() ? zero() : found->second;
        }
        testsupport::Mpz v;
        // The test sees the counter before the decrement, so the body runs from bytes - 1 down to
        // 0 although the type is unsigned.
        for (std::uint32_t i = bytes; i-- > 0;) {
            auto found = memory.find(at + i);
            mpz_mul_2exp(v, v, 8);
            mpz_add_ui(v, v, found == memory.end() ? 0 : found->second);
        }
        // The size leaves out a sign and the terminator, hence two more characters. The returned
        // string copies the text before the buffer is destroyed.
        std::vector<char> text(mpz_sizeinbase(v, 10) + 2);
        return mpz_get_str(text.data(), 10, v);
    }

    Geometry g;
    std::uint32_t bytes;
    // At most one accepted write per interface; while an entry is set, further requests on that
    // interface are refused.
    std::vector<std::optional<Write>> pending;
    // Addresses still to be used by running bursts, the next one in front.
    std::vector<std::vector<std::int64_t>> writeBursts, readBursts;
    std::map<std::pair<int, std::uint32_t>, std::optional<std::int64_t>> reads; // by serving step
    // The width decides which of the two maps is used: whole words here, single bytes in memory.
    // Both are keyed by the distance from the first valid address.
    std::map<std::int64_t, std::string> words;
    std::map<std::int64_t, unsigned char> memory;
    std::vector<Shown> shown;
};

// A block fed by one stimulus per input and read by one recorder per output.
std::string ramModel(Geometry const& g, std::vector<StepIn> const& steps)
{
    bool const wide = g.width > 32;
    std::string const dataType = wide ? "ufix" + std::to_string(g.width) : "double";
    std::vector<std::string> ports;
    // Turns one field of all steps into a comma-separated list, one sample per step.
    auto column = [&](auto value) {
        std::string list;
        for (StepIn const& s : steps)
            list += (list.empty() ? "" : ",") + value(s);
        return list;
    };
    // Time runs from 0 and includes the stop time, so 11 steps need StopTime=10. The step list
    // must not be empty, since size() - 1 would wrap.
    std::string text = "model top FixedStep=1 StopTime=" + std::to_string(steps.size() - 1) + "\n" +
                       "block top/M S-Function FunctionName='sOffchipMem' Parameters={" + params(g) + "}\n";
    int port = 0;
    // Port numbers come from the order of the calls, so the loops below have to follow the block's
    // port order: data, address, enable and burst of each write interface, then address, enable
    // and burst of each read interface. With two writes and one read, the read address is port 9.
    auto stimulus = [&](std::string const& type, std::string const& samples) {
        std::string const n = std::to_string(++port);
        text += "block top/I" + n + " Stimulus SampleTime=1 OutType='" + type + "' " + samples + "\n" + "line top/I" +
                n + ":1 -> top/M:" + n + "\n";
    };
    auto number = [](std::int64_t v) { return std::to_string(v); };
    for (std::uint32_t w = 0; w < g.writes; ++w) {
        // A double is exact only up to 53 bits, so wide words are passed as quoted decimal
        // integers.
        if (wide)
            stimulus(dataType,
                     "Stored={" + column([&](StepIn const& s) { return "'" + s.writes[w].data + "'"; }) + "}");
        else
            stimulus(dataType, "Values=[" + column([&](StepIn const& s) { return s.writes[w].data; }) + "]");
        stimulus("double", "Values=[" + column([&](StepIn const& s) { return number(s.writes[w].address); }) + "]");
        stimulus("double", "Values=[" + column([&](StepIn const& s) { return number(s.writes[w].enable); }) + "]");
        stimulus("double", "Values=[" + column([&](StepIn const& s) { return number(s.writes[w].burst); }) + "]");
    }
    for (std::uint32_t r = 0; r < g.reads; ++r) {
        stimulus("double", "Values=[" + column([&](StepIn const& s) { return number(s.reads[r].address); }) + "]");
        stimulus("double", "Values=[" + column([&](StepIn const& s) { return number(s.reads[r].enable); }) + "]");
        stimulus("double", "Values=[" + column([&](StepIn const& s) { return number(s.reads[r].burst); }) + "]");
    }
    // The outputs are one busy flag per write interface, then data, valid and a third flag per
    // read interface: 2 + 3 * 2 = 8 recorders for two of each.
    for (std::uint32_t k = 1; k <= g.writes + 3 * g.reads; ++k)
        text += "block top/O" + std::to_string(k) + " Recorder\nline top/M:" + std::to_string(k) + " -> top/O" +
                std::to_string(k) + ":1\n";
    return text;
}

// The recorded outputs of every step, in the form of StepOut.
std::vector<StepOut> recordedSteps(slhost::Model const& m, Geometry const& g, std::size_t steps)
{
    std::vector<StepOut> out(steps);
    // Takes a port index counted from zero, while the recorder names count from one.
    auto recorder = [&](std::uint32_t k) -> std::vector<slhost::RecordedSample> const& {
        return m.recorded("top/O" + std::to_string(k + 1));
    };
    for (std::size_t s = 0; s < steps; ++s) {
        for (std::uint32_t w = 0; w < g.writes; ++w)
            out[s].busy.push_back(recorder(w).at(s).values.at(0) != 0);
        for (std::uint32_t r = 0; r < g.reads; ++r) {
            slhost::RecordedSample const& data = recorder(g.writes + 3 * r).at(s);
            if (g.width > 32) {
                out[s].data.push_back(data.stored.at(0));
            } else {
                std::ostringstream text;
                // Seventeen digits keep different doubles apart, and whole numbers still print
                // without a decimal point, which matches the text the traffic generates.
                text.precision(17);
                text << data.values.at(0);
                out[s].data.push_back(text.str());
            }
            out[s].valid.push_back(recorder(g.writes + 3 * r + 1).at(s).values.at(0) != 0);
            EXPECT_EQ(recorder(g.writes + 3 * r + 2).at(s).values.at(0), 0.0) << "the third flag stays clear";
        }
    }
    return out;
}

// Random traffic that stays within the memory: enables half the time,
// now and then a burst of up to four words.
std::vector<StepIn> traffic(Geometry const& g, int steps, unsigned seed)
{
    // A fixed seed repeats the traffic with one standard library; another library may draw
    // different numbers, because the distributions are not specified exactly.
    std::mt19937_64 random(seed);
    std::int64_t const bytes = g.width > 32 ? g.width / 8 : 1;
    std::int64_t const first = std::int64_t{g.offset} * bytes, last = bytes * (g.offset + g.size - 1);
    auto address = [&](std::int64_t burst) {
        // Lowers the highest start so that the whole burst fits: with addresses 0 to 15 a burst of
        // four starts at 12 at the latest. The size must be at least the longest burst, or the
        // range would be empty.
        std::int64_t const top = last - (burst > 0 ? burst - 1 : 0) * bytes;
        return std::uniform_int_distribution<std::int64_t>(first, top)(random);
    };
    // True once in the given number of draws on average, so coin(2) is an even chance and coin(6)
    // one in six.
    auto coin = [&](int in) { return std::uniform_int_distribution<int>(0, in - 1)(random) == 0; };
    auto data = [&]() -> std::string {
        // The range is the same for every narrow width, because the port carries doubles. The
        // reference returns the text unchanged, so even an 8-bit word of 1000 is expected back as
        // 1000.
        if (g.width <= 32)
            return std::to_string(std::uniform_int_distribution<int>(-1000, 1000)(random));
        testsupport::Mpz v;
        // Builds the word from 32-bit pieces, two for 64 bits and four for 128, because mpz_add_ui
        // takes an unsigned long, which has only 32 bits on some platforms.
        for (std::uint32_t k = 0; k < g.width / 32; ++k) {
            mpz_mul_2exp(v, v, 32);
            mpz_add_ui(v, v, static_cast<std::uint32_t>(random()));
        }
        std::vector<char> text(mpz_sizeinbase(v, 10) + 2);
        return mpz_get_str(text.data(), 10, v);
    };
    std::vector<StepIn> in(steps);
    for (StepIn& s : in) {
        for (std::uint32_t w = 0; w < g.writes; ++w) {
            // Gives a count of 1 or 4, so the burst of a single word is covered as well.
            std::int64_t const burst = coin(6) ? 1 + coin(2) * 3 : 0;
            // Braces evaluate their elements from left to right, which keeps the order of the
            // random draws fixed.
            s.writes.push_back({data(), address(burst), coin(2), burst});
        }
        for (std::uint32_t r = 0; r < g.reads; ++r) {
            // Read bursts have two or three words; they may be requested while an earlier one
            // still runs, which exercises the appending.
            std::int64_t const burst = coin(8) ? 2 + coin(2) : 0;
            s.reads.push_back({address(burst), coin(2), burst});
        }
    }
    return in;
}

TEST_F(OffchipMem, RandomTrafficFollowsTheTimingRules)
{
    // Together the rows cover all five data widths, zero to three wait states and both zero and
    // nonzero offsets.
    Geometry const cases[] = {
        {2, 2, 16, 0, 1, 16, 0}, {2, 1, 32, 2, 3, 12, 4}, {1, 2, 64, 1, 2, 8, 2},
        {2, 1, 128, 0, 1, 6, 3}, {3, 2, 8, 3, 5, 20, 10},
    };
    unsigned seed = 11;
    for (Geometry const& g : cases) {
        SCOPED_TRACE(params(g));
        std::vector<StepIn> const in = traffic(g, 80, ++seed);
        auto m = model(ramModel(g, in));
        m->run();
        std::vector<StepOut> const got = recordedSteps(*m, g, in.size());
        Reference reference(g);
        for (std::size_t s = 0; s < in.size(); ++s) {
            // Outputs are compared before the reference takes in the same step's inputs; swapping
            // the two calls would shift the reference by one step.
            ASSERT_EQ(got[s], reference.outputs(static_cast<int>(s))) << "step " << s;
            ASSERT_TRUE(reference.update(static_cast<int>(s), in[s]));
        }
    }
}

TEST_F(OffchipMem, ParametersAreChecked)
{
    // The text lists writes, reads, data width, address width, wait states, latency, size and
    // offset. Four address bits make 16 the maximum: 10 + 6 passes and 10 + 7 does not. Offset 17
    // breaks the sum rule too, but its own message is expected, so that check has to come first.
    struct Case {
        char const* params;
        std::string error;
    };
    Case const cases[] = {
        {"6,1,16,4,0,1,16,0", "Number of write interfaces must be less than or equal to 5."},
        {"1,6,16,4,0,1,16,0", "Number of read interfaces must be less than or equal to 5."},
        {"1,1,12,4,0,1,16,0", "Data width parameter must be 8, 16, 32, 64 or 128."},
        {"1,1,16,0,0,1,16,0", "Address width parameter cannot be less than 1 or greater than 32 "},
        {"1,1,16,4,-1,1,16,0", "Wait states per write parameter cannot be less than 0 or greater than 10 "},
        {"1,1,16,4,0,256,16,0", "Latency parameter cannot be less than 1 or greater than 255 "},
        {"1,1,16,4,0,1,0,0", "Incorrect value of parameter 'size' "},
        {"1,1,16,4,0,1,1,17", "Incorrect value of parameter 'offset' "},
        {"1,1,16,4,0,1,10,7", "SIZE + OFFSET must be smaller than the maximum address "},
        {"1,1,16,4,0,1,10,6", ""}, // a sum equal to the maximum is accepted
        {"1,1,16,4,0,1,[],6", "Error!  Parameter was not defined : Size"},
        {"1,1,16,4,0,1,10", "Error - incorrect number of parameters"},
        {"0,0,128,4,0,1,10,6", ""}, // no interfaces: no ports, nothing to do
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.params);
        auto m = model("model top FixedStep=1 StopTime=1\n"
                       "block top/M S-Function FunctionName='sOffchipMem' Parameters={" +
                           std::string(c.params) +
                           "}\nblock top/S Stimulus SampleTime=1 Values=0\nblock top/T Terminator\n"
                           "line top/S:1 -> top/T:1\n",
                       slhost::Options{});
        m->options().runMode = slhost::RunMode::Start;
        // Errors are expected with the path of the block in front; an empty text stands for a run
        // without error.
        EXPECT_EQ(errorOf([&] { m->run(); }), c.error.empty() ? "" : "top/M: " + c.error);
    }
}

// A dialog changed during the run is checked again: a value the checks
// accept goes on, a refused one stops the run with the check's message.
TEST_F(OffchipMem, ParametersAreCheckedAgainWhenTuned)
{
    // With no interfaces the block has no ports, so the steps run without any wiring to it.
    auto m = model("model top FixedStep=1 StopTime=5\n"
                   "block top/M S-Function FunctionName='sOffchipMem' Parameters={0,0,16,4,0,1,10,6}\n"
                   "block top/S Stimulus SampleTime=1 Values=0\nblock top/T Terminator\n"
                   "line top/S:1 -> top/T:1\n",
                   slhost::Options{});
    m->compile();
    m->start();
    ASSERT_TRUE(m->step());
    // Parameters are counted from zero, so 6 is the size: 4 + 6 = 10 stays below the maximum of
    // 16.
    EXPECT_EQ(errorOf([&] { m->tuneParameter("top/M", 6, host.value("4")); }), "");
    ASSERT_TRUE(m->step());
    EXPECT_EQ(errorOf([&] { m->tuneParameter("top/M", 0, host.value("6")); }),
              "top/M: Number of write interfaces must be less than or equal to 5.");
    // The refusal has to last: the next step must throw instead of going on with the old values.
    EXPECT_THROW(m->step(), slhost::ModelError);
}

TEST_F(OffchipMem, PortsAndTypes)
{
    struct Case {
        Geometry g;
        char const* dataType;
        std::string error;
    };
    Case const cases[] = {
        {{5, 5, 16, 0, 1, 16, 0}, "double", ""},
        {{1, 2, 64, 0, 1, 16, 0}, "ufix64", ""},
        {{2, 1, 128, 0, 1, 16, 0}, "ufix128", ""},
        // Without a write interface input port 0 is an address.
        {{0, 1, 128, 0, 1, 16, 0},
         "ufix128",
         "top/M: Data width parameter did not match either input or output data type "},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(params(c.g));
        Geometry const& g = c.g;
        auto m = model(ramModel(g, traffic(g, 2, 1)));
        m->options().runMode = slhost::RunMode::Start;
        EXPECT_EQ(errorOf([&] { m->run(); }), c.error);
        // The ports are inspected in the failing case too, so they must already be set up when the
        // data type error is raised.
        SimStruct* S = m->simStruct("top/M");
        EXPECT_EQ(ssGetNumInputPorts(S), static_cast<int_T>(4 * g.writes + 3 * g.reads));
        EXPECT_EQ(ssGetNumOutputPorts(S), static_cast<int_T>(g.writes + 3 * g.reads));
        for (int_T k = 0; k < ssGetNumInputPorts(S); ++k) {
            // Multiples of four are data ports only among the write interfaces. With two writes,
            // ports 0 and 4 carry data, while port 8 is the address of the first read.
            bool const data = k < static_cast<int_T>(4 * g.writes) && k % 4 == 0;
            EXPECT_STREQ(ssGetDataTypeName(S, ssGetInputPortDataType(S, k)), data ? c.dataType : "double") << k;
            // No output depends on an input of the same step, in line with the reference showing
            // its outputs before its update.
            EXPECT_FALSE(ssGetInputPortDirectFeedThrough(S, k));
        }
        for (int_T k = 0; k < ssGetNumOutputPorts(S); ++k) {
            // The first test also protects the subtraction, which is unsigned and would wrap for
            // the busy ports. With one write and two reads, the data outputs are 1 and 4.
            bool const data = k >= static_cast<int_T>(g.writes) && (k - g.writes) % 3 == 0;
            EXPECT_STREQ(ssGetDataTypeName(S, ssGetOutputPortDataType(S, k)), data ? c.dataType : "double") << k;
        }
    }
}

// One write and one read interface, written step by step.
std::vector<StepIn> script(std::vector<WriteIn> writes, std::vector<ReadIn> reads)
{
    // The longer list sets the number of steps; the shorter one is filled up with disabled
    // requests.
    std::vector<StepIn> steps(std::max(writes.size(), reads.size()));
    for (std::size_t s = 0; s < steps.size(); ++s) {
        steps[s].writes.push_back(s < writes.size() ? writes[s] : WriteIn{"0", 0, false, 0});
        steps[s].reads.push_back(s < reads.size() ? reads[s] : ReadIn{0, false, 0});
    }
    return steps;
}

TEST_F(OffchipMem, BurstsAndWaitStatesStepByStep)
{
    struct Case {
        char const* what;
        Geometry g;
        std::vector<StepIn> in;
        // Its length also sets how many steps are simulated. A "0" may be a word read as zero or
        // no read at all, since the valid flag is not compared here.
        std::vector<std::string> data; // read data shown at each step
        std::vector<bool> busy;
    };
    ReadIn const idle{0, false, 0};
    Case const cases[] = {
        // A write burst of four takes one address per enabled step.
        {"write burst with gaps",
         {1, 1, 16, 0, 1, 16, 0},
         script({{"11", 5, true, 4}, {"0", 9, false, 0}, {"12", 9, true, 0}, {"13", 9, true, 0}, {"14", 9, true, 0}},
                {idle, idle, idle, idle, idle, {5, true, 4}}),
         {"0", "0", "0", "0", "0", "0", "0", "11", "12", "13", "14"},
         std::vector<bool>(11, false)},
        // A read burst goes on when the enable drops; a second one follows
        // it. The writes store 7 at 2 and 8 at 3; the burst's last address
        // waits for an enabled write that never comes.
        {"read bursts",
         {1, 1, 16, 0, 2, 16, 0},
         script({{"7", 2, true, 3}, {"8", 0, true, 3}},
                {idle, idle, {2, true, 3}, {3, true, 2}, {9, false, 0}, idle, idle, idle, idle, idle}),
         {"0", "0", "0", "0", "0", "7", "8", "0", "8", "0", "0"},
         std::vector<bool>(11, false)},
        // Two wait states: busy for two steps, then the word is stored; a
        // request while busy is refused, so the driver holds it.
        {"wait states",
         {1, 1, 16, 2, 1, 16, 0},
         script({{"5", 3, true, 0}, {"6", 4, true, 0}, {"6", 4, true, 0}, {"6", 4, true, 0}}, {{3, true, 0},
                                                                                               {3, true, 0},
                                                                                               {3, true, 0},
                                                                                               {3, true, 0},
                                                                                               {3, true, 0},
                                                                                               {4, true, 0},
                                                                                               {4, true, 0},
                                                                                               {4, true, 0},
                                                                                               {4, true, 0}}),
         {"0", "0", "0", "5", "5", "5", "5", "6", "6", "6", "6"},
         {false, true, true, false, true, true, false, false, false, false, false}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<StepIn> in = c.in;
        // Adds idle steps until the last expected output can show: the gapped write burst scripts
        // 6 steps but needs 11.
        while (in.size() < c.data.size())
            in.push_back(script({{"0", 0, false, 0}}, {idle}).front());
        auto m = model(ramModel(c.g, in));
        m->run();
        std::vector<StepOut> const got = recordedSteps(*m, c.g, in.size());
        std::vector<std::string> data;
        std::vector<bool> busy;
        for (StepOut const& s : got) {
            data.push_back(s.data.at(0));
            busy.push_back(s.busy.at(0));
        }
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(busy, c.busy);
    }
}

TEST_F(OffchipMem, AddressesAndBurstCountsAreChecked)
{
    // Each row becomes a model of one step, so the checks have to act on the very first inputs.
    struct Case {
        std::int64_t writeAddress;
        bool writeEnable;
        std::int64_t writeBurst;
        ReadIn read;
        char const* error;
    };
    // Offset 4, size 8: addresses 4 to 11.
    Case const cases[] = {
        {4, true, 0, {11, true, 0}, ""},
        {3, true, 0, {4, false, 0}, "Address data must be greater than the offset parameter "},
        {12, true, 0, {4, false, 0}, "Address data must be less than the offset + size "},
        {4, false, 0, {12, true, 0}, "Address data must be less than the offset + size "},
        {-99, false, 0, {999, false, 0}, ""}, // nothing enabled, nothing checked
        {4, true, -2, {4, false, 0}, "Burst count cannot be less than 0 "},
        {4, false, 0, {4, true, -1}, "Burst count cannot be less than 0 "},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.error);
        Geometry const g{1, 1, 16, 0, 1, 8, 4};
        auto m = model(ramModel(g, script({WriteIn{"1", c.writeAddress, c.writeEnable, c.writeBurst}}, {c.read})));
        EXPECT_EQ(errorOf([&] { m->run(); }), *c.error ? "top/M: " + std::string(c.error) : "");
    }
    {
        // The byte form of 64 bits counts addresses in bytes: 32 to 88.
        Geometry const g{1, 1, 64, 0, 1, 8, 4};
        // The first word starts at 4 * 8 = 32 and the last at (4 + 8 - 1) * 8 = 88; both are
        // accepted.
        EXPECT_EQ(errorOf([&] { model(ramModel(g, script({{"1", 88, true, 0}}, {{32, true, 0}})))->run(); }), "");
        // A word at 89 would reach byte 96, one past the last byte of the memory, 95.
        EXPECT_EQ(errorOf([&] {
                      model(ramModel(g, script({{"1", 89, true, 0}}, {{32, true, 0}})))->run();
                  }),
                  "top/M: Address data must be less than the offset + size ");
    }
}

} // namespace
