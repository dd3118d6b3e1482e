// The bus vocabulary and the parts of interface port names.
#include <algorithm>
#include <cctype>
#include <set>

#include "bustesting.h"
#include "busvocabulary.h"
#include "fsdk/busmodelsetuppass.h"
#include "fsdk/buswiringpass.h"
#include "fsdk/conduitsetuppass.h"
#include "fsdk/decodemagicbuswiringpass.h"
#include "fsdk/exportextmemifcpass.h"
#include "vocabularyfixture.h"

namespace fsdk {
namespace {

// The first tests compare the constants with a stored design and check how they intern in a
// Context. The next ones build port names as tuples of role and interface, take them apart again
// and try input that does not fit, for which the accessors return an invalid value or the role is
// empty. Streaming names are searched for a role pair in the same spirit. The last test looks up
// the bus passes in the pass registry by name.
class BusNames : public test::BusTest {};

// The eighteen signal identifiers, in the order of the role table.
const std::vector<const StaticString*>& signalIdentifiers() {
    // The list holds pointers to the constants because a constant turns into a value only through
    // get, with a given Context.
    static const std::vector<const StaticString*> ids = {
        &A_CORRIDOR_MM_ADDRESS,         &A_CORRIDOR_MM_BEGINTRANSFER, &A_CORRIDOR_MM_BYTEENABLE,
        &A_CORRIDOR_MM_BYTEENABLE_N,    &A_CORRIDOR_MM_DEBUGACCESS,   &A_CORRIDOR_MM_READ,
        &A_CORRIDOR_MM_READ_N,          &A_CORRIDOR_MM_READDATA,      &A_CORRIDOR_MM_WRITE,
        &A_CORRIDOR_MM_WRITE_N,         &A_CORRIDOR_MM_WRITEDATA,     &A_CORRIDOR_MM_LOCK,
        &A_CORRIDOR_MM_WAITREQUEST,     &A_CORRIDOR_MM_WAITREQUEST_N, &A_CORRIDOR_MM_READDATAVALID,
        &A_CORRIDOR_MM_READDATAVALID_N, &A_CORRIDOR_MM_BURSTCOUNT,    &A_CORRIDOR_MM_BEGINBURSTTRANSFER,
    };
    return ids;
}

// The stored design spells every name as the bus vocabulary's table does;
// the texts that several constants share are stored once per constant.
TEST_F(BusNames, AStoredDesignWithEveryNameReadsBackUnderEachConstant) {
    // Comparing with an empty list, instead of checking its size, makes a failure print the names
    // that do not match.
    EXPECT_EQ(test::vocabularyMismatches(ctx, FENBA_BUS_VOCABULARY_XML, "busVocabulary", test::kBusVocabulary),
              std::vector<std::string>{});
}

TEST_F(BusNames, SharedTextsInternToOneValue) {
    // Different constants with the same text give one value within a Context, so they are
    // interchangeable as parameter keys.
    EXPECT_TRUE(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx) == A_CORRIDOR_MM_INTERFACE_NAME.get(ctx));
    EXPECT_TRUE(A_CORRIDOR_MM_MASTER_INTERFACE_NAME.get(ctx) == A_CORRIDOR_MM_INTERFACE_NAME.get(ctx));
    EXPECT_TRUE(A_EXTMEM_PORT_DATA.get(ctx) == A_EXTMEM_WIRE_DATA.get(ctx));
    // A parameter set under one key is found under the other.
    Block* b = Block::create(*top, "b");
    b->setParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx), str("bus0"));
    EXPECT_EQ(b->getParam(A_CORRIDOR_MM_INTERFACE_NAME.get(ctx)), str("bus0"));

    // Each Context interns its own.
    ContextMgr other;
    // Equal text is not enough across Contexts: a value taken from one does not match its
    // counterpart in another.
    EXPECT_FALSE(A_CORRIDOR_MM_INTERFACE_NAME.get(other.context()) == A_CORRIDOR_MM_INTERFACE_NAME.get(ctx));
}

TEST_F(BusNames, RoleWordsAreTheIdentifiersWithoutPrefixInLowerCase) {
    const ValueRefBase<StringValue> bus0 = StringValue::get("bus0", ctx);
    std::set<std::string> roles;
    for (const StaticString* id : signalIdentifiers()) {
        // The expected role is worked out from the identifier itself, so the test does not repeat
        // the role table. An underscore stays, which is how the last identifier becomes
        // "readdatavalid_n".
        std::string expected = id->getString().substr(std::string("corridorMM").size());
        // The character goes through unsigned char because tolower is undefined for negative
        // values.
        std::transform(expected.begin(), expected.end(), expected.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The name is built once and then read back through both accessors, which ties building
        // and parsing together.
        const ValueRefBase<PureTupleValue> name = getCorridorMMPortName(id->get(ctx), bus0);
        EXPECT_EQ(getCorridorMMPortTag(name), str(expected)) << id->getString();
        EXPECT_EQ(getCorridorMMInterfaceName(name), bus0) << id->getString();
        EXPECT_TRUE(isCorridorMMSignal(name)) << id->getString();
        // One signal of one interface has one key.
        EXPECT_TRUE(name == getCorridorMMPortName(id->get(ctx), bus0)) << id->getString();
        roles.insert(expected);
    }
    // A set drops duplicates, so a size of 18 shows that no two signals share a role.
    EXPECT_EQ(roles.size(), 18u);
    EXPECT_EQ(text(getCorridorMMPortName(A_CORRIDOR_MM_READDATAVALID_N.get(ctx), bus0)), "(readdatavalid_n bus0)");
}

TEST_F(BusNames, UnknownSignalsGetTheEmptyRoleAndAddNothing) {
    const ValueRefBase<StringValue> bus0 = StringValue::get("bus0", ctx);
    // This constant is part of the bus vocabulary but names no signal, so it is treated just like
    // the made-up "noSuchSignal" below, and both give the same tuple.
    const ValueRefBase<PureTupleValue> name = getCorridorMMPortName(A_CORRIDOR_MM_INTERFACE_NAME.get(ctx), bus0);
    EXPECT_EQ(text(name), "(\"\" bus0)");
    EXPECT_TRUE(name == getCorridorMMPortName(StringValue::get("noSuchSignal", ctx), bus0));
    // The empty role names no signal, before and after.
    EXPECT_FALSE(isCorridorMMSignal(name));
    // The identifier texts are keys, not role words.
    EXPECT_FALSE(isCorridorMMSignal(PureTupleValue::get(A_CORRIDOR_MM_ADDRESS.get(ctx), bus0, ctx)));
}

TEST_F(BusNames, PortNamePartsAndTopLevelNames) {
    const PureValueRef s = str("s"), n = num(3);
    const auto tuple = [&](std::vector<PureValueRef> elements) { return PureTupleValue::get(elements, ctx); };
    // A single element leaves no place for the interface, which is the second one.
    EXPECT_FALSE(getCorridorMMInterfaceName(tuple({s})).valid());
    // The role must be a string, so a number in first place gives no tag.
    EXPECT_FALSE(getCorridorMMPortTag(tuple({n, s})).valid());
    EXPECT_FALSE(getCorridorSTPortNameFromTuple(tuple({})).valid());
    // The streaming port name is the last element, whatever the length. If that element is a
    // number, the result is invalid and the string before it is not used instead.
    EXPECT_EQ(getCorridorSTPortNameFromTuple(tuple({str("a"), str("b"), str("c")})), str("c"));
    EXPECT_FALSE(getCorridorSTPortNameFromTuple(tuple({s, n})).valid());

    const ValueRefBase<PureTupleValue> readData = tuple({str("readdata"), str("ctrl")});
    // The top-level name puts the interface first, then the direction and the role: "readdata" on
    // "ctrl" becomes "ctrlIn_readdata" when the flag is true and "ctrlOut_readdata" when it is
    // false.
    EXPECT_EQ(getCorridorMMTopLevelHDLName(readData, true), str("ctrlIn_readdata"));
    EXPECT_EQ(getCorridorMMTopLevelHDLName(readData, false), str("ctrlOut_readdata"));
    EXPECT_EQ(getCorridorMMTopLevelHDLName(tuple({str("address"), str("")}), true), str("In_address"));
}

TEST_F(BusNames, StreamingRolesComeFromTheFirstRolePairWithAStringRole) {
    const auto rolePair = [&](const PureValueRef& role) {
        return PureTupleValue::get(A_CORRIDOR_IFACE_ROLE.get(ctx), role, ctx);
    };
    const PureValueRef p = str("p");
    ContextMgr other;
    // This tag has the same text as the real one but belongs to another Context, so a pair that
    // carries it must not be recognised.
    const PureValueRef foreignTag = A_CORRIDOR_IFACE_ROLE.get(other.context());
    ContextMgr back(ctx);
    struct Case {
        std::string label;
        std::vector<PureValueRef> elements;
        std::string role;  // "-" for none
    };
    // A pair whose role is a number does not end the search; the next pair is tried, which gives
    // "sink". Once a string role is found, later pairs are ignored.
    const std::vector<Case> cases = {
        {"one pair", {rolePair(str("source")), p}, "source"},
        {"first of two", {rolePair(str("source")), rolePair(str("sink")), p}, "source"},
        {"number role passed over", {rolePair(num(1)), rolePair(str("sink")), p}, "sink"},
        {"no pair", {str("a"), p}, "-"},
        {"tag of another Context", {PureTupleValue::get(foreignTag, str("source"), ctx), p}, "-"},
        {"empty", {}, "-"},
    };
    for (const Case& c : cases) {
        const ValueRefBase<StringValue> role = getCorridorSTRoleFromTuple(PureTupleValue::get(c.elements, ctx));
        EXPECT_EQ(role.valid() ? role->getString() : "-", c.role) << c.label;
    }
}

// Checks one registry entry in three ways: the name finds a factory, the factory makes the
// expected class, and the pass reports the name it was found by.
template <class P>
void expectRegistered(const std::string& name) {
    const PassFactory factory = internal::findPass(name);
    // A fatal failure here leaves just this helper, so the remaining passes in the calling test
    // are still checked.
    ASSERT_TRUE(factory) << name;
    // The factory returns a new object that the caller has to delete.
    const std::unique_ptr<Pass> pass(factory());
    EXPECT_TRUE(dynamic_cast<P*>(pass.get())) << name;
    EXPECT_EQ(pass->getName(), name);
}

TEST_F(BusNames, ThePassesAreRegisteredByName) {
    expectRegistered<BusModelSetupPass>("BusModelSetupPass");
    expectRegistered<BusWiringPass>("BusWiringPass");
    expectRegistered<DecodeMagicBusWiringPass>("DecodeMagicBusWiringPass");
    expectRegistered<ExportExtMemIfcPass>("ExportExtMemIfcPass");
    expectRegistered<ConduitSetupPass>("ConduitSetupPass");
}

}  // namespace
}  // namespace fsdk
