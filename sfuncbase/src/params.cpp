// Block parameters through get_param and the base workspace.
#include "sfuncbase/params.h"

#include "mex.h"

#include <unitcore/helpers.h>
#include <unitcore/messages.h>

#include <unistd.h>

#include <sys/stat.h>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

std::string textOf(const mxArray* array) {
    std::unique_ptr<char, decltype(&mxFree)> text(array && mxIsChar(array) ? mxArrayToString(array) : nullptr, &mxFree);
    return text ? std::string(text.get()) : std::string();
}

std::string numberText(double v) {
    char text[32];
    if (std::trunc(v) == v && std::fabs(v) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", v);
        return text;
    }
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        if (std::strtod(text, nullptr) == v || v != v) break;
    }
    return text;
}

namespace {

// A MATLAB function with one result; empty when it fails.
mexhost::ArrayPtr callOne(const char* function, std::vector<mexhost::ArrayPtr> args) {
    std::vector<mxArray*> in;
    for (mexhost::ArrayPtr& a : args) in.push_back(a.get());
    mxArray* out[1] = {nullptr};
    mexhost::ArrayPtr failure(mexCallMATLABWithTrap(1, out, static_cast<int>(in.size()), in.data(), function));
    if (failure) return {};
    return mexhost::ArrayPtr(out[0]);
}

mexhost::ArrayPtr text(const std::string& s) { return mexhost::ArrayPtr(mxCreateString(s.c_str())); }

mexhost::ArrayPtr getText(const std::string& path, const std::string& name) {
    std::vector<mexhost::ArrayPtr> args;
    args.push_back(text(path));
    args.push_back(text(name));
    return callOne("get_param", std::move(args));
}

mexhost::ArrayPtr evaluate(const std::string& expression) {
    std::vector<mexhost::ArrayPtr> args;
    args.push_back(text("base"));
    args.push_back(text(expression));
    return callOne("evalin", std::move(args));
}

[[noreturn]] void notFound(const std::string& path, const std::string& name) {
    FENBA_showErrorMessage("BLOCK_PARAMETER_NOT_FOUND", {{"block", path}, {"parameter", name}});
}

[[noreturn]] void invalid(const std::string& path, const std::string& name, const std::string& value) {
    FENBA_showErrorMessage("BLOCK_PARAMETER_INVALID", {{"block", path}, {"parameter", name}, {"value", value}});
}

std::string requireText(const std::string& path, const std::string& name) {
    mexhost::ArrayPtr value = getText(path, name);
    if (!value) notFound(path, name);
    if (!mxIsChar(value.get())) invalid(path, name, "");
    return textOf(value.get());
}

// The value of the parameter's text, which must evaluate.
mexhost::ArrayPtr requireValue(const std::string& path, const std::string& name) {
    const std::string expression = requireText(path, name);
    mexhost::ArrayPtr value = evaluate(expression);
    if (!value) invalid(path, name, expression);
    return value;
}

bool isNumbers(const mxArray* a) { return mxIsNumeric(a) || mxIsLogical(a); }

// Element k of a numeric or logical array as a double.
double element(const mxArray* a, std::size_t k) {
    if (mxIsLogical(a)) return mxGetLogicals(a)[k] ? 1.0 : 0.0;
    const void* data = mxGetData(a);
    switch (mxGetClassID(a)) {
        case mxDOUBLE_CLASS:
            return static_cast<const double*>(data)[k];
        case mxSINGLE_CLASS:
            return static_cast<const float*>(data)[k];
        case mxINT8_CLASS:
            return static_cast<const std::int8_t*>(data)[k];
        case mxUINT8_CLASS:
            return static_cast<const std::uint8_t*>(data)[k];
        case mxINT16_CLASS:
            return static_cast<const std::int16_t*>(data)[k];
        case mxUINT16_CLASS:
            return static_cast<const std::uint16_t*>(data)[k];
        case mxINT32_CLASS:
            return static_cast<const std::int32_t*>(data)[k];
        case mxUINT32_CLASS:
            return static_cast<const std::uint32_t*>(data)[k];
        case mxINT64_CLASS:
            return static_cast<double>(static_cast<const std::int64_t*>(data)[k]);
        case mxUINT64_CLASS:
            return static_cast<double>(static_cast<const std::uint64_t*>(data)[k]);
        default:
            return 0.0;
    }
}

double imagElement(const mxArray* a, std::size_t k) {
    if (!mxIsComplex(a)) return 0.0;
    const void* data = mxGetImagData(a);
    switch (mxGetClassID(a)) {
        case mxDOUBLE_CLASS:
            return static_cast<const double*>(data)[k];
        case mxSINGLE_CLASS:
            return static_cast<const float*>(data)[k];
        default:
            return 0.0;  // complex integers are read by their real parts
    }
}

std::vector<double> numbers(const mxArray* a) {
    std::vector<double> out(mxGetNumberOfElements(a));
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = element(a, k);
    return out;
}

double scalarOf(const std::string& path, const std::string& name) {
    mexhost::ArrayPtr value = requireValue(path, name);
    if (!isNumbers(value.get()) || mxGetNumberOfElements(value.get()) != 1)
        invalid(path, name, requireText(path, name));
    return element(value.get(), 0);
}

int intOf(const std::string& path, const std::string& name) {
    const double v = std::trunc(scalarOf(path, name));
    if (!(v >= INT_MIN && v <= INT_MAX)) invalid(path, name, requireText(path, name));
    return static_cast<int>(v);
}

// A decimal integer at the start of the text (after blanks), as strtol
// reads it; false when there are no digits or the number exceeds 32 bits.
bool leadingInt(const std::string& s, int& out) {
    const char* begin = s.c_str();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

std::string trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string valueText(const mxArray* array) {
    if (!array) return "[]";
    if (mxIsChar(array)) return textOf(array);
    if (!isNumbers(array) || mxIsComplex(array)) return std::string("[") + mxGetClassName(array) + "]";
    std::string text;
    for (std::size_t k = 0; k < mxGetNumberOfElements(array); ++k)
        text += (k ? " " : "") + numberText(element(array, k));
    return text;
}

std::string givenText(const mxArray* array) {
    if (array && mxIsChar(array)) return "'" + textOf(array) + "'";
    if (!array || mxIsEmpty(array)) return "[]";
    return valueText(array);
}

namespace {

FENBAException::Params refusalParams(const std::string& block, const std::string& parameter, const std::string& value,
                                     const std::string& allowed) {
    return {{"block", block}, {"parameter", parameter}, {"value", value}, {"allowed", allowed}};
}

}  // namespace

void refuseParameter(const std::string& block, const std::string& parameter, const std::string& value,
                     const std::string& allowed) {
    FENBA_showErrorMessage("PARAMETER_NOT_ALLOWED", refusalParams(block, parameter, value, allowed));
}

std::string parameterRefusal(const std::string& block, const std::string& parameter, const std::string& value,
                             const std::string& allowed) {
    return FENBAException("PARAMETER_NOT_ALLOWED", refusalParams(block, parameter, value, allowed)).getMessage();
}

int choiceOf(const std::string& block, const std::string& parameter, const std::string& value,
             std::initializer_list<const char*> choices) {
    int k = 0;
    std::string listed;
    for (const char* choice : choices) {
        if (caseInsensitiveEquals(value, choice)) return k;
        listed += std::string(k == 0 ? "" : k + 1 == static_cast<int>(choices.size()) ? " or " : ", ") + choice;
        ++k;
    }
    FENBA_showErrorMessage("PARAMETER_NOT_A_CHOICE",
                           {{"block", block}, {"parameter", parameter}, {"value", value}, {"choices", listed}});
}

// ------------------------------------------------------------ getters

mexhost::ArrayPtr getParamFromPath(const std::string& path, const std::string& name) { return getText(path, name); }

mexhost::ArrayPtr getParam(const mxArray* params, const std::string& name, bool eval) {
    mexhost::ArrayPtr value = getText(textOf(params), name);
    if (!eval || !value) return value;
    return evaluate(textOf(value.get()));
}

std::string getStringParamFromPath(const std::string& path, const std::string& name) { return requireText(path, name); }

std::string getStringParam(const mxArray* params, const std::string& name) { return requireText(textOf(params), name); }

std::string getStringParamDefault(const mxArray* params, const std::string& name, const std::string& fallback) {
    mexhost::ArrayPtr value = getText(textOf(params), name);
    return value && mxIsChar(value.get()) ? textOf(value.get()) : fallback;
}

double getDoubleParamFromPath(const std::string& path, const std::string& name) { return scalarOf(path, name); }
double getDoubleParam(const mxArray* params, const std::string& name) { return scalarOf(textOf(params), name); }
double getDoubleParamFromBase(const mxArray* params, const std::string& name) { return scalarOf(textOf(params), name); }

int getIntParamFromPath(const std::string& path, const std::string& name) { return intOf(path, name); }
int getIntParam(const mxArray* params, const std::string& name) { return intOf(textOf(params), name); }

int getIntParamNoEval(const mxArray* params, const std::string& name) {
    const std::string path = textOf(params);
    const std::string t = requireText(path, name);
    int v = 0;
    if (!leadingInt(t, v)) invalid(path, name, t);
    return v;
}

bool getBoolParamFromPath(const std::string& path, const std::string& name) { return requireText(path, name) == "on"; }

bool getBoolParamNoEval(const mxArray* params, const std::string& name) {
    return getBoolParamFromPath(textOf(params), name);
}

std::vector<double> getArrayAndDimsParamFromPath(const std::string& path, const std::string& name,
                                                 std::vector<std::size_t>& dims) {
    mexhost::ArrayPtr value = requireValue(path, name);
    if (!isNumbers(value.get())) invalid(path, name, requireText(path, name));
    const mwSize* d = mxGetDimensions(value.get());
    dims.assign(d, d + mxGetNumberOfDimensions(value.get()));
    return numbers(value.get());
}

std::vector<double> getArrayParam(const mxArray* params, const std::string& name) {
    std::vector<std::size_t> dims;
    return getArrayAndDimsParamFromPath(textOf(params), name, dims);
}

int getScalarOptionParamFromPath(const std::string& path, const std::string& name, const std::string& key,
                                 int fallback) {
    mexhost::ArrayPtr value = getText(path, name);
    if (!value) return fallback;
    const std::string options = textOf(value.get());
    for (std::size_t at = 0; at < options.size();) {
        std::size_t end = options.find(';', at);
        if (end == std::string::npos) end = options.size();
        const std::string item = options.substr(at, end - at);
        at = end + 1;
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos || trimmed(item.substr(0, eq)) != key) continue;
        const std::string number = trimmed(item.substr(eq + 1));
        int v = 0;
        std::size_t used = 0;
        try {
            v = std::stoi(number, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != number.size()) invalid(path, name, options);
        return v;
    }
    return fallback;
}

mexhost::ArrayPtr resolveBeyondChar(const std::string& path, const std::string& name) {
    return requireValue(path, name);
}

// ------------------------------------------------------------ matrices

std::size_t MatrixParam::cols() const {
    std::size_t n = mDims.size() > 1 ? 1 : 0;
    for (std::size_t k = 1; k < mDims.size(); ++k) n *= mDims[k];
    return n;
}

int MatrixParam::initializeFromArray(const mxArray* value) {
    *this = MatrixParam();
    if (!value) return -1;
    const bool fi = mxGetClassID(value) == mxOBJECT_CLASS && mxIsClass(value, "embedded.fi");
    if (!fi && !isNumbers(value)) return -1;
    const mwSize* d = mxGetDimensions(value);
    mDims.assign(d, d + mxGetNumberOfDimensions(value));
    if (!fi) {
        mReal = numbers(value);
        if (mxIsComplex(value)) {
            mImag.resize(mReal.size());
            for (std::size_t k = 0; k < mImag.size(); ++k) mImag[k] = imagElement(value, k);
        }
        return 0;
    }
    mexhost::ArrayPtr stored(mxGetProperty(value, 0, "int"));
    mexhost::ArrayPtr fraction(mxGetProperty(value, 0, "FractionLength"));
    if (!stored || !fraction || !isNumbers(stored.get()) || mxGetNumberOfElements(fraction.get()) != 1) {
        *this = MatrixParam();
        return -1;
    }
    mFixed = true;
    mFixedFraction = static_cast<int>(element(fraction.get(), 0));
    const std::size_t n = mxGetNumberOfElements(stored.get());
    const double unit = std::ldexp(1.0, -mFixedFraction);
    for (std::size_t k = 0; k < n; ++k) {
        mStoredReal.push_back(static_cast<std::int64_t>(element(stored.get(), k)));
        mReal.push_back(static_cast<double>(mStoredReal.back()) * unit);
    }
    if (mxIsComplex(stored.get())) {
        for (std::size_t k = 0; k < n; ++k) {
            mStoredImag.push_back(static_cast<std::int64_t>(imagElement(stored.get(), k)));
            mImag.push_back(static_cast<double>(mStoredImag.back()) * unit);
        }
    }
    return 0;
}

std::int64_t MatrixParam::getFixedPoint(std::size_t k, bool imag, int fractionBits) const {
    if (imag && mImag.empty()) return 0;
    if (!mFixed) return static_cast<std::int64_t>(std::ldexp((imag ? mImag : mReal).at(k), fractionBits));
    const std::int64_t v = (imag ? mStoredImag : mStoredReal).at(k);
    const int shift = fractionBits - mFixedFraction;
    if (shift >= 0) return shift < 63 ? v * (std::int64_t(1) << shift) : 0;
    // An arithmetic right shift rounds toward minus infinity.
    return -shift < 63 ? v >> -shift : (v < 0 ? -1 : 0);
}

// ------------------------------------------------------------ files

std::string findCWD() {
    std::vector<char> buffer(256);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return "";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string findInstall(const std::string& name) {
    const char* root = std::getenv("FENBA_INSTALL_ROOT");
    // The name comes from a block's parameters: a bare file name only, so it
    // cannot reach outside the installation.
    if (!root || !*root || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return "";
    for (const char* folder : {"/lib/", "/help/", "/"}) {
        const std::string candidate = std::string(root) + folder + name;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return candidate;
    }
    return "";
}
