/*
 * Reads a block's parameters by name from MATLAB arrays and turns them into C++ values. A name is
 * searched in the block record's list, and its position there selects the array. The boolean and
 * text readers fall back on the record's dynamic parameters, which are held as text, and throw
 * when the name is in neither place. Numeric readers check the array before reading it and
 * describe what it holds when they refuse it. Writing goes the other way, through MATLAB's
 * set_param.
 */
#include <parammap/MATLABParamMap.h>

#include <blockdossier/BlockDossier.h>
#include <blockdossier/MatlabHelpers.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

int name_index(BlockDossier const& dossier, std::string const& name)
{
    // The smaller count keeps the index valid both for the names and for num_params. With
    // duplicate names the first one wins.
    int const count = std::min(dossier.num_params, static_cast<int>(dossier.param_names.size()));
    for (int i = 0; i < count; ++i)
        if (dossier.param_names[i] == name)
            return i;
    return -1;
}

std::string text_of(mxArray const* array)
{
    // The deleter returns the buffer to MATLAB's allocator once the string has been copied out of
    // it.
    std::unique_ptr<char, decltype(&mxFree)> text(alloc_mxGetString(array), &mxFree);
    return text.get();
}

// What a parameter holds, as a refusal names it.
std::string held(mxArray const* array)
{
    // Text is tested first, so an empty text reads as "holds the text ''" and not as "is empty".
    if (mxIsChar(array))
        return "holds the text '" + text_of(array) + "'";
    if (mxGetNumberOfElements(array) == 0)
        return "is empty";
    if (mxGetNumberOfElements(array) == 1 && (mxIsNumeric(array) || mxIsLogical(array))) {
        char number[32];
        std::snprintf(number, sizeof number, "%.15g", mxGetScalar(array));
        return std::string("is ") + number;
    }
    return std::string("holds a ") + mxGetClassName(array) + " array";
}

// The first element of a parameter that must hold a number.
double first_number(ParamMap const& map, mxArray const* array, std::string const& name)
{
    // An empty array has no element for mxGetScalar to read. Larger arrays are accepted, and only
    // their first element counts.
    if (mxIsChar(array) || mxGetNumberOfElements(array) == 0 || !(mxIsNumeric(array) || mxIsLogical(array)))
        throw bad_param_value(map, name, held(array), "it must be a number");
    return mxGetScalar(array);
}

} // namespace

mxArray const* MATLABParamMap::lookup(std::string const& name) const
{
    int const index = name_index(dossier, name);
    return index < 0 ? nullptr : param_by_index(index);
}

bool MATLABParamMap::get_bool(std::string const& name) const
{
    // Only the exact text "on" is true here, whereas a dynamic parameter must say "true". An empty
    // array is false.
    if (mxArray const* value = find_param_array(name)) {
        if (mxIsChar(value))
            return text_of(value) == "on";
        // NaN is not 0, so it reads as true.
        return mxGetNumberOfElements(value) > 0 && mxGetScalar(value) != 0.0;
    }
    if (dossier.has_dynamic_param(name))
        return dossier.get_dynamic_param(name) == "true";
    throw undefined_param_exception(name);
}

double MATLABParamMap::get_double(std::string const& name) const
{
    return first_number(*this, param_array(name), name);
}

std::string MATLABParamMap::get_string(std::string const& name) const
{
    if (mxArray const* value = find_param_array(name))
        return text_of(value);
    if (dossier.has_dynamic_param(name))
        return dossier.get_dynamic_param(name);
    throw undefined_param_exception(name);
}

int MATLABParamMap::get_int(std::string const& name) const
{
    mxArray const* array = param_array(name);
    double const value = first_number(*this, array, name);
    // Truncation toward zero is defined only for values within int.
    if (!(value > INT_MIN - 1.0 && value < INT_MAX + 1.0))
        throw bad_param_value(*this, name, held(array),
                              "it must be a number from " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX));
    // The bounds were computed as doubles, so they cannot overflow: 2147483647.9 passes and
    // becomes 2147483647, and -3.7 becomes -3. NaN fails both comparisons, so the negated test
    // refused it.
    return static_cast<int>(value);
}

std::vector<double> MATLABParamMap::get_double_vector(std::string const& name) const
{
    mxArray const* value = param_array(name);
    std::size_t const n = mxGetNumberOfElements(value);
    // Tested before the class, so an empty array of another class also gives an empty vector
    // instead of an error.
    if (n == 0)
        return {};
    if (!mxIsDouble(value))
        throw bad_param_value(*this, name, held(value), "it must be an array of doubles");
    double const* data = mxGetPr(value);
    // MATLAB stores columns first: the matrix [1 2; 3 4] comes out as 1, 3, 2, 4.
    return std::vector<double>(data, data + n);
}

int MATLABParamMap::get_representation(std::string const& name) const
{
    mxArray const* value = param_array(name);
    // An array that is not text is treated as an empty string and ends at 0, as does an unlisted
    // text; neither throws.
    std::string const text = mxIsChar(value) ? text_of(value) : std::string();
    if (text == "Signed Integer")
        return 4;
    if (text == "Unsigned Integer")
        return 3;
    if (text == "Signed Fractional")
        return 5;
    return 0;
}

int MATLABParamMap::num_inputs() const { return dossier.num_inputs; }
int MATLABParamMap::num_outputs() const { return dossier.num_outputs; }
std::string MATLABParamMap::block_name() const { return dossier.name; }

void set_block_param(BlockDossier const& dossier, std::string const& name, std::string const& text)
{
    // An unknown name is refused before any MATLAB array is created.
    if (name_index(dossier, name) < 0)
        throw undefined_param_exception(name);
    // The destructor frees the three arrays even when the call below throws. Their order is the
    // one set_param expects: block, parameter name, value.
    struct Strings {
        mxArray* args[3];
        ~Strings()
        {
            for (mxArray* a : args)
                mxDestroyArray(a);
        }
    } strings{{mxCreateString(dossier.name.c_str()), mxCreateString(name.c_str()), mxCreateString(text.c_str())}};
    call_matlab_trapped(0, nullptr, 3, strings.args, "set_param");
}
