// Type modes and the number types dialogs name.
#include "sfuncbase/params.h"

#include "sfuncbase/primblock.h"

#include <unitcore/helpers.h>
#include <unitcore/messages.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

using fsdk::NumTypeSpec;

// The position of a label is its mode number, so the order is part of the meaning: "Single" is 1
// and "Named precision" is 7. getTypeMode also accepts the bare number and tests it against 8,
// which has to match the size of this array.
const std::array<const char*, 8> kModeLabels = {
    "Specify via dialog",
    "Single",
    "Double",
    "Boolean",
    "Inherit via internal rule",
    "Full precision",
    "Inherit via back propagation",
    "Named precision",
};

// Reads a type name from left to right. Numbers are plain decimal digits
// (a "-" only where a signed number is allowed), at most 7 of them, so the
// widths and their sums stay far inside int.
class Cursor {
public:
    // Keeps a reference to the text, so the string has to outlive the cursor; a temporary must not
    // be passed.
    explicit Cursor(const std::string& text) : mText(text) {}
    // The position moves only on a match, so a caller can try one word after another at the same
    // place.
    bool literal(const char* word) {
        const std::string w(word);
        if (mText.compare(mAt, w.size(), w) != 0) return false;
        mAt += w.size();
        return true;
    }
    void blanks() {
        while (mAt < mText.size() && mText[mAt] == ' ') ++mAt;
    }
    // On failure a sign or digits may already be consumed, so callers give up on the text rather
    // than try something else with this cursor.
    bool number(int& out, bool allowSign = false) {
        const bool negative = allowSign && literal("-");
        const std::size_t first = mAt;
        while (mAt < mText.size() && mText[mAt] >= '0' && mText[mAt] <= '9' && mAt - first < 8) ++mAt;
        // The scan takes up to eight digits so that an eighth is noticed: "1234567" passes,
        // "12345678" is refused instead of being cut short.
        if (mAt == first || mAt - first > 7) return false;
        out = std::stoi(mText.substr(first, mAt - first));
        if (negative) out = -out;
        return true;
    }
    bool done() const { return mAt == mText.size(); }

private:
    const std::string& mText;
    std::size_t mAt = 0;
};

// A fixed-point name body after its prefix: "16", "16_En15" (15 fraction
// bits) or "16_E3" (-3 fraction bits).
bool fixedBody(const std::string& body, int& width, int& fraction) {
    // The outputs can be written even when the result is false, so they count only after true.
    Cursor c(body);
    int w = 0, f = 0;
    if (!c.number(w)) return false;
    fraction = 0;
    // "_En" has to be tried before "_E", which would match the start of "_En15" and then fail at
    // the "n".
    if (c.literal("_En")) {
        if (!c.number(f)) return false;
        fraction = f;
    } else if (c.literal("_E")) {
        if (!c.number(f)) return false;
        fraction = -f;
    }
    width = w;
    return c.done() && w > 0;
}

NumTypeSpec fixedType(bool isSigned, int width, int fraction) {
    return NumTypeSpec::fixed(isSigned, width - fraction, fraction);
}

// The inverse of what fixedBody reads: 15 gives "_En15", -3 gives "_E3" and 0 gives nothing.
// parseTypeName relies on this to compare a name with its rebuilt form.
std::string fixedSuffix(int fraction) {
    if (fraction > 0) return "_En" + std::to_string(fraction);
    if (fraction < 0) return "_E" + std::to_string(-fraction);
    return "";
}

bool startsWith(const std::string& s, const char* prefix, std::string& rest) {
    const std::string p(prefix);
    if (s.compare(0, p.size(), p) != 0) return false;
    rest = s.substr(p.size());
    return true;
}

}  // namespace

// Accepts a label in any letter case or a single number from 0 up to but not including 8, and
// gives -1 for the rest. A fraction is dropped, so 2.7 means mode 2; NaN fails both comparisons.
int getTypeMode(const mxArray* param) {
    if (!param) return -1;
    if (mxIsChar(param)) {
        const std::string label = textOf(param);
        for (std::size_t m = 0; m < kModeLabels.size(); ++m)
            if (caseInsensitiveEquals(label, kModeLabels[m])) return static_cast<int>(m);
        return -1;
    }
    if (!mxIsNumeric(param) || mxGetNumberOfElements(param) != 1) return -1;
    const double v = mxGetScalar(param);
    return v >= 0 && v < 8 ? static_cast<int>(v) : -1;
}

std::string typeModeText(int mode) {
    // at() throws for a mode outside the table, including the -1 of getTypeMode.
    return std::to_string(mode) + " '" + kModeLabels.at(static_cast<std::size_t>(mode)) + "'";
}

int requireTypeMode(const std::string& block, const mxArray* param) {
    const int mode = getTypeMode(param);
    if (mode >= 0) return mode;
    std::string labels;
    for (std::size_t m = 0; m < kModeLabels.size(); ++m) labels += (m ? ", " : "") + typeModeText(static_cast<int>(m));
    // No value is returned after this call, so it must not come back to this function.
    FENBA_showErrorMessage("TYPE_MODE_NOT_A_CHOICE",
                           {{"block", block}, {"value", valueText(param)}, {"choices", labels}});
}

std::string setWideTypeName(bool isSigned, int width, int fractionBits) {
    return std::string(isSigned ? "wsfix" : "wufix") + std::to_string(width) + fixedSuffix(fractionBits);
}

std::string fixedTypeName(bool isSigned, int width, int fractionBits) {
    // A width of 128 still gives "sfix128"; 129 gives "wsfix129".
    if (width > 128) return setWideTypeName(isSigned, width, fractionBits);
    return std::string(isSigned ? "sfix" : "ufix") + std::to_string(width) + fixedSuffix(fractionBits);
}

// Each output pointer may be null, and none is written unless the whole name is accepted. The
// width is not required to exceed 128, so "wsfix16" is read too.
bool getWideTypeInfo(const std::string& name, bool* isSigned, int* width, int* fractionBits) {
    std::string body;
    const bool s = startsWith(name, "wsfix", body);
    if (!s && !startsWith(name, "wufix", body)) return false;
    int w = 0, f = 0;
    // Only the names setWideTypeName makes: no leading zeros, no "_En0".
    if (!fixedBody(body, w, f) || setWideTypeName(s, w, f) != name) return false;
    if (isSigned) *isSigned = s;
    if (width) *width = w;
    if (fractionBits) *fractionBits = f;
    return true;
}

// Tries the built-in names, the wide and ordinary fixed-point names, the "float" form,
// "fixdt(...)" and last the named float precisions. A name that fits none gives a
// default-constructed spec, which getTypeInfo tests with valid().
NumTypeSpec parseTypeName(const std::string& name) {
    struct Builtin {
        const char* name;
        bool isSigned;
        int width;
    };
    static const Builtin builtins[] = {{"boolean", false, 1}, {"int8", true, 8},     {"uint8", false, 8},
                                       {"int16", true, 16},   {"uint16", false, 16}, {"int32", true, 32},
                                       {"uint32", false, 32}};
    for (const Builtin& b : builtins)
        if (name == b.name) return fixedType(b.isSigned, b.width, 0);
    if (name == "single") return NumTypeSpec::sfloatIEEE(23, 8);
    if (name == "double") return NumTypeSpec::sfloatIEEE(52, 11);

    std::string body;
    int w = 0, f = 0;
    bool isSigned = false;
    if (getWideTypeInfo(name, &isSigned, &w, &f)) return fixedType(isSigned, w, f);
    // Written exactly as the fixed-point services name their types.
    if ((startsWith(name, "sfix", body) || startsWith(name, "ufix", body)) && fixedBody(body, w, f) &&
        name.substr(4) == std::to_string(w) + fixedSuffix(f))
        return fixedType(name[0] == 's', w, f);
    int total = 0, fractionWidth = 0;
    Cursor fl(name);
    // "float24_m16" has 24 bits in total and 16 of fraction, so 24 - 16 - 1 = 7 are left for the
    // exponent.
    if (fl.literal("float") && fl.number(total) && fl.literal("_m") && fl.number(fractionWidth) && fl.done() &&
        fractionWidth > 0 && total - fractionWidth - 1 > 0)
        return NumTypeSpec::sfloatAny(fractionWidth, total - fractionWidth - 1);
    int s = 0;
    Cursor fx(name);
    // Reads one argument with blanks allowed on either side and then the separator, so "fixdt( 1,
    // 16, -3 )" is accepted. The sign is allowed for all three; the checks on s and w below limit
    // those two.
    auto item = [&fx](int& v, const char* after) {
        fx.blanks();
        const bool ok = fx.number(v, true);
        fx.blanks();
        return ok && fx.literal(after);
    };
    if (fx.literal("fixdt(") && item(s, ",") && item(w, ",") && item(f, ")") && fx.done() && (s == 0 || s == 1) &&
        w > 0)
        return fixedType(s == 1, w, f);
    int exponentWidth = 0;
    if (TPrimBlock::lookupFloatPrecision(name, exponentWidth, fractionWidth) && exponentWidth > 0 && fractionWidth > 0)
        return NumTypeSpec::sfloatAny(fractionWidth, exponentWidth);
    return NumTypeSpec();
}

NumTypeSpec getTypeInfo(const mxArray* typeParam, const mxArray* scaleParam, const std::string& path,
                        const std::string& parameter) {
    const std::string name = textOf(typeParam);
    NumTypeSpec type = parseTypeName(name);
    if (!type.valid())
        refuseParameter(path, parameter, givenText(typeParam),
                        "a number type: fixed point of 1 to 2080 bits ('sfix16_En15', 'ufix8', 'sfix8_E2', "
                        "'fixdt(1,16,15)'), 'boolean', 'int8' to 'uint32', 'single', 'double' or a float precision "
                        "('float24_m16')");
    // No scale, an empty array and an empty text all mean that the type stands as named.
    if (!scaleParam || mxIsEmpty(scaleParam) || (mxIsChar(scaleParam) && textOf(scaleParam).empty())) return type;
    // A power of two 2^e has the mantissa 0.5 and the exponent e + 1.
    int exponent = 0;
    const bool numeric = mxIsNumeric(scaleParam) && mxGetNumberOfElements(scaleParam) == 1;
    const double scale = numeric ? mxGetScalar(scaleParam) : 0.0;
    if (!type.isFixed())
        refuseParameter(path, parameter + " scale", givenText(scaleParam),
                        "none for the float type '" + name + "', whose unit is not scaled");
    // 0.125 splits into 0.5 and exponent -2 and passes; 0.3 has the mantissa 0.6 and is refused.
    // Zero, negative numbers and NaN fail the comparison with 0.
    if (!numeric || !(scale > 0) || std::frexp(scale, &exponent) != 0.5)
        refuseParameter(path, parameter + " scale", givenText(scaleParam),
                        "a power of two that multiplies the type's unit, such as 2^-3 or 4, or none");
    // For 0.125 this is -(-2 - 1) = 3 more fraction bits; for 4, whose exponent is 3, it is -2.
    const int extra = -(exponent - 1);
    // The bits only move across the binary point and the total stays the same: sfix16_En12 scaled
    // by 0.125 goes from 4 integer and 12 fraction bits to 1 and 15.
    type.setFixedBits(type.intBits() - extra, type.fracBits() + extra);
    return type;
}
