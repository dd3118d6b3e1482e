// The fixed-point reciprocal square root.
#include "opmath/fixed/hw_fxp_inv_sqrt.h"

#include <cstdio>

#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "fixed/fxp_support.h"
#include "fixed/root_datapaths.h"
#include "framework/frame.h"

namespace {

// Builds a hardware unit for 1/sqrt(x) and evaluates the same function in MPFR. The input width
// picks the datapath first; above 10 bits the [1, 2) flag matters too, and above 24 bits the
// method number. RootDatapath::take supplies both the path and the two readings of the input that
// the branches choose between. Whichever branch runs, its result leaves through outputWord and
// driveOutput.
constexpr const char* kSourceFile = "opmath/hw_fxp_inv_sqrt";

using opmath::fixed::RootDatapath;

}  // namespace

DMFUniqueId DMFxPInvSQRT::m_classId;

DMFxPInvSQRT::DMFxPInvSQRT(const FixedPoint& inFormat, const FixedPoint& outFormat, bool inputInOneToTwo, int method)
    : DMFxPMethodFunc(inFormat, outFormat, inputInOneToTwo, method, Operation::ReciprocalSquareRoot) {}

// MPFR settles the edge cases: a zero input gives +Inf and a negative one NaN. Only the first
// precision and rounding mode are read.
void DMFxPInvSQRT::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                            std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_rec_sqrt(result.mpfr(), in[0].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFxPInvSQRT::decompose(CMathFunc* unit) {
    requireDatapath(kSourceFile, kNoDatapathCondition,
                    "DMFxPInvSQRT: no datapath for more than 32 input bits, nor for a method other than 0, 1 and 2 "
                    "at 25 to 32 bits");
    const int wIn = m_inFormat.width();
    const bool flag = m_inputInOneToTwo != 0;
    auto [path, x] = RootDatapath::take(RootDatapath::Root::Reciprocal, unit, m_inFormat, m_outFormat, flag);
    Signal* plain = x.plain;
    Signal* oneToTwo = x.oneToTwo;

    Signal* d;
    if (wIn <= 10) {
        m_methodName = "tables";
        d = path.tables(plain);
    } else if (wIn <= 16) {
        m_methodName = "multipartite tables";
        if (flag) {
            d = path.bipartite(oneToTwo);
        } else {
            const Split s = splitInput(wIn, false);
            const int smallBits = smallTableBits(wIn);
            d = path.piecewiseLinear(plain, smallBits, s.a, s.b, s.c);
        }
    } else if (wIn > 24 && flag && m_method == 1) {
        // Taylor and Halley need the [1, 2) flag here. Without it, a 28-bit input with method 2
        // falls through to the last branch, is normalised and gets Newton-Raphson.
        m_methodName = "taylor";
        d = path.taylor(oneToTwo);
    } else if (wIn > 24 && flag && m_method == 2) {
        m_methodName = "halley";
        d = path.halley(oneToTwo);
    } else {
        RootDatapath::Normalised n{};
        Signal* m = oneToTwo;
        if (!flag) {
            n = path.normalise(plain);
            m = n.m;
        }
        if (wIn <= 24) {
            m_methodName = "table and multiplication";
            d = path.tableAndMultiplication(m);
        } else {
            m_methodName = "multipartite table + newton-raphson";
            d = path.newtonRaphson(m);
        }
        // n is filled only when the flag is clear, so this condition must match the one around
        // normalise.
        if (!flag) d = path.denormalise(d, n);
    }
    opmath::driveOutput(unit, 0, path.outputWord(d, x), m_outFormat.width() - 1, 0, "fxpInvSQRT");
    return true;
}
