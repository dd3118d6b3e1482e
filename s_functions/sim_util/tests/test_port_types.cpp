// Port data types, the float precision dictionary and the dialog's output
// type, on blocks of the S-function layer.
#include "fixedpoint.h"
#include "harness_fixture.h"
#include "slhost/singleblock.h"

#include <sim_util/float_precisions.h>
#include <sim_util/port_types.h>

#include <sfuncbase/params.h>
#include <unitcore/messages.h>

#include <string>
#include <vector>

namespace {

using simulation::SysDoubleType;
using simulation::SysSingleType;
using simulation::VarFloatType;

// The message of the FENBAException `run` throws ("" when none).
template <class F>
std::string raised(F&& run) {
    // Only FENBAException is turned into text; an exception of another type passes through and
    // fails the test. A FENBAException with an empty message would look the same as none.
    try {
        run();
    } catch (const FENBAException& e) {
        return e.getMessage();
    }
    return "";
}

// Builds the expected text from the same key and parameters, so a test pins which message is
// raised and with what values, not its wording.
std::string message(const char* key, FENBAException::Params params) { return FENBAException(key, params).getMessage(); }

// The fixture gives each test a block without parameters and the precision dictionary, filled
// before the test body runs. The dictionary is a single instance for the whole process, so its
// entries carry over from one test to the next.
class PortTypes : public Harness {
protected:
    // The members below are initialised before this body runs, so S already points into a built
    // block here.
    PortTypes() { initFloatPrecisions(S); }

    // The status text isDataTypeSupported left, cleared for the next call.
    std::string takeStatus() {
        const char* text = ssGetErrorStatus(S);
        // The text is copied before the status is cleared, and a null status becomes an empty
        // string, so callers compare plain strings in both cases.
        const std::string status = text ? text : "";
        ssSetErrorStatus(S, nullptr);
        return status;
    }

    // The order of declaration matters: S is taken from `block`, which must therefore be
    // constructed first.
    slhost::SingleBlock block{"top/P", {}};
    SimStruct* S = block.simStruct();
    PFloatPrecisionDict& dict = PFloatPrecisionDict::instance();
};

TEST_F(PortTypes, PrecisionDictionary) {
    // lookupName resolves the short and long names of the two built-in types to the same objects.
    // An unknown name such as dd gives null rather than an exception.
    const VarFloatType* d = PFloatPrecisionDict::lookupName("d");
    EXPECT_EQ(d, &SysDoubleType::builtIn);
    EXPECT_EQ(PFloatPrecisionDict::lookupName("double"), d);
    EXPECT_EQ(PFloatPrecisionDict::lookupName("s"), &SysSingleType::builtIn);
    EXPECT_EQ(PFloatPrecisionDict::lookupName("single"), &SysSingleType::builtIn);
    EXPECT_EQ(PFloatPrecisionDict::lookupName("dd"), nullptr);

    // Lookup by width takes the total width and the fraction bits. For 32 and 23 it finds the
    // dictionary's own float32_m23, a different object from the built-in single although both have
    // 8 exponent bits. 32 with 24 matches no entry and gives null.
    const VarFloatType* f32 = dict.findByWidth(32, 23);
    ASSERT_NE(f32, nullptr);
    EXPECT_EQ(f32->getName(), "float32_m23");
    EXPECT_NE(f32, &SysSingleType::builtIn);
    EXPECT_EQ(dict.findByWidth(32, 24), nullptr);
    EXPECT_EQ(dict.findByName("float32_m23"), f32);

    // A second block's initialisation adds nothing: the entries stay.
    const VarFloatType* f26 = dict.findByName("float26_m17");
    // Entries must keep their address when initialisation is repeated, since precisions are
    // compared by pointer.
    initFloatPrecisions(S);
    EXPECT_EQ(dict.findByName("float26_m17"), f26);
    // Asking again for a known name with the same layout returns the existing entry, and double
    // returns the built-in object. The same name with another fraction, 18 instead of 17, is
    // refused with an exception.
    EXPECT_EQ(dict.newPrecision("float26_m17", 8, 17, true), f26);
    EXPECT_EQ(dict.newPrecision("double", 11, 52, true), &SysDoubleType::builtIn);
    EXPECT_NE(raised([&] { dict.newPrecision("float26_m17", 8, 18, true); }), "");

    // wE and wF are the exponent and fraction bits; with the sign bit they make the total in the
    // name, as 1+8+26=35 for float35_m26. `bytes` is the size of the Simulink type: 4 up to 32
    // bits, 8 for the rows up to 64, and 128 for the 1+23+1000=1024 bits of floatSilver.
    struct Row {
        const char* name;
        int wE, wF, bytes;
        bool synthesizable;
    };
    const Row rows[] = {{"float16_m10", 5, 10, 4, true},  {"float26_m17", 8, 17, 4, true},
                        {"float32_m23", 8, 23, 4, true},  {"float35_m26", 8, 26, 8, true},
                        {"float46_m35", 10, 35, 8, true}, {"float55_m44", 10, 44, 8, true},
                        {"float64_m52", 11, 52, 8, true}, {"floatSilver", 23, 1000, 128, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const VarFloatType* p = dict.findByName(r.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getWE(), r.wE);
        EXPECT_EQ(p->getWF(), r.wF);
        EXPECT_EQ(p->isSynthesizable(), r.synthesizable);
        // initFloatPrecisions has already registered the name with Simulink, so registering the
        // precision again must return this id and not a second one.
        const DTypeId id = ssGetDataTypeId(S, r.name);
        ASSERT_NE(id, INVALID_DTYPE_ID);
        EXPECT_EQ(dict.registerFloatType(S, p), id);
        EXPECT_EQ(ssGetDataTypeSize(S, id), r.bytes);
    }
    // The built-in types map to Simulink's own ids; no custom type is registered for them.
    EXPECT_EQ(dict.registerFloatType(S, &SysDoubleType::builtIn), SS_DOUBLE);
    EXPECT_EQ(dict.registerFloatType(S, &SysSingleType::builtIn), SS_SINGLE);
}

TEST_F(PortTypes, DescriptionsOfSimulinkTypes) {
    struct Row {
        const char* what;
        DTypeId id;
        int width, fraction;
        bool isSigned, isBoolean;
        const VarFloatType* floatType;
    };
    // 200 bits is beyond the 128 that Simulink's fixed-point types hold, so this type is
    // registered under a wide type name of its own.
    const DTypeId wide = registerFixedPointType(S, true, 200, 15);
    const DTypeId f35 = ssGetDataTypeId(S, "float35_m26");
    // A negative fraction stands for a scale above one: ufix8_E2 has fraction -2 and so 8-(-2)=10
    // integer bits. This description calls a boolean signed and the floats unsigned, which differs
    // from what the name parser and the dialog report.
    const Row rows[] = {
        {"boolean", SS_BOOLEAN, 1, 0, true, true, nullptr},
        {"sfix16_En15", ssRegisterDataTypeFxpBinaryPoint(S, 1, 16, 15, 0), 16, 15, true, false, nullptr},
        {"ufix8_E2", ssRegisterDataTypeFxpBinaryPoint(S, 0, 8, -2, 0), 8, -2, false, false, nullptr},
        {"wide 200 bits", wide, 200, 15, true, false, nullptr},
        {"float35_m26", f35, 35, 0, false, false, dict.findByName("float35_m26")},
        {"double", SS_DOUBLE, 64, 0, false, false, &SysDoubleType::builtIn},
        {"single", SS_SINGLE, 32, 0, false, false, &SysSingleType::builtIn},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const PDataType t(S, r.id);
        EXPECT_EQ(t.width, r.width);
        EXPECT_EQ(t.fractionBits, r.fraction);
        EXPECT_EQ(t.isSigned, r.isSigned);
        EXPECT_EQ(t.isBoolean, r.isBoolean);
        EXPECT_EQ(t.floatType, r.floatType);
        EXPECT_EQ(t.isFloat(), r.floatType != nullptr);
        // Integer bits are checked only for fixed point and boolean, as the width less the
        // fraction; a float's width does not split that way.
        if (!t.isFloat()) {
            EXPECT_EQ(t.integerBits, r.width - r.fraction);
        }
        // The way back from the description must give the id it came from, for wide types and
        // custom precisions too.
        EXPECT_EQ(t.simulinkDataTypeId(S), r.id);
    }
    EXPECT_EQ(std::string(ssGetDataTypeName(S, wide)), setWideTypeName(true, 200, 15));
    EXPECT_TRUE(PDataType(S, SS_DOUBLE).isDouble());
    EXPECT_TRUE(PDataType(S, SS_SINGLE).isSingle());

    // The boolean form ignores what else is passed.
    const PDataType b(7, 3, false, true);
    EXPECT_EQ(b.width, 1);
    EXPECT_EQ(b.fractionBits, 0);
    EXPECT_TRUE(b.isSigned);
    EXPECT_EQ(b.integerBits, 1);
}

TEST_F(PortTypes, RegistrationAndIds) {
    // 128 bits is the last width that stays a native fixed-point type, with a standard name that
    // the fixed-point API accepts.
    const DTypeId at128 = registerFixedPointType(S, false, 128, 3);
    EXPECT_STREQ(ssGetDataTypeName(S, at128), "ufix128_En3");
    EXPECT_TRUE(ssGetDataTypeIsFxpFltApiCompat(S, at128));
    // From 129 bits on the wide form is used. Its storage is whole 32-bit words: 129 bits need 5
    // words or 20 bytes, and the largest width, 2080 bits, needs 65 words or 260 bytes.
    const DTypeId at129 = registerFixedPointType(S, true, 129, 0);
    EXPECT_EQ(std::string(ssGetDataTypeName(S, at129)), setWideTypeName(true, 129, 0));
    EXPECT_EQ(ssGetDataTypeSize(S, at129), 20);
    EXPECT_EQ(ssGetDataTypeSize(S, registerFixedPointType(S, false, 2080, 0)), 260);
    // The limit is inclusive, so 2081 is the first width refused. Zero and negative widths share
    // another message.
    EXPECT_EQ(raised([&] { registerFixedPointType(S, true, 2081, 0); }),
              message("OUTPUT_BITWIDTH_EXCEEDED", {{"block", "top/P"}, {"width", "2081"}, {"limit", "2080"}}));
    EXPECT_EQ(raised([&] { registerFixedPointType(S, true, 0, 0); }),
              message("OUTPUT_BITWIDTH_NOT_POSITIVE", {{"block", "top/P"}, {"width", "0"}}));
    EXPECT_EQ(raised([&] { registerFixedPointType(S, false, -4, 0); }),
              message("OUTPUT_BITWIDTH_NOT_POSITIVE", {{"block", "top/P"}, {"width", "-4"}}));
    // A name taken by a type of another size is refused.
    ASSERT_NE(ssRegisterDataType(S, "wsfix300"), INVALID_DTYPE_ID);
    // 300 bits would need 10 words or 40 bytes, so the 4 bytes set here conflict. registerWideType
    // reports that by its return value, unlike registerFixedPointType, which throws for a bad
    // width.
    ASSERT_TRUE(ssSetDataTypeSize(S, ssGetDataTypeId(S, "wsfix300"), 4));
    EXPECT_EQ(registerWideType(S, "wsfix300", 300), INVALID_DTYPE_ID);

    // The boolean flag wins over width and fraction, so 7 and 2 have no effect.
    EXPECT_EQ(dataTypeIdFor(S, true, false, false, 7, 2), SS_BOOLEAN);
    EXPECT_EQ(dataTypeIdFor(S, false, true, false, 32, 0), SS_SINGLE);
    // This call knows only the two built-in floats: a width of 32 is single and the other widths
    // tried here become double, even 16 or 35. A custom precision needs registerFloatType.
    for (int w : {16, 35, 64, 1024}) EXPECT_EQ(dataTypeIdFor(S, false, true, false, w, 0), SS_DOUBLE) << w;
    EXPECT_STREQ(ssGetDataTypeName(S, dataTypeIdFor(S, false, false, true, 24, 15)), "sfix24_En15");
}

TEST_F(PortTypes, SameFloatPrecision) {
    const VarFloatType* f32 = dict.findByName("float32_m23");
    const VarFloatType* f26 = dict.findByName("float26_m17");
    const VarFloatType* sp = &SysSingleType::builtIn;
    // The mode sets how strict the comparison is. At 0 or below two floats match whatever their
    // precision, at 1 they need the same layout, and at 2 they must be the same object. So
    // float32_m23 and single match at 1 but not at 2. Null means not a float: it matches null and
    // no float, even at mode 0.
    struct Row {
        const VarFloatType *a, *b;
        int mode;
        bool same;
    };
    const Row rows[] = {{nullptr, nullptr, 1, true}, {nullptr, sp, 0, false}, {sp, nullptr, 2, false},
                        {f32, f26, 0, true},         {f32, f26, -3, true},    {f32, sp, 1, true},
                        {f32, f26, 1, false},        {f32, sp, 2, false},     {f32, f32, 2, true}};
    for (const Row& r : rows)
        EXPECT_EQ(sameFloatPrecision(r.a, r.b, r.mode), r.same)
            << (r.a ? r.a->getName() : "null") << " " << (r.b ? r.b->getName() : "null") << " " << r.mode;
}

TEST_F(PortTypes, SupportedTypes) {
    struct Row {
        const char* what;
        DTypeId id;
        const char* status;  // "" when supported
    };
    // A registered name alone is not enough: this type is neither fixed point nor a known
    // precision, so it is refused.
    const DTypeId custom = ssRegisterDataType(S, "FENB_Type");
    // The scaled double has a slope of 0.5, a power of two, so it is refused for its kind and not
    // its scaling. The slope-and-bias row is fixed point whose slope of 3 with a bias has no
    // binary point form.
    const Row rows[] = {
        {"wide", registerFixedPointType(S, false, 300, 0), ""},
        {"precision", ssGetDataTypeId(S, "float46_m35"), ""},
        {"double", SS_DOUBLE, ""},
        {"single", SS_SINGLE, ""},
        {"boolean", SS_BOOLEAN, ""},
        {"int16", SS_INT16, ""},
        {"sfix12_En4", ssRegisterDataTypeFxpBinaryPoint(S, 1, 12, 4, 0), ""},
        {"ufix100", ssRegisterDataTypeFxpBinaryPoint(S, 0, 100, 0, 0), ""},
        {"custom", custom, "Unrecognized data type."},
        {"slope and bias", ssRegisterDataTypeFxpSlopeBias(S, 1, 16, 3.0, 1.0, 0),
         "Only fixed point data types with power of two scaling are supported."},
        {"scaled double", ssRegisterDataTypeFxpScaledDouble(S, 1, 16, 0.5, 0.0, 0),
         "Scaled doubles data types are not supported."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The expected result follows from the text: an empty status means supported. takeStatus
        // then also clears the status, so a refusal does not show up in the next row.
        EXPECT_EQ(isDataTypeSupported(S, r.id), *r.status == '\0');
        EXPECT_EQ(takeStatus(), r.status);
    }
}

TEST_F(PortTypes, DialogOutputTypes) {
    // `inherit` marks the modes that leave the type to be settled later, with width 0. `keep` is
    // set by back propagation alone and `modeFive` by full precision alone. `ok` is false where
    // the type text must raise an error.
    struct Row {
        const char* what;
        const char* mode;   // dialog parameter 3, evaluated
        const char* type;   // parameter 4
        const char* scale;  // parameter 5
        bool ok, inherit, isBoolean, isSigned, keep;
        int width, fraction, modeFive;
        const VarFloatType* floatType;
    };
    // The mode may be a number or the dialog's text. A scale parameter gives the fraction when it
    // is filled in: 0.125 is 2^-3, so ufix8 gets 3 fraction bits. Floats are reported as signed
    // here. An unknown mode such as 9 inherits and does not fail.
    const Row rows[] = {
        {"explicit fixed", "0", "'sfix16_En15'", "''", true, false, false, true, false, 16, 15, 0, nullptr},
        {"explicit unsigned, scaled", "'Specify via dialog'", "'ufix8'", "0.125", true, false, false, false, false, 8,
         3, 0, nullptr},
        {"explicit single", "0", "'single'", "''", true, false, false, true, false, 32, 0, 0, &SysSingleType::builtIn},
        {"explicit double", "0", "'double'", "''", true, false, false, true, false, 64, 0, 0, &SysDoubleType::builtIn},
        {"explicit precision", "0", "'float35_m26'", "''", true, false, false, true, false, 35, 0, 0,
         dict.findByName("float35_m26")},
        {"no such type", "0", "'nonsense'", "''", false, false, false, true, false, 0, 0, 0, nullptr},
        {"single", "1", "''", "''", true, false, false, true, false, 32, 0, 0, &SysSingleType::builtIn},
        {"double", "'Double'", "''", "''", true, false, false, true, false, 64, 0, 0, &SysDoubleType::builtIn},
        {"boolean", "3", "''", "''", true, false, true, true, false, 1, 0, 0, nullptr},
        {"internal rule", "4", "''", "''", true, true, false, true, false, 0, 0, 0, nullptr},
        {"full precision", "5", "''", "''", true, true, false, true, false, 0, 0, 1, nullptr},
        {"back propagation", "6", "''", "''", true, true, false, true, true, 0, 0, 0, nullptr},
        {"unknown mode", "9", "''", "''", true, true, false, true, false, 0, 0, 0, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // `params` holds bare pointers into `owned`, so the arrays must live as long as the block.
        // Declared before it, they are destroyed after it.
        std::vector<mexhost::ArrayPtr> owned;
        std::vector<const mxArray*> params;
        // Three leading parameters put the mode at zero-based index 3, type at 4 and scale at 5,
        // the indices passed to getDataTypeAndScale.
        for (const char* text : {"'Add'", "1", "1", r.mode, r.type, r.scale}) {
            owned.push_back(host.value(text));
            params.push_back(owned.back().get());
        }
        slhost::SingleBlock b("top/D", params);
        dataType_t t;
        // The preset shows that the width is written even for the inheriting modes, which must
        // return 0 and not leave 99.
        t.width = 99;  // filled completely
        // The error quotes the parameter in its own quotes, so r.type goes in unchanged. Nothing
        // is checked in `t` after a refusal.
        if (!r.ok) {
            EXPECT_EQ(raised([&] { getDataTypeAndScale(b.simStruct(), 3, 4, 5, t); }),
                      std::string("Block 'top/D': its output type is ") + r.type +
                          "; it takes a number type: fixed point of 1 to 2080 bits ('sfix16_En15', 'ufix8', "
                          "'sfix8_E2', 'fixdt(1,16,15)'), 'boolean', 'int8' to 'uint32', 'single', 'double' or a "
                          "float precision ('float24_m16').");
            continue;
        }
        getDataTypeAndScale(b.simStruct(), 3, 4, 5, t);
        EXPECT_EQ(t.inherit, r.inherit);
        EXPECT_EQ(t.isBoolean, r.isBoolean);
        EXPECT_EQ(t.isSigned, r.isSigned);
        EXPECT_EQ(t.keepOutputType, r.keep);
        EXPECT_EQ(t.width, r.width);
        EXPECT_EQ(t.fractionBits, r.fraction);
        EXPECT_EQ(t.modeFiveSet, r.modeFive);
        EXPECT_EQ(t.floatType, r.floatType);
    }
    // Without a mode parameter, as mode 0; a float of no known precision.
    std::vector<mexhost::ArrayPtr> owned;
    std::vector<const mxArray*> params;
    // Here the type is at index 0 and the scale at 1, with -1 for the absent mode. The name is
    // well formed, but 35 bits with a 25-bit fraction is no dictionary entry, so the error names
    // both widths instead of listing the accepted types.
    for (const char* text : {"'float35_m25'", "''"}) {
        owned.push_back(host.value(text));
        params.push_back(owned.back().get());
    }
    slhost::SingleBlock b("top/F", params);
    dataType_t t;
    EXPECT_EQ(raised([&] { getDataTypeAndScale(b.simStruct(), -1, 0, 1, t); }),
              message("SPECIFY_UNSUPPORTED_FLOAT_TYPE", {{"block", "top/F"}, {"width", "35"}, {"frac", "25"}}));
}

TEST_F(PortTypes, CompiledTypeNames) {
    // `outcome` is 0 for a parsed name, 1 for floatSilver, -2 for auto and -1 for text that names
    // no type. A `width` of -1 means that the expected width is read from the precision.
    struct Case {
        const char* name;
        int outcome;
        int width, fraction;
        bool isSigned, isBoolean;
        const char* precision;  // null for fixed point
    };
    // Suffixes set the fraction: _En3 gives 3 and _E3 gives -3. The whole name must match, in its
    // exact case, so sfix16_En3x and Boolean are refused, and a width too large for an int is
    // refused, not wrapped. Here boolean counts as unsigned, and BIT is one unsigned bit that is
    // not a boolean.
    const Case cases[] = {
        {"boolean", 0, 1, 0, false, true, nullptr},
        {"BIT", 0, 1, 0, false, false, nullptr},
        {"int8", 0, 8, 0, true, false, nullptr},
        {"uint32", 0, 32, 0, false, false, nullptr},
        {"sfix16_En15", 0, 16, 15, true, false, nullptr},
        {"ufix8_En3", 0, 8, 3, false, false, nullptr},
        {"sfix16_E3", 0, 16, -3, true, false, nullptr},
        {"ufix1", 0, 1, 0, false, false, nullptr},
        {"sfix128_En0", 0, 128, 0, true, false, nullptr},
        {"INT_12", 0, 12, 0, true, false, nullptr},
        {"UINT_5", 0, 5, 0, false, false, nullptr},
        {"SBF_18_17", 0, 18, 17, true, false, nullptr},
        {"CXINT_9", 0, 9, 0, true, false, nullptr},
        {"CXUINT_9", 0, 9, 0, false, false, nullptr},
        {"CXFRAC_10_9", 0, 10, 9, true, false, nullptr},
        {"wsfix200_En15", 0, 200, 15, true, false, nullptr},
        {"wufix300", 0, 300, 0, false, false, nullptr},
        {"single", 0, 32, 0, false, false, "single"},
        {"double", 0, 64, 0, false, false, "double"},
        {"float35_m26", 0, 35, 0, false, false, "float35_m26"},
        {"floatSilver", 1, -1, 0, false, false, "floatSilver"},
        {"auto", -2, 0, 0, false, false, nullptr},
        // Not names of a type.
        {"sfix", -1, 0, 0, false, false, nullptr},
        {"sfix0", -1, 0, 0, false, false, nullptr},
        {"sfix16_En", -1, 0, 0, false, false, nullptr},
        {"sfix16_En3x", -1, 0, 0, false, false, nullptr},
        {"sfix-4", -1, 0, 0, false, false, nullptr},
        {"int", -1, 0, 0, false, false, nullptr},
        {"SBF_18", -1, 0, 0, false, false, nullptr},
        {"uint99999999999", -1, 0, 0, false, false, nullptr},
        {"Boolean", -1, 0, 0, false, false, nullptr},
        {"", -1, 0, 0, false, false, nullptr},
    };
    for (const Case& c : cases) {
        dataType_t t;
        t.width = -7;  // left as it was when the name is refused
        EXPECT_EQ(c.outcome, parseDataTypeName(c.name, t)) << c.name;
        // Only negative outcomes are refusals; floatSilver's 1 still fills `t` and goes through
        // the checks below.
        if (c.outcome < 0) {
            EXPECT_EQ(-7, t.width) << c.name;
            continue;
        }
        const VarFloatType* precision = c.precision ? dict.findByName(c.precision) : nullptr;
        if (c.precision) {
            // The pointer is asserted first because the width check below may read it.
            ASSERT_NE(nullptr, precision) << c.name;
        }
        EXPECT_EQ(precision, t.floatType) << c.name;
        EXPECT_EQ(c.width < 0 ? precision->getW() : c.width, t.width) << c.name;
        EXPECT_EQ(c.fraction, t.fractionBits) << c.name;
        EXPECT_EQ(c.isSigned, t.isSigned) << c.name;
        EXPECT_EQ(c.isBoolean, t.isBoolean) << c.name;
        EXPECT_FALSE(t.inherit) << c.name;
    }
}

}  // namespace
