// Datapaths whose outputs depend on some of the inputs or on none: inputs
// that no block reads, constants through pipelined operators and sample
// delays, blocks with state whose only input is a constant. Each generated
// through the control block, its test bench run in GHDL over every step and
// its records held to the simulation without the control block the
// reported latency later.
#include "helmgate_fixture.h"
#include "sweep_run.h"

namespace {

using namespace sweep;

// The value text goes in twice, as the block's value field and inside its dialog parameters, so
// the two can't drift apart. Mode "0" goes with the quoted explicit type, since a block without
// inputs has none to take a type from.
Block constant(const std::string& name, const std::string& type, const std::string& value) {
    return Block{name, "Const", 0, 1, "0", "'" + type + "'", value, "value='" + value + "'"};
}

// Mode "4" with an empty type leaves the output type to the block's own rule. A caller with a
// parameter writes it both in `value` and in `extra`, and the two have to agree.
Block unary(const std::string& name, const std::string& primitive, const std::string& value = "[]",
            const std::string& extra = "") {
    return Block{name, primitive, 1, 1, "4", "''", value, extra};
}

class DetachedDatapaths : public ControlBlockTest {};

TEST_F(DetachedDatapaths, GenerateAsTheySimulate) {
    const Signal vector37{numType("sfix37_En5"), 4, false}, scalar37{numType("sfix37_En5")};
    const Signal u9{numType("ufix9")}, single{numType("single")};
    const Block delay = unary("D", "SampleDelay", "2", "value='2' flexible='off'");
    // Lines find blocks by name, so two reciprocals in one datapath need two names. In the rows
    // below the constant 2 becomes 0.5 after R and, once through the delay, 2 again after Q.
    const Block recip = unary("R", "Reciprocal"), recipAgain = unary("Q", "Reciprocal");
    const Block enable = constant("E", "boolean", "1");
    struct Row {
        const char* label;
        std::vector<Signal> inputs;
        std::vector<Block> blocks;
        std::vector<Line> lines;
        // Has to match the GPOut ports that `lines` drives; a row wiring GPOut:2 sets it to 2.
        int outputs = 1;
    };
    // The fixed-point constants are exact in their types: -1.25 in sfix12_En4 is the stored
    // integer -20, and 8 lies within sfix5's -16 to 15.
    const Row rows[] = {
        {"a vector input nobody reads beside a constant",
         {vector37},
         {constant("C", "sfix5", "8")},
         {{{"C", 1}, {"GPOut", 1}}}},
        {"two inputs nobody reads beside a delayed constant",
         {scalar37, u9},
         {constant("C", "sfix12_En4", "-1.25"), delay},
         {{{"C", 1}, {"D", 1}}, {{"D", 1}, {"GPOut", 1}}}},
        {"a constant through reciprocals around a sample delay",
         {},
         {constant("C", "single", "2"), recip, delay, recipAgain},
         {{{"C", 1}, {"R", 1}}, {{"R", 1}, {"D", 1}}, {{"D", 1}, {"Q", 1}}, {{"Q", 1}, {"GPOut", 1}}}},
        {"the same beside an input's reciprocal",
         {single},
         {constant("C", "single", "2"), recip, delay, recipAgain, unary("P", "Reciprocal")},
         {{{"C", 1}, {"R", 1}},
          {{"R", 1}, {"D", 1}},
          {{"D", 1}, {"Q", 1}},
          {{"Q", 1}, {"GPOut", 1}},
          {{"GPIn", 1}, {"P", 1}},
          {{"P", 1}, {"GPOut", 2}}},
         2},
        {"a sequencer enabled by a constant",
         {},
         {enable, unary("S", "Sequencer", "[0 2 4]", "value='[0 2 4]'")},
         {{{"E", 1}, {"S", 1}}, {{"S", 1}, {"GPOut", 1}}}},
        {"a counter enabled by a constant",
         {},
         {enable, unary("K", "Counter", "[0 7 2]", "value='[0 7 2]'")},
         {{{"E", 1}, {"K", 1}}, {{"K", 1}, {"GPOut", 1}}}},
        {"a sequencer enabled by a constant choosing between an input and a constant",
         {u9},
         {enable, unary("S", "Sequencer", "[0 2 4]", "value='[0 2 4]'"), constant("C", "ufix9", "5"),
          Block{"M", "Mux", 3, 1, "4", "''", "[2 1]", "value='[2 1]'"}},
         {{{"E", 1}, {"S", 1}},
          {{"S", 1}, {"M", 1}},
          {{"GPIn", 1}, {"M", 2}},
          {{"C", 1}, {"M", 3}},
          {{"M", 1}, {"GPOut", 1}}}},
    };
    for (const Row& r : rows) {
        // Fields not assigned from the row, such as the step count, keep Design's defaults.
        Design d;
        d.inputs = r.inputs;
        d.blocks = r.blocks;
        d.lines = r.lines;
        d.outputs = r.outputs;
        // Seeded anew for each row, so adding or reordering rows leaves the stimulus of the others
        // unchanged.
        std::mt19937_64 random(31);
        std::vector<Stream> stimuli;
        // Inputs that no block reads get a stream too; a row without inputs passes an empty list.
        for (const Signal& s : d.inputs) stimuli.push_back(randomStream(s, d.steps, random));
        expectGeneratedAsSimulated(host, d, stimuli, r.label);
    }
}

}  // namespace
