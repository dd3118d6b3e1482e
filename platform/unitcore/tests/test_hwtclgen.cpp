// The component descriptions of a generation, read back by tclsh through
// stub procedures that record every call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fsdk/busblocks_names.h"
#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/passregistry.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/types.h"
#include "fsdk/wire.h"
#include "testsupport/tempdir.h"
#include "unitcore/hwtclgenpass.h"
#include "unitcore/modelgenpass.h"

namespace {

using namespace fsdk;
using Call = std::vector<std::string>;

// Two digits make one byte, so "746f70" gives "top". A last digit without a partner is dropped,
// and text that is not hexadecimal makes std::stoi throw.
std::string unhex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The calls tclsh records of sourcing the description and running its
// file-set procedures.
std::vector<Call> recorded(const std::string& path) {
    const std::string record = path + ".calls";
    // The single quotes keep a path with blanks as one shell word.
    const std::string command = std::string("'") + FENBA_TCLSH + "' '" + FENBA_HWTCL_RECORDER + "' '" + path + "' '" + record + "' 2>&1";
    // A failed run does not stop here: if no record was written, the stream yields no lines, the
    // result is empty and the caller's checks fail as well.
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    std::vector<Call> calls;
    std::ifstream lines(record);
    for (std::string line; std::getline(lines, line);) {
        Call call;
        std::istringstream words(line);
        // Each recorded word carries one character before its hex digits. A word that is nothing
        // but that character reads back as an empty argument, which splitting on blanks would
        // otherwise lose.
        for (std::string word; words >> word;) call.push_back(unhex(word.substr(1)));
        calls.push_back(call);
    }
    return calls;
}

// Runs in a directory of its own and goes back.
struct InDirectory {
    std::string previous;
    explicit InDirectory(const std::string& path) {
        char buffer[4096];
        // If the current directory cannot be read, "." is kept, and the destructor's chdir then
        // stays where it is.
        previous = getcwd(buffer, sizeof buffer) ? buffer : ".";
        EXPECT_EQ(0, chdir(path.c_str()));
    }
    ~InDirectory() { EXPECT_EQ(0, chdir(previous.c_str())); }
};

TEST(HwTclGen, GenerationRootsGetDescriptionsWithTheirFilesClockResetAndConduits) {
    ContextMgr scope;
    Context* ctx = scope.context();
    Design design(ctx);
    const auto str = [&](const std::string& t) { return PureValueRef(StringValue::get(t, ctx)); };
    const auto kind = [&](Block& b, const StaticString& k) { b.setParam(A_BLOCK_TYPE.get(ctx), k.get(ctx)); };
    // A root with a channel in and out: x*x of its data, valid and channel
    // passed along; and a standalone root that asks for no description.
    for (const char* name : {"top", "alone"}) {
        Model& m = *Model::create(design, name);
        // HwTclGenPass passes over a model without this parameter.
        m.setParam(A_SYNTH_OUTPUT_MODE.get(ctx), A_SYNTH_OUTPUT_HDL_ROOT.get(ctx));
        Block& in = *Block::create(m, "in");
        kind(in, A_INPUT_BLOCK);
        Block& ch = *Block::create(m, "ch");
        kind(ch, A_CHANNEL_IN_BLOCK);
        // The formats fix the widths expected below: 1 bit for v, 8 for c, and 4 + 4 = 8 for d.
        const std::vector<std::pair<std::string, NumTypeSpec>> inputs = {
            {"v", NumTypeSpec::ufixed(1, 0)}, {"c", NumTypeSpec::ufixed(8, 0)}, {"d", NumTypeSpec::sfixed(4, 4)}};
        // keys[k] is the channel parameter that receives inputs[k], so the two lists must stay in
        // step.
        const std::vector<PureValueRef> keys = {A_PORT_VALID.get(ctx), A_PORT_CHANNEL.get(ctx), NumberValue::get(0, ctx)};
        for (size_t k = 0; k < inputs.size(); ++k) {
            Wire& w = *Wire::create(in, inputs[k].first);
            Block& pin = *Block::create(m, "pin" + std::to_string(k));
            // A pin block on the wire states its type, as the input block itself is given none.
            kind(pin, A_TYPE_PIN_BLOCK);
            pin.setParam(A_TYPE_PIN_TYPE.get(ctx), inputs[k].second.toValue(ctx));
            pin.setParam(NumberValue::get(0, ctx), w);
            ch.setParam(keys[k], w);
        }
        Block& sq = *Block::create(m, "sq");
        kind(sq, A_MULT_BLOCK);
        Wire& data = *Wire::create(ch, NumberValue::get(0, ctx));
        sq.setParam(NumberValue::get(0, ctx), data);
        sq.setParam(NumberValue::get(1, ctx), data);
        Block& chOut = *Block::create(m, "chOut");
        kind(chOut, A_CHANNEL_OUT_BLOCK);
        chOut.setParam(A_PORT_VALID.get(ctx), *Wire::create(ch, A_WIRE_VALID.get(ctx)));
        chOut.setParam(A_PORT_CHANNEL.get(ctx), *Wire::create(ch, A_WIRE_CHANNEL.get(ctx)));
        chOut.setParam(NumberValue::get(0, ctx), *Wire::create(sq, A_PRIM_WIRE_OUT.get(ctx)));
        Block& out = *Block::create(m, "out");
        kind(out, A_OUTPUT_BLOCK);
        out.setParam(str("valid"), *Wire::create(chOut, A_WIRE_VALID.get(ctx)));
        out.setParam(str("q"), *Wire::create(chOut, NumberValue::get(0, ctx)));
        // The channel wire is not handed to the output block, so no output port is expected for it
        // below.
        Wire::create(chOut, A_WIRE_CHANNEL.get(ctx));
    }
    // The two models are built alike apart from their names, so this parameter is what accounts
    // for the missing file of "alone".
    design.getModel(str("alone"))->setParam(A_GENERATE_HWTCL.get(ctx), A_FALSE.get(ctx));

    testsupport::TempDir dir;
    {
        // The generated paths are relative, such as "./top/top.vhd", so the passes must run inside
        // the temporary directory. The inner scope returns to the previous directory before the
        // checks and before dir removes its tree.
        InDirectory here(dir.path());
        internal::registerPass(CModelGenPass::sName, CModelGenPass::create);
        internal::registerPass(HwTclGenPass::sName, HwTclGenPass::create);
        PassScheduler scheduler;
        // Just the last pass is requested; CModelGenPass and ConduitSetupPass come in through its
        // declared requirements.
        scheduler.requirePass(HwTclGenPass::sName);
        scheduler.apply(design);
    }
    EXPECT_FALSE(std::ifstream(dir.path() + "/alone/alone_hw.tcl").good());
    const std::vector<Call> calls = recorded(dir.path() + "/top/top_hw.tcl");
    // A call matches when its words are all equal and equally many. Position and repetition do not
    // matter, so neither the order of the calls nor extra ones are tested.
    const auto has = [&](const Call& call) { return std::find(calls.begin(), calls.end(), call) != calls.end(); };
    EXPECT_TRUE(has({"package", "require", "-exact", "linkwork", "1.0"}));
    EXPECT_TRUE(has({"set_module_property", "NAME", "top"}));
    EXPECT_TRUE(has({"add_fileset", "sim_vhdl", "SIM_VHDL", "sim_vhdl_files"}));
    EXPECT_TRUE(has({"add_fileset", "synth", "BRISAL_SYNTH", "synth_files"}));
    // The file is offered under its base name, while the path stays relative to the directory of
    // the generation.
    EXPECT_TRUE(has({"add_fileset_file", "top.vhd", "VHDL", "PATH", "./top/top.vhd"}));
    EXPECT_TRUE(has({"add_fileset_file", "fenba_cells.vhd", "VHDL", "PATH", "./top/fenba_cells.vhd"}));
    EXPECT_TRUE(has({"add_interface", "clock", "clock", "end"}));
    EXPECT_TRUE(has({"add_interface_port", "clock", "clock", "clk", "Input", "1"}));
    EXPECT_TRUE(has({"add_interface", "reset", "reset", "end"}));
    EXPECT_TRUE(has({"set_interface_property", "reset", "associatedClock", "clock"}));
    // Ports of the input and the output unit are expected in this one interface, which checks the
    // grouping by name across units.
    EXPECT_TRUE(has({"add_interface", "exp", "conduit", "end"}));
    EXPECT_TRUE(has({"add_interface_port", "exp", "v", "valid", "Input", "1"}));
    EXPECT_TRUE(has({"add_interface_port", "exp", "c", "channel", "Input", "8"}));
    EXPECT_TRUE(has({"add_interface_port", "exp", "d", "data", "Input", "8"}));
    // Squaring the 8-bit d gives a full product of 8 + 8 = 16 bits.
    EXPECT_TRUE(has({"add_interface_port", "exp", "q", "data", "Output", "16"}));
    EXPECT_TRUE(has({"add_interface_port", "exp", "valid", "valid", "Output", "1"}));
    // A failed check shows just the call it missed, so the recorded calls are printed too, with
    // brackets that make empty words and blanks visible.
    if (::testing::Test::HasFailure())
        for (const Call& call : calls) {
            std::string line;
            for (const std::string& word : call) line += "[" + word + "] ";
            ADD_FAILURE() << line;
        }
}

}  // namespace
