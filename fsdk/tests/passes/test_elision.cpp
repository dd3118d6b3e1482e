// Terminal, unpack and constant-shift elision: consumers moved onto the
// signals that pass through, nested packing collapsed in any block order,
// and raw shifts turned into barrel shifters fed by their amounts.
#include "fsdk/elideconstshiftspass.h"
#include "fsdk/elideterminalpass.h"
#include "fsdk/elideunpackpass.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "passtesting.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::addModelRef;
using test::connect;

class Elision : public test::PassTest {};

TEST_F(Elision, TerminalsHandTheirConsumersToTheirInput) {
    make("s", "mortal");
    make("t", A_TERMINAL_BLOCK.getString(), {{"0", "s.primWireOut"}}, {"o", "p"});
    make("k1", "mortal", {{"0", "t.o"}, {"1", "t.p"}});
    // Only input 1 of "u" is connected. A terminal passes on its input 0, so "k2" ends up with no
    // input at all.
    make("u", A_TERMINAL_BLOCK.getString(), {{"1", "s.primWireOut"}}, {"o"});
    make("k2", "mortal", {{"0", "u.o"}});
    run({ElideTerminalPass::sName});
    // Neither "t" nor "u" is listed: this pass removes the terminals itself, unlike the unpack
    // pass below, which leaves its blocks in place.
    EXPECT_EQ((std::vector<std::string>{"k1 mortal 0<-s.primWireOut 1<-s.primWireOut", "k2 mortal", "s mortal"}),
              listing(*top));
}

// Taking "au" apart turns the input of the vector unpack from au.0 into vp.vectorPackWireOut. Only
// then can that unpack be matched with its pack, so one visited earlier has to be looked at again.
TEST_F(Elision, NestedPackingCollapsesInAnyBlockOrder) {
    // The vector unpack comes before and after the aggregate unpack that
    // feeds it.
    for (const std::string vectorUnpack : {"a0", "z9"}) {
        delete design;
        design = new Design(ctx);
        top = Model::create(*design, "top");
        make("x", "mortal");
        make("y", "mortal");
        make("w", "mortal");
        make("vp", A_VPACK_BLOCK.getString(), {{"0", "x.primWireOut"}, {"1", "y.primWireOut"}},
             {A_VPACK_WIRE_OUT.getString()});
        make("ap", A_APACK_BLOCK.getString(), {{"0", "vp.vectorPackWireOut"}, {"1", "w.primWireOut"}},
             {A_APACK_WIRE_OUT.getString()});
        make("au", A_AUNPACK_BLOCK.getString(), {{A_AUNPACK_PORT_IN.getString(), "ap.aggregateWireOut"}}, {"0", "1"});
        make(vectorUnpack, A_VUNPACK_BLOCK.getString(), {{A_VUNPACK_PORT_IN.getString(), "au.0"}}, {"0", "1"});
        // Inputs 0 and 1 go through two levels, from the vector unpack to "vp" and on to "x" and
        // "y". Input 2 goes through one, from au.1 to input 1 of "ap", which is "w".
        make("k", "mortal", {{"0", vectorUnpack + ".0"}, {"1", vectorUnpack + ".1"}, {"2", "au.1"}});
        run({ElideUnpackPass::sName});
        EXPECT_EQ("k mortal 0<-x.primWireOut 1<-y.primWireOut 2<-w.primWireOut", line(*block("k"))) << vectorUnpack;
        // The packs and unpacks stay for the dead-block passes.
        EXPECT_EQ(8u, top->size());
    }
}

TEST_F(Elision, UnpacksTakeOnlyWhatTheirPackHas) {
    make("re", "mortal");
    make("im", "mortal");
    make("cp", A_CPACK_BLOCK.getString(),
         {{A_CPACK_PORT_REAL.getString(), "re.primWireOut"}, {A_CPACK_PORT_IMAG.getString(), "im.primWireOut"}},
         {A_CPACK_WIRE_OUT.getString()});
    const std::vector<std::string> halves = {A_CUNPACK_WIRE_REAL.getString(), A_CUNPACK_WIRE_IMAG.getString()};
    make("cu", A_CUNPACK_BLOCK.getString(), {{A_CUNPACK_PORT_IN.getString(), "cp.complexPackWireOut"}}, halves);
    make("vp", A_VPACK_BLOCK.getString(), {{"0", "re.primWireOut"}}, {A_VPACK_WIRE_OUT.getString()});
    // A complex unpack fed by a vector pack: the kinds do not belong together, so its readers must
    // stay.
    make("cv", A_CUNPACK_BLOCK.getString(), {{A_CUNPACK_PORT_IN.getString(), "vp.vectorPackWireOut"}}, halves);
    // The input here comes from a block that is no pack at all, so there is nothing to pass
    // through.
    make("vo", A_VUNPACK_BLOCK.getString(), {{A_VUNPACK_PORT_IN.getString(), "re.primWireOut"}}, {"0"});
    make("k", "mortal", {{"0", "cu." + halves[0]}, {"1", "cu." + halves[1]}, {"2", "cv." + halves[0]}, {"3", "vo.0"}});
    run({ElideUnpackPass::sName});
    EXPECT_EQ("k mortal 0<-re.primWireOut 1<-im.primWireOut 2<-cv.complexUnpackWireReal 3<-vo.0", line(*block("k")));
}

TEST_F(Elision, APackThatFeedsItselfEndsTheQueue) {
    make("s", "mortal");
    make("vp", A_VPACK_BLOCK.getString(), {{"1", "s.primWireOut"}}, {A_VPACK_WIRE_OUT.getString()});
    // The loop can be closed only once "vp" exists, as it needs both the output wire and the block
    // to connect to.
    connect(*block("vp"), A_VPACK_WIRE_OUT.getString(), *block("vp"), num(0));
    make("vu", A_VUNPACK_BLOCK.getString(), {{A_VUNPACK_PORT_IN.getString(), "vp.vectorPackWireOut"}}, {"0", "1"});
    make("k", "mortal", {{"0", "vu.0"}, {"1", "vu.1"}});
    run({ElideUnpackPass::sName});
    // Output 0 of the unpack stands for input 0 of the pack, which is the pack's own output, so
    // "k" reads the pack itself. The run must end there and not follow the loop again.
    EXPECT_EQ("k mortal 0<-vp.vectorPackWireOut 1<-s.primWireOut", line(*block("k")));
}

// ------------------------------------------------------------ raw shifts

struct ShiftCase {
    const char* mode;
    // Text that type() parses, so decimal integers and hexadecimal floating-point numbers can both
    // be given.
    const char* amount;
    const char* kind;
    // The amount expected in the new constant block, never negative because the direction carries
    // the sign.
    const char* constant;
};

TEST_F(Elision, RawShiftsBecomeBarrelShiftersOfTheirAmount) {
    // A negative amount turns the direction and loses its sign: left by -2 becomes right by 2.
    // Zero keeps the direction of its mode. 0x1p+40 is 2^40, more than 32 bits hold, and must come
    // through exact; the positive fraction 1.5 is passed on as it is.
    const ShiftCase rows[] = {
        {"rawShiftModeRight", "3", "barrelRightBlock", "3"},
        {"rawShiftModeLeft", "-2", "barrelRightBlock", "2"},
        {"rawShiftModeSpecialRight", "1", "barrelRightBlock", "1"},
        {"rawShiftModeLeft", "0", "barrelLeftBlock", "0"},
        {"rawShiftModeRight", "0", "barrelRightBlock", "0"},
        {"rawShiftModeRight", "-5", "barrelLeftBlock", "5"},
        {"rawShiftModeRight", "-0x1p+40", "barrelLeftBlock", "0x1p+40"},
        {"rawShiftModeLeft", "0x1.8p+0", "barrelLeftBlock", "0x1.8p+0"},
    };
    for (const ShiftCase& row : rows) {
        delete design;
        design = new Design(ctx);
        top = Model::create(*design, "top");
        make("s", "mortal");
        Block* shift = make("shift", A_RAW_SHIFT_BLOCK.getString(), {{"0", "s.primWireOut"}});
        (*shift)[A_RAW_SHIFT_MODE] = type(row.mode);
        (*shift)[A_RAW_SHIFT_VALUE] = type(row.amount);
        run({ElideConstShiftsPass::sName});
        const std::string label = std::string(row.mode) + " " + row.amount;
        // The shift keeps its name and input 0 and only changes its kind. rawShiftValue is asked
        // for as well, so its absence from the expected text shows that the parameter is gone.
        EXPECT_EQ((std::vector<std::string>{
                      "s mortal",
                      std::string("shift ") + row.kind + " 0<-s.primWireOut barrelPortShift<-shiftamount.primWireOut",
                      std::string("shiftamount constBlock constValue=") + row.constant}),
                  listing(*top, {"constValue", "rawShiftValue"}))
            << label;
    }
}

// Both shifts are by 4, yet they do not share a constant: the second block made gets a dupName.
// They also show that a shift without an input 0 is converted.
TEST_F(Elision, EveryRawShiftGetsItsOwnAmount) {
    for (const char* name : {"a", "b"}) {
        Block* shift = make(name, A_RAW_SHIFT_BLOCK.getString());
        (*shift)[A_RAW_SHIFT_MODE] = A_RAW_SHIFT_MODE_LEFT.get(ctx);
        (*shift)[A_RAW_SHIFT_VALUE] = num(4);
    }
    run({ElideConstShiftsPass::sName});
    EXPECT_EQ("a barrelLeftBlock barrelPortShift<-shiftamount.primWireOut", line(*block("a")));
    EXPECT_EQ("b barrelLeftBlock barrelPortShift<-(dupName 0 shiftamount).primWireOut", line(*block("b")));
}

TEST_F(Elision, RawShiftsWithoutAUsableAmountOrModeStay) {
    // An empty string means that the parameter is not set. The last row is -1.5: a negative amount
    // that is no integer is refused, while the positive 1.5 above is accepted.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"", "3"}, {"rawShiftModeLeft", ""}, {"rawShiftModeLeft", "three"}, {"rawShiftModeLeft", "-0x1.8p+0"}};
    for (const auto& row : rows) {
        delete design;
        design = new Design(ctx);
        top = Model::create(*design, "top");
        // The log outlives the design, so entries of the row before would break the comparison
        // with exactly one report.
        log.entries.clear();
        Block* shift = make("shift", A_RAW_SHIFT_BLOCK.getString());
        if (!row.first.empty()) (*shift)[A_RAW_SHIFT_MODE] = type(row.first);
        if (!row.second.empty()) (*shift)[A_RAW_SHIFT_VALUE] = type(row.second);
        run({ElideConstShiftsPass::sName});
        const std::string label = row.first + " " + row.second;
        // The block keeps its kind and no "shiftamount" is left behind.
        EXPECT_EQ((std::vector<std::string>{"shift rawShiftBlock"}), listing(*top)) << label;
        // Only the first row lacks a mode, and there the mode is reported although the amount 3 is
        // usable; the other rows blame the amount.
        const std::string parameter = row.first.empty() ? "rawShiftMode" : "rawShiftValue";
        // A parameter that is not set is reported as *INVALID*, an unusable one with its own text,
        // such as three.
        const std::string value = row.first.empty() ? "*INVALID*" : row.second.empty() ? "*INVALID*" : row.second;
        EXPECT_EQ((std::vector<std::string>{"PRIM_BLOCK_INVALID_PARAMETER block=[/top/shift] blockType=rawShiftBlock "
                                            "parameter=" +
                                            parameter + " value=" + value}),
                  logged(2))
            << label;
    }
}

}  // namespace
}  // namespace fsdk
