// Typing of the select, demultiplexer, look-up table and dual-port memory
// kinds.
#include "primtesting.h"

namespace fsdk {
namespace {

using test::T;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class PrimSelect : public test::PrimTest {};

// Keys are kept as text and index their inputs from 0. One control input serves both data inputs
// below, so a control's index does not pair it with the data input of the same index.
const char* const kCtrl0 = "(selectPortkeyCtrl 0)";
const char* const kData0 = "(selectPortkeyData 0)";
const char* const kData1 = "(selectPortkeyData 1)";

TEST_F(PrimSelect, SelectsAndDemultiplexers) {
    // Chosen so that each input shapes the common type: the default needs 8 integer bits, the
    // first data input brings 2 fraction bits and the second brings the sign. An unsigned 8 needs
    // one more bit once signed, hence s(9,2) below.
    const test::Pairs data = {{"selectPortDefaultData", "u(8,0)"}, {kData0, "u(4,2)"}, {kData1, "s(6,0)"}};
    const auto with = [&data](const std::string& control) {
        // A copy per call, so that one row's control never reaches the next row.
        test::Pairs inputs = data;
        inputs.emplace_back(kCtrl0, control);
        return inputs;
    };
    // A row holds kind, inputs, settings and expected types, with "-" for no type. A two-bit
    // control costs the data result its type but not the valid wire, unless booleans are relaxed.
    // A complex default makes even the valid wire complex. Demultiplexer outputs lose the vector
    // level of their data: v4 s(12,0) gives s(12,0) on each output listed.
    expectRows({
        {"selectBlock", with("u(1,0)"), {}, {{"primWireOut", "s(9,2)"}, {"selectWireValid", "u(1,0)"}}},
        {"selectBlock", with("v4 u(1,0)"), {}, {{"primWireOut", "v4 s(9,2)"}, {"selectWireValid", "v4 u(1,0)"}}},
        {"selectBlock", with("u(2,0)"), {}, {{"primWireOut", "-"}, {"selectWireValid", "u(1,0)"}}},
        {"selectBlock", with("u(2,0)"), {{"primRelaxBools", "true"}}, {{"primWireOut", "s(9,2)"}}},
        {"selectBlock",
         {{"selectPortDefaultData", "c s(8,0)"}, {kData0, "s(8,0)"}, {kCtrl0, "u(1,0)"}},
         {},
         {{"primWireOut", "c s(8,0)"}, {"selectWireValid", "c u(1,0)"}}},
        {"selectBlock",
         {{"selectPortDefaultData", "ieee"}, {kData0, "s(8,0)"}, {kCtrl0, "u(1,0)"}},
         {},
         {{"primWireOut", "-"}, {"selectWireValid", "u(1,0)"}}},
        // Keys of another form play no part.
        {"selectBlock",
         {{"selectPortDefaultData", "u(8,0)"},
          {"(selectPortkeyData 0 1)", "ieee"},
          {"(other 0)", "ieee"},
          {"2", "ieee"}},
         {},
         {{"primWireOut", "u(8,0)"}}},
        {"demuxBlock",
         {{"demuxPortData", "v4 s(12,0)"}, {"portValid", "u(1,0)"}},
         {},
         {{"0", "s(12,0)"}, {"3", "s(12,0)"}}},
        {"demuxBlock", {{"demuxPortData", "v2 c s(12,0)"}}, {}, {{"0", "c s(12,0)"}, {"1", "c s(12,0)"}}},
    });
}

TEST_F(PrimSelect, LookUpTables) {
    // Without a type setting the entries decide: 3 needs two bits, so u(2,0), while -3 needs three
    // with its sign, so s(3,0). A setting wins even over an entry such as -200 that would need
    // more bits. The last row has no entries, so the result stays untyped, yet the untyped hit
    // enable input still receives u(1,0).
    expectRows({
        {"lutBlock",
         {{"lutPortAddr", "u(4,0)"}},
         {{"lutData", "(1 2 3)"}},
         {{"primWireOut", "u(2,0)"}, {"lutWireEnHit", "u(1,0)"}, {"lutPureHit", "u(1,0)"}}},
        {"lutBlock",
         {{"lutPortAddr", "u(4,0)"}},
         {{"lutData", "(1 -200 3)"}, {"lutType", T("s(8,6)")}},
         {{"primWireOut", "s(8,6)"}}},
        {"lutBlock",
         {{"lutPortAddr", "u(4,0)"}},
         {{"lutData", "((vectorRollTag 1 2) (vectorRollTag 3 4))"}, {"lutType", T("s(8,6)")}},
         {{"primWireOut", "v2 s(8,6)"}}},
        {"lutBlock",
         {{"lutPortAddr", "c u(4,0)"}},
         {{"lutData", "(1 2 3)"}},
         {{"primWireOut", "u(2,0)"}, {"lutPureHit", "u(1,0)"}}},
        {"lutBlock", {{"lutPortAddr", "ieee"}}, {{"lutData", "(1 -3)"}}, {{"primWireOut", "s(3,0)"}}},
        {"lutBlock",
         {{"lutPortAddr", "u(4,0)"}, {"lutPortHitEn", "-"}},
         {},
         {{"primWireOut", "-"}, {"in:lutPortHitEn", "u(1,0)"}, {"lutWireEnHit", "u(1,0)"}}},
    });
}

// A vector of addresses gives a vector of results when the address is typed
// first; otherwise the result keeps the type it had before.
TEST_F(PrimSelect, ATablesResultKeepsItsFirstType) {
    // The name z sorts behind the source s0, so the address already has its type when the table is
    // typed.
    Block* shaped = prim("lutBlock", {{"lutPortAddr", "v4 u(2,0)"}}, {{"lutData", "(1 2 3)"}}, {"primWireOut"}, "z");
    EXPECT_EQ(T("v4 u(2,0)"), wireType(*shaped, "primWireOut"));
    clearDesign();
    // The untyped address adds no shape, so the entries alone fix the result as a scalar.
    Block* lut = prim("lutBlock", {{"lutPortAddr", "-"}}, {{"lutData", "(1 2 3)"}});
    EXPECT_EQ(T("u(2,0)"), wireType(*lut, "primWireOut"));
    Block* source = &lut->getPort(key("lutPortAddr"))->getWire().getBlock();
    // The source keeps its output type as a setting under the pair of out and its wire name o.
    // Changing it affects the wires only at the next typing run.
    source->setParam(PureTupleValue::get(str("out"), str("o"), ctx), type(T("v4 u(2,0)")));
    retype();
    // The address is now a vector of four, but the result typed earlier is not replaced.
    EXPECT_EQ(T("u(2,0)"), wireType(*lut, "primWireOut"));
}

TEST_F(PrimSelect, DualPortMemories) {
    // Both data types come first in the arguments, whatever the port order. The second side's
    // enable and address are fixed, so rows vary these two on the first side only.
    const auto memory = [](const std::string& d1, const std::string& d2, const std::string& we,
                           const std::string& address) {
        return test::Pairs{{"dualMemPortWrite1En", we},     {"dualMemPortAddr1", address},
                           {"dualMemPortData1", d1},        {"dualMemPortWrite2En", "u(1,0)"},
                           {"dualMemPortAddr2", "u(10,0)"}, {"dualMemPortData2", d2}};
    };
    const auto reads = [](const std::string& one, const std::string& two) {
        return test::Pairs{{"dualMemWireData1", one}, {"dualMemWireData2", two}};
    };
    // Both read wires share a type joined from the two write data types: s(16,0) with u(8,0) gives
    // s(16,0), and a scalar follows a vector, but v4 against v2 gives none. The first type setting
    // covers both wires unless the second is set too. Complex initial contents make both wires
    // complex.
    expectRows({
        {"dualMemBlock", memory("s(16,0)", "s(16,0)", "u(1,0)", "u(10,0)"), {}, reads("s(16,0)", "s(16,0)")},
        {"dualMemBlock", memory("s(16,0)", "u(8,0)", "u(1,0)", "u(10,0)"), {}, reads("s(16,0)", "s(16,0)")},
        {"dualMemBlock", memory("v4 s(16,0)", "s(16,0)", "u(1,0)", "u(10,0)"), {}, reads("v4 s(16,0)", "v4 s(16,0)")},
        {"dualMemBlock", memory("v4 s(16,0)", "v2 s(16,0)", "u(1,0)", "u(10,0)"), {}, reads("-", "-")},
        {"dualMemBlock",
         memory("v4 s(12,0)", "v4 s(12,0)", "u(1,0)", "u(10,0)"),
         {{"dualMemTypeData1", T("v4 u(8,0)")}},
         reads("v4 u(8,0)", "v4 u(8,0)")},
        {"dualMemBlock",
         memory("v4 s(12,0)", "v4 s(12,0)", "u(1,0)", "u(10,0)"),
         {{"dualMemTypeData1", T("u(8,0)")}, {"dualMemTypeData2", T("s(4,0)")}},
         reads("u(8,0)", "s(4,0)")},
        // A wide write enable counts only when booleans are relaxed; a
        // complex address takes no part in the shaping.
        {"dualMemBlock", memory("s(16,0)", "s(16,0)", "v2 u(3,0)", "u(10,0)"), {}, reads("s(16,0)", "s(16,0)")},
        {"dualMemBlock",
         memory("s(16,0)", "s(16,0)", "v2 u(3,0)", "u(10,0)"),
         {{"primRelaxBools", "true"}},
         reads("v2 s(16,0)", "v2 s(16,0)")},
        {"dualMemBlock", memory("s(16,0)", "s(16,0)", "u(1,0)", "v2 c u(10,0)"), {}, reads("s(16,0)", "s(16,0)")},
        {"dualMemBlock",
         memory("s(16,0)", "s(16,0)", "u(1,0)", "u(10,0)"),
         {{"dualMemData", "((complexRollTag 1 2))"}},
         reads("c s(16,0)", "c s(16,0)")},
    });
}

// A type setting without the write data's shape: the static step's type
// stays and the forward step's is refused on both read wires.
TEST_F(PrimSelect, AMemorysTypeSettingComesFirst) {
    Block* memory = prim("dualMemBlock", {{"dualMemPortData1", "v4 s(12,0)"}, {"dualMemPortData2", "v4 s(12,0)"}},
                         {{"dualMemTypeData1", T("u(8,0)")}}, {"dualMemWireData1", "dualMemWireData2"});
    EXPECT_EQ(T("u(8,0)"), wireType(*memory, "dualMemWireData1"));
    EXPECT_EQ(T("u(8,0)"), wireType(*memory, "dualMemWireData2"));
    // One message per read wire. The extra parentheses keep the macro from splitting its argument
    // at the comma inside the braces.
    EXPECT_EQ((std::vector<std::string>{"MODIFYING_WIRE_TYPE", "MODIFYING_WIRE_TYPE"}), messages());
}

}  // namespace
}  // namespace fsdk
