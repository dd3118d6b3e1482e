// Data type propagation: the outputs' types from the inputs' by the
// full-precision rule of the primitive type, unless the dialog names a type;
// types pushed back from downstream; defaults for what stays open.
#include "block_info.h"
#include "input_validation.h"
#include "primsim_callbacks.h"
#include "primsim_check.h"

#include <sim_util/float_precisions.h>
#include <sim_util/port_types.h>
#include <sim_util/shared_state.h>

#include "fixedpoint.h"

#include <sfuncbase/params.h>
#include <simulation/amath.h>
#include <unitcore/messages.h>
#include <unitcore/numeric.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using simulation::VarFloatType;

namespace primsim {
namespace {

// Simulink hands over input types one port at a time. setInputPortDataType() stores the type; some
// block kinds pass it straight to an output, while the others wait until no input is dynamically
// typed. The inputs are then flattened into InType records and checked. TypeRules works out a
// format per output in apply() and turns the formats into type ids in assignIds(). Both steps read
// the widest float from the shared InputTypeValidation instance, so checkInputTypes() has to run
// for this block first. Outputs receive their ids through giveOutputType() or passOn(), neither of
// which replaces a type that is already there.
const char kSource[] = "s_functions/primsim";

// One input as the rules read it.
struct InType {
    int W = 0;  // width
    int F = 0;  // fraction bits
    int I = 0;  // integer bits, W - F
    bool S = false;
    bool B = false;  // the boolean type
    // Set for a float input and null otherwise. A float keeps F = 0 and S = false, so it can run
    // through the same width formulas as fixed point before apply() puts the float type over the
    // result.
    const VarFloatType* t = nullptr;
};

// One output's type: a float (the widest input precision unless the rule
// says boolean or fixed), boolean, or fixed point.
struct OutType {
    bool set = false;
    // Marks an output the dialog may retype, and one whose final type assignIds() checks for a
    // float/fixed clash.
    bool target = false;  // receives the rule's (or the dialog's) type
    int W = 0, F = 0;
    bool S = true, B = false;
    const VarFloatType* t = nullptr;
    bool noFloat = false;  // the rule made it boolean or fixed point
};

std::string typeName(SimStruct* S, DTypeId id) {
    // A null name becomes an empty string, because building a std::string from a null pointer is
    // undefined.
    const char* name = ssGetDataTypeName(S, id);
    return name ? name : "";
}

InType describeInput(SimStruct* S, int port) {
    const DTypeId id = ssGetInputPortDataType(S, port);
    const char* sTypeName = ssGetDataTypeName(S, id);
    PRIMSIM_CHECK_IN(kSource, sTypeName != NULL);
    InType in;
    int w = 0, f = 0;
    bool s = false;
    // Wide types and float precisions are recognised by name before the Simulink word length
    // queries are tried, so those queries see just the types that neither lookup knows.
    if (getWideTypeInfo(sTypeName, &s, &w, &f)) {
        in.W = w;
        in.F = f;
        in.S = s;
    } else if (const VarFloatType* t = PFloatPrecisionDict::instance().findByName(sTypeName)) {
        in.t = t;
        in.W = t->getW();
    } else {
        in.B = id == SS_BOOLEAN;
        in.W = in.B ? 1 : ssGetDataTypeFxpWordLength(S, id);
        in.F = ssGetDataTypeFractionLength(S, id);
        in.S = ssGetDataTypeFxpIsSigned(S, id) != 0;
    }
    in.I = in.W - in.F;
    return in;
}

// An output without a type takes `id`; one typed otherwise is a mismatch.
void giveOutputType(SimStruct* S, int port, DTypeId id) {
    const DTypeId has = ssGetOutputPortDataType(S, port);
    // An output that already has this same id falls through both branches, so repeated propagation
    // passes are harmless.
    if (has == DYNAMICALLY_TYPED) {
        ssSetOutputPortDataType(S, port, id);
    } else if (has != id) {
        FENBA_showErrorMessage("BACKPROP_OUTPUT_TYPE_MISMATCH", {{"port", std::to_string(port)},
                                                                 {"block", ssGetPath(S)},
                                                                 {"typegot", typeName(S, has)},
                                                                 {"typeexp", typeName(S, id)}});
    }
}

bool isBooleanOrUfix1(SimStruct* S, DTypeId id) { return id == SS_BOOLEAN || typeName(S, id) == "ufix1"; }

// One extra integer bit when exactly one operand is signed and the unsigned
// one has at least as many integer bits.
int mixedSignBit(const InType& a, const InType& b) {
    // Two 8-bit integers, one unsigned and one signed, both have I = 8: the result needs 9 bits,
    // since 255 does not fit a signed byte. Had the signed one I = 9, it would already cover 0 to
    // 255 and no bit is added.
    if (a.S == b.S) return 0;
    const InType& u = a.S ? b : a;
    const InType& s = a.S ? a : b;
    return u.I >= s.I ? 1 : 0;
}

int ceilLog2(int n) {
    // Gives 0 for n = 1, and 3 for both n = 5 and n = 8. The shift is done on a long long because
    // an int would overflow for n above 2 to the 30th.
    int bits = 0;
    while ((1LL << bits) < n) ++bits;
    return bits;
}

// The rules' view of a block at one moment of the propagation.
class TypeRules {
public:
    TypeRules(SimStruct* S, PRIM_TYPE type, std::vector<InType> in, const dataType_t& dialog)
        : mS(S),
          mType(type),
          mIn(std::move(in)),
          mDialog(dialog),
          mG(dialog.modeFiveSet),
          mOut(static_cast<std::size_t>(ssGetNumOutputPorts(S))) {}

    // Must run before assignIds(), which skips every output that apply() left unset.
    void apply();
    void assignIds();

private:
    // Output j, when the block has it.
    OutType* at(int j) { return j < static_cast<int>(mOut.size()) ? &mOut[static_cast<std::size_t>(j)] : nullptr; }
    // Input k, which the rule needs: a block with fewer inputs than its
    // kind reads is the user's error.
    const InType& input(int k) const {
        // Rules may ask for a port before knowing how many the block has, so this check stands in
        // for a count test in each case of apply().
        if (k >= static_cast<int>(mIn.size()))
            FENBA_showErrorMessage("INPUT_PORT_MISSING", {{"block", ssGetPath(mS)}, {"port", std::to_string(k)}});
        return mIn[static_cast<std::size_t>(k)];
    }
    // Output j is fixed point whatever the inputs are.
    void noFloat(int j) {
        // Independent of fixed(), which does not touch this flag, so the two calls may come in
        // either order.
        if (OutType* o = at(j)) o->noFloat = true;
    }
    // The target default is true here and false for boolean(): numeric results normally follow the
    // dialog, while boolean outputs are mostly status signals that keep their type.
    void fixed(int j, int W, int F, bool isSigned, bool target = true);
    void boolean(int j, bool target = false);
    // The input's mType (boolean when it is) to output j.
    void inputType(int j, int k, bool target = true);
    void sumOf(const std::vector<int>& ports, bool logTerm, int extraBits);
    void saturate();
    void bitwiseLogic();
    void constMult();
    void counters();
    void cordic();
    void bestOfValue(bool array);
    void defaultRule();
    // Extra word bits from the block's advanced options, 0 when the option is absent; the
    // multiplier rules add them.
    int wordGrowth() const { return getScalarOptionParamFromPath(ssGetPath(mS), "advOptions", "wordGrowth", 0); }

    SimStruct* mS;
    PRIM_TYPE mType;
    std::vector<InType> mIn;
    dataType_t mDialog;
    // Used as a number of growth bits as well as a switch: most rules add it to the width, and
    // P_ADDSUB compares it with 1.
    int mG;
    std::vector<OutType> mOut;
};

void TypeRules::fixed(int j, int W, int F, bool isSigned, bool target) {
    // at() gives null for an output the block lacks, so a rule can describe outputs that exist on
    // some variants without testing for them.
    if (OutType* o = at(j)) {
        o->set = true;
        o->target = target;
        o->W = W;
        o->F = F;
        o->S = isSigned;
        o->B = false;
    }
}

void TypeRules::boolean(int j, bool target) {
    if (OutType* o = at(j)) {
        o->set = true;
        o->target = target;
        o->B = true;
        // Without this a block with a float input would have its boolean outputs considered for
        // the float type and for the clash check in assignIds().
        o->noFloat = true;
        o->W = 1;
        o->F = 0;
        o->S = true;
    }
}

void TypeRules::inputType(int j, int k, bool target) {
    if (input(k).B)
        boolean(j, target);
    else
        fixed(j, input(k).W, input(k).F, input(k).S, target);
}

// The adders' rule over `ports`: the integer bits of the widest unsigned
// and signed operands (an unsigned one counting a bit more when any is
// signed), the largest fraction.
void TypeRules::sumOf(const std::vector<int>& ports, bool logTerm, int extraBits) {
    int Iu = 0, Is = 0, F = 0;
    bool anySigned = false;
    for (int k : ports) {
        const InType& x = input(k);
        (x.S ? Is : Iu) = std::max(x.S ? Is : Iu, x.I);
        anySigned = anySigned || x.S;
        F = std::max(F, x.F);
    }
    // An unsigned operand needs a sign bit once the sum is signed. With an unsigned 8-bit integer
    // and a signed 8-bit type of 4 fraction bits, Iu goes from 8 to 9, Is is 4 and F is 4, giving
    // 13 signed bits.
    if (anySigned) Iu += 1;
    int W = std::max(Iu, Is) + F + extraBits;
    if (logTerm && mG) {
        // A single port means the elements of one vector are summed, so its width counts as the
        // number of terms; otherwise the ports do. Four terms add 2 bits and five add 3. The lower
        // limit of 1 covers a port width that is not yet positive.
        const int n =
            ports.size() == 1 ? std::max(ssGetInputPortWidth(mS, ports[0]), 1) : static_cast<int>(ports.size());
        W += ceilLog2(n);
    }
    fixed(0, W, F, anySigned);
}

void TypeRules::saturate() {
    const bool isSigned = input(0).S || input(1).S || input(2).S;
    const int I = std::max({input(0).I, input(1).I, input(2).I});
    int g = mG;
    // The extra bit is needed when an operand with the largest integer part is unsigned but the
    // result is signed. Three 8-bit integers of which one is signed give I = 8 and one more bit,
    // so 255 still fits. One bit serves however many operands match, hence the break.
    for (int k = 0; k < 3; ++k)
        if (input(k).I == I && input(k).S != isSigned) {
            g += 1;
            break;
        }
    const int F = std::max({input(0).F, input(1).F, input(2).F});
    fixed(0, I + F + g, F, isSigned);
}

void TypeRules::bitwiseLogic() {
    const bool allBoolean = std::all_of(mIn.begin(), mIn.end(), [](const InType& x) { return x.B; });
    // A single input yields one boolean whatever its type.
    if (mIn.size() == 1 || allBoolean) {
        boolean(0, true);
        return;
    }
    int F = 0, Is = 0, Iu = 0;
    bool allSigned = true;
    for (const InType& x : mIn) {
        // Booleans mixed with wider operands affect neither the width nor the sign of the result.
        if (x.B) continue;
        F = std::max(F, x.F);
        (x.S ? Is : Iu) = std::max(x.S ? Is : Iu, x.I);
        allSigned = allSigned && x.S;
    }
    const int W = F + std::max(Is, Iu);
    // An unsigned one-bit result is reported as boolean, for instance when a boolean is combined
    // with a ufix1.
    if (W == 1 && F == 0 && !allSigned)
        boolean(0, true);
    else
        fixed(0, W, F, allSigned);
}

void TypeRules::constMult() {
    const InType& a = input(0);
    const int growth = wordGrowth();
    // Without growth the constant does not influence the format: the product is returned in the
    // input's own format plus the configured extra bits.
    if (!mG) {
        fixed(0, a.W + growth, a.F, a.S);
        return;
    }
    const DialogDoubles constants(mS, kValueParam);
    const BestDataType c = determineBestDataTypeForVectorComplex(constants.real(), constants.imag(), constants.count());
    // A complex product subtracts one partial product from another, so it can turn negative even
    // with unsigned factors. Unless both factors are signed, one bit is added and the result is
    // made signed.
    const int extra = constants.isComplex() && !(c.isSigned && a.S) ? 1 : 0;
    // Full precision adds both word lengths and both fraction lengths: a 4-bit constant with 2
    // fraction bits times an 8-bit integer gives 12 bits with 2 fraction bits.
    fixed(0, c.wordLength + extra + a.W + growth, c.fractionLength + a.F, c.isSigned || a.S || extra);
}

void TypeRules::counters() {
    // A type named in the dialog settles the format, and the counter settings are not read at all.
    if (!mDialog.inherit) {
        fixed(0, mDialog.width, mDialog.fractionBits, mDialog.isSigned);
        return;
    }
    const DialogDoubles settings(mS, kValueParam);
    // The check comes before the second setting is indexed below.
    if (settings.count() != 3) FENBA_showErrorMessage("COUNTER_NUMBER_INIT_PARAMS");
    // The type is sized for the second setting less one, so a setting of 16 asks for a type that
    // holds 15.
    const BestDataType best = determineBestDataType(settings.real()[1] - 1);
    int W = best.wordLength, F = best.fractionLength;
    bool isSigned = best.isSigned;
    if (mType == P_LOADABLECOUNTER) {
        F = std::max(F, input(4).F);
        W = std::max(W, input(4).W);
        isSigned = isSigned || input(4).S;
        if (input(2).S || input(4).S) FENBA_showErrorMessage("COUNTER_INIT_LIMIT_SIGNED");
    }
    fixed(0, W, F, isSigned);
}

void TypeRules::cordic() {
    const int F = std::max(input(0).F, input(1).F);
    const int W = std::max(input(0).I + 2, input(1).I + 2) + F;
    const bool isSigned = input(0).S || input(1).S || input(2).S;
    fixed(0, W, F, isSigned);
    fixed(1, W, F, isSigned);
    // Keeps the third input's width and fraction but is forced to signed. It counts as a target
    // just when the dialog names a type, so an inherited type is not put through the clash check.
    fixed(2, input(2).W, input(2).F, true, !mDialog.inherit);
}

// The best fixed-point mType of the mDialog's value: of all its values (a
// look-up table) or of its first (a constant).
void TypeRules::bestOfValue(bool array) {
    const DialogDoubles values(mS, kValueParam);
    // Stays in force for a constant with no elements, which therefore gets one unsigned bit.
    BestDataType best{false, 1, 0};
    if (array) {
        best = determineBestDataTypeForArray(values.real(), values.count());
        // The imaginary part is null for real data, so it is examined only when present.
        if (values.imag()) {
            const BestDataType im = determineBestDataTypeForArray(values.imag(), values.count());
            best = {best.isSigned || im.isSigned, std::max(best.wordLength, im.wordLength),
                    std::max(best.fractionLength, im.fractionLength)};
        }
    } else if (values.count() > 0) {
        best = determineBestDataType(values.real()[0]);
    }
    fixed(0, best.wordLength, best.fractionLength, best.isSigned);
    // The format comes from the values and not from the inputs, so a float input, such as a
    // table's index, must not turn the output into a float.
    noFloat(0);
}

// The numbers count just when no input is a float: otherwise apply() lays the widest precision
// over them, and set and target are what matter.
void TypeRules::defaultRule() { fixed(0, 2, 1, false); }

void TypeRules::apply() {
    switch (mType) {
        case P_ADD:
        case P_ADD_ALT: {
            std::vector<int> ports(mIn.size());
            for (std::size_t k = 0; k < mIn.size(); ++k) ports[k] = static_cast<int>(k);
            sumOf(ports, true, 0);
            break;
        }
        case P_SUB: {
            // With growth on, the difference of two unsigned operands becomes signed: two 8-bit
            // integers give 9 signed bits. With growth off they stay at 8 unsigned bits.
            const int g = mG + mixedSignBit(input(0), input(1));
            const int F = std::max(input(0).F, input(1).F);
            fixed(0, std::max(input(0).I, input(1).I) + F + g, F, g > 0 || input(0).S || input(1).S);
            break;
        }
        case P_ADDSUB:
        case P_ADDSUBFUSED: {
            // P_ADDSUB has its operands at ports 1 and 2, the fused kind at ports 0 and 1.
            const InType& a = input(mType == P_ADDSUB ? 1 : 0);
            const InType& b = input(mType == P_ADDSUB ? 2 : 1);
            const bool bothUnsigned = !a.S && !b.S;
            int g = 0;
            bool isSigned = false;
            if (mG || !bothUnsigned) {
                // Two unsigned operands with growth get two bits, one for the carry and one for
                // the sign. For 8-bit integers that is 10 bits, covering 510 as well as -255.
                g = mG + mixedSignBit(a, b) + (mG == 1 && bothUnsigned ? 1 : 0);
                isSigned = true;
            }
            const int F = std::max(a.F, b.F);
            const int W = std::max(a.I, b.I) + F + g;
            fixed(0, W, F, isSigned);
            if (mType == P_ADDSUBFUSED) fixed(1, W, F, isSigned);
            break;
        }
        case P_MINIMUM:
        case P_MAXIMUM:
        case P_MAGMIN:
        case P_MAGMAX:
        case P_MINMAXCTRL: {
            const InType& a = input(mType == P_MINMAXCTRL ? 1 : 0);
            const InType& b = input(mType == P_MINMAXCTRL ? 2 : 1);
            const int g = mG + mixedSignBit(a, b);
            const int F = std::max(a.F, b.F);
            fixed(0, std::max(a.I, b.I) + F + g, F, a.S || b.S);
            break;
        }
        case P_SATURATE:
            saturate();
            break;
        case P_ADDSLOAD:
        case P_ADDSLOADVALID:
            // The three ports that carry numbers are 0, 1 and 3; port 2 has no influence on the
            // format. Growth is passed as a flat extra bit count in place of the logarithmic term.
            sumOf({0, 1, 3}, false, mG);
            if (mType == P_ADDSLOADVALID) boolean(1);
            break;
        case P_NEG:
        case P_CONJUGATE:
            // Growth makes room for the changed sign: an unsigned 8-bit input becomes 9 signed
            // bits.
            fixed(0, input(0).W + mG, input(0).F, input(0).S || mG);
            break;
        case P_ABS:
            // A signed input grows because the most negative value has no positive counterpart:
            // 128, from -128, needs 9 signed bits. An unsigned input is unchanged.
            fixed(0, input(0).W + (input(0).S ? mG : 0), input(0).F, input(0).S);
            break;
        case P_MULT: {
            // Both the integer and the fraction bits add up, so two 8-bit factors give 16 bits
            // before any configured growth.
            const int F = input(0).F + input(1).F;
            fixed(0, input(0).I + input(1).I + F + wordGrowth(), F, input(0).S || input(1).S);
            break;
        }
        case P_SCALARPRODUCT: {
            const int F = input(0).F + input(1).F;
            // The products of all vector elements are summed, so the width grows with the vector
            // length on top of the plain product.
            const int n = std::max(ssGetInputPortWidth(mS, 0), 1);
            fixed(0, input(0).I + input(1).I + F + static_cast<int>(simulation::bitsForAddr(n)), F,
                  input(0).S || input(1).S);
            break;
        }
        case P_CONSTMULT:
            constMult();
            break;
        case P_DIV: {
            const int F = input(0).F + input(1).I;
            const bool isSigned = input(0).S || input(1).S;
            fixed(0, input(0).I + input(1).F + F + (isSigned ? 1 : 0), F, isSigned);
            break;
        }
        case P_DIM: {
            const InType& a = input(0);
            const InType& b = input(1);
            const int F = std::max(a.F, b.F);
            // The result is the positive difference, or zero, so it is unsigned. An unsigned b
            // cannot push it above a, so a's bits without its sign suffice: a signed 8-bit integer
            // gives 7. Subtracting a negative b can exceed a: an unsigned and a signed 8-bit
            // integer reach 255 + 128 = 383, which takes 9 bits.
            const int W = !b.S ? a.I - (a.S ? 1 : 0) + F : std::max(a.I, b.I) + F + (!a.S && a.I >= b.I ? 1 : 0);
            fixed(0, W, F, false);
            break;
        }
        case P_CMPGE:
        case P_CMPLT:
        case P_CMPEQ:
        case P_CMPNE:
        case P_CMPCTRL:
            boolean(0, true);
            break;
        case P_MUX:
        case P_SELECTOR: {
            int Iu = 0, Is = 0, F = 0;
            bool anySigned = false, allBoolean = true;
            // P_MUX skips its select at port 0 and reads all later ports; P_SELECTOR reads the
            // even ports 0, 2, 4 and so on.
            for (std::size_t k = mType == P_MUX ? 1 : 0; k < mIn.size(); k += mType == P_MUX ? 1 : 2) {
                // A boolean among wider multiplexer inputs does not affect the format; if nothing
                // else is found, the output is boolean.
                if (mType == P_MUX && mIn[k].B) continue;
                allBoolean = false;
                (mIn[k].S ? Is : Iu) = std::max(mIn[k].S ? Is : Iu, mIn[k].I);
                anySigned = anySigned || mIn[k].S;
                F = std::max(F, mIn[k].F);
            }
            if (mType == P_MUX && allBoolean) {
                boolean(0, true);
                break;
            }
            // For P_MUX the signed side is raised to one bit above the unsigned one when it is not
            // already wider, so unsigned and signed 8-bit integers share a 9-bit signed result.
            if (anySigned && (mType == P_MUX ? Is <= Iu : Is == Iu)) Is = mType == P_MUX ? Iu + 1 : Is + 1;
            fixed(0, std::max(Iu, Is) + F, F, anySigned);
            if (mType == P_SELECTOR) boolean(1);
            break;
        }
        case P_AND:
        case P_OR:
        case P_NAND:
        case P_NOR:
        case P_XOR:
        case P_XNOR:
            bitwiseLogic();
            break;
        case P_NOT:
        case P_BITREVERSE:
            if (input(0).B)
                boolean(0, true);
            else
                fixed(0, input(0).W, input(0).F, false);
            break;
        case P_RSHIFT:
        case P_LSHIFT:
        case P_LDEXP:
            // P_LDEXP accepts a signed amount, while the plain shifts need an unsigned one; all
            // three need whole numbers.
            if (input(1).F != 0 || (mType != P_LDEXP && input(1).S))
                FENBA_showErrorMessage("SHIFTBY_FRACTION_OR_SIGNED");
            fixed(0, input(0).W, input(0).F, input(0).S);
            break;
        case P_BITEXTRACT: {
            const DialogDoubles positions(mS, kValueParam);
            int m = 0;
            for (std::size_t k = 0; k < positions.count(); ++k) {
                const double position = positions.real()[k];
                // Tested before the cast below, since converting a NaN or an out-of-range double
                // to int is undefined.
                if (!std::isfinite(position) || std::fabs(position) > kMaxWideTypeBits)
                    FENBA_showErrorMessage("BITEXTRACT_BEYOND_WORD_WIDTH",
                                           {{"maxpos", numberText(position)}, {"width", std::to_string(input(0).W)}});
                const int p = static_cast<int>(position);
                // Negative positions count back from the top: -1 on a 16-bit input means bit 15.
                // The highest position then decides the format.
                m = std::max(m, p < 0 ? p + input(0).W : p);
            }
            // The result must still hold the input shifted down by m bits. A 16-bit input with 6
            // fraction bits and m = 4 leaves 12 bits with 2 fraction bits; the limits keep at
            // least one bit and no negative fraction.
            fixed(0, std::max(input(0).W - m, 1), std::max(input(0).F - m, 0), input(0).S);
            break;
        }
        case P_CHOOSEBITS:
            // One output bit per listed position, so a list of three gives an unsigned 3-bit type.
            fixed(0, static_cast<int>(mxGetNumberOfElements(ssGetSFcnParam(mS, kValueParam))), 0, false);
            break;
        case P_BITCOMBINE: {
            int W = 0;
            for (const InType& x : mIn) W += x.W;
            // A single vector input has its elements joined, so the element width is multiplied by
            // their number.
            if (mIn.size() == 1) W *= std::max(ssGetInputPortWidth(mS, 0), 1);
            const InType& last = mIn.back();
            // The last input decides the sign and, when it has fraction bits, the binary point. An
            // 8-bit integer followed by an 8-bit type with 4 fraction bits gives W = 16 and F = 16
            // - 4 = 12.
            fixed(0, W, last.F != 0 ? W - last.I : input(0).F, last.S);
            break;
        }
        case P_CONVERT:
            fixed(0, input(0).W, input(0).F, input(0).S);
            fixed(1, 1, 0, false, false);
            // The second output stays a single unsigned bit; without this a float input would make
            // it a float.
            noFloat(1);
            break;
        case P_SAMPLEDELAY:
        case P_DELAY:
            inputType(0, 0);
            break;
        case P_DEMUX:
            for (int j = 0; j < static_cast<int>(mOut.size()); ++j) inputType(j, 0);
            break;
        case P_RECIPROCAL:
        case P_RECIPSQRT:
        case P_SQRT:
        case P_WRAP:
            fixed(0, input(0).W, input(0).F, input(0).S);
            break;
        case P_SINPI:
        case P_COSPI:
        case P_SINCOSPI:
            // Two integer bits, one of them the sign, let both -1 and +1 be represented exactly.
            // The second output exists on some of these kinds and is ignored on the others.
            fixed(0, input(0).F + 2, input(0).F, true);
            fixed(1, input(0).F + 2, input(0).F, true);
            break;
        case P_SINCOS:
            fixed(0, 2, 1, false);
            fixed(1, 2, 1, false);
            break;
        case P_ILOGB: {
            const VarFloatType* widest = InputTypeValidation::instance().widestFloat();
            fixed(0, widest ? widest->getWE() : 0, 0, true);
            // The exponent is an integer, so the widest float must not replace the format just
            // set.
            noFloat(0);
            break;
        }
        case P_COUNTLEADING:
            // The count can equal the input's width, as for an 8-bit zero, so the format is sized
            // for the width itself: 8 takes four bits where 7 takes three.
            fixed(0, static_cast<int>(simulation::bitsForValue(static_cast<SINT>(input(0).W))), 0, false);
            break;
        case P_CORDIC:
            cordic();
            break;
        case P_LUT:
            bestOfValue(true);
            break;
        case P_CONST:
            bestOfValue(false);
            break;
        case P_COUNTER:
        case P_LOADABLECOUNTER:
            counters();
            break;
        case P_SEQUENCER:
            boolean(0);
            break;
        case P_FIFO:
        case P_NESTEDLOOPS:
            for (int j : {0, 2, 3}) boolean(j);
            inputType(1, 1);
            break;
        case P_FORLOOPA:
            boolean(0);
            boolean(1);
            break;
        case P_FORLOOPB: {
            for (int j = 0; j < 5; ++j) boolean(j);
            const InType& a = input(2);
            const InType& b = input(4);
            // An unsigned operand is given a sign bit so that it compares fairly with a signed
            // one; when both are unsigned the bit is taken back. Two unsigned 8-bit integers give
            // 8, an unsigned and a signed one give 9.
            const int I = std::max(a.I + (a.S ? 0 : 1), b.I + (b.S ? 0 : 1)) - (!a.S && !b.S ? 1 : 0);
            const int F = std::max({a.F, input(3).F, b.F});
            // Not a target, so a type named in the dialog does not reach this output.
            fixed(5, I + F, F, a.S || b.S, false);
            break;
        }
        case P_ACCUMULATOR:
            fixed(0, 2, 1, false);
            for (int j = 1; j <= 3; ++j) boolean(j);
            break;
        case P_FLOATCLASSIFIER:
            for (int j = 0; j <= 3; ++j) boolean(j);
            break;
        case P_GPIN:
        case P_GPOUT:
        case P_CONST_ALT:
            // portByPort() has already dealt with the two pin kinds, which therefore do not get as
            // far as these rules.
            PRIMSIM_UNREACHABLE_IN(kSource);
        default:
            defaultRule();
            break;
    }
    // The rule's float: the widest input precision, unless boolean or fixed.
    const VarFloatType* widest = InputTypeValidation::instance().widestFloat();
    for (OutType& o : mOut)
        if (o.set && !o.B && !o.noFloat) o.t = widest;
    // Output types that are to be kept are read back from the ports in assignIds(), so the
    // dialog's type is not applied here.
    if (mDialog.keepOutputType) return;
    // A mDialog that names a mType gives it to the targets.
    for (OutType& o : mOut) {
        // The rule's noFloat mark survives the override, which lets assignIds() notice a dialog
        // type that contradicts the rule.
        if (!o.target || mDialog.inherit) continue;
        o.B = mDialog.isBoolean;
        o.t = mDialog.isBoolean ? nullptr : mDialog.floatType;
        o.W = mDialog.width;
        o.F = mDialog.fractionBits;
        o.S = mDialog.isSigned;
    }
}

void TypeRules::assignIds() {
    const VarFloatType* ruleFloat = InputTypeValidation::instance().widestFloat();
    for (int j = 0; j < static_cast<int>(mOut.size()); ++j) {
        const OutType& o = mOut[static_cast<std::size_t>(j)];
        if (!o.set) continue;
        DTypeId id;
        if (mDialog.keepOutputType)
            id = ssGetOutputPortDataType(mS, j);
        else if (o.t)
            id = ssGetDataTypeId(mS, o.t->getName().c_str());
        else
            id = dataTypeIdFor(mS, o.B, false, o.S, o.W, o.F);
        // Covers an output that is to keep its type but has none yet: the dynamically typed id is
        // negative and must not be assigned.
        if (id < 0) continue;
        giveOutputType(mS, j, id);
        // These kinds may cross between float and fixed point, and outputs that are not targets
        // have types the dialog did not influence, so the clash check is left out for both.
        if (!o.target || mType == P_CONVERT || mType == P_WRAP || mType == P_LUT || mType == P_CONST ||
            mType == P_CONST_ALT)
            continue;
        const bool floatId = PFloatPrecisionDict::lookupName(typeName(mS, id).c_str()) != nullptr;
        // Float inputs call for a float output unless the rule ruled it out; the two tests below
        // refuse a final type on the other side.
        const bool ruleGaveFloat = ruleFloat && !o.noFloat;
        if (!ruleGaveFloat && floatId)
            FENBA_showErrorMessage("TYPEPROP_FIXEDIN_FLOATOUT",
                                   {{"port", std::to_string(j)}, {"type", typeName(mS, id)}});
        if (ruleGaveFloat && !floatId)
            FENBA_showErrorMessage("TYPEPROP_FLOATIN_FIXEDOUT",
                                   {{"port", std::to_string(j)}, {"type", typeName(mS, id)}});
    }
}

// The output of the same position takes the type, when it has none yet.
void passOn(SimStruct* S, int output, DTypeId id) {
    // The range test lets callers pass an input's position even when there is no output to match.
    // An output that is already typed is left as it is, without a mismatch message.
    if (output < ssGetNumOutputPorts(S) && ssGetOutputPortDataType(S, output) == DYNAMICALLY_TYPED)
        ssSetOutputPortDataType(S, output, id);
}

// The kinds whose ports pass types on one by one; true when `type` is one.
bool portByPort(SimStruct* S, PRIM_TYPE type, int port, DTypeId id) {
    switch (type) {
        case P_DUALMEM: {
            const bool second = DualMemPortInfo(S).hasSecondWritePort();
            if ((port == 2 || (port == 5 && second)) && !isBooleanOrUfix1(S, id))
                FENBA_showErrorMessage("DUAL_MEM_WEN_NOT_BOOLEAN",
                                       {{"portno", port == 2 ? "1" : "2"}, {"wrongtype", typeName(S, id)}});
            if (port == 0) passOn(S, 0, id);
            // The second output takes its type from port 3 when there is a second write port, and
            // from port 0 otherwise.
            if ((port == 0 && !second) || (port == 3 && second)) passOn(S, 1, id);
            return true;
        }
        case P_CHANNELIN:
        case P_CHANNELOUT: {
            const ChannelBlockDossier dossier(S);
            if (port == dossier.getValidIndex() && !isBooleanOrUfix1(S, id))
                FENBA_showErrorMessage("CHANNEL_BLOCK_BAD_VALID_PORT");
            if (dossier.hasPacketBegin() && port == dossier.getPacketBeginIndex() && !isBooleanOrUfix1(S, id))
                FENBA_showErrorMessage("CHANNEL_BLOCK_BAD_PACKET_BEGIN_PORT");
            // Control ports take part in the checks above but have no output of their own to type.
            if (!dossier.isControlPort(port)) passOn(S, port, id);
            return true;
        }
        case P_GPIN:
        case P_GPOUT:
            passOn(S, port, id);
            return true;
        case P_STALLBOUNDARY0:
        case P_STALLBOUNDARY1:
            if (port == 0 && !isBooleanOrUfix1(S, id)) FENBA_showErrorMessage("STALL_VALID_NOT_BOOLEAN");
            if (port != 0) passOn(S, port, id);
            return true;
        default:
            return false;
    }
}

// An output still untyped on a block without inputs has no type to take
// from them: its mode must name one.
void refuseInheritingWithoutInputs(SimStruct* S) {
    if (ssGetNumInputPorts(S) > 0) return;
    bool untyped = false;
    for (int j = 0; j < ssGetNumOutputPorts(S); ++j) untyped = untyped || ssGetOutputPortDataType(S, j) < 0;
    const int mode = getTypeMode(ssGetSFcnParam(S, 3));
    // Naming modes pass even with an untyped output; the three inheriting modes are refused just
    // when something is still open.
    if (!untyped || (mode != 4 && mode != 5 && mode != 6)) return;
    refuseParameter(ssGetPath(S), "output type mode", typeModeText(mode),
                    "a mode that names its type, " + typeModeText(0) + ", " + typeModeText(1) + ", " + typeModeText(2) +
                        ", " + typeModeText(3) + " or " + typeModeText(7) + ": it has no inputs to take one from");
}

}  // namespace

void setInputPortDataType(SimStruct* S, int_T port, DTypeId id) {
    if (g_debug) mexPrintf("prim: mdlSetInputPortDataType(%p) for port %d=type%d\n", static_cast<void*>(S), port, id);
    // An unsupported type leaves the port as it was, so the block does not count as fully typed.
    if (!isDataTypeSupported(S, id)) return;
    // Has to precede the scan below, which would otherwise find this very port still open and
    // return.
    ssSetInputPortDataType(S, port, id);
    const PRIM_TYPE type = getPrimBlockType(S);
    if (portByPort(S, type, port, id)) return;

    const int n = ssGetNumInputPorts(S);
    // Calls for earlier ports end here. The call that types the last open input runs the rules,
    // and later calls run them again, with giveOutputType() comparing against what was assigned.
    for (int k = 0; k < n; ++k)
        if (ssGetInputPortDataType(S, k) == DYNAMICALLY_TYPED) return;
    std::vector<InType> in;
    std::vector<const VarFloatType*> precisions;
    std::vector<int> widths;
    for (int k = 0; k < n; ++k) {
        in.push_back(describeInput(S, k));
        precisions.push_back(in.back().t);
        widths.push_back(in.back().W);
    }
    dataType_t dialog;
    getDataTypeAndScale(S, 3, 4, 5, dialog);
    // Hands this block's precisions to the shared instance before the rules ask it for the widest
    // float.
    InputTypeValidation::instance().checkInputTypes(S, precisions, widths, n, type);

    TypeRules rules(S, type, std::move(in), dialog);
    rules.apply();
    rules.assignIds();
}

// A type pushed back from downstream fills an open output or must equal the type already there;
// the inputs are not touched.
void setOutputPortDataType(SimStruct* S, int_T port, DTypeId id) { giveOutputType(S, port, id); }

void setDefaultPortDataTypes(SimStruct* S) {
    const PRIM_TYPE type = getPrimBlockType(S);
    auto dynamic = [S](int k) {
        return k < ssGetNumInputPorts(S) && ssGetInputPortDataType(S, k) == DYNAMICALLY_TYPED;
    };
    if (type == P_DUALMEM && ssGetNumInputPorts(S) > 3) {
        // Either port can lend its type to the other. With both open nothing is copied, and they
        // stay open for the final check.
        if (dynamic(3) && !dynamic(1))
            ssSetInputPortDataType(S, 3, ssGetInputPortDataType(S, 1));
        else if (dynamic(1) && !dynamic(3))
            ssSetInputPortDataType(S, 1, ssGetInputPortDataType(S, 3));
    }
    if (type == P_CHANNELIN || type == P_CHANNELOUT) {
        const ChannelBlockDossier dossier(S);
        if (dossier.hasPacketBegin() && dynamic(dossier.getPacketBeginIndex()))
            ssSetInputPortDataType(S, dossier.getPacketBeginIndex(), SS_BOOLEAN);
        // The defaults go straight to the ports and do not pass through setInputPortDataType(), so
        // no output is typed as a result.
        if (dynamic(dossier.getValidIndex())) ssSetInputPortDataType(S, dossier.getValidIndex(), SS_BOOLEAN);
        if (dynamic(dossier.getChannelIndex())) ssSetInputPortDataType(S, dossier.getChannelIndex(), SS_UINT8);
    }
    // Comes before the general check so that a source block with an inheriting mode gets the
    // message that names the dialog setting.
    refuseInheritingWithoutInputs(S);
    checkPortDataTypesKnown(S);
}

}  // namespace primsim
