// The table of primitive types: names and numbers both ways, the groups
// of multi-function blocks, and the design kinds the table gives, checked
// against the design kit's own registry.
#include <sfuncbase/primtypes.h>

#include <fsdk/blockclass.h>
#include <fsdk/context.h>
#include <fsdk/staticstring.h>
#include <fsdk/typeinferpass.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

// One walk over the table checks both directions: each row must be found again by its name and by
// its number.
TEST(PrimTypes, EveryNameLooksUpItsOwnNumber) {
    std::set<std::string> names;
    // Starting at P_INVALID puts the first row under the same rule as the rest, and the strict
    // comparison refuses two rows with one number as well as rows out of order.
    int previous = P_INVALID;
    for (const PrimTypeInfo& info : primTypeTable()) {
        SCOPED_TRACE(info.enumName);
        EXPECT_GT(info.type, previous) << "the table is in number order";
        previous = info.type;
        EXPECT_LT(info.type, P_END);
        EXPECT_TRUE(names.insert(info.name).second) << "names are unique";
        EXPECT_EQ(LookupBlockType(info.name), info.type);
        // Addresses are compared, so the lookup by number has to give the table's own row and not
        // a copy of it.
        EXPECT_EQ(primTypeInfo(info.type), &info);
        EXPECT_EQ(std::string(info.enumName).compare(0, 2, "P_"), 0);
    }
    EXPECT_EQ(primTypeTable().size(), 113u) << "1 to 115 without 39 and 111";
}

TEST(PrimTypes, NumbersAndNamesThatNameNoPrimitive) {
    // 0 and 116 lie just outside the numbers in use, 39 and 111 are the gaps inside them, and -1
    // must not be used as an index.
    for (int n : {0, 39, 111, 116, -1}) EXPECT_EQ(primTypeInfo(n), nullptr) << n;
    // The lookup is exact: a change of case, a trailing space or the enum's prefix makes a name
    // unknown. "Math" and "Trig" name groups, so they have no number of their own.
    for (const char* name : {"", "add", "ADD", "Add ", "P_ADD", "Math", "Trig", "Unknown"})
        EXPECT_EQ(LookupBlockType(name), P_INVALID) << name;
}

TEST(PrimTypes, BothDelayKindsAreDelays) {
    // The numbers are written out here so that the enum names below pin 25 and 45 to the two
    // delays.
    const PrimTypeInfo* delay = primTypeInfo(25);
    const PrimTypeInfo* sampleDelay = primTypeInfo(45);
    ASSERT_TRUE(delay && sampleDelay);
    EXPECT_STREQ(delay->enumName, "P_DELAY");
    EXPECT_STREQ(sampleDelay->enumName, "P_SAMPLEDELAY");
    EXPECT_EQ(delay->designType, sampleDelay->designType);
    EXPECT_EQ(delay->valueAttribute, sampleDelay->valueAttribute);
    EXPECT_EQ(delay->naming, sampleDelay->naming);
    // Both have the delays' dialog check, and no other kind has it.
    for (const PrimTypeInfo& info : primTypeTable())
        EXPECT_EQ(info.validator == &validateSampleDelay, info.type == P_DELAY || info.type == P_SAMPLEDELAY)
            << info.name;
}

TEST(PrimTypes, MultiFunctionGroupsNameMembersOnly) {
    EXPECT_TRUE(isMultiFunctionBlock("Math"));
    EXPECT_TRUE(isMultiFunctionBlock("Trig"));
    // A member such as "Sin" is no group, and "math" fails because case counts here too.
    for (const char* name : {"Sin", "Add", "", "math"}) EXPECT_FALSE(isMultiFunctionBlock(name)) << name;
    for (const PrimTypeInfo& info : primTypeTable()) {
        if (info.group) {
            EXPECT_EQ(LookupBlockType(info.name), info.type) << info.name;
        }
    }
    EXPECT_STREQ(primTypeInfo(P_SIN)->group, "Trig");
    EXPECT_STREQ(primTypeInfo(P_EXP)->group, "Math");
}

// A kind of the design must be one the design kit types.
TEST(PrimTypes, DesignKindsAreTypedByTheKit) {
    std::unique_ptr<fsdk::Context> ctx(fsdk::Context::create());
    // Declared after ctx, so it is destroyed first, while the context it was given still exists.
    fsdk::ContextMgr current(ctx.get());
    for (const PrimTypeInfo& info : primTypeTable()) {
        // A row without a design kind has nothing to look up in the registry; it must then carry
        // no keys either.
        if (!info.designType) {
            EXPECT_EQ(info.keys, PrimKeys::None) << info.name;
            continue;
        }
        EXPECT_NE(info.keys, PrimKeys::None) << info.name;
        const fsdk::BlockClass* kind = ctx->getBlockClass(info.designType->get(ctx.get()));
        // Either handler will do, since a block class may infer its types through the older or the
        // newer interface.
        EXPECT_TRUE(kind->lookupHandler<fsdk::TypeInferHandler>() || kind->lookupHandler<fsdk::TypeInferHandler2>())
            << info.name << " as " << info.designType->getString();
        // Two truth values are compared, so this fails both for a SelectFirst row without a select
        // key and for another row that has one.
        EXPECT_EQ(info.keys == PrimKeys::SelectFirst, info.selectKey != nullptr) << info.name;
    }
}

}  // namespace
