// Parameter maps over MATLAB arrays: name lookup, typed reads, the fallback
// to dynamic parameters, and writing a parameter through set_param.
#include <parammap/MATLABParamMap.h>

#include <blockdossier/MatlabHelpers.h>

#include "FakePeer.h"

#include "mexhost/host.hpp"
#include "mexhost/scope.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

mexhost::ArrayPtr text(char const* t) { return mexhost::ArrayPtr(mxCreateString(t)); }

// The values fill the matrix in column order, so {1, 2, 3, 4} in a 2 by 2 matrix puts 1 and 2 in
// the first column. The copy has no bound of its own: the caller must pass no more than rows *
// cols values. A 0 by 0 matrix takes an empty list.
mexhost::ArrayPtr numbers(std::size_t rows, std::size_t cols, std::vector<double> const& values)
{
    mxArray* a = mxCreateDoubleMatrix(rows, cols, mxREAL);
    std::copy(values.begin(), values.end(), mxGetPr(a));
    return mexhost::ArrayPtr(a);
}

mexhost::ArrayPtr number(double v) { return numbers(1, 1, {v}); }

// The dialog parameters as an S-function would see them.
class ArrayParamMap : public MATLABParamMap {
public:
    // Keeps bare pointers, not the ArrayPtr objects, so the caller's vector must hold its arrays
    // for as long as the map reads them. A test that replaces an array builds another map to read
    // the new one.
    ArrayParamMap(BlockDossier& d, std::vector<mexhost::ArrayPtr> const& values) : MATLABParamMap(d)
    {
        for (auto const& v : values)
            params.push_back(v.get());
    }
    mxArray const* param_by_index(int i) const override
    {
        // An index at or past the number of arrays gives nullptr instead of reading beyond the
        // vector: with three arrays, index 3 has none.
        return i < static_cast<int>(params.size()) ? params[i] : nullptr;
    }
    // Differs from find_param_array in how a name without an array ends: this one throws, the
    // other hands the null pointer from lookup to its caller.
    mxArray const* param_array(std::string const& name) const override
    {
        if (mxArray const* a = lookup(name))
            return a;
        throw undefined_param_exception(name);
    }
    mxArray const* find_param_array(std::string const& name) const override { return lookup(name); }
    // Defined below the class because its body needs BlockParams to be complete. The object comes
    // from new and belongs to the caller.
    MutableParamMap* make_mutable() const override;

private:
    std::vector<mxArray const*> params;
};

// Refers to the dossier and not to the map that made it, so it may outlive the map but not the
// dossier.
class BlockParams : public MutableParamMap {
public:
    explicit BlockParams(BlockDossier const& d_) : d(d_) {}
    void set(std::string const& name, std::string const& value) override { set_block_param(d, name, value); }

private:
    BlockDossier const& d;
};

MutableParamMap* ArrayParamMap::make_mutable() const { return new BlockParams(dossier); }

class ParamMaps : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, not of this list: host, peer,
    // dossier, values. The dossier can therefore take the peer's address here, while the link back
    // from peer to dossier has to wait for the body.
    ParamMaps() : dossier("top/block", &peer)
    {
        peer.dossier = &dossier;
        // A name and its array are tied by position alone: the thirteen names here match the
        // thirteen push_back calls below, so "ratio" at index 2 is the 2.9. An entry added to one
        // list needs its partner at the same place in the other.
        peer.parameter_names = {"flag",  "vector", "ratio",    "count",   "mode",   "repr", "flag",
                                "empty", "nan",    "negative", "text_on", "matrix", "huge"};
        // The 3 and the 2 are what num_inputs and num_outputs are expected to return later. The
        // parameter count is taken from the names, so these must be filled in first.
        dossier.setup(static_cast<int>(peer.parameter_names.size()), 3, 2, 0, false);
        dossier.initialise_param_names();
        values.push_back(text("on"));
        values.push_back(numbers(1, 2, {0, 1}));
        values.push_back(number(2.9));
        values.push_back(number(-2.9));
        values.push_back(text("On"));
        values.push_back(text("Signed Integer"));
        values.push_back(text("off")); // a second "flag": the first one counts
        values.push_back(numbers(0, 0, {}));
        values.push_back(number(std::nan("")));
        values.push_back(number(-7.5));
        values.push_back(text("on "));
        values.push_back(numbers(2, 2, {1, 2, 3, 4}));
        values.push_back(number(1e12));
    }

    mexhost::Host host;
    FakePeer peer;
    BlockDossier dossier;
    // Declared after host, so the arrays are destroyed before it.
    std::vector<mexhost::ArrayPtr> values;
};

} // namespace

TEST_F(ParamMaps, BooleansFromTextAndNumbers)
{
    ArrayParamMap map(dossier, values);
    EXPECT_TRUE(map.get_bool("flag"));
    EXPECT_FALSE(map.get_bool("mode")); // "On": letter case counts
    EXPECT_FALSE(map.get_bool("text_on")); // "on ": trailing blank counts
    EXPECT_FALSE(map.get_bool("vector")); // [0 1]: the first element only
    // NaN compares unequal to zero, so it counts as true like any nonzero number.
    EXPECT_TRUE(map.get_bool("nan"));
    EXPECT_TRUE(map.get_bool("ratio"));
    EXPECT_FALSE(map.get_bool("empty"));
}

TEST_F(ParamMaps, NumbersAndVectors)
{
    ArrayParamMap map(dossier, values);
    EXPECT_EQ(map.get_double("ratio"), 2.9);
    // Conversion cuts towards zero: 2.9 gives 2, and -2.9 gives -2 where rounding down would give
    // -3.
    EXPECT_EQ(map.get_int("ratio"), 2);
    EXPECT_EQ(map.get_int("count"), -2);
    EXPECT_EQ(map.get_int("negative"), -7);
    EXPECT_EQ(map.get_double_vector("matrix"), (std::vector<double>{1, 2, 3, 4})); // column by column
    EXPECT_EQ(map.get_double_vector("vector"), (std::vector<double>{0, 1}));
    EXPECT_TRUE(map.get_double_vector("empty").empty());
    // A parameter without a number, or one no int holds, is the user's to
    // mend: the block, the parameter, what it holds and what it must be.
    std::string const block = "Block 'top/block': parameter ";
    std::string const ints = "; it must be a number from -2147483648 to 2147483647.";
    // Each read is stored as a function so that the loop below can run it inside its own try
    // block. 1e12 lies above 2147483647 and must be refused, not converted, and the message shows
    // it in full digits instead of as 1e+12.
    std::pair<std::function<void()>, std::string> const refused[] = {
        {[&] { map.get_double("empty"); }, block + "'empty' is empty; it must be a number."},
        {[&] { map.get_int("flag"); }, block + "'flag' holds the text 'on'; it must be a number."},
        {[&] { map.get_int("huge"); }, block + "'huge' is 1000000000000" + ints},
        {[&] { map.get_int("nan"); }, block + "'nan' is nan" + ints},
        {[&] { map.get_double_vector("flag"); }, block + "'flag' holds the text 'on'; it must be an array of doubles."},
    };
    for (auto const& [read, message] : refused) {
        try {
            read();
            // Reached when the read did not throw. The failure is recorded without ending the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << message;
        } catch (bad_param_value const& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

TEST_F(ParamMaps, TextsAndRepresentations)
{
    ArrayParamMap map(dossier, values);
    EXPECT_EQ(map.get_string("text_on"), "on ");
    EXPECT_EQ(map.get_string("ratio"), "1"); // a number reads as "1"
    EXPECT_EQ(map.get_representation("repr"), 4);
    // Replacing the array can free the one that map still points to, so "repr" is read through a
    // fresh map from here on, and map is asked only for entries that were left alone.
    values[5] = text("Unsigned Integer");
    EXPECT_EQ(ArrayParamMap(dossier, values).get_representation("repr"), 3);
    values[5] = text("Signed Fractional");
    EXPECT_EQ(ArrayParamMap(dossier, values).get_representation("repr"), 5);
    values[5] = text("signed integer");
    // A text that matches no known representation, here through letter case alone, gives 0 and no
    // exception; so does a number.
    EXPECT_EQ(ArrayParamMap(dossier, values).get_representation("repr"), 0);
    EXPECT_EQ(map.get_representation("ratio"), 0);
    EXPECT_EQ(map.num_inputs(), 3);
    EXPECT_EQ(map.num_outputs(), 2);
    EXPECT_EQ(map.block_name(), "top/block");
}

TEST_F(ParamMaps, DynamicParametersStandInForBooleansAndTextsOnly)
{
    // "flag" stands in both places with opposite values, which lets the test tell which source is
    // asked first.
    peer.dynamic = {{"dyn_flag", "true"}, {"dyn_text", "Hello World"}, {"flag", "false"}};
    ArrayParamMap map(dossier, values);
    EXPECT_TRUE(map.get_bool("dyn_flag"));
    EXPECT_EQ(map.get_string("dyn_text"), "Hello World");
    EXPECT_FALSE(map.get_bool("dyn_text"));
    EXPECT_TRUE(map.get_bool("flag")); // the dialog parameter wins
    // These typed reads do not fall back: the name exists as a dynamic parameter, yet they report
    // it as undefined.
    EXPECT_THROW(map.get_int("dyn_flag"), undefined_param_exception);
    EXPECT_THROW(map.get_double("dyn_flag"), undefined_param_exception);
    EXPECT_THROW(map.get_double_vector("dyn_flag"), undefined_param_exception);
    EXPECT_THROW(map.get_representation("dyn_flag"), undefined_param_exception);
    try {
        map.get_string("absent");
        ADD_FAILURE();
    } catch (undefined_param_exception const& e) {
        EXPECT_STREQ(e.what(), "Internal error: parameter 'absent' does not exist");
    }
    EXPECT_THROW(map.get_bool("absent"), undefined_param_exception);
}

TEST_F(ParamMaps, NamesAreWholeAndWithinTheParameterCount)
{
    ArrayParamMap map(dossier, values);
    EXPECT_THROW(map.get_double("rat"), undefined_param_exception); // a prefix is no match
    EXPECT_THROW(map.get_double("ratio2"), undefined_param_exception); // nor a longer name
    EXPECT_THROW(map.get_double("Ratio"), undefined_param_exception);
    // Fewer dialog parameters than names: the names past them are missing.
    values.resize(3);
    // Three arrays remain for thirteen names, so "ratio" at index 2 is the last with a value and
    // "count" at index 3 has a name but no array.
    ArrayParamMap shorter(dossier, values);
    EXPECT_THROW(shorter.get_double("count"), undefined_param_exception);
}

TEST_F(ParamMaps, MutableMapWritesThroughSetParam)
{
    std::vector<std::string> calls;
    host.registerFunction("set_param", [&calls](int, mexhost::Args const& args) {
        std::string line;
        for (mxArray const* a : args) {
            // The text is a buffer to be released with mxFree, hence the deleter; plain delete
            // would not match its allocation.
            std::unique_ptr<char, decltype(&mxFree)> t(alloc_mxGetString(a), &mxFree);
            line += std::string(t.get()) + "|";
        }
        calls.push_back(line);
        return mexhost::Results();
    });
    ArrayParamMap map(dossier, values);
    std::unique_ptr<MutableParamMap> writable(map.make_mutable());
    // Quotes, a parenthesis and a semicolon must reach set_param as one unchanged argument; pasted
    // into a command string, they would end the literal and run disp.
    writable->set("ratio", "it's 3'; disp('x')");
    EXPECT_EQ(calls, (std::vector<std::string>{"top/block|ratio|it's 3'; disp('x')|"}));
    EXPECT_THROW(writable->set("absent", "1"), undefined_param_exception);
    EXPECT_EQ(calls.size(), 1u); // MATLAB was not called

    // MATLAB's refusal is not reported.
    host.registerFunction(
        "set_param", [](int, mexhost::Args const&) -> mexhost::Results { throw mexhost::MatlabError("cannot set"); });
    {
        // The refusal is tried twice, inside a call scope and then outside one, and set must
        // swallow the error both times.
        mexhost::CallScope scope;
        EXPECT_NO_THROW(writable->set("ratio", "2"));
    }
    EXPECT_NO_THROW(writable->set("ratio", "2"));
}
