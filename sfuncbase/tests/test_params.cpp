// Block parameters read through get_param and the base workspace, on a
// block of a model the harness compiled.
#include "compiled_fixture.h"

#include <sfuncbase/params.h>

#include <unitcore/messages.h>

#include <mexhost/model.hpp>
#include <mexhost/scope.hpp>

#include <testsupport/tempdir.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <tuple>

namespace {

// Reads the parameters of one block through the getters and checks the value or the error key each
// gives. The block's parameters are texts chosen to separate the readers: some are valid only as a
// prefix, some only once evaluated, and some name variables that the two base lines put in the
// workspace. The fixture opens this model for each test and keeps the block's path as an mxArray,
// since part of the getters take that and part a plain string. Arrays come back in column order,
// which the expected lists follow. The last test stands apart and needs no model: it looks up
// files through the environment.
const char* const kModel =
    "model top FixedStep=1\n"
    "option RunMode='compile'\n"
    "base init_data = [1 2 3]\n"
    "base coef = fi([1.5 -2; 0.25 3], 1, 8, 2)\n"
    "block top/B SubSystem flagOn='on' flagCap='On' flagSpace='on ' flagOff='off' "
    "n='12abc' neg=' -3' big='99999999999' word='abc' empty='' "
    "expr='2*3+1' half='2.5' huge='1e12' vec='[1 2 3]' mat='[1 2; 3 4]' dataName='init_data' unknownName='nosuch' "
    "text='''hello''' cells='{1,2}' cx='[1+2i 3]' fix='coef' "
    "opts='wordGrowth = 3; other=1' badopt='wordGrowth=x' otheropt='a=1;b=2'\n";

class Params : public CompiledModelTest {
protected:
    void SetUp() override {
        open(kModel);
        mPath.reset(mxCreateString("top/B"));
    }
    // The path array is freed before the base class takes its own state down, and the base must
    // still be called because this override hides it.
    void TearDown() override {
        mPath.reset();
        CompiledModelTest::TearDown();
    }

    // Lends the pointer; mPath stays the owner, so it is valid until TearDown.
    const mxArray* path() const { return mPath.get(); }

    mexhost::ArrayPtr mPath;
};

// Not found means there is no such block or parameter; invalid means the parameter exists but its
// value cannot be read as asked.
const char* const kNotFound = "BLOCK_PARAMETER_NOT_FOUND";
const char* const kInvalid = "BLOCK_PARAMETER_INVALID";

TEST_F(Params, TextsAndFlags) {
    EXPECT_EQ(getStringParam(path(), "word"), "abc");
    EXPECT_EQ(getStringParamFromPath("top/B", "empty"), "");
    EXPECT_EQ(getStringParamDefault(path(), "word", "x"), "abc");
    // The default stands in for a parameter that is absent; the line before shows that an existing
    // value wins over it.
    EXPECT_EQ(getStringParamDefault(path(), "absent", "fallback"), "fallback");
    EXPECT_EQ(errorKey([&] { getStringParam(path(), "absent"); }), kNotFound);
    // A missing block gives the same key as a missing parameter of an existing block.
    EXPECT_EQ(errorKey([&] { getStringParamFromPath("top/Nothing", "word"); }), kNotFound);
    // Only the exact text "on" is on.
    const std::pair<const char*, bool> flags[] = {
        {"flagOn", true}, {"flagCap", false}, {"flagSpace", false}, {"flagOff", false}, {"empty", false}};
    for (const auto& [name, on] : flags) {
        EXPECT_EQ(getBoolParamNoEval(path(), name), on) << name;
        EXPECT_EQ(getBoolParamFromPath("top/B", name), on) << name;
    }
    // An absent flag is an error, whereas an empty text in the table above simply reads as off.
    EXPECT_EQ(errorKey([&] { getBoolParamNoEval(path(), "absent"); }), kNotFound);
}

TEST_F(Params, NumbersWithAndWithoutEvaluation) {
    // An empty optional means that the reader must fail with the invalid key, so each row states
    // an outcome for the three readers.
    struct Case {
        const char* name;
        // Reads the integer at the start of the raw text and ignores the rest: '12abc' gives 12,
        // '2*3+1' gives 2 and '1e12' gives 1. No leading digits, or a number too big for int, is
        // an error.
        std::optional<int> noEval;     // getIntParamNoEval
        // Evaluates the text first, then needs a scalar that fits an int: '2*3+1' gives 7, '2.5'
        // loses its fraction and gives 2, and 1e12 is refused.
        std::optional<int> evaluated;  // getIntParam
        // Evaluates too but has no int range to keep to, so big and huge succeed here while
        // '12abc' fails as an expression.
        std::optional<double> number;  // getDoubleParam
    };
    const Case cases[] = {
        {"n", 12, std::nullopt, std::nullopt},
        {"neg", -3, -3, -3.0},
        {"big", std::nullopt, std::nullopt, 99999999999.0},
        {"word", std::nullopt, std::nullopt, std::nullopt},
        {"empty", std::nullopt, std::nullopt, std::nullopt},
        {"expr", 2, 7, 7.0},
        {"half", 2, 2, 2.5},
        {"huge", 1, std::nullopt, 1e12},
        {"vec", std::nullopt, std::nullopt, std::nullopt},
        {"text", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.noEval)
            EXPECT_EQ(getIntParamNoEval(path(), c.name), *c.noEval);
        else
            EXPECT_EQ(errorKey([&] { getIntParamNoEval(path(), c.name); }), kInvalid);
        // The reader that takes the path array and the one that takes a string must agree.
        if (c.evaluated) {
            EXPECT_EQ(getIntParam(path(), c.name), *c.evaluated);
            EXPECT_EQ(getIntParamFromPath("top/B", c.name), *c.evaluated);
        } else {
            EXPECT_EQ(errorKey([&] { getIntParam(path(), c.name); }), kInvalid);
        }
        if (c.number) {
            EXPECT_EQ(getDoubleParam(path(), c.name), *c.number);
            EXPECT_EQ(getDoubleParamFromBase(path(), c.name), *c.number);
            EXPECT_EQ(getDoubleParamFromPath("top/B", c.name), *c.number);
        } else {
            EXPECT_EQ(errorKey([&] { getDoubleParam(path(), c.name); }), kInvalid);
        }
    }
    EXPECT_EQ(errorKey([&] { getIntParam(path(), "absent"); }), kNotFound);
}

TEST_F(Params, ArraysAndWorkspaceValues) {
    EXPECT_EQ(getArrayParam(path(), "vec"), (std::vector<double>{1, 2, 3}));
    std::vector<std::size_t> dims;
    // [1 2; 3 4] is stored column by column, hence 1, 3, 2, 4. The sizes come back through dims.
    EXPECT_EQ(getArrayAndDimsParamFromPath("top/B", "mat", dims), (std::vector<double>{1, 3, 2, 4}));
    EXPECT_EQ(dims, (std::vector<std::size_t>{2, 2}));
    // The text is the name of a workspace variable, so evaluating it gives the contents of
    // init_data.
    EXPECT_EQ(getArrayParam(path(), "dataName"), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(errorKey([&] { getArrayParam(path(), "cells"); }), kInvalid);
    EXPECT_EQ(errorKey([&] { getArrayParam(path(), "unknownName"); }), kInvalid);

    mexhost::ArrayPtr resolved = resolveBeyondChar("top/B", "dataName");
    ASSERT_TRUE(resolved);
    // Three is the size of the vector init_data; had the text itself come back, its nine
    // characters would be counted.
    EXPECT_EQ(mxGetNumberOfElements(resolved.get()), 3u);
    EXPECT_EQ(errorKey([&] { resolveBeyondChar("top/B", "unknownName"); }), kInvalid);

    // The last argument chooses between the raw text and its evaluated value.
    mexhost::ArrayPtr raw = getParam(path(), "expr", false);
    ASSERT_TRUE(raw && mxIsChar(raw.get()));
    mexhost::ArrayPtr value = getParam(path(), "expr", true);
    ASSERT_TRUE(value && mxIsDouble(value.get()));
    EXPECT_EQ(mxGetScalar(value.get()), 7.0);
    // getParam reports a missing parameter, or one that does not evaluate, by an empty pointer
    // where the typed getters raise an error. Its callers have to test the result.
    EXPECT_FALSE(getParam(path(), "absent", false));
    EXPECT_FALSE(getParam(path(), "unknownName", true));
}

TEST_F(Params, OptionTexts) {
    // The option list is split at semicolons, and spaces around the equals sign do no harm.
    EXPECT_EQ(getScalarOptionParamFromPath("top/B", "opts", "wordGrowth", 0), 3);
    EXPECT_EQ(getScalarOptionParamFromPath("top/B", "opts", "other", 0), 1);
    // The default serves in three cases: the option is not in the list, the parameter is absent,
    // or its text is empty.
    EXPECT_EQ(getScalarOptionParamFromPath("top/B", "otheropt", "wordGrowth", 5), 5);
    EXPECT_EQ(getScalarOptionParamFromPath("top/B", "absent", "wordGrowth", 4), 4);
    EXPECT_EQ(getScalarOptionParamFromPath("top/B", "empty", "wordGrowth", 2), 2);
    // An option that is present but not a number is an error and does not fall back to the
    // default.
    EXPECT_EQ(errorKey([&] { getScalarOptionParamFromPath("top/B", "badopt", "wordGrowth", 0); }), kInvalid);
}

TEST_F(Params, MatricesOfNumbersAndFixedPointValues) {
    MatrixParam m;
    // The resolved array is a temporary freed at the end of this statement, so the values read
    // below have to be the matrix's own copy. A return of 0 means success.
    ASSERT_EQ(m.initializeFromArray(resolveBeyondChar("top/B", "mat").get()), 0);
    EXPECT_EQ(m.rows(), 2u);
    EXPECT_EQ(m.cols(), 2u);
    EXPECT_FALSE(m.isComplex());
    EXPECT_EQ(m.realData(), (std::vector<double>{1, 3, 2, 4}));
    // Element 1 in column order is 3, and 3 times 2^2 is 12.
    EXPECT_EQ(m.getFixedPoint(1, false, 2), 12);
    // The second argument picks the imaginary part, which reads as 0 in a real matrix.
    EXPECT_EQ(m.getFixedPoint(1, true, 2), 0);

    // The same object is filled again, so each initialization must replace what the last one left,
    // including the complex flag.
    ASSERT_EQ(m.initializeFromArray(resolveBeyondChar("top/B", "cx").get()), 0);
    EXPECT_TRUE(m.isComplex());
    EXPECT_EQ(m.realData(), (std::vector<double>{1, 3}));
    EXPECT_EQ(m.imagData(), (std::vector<double>{2, 0}));

    // fi([1.5 -2; 0.25 3], signed, 8 bits, 2 fraction bits): stored 6 -8; 1 12.
    ASSERT_EQ(m.initializeFromArray(resolveBeyondChar("top/B", "fix").get()), 0);
    EXPECT_TRUE(m.isFixedPoint());
    // realData gives the real-world values, 1.5 and not the stored 6, again column by column.
    EXPECT_EQ(m.realData(), (std::vector<double>{1.5, 0.25, -2, 3}));
    const std::tuple<std::size_t, int, std::int64_t> fixed[] = {
        {0, 2, 6}, {1, 2, 1}, {2, 2, -8}, {3, 2, 12}, {0, 5, 48}, {2, 0, -2}, {1, 0, 0}, {2, -1, -1}, {0, 0, 1}};
    // Each value is scaled by 2^fraction: 1.5 at 5 is 48 and -2 at -1 is -1. Bits that do not fit
    // are dropped, so 0.25 at 0 gives 0 and 1.5 at 0 gives 1.
    for (const auto& [k, fraction, stored] : fixed)
        EXPECT_EQ(m.getFixedPoint(k, false, fraction), stored) << k << " at " << fraction;

    for (const char* notNumbers : {"text", "cells"})
        EXPECT_LT(m.initializeFromArray(resolveBeyondChar("top/B", notNumbers).get()), 0) << notNumbers;
    EXPECT_LT(m.initializeFromArray(nullptr), 0);
    // The matrix held four values before the failures; a failed initialization leaves it empty and
    // does not keep the old contents.
    EXPECT_EQ(m.count(), 0u);
}

}  // namespace

TEST(Files, WorkingDirectoryAndInstallation) {
    testsupport::TempDir dir(true);
    EXPECT_EQ(std::filesystem::path(findCWD()), std::filesystem::current_path());
    const std::string root = dir.file("install_root");
    std::filesystem::create_directories(root + "/lib");
    std::filesystem::create_directories(root + "/help");
    for (const char* file : {"/lib/tool.mexa64", "/help/tool_help.html", "/top.txt"})
        testsupport::writeFile(root + file, "");
    setenv("FENBA_INSTALL_ROOT", root.c_str(), 1);
    // A bare name is looked for in lib, in help and in the root itself. The refused names below
    // include lib, which exists but is a directory, and lib/tool.mexa64, which is a real file but
    // not a bare name.
    EXPECT_EQ(findInstall("tool.mexa64"), root + "/lib/tool.mexa64");
    EXPECT_EQ(findInstall("tool_help.html"), root + "/help/tool_help.html");
    EXPECT_EQ(findInstall("top.txt"), root + "/top.txt");
    // Only bare names inside the root.
    for (const char* name : {"missing", "", ".", "..", "lib", "../install_root/top.txt", "lib/tool.mexa64"})
        EXPECT_EQ(findInstall(name), "") << name;
    // Keeps the setting from reaching other tests in the process, and shows that without a root
    // nothing is found.
    unsetenv("FENBA_INSTALL_ROOT");
    EXPECT_EQ(findInstall("top.txt"), "");
}
