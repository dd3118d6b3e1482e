// The data-type services: built-in and fixed-point types (names, storage,
// properties), custom types, slope-bias and scaled-double types, the
// storage of wide types, and the 32-bit regions checked against GMP.
#include "fixedpoint.h"
#include "harness_fixture.h"
#include "simstruc.h"
#include "slhost/singleblock.h"

#include <gmpxx.h>

#include <cstring>
#include <random>

namespace {

// Fixture for the tests that call the data-type services on a SimStruct directly, with no model
// around it. GoogleTest builds a new fixture for each test, so the block and the inherited host
// start afresh and ids or warnings from one test are not carried into the next.
class DataTypes : public Harness {
protected:
    slhost::SingleBlock block{"top/types", {}};
    // Members are initialized in declaration order, so this must stay below `block`, from which it
    // takes its pointer. The pointer is used for as long as the fixture lives.
    SimStruct* S = block.simStruct();
};

TEST_F(DataTypes, BuiltInTypes) {
    // Size is in bytes and word length in bits. The two agree for every row but boolean, which
    // uses 1 bit of an 8-bit container.
    struct Row {
        DTypeId id;
        const char* name;
        fxpStorageContainerCategory category;
        int size, wordLength;
        bool isSigned, floating;
    };
    const Row rows[] = {
        {SS_DOUBLE, "double", FXP_STORAGE_DOUBLE, 8, 64, true, true},
        {SS_SINGLE, "single", FXP_STORAGE_SINGLE, 4, 32, true, true},
        {SS_INT8, "int8", FXP_STORAGE_INT8, 1, 8, true, false},
        {SS_UINT8, "uint8", FXP_STORAGE_UINT8, 1, 8, false, false},
        {SS_INT16, "int16", FXP_STORAGE_INT16, 2, 16, true, false},
        {SS_UINT16, "uint16", FXP_STORAGE_UINT16, 2, 16, false, false},
        {SS_INT32, "int32", FXP_STORAGE_INT32, 4, 32, true, false},
        {SS_UINT32, "uint32", FXP_STORAGE_UINT32, 4, 32, false, false},
        {SS_BOOLEAN, "boolean", FXP_STORAGE_UINT8, 1, 1, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(ssGetDataTypeName(S, r.id), r.name);
        // Name to id must be the inverse of id to name, so both directions are checked on each
        // row.
        EXPECT_EQ(ssGetDataTypeId(S, r.name), r.id);
        EXPECT_EQ(ssGetDataTypeStorageContainCat(S, r.id), r.category);
        EXPECT_EQ(ssGetDataTypeSize(S, r.id), r.size);
        EXPECT_EQ(ssGetDataTypeStorageContainerSize(S, r.id), r.size);
        EXPECT_EQ(ssGetDataTypeFxpContainWordLen(S, r.id), 8 * r.size);
        EXPECT_EQ(ssGetDataTypeFxpWordLength(S, r.id), r.wordLength);
        EXPECT_EQ(ssGetDataTypeFxpIsSigned(S, r.id), r.isSigned);
        EXPECT_EQ(ssGetDataTypeIsFloatingPoint(S, r.id), r.floating);
        // Floating types have no binary point to place, yet they too must answer 0 here and count
        // as compatible with the fixed-point API.
        EXPECT_EQ(ssGetDataTypeFractionLength(S, r.id), 0);
        EXPECT_TRUE(ssGetDataTypeIsFxpFltApiCompat(S, r.id));
        EXPECT_NE(ssGetDataTypeZero(S, r.id), nullptr);
    }
}

TEST_F(DataTypes, FixedPointNamesStorageAndIds) {
    // The rows cover each container step. Up to 32 bits a type takes the smallest of 1, 2 or 4
    // bytes that holds it, so 17 bits take 4. Above that it takes whole 32-bit words, so 33 bits
    // take 8 bytes and 65 bits take 12. A negative fraction length drops the n from the name: -3
    // gives E3 where 3 gives En3.
    struct Row {
        bool isSigned;
        int wordLength, fractionLength;
        const char* name;
        fxpStorageContainerCategory category;
        int size;
        DTypeId builtIn;  // -1: a registered type
    };
    const Row rows[] = {
        {true, 16, 15, "sfix16_En15", FXP_STORAGE_INT16, 2, -1},
        {false, 8, 3, "ufix8_En3", FXP_STORAGE_UINT8, 1, -1},
        {true, 16, -3, "sfix16_E3", FXP_STORAGE_INT16, 2, -1},
        {false, 1, 0, "ufix1", FXP_STORAGE_UINT8, 1, -1},  // not boolean
        {true, 5, 2, "sfix5_En2", FXP_STORAGE_INT8, 1, -1},
        {false, 17, 0, "ufix17", FXP_STORAGE_UINT32, 4, -1},
        {true, 32, 31, "sfix32_En31", FXP_STORAGE_INT32, 4, -1},
        {true, 33, 0, "sfix33", FXP_STORAGE_MULTIWORD, 8, -1},
        {false, 64, 0, "ufix64", FXP_STORAGE_MULTIWORD, 8, -1},
        {true, 65, 10, "sfix65_En10", FXP_STORAGE_MULTIWORD, 12, -1},
        {false, 128, 0, "ufix128", FXP_STORAGE_MULTIWORD, 16, -1},
        {true, 8, 0, "int8", FXP_STORAGE_INT8, 1, SS_INT8},
        {false, 8, 0, "uint8", FXP_STORAGE_UINT8, 1, SS_UINT8},
        {true, 16, 0, "int16", FXP_STORAGE_INT16, 2, SS_INT16},
        {false, 16, 0, "uint16", FXP_STORAGE_UINT16, 2, SS_UINT16},
        {true, 32, 0, "int32", FXP_STORAGE_INT32, 4, SS_INT32},
        {false, 32, 0, "uint32", FXP_STORAGE_UINT32, 4, SS_UINT32},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const DTypeId id = ssRegisterDataTypeFxpBinaryPoint(S, r.isSigned, r.wordLength, r.fractionLength, 0);
        // An integer type with the width of a built-in one must come back as that built-in id, not
        // as a new type. The built-in ids are 0 to 8, so a registered type starts at 9 or later.
        if (r.builtIn >= 0)
            EXPECT_EQ(id, r.builtIn);
        else
            EXPECT_GE(id, 9);
        // Registering the same type again must find the first entry, even though the last
        // argument, the flag for obeying data type override, now differs.
        EXPECT_EQ(ssRegisterDataTypeFxpBinaryPoint(S, r.isSigned, r.wordLength, r.fractionLength, 1), id);
        EXPECT_STREQ(ssGetDataTypeName(S, id), r.name);
        EXPECT_EQ(ssGetDataTypeId(S, r.name), id);
        EXPECT_EQ(ssGetDataTypeStorageContainCat(S, id), r.category);
        EXPECT_EQ(ssGetDataTypeStorageContainerSize(S, id), r.size);
        EXPECT_EQ(ssGetDataTypeFxpContainWordLen(S, id), 8 * r.size);
        EXPECT_EQ(ssGetDataTypeFxpWordLength(S, id), r.wordLength);
        EXPECT_EQ(ssGetDataTypeFractionLength(S, id), r.fractionLength);
        EXPECT_EQ(ssGetDataTypeFxpIsSigned(S, id), r.isSigned);
        EXPECT_FALSE(ssGetDataTypeIsFloatingPoint(S, id));
        EXPECT_TRUE(ssGetDataTypeIsFxpFltApiCompat(S, id));
        EXPECT_TRUE(ssGetDataTypeIsScalingPow2(S, id));
    }
    EXPECT_NE(ssRegisterDataTypeFxpBinaryPoint(S, 0, 1, 0, 0), SS_BOOLEAN);
    // Word lengths run from 1 to 128 bits. The values just outside, and a negative one, must give
    // the invalid id instead of throwing.
    for (int wordLength : {0, -1, 129})
        EXPECT_EQ(ssRegisterDataTypeFxpBinaryPoint(S, 1, wordLength, 0, 0), INVALID_DTYPE_ID) << wordLength;
}

TEST_F(DataTypes, SlopeBiasAndScaledDoubleTypes) {
    // A power-of-two slope without bias is the binary-point type.
    EXPECT_EQ(ssRegisterDataTypeFxpSlopeBias(S, 1, 16, 0.5, 0.0, 0), ssRegisterDataTypeFxpBinaryPoint(S, 1, 16, 1, 0));
    // A slope of 3 is no power of two, so slope and bias go into the name, after S and B. The
    // container still follows from the word length alone: 16 signed bits give int16.
    const DTypeId slopeBias = ssRegisterDataTypeFxpSlopeBias(S, 1, 16, 3.0, 1.0, 0);
    EXPECT_STREQ(ssGetDataTypeName(S, slopeBias), "sfix16_S3_B1");
    EXPECT_FALSE(ssGetDataTypeIsScalingPow2(S, slopeBias));
    EXPECT_EQ(ssGetDataTypeStorageContainCat(S, slopeBias), FXP_STORAGE_INT16);
    // The slope 0.25 is a power of two, but the bias of -2.5 alone is enough to make the scaling
    // count as not a power of two. In the name p stands for the decimal point and n for the minus
    // sign, so 0.25 becomes 0p25 and -2.5 becomes n2p5.
    EXPECT_FALSE(ssGetDataTypeIsScalingPow2(S, ssRegisterDataTypeFxpSlopeBias(S, 0, 8, 0.25, -2.5, 0)));
    EXPECT_STREQ(ssGetDataTypeName(S, ssRegisterDataTypeFxpSlopeBias(S, 0, 8, 0.25, -2.5, 0)), "ufix8_S0p25_Bn2p5");

    // The slope 1/32768 is 2^-15, hence En15 in the name. The element is an 8-byte double, but the
    // type must not report itself as floating point, so callers have to tell it by its storage
    // category.
    const DTypeId scaled = ssRegisterDataTypeFxpScaledDouble(S, 1, 16, 1.0 / 32768, 0.0, 0);
    EXPECT_STREQ(ssGetDataTypeName(S, scaled), "flts16_En15");
    EXPECT_EQ(ssGetDataTypeStorageContainCat(S, scaled), FXP_STORAGE_SCALEDDOUBLE);
    EXPECT_EQ(ssGetDataTypeSize(S, scaled), 8);
    EXPECT_FALSE(ssGetDataTypeIsFloatingPoint(S, scaled));
    // With a slope of zero every stored integer would mean the same number, so no type is
    // registered.
    EXPECT_EQ(ssRegisterDataTypeFxpSlopeBias(S, 1, 16, 0.0, 0.0, 0), INVALID_DTYPE_ID);
}

TEST_F(DataTypes, CustomTypesKeepIdSizeAndZero) {
    const DTypeId id = ssRegisterDataType(S, "FENB_Type");
    ASSERT_GE(id, 9);
    EXPECT_EQ(ssRegisterDataType(S, "FENB_Type"), id);
    EXPECT_NE(ssRegisterDataType(S, "FENB_Complex_Type"), id);
    EXPECT_EQ(ssGetDataTypeZero(S, id), nullptr);
    // The size has to come first because it says how many bytes of the zero element to copy.
    // Repeating the same size is accepted, while a different one is refused and leaves the 8 bytes
    // in place.
    EXPECT_FALSE(ssSetDataTypeZero(S, id, "12345678"));  // no size yet
    EXPECT_TRUE(ssSetDataTypeSize(S, id, 8));
    EXPECT_TRUE(ssSetDataTypeSize(S, id, 8));
    EXPECT_FALSE(ssSetDataTypeSize(S, id, 4));  // a conflicting size
    EXPECT_EQ(ssGetDataTypeSize(S, id), 8);

    char zero[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(ssSetDataTypeZero(S, id, zero));
    zero[0] = 99;  // copied, not referred to
    EXPECT_EQ(static_cast<const char*>(ssGetDataTypeZero(S, id))[0], 1);
    EXPECT_TRUE(ssSetDataTypeZero(S, id, zero));  // registered again: copied again
    EXPECT_EQ(static_cast<const char*>(ssGetDataTypeZero(S, id))[0], 99);

    EXPECT_STREQ(ssGetDataTypeName(S, id), "FENB_Type");
    EXPECT_EQ(ssGetDataTypeId(S, "FENB_Type"), id);
    EXPECT_FALSE(ssGetDataTypeIsFxpFltApiCompat(S, id));
    EXPECT_EQ(ssGetDataTypeStorageContainCat(S, id), FXP_STORAGE_UNKNOWN);
    // A custom type may not take an empty name, a built-in name or a name that reads as a
    // fixed-point type, since a lookup by name could then mean two types.
    for (const char* name : {"", "double", "boolean", "sfix16_En15", "ufix8"})
        EXPECT_EQ(ssRegisterDataType(S, name), INVALID_DTYPE_ID) << name;
    EXPECT_FALSE(ssSetDataTypeSize(S, SS_DOUBLE, 8));  // only custom types take a size
    EXPECT_EQ(ssGetDataTypeId(S, "Unknown_Type"), INVALID_DTYPE_ID);
}

// A source may give a custom type, registering it as an S-function does;
// its stored integers fill whole elements in two's complement.
TEST_F(DataTypes, SourcesOfCustomTypes) {
    auto m = model(
        "model top FixedStep=1 StopTime=1\n"
        "block top/S Stimulus OutType='wide24' TypeBytes=3 Dims=[2] Stored={'-2','65535';'8388607','-8388608'}\n"
        "block top/R Recorder\nline top/S:1 -> top/R:1\n");
    m->run();
    const std::vector<slhost::RecordedSample>& r = m->recorded("top/R");
    ASSERT_EQ(r.size(), 2u);
    // Each row of Stored is one sample and each column one element. In 3 bytes -2 is 0xFFFFFE,
    // stored as FE FF FF, and 65535 is 0x00FFFF, stored as FF FF 00. The second sample holds the
    // largest and smallest signed 24-bit numbers, 7FFFFF and 800000.
    EXPECT_EQ(r[0].raw, (std::vector<unsigned char>{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(r[1].raw, (std::vector<unsigned char>{0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80}));
    EXPECT_TRUE(r[0].values.empty());  // no conversion of its own

    struct Bad {
        const char* source;
        const char* error;
    };
    // One byte holds -128 to 127 as signed or 0 to 255 as unsigned, so 256 is the first integer
    // that fits neither way. Without TypeBytes the name is not taken as a custom type and must be
    // one the engine already knows.
    const Bad bad[] = {
        {"OutType='w' TypeBytes=2 Values=3", "TypeBytes must be from 1 to 260 bytes, with the samples given as Stored"},
        {"OutType='w' TypeBytes=261 Stored=3",
         "TypeBytes must be from 1 to 260 bytes, with the samples given as Stored"},
        {"OutType='w' TypeBytes=1 Stored=256", "the integer 256 does not fit the 1 bytes of 'w'"},
        {"OutType='w' Stored=1", "'w' is neither a built-in nor a fixed-point data type"},
    };
    for (const Bad& b : bad) {
        // Parsing happens outside errorOf, so the model text must be accepted and the error must
        // come from the run. If nothing is thrown, errorOf gives an empty string and the
        // comparison fails.
        auto e = model(std::string("model top FixedStep=1 StopTime=0\nblock top/S Stimulus ") + b.source +
                       "\nblock top/T Terminator\nline top/S:1 -> top/T:1\n");
        EXPECT_EQ(errorOf([&] { e->run(); }), std::string("top/S: ") + b.error) << b.source;
    }
    // Two sizes for one name: the second registration is refused.
    auto twice = model(
        "model top FixedStep=1 StopTime=0\n"
        "block top/A Stimulus OutType='w' TypeBytes=2 Stored=1\nblock top/B Stimulus OutType='w' TypeBytes=4 Stored=1\n"
        "block top/T Terminator\nblock top/U Terminator\nline top/A:1 -> top/T:1\nline top/B:1 -> top/U:1\n");
    // The first block's 2 bytes stand, and the error names the block that came second.
    EXPECT_EQ(errorOf([&] { twice->run(); }), "top/B: 'w' cannot be a custom type of 4 bytes");
}

TEST_F(DataTypes, NoDataTypeAccessOutsideAModel) {
    EXPECT_EQ(ssGetDataTypeAccess(S), nullptr);
    // With the null access from above the setter must return false and not dereference it. The
    // conversion itself is never meant to run.
    EXPECT_FALSE(dtaSetConvertBetweenFcn(
        ssGetDataTypeAccess(S), "top/types", ssRegisterDataType(S, "T"),
        [](DTypeId, DTypeId, int_T, const void*, void*, const char**) -> boolean_T { return 1; }));
}

// The regions of a stored integer v are those of its infinite two's
// complement: region k = floor(v / 2^32k) mod 2^32.
uint32_t expectedRegion(const mpz_class& v, int k) {
    mpz_class q;
    // The division must round down, not toward zero. For v = -2, region 1 is floor(-2 / 2^32) =
    // -1, which reads as 0xFFFFFFFF; truncation would give 0 and lose the sign extension. The
    // second step leaves a remainder from 0 to 2^32 - 1, so the cast to 32 bits drops nothing.
    mpz_fdiv_q_2exp(q.get_mpz_t(), v.get_mpz_t(), 32 * k);
    mpz_fdiv_r_2exp(q.get_mpz_t(), q.get_mpz_t(), 32);
    return static_cast<uint32_t>(q.get_ui());
}

TEST_F(DataTypes, RegionsRoundTripAgainstGmp) {
    // Declares the block compliant before the first region call; without this the calls would
    // warn, as RegionsWarnOnceWithoutCompliance shows.
    ssFxpSetU32BitRegionCompliant(S, 1);
    gmp_randclass random(gmp_randinit_default);
    // A fixed seed makes a failing value come back on the next run.
    random.seed(2718);
    for (int isSigned = 0; isSigned < 2; ++isSigned)
        for (int w = 1; w <= 128; ++w) {
            const DTypeId id = ssRegisterDataTypeFxpBinaryPoint(S, isSigned, w, 0, 0);
            const int size = ssGetDataTypeStorageContainerSize(S, id);
            // Rounds up to whole 32-bit regions: 32 bits need 1, 33 bits need 2 and 128 bits need
            // 4.
            const int regions = (w + 31) / 32;
            const mpz_class low = isSigned ? -(mpz_class(1) << (w - 1)) : mpz_class(0);
            const mpz_class span = mpz_class(1) << w;
            // Both ends of the range, zero and the value next to the low end. For 8 signed bits
            // low is -128 and span 256, so the ends are -128 and 127. The random values below are
            // low plus 0 to span - 1 and so stay in range.
            std::vector<mpz_class> values = {low, low + span - 1, 0, low + 1};
            for (int k = 0; k < 8; ++k) values.push_back(low + random.get_z_range(span));
            for (const mpz_class& v : values) {
                SCOPED_TRACE((isSigned ? "s" : "u") + std::to_string(w) + " " + v.get_str());
                // The buffer starts with a nonzero pattern, so a byte that the setter leaves
                // unwritten shows up in the reads below.
                std::vector<unsigned char> stored(size, 0xA5);
                for (int k = 0; k < regions; ++k) ssFxpSetU32BitRegion(S, stored.data(), id, expectedRegion(v, k), k);
                // Reads two regions past the word on purpose. These must extend the value: all
                // ones for a negative number and zero otherwise.
                for (int k = 0; k < regions + 2; ++k)
                    EXPECT_EQ(ssFxpGetU32BitRegion(S, stored.data(), id, k), expectedRegion(v, k)) << "region " << k;
                // Up to 32 bits the container holds the integer itself.
                if (size == 1) {
                    EXPECT_EQ(isSigned ? mpz_class(int(int8_t(stored[0]))) : mpz_class(stored[0]), v);
                }
                if (size == 4 && w == 32) {
                    int32_t s32;
                    uint32_t u32;
                    std::memcpy(&s32, stored.data(), 4);
                    std::memcpy(&u32, stored.data(), 4);
                    EXPECT_EQ(isSigned ? mpz_class(long(s32)) : mpz_class(static_cast<unsigned long>(u32)), v);
                }
            }
            // Bits above the word written into the top region wrap the value.
            std::vector<unsigned char> stored(size, 0);
            // In the top region only the lowest w - 32 * (regions - 1) bits belong to the word.
            // For w = 33 that is one bit, so the unsigned value is 2^32. Signed, it reaches span /
            // 2 = 2^32 and becomes 2^32 - 2^33 = -2^32, whose region 1 reads as all ones and
            // region 0 as 0.
            ssFxpSetU32BitRegion(S, stored.data(), id, 0xFFFFFFFFu, regions - 1);
            mpz_class wrapped = (mpz_class(1) << (w - 32 * (regions - 1))) - 1;
            wrapped <<= 32 * (regions - 1);
            if (isSigned && wrapped >= span / 2) wrapped -= span;
            for (int k = 0; k < regions + 1; ++k)
                EXPECT_EQ(ssFxpGetU32BitRegion(S, stored.data(), id, k), expectedRegion(wrapped, k))
                    << (isSigned ? "s" : "u") << w << " region " << k;
        }
}

TEST_F(DataTypes, RegionsWarnOnceWithoutCompliance) {
    const DTypeId id = ssRegisterDataTypeFxpBinaryPoint(S, 1, 12, 4, 0);
    int16_t value = 0;
    ssFxpSetU32BitRegion(S, &value, id, 0x10, 0);
    EXPECT_EQ(ssFxpGetU32BitRegion(S, &value, id, 0), 0x10u);
    // The set and the get above both lack the compliance call, yet they must leave a single
    // warning between them.
    EXPECT_EQ(host.warnings().size(), 1u);
    // Values without a stored integer have no regions: the block errs.
    double d = 0;
    EXPECT_THROW(ssFxpGetU32BitRegion(S, &d, SS_DOUBLE, 0), std::invalid_argument);
}

TEST_F(DataTypes, WideTypesAreStoredAsTheModelSays) {
    struct Row {
        slhost::WideStorage storage;
        const char* type;
        fxpStorageContainerCategory category;
        int size;
    };
    using W = slhost::WideStorage;
    // The setting matters above 32 bits, as the last row shows: ufix32 keeps its plain 4-byte
    // container. A chunk array takes 16 bytes even for 33 bits. A single word holds up to 64 bits
    // in 8 bytes, so sfix70 falls back to three 32-bit words, 12 bytes.
    const Row rows[] = {
        {W::Multiword, "sfix33", FXP_STORAGE_MULTIWORD, 8},
        {W::Multiword, "ufix64", FXP_STORAGE_MULTIWORD, 8},
        {W::Multiword, "sfix70", FXP_STORAGE_MULTIWORD, 12},
        {W::Multiword, "ufix128", FXP_STORAGE_MULTIWORD, 16},
        {W::ChunkArray, "sfix33", FXP_STORAGE_CHUNKARRAY, 16},
        {W::ChunkArray, "ufix128", FXP_STORAGE_CHUNKARRAY, 16},
        {W::SingleWord, "sfix33", FXP_STORAGE_OTHER_SINGLE_WL, 8},
        {W::SingleWord, "ufix64", FXP_STORAGE_OTHER_SINGLE_WL, 8},
        {W::SingleWord, "sfix70", FXP_STORAGE_MULTIWORD, 12},
        {W::Multiword, "ufix32", FXP_STORAGE_UINT32, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        slhost::Options options;
        options.wideStorage = r.storage;
        auto m = model(std::string("model top FixedStep=1 StopTime=0\n"
                                   "block top/A Stimulus OutType='") +
                           r.type +
                           "' Values=0\n"
                           "block top/T Terminator\n"
                           "line top/A:1 -> top/T:1\n",
                       options);
        // Compiling is enough to settle the port's type, so the model is not run.
        m->compile();
        SimStruct* A = m->simStruct("top/A");
        const DTypeId id = ssGetOutputPortDataType(A, 0);
        EXPECT_EQ(ssGetDataTypeStorageContainCat(A, id), r.category);
        EXPECT_EQ(ssGetDataTypeStorageContainerSize(A, id), r.size);
    }
}

TEST_F(DataTypes, RegisteredIdsStartAtTheModelsBase) {
    auto m = model(
        "model top FixedStep=1 StopTime=0\noption FirstCustomTypeId=1000\n"
        "block top/T S-Function FunctionName='sltypes'\n"
        "block top/A Stimulus OutType='sfix16_En15' Values=0\n"
        "block top/R Terminator\nblock top/Q Terminator\n"
        "line top/T:1 -> top/R:1\nline top/A:1 -> top/Q:1\n");
    m->compile();
    // Custom and fixed-point types draw ids from one sequence, in the order they are registered:
    // Probe_Type of the S-function gets 1000 and sfix16_En15 gets 1001. The Terminator's input
    // registers nothing and takes its id over the line.
    EXPECT_EQ(ssGetOutputPortDataType(m->simStruct("top/T"), 0), 1000);
    EXPECT_EQ(ssGetOutputPortDataType(m->simStruct("top/A"), 0), 1001);
    EXPECT_EQ(ssGetInputPortDataType(m->simStruct("top/Q"), 0), 1001);
}

TEST_F(DataTypes, SizesOnlyMode) {
    // The mode belongs to each block, so making this second one must leave the fixture's block in
    // normal mode.
    slhost::SingleBlock sizes("top/s", {}, SS_SIMMODE_SIZES_CALL_ONLY);
    EXPECT_EQ(ssGetSimMode(sizes.simStruct()), SS_SIMMODE_SIZES_CALL_ONLY);
    EXPECT_EQ(ssGetSimMode(S), SS_SIMMODE_NORMAL);
}

}  // namespace
