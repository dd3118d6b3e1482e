// Ports, node keys, perimeter nodes, the "(top)" constants, adapters and
// downshifters.
#include "cyclar/node_tags.h"
#include "cyclar/sim_manager.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace cyclartest;
using Sim::Manager;
using Sim::Node_Adapter;
using Sim::Node_Downshifter;
using Sim::Node_Perimeter_In;
using Sim::Node_Perimeter_Out;

// Builds small node graphs in a Manager, joins their ports with SetSource, settles them with Run
// and compares what the receiving ports read, together with the texts left in the message queue.
// NewNode makes a node under a name unique in its manager, and FindPort hands out its ports for
// wiring; a failed lookup yields the manager's own Unused port instead of null. The queue is
// shared between tests, and TakeMessages empties it whatever severity it is asked for, so a test
// clears it before the calls whose messages it compares.
TEST(Ports, WidthDecidesTheClassAndUnconnectedReads)
{
    Manager m("t");
    auto* out = m.NewNode<Node_Perimeter_Out>("o", Width(8));
    // The kind picks what an unconnected input reads: 2 gives ones, 1 gives zeros and 0 gives the
    // undefined constant. At width 40 that constant fills only the low eight hex digits with X.
    struct {
        int width, kind;
        bool wide;
        const char* hex;
        uint32_t word;
    } cases[] = {
        {32, 2, true, "FFFFFFFF", ~0u}, {31, 2, false, "7FFFFFFF", 0x7FFFFFFFu}, {40, 2, true, "FFFFFFFFFF", ~0u},
        {40, 1, true, "0000000000", 0}, {40, 0, true, "00XXXXXXXX", 0},  // the 32-bit constant, zero-extended, flagged
                                                                         // undefined   {16, 0, false, "0000", 0},
    };
    for (const auto& c : cases) {
        // NewInputPort only creates the port. It joins a node through AddPort, so a port that is
        // never added belongs to the caller, here the unique_ptr.
        std::unique_ptr<Sim::Port_In> p(out->NewInputPort("p", c.width, c.kind));
        EXPECT_EQ(dynamic_cast<Sim::Port_In_Int*>(p.get()) == nullptr, c.wide) << c.width;
        EXPECT_STREQ(p->GetValue().to_hex_string(), c.hex) << c.width << "/" << c.kind;
        EXPECT_EQ(p->GetIntValue(), c.word);
        EXPECT_EQ(p->GetValue().is_undefined(), c.kind == 0 && c.wide);
    }
    std::unique_ptr<Sim::Port_Base> o32(out->NewOutputPort("q", 32)), o31(out->NewOutputPort("r", 31));
    EXPECT_NE(dynamic_cast<Sim::Port_Out_Con_Int*>(o31.get()), nullptr);
    EXPECT_EQ(dynamic_cast<Sim::Port_Out_Con_Int*>(o32.get()), nullptr);
    // Bits above the width count as a change even when the stored word stays.
    EXPECT_TRUE(o31->SetIntValue(5));
    EXPECT_FALSE(o31->SetIntValue(5));
    // The value is 0x80000005, and bit 31 lies outside a 31-bit port: the call reports a change,
    // yet the port still reads 5.
    EXPECT_TRUE(o31->SetIntValue(5 | 0x80000000u));
    EXPECT_EQ(o31->GetIntValue(), 5u);
}

TEST(Ports, InversionAndMisuseAreReported)
{
    Manager m("t");
    auto* a = m.NewNode<Node_Perimeter_In>("a", Width(40));
    auto* b = m.NewNode<Node_Perimeter_In>("b", Width(8));
    auto* o = m.NewNode<Node_Perimeter_Out>("o", Width(40));
    a->SetIntValue(0x12345678ABLL);
    b->SetIntValue(0x5A);
    m.Run(0);
    auto* wide = o->NewInputPort("w", 40, 0);
    auto* narrow = o->NewInputPort("n", 8, 0);
    wide->SetSource(a->FindPort("(perimeter io)"));
    narrow->SetSource(b->FindPort("(perimeter io)"));
    wide->SetInvertMask(nullptr);
    narrow->SetInvertMask(nullptr);
    // A null mask inverts the full port width: 0x12345678AB becomes 0xEDCBA98754 in 40 bits, and
    // 0x5A becomes 0xA5 in 8 bits.
    EXPECT_STREQ(wide->GetValue().to_hex_string(), "EDCBA98754");
    EXPECT_EQ(narrow->GetIntValue(), 0xA5u);
    messageQueue().clear();
    narrow->SetSource(wide);  // an input cannot feed an input
    // The refused source leaves the old connection in place, so the port still reads the inverted
    // 0x5A.
    EXPECT_EQ(narrow->GetIntValue(), 0xA5u);
    EXPECT_FALSE(wide->SetValue(Value(1, 40)));
    a->FindPort("(perimeter io)")->SetSource(wide);
    auto errors = TakeMessages(MessageSeverity::InternalError);
    EXPECT_EQ(errors, (std::vector<std::string>{"Tried to make an input port read from another input port",
                                                "Cannot assign values to INPUT ports.",
                                                "Cannot assign port dependancies to OUTPUT ports"}));
    // Neither port was handed to AddPort, so the node does not own them and the test must delete
    // them.
    delete wide;
    delete narrow;
}

TEST(Nodes, KeysTagsAndPortLookup)
{
    EXPECT_EQ(Sim::Node_Base::NameKey("(top)", false), 0x15ECCu);
    EXPECT_EQ(Sim::Node_Base::NameKey("ab", false), 0x24u);
    Manager m("t");
    auto* adapter = m.NewNode<Node_Adapter>("ab");
    // Bit 0 is the only difference from the plain name key 0x24. It follows the adapter's
    // KeyLowBit, which is true until a narrow size is set.
    EXPECT_EQ(adapter->GetKey(), 0x25u);  // made before SetSize, while not narrow
    EXPECT_EQ(m.Top().GetKey(), 0x15ECCu);
    EXPECT_EQ(m.Top().TypeTag(), "PERIM IO");
    EXPECT_EQ(adapter->TypeTag(), "*ADAPTER");

    messageQueue().clear();
    Sim::Port_Base* x = adapter->FindPort("nope");
    // The fallback is a real port, so the caller can go on wiring after the error without a null
    // check.
    EXPECT_EQ(x, m.Top().Unused());
    EXPECT_EQ(TakeMessages(MessageSeverity::Error),
              std::vector<std::string>{"Referenced non-existent port name 'nope' on '*ADAPTER'node 'ab'. Unable to "
                                       "connect models (using X instead)."});
    // "(top)" resolves other names to the design node of that name.
    auto* in = m.NewNode<Node_Perimeter_In>("din", Width(4));
    EXPECT_EQ(m.Top().FindPort("din"), in->FindPort("(perimeter io)"));
    EXPECT_EQ(m.Top().FindPort("missing"), m.Top().Unused());
    EXPECT_EQ(TakeMessages(MessageSeverity::Error).size(), 1u);
}

TEST(Nodes, DuplicateNamesAndPortsAreRefused)
{
    Manager m("t");
    auto* first = m.NewNode<Node_Perimeter_In>("x", Width(8));
    messageQueue().clear();
    // Names are unique across node types, and "(top)" is taken from the start by the manager's own
    // constants node. A refused NewNode returns null, so callers must test the result.
    EXPECT_EQ(m.NewNode<Node_Perimeter_Out>("x", Width(8)), nullptr);
    EXPECT_EQ(m.NewNode<Node_Perimeter_Out>("(top)", Width(8)), nullptr);
    EXPECT_EQ(
        TakeMessages(MessageSeverity::FatalError),
        (std::vector<std::string>{"Node name 'x' was not unique. This is an unrecoverable design violation.",
                                  "Node name '(top)' was not unique. This is an unrecoverable design violation."}));
    EXPECT_EQ(m.FindNode("x"), first);
    EXPECT_EQ(m.FindNode("(top)"), &m.Top());
    // A second port of an existing name is discarded, the first one kept.
    Sim::Port_Base* kept = first->FindPort("(perimeter io)");
    // AddPort returns the port that is in the node afterwards. Code that adds a port must go on
    // with this result, since its own pointer may be to the discarded duplicate.
    EXPECT_EQ(first->AddPort(first->NewOutputPort("(perimeter io)", 3)), kept);
    EXPECT_EQ(first->AddPort(nullptr), nullptr);
    // The duplicate and the null call together queue a single internal error.
    EXPECT_EQ(TakeMessages(MessageSeverity::InternalError).size(), 1u);
}

TEST(Nodes, EachManagerOwnsItsConstants)
{
    // Held by pointer so that this manager can be destroyed while the other is still in use.
    auto one = std::make_unique<Manager>("one");
    Manager two("two");
    auto* in1 = one->NewNode<Node_Perimeter_In>("shared", Width(8));
    auto* in2 = two.NewNode<Node_Perimeter_In>("shared", Width(8));
    EXPECT_NE(&one->Top(), &two.Top());
    EXPECT_EQ(one->Top().FindPort("shared"), in1->FindPort("(perimeter io)"));
    EXPECT_EQ(two.Top().FindPort("shared"), in2->FindPort("(perimeter io)"));
    auto* out = two.NewNode<Node_Perimeter_Out>("o", Width(8));
    one.reset();  // the other manager's nodes read their own constants
    auto* pin = dynamic_cast<Sim::Port_In*>(out->FindPort("(perimeter io)"));
    // A new perimeter output starts out connected to the Unused port of its own manager. If the
    // constants were shared with the destroyed manager, this source would dangle.
    EXPECT_EQ(pin->GetSource(), two.Top().Unused());
    EXPECT_EQ(pin->GetIntValue(), 0u);
    EXPECT_EQ(two.Top().FindPort("shared"), in2->FindPort("(perimeter io)"));
}

TEST(Perimeter, InputsFitTheirWidth)
{
    Manager m("t");
    auto* w40 = m.NewNode<Node_Perimeter_In>("w40", Width(40));
    auto* w16 = m.NewNode<Node_Perimeter_In>("w16", Width(16));
    w40->SetIntValue(-1);
    w16->SetIntValue(-1);
    m.Run(0);
    EXPECT_STREQ(w40->FindPort("(perimeter io)")->GetValue().to_hex_string(), "FFFFFFFFFF");
    EXPECT_EQ(w16->FindPort("(perimeter io)")->GetIntValue(), 0xFFFFu);
    // The trace shows the signed number as it was set, followed by the value cut to the port
    // width: -1 in 40 bits is ten F digits.
    EXPECT_EQ(*w40->TraceText(), "DESIGN INPUT:  -1 (0xFFFFFFFFFF)");
}

TEST(Perimeter, UndefinedOutputsAreReportedAsRuns)
{
    Manager m("t");
    auto* in = m.NewNode<Node_Perimeter_In>("i", Width(40));
    auto* out = m.NewNode<Node_Perimeter_Out>("o", Width(40));
    out->FindPort("(perimeter io)")->SetSource(in->FindPort("(perimeter io)"));
    messageQueue().clear();
    VLIB_UINTEGER undefined(0u, 40);
    undefined.set_undefined();
    // Each call completes one cycle, so the numbers passed in must follow on without gaps; the
    // assertion stops a call that is out of step.
    auto atCycle = [&](int cycle, bool defined) {
        // Read after the cycle's settle: the current cycle is completed + 1.
        if (defined)
            in->SetIntValue(3);
        else
            in->SetValue(undefined);
        m.Run(1);
        ASSERT_EQ(m.CompletedCycles() + 1, cycle + 1);
        // The result is dropped because the read is made only for the undefined check that goes
        // with it.
        out->GetIntValue();
    };
    // Inputs 4 to 8 are undefined. Each is read after its cycle completes, so the messages number
    // them one higher, as cycles 5 to 9. The run gives two messages, one for its first cycle and
    // one for its whole span.
    for (int c = 1; c <= 12; ++c)
        atCycle(c, c < 4 || c > 8);
    EXPECT_EQ(TakeMessages(MessageSeverity::Warning),
              (std::vector<std::string>{"Output value on port o is undefined at cycle:5",
                                        "Output value on port o is undefined from cycle 5 to cycle 9"}));

    // After 100 reports one closing note, then silence.
    for (int c = 0; c < 250; ++c)
        atCycle(13 + c, c % 2 == 1);
    auto warnings = TakeMessages(MessageSeverity::Warning);
    // The first run used two of the 100 reports, which leaves 98. The second loop makes 125
    // one-cycle runs, so it passes the limit and the rest stay silent.
    ASSERT_EQ(warnings.size(), 99u);  // 98 more runs plus the closing note
    EXPECT_EQ(warnings.back(), "No further undefined values will be reported for port o");
}

TEST(Adapter, AssemblesSlicesNarrowAndWide)
{
    Manager m("t");
    auto* lo = m.NewNode<Node_Perimeter_In>("lo", Width(16));
    auto* hi = m.NewNode<Node_Perimeter_In>("hi", Width(40));
    lo->SetIntValue(0xBEEF);
    hi->SetIntValue(0xAB12345678LL);

    auto* narrow = m.NewNode<Node_Adapter>("narrow");
    // SetSize takes the number of slices and the output width, and has to come before AddSlice.
    // AddSlice takes the lowest source bit, the lowest output bit, the slice width, the source and
    // the invert flag.
    narrow->SetSize(3, 16);
    narrow->AddSlice(4, 0, 8, lo->FindPort("(perimeter io)"), false);  // EE
    narrow->AddSlice(0, 8, 4, lo->FindPort("(perimeter io)"), true);  // ~F = 0
    narrow->AddSlice(0, 12, 4, m.Top().Zero(), false);  // contributes nothing: skipped
    auto* wide = m.NewNode<Node_Adapter>("wide");
    wide->SetSize(2, 48);
    // Shifting 0xAB12345678 right by 8 leaves 0xAB123456 for output bits 0 to 31. No slice covers
    // bits 32 to 39, and they read as zero in the result below.
    wide->AddSlice(8, 0, 32, hi->FindPort("(perimeter io)"), false);  // AB123456, not fast
    wide->AddSlice(0, 40, 4, lo->FindPort("(perimeter io)"), false);  // F at bits 40..43
    auto* o1 = m.NewNode<Node_Perimeter_Out>("o1", Width(16));
    auto* o2 = m.NewNode<Node_Perimeter_Out>("o2", Width(48));
    o1->FindPort("(perimeter io)")->SetSource(narrow->FindPort("out"));
    o2->FindPort("(perimeter io)")->SetSource(wide->FindPort("out"));
    m.Run(0);
    EXPECT_EQ(o1->GetIntValue(), 0x00EE);
    EXPECT_EQ(o2->GetIntValue(), 0x0F00AB123456LL);
    EXPECT_EQ(narrow->KeyLowBit(), false);
    EXPECT_EQ(wide->KeyLowBit(), true);
    // Slices get input ports named by a three-digit index counted from zero.
    EXPECT_NE(narrow->FindPort("in 000"), nullptr);
    EXPECT_NE(narrow->FindPort("in 001"), nullptr);
    messageQueue().clear();
    auto* unsized = m.NewNode<Node_Adapter>("unsized");
    // Without SetSize the slice has no place to go. The AddSlice and Evaluate calls together queue
    // two internal errors, and Evaluate returns false.
    unsized->AddSlice(0, 0, 1, lo->FindPort("(perimeter io)"), false);
    EXPECT_FALSE(unsized->Evaluate());
    EXPECT_EQ(TakeMessages(MessageSeverity::InternalError).size(), 2u);
}

TEST(Downshifter, SelectsBitsFromTheShift)
{
    Manager m("t");
    auto* in = m.NewNode<Node_Perimeter_In>("i", Width(16));
    auto* d = m.NewNode<Node_Downshifter>("d", Width(16));
    d->SetShift(4);
    d->FindPort("from")->SetSource(in->FindPort("(perimeter io)"));
    auto* o = m.NewNode<Node_Perimeter_Out>("o", Width(16));
    o->FindPort("(perimeter io)")->SetSource(d->FindPort("to"));
    in->SetIntValue(0xABCD);
    m.Run(0);
    EXPECT_EQ(o->GetIntValue(), 0x0ABC);
    // The trace prints input, shift and output at the full 16 bits, four hex digits each, so 0xABC
    // appears with its leading zero.
    EXPECT_EQ(*d->TraceText(), "ABCD >> 4  -->  0ABC");
}

}  // namespace
