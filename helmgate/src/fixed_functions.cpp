#include "fixed_functions.h"

#include <opmath/fixed/fxp_method_func.h>
#include <sfuncbase/params.h>
#include <sfuncbase/primblock.h>

namespace {

// The widest input the square root, reciprocal square root and reciprocal
// datapaths take.
constexpr int kWidestInput = DMFxPMethodFunc::kWidestInput;

using Wide = unsigned __int128;

struct FixedType {
    bool isSigned;
    int width;
    int fraction;

    bool operator==(const FixedType& o) const {
        return isSigned == o.isSigned && width == o.width && fraction == o.fraction;
    }
    // The bits of the largest value.
    int magnitudeBits() const { return width - (isSigned ? 1 : 0); }
};

FixedType typeOf(const TPort& port) { return {port.isSigned(), port.getBitWidth(), port.getFractionLength()}; }

bool isPiFunction(PRIM_TYPE type) { return type == P_SINPI || type == P_COSPI || type == P_SINCOSPI; }

bool isRootOrReciprocal(PRIM_TYPE type) { return type == P_SQRT || type == P_RECIPSQRT || type == P_RECIPROCAL; }

// Whether the root of every value of `kit` (the input's type, of 32 bits at
// most) lies in `out` too, of the same fraction bits f: the exact root of
// the largest stored integer X, sqrt(X 2^-f) 2^f, is at most the smaller of
// the two largest values M, that is X 2^f <= M^2. The simulation rounds
// the root onto a float of as many fraction bits as the wider word has bits
// before the output's grid; M is on both grids, so a root at most M stays
// so.
bool rootsFit(const FixedType& kit, const FixedType& out) {
    const Wide largest = (Wide{1} << kit.magnitudeBits()) - 1;
    const Wide m = out.magnitudeBits() < kit.magnitudeBits() ? (Wide{1} << out.magnitudeBits()) - 1 : largest;
    const Wide bound = m * m;  // below 2^64
    if (kit.fraction >= 0) return kit.fraction < 64 && (largest << kit.fraction) <= bound;
    return -kit.fraction >= 64 || largest <= (bound << -kit.fraction);
}

// Whether every result in `out` is the one the hardware computing in `kit`
// gives, extended or cut to the output's width: beside the kit's type, types
// of its fraction bits that hold all results, and whose largest value is the
// kit's where a result saturates (1/0 and 1/sqrt 0 are the largest value;
// a signed reciprocal also saturates at the smallest).
bool holdsTheResults(PRIM_TYPE kind, const FixedType& kit, const FixedType& out) {
    if (out == kit) return true;
    if (out.fraction != kit.fraction) return false;
    switch (kind) {
        case P_SQRT:
            return rootsFit(kit, out);
        case P_RECIPSQRT:
            return out.magnitudeBits() == kit.magnitudeBits();
        case P_RECIPROCAL:
            return !kit.isSigned && out.magnitudeBits() == kit.magnitudeBits();
        default:  // sin and cos of pi x, in [-1, 1]
            return out.isSigned && out.width >= kit.width;
    }
}

}  // namespace

std::optional<FixedFunctionRefusal> fixedFunctionRefusal(const TBlock& block,
                                                         const std::vector<std::string> (&names)[2]) {
    const auto* prim = dynamic_cast<const TPrimBlock*>(&block);
    if (!prim || prim->inputs().empty() || names[0].empty() || prim->inputs()[0]->isFloat()) return std::nullopt;
    const PRIM_TYPE kind = prim->getPrimType();
    if (!isPiFunction(kind) && !isRootOrReciprocal(kind)) return std::nullopt;
    const FixedType in = typeOf(*prim->inputs()[0]);
    const std::string primitive = prim->info().name;
    if (isRootOrReciprocal(kind) && in.width > kWidestInput)
        return FixedFunctionRefusal{"FIXED_FUNCTION_INPUT_TOO_WIDE",
                                    {{"block", block.getPath()},
                                     {"input", names[0][0]},
                                     {"width", std::to_string(in.width)},
                                     {"limit", std::to_string(kWidestInput)},
                                     {"primitive", primitive}}};
    // sin and cos of pi x take the argument's fraction from the word's bits.
    if (isPiFunction(kind) && in.fraction > in.width)
        return FixedFunctionRefusal{"FIXED_FUNCTION_FRACTION_TOO_WIDE",
                                    {{"block", block.getPath()},
                                     {"input", names[0][0]},
                                     {"width", std::to_string(in.width)},
                                     {"fraction", std::to_string(in.fraction)},
                                     {"primitive", primitive}}};
    // sin and cos of pi x in two integer bits.
    const FixedType kit = isPiFunction(kind) ? FixedType{true, in.fraction + 2, in.fraction} : in;
    for (std::size_t j = 0; j < prim->outputs().size() && j < names[1].size(); ++j) {
        const TPort& out = *prim->outputs()[j];
        if (!out.isFloat() && holdsTheResults(kind, kit, typeOf(out))) continue;
        return FixedFunctionRefusal{"FIXED_FUNCTION_OUTPUT_TYPE_NOT_GENERATED",
                                    {{"block", block.getPath()},
                                     {"input", names[0][0]},
                                     {"output", names[1][j]},
                                     {"computed", fixedTypeName(kit.isSigned, kit.width, kit.fraction)},
                                     {"primitive", primitive}}};
    }
    return std::nullopt;
}
