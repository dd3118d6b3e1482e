// The default constructor arguments of the operator generator classes, kept
// in one place so that every class offers the same construction without
// arguments: the class's constructor called with these values.
//
// Classes constructed from (wE, wF) alone default to single precision,
// kSingle: DMFloatArcCosX, DMFloatArcSinX, DMFloatArcTanX, DMFloatSinPiX,
// DMFloatCosPiX, DMFloatRangeReduction, DMFloatFloor, DMFloatCeil,
// DMFloatILogB, DMFloatTanX, DMFloatInverseSqrt, DMFxPToFP,
// DMFloatCompareFused, DMFloatFusedMultiFunction, DMFloatCotX, DMFloatTanPiX,
// DMFloatCotPiX, DMFloatArcCosPi, DMFloatArcSinPi, DMFloatArcTanPi,
// DMFloatCbrt, DMFloatRint, DMFloatRound, DMFloatHypot, DMFloatHypot3d,
// DMFloatArcTan2, DMFloatDim, DMFloatSinCosX, DMFloatMod, DMFloatExp2,
// DMFloatExp10, DMFloatLog2, DMFloatLog10, DMFloatExpEM1, DMFloatLoge1px,
// DMFloatPow, DMFloatPowr, DMFloatFrac, DMFloatMagMin, DMFloatMagMax,
// DMFloatMagMinMaxFused and DMFloatDivSqrt. DMFloatAbs has no parameters and starts at kSingle.
// Classes on FixedPoint formats (DMFxPDiv, DMFxPSinCosPiX) or on a bare
// width (DMFxPFusedMultiFunction) have no defaults.
#pragma once

namespace opmath {
namespace defaults {

struct Widths {
    unsigned wE;
    unsigned wF;
};
constexpr Widths kSingle{8, 23};

// DMFloatDiv: rounding flag, method (0 polynomial, 1 polynomial and
// Newton-Raphson, 2 Newton-Raphson).
struct FloatDiv {
    unsigned wE;
    unsigned wF;
    bool correctRounding;
    int method;
};
constexpr FloatDiv kFloatDiv{8, 23, false, 0};

// DMFloatSqrt, DMFloatInverse (correctly rounded), DMFloatLoge, DMFloatExpE.
struct WidthsFlag {
    unsigned wE;
    unsigned wF;
    bool flag;
};
constexpr WidthsFlag kFloatSqrt{8, 23, true};
constexpr WidthsFlag kFloatInverse{8, 23, true};
constexpr WidthsFlag kFloatLoge{8, 23, true};
constexpr WidthsFlag kFloatExpE{8, 23, true};
// DMFloatFusedMinMax (magnitude), DMFloatFusedAddSub (faithful).
constexpr WidthsFlag kFloatFusedMinMax{8, 23, false};
constexpr WidthsFlag kFloatFusedAddSub{8, 23, false};

// DMFloatSinX, DMFloatCosX: skip argument reduction, use memory blocks.
struct WidthsTwoFlags {
    unsigned wE;
    unsigned wF;
    bool first;
    bool second;
};
constexpr WidthsTwoFlags kFloatSinX{8, 23, false, false};
constexpr WidthsTwoFlags kFloatCosX{8, 23, false, false};
// DMFloatMinMax: max, magnitude.
constexpr WidthsTwoFlags kFloatMinMax{8, 23, true, false};

// A (wE, wF) class with one integer option: DMFloatCompare (comparison
// type, -2 LT, -1 LE, 0 EQ, 1 GE, 2 GT, 3 NEQ), the casts into, within and
// out of the internal format (extra width; 0 means wF where the class says
// so), the internal-format adders and multipliers (rounding type 0 to 3).
struct WidthsInt {
    unsigned wE;
    unsigned wF;
    int option;
};
constexpr WidthsInt kFloatCompare{8, 23, 0};
constexpr WidthsInt kFloatCastIEEEtoFPC{8, 23, 0};
constexpr WidthsInt kFloatCastFPCToIEEE{8, 23, 0};
constexpr WidthsInt kFloatCastFPCtoFPC{8, 23, 0};
constexpr WidthsInt kFloatFPCALU{8, 23, 0};
constexpr WidthsInt kFloatFPCIEEEALU{8, 23, 0};
constexpr WidthsInt kFloatFPCMul{8, 23, 0};
constexpr WidthsInt kFloatFPCIEEEMul{8, 23, 0};

// DMFloatLdExp: four integers, of which only the last is kept.
struct FloatLdExp {
    int first;
    int second;
    int third;
    int kept;
};
constexpr FloatLdExp kFloatLdExp{8, 23, 1, 8};

// DMFloatFPCNorm: extra width, rounding type.
struct FloatFPCNorm {
    unsigned wE;
    unsigned wF;
    unsigned extraWidth;
    int rounding;
};
constexpr FloatFPCNorm kFloatFPCNorm{8, 26, 24, 0};

// The internal-format adder trees and dot products: operand count, rounding
// type and, for the FPC forms, the normalisation interval.
struct FloatFPCTree {
    unsigned wE;
    unsigned wF;
    int count;
    int rounding;
    int last;
};
constexpr FloatFPCTree kFloatFPCAdderTree{8, 23, 2, 0, 4};
constexpr FloatFPCTree kFloatFPCDotProduct{8, 23, 2, 0, 4};
// The FPC/IEEE forms take no normalisation interval (`last` unused).
constexpr FloatFPCTree kFloatFPCIEEEAdderTree{8, 23, 2, 0, 0};
constexpr FloatFPCTree kFloatFPCIEEEDotProduct{8, 23, 2, 0, 0};

// DMFPToFxP: fixed-point width, fraction width, signed, rounding mode.
struct FPToFxP {
    unsigned wE;
    unsigned wF;
    int width;
    int fraction;
    bool isSigned;
    int rounding;
};
constexpr FPToFxP kFPToFxP{8, 23, 1, 0, false, 1};

// DMFPIEEEToFPIEEE: input and output widths.
struct FPIEEEToFPIEEE {
    unsigned wEIn;
    unsigned wFIn;
    unsigned wEOut;
    unsigned wFOut;
};
constexpr FPIEEEToFPIEEE kFPIEEEToFPIEEE{8, 23, 11, 52};

}  // namespace defaults
}  // namespace opmath
