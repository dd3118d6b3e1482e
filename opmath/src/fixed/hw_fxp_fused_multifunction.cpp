// The fixed-point fused multifunction unit.
#include "opmath/fixed/hw_fxp_fused_multifunction.h"

#include <gmpxx.h>

#include <vector>

#include <simulation/amath.h>
#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "fixed/fxp_support.h"
#include "framework/check.h"
#include "framework/frame.h"

namespace {

// Computes one of twenty operations on three w-bit signed integers, chosen by a five-bit code, and
// delivers a w-bit result and a one-bit flag. An operation uses just one of the two outputs and
// leaves the other at zero; codes 20 to 31 give zero on both. Function evaluates the chosen
// operation on big integers, whereas decompose builds the groups of operations side by side and
// lets two tables pick the source of each output. Within a group the code's low bits pick the
// operation, so the multiplexer order, the tables and the cases in Function have to agree.
constexpr const char* kSourceFile = "opmath/hw_fxp_fused_multifunction";

// The result's source and the flag's source by code (the result: 0 logic,
// 1 zero, 2 the arithmetic group, 3 the multiplexer; the flag: 0 the
// comparisons, 1 the reductions, 2 zero, 3 the bit extraction).
const std::vector<SINT> kResultSource{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                      1, 1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// Read both tables at the same index: code 9 has 1 above and 0 here, a zero result with a
// comparison flag; code 19 has 1 and 3, a zero result with the extracted bit. Each table has 32
// entries, one for every value of the five-bit code.
const std::vector<SINT> kFlagSource{2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 2, 2, 2, 2,
                                    1, 1, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

mpz_class integerOf(const NumValue& v) {
    mpz_class z;
    mpfr_get_z(z.get_mpz_t(), v.mpfr(), MPFR_RNDN);
    return z;
}

}  // namespace

DMFUniqueId DMFxPFusedMultiFunction::m_classId;

DMFxPFusedMultiFunction::DMFxPFusedMultiFunction(int w) : m_w(w) {}

void DMFxPFusedMultiFunction::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                       std::vector<unsigned> precisions, std::vector<mpfr_rnd_t>) {
    const mpz_class x = integerOf(in[0]), y = integerOf(in[1]), z = integerOf(in[2]);
    const int sel = static_cast<int>(mpfr_get_d(in[3].mpfr(), MPFR_RNDN));
    const int code = static_cast<int>(mpfr_get_d(in[4].mpfr(), MPFR_RNDN));
    const int w = m_w;
    mpz_class r = 0, flag = 0;
    // GMP reads a negative number as two's complement with endless sign bits, so for i below w
    // this is the bit of the w-bit word.
    const auto bit = [](const mpz_class& v, long i) {
        return mpz_tstbit(v.get_mpz_t(), static_cast<mp_bitcnt_t>(i)) != 0;
    };
    switch (code) {
        case 0:
            r = x & y & z;
            break;
        case 1:
            r = x | y | z;
            break;
        case 2:
            r = x ^ y;
            break;
        case 3:
            // On a GMP integer ~v is -v - 1, which stays within the signed w-bit range, so the
            // complements need no masking.
            r = ~(x & y & z);
            break;
        case 4:
            r = ~(x | y | z);
            break;
        case 5:
            r = ~(x ^ y);
            break;
        case 6:
            r = ~x;
            break;
        case 7:
            for (int i = 0; i < w; ++i)
                if (bit(x, i)) mpz_setbit(r.get_mpz_t(), static_cast<mp_bitcnt_t>(w - 1 - i));
            // The reversed bits were collected as a non-negative number; a set top bit means a
            // negative word. With w = 4, x = 3 is 0011, reversed 1100 = 12, and 12 - 16 = -4.
            if (bit(r, w - 1)) r -= mpz_class(1) << w;
            break;
        case 8:
            flag = x == y;
            break;
        case 9:
            flag = x != y;
            break;
        case 10:
            flag = x >= y;
            break;
        case 11:
            flag = x < y;
            break;
        case 12:
            r = x < y ? x : y;
            break;
        case 13:
            r = x < y ? y : x;
            break;
        case 14:
            r = -x;
            break;
        case 15:
            r = abs(x);
            break;
        case 16: {
            bool all = true;
            for (int i = 0; i < w; ++i) all = all && bit(x, i);
            flag = all;
            break;
        }
        case 17: {
            bool any = false;
            for (int i = 0; i < w; ++i) any = any || bit(x, i);
            flag = any;
            break;
        }
        case 18:
            r = sel == 0 ? x : sel == 1 ? y : sel == 2 ? z : mpz_class(0);
            break;
        case 19:
            // The range test must come first: bit casts its index to an unsigned type, so a
            // negative y would turn into a huge index.
            flag = y >= 0 && y < w && bit(x, y.get_si());
            break;
        default:
            break;
    }
    NumValue result(precisions[0]);
    mpfr_set_z(result.mpfr(), r.get_mpz_t(), MPFR_RNDN);
    // Without a separate precision for the flag, the result's is used.
    NumValue flagValue(precisions.size() > 1 ? precisions[1] : precisions[0]);
    mpfr_set_z(flagValue.mpfr(), flag.get_mpz_t(), MPFR_RNDN);
    out.push_back(std::move(result));
    out.push_back(std::move(flagValue));
}

bool DMFxPFusedMultiFunction::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    CFuncUnit::Port& portY = unit->getInPort(1);
    CFuncUnit::Port& portZ = unit->getInPort(2);
    if (!portX.isFixedPoint() || !portY.isFixedPoint() || !portZ.isFixedPoint())
        OPMATH_FAIL("DMFxPFusedMultiFunction: input format unsupported");
    // The port's width replaces the one from the constructor, and Function uses it too for the
    // reversal, the reductions and the bit extraction.
    m_w = portX.getW();
    OPMATH_REQUIRE(portY.getW() == m_w && portZ.getW() == m_w, "portY.getW() == (int)m_w && portZ.getW() == (int)m_w",
                   nullptr);
    const int w = m_w;
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    Signal* x = opmath::fixed::takeInput(unit, 0, Signed(w), "x");
    Signal* y = opmath::fixed::takeInput(unit, 1, Signed(w), "y");
    Signal* z = opmath::fixed::takeInput(unit, 2, Signed(w), "z");
    Signal* sel = opmath::takeControl(unit, 3, 2, "sel");
    Signal* opSel = opmath::takeControl(unit, 4, 5, "opSel");
    Signal* en = opmath::fixed::takeEnable(unit);
    Signal* zeroCst = constant(model, Signed(w), 0, "zeroCst", base);

    // |x| and -x, the most negative x saturating to the largest value.
    Signal* isMin =
        compareEQ(x, constant(model, Signed(w), opmath::fixed::power2(w - 1), "maxInputVal", base), en, "maxInput");
    // The final +1 is withheld for the most negative x. With w = 4, -8 is 1000, inverts to 0111
    // and stays at 7, where adding 1 would wrap back to -8; -3 is 1101, inverts to 0010 and
    // becomes 3.
    Signal* notMin = inv(isMin, en);
    Signal* ocX = Xor(x, msb(x), en, "ocX");
    Signal* absX =
        range(add(ocX, And(msbU(x), notMin, en, "msbXIfNotMaxInput"), en, "absXExt"), w - 1, 0, Signed(w), "absRes");
    Signal* invX = inv(x, en, "invRes");
    Signal* negX = range(add(invX, notMin, en, "negResExt"), w - 1, 0, Signed(w), "negRes");

    // The inputs stand in the order of codes 0 to 7, since the code's low three bits are the
    // index.
    Signal* logical = mux({And({x, y, z}, en, "andRes"), Or({x, y, z}, en, "orRes"), Xor(x, y, en, "xorRes"),
                           Nand({x, y, z}, en, "nandRes"), Nor({x, y, z}, en, "norRes"), Xnor(x, y, en, "xnorRes"),
                           invX, rev(x, en, "revRes")},
                          range(opSel, 2, 0, Unsigned(3), "logicalOpSel"), en, "logicalRes");
    Signal* equal = compareEQ(x, y, en, "cmpEqRes");
    Signal* greaterOrEqual = compareGTE(x, y, en, "cmpGTERes");
    // Codes 8 to 11 end in 00 to 11. Not-equal and less-than are the inverses of the two
    // comparisons already built.
    Signal* compares = mux({equal, inv(equal, en, "cmpNEqRes"), greaterOrEqual, inv(greaterOrEqual, en, "cmpLTRes")},
                           range(opSel, 1, 0, Unsigned(2), "compareOpSel"), en, "compareRes");
    // Codes 12 to 15 also end in 00 to 11, so 12 picks the minimum and 15 the absolute value.
    Signal* misc = mux({Min(x, y, en, "minRes"), Max(x, y, en, "maxRes"), negX, absX},
                       range(opSel, 1, 0, Unsigned(2), "misc0OpSel"), en, "misc0Res");
    // A sel of 3 gives zero, as in Function.
    Signal* selected = mux({x, y, z, zeroCst}, sel, en, "muxRes");
    Signal* reductions = mux({AndR(x, en, "redAndRes"), OrR(x, en, "redOrRes")},
                             range(opSel, 0, 0, Unsigned(1), "reductionOpSel"), en, "redRes");

    // Bit y of x through a one-hot mask; indices outside 0..w-1 give 0.
    Signal* masked = x;
    if (w >= 2) {
        const int A = static_cast<int>(simulation::bitsForAddr(w));
        std::vector<simulation::MPZ> mask;
        for (int i = 0; i < w; ++i) mask.push_back(opmath::fixed::power2(i));
        // Only the low A bits of y address the mask, so an index out of range can hit a wrong bit:
        // with w = 8, y = 11 reads entry 3. The range checks below override such cases.
        Signal* maskBits =
            table(range(y, A - 1, 0, Unsigned(A), "genericBitExtractOpSel"), mask, Signed(w), en, "maksBitSelectOut");
        masked = And(x, maskBits, en, "xPostMask");
    }
    // The masked word is compared as unsigned because bit w - 1 alone would be negative as a
    // signed number and fail the test against zero.
    Signal* anySet = compareGT(range(masked, w - 1, 0, Unsigned(w), "xPostMaskR"),
                               constant(model, Unsigned(w), 0, "zW", base), en, "genericBitExtractResTmp");
    // With w = 1 no mask is built and these checks do all the work: y can be 0, which returns x's
    // single bit, or -1, which gives 0.
    Signal* above = compareGT(y, constant(model, Signed(w), w - 1, "cstwm1", base), en, "yGTCstWm1");
    Signal* below = compareGT(constant(model, Signed(w), 0, "cstz", base), y, en, "yLTZero");
    Signal* extracted =
        mux(anySet, zero(model, base), Or(above, below, en, "MuxBitExtractResSel"), en, "genericBitExtractRes");

    Signal* resultSource = table(opSel, kResultSource, Unsigned(2), en, "outMuxSelW");
    Signal* flagSource = table(opSel, kFlagSource, Unsigned(2), en, "outMuxSel1");
    // The inputs of this multiplexer and the next follow the source numbers used in the two
    // tables; reordering them means renumbering the tables.
    Signal* R = mux(logical, zeroCst, misc, selected, resultSource, en, "sRW");
    Signal* F = mux(compares, reductions, zero(model, base), extracted, flagSource, en, "sR1");
    opmath::driveOutput(unit, 0, R, w - 1, 0, "RW");
    opmath::driveOutput(unit, 1, F, 0, 0, "R1");
    return true;
}
