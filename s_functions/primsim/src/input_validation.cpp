// The input type rules and their check.
#include "input_validation.h"

#include "primsim_check.h"

#include <sim_util/float_precisions.h>

#include <unitcore/messages.h>

#include <cctype>

using simulation::VarFloatType;

namespace {

const char kSource[] = "s_functions/primsim";

// Compares formats by exponent and fraction width rather than by pointer, so two type objects of
// the same format match. Both pointers are dereferenced, so neither may be null; alike() handles
// fixed point, which has no type, before it calls this.
bool samePrecision(const VarFloatType* a, const VarFloatType* b) {
    return a->getWE() == b->getWE() && a->getWF() == b->getWF();
}

// The rule with its repetition expanded to at least `inputs` characters.
std::string expand(const std::string& rule, int inputs) {
    // Only a digit at the very end means repetition. A rule without one comes back unchanged even
    // if it is shorter than the input count, and the ports beyond its end are then not examined.
    if (rule.empty() || !std::isdigit(static_cast<unsigned char>(rule.back()))) return rule;
    const std::size_t d = static_cast<std::size_t>(rule.back() - '0');
    std::string out = rule.substr(0, rule.size() - 1);
    // The digit says how many trailing characters repeat. For "mim2" out is "mim" and unit "im",
    // so five inputs give "mimim". Four inputs give the same five characters, because whole units
    // are appended; the caller's loop stops at the input count. A digit 0 makes unit empty, which
    // the loop condition must catch or it would never end.
    const std::string unit = out.substr(out.size() >= d ? out.size() - d : 0);
    while (static_cast<int>(out.size()) < inputs && !unit.empty()) out += unit;
    return out;
}

}  // namespace

InputTypeValidation& InputTypeValidation::instance() {
    // The one object also carries the working state of a check (mWidest, mLowerCase, mGroups,
    // mMPorts), so checks must not overlap.
    static InputTypeValidation validation;
    return validation;
}

// Fills the map from operator type to rule once; later calls return at once. While the map is
// empty, checkInputTypes finds no rule for any operator and accepts all inputs, so this has to run
// before the first check.
void InputTypeValidation::initRules() {
    if (!mRules.empty()) return;
    const std::pair<const char*, std::vector<int>> table[] = {
        {"m1", {P_ADD, P_ADD_ALT}},
        {"mm",
         {P_SUB, P_CMPGE, P_CMPLT, P_CMPEQ, P_CMPNE, P_MINIMUM, P_MAXIMUM, P_DIV, P_DIM, P_ADDSUBFUSED, P_MAGMIN,
          P_MAGMAX}},
        {"mmm", {P_SATURATE}},
        {"MM", {P_MULT, P_SCALARPRODUCT}},
        {"bmm", {P_ADDSUB, P_MINMAXCTRL}},
        {"ivv", {P_CMPCTRL}},
        {"im1", {P_MUX}},
        {"mim2", {P_SELECTOR}},
        {"mmim", {P_ADDSLOAD, P_ADDSLOADVALID}},
        {"mii", {P_DEMUX}},
        {"mi", {P_LDEXP}},
        {"i1", {P_AND, P_OR, P_NAND, P_NOR, P_XOR, P_XNOR, P_BITCOMBINE}},
        {"i", {P_NOT, P_BITEXTRACT, P_CHOOSEBITS, P_LUT, P_COUNTER, P_COUNTLEADING, P_BITREVERSE, P_SINCOSPI}},
        {"ii", {P_RSHIFT, P_LSHIFT}},
        {"iiii", {P_CORDIC}},
        {"imi", {P_FIFO}},
        {"bib", {P_NESTEDLOOPS}},
        {"bbb", {P_FORLOOPA}},
        {"bbiiib", {P_FORLOOPB}},
        {"bbiii", {P_LOADABLECOUNTER}},
        {"v", {P_LOG,    P_EXP,    P_SIN,   P_COS,   P_TAN,   P_COT,  P_TANPI, P_COTPI, P_ACOSPI,
               P_ASINPI, P_ATANPI, P_RINT,  P_ROUND, P_FLOOR, P_CEIL, P_EXP2,  P_EXP10, P_LOG2,
               P_LOG10,  P_EXPM1,  P_LOG1P, P_FRAC,  P_ASIN,  P_ACOS, P_ATAN,  P_ILOGB, P_FLOATCLASSIFIER}},
        {"vv", {P_HYPOT, P_ATAN2, P_SINCOS, P_MOD, P_POW, P_POWR}},
        {"vvv", {P_HYPOT3D}},
        {"vb", {P_ACCUMULATOR}},
        {"vi", {P_POLYNOMIAL}},
        {"bss", {P_FLOATMULTACC}},
        {"bs", {P_FLOATACC}},
    };
    for (const auto& row : table)
        for (int type : row.second) mRules.emplace(type, row.first);
}

// A null type is a fixed-point port and does not count, so mWidest stays null when no float was
// seen. The comparison is strict: of two equally ranked types the first one is kept.
void InputTypeValidation::widen(const VarFloatType* t) {
    if (t && (!mWidest || *mWidest < *t)) mWidest = t;
}

// Decides whether two m or M ports belong to the same group. Fixed point matches only fixed point.
// Two floats always match under M, but under m they need the same precision. The answer depends on
// mLowerCase, which must be set from the current rule first.
bool InputTypeValidation::alike(const VarFloatType* a, const VarFloatType* b) const {
    if (!a || !b) return !a && !b;
    return !mLowerCase || samePrecision(a, b);
}

// Walks the ports along the expanded rule, reporting single-port violations on the way, and judges
// the m and M ports together after the loop. Violations go out through FENBA_showErrorMessage; the
// return value is true on both paths. A null entry in precisions means fixed point.
bool InputTypeValidation::checkInputTypes(SimStruct*, const std::vector<const VarFloatType*>& precisions,
                                          const std::vector<int>& widths, int numInputs, PRIM_TYPE type) {
    // Left over from the previous operator otherwise, which could make this one's widest type too
    // wide.
    mWidest = nullptr;
    const auto found = mRules.find(type);
    if (found == mRules.end()) {
        // Without a rule nothing is checked, but the widest input precision is still gathered.
        for (int k = 0; k < numInputs; ++k) widen(precisions[static_cast<std::size_t>(k)]);
        return true;
    }
    const std::string rule = expand(found->second, numInputs);
    const VarFloatType* sp = PFloatPrecisionDict::lookupName("s");
    const VarFloatType* dp = PFloatPrecisionDict::lookupName("d");
    mGroups.clear();
    mMPorts.clear();
    int vPort = -1;
    auto port = [](int k) { return std::to_string(k); };
    for (int k = 0; k < numInputs && k < static_cast<int>(rule.size()); ++k) {
        const VarFloatType* t = precisions[static_cast<std::size_t>(k)];
        const char c = rule[static_cast<std::size_t>(k)];
        switch (c) {
            case 'm':
            case 'M': {
                widen(t);
                mLowerCase = c == 'm';
                bool joined = false;
                // Groups are kept mutually unlike, so at most one can match and the loop needs no
                // break. Single, fixed point, single under "mmm" gives two groups with counts 2
                // and 1.
                for (Group& g : mGroups)
                    if (alike(g.key, t)) {
                        ++g.count;
                        joined = true;
                    }
                if (!joined) mGroups.push_back({t, 1});
                mMPorts.emplace_back(k, t);
                break;
            }
            case 'b':
                if (t) FENBA_showErrorMessage("FLOAT_DRIVES_BOOLEAN_PORT", {{"port", port(k)}});
                // A boolean port must be fixed point and exactly one element wide; an i port may
                // have any width.
                if (widths[static_cast<std::size_t>(k)] != 1)
                    FENBA_showErrorMessage("BOOLEAN_PORT_TOO_WIDE",
                                           {{"port", port(k)}, {"width", std::to_string(widths[k])}});
                break;
            case 'i':
                if (t) FENBA_showErrorMessage("FLOAT_DRIVES_FIXEDPOINT_PORT", {{"port", port(k)}});
                break;
            case 'd':
                if (!t) FENBA_showErrorMessage("FIXEDPOINT_DRIVES_DOUBLE_PORT", {{"port", port(k)}});
                if (!samePrecision(t, dp))
                    FENBA_showErrorMessage("WRONG_PRECISION_DRIVES_DOUBLE_PORT",
                                           {{"port", port(k)}, {"wrong", t->getName()}});
                widen(t);  // the outputs of a double operator are double
                break;
            case 's':
                if (!t) FENBA_showErrorMessage("FIXEDPOINT_DRIVES_SINGLE_PORT", {{"port", port(k)}});
                if (!samePrecision(t, sp))
                    FENBA_showErrorMessage("WRONG_PRECISION_DRIVES_SINGLE_PORT",
                                           {{"port", port(k)}, {"wrong", t->getName()}});
                widen(t);  // the outputs of a single operator are single
                break;
            case 'f':
                if (!t) FENBA_showErrorMessage("FIXEDPOINT_DRIVES_FLOAT_PORT", {{"port", port(k)}});
                // Each f port is judged alone, so single and double may be mixed across them.
                if (!samePrecision(t, sp) && !samePrecision(t, dp))
                    FENBA_showErrorMessage("SINGLE_DOUBLE_FLOAT_ONLY", {{"port", port(k)}});
                widen(t);
                break;
            case 'v':
                if (!t) FENBA_showErrorMessage("FIXEDPOINT_DRIVES_FLOAT_PORT", {{"port", port(k)}});
                // Comparing with the preceding v port is enough: equality of precision carries
                // along the chain, so all v ports end up equal.
                if (vPort >= 0 && !samePrecision(precisions[static_cast<std::size_t>(vPort)], t))
                    FENBA_showErrorMessage("MIXED_PRECISION_INPUT_PORTS",
                                           {{"port0", port(vPort)},
                                            {"prec0", precisions[static_cast<std::size_t>(vPort)]->getName()},
                                            {"port1", port(k)},
                                            {"prec1", t->getName()}});
                vPort = k;
                widen(t);
                break;
            default:
                // Reached by a digit that is not at the end of a rule too, since expand() strips
                // only the last character.
                umbrel_assert_handler(nullptr, kSource, __LINE__, __PRETTY_FUNCTION__, "Invalid type character");
        }
    }
    // One group means all m or M ports agree. More than one means fixed point mixed with float or,
    // for m only, differing float precisions.
    if (!mMPorts.empty() && mGroups.size() > 1) {
        const std::string q = mMPorts.size() == 2 ? "both" : "all";
        std::string ruleText = q + " fixed point, or " + q + " floating point";
        if (mLowerCase) ruleText += " without mixing different precisions";
        FENBA_showErrorMessage("MIXED_DATATYPE_DRIVES_MULTI_PORTS",
                               {{"ports", describePorts(nullptr)}, {"rule", ruleText}, {"violated", violatedText()}});
    }
    return true;
}

// Lists the m and M ports of one group, or all of them for a null group. It repeats the alike()
// test of the grouping, so it relies on mLowerCase still holding the value from the port loop.
std::string InputTypeValidation::describePorts(const Group* group) const {
    std::vector<int> ports;
    for (const auto& p : mMPorts)
        if (!group || alike(group->key, p.second)) ports.push_back(p.first);
    std::string text;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // The last separator is " and ", the earlier ones commas: ports 0, 1, 2 read "0, 1 and 2".
        if (i > 0) text += i + 1 == ports.size() ? " and " : ", ";
        text += std::to_string(ports[i]);
    }
    return text;
}

// Builds one clause per group in order of first appearance. With ports 0 and 2 of one float type
// and port 1 fixed point, the text is "0 and 2 are", the type's name, "precision; and 1 is fixed
// point." The "and" before the last clause presumes at least two groups, which the caller has
// tested.
std::string InputTypeValidation::violatedText() const {
    std::string text;
    for (std::size_t g = 0; g < mGroups.size(); ++g) {
        if (g > 0) text += "; ";
        if (g + 1 == mGroups.size()) text += "and ";
        const Group& group = mGroups[g];
        text += describePorts(&group) + " " + (group.count > 1 ? "are" : "is");
        text += group.key ? " " + group.key->getName() + " precision" : " fixed point";
    }
    return text + ".";
}
