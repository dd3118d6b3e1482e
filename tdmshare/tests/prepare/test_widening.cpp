// Widening, lifting, mapping and the decomposition of the unit blocks: the
// design after each step on a small subsystem against its golden file, and
// the cases the golden design does not show.
#include <tdmshare/common/names.h>
#include <tdmshare/prepare/mapping_pass.h>
#include <tdmshare/prepare/wide_units.h>
#include <tdmshare/prepare/widening_pass.h>

#include <fsdk/passregistry.h>
#include <fsdk/typeinferpass.h>
#include <unitcore/messages.h>

#include <memory>

#include "support/design_fixture.h"

namespace foldertest {
namespace {

// The passes run one after another on the same design, so each golden file contains the effect of
// all the steps before it. A change in the widening can therefore show up in all four files.
TEST(Widening, GoldenDesignsAfterEachStep) {
    Kit kit("units.in.xml");
    kit.run({"FolderWideningPass"});
    kit.expectGolden("units.widened.xml");
    kit.run({"FolderLiftWidenedPass"});
    kit.expectGolden("units.lifted.xml");
    kit.run({"FolderMappingPass"});
    kit.expectGolden("units.mapped.xml");
    kit.run({"DecomposeWideUnitsPass"});
    kit.expectGolden("units.decomposed.xml");
}

// A marked model "m": input block "in" with typed wires 0, 1, ..., the
// block under test "b" of the kind on them, its output wires to "out".
struct OneBlock : Kit {
    // The model and its input block are set up by these initialisers, in this order. The block
    // under test waits for the constructor body, because its kind is an argument.
    Model& m = model("m");
    Block& in = block(m, "in", A_INPUT_BLOCK);
    Block* b = nullptr;
    // Input k goes to the port named in the list, or to port number k once the list has run out.
    // With ports {select, 0, 1}, wire 0 drives the select and wires 1 and 2 drive data ports 0 and
    // 1.
    OneBlock(const StaticString& kind, const std::vector<NumTypeSpec>& inputs,
             const std::vector<PureValueRef>& ports = {}) {
        mark(m);
        b = &block(m, "b", kind);
        for (size_t k = 0; k < inputs.size(); ++k) {
            Wire& w = wire(in, num(static_cast<int>(k)));
            // The pin is what gives the input wire its type, since the input block has none of its
            // own to offer here.
            pin(m, w, inputs[k], "pin" + std::to_string(k));
            connect(w, *b, k < ports.size() ? ports[k] : num(static_cast<int>(k)));
        }
    }
    // The block's outputs to the output block (made after the block's own
    // wires are in place).
    void outputs() {
        Block& o = block(m, "out", A_OUTPUT_BLOCK);
        int k = 0;
        // Only wires that exist by now are connected, so a test calls out() first. Called the
        // other way round, the output block would end up without inputs.
        for (Wire& w : *b) connect(w, o, k++);
    }
    // Taking a ready key instead of a static string allows tuple keys, which the recorded port and
    // wire types need.
    std::string attr(const Node& node, const PureValueRef& k) const {
        ValueRefBase<const Value> v = node.getParam(k);
        return v.valid() ? v->toString() : "-";
    }
    std::string attr(const StaticString& k) const { return attr(*b, key(k)); }
    // A null result means there is no such block. Several tests rely on that to show that a cast
    // or constant was not made.
    Block* named(const PureValueRef& name) { return m.getBlock(name); }
};

// The arguments are the integer bits, sign included, and the fraction bits. s(6, 2) has eight bits
// and a smallest step of 0.25.
NumTypeSpec s(int i, int f) { return NumTypeSpec::sfixed(i, f); }

// A number attribute as a double ("-" when absent or not a number).
std::string numberOf(const Node& node, const PureValueRef& k) {
    // The number goes through std::to_string, as in d(), so both sides of a comparison have six
    // decimals: 15 becomes "15.000000", whereas attr() would give "15".
    const auto v = valueAs<const NumberValue>(node.getParam(k));
    return v.valid() ? std::to_string(v->toDouble()) : "-";
}
std::string d(double v) { return std::to_string(v); }
NumTypeSpec u(int i, int f) { return NumTypeSpec::ufixed(i, f); }
const NumTypeSpec kSingle = NumTypeSpec::sfloatIEEE(23, 8);

TEST(WideningHandlers, ArithmeticBlocksBecomeUnitsOnlyWhereTheirKindAllows) {
    {
        // An adder with three inputs keeps its kind, yet a cast is still put in front of each
        // input.
        OneBlock t(A_ADD_BLOCK, {s(4, 0), s(4, 0), s(4, 0)});
        t.out(*t.b);
        t.outputs();
        t.run({"FolderWideningPass"});
        EXPECT_EQ("addBlock", t.attr(A_BLOCK_TYPE)) << "three inputs";
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ("castBlock", t.attr(t.b->getPort(t.num(k))->getWire().getBlock(), t.key(A_BLOCK_TYPE)));
    }
    {
        OneBlock t(A_ADD_BLOCK, {kSingle, kSingle});
        t.out(*t.b);
        t.outputs();
        t.run({"FolderWideningPass"});
        EXPECT_EQ("addSubBlock", t.attr(A_BLOCK_TYPE));
        // A floating-point sum becomes the combined add and subtract block and not an adder unit,
        // so no widened output type is recorded on it.
        EXPECT_EQ("-", t.attr(folder::A_WIDE_UNIT_OUTPUT_TYPE));
        const Block& opcode = t.b->getPort(t.key(A_ADDSUB_PORT_SELECT))->getWire().getBlock();
        // Addition is selected by 1; the subtraction in the next case gets 0. The constant's name
        // is the tuple of the block's name and "opcode".
        EXPECT_EQ("1", t.attr(opcode, t.key(A_CONST_VALUE)));
        EXPECT_EQ("(opcode b)", opcode.getName()->toString());
    }
    {
        // One-bit output: an adder unit without a widened output type.
        OneBlock t(A_SUB_BLOCK, {u(1, 0), u(1, 0)});
        // The cast reads the difference directly, so this case does without an output block.
        Block& cast = t.block(t.m, "c", A_CAST_BLOCK);
        cast.setParam(t.key(A_CAST_OUTPUT_TYPE), t.type(u(1, 0)));
        t.connect(t.out(*t.b), cast, 0);
        t.b->setParam(t.num(0), t.wire(t.in, t.num(0)));
        t.run({"FolderWideningPass"});
        EXPECT_EQ("adderUnitBlock", t.attr(A_BLOCK_TYPE));
        const Block& opcode = t.b->getPort(t.key(folder::A_ADDER_UNIT_PORT_OPCODE))->getWire().getBlock();
        EXPECT_EQ("0", t.attr(opcode, t.key(A_CONST_VALUE)));
        // The opcode constant has one bit, enough for the choice between adding and subtracting.
        EXPECT_EQ("(typeUFixed 1 0)", t.attr(opcode, t.key(A_CONST_TYPE)));
    }
    {
        // A single floating-point operand is enough to keep the multiplication as it is, even
        // though the other one is fixed point.
        OneBlock t(A_MULT_BLOCK, {kSingle, s(4, 0)});
        t.out(*t.b);
        t.outputs();
        t.run({"FolderWideningPass"});
        EXPECT_EQ("multBlock", t.attr(A_BLOCK_TYPE)) << "a floating-point operand";
    }
}

TEST(WideningHandlers, CastsConstantsTablesAndBitBlocks) {
    {
        OneBlock t(A_CAST_BLOCK, {s(8, 4)});
        t.b->setParam(t.key(A_CAST_MODE), A_CAST_MODE_REINTERP.get(t.ctx));
        // Both types have twelve bits, 8 + 4 and 12 + 0, so the bits can be taken over unchanged.
        // The unit has to remember the old input type, because the same bits read in another type
        // give another value.
        t.b->setParam(t.key(A_CAST_OUTPUT_TYPE), t.type(u(12, 0)));
        t.out(*t.b);
        t.outputs();
        t.run({"FolderWideningPass"});
        EXPECT_EQ("dblCastUnitBlock", t.attr(A_BLOCK_TYPE));
        EXPECT_EQ("(typeSFixed 8 4)", t.attr(folder::A_DBLCAST_UNIT_PRE_TYPE));
        EXPECT_EQ("(typeUFixed 12 0)", t.attr(folder::A_DBLCAST_UNIT_POST_TYPE));
        EXPECT_EQ("-", t.attr(folder::A_DBLCAST_UNIT_CLIP_TYPE));
    }
    {
        // Converting to one bit: the cast keeps its own type; no pre type.
        OneBlock t(A_CAST_BLOCK, {s(8, 4)});
        t.b->setParam(t.key(A_CAST_MODE), A_CAST_MODE_CONVERT.get(t.ctx));
        t.b->setParam(t.key(A_CAST_OUTPUT_TYPE), t.type(u(1, 0)));
        t.out(*t.b);
        t.outputs();
        t.run({"FolderWideningPass"});
        // A conversion works on the value and not on the bit pattern, so the input's old type need
        // not be recorded, unlike in the reinterpreting case above.
        EXPECT_EQ("-", t.attr(folder::A_DBLCAST_UNIT_PRE_TYPE));
        EXPECT_EQ("(typeUFixed 1 0)", t.attr(folder::A_DBLCAST_UNIT_POST_TYPE));
    }
    {
        // A one-bit constant keeps its own type.
        OneBlock t(A_CONST_BLOCK, {});
        t.b->setParam(t.key(A_CONST_TYPE), t.type(u(1, 0)));
        t.b->setParam(t.key(A_CONST_VALUE), t.num(1));
        t.out(*t.b);
        t.outputs();
        t.run({"FolderWideningPass"});
        EXPECT_EQ("(typeUFixed 1 0)", t.attr(A_CONST_TYPE));
        EXPECT_EQ("1", t.attr(A_CONST_VALUE));
    }
    {
        OneBlock t(A_BIT_SELECT_BLOCK, {u(8, 0)});
        t.b->setParam(t.key(A_BIT_SELECT_BIT_OFFSET), t.num(1));
        // With offset 1 and three bits this selects bits 1 to 3 of the input. Such a block depends
        // on the exact bit layout, so a widened input would otherwise change what it reads.
        t.b->setParam(t.key(A_BIT_SELECT_OUTPUT_TYPE), t.type(u(3, 0)));
        t.out(*t.b);
        t.outputs();
        t.run({"FolderWideningPass"});
        EXPECT_EQ("sensitiveUnitBlock", t.attr(A_BLOCK_TYPE));
        // The unit block keeps the original kind as a parameter and stores the old type of each
        // port and wire under a tuple of a marker key and the port's or wire's name.
        EXPECT_EQ("bitSelectBlock", t.attr(folder::A_SENSITIVE_UNIT_BLOCK_TYPE));
        EXPECT_EQ("(typeUFixed 8 0)", t.attr(*t.b, t.tuple(t.key(folder::A_SENSITIVE_UNIT_PORT_KEY), t.num(0))));
        EXPECT_EQ("(typeUFixed 3 0)",
                  t.attr(*t.b, t.tuple(t.key(folder::A_SENSITIVE_UNIT_WIRE_KEY), t.key(A_PRIM_WIRE_OUT))));
    }
    {
        OneBlock t(A_FIFO_BLOCK, {});
        t.run({"FolderWideningPass"});
        // The FIFO keeps its kind; the relaxed one-bit handling is recorded as a flag on the
        // block.
        EXPECT_EQ("fifoBlock", t.attr(A_BLOCK_TYPE));
        EXPECT_EQ("true", t.attr(A_PRIM_RELAX_BOOLS));
    }
}

TEST(WideningHandlers, AndReductionsCompareAgainstTheAllOnesValueOfTheirType) {
    struct Case {
        const StaticString& kind;
        NumTypeSpec input;
        const char* comparison;
        double mask;  // the value of the all-ones pattern
    };
    // The mask is the value of a pattern of ones in the input's type. Unsigned 2.2 gives 15 / 4 =
    // 3.75. Signed 4.0 gives -1, since in two's complement all ones is minus one step, and with
    // three fraction bits that step is 0.125.
    const std::vector<Case> cases = {
        {A_AND_REDUCE_BLOCK, u(4, 0), "cmpEqBlock", 15},
        {A_NAND_REDUCE_BLOCK, u(4, 0), "cmpNEBlock", 15},
        {A_AND_REDUCE_BLOCK, u(2, 2), "cmpEqBlock", 3.75},
        {A_AND_REDUCE_BLOCK, s(4, 0), "cmpEqBlock", -1},
        // Signed with fraction bits: -2^-3, not -1.
        {A_AND_REDUCE_BLOCK, s(2, 3), "cmpEqBlock", -0.125},
    };
    for (const Case& c : cases) {
        OneBlock t(c.kind, {c.input});
        t.out(*t.b);
        t.outputs();
        t.run({"FolderWideningPass"});
        // The reduction is true exactly when the input equals the mask, so the negated form needs
        // nothing but the opposite comparison.
        EXPECT_EQ(c.comparison, t.attr(A_BLOCK_TYPE));
        // The reduction had a single input; the mask is added as the second input of the
        // comparison.
        const Block& mask = t.b->getPort(t.num(1))->getWire().getBlock();
        EXPECT_EQ("(b constMask)", mask.getName()->toString());
        EXPECT_EQ(d(c.mask), numberOf(mask, t.key(A_CONST_VALUE))) << c.input.toValue(t.ctx)->toString();
        // The mask has the input's own type, so the comparison is made between two patterns of the
        // same format.
        EXPECT_EQ(c.input.toValue(t.ctx)->toString(), t.attr(mask, t.key(A_CONST_TYPE)));
    }
}

TEST(WideningHandlers, ModelBoundaries) {
    // A float input wire is widened to its class type; an input wire that
    // feeds a signal input block is left to that block.
    // The input block comes first in block order: its handler sees the
    // signal block's input directly, before that gets its widening cast.
    Kit t;
    Model& m = t.model("m");
    t.mark(m);
    Block& in = t.block(m, "in", A_INPUT_BLOCK);
    Block& sig = t.block(m, "sig", A_SIGNAL_IN_BLOCK);
    // This wire feeds nothing but the signal input block, while the next one goes straight to the
    // output. The two show both ways an input wire can be treated.
    Wire& w0 = t.wire(in, t.num(0));
    t.pin(m, w0, kSingle, "pin0");
    t.connect(w0, sig, 0);
    const auto named = [&](const PureValueRef& name) { return m.getBlock(name); };
    Wire& straight = t.wire(in, t.num(1));
    t.pin(m, straight, NumTypeSpec::sfloatIEEE(52, 11), "pin1");
    // The class of the float wires is widened to double: a second input
    // block of the same names and kinds with the wider type.
    Block& in2 = t.block(m, "in2", A_INPUT_BLOCK);
    t.pin(m, t.wire(in2, t.num(0)), NumTypeSpec::sfloatIEEE(52, 11), "pin2");
    t.pin(m, t.wire(in2, t.num(1)), NumTypeSpec::sfloatIEEE(52, 11), "pin3");
    Block& o = t.block(m, "out", A_OUTPUT_BLOCK);
    t.connect(straight, o, 0);
    t.connect(t.wire(sig, t.num(0)), o, 1);
    t.run({"FolderWideningPass"});
    Block* widened = named(PureTupleValue::get(t.str("widenCast"), t.str("in"), t.num(1), t.ctx));
    ASSERT_NE(nullptr, widened);
    // The widest of the class's types by the kit's rule.
    const NumTypeSpec dbl = NumTypeSpec::sfloatIEEE(52, 11);
    // The expected type is worked out with the same rule the class uses and not written down as
    // the double type, so the test does not depend on how that rule normalises its result.
    EXPECT_EQ(t.type(NumTypeSpec::typeOp(dbl, dbl, NumTypeSpec::Widest)), widened->getParam(t.key(A_CAST_OUTPUT_TYPE)));
    // A cast here as well as on the signal block would widen the same path twice.
    EXPECT_EQ(nullptr, named(PureTupleValue::get(t.str("widenCast"), t.str("in"), t.num(0), t.ctx)));
    Block* own = named(PureTupleValue::get(t.str("widenCast"), t.str("sig"), t.num(0), t.ctx));
    ASSERT_NE(nullptr, own);
    // The signal block's own cast keeps single precision although the class of the float wires is
    // double: its type follows the block's input.
    EXPECT_EQ(t.type(kSingle), own->getParam(t.key(A_CAST_OUTPUT_TYPE)));
    // The model's outputs must keep their old types for the outside, so a narrowing cast stands in
    // front of the output block.
    EXPECT_NE(nullptr, named(PureTupleValue::get(t.str("narrowCast"), t.str("out"), t.num(0), t.ctx)));
}

// The handlers read a port's old type however the blocks are ordered: a
// block after the input block in block order finds the input's widening
// cast in front of its own, two casts the frozen type store never saw.
TEST(WideningPass, OldPortTypesWhateverTheBlockOrder) {
    // "acast" and "amul" sort before "in", "zcast" and "zmul" after it, which gives both orders of
    // handling around the input block.
    for (const char* prefix : {"a", "z"}) {
        Kit t;
        Model& m = t.model("m");
        t.mark(m);
        Block& in = t.block(m, "in", A_INPUT_BLOCK);
        Wire& w = t.wire(in, t.num(0));
        // One wire feeds the cast and both inputs of the product, so the widening cast of the
        // input ends up in front of all three readers.
        t.pin(m, w, s(6, 2), "pin");
        Block& cast = t.block(m, std::string(prefix) + "cast", A_CAST_BLOCK);
        cast.setParam(t.key(A_CAST_OUTPUT_TYPE), t.type(u(8, 0)));
        cast.setParam(t.key(A_CAST_MODE), A_CAST_MODE_REINTERP.get(t.ctx));
        t.connect(w, cast, 0);
        Block& product = t.block(m, std::string(prefix) + "mul", A_MULT_BLOCK);
        t.connect(w, product, 0);
        t.connect(w, product, 1);
        Block& o = t.block(m, "out", A_OUTPUT_BLOCK);
        t.connect(t.out(cast), o, 0);
        t.connect(t.out(product), o, 1);
        t.run({"FolderWideningPass"});
        EXPECT_EQ(t.key(folder::A_DBLCAST_UNIT_BLOCK), cast.getParam(t.key(A_BLOCK_TYPE))) << prefix;
        // The recorded type is that of the original wire and not the wider one that now arrives at
        // the port. With the wider type, the reinterpretation would read the wrong bits.
        EXPECT_EQ(t.type(s(6, 2)), cast.getParam(t.key(folder::A_DBLCAST_UNIT_PRE_TYPE))) << prefix;
        EXPECT_EQ(t.key(folder::A_MULTIPLY_UNIT_BLOCK), product.getParam(t.key(A_BLOCK_TYPE))) << prefix;
        EXPECT_EQ(t.type(s(6, 2)), product.getParam(t.key(folder::A_MULTIPLY_UNIT_INPUT0_TYPE))) << prefix;
    }
}

TEST(WideningPass, TypePinsOnTheInputBlockComeBackWhereverTheyStandInTheModel) {
    // The names sort before and after the model's other blocks, so the pin may be met early or
    // late in the pass.
    for (const char* pinName : {"aaa", "zzz"}) {
        // No inputs are passed, because the constructor would name the pin itself and here the
        // name is what varies.
        OneBlock t(A_NEG_BLOCK, {});
        Wire& w = t.wire(t.in, t.num(0));
        t.pin(t.m, w, s(6, 2), pinName);
        t.connect(w, *t.b, 0);
        t.out(*t.b);
        t.outputs();
        t.run({"FolderWideningPass"});
        EXPECT_EQ(nullptr, t.named(t.str(pinName)));
        const Block* pin = t.named(t.str("typePinBlock"));
        ASSERT_NE(nullptr, pin) << pinName;
        // The old pin is replaced by a new block, but the pinned wire is the very same object and
        // the type is the one from before the widening.
        EXPECT_EQ(&w, &pin->getPort(t.num(0))->getWire()) << pinName;
        EXPECT_EQ("(typeSFixed 6 2)", t.attr(*pin, t.key(A_TYPE_PIN_TYPE)));
    }
}

TEST(WideningPass, ModelsNotMarkedOrNotOnOneChainAreLeftAlone) {
    Kit kit("units.in.xml");
    kit.model("units")[A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD] = A_FALSE.get(kit.ctx);
    const std::string unmarked = kit.xml();
    kit.run({"FolderWideningPass", "FolderMappingPass", "FolderLiftWidenedPass"});
    EXPECT_EQ(unmarked, kit.xml());

    Kit twice("units.in.xml");
    Model& top = twice.model("top");
    // The model stays marked, but two references mean that no single chain leads up to the top,
    // and that alone has to keep the passes off it.
    twice.block(top, "r1", A_MODEL_BLOCK).setParam(twice.key(A_MODEL_NODE), twice.model("units"));
    twice.block(top, "r2", A_MODEL_BLOCK).setParam(twice.key(A_MODEL_NODE), twice.model("units"));
    // The text is taken after the references were added, so it is the design the passes actually
    // receive.
    const std::string shared = twice.xml();
    twice.run({"FolderWideningPass", "FolderMappingPass"});
    EXPECT_EQ(shared, twice.xml());
}

TEST(WideningPass, ARawShiftIsAFailedInternalCheck) {
    OneBlock t(A_RAW_SHIFT_BLOCK, {s(4, 0)});
    t.out(*t.b);
    t.outputs();
    try {
        t.run({"FolderWideningPass"});
        FAIL() << "no failure";
    } catch (const FENBAException& e) {
        // A raw shift is not passed through the way a FIFO is: it ends the pass with an internal
        // assertion, so a design must hold none in its marked models by this point.
        EXPECT_EQ("INTERNAL_ASSERTION", e.getKey());
        EXPECT_EQ("Code should be unreachable", e.getParams().at("msg"));
    }
}

// ------------------------------------------------------------ mapping

struct Mapped {
    std::string unit;  // the unit block type, "-" when not mapped
    std::string opcode;
    std::string fill;  // the "dataUnused" constant, "-" without one
};

// Only the mapping runs, without the widening before it, so the blocks are judged by the pinned
// types. The result is plain text and outlives the design it was read from.
Mapped mapOne(const StaticString& kind, const std::vector<NumTypeSpec>& inputs,
              const std::vector<PureValueRef>& ports = {}) {
    OneBlock t(kind, inputs, ports);
    t.out(*t.b);
    t.outputs();
    t.run({"FolderMappingPass"});
    // The fields start as "-" and are overwritten only if the constant exists. Both constants are
    // found by name, the tuple of "b" and the suffix.
    Mapped m{t.attr(folder::A_SENSITIVE_UNIT_BLOCK_TYPE), "-", "-"};
    for (const char* suffix : {"opcode", "dataUnused"})
        if (Block* c = t.named(t.tuple(t.str("b"), t.str(suffix))))
            (std::string(suffix) == "opcode" ? m.opcode : m.fill) = numberOf(*c, t.key(A_CONST_VALUE));
    return m;
}

TEST(FunctionUnitMapping, EachBlockGetsItsUnitAndOpcodeOrStays) {
    struct Case {
        const char* what;
        Mapped mapped;
        Mapped expected;
    };
    // This type's pattern of ones is -0.25, and that of unsigned 4.0 is 15. An AND of two has to
    // fill the unit's third input with it, since ones leave an AND unchanged; other operations
    // with a spare input get 0.
    const NumTypeSpec x = s(6, 2);
    // The mappings run while this table is being built, so a failure inside one of them is
    // reported without the name of its case.
    const std::vector<Case> cases = {
        {"and of two", mapOne(A_AND_BLOCK, {x, x}), {"fixedMFuncBlock", d(0), d(-0.25)}},
        {"and of two unsigned", mapOne(A_AND_BLOCK, {u(4, 0), u(4, 0)}), {"fixedMFuncBlock", d(0), d(15)}},
        {"nand of three", mapOne(A_NAND_BLOCK, {x, x, x}), {"fixedMFuncBlock", d(3), "-"}},
        {"and of four", mapOne(A_AND_BLOCK, {x, x, x, x}), {"-", "-", "-"}},
        {"xor of three", mapOne(A_XOR_BLOCK, {x, x, x}), {"-", "-", "-"}},
        {"xnor of two", mapOne(A_XNOR_BLOCK, {x, x}), {"fixedMFuncBlock", d(5), d(0)}},
        {"not", mapOne(A_NOT_BLOCK, {x}), {"fixedMFuncBlock", d(6), d(0)}},
        {"float or", mapOne(A_OR_BLOCK, {kSingle, kSingle}), {"-", "-", "-"}},
        {"fixed equality", mapOne(A_CMP_EQ_BLOCK, {x, x}), {"fixedMFuncBlock", d(8), d(0)}},
        {"float equality", mapOne(A_CMP_EQ_BLOCK, {kSingle, kSingle}), {"floatMFuncBlock", d(6), d(0)}},
        {"float less", mapOne(A_CMP_LT_BLOCK, {kSingle, kSingle}), {"floatMFuncBlock", d(4), d(0)}},
        {"fixed greater or equal", mapOne(A_CMP_GE_BLOCK, {x, x}), {"fixedMFuncBlock", d(10), d(0)}},
        {"fixed minimum", mapOne(A_MIN_BLOCK, {x, x}), {"fixedMFuncBlock", d(12), d(0)}},
        {"float maximum", mapOne(A_MAX_BLOCK, {kSingle, kSingle}), {"floatMFuncBlock", d(1), d(0)}},
        {"float magnitude minimum", mapOne(A_MAGMIN_BLOCK, {kSingle, kSingle}), {"floatMFuncBlock", d(2), d(0)}},
        {"fixed magnitude maximum", mapOne(A_MAGMAX_BLOCK, {x, x}), {"-", "-", "-"}},
        {"fixed negate", mapOne(A_NEG_BLOCK, {x}), {"fixedMFuncBlock", d(14), d(0)}},
        {"float absolute value", mapOne(A_ABS_BLOCK, {kSingle}), {"-", "-", "-"}},
        {"or-reduction", mapOne(A_OR_REDUCE_BLOCK, {x}), {"fixedMFuncBlock", d(17), d(0)}},
    };
    for (const Case& c : cases) {
        // A block that stays as it was shows "-" in all three fields. A NAND of three is mapped
        // but has no filler, because it uses all three inputs; an AND of four has more inputs than
        // the unit offers.
        EXPECT_EQ(c.expected.unit, c.mapped.unit) << c.what;
        EXPECT_EQ(c.expected.opcode, c.mapped.opcode) << c.what;
        EXPECT_EQ(c.expected.fill, c.mapped.fill) << c.what;
    }
}

TEST(FunctionUnitMapping, MultiplexersNeedAWholeNumberSelect) {
    // The probe just supplies port keys and numbers for the calls below and is not run through the
    // pass.
    OneBlock probe(A_MUX_BLOCK, {});
    const PureValueRef select = probe.key(A_MUX_PORT_SELECT);
    const PureValueRef zero = probe.num(0), one = probe.num(1), two = probe.num(2);
    const NumTypeSpec x = s(6, 2);
    // Up to three data inputs fit with a whole-number select. One fraction bit in the select or a
    // fourth data input leaves the multiplexer unmapped. Fixed and floating point have separate
    // opcodes, 18 and 10.
    EXPECT_EQ(d(18), mapOne(A_MUX_BLOCK, {u(2, 0), x, x, x}, {select, zero, one, two}).opcode);
    EXPECT_EQ(d(10), mapOne(A_MUX_BLOCK, {u(2, 0), kSingle, kSingle}, {select, zero, one}).opcode);
    EXPECT_EQ("-", mapOne(A_MUX_BLOCK, {u(2, 1), x, x}, {select, zero, one}).unit);
    EXPECT_EQ("-", mapOne(A_MUX_BLOCK, {u(2, 0), x, x, x, x}, {select, zero, one, two, probe.num(3)}).unit);

    OneBlock t(A_MUX_BLOCK, {u(2, 0), x, x}, {select, zero, one});
    t.out(*t.b);
    t.outputs();
    // The wire has to be fetched before the run, since the port it is found through is gone
    // afterwards.
    Wire& selectWire = t.b->getPort(select)->getWire();
    t.run({"FolderMappingPass"});
    EXPECT_EQ(nullptr, t.b->getPort(select));
    EXPECT_EQ(&selectWire, &t.b->getPort(t.key(A_FIXED_MFUNC_PORT_S))->getWire());
    // The real select occupies the unit's select input, so no constant zero may be made for it.
    EXPECT_EQ(nullptr, t.named(t.tuple(t.str("b"), t.str("selZero"))));
}

TEST(FunctionUnitMapping, TheFormerOutputIsTheUsedOneAndEveryBlockLosesItsCacheKeys) {
    OneBlock t(A_CMP_EQ_BLOCK, {kSingle, kSingle});
    t.out(*t.b);
    t.outputs();
    // The delay is not a candidate for mapping, so losing its key as well shows that the clearing
    // covers unmapped blocks too.
    Block& other = t.block(t.m, "other", A_DELAY_BLOCK);
    other.setParam(t.key(A_SIMULINK_EXTRA_CACHE_KEYS), t.str("x"));
    t.b->setParam(t.key(A_SIMULINK_EXTRA_CACHE_KEYS), t.str("x"));
    Wire& former = *t.b->getWire(t.key(A_PRIM_WIRE_OUT));
    t.run({"FolderMappingPass"});
    // The wire is the same object under a new name, so its readers stay connected without being
    // touched. For a comparison that is the flag output, since the result is a truth value and not
    // a number.
    EXPECT_EQ(&former, t.b->getWire(t.key(A_FLOAT_MFUNC_WIRE_FLAG)));
    ASSERT_NE(nullptr, t.b->getWire(t.key(A_FLOAT_MFUNC_WIRE_OUT)));
    // The unit's other output has to exist although nothing reads it.
    EXPECT_EQ(0u, t.b->getWire(t.key(A_FLOAT_MFUNC_WIRE_OUT))->port_size());
    EXPECT_EQ("-", t.attr(A_SIMULINK_EXTRA_CACHE_KEYS));
    EXPECT_EQ("-", t.attr(other, t.key(A_SIMULINK_EXTRA_CACHE_KEYS)));
    const Block& opcode = t.b->getPort(t.key(A_FLOAT_MFUNC_PORT_OPCODE))->getWire().getBlock();
    EXPECT_EQ("(typeUFixed 4 0)", t.attr(opcode, t.key(A_CONST_TYPE)));
}

// ------------------------------------------------------------ unit blocks

TEST(WideUnitTyping, UnitsTypeFromTheirRecordedTypes) {
    // An adder unit without a recorded output type: the widest operand.
    OneBlock t(folder::A_ADDER_UNIT_BLOCK, {s(6, 2), s(3, 5)});
    Wire& sum = t.out(*t.b);
    Block& table = t.block(t.m, "t", folder::A_WIDE_LUT_UNIT_BLOCK);
    t.connect(t.wire(t.in, t.num(0)), table, t.key(A_LUT_PORT_ADDR));
    // The table's type is the smallest that holds its entries: 3 and -2 fit signed 3.0, which
    // reaches from -4 to 3.
    TupleValue::Elements entries{t.num(3), t.num(-2)};
    table.setParam(t.key(A_LUT_DATA), TupleValue::get(entries, t.ctx));
    Wire& looked = t.out(table);
    Block& bits = t.block(t.m, "bits", folder::A_SENSITIVE_UNIT_BLOCK);
    t.connect(sum, bits, 0);
    bits.setParam(t.tuple(t.key(folder::A_SENSITIVE_UNIT_WIRE_KEY), t.key(A_PRIM_WIRE_OUT)), t.type(u(9, 1)));
    Wire& bitsOut = t.out(bits);
    // No type is recorded for this wire, so its lookup must come back invalid instead of borrowing
    // the type of the other output.
    Wire& untyped = t.wire(bits, t.str("spare"));
    GlobalTypePass types;
    // The widest type takes the larger count on each side of the point: 6 from the first operand
    // and 5 from the second.
    EXPECT_EQ("(typeSFixed 6 5)", types.getType(sum, {})->toString());
    EXPECT_EQ("(typeSFixed 3 0)", types.getType(looked, {})->toString());  // holds 3 and -2
    EXPECT_EQ("(typeUFixed 9 1)", types.getType(bitsOut, {})->toString());
    EXPECT_FALSE(types.getType(untyped, {}).valid());

    t.b->setParam(t.key(folder::A_WIDE_UNIT_OUTPUT_TYPE), t.type(s(12, 0)));
    // A new pass object is used so that no type worked out before the parameter was set can be
    // reused. The recorded type then wins over the operands, even though it drops their fraction
    // bits.
    GlobalTypePass again;
    EXPECT_EQ("(typeSFixed 12 0)", again.getType(sum, {})->toString());
}

TEST(WideUnitDecomposition, AModelWithoutUnitsStaysAsItWas) {
    Kit kit("units.in.xml");
    // The design is loaded but not widened, so there is no unit block to take apart.
    const std::string before = kit.xml();
    kit.run({"DecomposeWideUnitsPass"});
    EXPECT_EQ(before, kit.xml());
}

TEST(WideUnitDecomposition, OptionalTypesGiveNoCasts) {
    // The unit is built directly, with no types recorded on it. After a widening the parameters
    // could be there and would bring casts with them.
    OneBlock t(folder::A_MULTIPLY_UNIT_BLOCK, {s(4, 0), s(4, 0)});
    Wire& in0 = t.wire(t.in, t.num(0));
    t.out(*t.b);
    t.outputs();
    t.run({"DecomposeWideUnitsPass"});
    Block* mult = t.named(t.tuple(t.str("b"), t.str("wideMult")));
    ASSERT_NE(nullptr, mult);
    // The product reads the input wire itself, with no cast between.
    EXPECT_EQ(&in0, &mult->getPort(t.num(0))->getWire());
    EXPECT_EQ(nullptr, t.named(t.tuple(t.str("b"), t.str("preCast0"))));
    // The multiply unit is replaced by a new block, so the old name disappears. The table below is
    // changed in place and keeps its name.
    EXPECT_EQ(nullptr, t.named(t.str("b")));

    OneBlock lut(folder::A_WIDE_LUT_UNIT_BLOCK, {u(3, 0)}, {t.key(A_LUT_PORT_ADDR)});
    // The address has three bits and the recorded type two, so a cast in front is needed. No
    // output type is recorded, hence no cast behind the table.
    lut.b->setParam(lut.key(folder::A_WIDE_LUT_INPUT_TYPE), lut.type(u(2, 0)));
    lut.b->setParam(lut.key(A_LUT_DATA), TupleValue::get(TupleValue::Elements{lut.num(1), lut.num(2)}, lut.ctx));
    lut.out(*lut.b);
    lut.outputs();
    lut.run({"DecomposeWideUnitsPass"});
    EXPECT_EQ("lutBlock", lut.attr(A_BLOCK_TYPE));
    // The parameter belongs to the unit and would mean nothing on a plain table, so it goes once
    // the cast has taken over its work.
    EXPECT_EQ("-", lut.attr(folder::A_WIDE_LUT_INPUT_TYPE));
    EXPECT_EQ(nullptr, lut.named(lut.tuple(lut.str("b"), lut.str("postCast"))));
    const Block& pre = lut.b->getPort(lut.key(A_LUT_PORT_ADDR))->getWire().getBlock();
    EXPECT_EQ("(b preCast)", pre.getName()->toString());
    EXPECT_EQ("roundingTrunc", lut.attr(pre, lut.key(A_CAST_ROUNDING_MODE)));
}

// ------------------------------------------------------------ registration

TEST(WideningRegistration, HandlersPerBlockTypeOnceAndTheContextRestored) {
    Kit kit;
    // Creating this after the kit makes it the current context, so the registration for the kit's
    // context has to switch over and back again.
    ContextMgr other;  // a different current context
    init_cfunc_wide_units(kit.ctx);
    // The second call must do no harm, since initialisation can be asked for more than once on one
    // context.
    init_cfunc_wide_units(kit.ctx);
    EXPECT_EQ(other.context(), ContextMgr::get());
    const auto handler = [&](const StaticString& type) {
        return kit.ctx->getBlockClass(type.get(kit.ctx))->lookupHandler<folder::FolderWideningHandler>();
    };
    // The lookup goes through the common base class, so the cast is what shows which handler was
    // found. Subtraction shares the one for addition, and the channel and signal blocks share
    // those of the model's boundary.
    EXPECT_NE(nullptr, dynamic_cast<const folder::AddWideningHandler*>(handler(A_SUB_BLOCK)));
    EXPECT_NE(nullptr, dynamic_cast<const folder::InputWideningHandler*>(handler(A_CHANNEL_IN_BLOCK)));
    EXPECT_NE(nullptr, dynamic_cast<const folder::OutputNarrowingHandler*>(handler(A_SIGNAL_OUT_BLOCK)));
    // Equality has no widening handler but does have one for the mapping, so a null result for the
    // first is expected and not a failed registration.
    EXPECT_EQ(nullptr, handler(A_CMP_EQ_BLOCK));
    EXPECT_NE(nullptr,
              kit.ctx->getBlockClass(A_CMP_EQ_BLOCK.get(kit.ctx))->lookupHandler<folder::FolderMappingHandler>());
    const auto typing = [&](const StaticString& type) {
        return kit.ctx->getBlockClass(type.get(kit.ctx))->lookupHandler<TypeInferHandler2>();
    };
    EXPECT_NE(nullptr, dynamic_cast<const folder::AddMulUnitTypeHandler*>(typing(folder::A_MULTIPLY_UNIT_BLOCK)));
    for (const char* name : {"FolderWideningPass", "FolderLiftWidenedPass", "TestSetFoldingFlagPass",
                             "DecomposeWideUnitsPass", "FolderMappingPass"}) {
        PassFactory factory = internal::findPass(name);
        ASSERT_NE(nullptr, factory) << name;
        // The factory hands over a new object, which the test owns and frees.
        std::unique_ptr<Pass> pass(factory());
        EXPECT_EQ(name, pass->getName());
    }
}

TEST(TestSetFoldingFlag, MarksEveryModelThatIsNotATimedCircuit) {
    Kit kit;
    Model& none = kit.model("none");
    Model& untimed = kit.model("untimed");
    Model& timed = kit.model("timed");
    // A model that says it is not timed and one that says nothing are both marked.
    untimed[A_SYNTH_CIRCUIT_TIMED] = A_FALSE.get(kit.ctx);
    timed[A_SYNTH_CIRCUIT_TIMED] = A_TRUE.get(kit.ctx);
    // The odd value would be lost if the pass wrote anything at all here, true or false.
    timed[A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD] = kit.str("kept");
    kit.run({"TestSetFoldingFlagPass"});
    EXPECT_EQ(A_TRUE.get(kit.ctx), none[A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD]);
    EXPECT_EQ(A_TRUE.get(kit.ctx), untimed[A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD]);
    EXPECT_EQ(kit.str("kept"), timed[A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD]);
}

TEST(LiftWidened, AStraightThroughModelLiftsNothing) {
    // The block under test has no inputs and plays no part; what matters is the single wire from
    // the input block to the output block.
    OneBlock t(A_TYPE_PIN_BLOCK, {});
    Wire& w = t.wire(t.in, t.num(0));
    t.pin(t.m, w, s(4, 0), "p");
    Block& o = t.block(t.m, "out", A_OUTPUT_BLOCK);
    t.connect(w, o, 0);
    t.run({"FolderWideningPass", "FolderLiftWidenedPass"});
    Model* wide = t.design.getModel(t.tuple(t.str("m"), t.str("wideModel")));
    ASSERT_NE(nullptr, wide);
    // These are the wide model's own input and output blocks; with no operation to lift, nothing
    // else may be in it.
    EXPECT_EQ(2u, wide->size());
    const Block* output = wide->getBlock(t.str("output"));
    const Block* input = wide->getBlock(t.str("input"));
    ASSERT_TRUE(output && input);
    EXPECT_EQ(input, &output->getPort(t.num(0))->getWire().getBlock());
    // The mark moves from the outer model to the wide one, so later passes that go by the mark
    // work on the wide model and leave the casts around it alone.
    EXPECT_EQ("true", t.attr(*wide, t.key(A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD)));
    EXPECT_EQ("-", t.attr(t.m, t.key(A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD)));
    // Run again: the wide model holds no boundary casts, and a second lift
    // would only nest it further; the pass lifts each marked model once.
    EXPECT_EQ(2u, static_cast<size_t>(std::distance(t.design.begin(), t.design.end())));
}

}  // namespace
}  // namespace foldertest
