// The component descriptions of a generation, read back by tclsh through
// stub procedures that record every call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "fsdk/busblocks_names.h"
#include "fsdk/busmodelsetuppass.h"
#include "fsdk/buswiringpass.h"
#include "fsdk/corridorblocks.h"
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

// Two hex digits make one byte, so "746f70" gives "top". An empty string gives an empty one, and
// an odd last digit is ignored.
std::string unhex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The calls tclsh records of sourcing the description and running its
// file-set procedures.
std::vector<Call> recorded(const std::string& path) {
    // The record is written beside the description, so it goes away with the test's temporary
    // directory.
    const std::string record = path + ".calls";
    // The quotes keep a path with spaces as one argument to the shell, and error output is merged
    // into standard output.
    const std::string command =
        std::string("'") + FENBA_TCLSH + "' '" + FENBA_HWTCL_RECORDER + "' '" + path + "' '" + record + "' 2>&1";
    // This check does not stop the test: if no record was written, the list comes back empty and
    // the caller's own expectations fail too.
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    std::vector<Call> calls;
    std::ifstream lines(record);
    for (std::string line; std::getline(lines, line);) {
        Call call;
        std::istringstream words(line);
        // A line is one call and its words are separated by blanks. The first character of each
        // word is dropped before decoding, so a word of that character alone stands for an empty
        // argument instead of vanishing.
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
        previous = getcwd(buffer, sizeof buffer) ? buffer : ".";
        // The generated files are named relative to the working directory, as in "./top/top.vhd",
        // so this decides where they land.
        EXPECT_EQ(0, chdir(path.c_str()));
    }
    // Going back in the destructor also covers a generation that throws; otherwise later tests
    // would run in a directory that may be gone.
    ~InDirectory() { EXPECT_EQ(0, chdir(previous.c_str())); }
};

// Generates the design with its component descriptions in the directory,
// after the `passes` of the kit.
void describeIn(const std::string& path, Design& design, const std::vector<std::string>& passes = {}) {
    // Must stay in scope until the scheduler has been applied, as the passes write their files
    // during that call.
    InDirectory here(path);
    // Both passes are registered before the scheduler is asked for one by name. Model generation
    // is registered but not named to the scheduler here.
    internal::registerPass(CModelGenPass::sName, CModelGenPass::create);
    internal::registerPass(HwTclGenPass::sName, HwTclGenPass::create);
    PassScheduler scheduler;
    // Callers' passes are added first and in the order given, so they change the design before it
    // is described.
    for (const std::string& pass : passes) scheduler.addPass(pass);
    scheduler.requirePass(HwTclGenPass::sName);
    scheduler.apply(design);
}

TEST(HwTclGen, GenerationRootsGetDescriptionsWithTheirFilesClockResetAndConduits) {
    // Declared before the design and the values made from its context, so it is destroyed after
    // them.
    ContextMgr scope;
    Context* ctx = scope.context();
    Design design(ctx);
    const auto str = [&](const std::string& t) { return PureValueRef(StringValue::get(t, ctx)); };
    const auto kind = [&](Block& b, const StaticString& k) { b.setParam(A_BLOCK_TYPE.get(ctx), k.get(ctx)); };
    // A root with a channel in and out: x*x of its data, valid and channel
    // passed along; and a standalone root that asks for no description.
    for (const char* name : {"top", "alone"}) {
        Model& m = *Model::create(design, name);
        m.setParam(A_SYNTH_OUTPUT_MODE.get(ctx), A_SYNTH_OUTPUT_HDL_ROOT.get(ctx));
        Block& in = *Block::create(m, "in");
        kind(in, A_INPUT_BLOCK);
        Block& ch = *Block::create(m, "ch");
        kind(ch, A_CHANNEL_IN_BLOCK);
        // Matched by position with `keys` below: v is the valid, c the channel and d the data at
        // key 0. Their widths of 1, 8 and 4 + 4 = 8 bits return in the expected ports.
        const std::vector<std::pair<std::string, NumTypeSpec>> inputs = {
            {"v", NumTypeSpec::ufixed(1, 0)}, {"c", NumTypeSpec::ufixed(8, 0)}, {"d", NumTypeSpec::sfixed(4, 4)}};
        const std::vector<PureValueRef> keys = {A_PORT_VALID.get(ctx), A_PORT_CHANNEL.get(ctx),
                                                NumberValue::get(0, ctx)};
        for (size_t k = 0; k < inputs.size(); ++k) {
            Wire& w = *Wire::create(in, inputs[k].first);
            // The pin gives the untyped input wire its number format, from which the port's width
            // follows.
            Block& pin = *Block::create(m, "pin" + std::to_string(k));
            kind(pin, A_TYPE_PIN_BLOCK);
            pin.setParam(A_TYPE_PIN_TYPE.get(ctx), inputs[k].second.toValue(ctx));
            pin.setParam(NumberValue::get(0, ctx), w);
            ch.setParam(keys[k], w);
        }
        Block& sq = *Block::create(m, "sq");
        kind(sq, A_MULT_BLOCK);
        Wire& data = *Wire::create(ch, NumberValue::get(0, ctx));
        // The same wire feeds both operands, so 8 bits times 8 bits gives the 16 bits expected of
        // port q.
        sq.setParam(NumberValue::get(0, ctx), data);
        sq.setParam(NumberValue::get(1, ctx), data);
        Block& chOut = *Block::create(m, "chOut");
        kind(chOut, A_CHANNEL_OUT_BLOCK);
        chOut.setParam(A_PORT_VALID.get(ctx), *Wire::create(ch, A_WIRE_VALID.get(ctx)));
        chOut.setParam(A_PORT_CHANNEL.get(ctx), *Wire::create(ch, A_WIRE_CHANNEL.get(ctx)));
        chOut.setParam(NumberValue::get(0, ctx), *Wire::create(sq, A_PRIM_WIRE_OUT.get(ctx)));
        Block& out = *Block::create(m, "out");
        kind(out, A_OUTPUT_BLOCK);
        // The keys given here become the names of the output ports, while their roles come from
        // the channel block's wires: q is described with the role "data".
        out.setParam(str("valid"), *Wire::create(chOut, A_WIRE_VALID.get(ctx)));
        out.setParam(str("q"), *Wire::create(chOut, NumberValue::get(0, ctx)));
        // The channel wire is created but joined to no output port.
        Wire::create(chOut, A_WIRE_CHANNEL.get(ctx));
    }
    // Only this setting separates the two roots, which are otherwise built alike, so the missing
    // file checked below is due to it.
    design.getModel(str("alone"))->setParam(A_GENERATE_HWTCL.get(ctx), A_FALSE.get(ctx));

    testsupport::TempDir dir;
    describeIn(dir.path(), design);
    // A file that cannot be opened leaves the stream in a failed state, which here means that no
    // description was written.
    EXPECT_FALSE(std::ifstream(dir.path() + "/alone/alone_hw.tcl").good());
    const std::vector<Call> calls = recorded(dir.path() + "/top/top_hw.tcl");
    // A call matches only if all its words are equal and in order. Where it stands among the other
    // calls is not checked.
    const auto has = [&](const Call& call) { return std::find(calls.begin(), calls.end(), call) != calls.end(); };
    EXPECT_TRUE(has({"package", "require", "-exact", "linkwork", "1.0"}));
    EXPECT_TRUE(has({"set_module_property", "NAME", "top"}));
    EXPECT_TRUE(has({"add_fileset", "sim_vhdl", "SIM_VHDL", "sim_vhdl_files"}));
    EXPECT_TRUE(has({"add_fileset", "synth", "BRISAL_SYNTH", "synth_files"}));
    // The path starts at the directory the generation ran in, not at the one holding the
    // description.
    EXPECT_TRUE(has({"add_fileset_file", "top.vhd", "VHDL", "PATH", "./top/top.vhd"}));
    EXPECT_TRUE(has({"add_fileset_file", "fenba_cells.vhd", "VHDL", "PATH", "./top/fenba_cells.vhd"}));
    EXPECT_TRUE(has({"add_interface", "clock", "clock", "end"}));
    EXPECT_TRUE(has({"add_interface_port", "clock", "clock", "clk", "Input", "1"}));
    EXPECT_TRUE(has({"add_interface", "reset", "reset", "end"}));
    EXPECT_TRUE(has({"set_interface_property", "reset", "associatedClock", "clock"}));
    EXPECT_TRUE(has({"add_interface", "exp", "conduit", "end"}));
    // The words after the interface are the port's name, role, direction and width in bits.
    EXPECT_TRUE(has({"add_interface_port", "exp", "v", "valid", "Input", "1"}));
    EXPECT_TRUE(has({"add_interface_port", "exp", "c", "channel", "Input", "8"}));
    EXPECT_TRUE(has({"add_interface_port", "exp", "d", "data", "Input", "8"}));
    EXPECT_TRUE(has({"add_interface_port", "exp", "q", "data", "Output", "16"}));
    EXPECT_TRUE(has({"add_interface_port", "exp", "valid", "valid", "Output", "1"}));
    // After any failure the whole record is printed, one call per message with its words in
    // brackets, so a near miss can be compared with what was expected.
    if (::testing::Test::HasFailure())
        for (const Call& call : calls) {
            std::string line;
            for (const std::string& word : call) line += "[" + word + "] ";
            ADD_FAILURE() << line;
        }
}

// A root whose model has a slave interface gets a corridor slave with the
// bus signals the bus passes give its boundary, each with its role,
// direction and width; a boundary signal of another interface and the
// datapath's ports stay off it.
TEST(HwTclGen, BusInterfacesBecomeCorridorSlaves) {
    ContextMgr scope;
    Context* ctx = scope.context();
    Design design(ctx);
    Model& m = *Model::create(design, "top");
    m.setParam(A_SYNTH_OUTPUT_MODE.get(ctx), A_SYNTH_OUTPUT_HDL_ROOT.get(ctx));
    // This name is the second word of each call about the interface, by which the calls are picked
    // out below.
    m.setParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx), StringValue::get("ctrl", ctx));
    // The widths of 4 and 16 bits return as those of the address and data ports. Address 5 fits
    // into 4 bits and the 12-bit register into 16.
    m.setParam(A_SYNTH_BUS_ADDR_WIDTH.get(ctx), NumberValue::get(4, ctx));
    m.setParam(A_SYNTH_BUS_DATA_WIDTH.get(ctx), NumberValue::get(16, ctx));
    const auto kind = [&](Block& b, const StaticString& k) { b.setParam(A_BLOCK_TYPE.get(ctx), k.get(ctx)); };
    // A bus register at address 5, which the bus passes wire onto the
    // interface, beside a datapath output keyed like a bus signal of
    // another interface.
    Block& reg = *Block::create(m, "reg");
    kind(reg, A_REGISTER_BLOCK);
    reg.setParam(A_BUS_BASE_ADDR.get(ctx), NumberValue::get(5, ctx));
    reg.setParam(A_REGISTER_INITIAL_VALUE.get(ctx), NumberValue::get(7, ctx));
    reg.setParam(A_REGISTER_OUTPUT_TYPE.get(ctx), NumTypeSpec::ufixed(12, 0).toValue(ctx));
    reg.setParam(A_BUS_ACCESS_MODE.get(ctx), A_BUS_ACCESS_READ_WRITE.get(ctx));
    Block& in = *Block::create(m, "in");
    kind(in, A_INPUT_BLOCK);
    // The datapath drives the register as well as the bus, so ordinary input ports exist that must
    // not show up on the slave.
    const std::vector<std::pair<PureValueRef, NumTypeSpec>> inputs = {
        {A_REGISTER_PORT_DATA.get(ctx), NumTypeSpec::ufixed(12, 0)},
        {A_REGISTER_PORT_WRITE_ENABLE.get(ctx), NumTypeSpec::ufixed(1, 0)}};
    for (size_t k = 0; k < inputs.size(); ++k) {
        Wire& w = *Wire::create(in, StringValue::get("d" + std::to_string(k), ctx));
        Block& pin = *Block::create(m, "pin" + std::to_string(k));
        kind(pin, A_TYPE_PIN_BLOCK);
        pin.setParam(A_TYPE_PIN_TYPE.get(ctx), inputs[k].second.toValue(ctx));
        pin.setParam(NumberValue::get(0, ctx), w);
        reg.setParam(inputs[k].first, w);
    }
    Block& out = *Block::create(m, "out");
    kind(out, A_OUTPUT_BLOCK);
    // The key is built by the function that names bus signals but for an interface the model does
    // not declare, so the name alone must not create one.
    out.setParam(PureValueRef(getCorridorMMPortName(A_CORRIDOR_MM_READDATA.get(ctx), StringValue::get("other", ctx))),
                 *Wire::create(reg, A_REGISTER_WIRE_DATA.get(ctx)));

    testsupport::TempDir dir;
    // The order matters: the interface is set up before the registers are wired to it, and both
    // happen before the description is written.
    describeIn(dir.path(), design, {BusModelSetupPass::sName, BusWiringPass::sName});
    const std::vector<Call> calls = recorded(dir.path() + "/top/top_hw.tcl");
    std::vector<Call> slave;
    for (const Call& call : calls)
        if (call.size() > 1 && call[1] == "ctrl") slave.push_back(call);
    // The entity's port names of the boundary signals, as the HDL gives them.
    std::map<std::string, std::string> ports;
    // Maps each role to its port's name. The names are read from the record instead of being fixed
    // here, so the comparison below pins roles, directions and widths only.
    for (const Call& call : slave)
        if (call[0] == "add_interface_port") ports[call[3]] = call[2];
    // Looking up a role that was not recorded inserts an empty name, so a missing signal fails
    // this comparison and also the check for empty names further down.
    std::vector<Call> expected = {
        {"add_interface", "ctrl", "corridor", "slave"},
        {"set_interface_property", "ctrl", "associatedClock", "clock"},
        {"set_interface_property", "ctrl", "associatedReset", "reset"},
        {"add_interface_port", "ctrl", ports["address"], "address", "Input", "4"},
        {"add_interface_port", "ctrl", ports["writedata"], "writedata", "Input", "16"},
        {"add_interface_port", "ctrl", ports["write"], "write", "Input", "1"},
        {"add_interface_port", "ctrl", ports["read"], "read", "Input", "1"},
        {"add_interface_port", "ctrl", ports["readdata"], "readdata", "Output", "16"},
        {"add_interface_port", "ctrl", ports["readdatavalid"], "readdatavalid", "Output", "1"},
        {"add_interface_port", "ctrl", ports["waitrequest"], "waitrequest", "Output", "1"},
    };
    // The ports in any order, after the interface and its properties.
    for (std::vector<Call>* records : {&expected, &slave})
        if (records->size() > 3) std::sort(records->begin() + 3, records->end());
    // The first three calls must come in exactly this order. Only what follows them was sorted,
    // and the size guard keeps a short record from being sorted past its end.
    EXPECT_EQ(expected, slave);
    // Each a distinct port of the entity.
    std::set<std::string> distinct;
    // Collapses equal names, so two roles sharing one port would leave six names instead of seven.
    for (const auto& entry : ports) distinct.insert(entry.second);
    EXPECT_EQ(7u, distinct.size());
    // Catches the empty names that the lookups above insert for missing roles.
    EXPECT_EQ(0u, distinct.count(""));
    // Nor is a bus signal on a second interface, or the other signal on any.
    for (const Call& call : calls) {
        // The size is tested first, as a recorded call may have a single word.
        EXPECT_FALSE(call.size() > 1 && call[0] == "add_interface" && call[1] == "other") << "an interface of no slave";
        // Looks at the ports of the other interfaces, such as a conduit: none may repeat a port
        // that already belongs to the slave, or one signal would be exposed twice.
        if (call.size() > 2 && call[0] == "add_interface_port" && call[1] != "ctrl") {
            EXPECT_EQ(0u, distinct.count(call[2])) << call[2] << " on " << call[1];
        }
    }
}

}  // namespace
