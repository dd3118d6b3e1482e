// Typing of the comparisons, logical reductions and bit-level kinds.
#include <climits>

#include "primtesting.h"

namespace fsdk {
namespace {

using test::T;

// Each test hands expectRows a table whose rows give a block kind, its input types, its parameters
// and the type expected on each output wire. A "-" stands for no type, both on an input and as the
// expected answer, so refusals are tested like results. The one test outside a table also compares
// the messages, which a row has no column for.
class PrimBits : public test::PrimTest {};

// Operands of different sign and precision still compare, but vector shapes must agree unless one
// side is scalar: v4 against u(8,0) gives v4, v4 against v2 gives nothing. Complex operands have
// equality but no order, so cmpEqBlock types them while cmpGEBlock does not.
TEST_F(PrimBits, ComparisonsAndReductions) {
    // A reduction works inside each vector element and leaves one bit with the input's signedness,
    // so s(8,3) becomes s(1,0). Floating-point inputs can be compared but not reduced.
    expectRows({
        {"cmpEqBlock", {{"0", "u(8,0)"}, {"1", "s(12,4)"}}, {}, {{"primWireOut", "u(1,0)"}}},
        {"cmpNEBlock", {{"0", "v4 u(8,0)"}, {"1", "u(8,0)"}}, {}, {{"primWireOut", "v4 u(1,0)"}}},
        {"cmpEqBlock", {{"0", "v4 u(8,0)"}, {"1", "v2 u(8,0)"}}, {}, {{"primWireOut", "-"}}},
        {"cmpEqBlock", {{"0", "c s(8,0)"}, {"1", "c s(8,0)"}}, {}, {{"primWireOut", "u(1,0)"}}},
        {"cmpGEBlock", {{"0", "c s(8,0)"}, {"1", "c s(8,0)"}}, {}, {{"primWireOut", "-"}}},
        {"cmpLTBlock", {{"0", "ieee"}, {"1", "ieee"}}, {}, {{"primWireOut", "u(1,0)"}}},
        {"cmpLTBlock", {{"0", "s(8,0)"}, {"1", "-"}}, {}, {{"primWireOut", "-"}}},
        {"compareBlock",
         {{"0", "s(8,0)"}, {"1", "s(8,0)"}, {"comparePortSelect", "-"}},
         {},
         {{"primWireOut", "u(1,0)"}}},
        {"andReduceBlock", {{"0", "u(8,0)"}}, {}, {{"primWireOut", "u(1,0)"}}},
        {"xorReduceBlock", {{"0", "s(8,3)"}}, {}, {{"primWireOut", "s(1,0)"}}},
        {"norReduceBlock", {{"0", "v4 u(8,0)"}}, {}, {{"primWireOut", "v4 u(1,0)"}}},
        {"orReduceBlock", {{"0", "ieee"}}, {}, {{"primWireOut", "-"}}},
    });
}

// Joining multiplies the element width by every vector dimension and drops the binary point: v3
// s(4,2) is 3 * 6 = 18 bits, s(18,0). A scalar has nothing to join and keeps its type, fraction
// included.
TEST_F(PrimBits, JoinsFieldsAndCounts) {
    // A select offset drops low bits, fraction first: s(4,4) at 2 leaves s(4,2). A negative offset
    // counts from the top, so -3 keeps three bits, and an offset at or past the width still leaves
    // one. A bit count must hold the full width itself: 8 bits count 0 to 8 and need u(4,0), and a
    // signed input adds a sign bit, giving s(5,0).
    expectRows({
        {"bitJoinReduceBlock", {{"0", "v4 u(8,0)"}}, {}, {{"primWireOut", "u(32,0)"}}},
        {"bitJoinReduceBlock", {{"0", "v3 s(4,2)"}}, {}, {{"primWireOut", "s(18,0)"}}},
        {"bitJoinReduceBlock", {{"0", "v2 v3 u(1,0)"}}, {}, {{"primWireOut", "u(6,0)"}}},
        {"bitJoinReduceBlock", {{"0", "u(5,1)"}}, {}, {{"primWireOut", "u(5,1)"}}},
        {"bitJoinReduceBlock", {{"0", "v4 ieee"}}, {}, {{"primWireOut", "-"}}},
        // More bits than an int counts: no type rather than a wrapped width.
        {"bitJoinReduceBlock", {{"0", "v65536 u(65536,0)"}}, {}, {{"primWireOut", "-"}}},
        {"bitSelectBlock", {{"0", "u(8,0)"}}, {{"bitSelectBitOffset", "2"}}, {{"primWireOut", "u(6,0)"}}},
        {"bitSelectBlock", {{"0", "s(4,4)"}}, {{"bitSelectBitOffset", "2"}}, {{"primWireOut", "s(4,2)"}}},
        {"bitSelectBlock", {{"0", "u(8,0)"}}, {{"bitSelectBitOffset", "-3"}}, {{"primWireOut", "u(3,0)"}}},
        {"bitSelectBlock", {{"0", "u(8,0)"}}, {{"bitSelectBitOffset", "8"}}, {{"primWireOut", "u(1,0)"}}},
        {"bitSelectBlock", {{"0", "u(8,0)"}}, {{"bitSelectBitOffset", "12"}}, {{"primWireOut", "u(1,0)"}}},
        {"bitSelectBlock", {{"0", "u(2,6)"}}, {{"bitSelectBitOffset", "7"}}, {{"primWireOut", "u(1,0)"}}},
        {"bitSelectBlock", {{"0", "v2 c u(8,0)"}}, {}, {{"primWireOut", "v2 c u(8,0)"}}},
        {"bitSelectBlock", {{"0", "-"}}, {{"bitSelectOutputType", T("u(3,0)")}}, {{"primWireOut", "u(3,0)"}}},
        {"chooseBitsBlock",
         {{"0", "v2 s(16,0)"}},
         {{"chooseBitsOutputType", T("u(5,0)")}},
         {{"primWireOut", "v2 u(5,0)"}}},
        {"chooseBitsBlock", {{"0", "s(16,0)"}}, {}, {{"primWireOut", "-"}}},
        {"bitCountBlock", {{"0", "u(8,0)"}}, {}, {{"primWireOut", "u(4,0)"}}},
        {"bitCountBlock", {{"0", "s(16,0)"}}, {}, {{"primWireOut", "s(6,0)"}}},
        {"bitCountBlock", {{"0", "s(8,0)"}}, {}, {{"primWireOut", "s(5,0)"}}},
        {"bitCountBlock", {{"0", "u(7,1)"}}, {}, {{"primWireOut", "u(4,0)"}}},
        {"bitCountBlock", {{"0", "u(1,0)"}}, {}, {{"primWireOut", "u(1,0)"}}},
        {"bitCountBlock", {{"0", "v3 u(32,0)"}}, {}, {{"primWireOut", "v3 u(6,0)"}}},
        {"bitCountBlock", {{"0", "c u(8,0)"}}, {}, {{"primWireOut", "-"}}},
        {"bitCountBlock", {{"0", "ieee"}}, {}, {{"primWireOut", "-"}}},
    });
}

// A selection with a fixed output type keeps the static step's type.
TEST_F(PrimBits, ASelectionsOutputTypeComesBeforeItsData) {
    // The vector input matters here: with a fixed output type the wire stays a scalar u(3,0),
    // where chooseBitsBlock in the table above carries the vector shape over to its result.
    Block* select = prim("bitSelectBlock", {{"0", "v4 u(8,0)"}}, {{"bitSelectOutputType", T("u(3,0)")}});
    EXPECT_EQ(T("u(3,0)"), wireType(*select, "primWireOut"));
    // The list must hold exactly this one message, so silence and a repeated report both fail.
    EXPECT_EQ(std::vector<std::string>{"MODIFYING_WIRE_TYPE"}, messages());
}

// A scalar distance changes the integer width, 8 + 3 = 11 for a shift by 3, while the special
// right mode and a vector of distances keep the element type.
TEST_F(PrimBits, Shifts) {
    // The barrel rows take the width from the data or from barrelOutputType, not from the shift
    // input, though a vector on either input makes the result a vector. The decode rows need a
    // one-bit write enable: u(2,0) leaves both outputs untyped until primRelaxBools is set. A
    // vector address gives both outputs its shape.
    expectRows({
        {"rawShiftBlock", {{"0", "u(8,0)"}}, {{"rawShiftValue", "3"}}, {{"primWireOut", "u(11,0)"}}},
        {"rawShiftBlock", {{"0", "s(4,4)"}}, {{"rawShiftValue", "-2"}}, {{"primWireOut", "s(2,4)"}}},
        {"rawShiftBlock", {{"0", "u(2,3)"}}, {{"rawShiftValue", "-5"}}, {{"primWireOut", "u(0,8)"}}},
        {"rawShiftBlock",
         {{"0", "u(8,0)"}},
         {{"rawShiftValue", "3"}, {"rawShiftMode", "rawShiftModeSpecialRight"}},
         {{"primWireOut", "u(8,0)"}}},
        {"rawShiftBlock",
         {{"0", "u(8,0)"}},
         {{"rawShiftValue", "(vectorRollTag 1 2 3 4)"}},
         {{"primWireOut", "v4 u(8,0)"}}},
        {"rawShiftBlock",
         {{"0", "v4 u(8,0)"}},
         {{"rawShiftValue", "(vectorRollTag 1 2 3 4)"}},
         {{"primWireOut", "v4 u(8,0)"}}},
        {"rawShiftBlock", {{"0", "v2 c s(6,1)"}}, {}, {{"primWireOut", "v2 c s(6,1)"}}},
        // Shapes that disagree give no type, not the bare element.
        {"rawShiftBlock", {{"0", "v3 u(8,0)"}}, {{"rawShiftValue", "(vectorRollTag 1 2 3 4)"}}, {{"primWireOut", "-"}}},
        // Distances at the ends of the int range do not wrap the width.
        {"rawShiftBlock", {{"0", "u(32,0)"}}, {{"rawShiftValue", std::to_string(INT_MAX)}}, {{"primWireOut", "-"}}},
        {"rawShiftBlock",
         {{"0", "s(16,0)"}},
         {{"rawShiftValue", std::to_string(INT_MIN)}},
         {{"primWireOut", "s(0,16)"}}},
        {"rawShiftBlock", {{"0", "ieee"}}, {{"rawShiftValue", "1"}}, {{"primWireOut", "-"}}},
        {"barrelLeftBlock", {{"0", "u(16,0)"}, {"barrelPortShift", "u(4,0)"}}, {}, {{"primWireOut", "u(16,0)"}}},
        {"barrelRightBlock",
         {{"0", "u(16,0)"}, {"barrelPortShift", "s(16,0)"}},
         {{"barrelOutputType", T("s(20,2)")}},
         {{"primWireOut", "s(20,2)"}}},
        {"barrelLeftBlock", {{"0", "v4 s(8,0)"}, {"barrelPortShift", "u(3,0)"}}, {}, {{"primWireOut", "v4 s(8,0)"}}},
        {"barrelLeftBlock", {{"0", "s(8,0)"}, {"barrelPortShift", "v4 u(3,0)"}}, {}, {{"primWireOut", "v4 s(8,0)"}}},
        {"barrelLeftBlock", {{"0", "ieee"}, {"barrelPortShift", "u(3,0)"}}, {}, {{"primWireOut", "-"}}},
        {"decodeBlock",
         {{"decodePortAddr", "u(10,0)"}, {"decodePortWren", "u(1,0)"}},
         {},
         {{"decodeWireWren", "u(1,0)"}, {"decodeWireMatch", "u(1,0)"}}},
        {"decodeBlock",
         {{"decodePortAddr", "v2 u(10,0)"}, {"decodePortWren", "u(1,0)"}},
         {},
         {{"decodeWireWren", "v2 u(1,0)"}, {"decodeWireMatch", "v2 u(1,0)"}}},
        {"decodeBlock",
         {{"decodePortAddr", "u(10,0)"}, {"decodePortWren", "u(2,0)"}},
         {},
         {{"decodeWireWren", "-"}, {"decodeWireMatch", "-"}}},
        {"decodeBlock",
         {{"decodePortAddr", "u(10,0)"}, {"decodePortWren", "u(2,0)"}},
         {{"primRelaxBools", "true"}},
         {{"decodeWireWren", "u(1,0)"}, {"decodeWireMatch", "u(1,0)"}}},
    });
}

}  // namespace
}  // namespace fsdk
