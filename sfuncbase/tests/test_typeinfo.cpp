// Type names, wide type names, type modes and dialog types.
#include <sfuncbase/params.h>
#include <sfuncbase/primblock.h>

#include <unitcore/messages.h>
#include <mexhost/host.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using fsdk::NumTypeSpec;

// What a type parameter takes, as its refusal says it.
const std::string kTypes =
    "; it takes a number type: fixed point of 1 to 2080 bits ('sfix16_En15', 'ufix8', 'sfix8_E2', "
    "'fixdt(1,16,15)'), 'boolean', 'int8' to 'uint32', 'single', 'double' or a float precision ('float24_m16').";

// For fixed point a and b add up to the whole width, also when b is negative: 19 and -3 are the 16
// bits of 'sfix16_E3'. For floats the sign bit is in neither number.
struct NameCase {
    const char* name;
    char kind;  // 's', 'u' fixed point, 'f' IEEE float, 'a' float of any layout, '-' no type
    int a;      // integer bits, or significand bits
    int b;      // fraction bits, or exponent bits
};

TEST(TypeNames, WhatEachNameMeans) {
    // "_En" counts fraction bits, so 'sfix16_En15' leaves 16 - 15 = 1 integer bit. "_E" moves the
    // point the other way: 'sfix16_E3' has 16 + 3 = 19 integer bits and -3 fraction bits. In a
    // float name the exponent is what remains after the significand and the sign: 'float35_m26'
    // has 35 - 26 - 1 = 8 bits, while 'float8_m7' has none left and is no type. A leading zero, an
    // explicit plus or a zero scaling also makes a name invalid.
    const NameCase cases[] = {
        {"sfix16_En15", 's', 1, 15},
        {"ufix8", 'u', 8, 0},
        {"ufix8_En3", 'u', 5, 3},
        {"sfix16_E3", 's', 19, -3},
        {"ufix1", 'u', 1, 0},
        {"boolean", 'u', 1, 0},
        {"int8", 's', 8, 0},
        {"uint16", 'u', 16, 0},
        {"int32", 's', 32, 0},
        {"single", 'f', 23, 8},
        {"double", 'f', 52, 11},
        {"float35_m26", 'a', 26, 8},
        {"float16_m10", 'a', 10, 5},
        {"fixdt(1,16,15)", 's', 1, 15},
        {"fixdt(0, 8, -2)", 'u', 10, -2},
        {"wsfix200_En15", 's', 185, 15},
        {"wufix300", 'u', 300, 0},
        // Not written as any maker writes them.
        {"sfix016", '-', 0, 0},
        {"sfix16_En0", '-', 0, 0},
        {"sfix16_En-3", '-', 0, 0},
        {"sfix", '-', 0, 0},
        {"sfix16 ", '-', 0, 0},
        {"Sfix16", '-', 0, 0},
        {"float8_m7", '-', 0, 0},
        {"fixdt(2,16,15)", '-', 0, 0},
        {"fixdt(1,0,0)", '-', 0, 0},
        {"", '-', 0, 0},
        {"floatSilver", '-', 0, 0},
        {"sfix16_En", '-', 0, 0},
        {"sfix99999999", '-', 0, 0},
        {"sfix+16", '-', 0, 0},
        {"float99999999_m3", '-', 0, 0},
        {"fixdt( 1 , 16 , 15 )", 's', 1, 15},
        {"fixdt(1,16,15) ", '-', 0, 0},
        {"fixdt(1,16)", '-', 0, 0},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const NumTypeSpec t = parseTypeName(c.name);
        switch (c.kind) {
            case '-':
                EXPECT_FALSE(t.valid());
                break;
            case 's':
            case 'u':
                ASSERT_TRUE(t.isFixed());
                // Fixed point cases share their checks, and the kind letter itself tells which
                // sign to expect.
                EXPECT_EQ(t.isSigned(), c.kind == 's');
                EXPECT_EQ(t.intBits(), c.a);
                EXPECT_EQ(t.fracBits(), c.b);
                break;
            default:
                ASSERT_TRUE(t.isFloat());
                // The flag follows how the type was named and not only its layout: 'float16_m10'
                // has 10 and 5 bits and is still expected not to count as IEEE here.
                EXPECT_EQ(t.isFloatIEEE(), c.kind == 'f');
                EXPECT_EQ(t.significandWidth(), c.a);
                EXPECT_EQ(t.exponentWidth(), c.b);
        }
    }
}

// Stands in for a table of named precisions. It knows one name and leaves both outputs alone for
// others; its sizes of 23 and 1000 bits are unlike those of the other float cases, so they can
// only have come from here.
bool silverLookup(const std::string& name, int& exponent, int& fraction) {
    if (name != "floatSilver") return false;
    exponent = 23;
    fraction = 1000;
    return true;
}

TEST(TypeNames, NamedPrecisionsComeFromTheLookup) {
    TPrimBlock::setFloatPrecisionLookupFunction(silverLookup);
    const NumTypeSpec silver = parseTypeName("floatSilver");
    // The lookup is shared by the whole program. It is removed before the first assertion, because
    // an assertion that fails leaves the test at once and later tests would still see it.
    TPrimBlock::setFloatPrecisionLookupFunction(nullptr);
    ASSERT_TRUE(silver.isFloat());
    EXPECT_EQ(silver.exponentWidth(), 23);
    EXPECT_EQ(silver.significandWidth(), 1000);
    // With the lookup gone the name is unknown again, so the earlier answer must not have been
    // remembered.
    EXPECT_FALSE(parseTypeName("floatSilver").valid());
}

// Every wide name reads back as what made it, and none is a name of the
// fixed-point services (which would take the type for one of theirs).
TEST(TypeNames, WideNamesRoundTripAndStayApart) {
    // Two signs, eight widths and eight fractions make 128 rounds. The fractions include negative
    // ones, the width itself and values beyond it, so the point may lie outside the bits on either
    // side.
    for (bool s : {false, true})
        for (int w : {1, 2, 33, 128, 129, 200, 1000, 2080})
            for (int f : {-40, -1, 0, 1, 15, w - 1, w, w + 7}) {
                const std::string name = setWideTypeName(s, w, f);
                SCOPED_TRACE(name);
                // The outputs start with values that no right answer has, the opposite sign and
                // width 0, so an output left unwritten fails the comparison.
                bool gotSigned = !s;
                int gotWidth = 0, gotFraction = 0;
                ASSERT_TRUE(getWideTypeInfo(name, &gotSigned, &gotWidth, &gotFraction));
                EXPECT_EQ(gotSigned, s);
                EXPECT_EQ(gotWidth, w);
                EXPECT_EQ(gotFraction, f);
                // The outputs are optional; with none given, the call only answers whether the
                // name is a wide one.
                EXPECT_TRUE(getWideTypeInfo(name, nullptr, nullptr, nullptr));
                EXPECT_NE(name.compare(0, 4, "sfix"), 0);
                EXPECT_NE(name.compare(0, 4, "ufix"), 0);
            }
    // A plain 'sfix200_En15' is refused however wide it is, since the leading "w" is what marks
    // these names. A missing width, a leading zero, "_En0", a negative width and text after the
    // number are refused as well.
    for (const char* name :
         {"sfix200_En15", "ufix8", "wsfix", "wsfix016", "wsfix16_En0", "wxfix16", "wsfix16_En15x", "wsfix-16", ""})
        EXPECT_FALSE(getWideTypeInfo(name, nullptr, nullptr, nullptr)) << name;
}

class DialogTypes : public ::testing::Test {
protected:
    // Warnings reach the host's command window while the test runs.
    DialogTypes() { FENBA_loadMessageHandler(); }
    // The body of a destructor runs before the members are destroyed, so the handler is taken away
    // while the host still exists.
    ~DialogTypes() override { FENBAMessageHandler::setMessageHandler(nullptr); }
    // The expression is evaluated as in the command window: "4" gives a number, and text needs
    // quotes of its own, as in "'Single'".
    mexhost::ArrayPtr value(const std::string& expression) { return host.value(expression); }
    mexhost::Host host;
};

TEST_F(DialogTypes, TypeModesByNumberOrLabel) {
    // Numbers are cut to whole ones before the range of 0 to 7 is applied, so 4.9 is mode 4.
    // Labels match in either case but otherwise exactly, so 'Single ' with its trailing space is
    // unknown. Vectors, cells and empty text give -1.
    const std::pair<const char*, int> cases[] = {
        {"0", 0},
        {"1", 1},
        {"7", 7},
        {"4.9", 4},
        {"8", -1},
        {"-1", -1},
        {"[1 2]", -1},
        {"'Single'", 1},
        {"'double'", 2},
        {"'BOOLEAN'", 3},
        {"'Inherit via internal rule'", 4},
        {"'Full precision'", 5},
        {"'Inherit via back propagation'", 6},
        {"'Named precision'", 7},
        {"'Specify via dialog'", 0},
        {"'Single '", -1},
        {"''", -1},
        {"{1}", -1},
    };
    for (const auto& [expression, mode] : cases) EXPECT_EQ(getTypeMode(value(expression).get()), mode) << expression;
    EXPECT_EQ(getTypeMode(nullptr), -1);
}

TEST_F(DialogTypes, ScaleAddsFractionBits) {
    struct Case {
        const char* type;
        const char* scale;
        int intBits;
        int fracBits;
        std::string refusal;  // after "Block 'top/b': its output type"; none for a type
    };
    const std::string power = "; it takes a power of two that multiplies the type's unit, such as 2^-3 or 4, or none.";
    // A scale of 2^-n adds n fraction bits and keeps the width: 'ufix8' with 2^-3 becomes 5
    // integer and 3 fraction bits, and 'sfix16' with 4 = 2^2 becomes 18 and -2. Empty scales and 1
    // change nothing. 3 is no power of two and -2 is negative, so both are refused, as is a scale
    // on a float.
    const Case cases[] = {
        {"'ufix8'", "2^-3", 5, 3, ""},
        {"'sfix16_En15'", "[]", 1, 15, ""},
        {"'sfix16_En15'", "''", 1, 15, ""},
        {"'sfix16'", "4", 18, -2, ""},
        {"'sfix16'", "1", 16, 0, ""},
        {"'sfix16'", "3", 0, 0, " scale is 3" + power},
        {"'sfix16'", "-2", 0, 0, " scale is -2" + power},
        {"'sfix16'", "'x'", 0, 0, " scale is 'x'" + power},
        {"'single'", "2", 0, 0, " scale is 2; it takes none for the float type 'single', whose unit is not scaled."},
        {"'nonsense'", "[]", 0, 0, " is 'nonsense'" + kTypes},
        {"3", "[]", 0, 0, " is 3" + kTypes},
        {"'sfix0'", "[]", 0, 0, " is 'sfix0'" + kTypes},
        {"'sfix99999999999_En15'", "[]", 0, 0, " is 'sfix99999999999_En15'" + kTypes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.scale);
        // Clears what earlier cases wrote, so the check for warnings below concerns this case
        // alone.
        host.clearTranscript();
        try {
            // The arrays are temporaries that last until the call has returned, so their plain
            // pointers stay good for its length.
            const NumTypeSpec t = getTypeInfo(value(c.type).get(), value(c.scale).get(), "top/b", "output type");
            // Getting this far means no exception came, which is right only for a case without a
            // refusal.
            ASSERT_TRUE(c.refusal.empty());
            ASSERT_TRUE(t.valid());
            EXPECT_EQ(t.intBits(), c.intBits);
            EXPECT_EQ(t.fracBits(), c.fracBits);
        } catch (const FENBAException& e) {
            // The whole message is compared. Should a case that expects a type throw, its refusal
            // is empty and the comparison fails as well.
            EXPECT_EQ(e.getMessage(), "Block 'top/b': its output type" + c.refusal);
        }
        // The refusal is the one message.
        EXPECT_TRUE(host.warnings().empty());
    }
    // A null scale counts as none, just as an empty one does, and so a float type is accepted with
    // it.
    EXPECT_TRUE(getTypeInfo(value("'single'").get(), nullptr, "top/b", "output type").isFloatIEEE());
}

}  // namespace
