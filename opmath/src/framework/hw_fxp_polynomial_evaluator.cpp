// The fixed-point polynomial evaluator: its step formats and its datapath.
#include "opmath/framework/hw_fxp_polynomial_evaluator.h"

#include <algorithm>
#include <cstdio>

#include <unitcore/cells.h>
#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "framework/check.h"
#include "framework/frame.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fxp_polynomial_evaluator";
// Columns reserved to the right of the binary point in the printed pictures. A format with more
// fraction bits than this gets no trailing padding and makes its row longer.
constexpr int kPictureColumn = 80;

}  // namespace

DMFUniqueId DMFxPPolynomialEvaluator::m_classId;

// Works out every format before any hardware exists; decompose() later reads the cuts, the cut
// arguments and the truncated products from these tables. The formats are kept as pointers, so the
// caller's objects must outlive this one.
DMFxPPolynomialEvaluator::DMFxPPolynomialEvaluator(const FixedPoint* argument,
                                                   std::vector<const FixedPoint*> coefficients)
    : mArgument(argument), mCoefficients(std::move(coefficients)) {
    // Must hold before the degree is computed, since size() - 1 wraps around on an empty list. The
    // test reads mCoefficients because the parameter has already been moved from.
    OPMATH_REQUIRE(argument && !mCoefficients.empty(), "!coefFormats.empty()",
                   "DMFxPPolynomialEvaluator: an argument format and at least one coefficient format");
    std::printf("Setting output port names \n ");
    std::printf("Output names set correctly \n");
    mDegree = static_cast<unsigned>(mCoefficients.size() - 1);
    const int n = static_cast<int>(mDegree);
    const FixedPoint& y = *mArgument;
    // c(k) of the Horner order: step i adds c(n - i).
    const auto c = [&](int k) -> const FixedPoint& { return *mCoefficients[static_cast<std::size_t>(k)]; };

    mArgumentCuts.assign(mDegree + 1, 0);
    for (int i = 1; i <= n; ++i) {
        // Step i is sized by c(n - i + 1), the coefficient that entered the sum it multiplies.
        // With a 24-bit y and an 18-bit coefficient, 6 low bits go; with a 30-bit coefficient the
        // difference is negative and max() keeps y whole.
        mArgumentCuts[i] = std::max(0, y.width() - c(n - i + 1).width());
        std::printf("y size %d, coef[%d]=%d, and trunc size is %d \n", y.width(), n - i + 1, c(n - i + 1).width(),
                    mArgumentCuts[i]);
    }

    mExactSums.assign(mDegree + 1, nullptr);
    mExactProducts.assign(mDegree + 1, nullptr);
    mCutArguments.assign(mDegree + 1, nullptr);
    mSums.assign(mDegree + 1, nullptr);
    mProducts.assign(mDegree + 1, nullptr);
    mTruncatedProducts.assign(mDegree + 1, nullptr);
    // Both chains start from the leading coefficient's own format, so entry 0 is borrowed, not
    // created here. In the other tables entry 0 stays null, because steps count from 1. With a
    // single coefficient the loop is skipped and this entry is also the result format.
    mExactSums[0] = mSums[0] = &c(n);
    for (int i = 1; i <= n; ++i) {
        // The exact chain feeds only on itself, so its formats show the growth without any
        // truncation, independent of the shortened chain below.
        mExactProducts[i] = FixedPoint::mul(y, *mExactSums[i - 1]);
        mExactSums[i] = FixedPoint::add(c(n - i), *mExactProducts[i]);

        // One guard bit below the coefficient's, two in the last step.
        const int guardBits = i == n ? 2 : 1;
        mCutArguments[i] = FixedPoint::trunc(y, 0, mArgumentCuts[i]);
        mProducts[i] = FixedPoint::mul(*mCutArguments[i], *mSums[i - 1]);
        // The last argument is the weight of the lowest bit kept. For degree 2, with 20 fraction
        // bits in c(1) and 23 in c(0), step 1 passes -21 and step 2 passes -25.
        mTruncatedProducts[i] = FixedPoint::trunc(*mProducts[i], 1, -(c(n - i).fraction() + guardBits));
        mSums[i] = FixedPoint::add(c(n - i), *mTruncatedProducts[i]);
    }
}

void DMFxPPolynomialEvaluator::Function(std::vector<NumValue>&, std::vector<NumValue>, std::vector<unsigned>,
                                        std::vector<mpfr_rnd_t>) {
    OPMATH_FAIL("DMFxPPolynomialEvaluator doesnt have an implementation for Function()");
}

// Builds the Horner chain between the unit's ports: port 0 is the argument, ports 1 to n + 1 are
// c(0) to c(n), and port n + 2 is the enable. For degree 2 the enable is therefore port 4.
bool DMFxPPolynomialEvaluator::decompose(CMathFunc* unit) {
    const std::string& base = unit->GetName();
    const int n = static_cast<int>(mDegree);
    CNet* argumentNet = unit->getInPort(0).disconnectAndGetOldNet();
    CNet* enableNet = unit->getInPort(n + 2).disconnectAndGetOldNet();
    std::vector<CNet*> coefficientNets;
    for (int k = 0; k <= n; ++k) coefficientNets.push_back(unit->getInPort(k + 1).disconnectAndGetOldNet());

    Signal* x = new Signal(mArgument, argumentNet, "x", base);
    Signal* enable = new Signal(Boolean(), enableNet, "enableSignal", base);
    std::vector<Signal*> a;
    for (int k = 0; k <= n; ++k)
        a.push_back(new Signal(mCoefficients[k], coefficientNets[k], "a" + std::to_string(k), base));

    // The layer's truncated multiplier never delivers an extra rounding bit,
    // so every step's sum is the plain sum of coefficient and product.
    Signal* s = new Signal(a[n]);
    for (int i = 1; i <= n; ++i) {
        const std::string step = std::to_string(i);
        // Keeps the top bits of x, down to bit mArgumentCuts[i]. A 24-bit x with a cut of 6 gives
        // bits 23 to 6, which must agree with the 18-bit format in mCutArguments[i].
        Signal* cut = range(x, mArgument->width() - 1, mArgumentCuts[i], mCutArguments[i], "yT" + step);
        Signal* product = truncMult(cut, s, mTruncatedProducts[i]->width(), enable, "pT" + step, true);
        // s now holds this step's sum and becomes the multiplicand of the next step, so the steps
        // must be built in ascending order.
        s = add(a[n - i], product, enable, "s" + step);
    }

    // For degree 0 no step has run, and s is still the signal made from the only coefficient.
    opmath::driveOutput(unit, 0, s, "R");
    return true;
}

// Draws a format as one character per bit, with the sign letter taking the place of the top bit.
// The width must be at least 1, or width() - 1 turns into a huge count.
void DMFxPPolynomialEvaluator::printFxPNumber(std::string label, const FixedPoint* format, int column) {
    label.resize(10, ' ');
    std::string line = label;
    // Lines up the binary points by leaving five columns for integer bits. Width 8 with fraction 6
    // gets 3 spaces, then 2 integer and 6 fraction characters. Beyond five integer bits the
    // padding stops at zero and the row shifts right.
    line.append(static_cast<std::size_t>(std::max(0, 5 + format->fraction() - format->width())), ' ');
    line += format->sign() ? 'S' : 'U';
    line.append(static_cast<std::size_t>(format->width() - 1), 'X');
    line.append(static_cast<std::size_t>(std::max(0, column - format->fraction())), ' ');
    std::printf("%s\n", line.c_str());
}

namespace {

void printRule() { std::printf("          |%s\n", std::string(80, '-').c_str()); }

}  // namespace

// Both pictures: step by step the argument (and its cut), the product (and
// its truncation), the coefficient and the sum.
void DMFxPPolynomialEvaluator::printSteps(const char* sumLabel, const std::vector<const FixedPoint*>& sums,
                                          const std::vector<const FixedPoint*>& products,
                                          const std::vector<const FixedPoint*>* truncatedProducts,
                                          const std::vector<const FixedPoint*>* cutArguments) const {
    const int n = static_cast<int>(mDegree);
    std::printf("          |     .\n");
    printFxPNumber(sumLabel + std::string("0"), sums[0], kPictureColumn);
    for (int i = 1; i <= n; ++i) {
        const std::string step = std::to_string(i);
        printFxPNumber("y", mArgument, kPictureColumn);
        // A null cutArguments or truncatedProducts selects the exact picture, which leaves out the
        // extra rows.
        if (cutArguments) printFxPNumber("y" + step, (*cutArguments)[i], kPictureColumn);
        printRule();
        std::string last = "p" + step;
        const FixedPoint* lastFormat = products[i];
        if (truncatedProducts) {
            printFxPNumber("pp" + step, products[i], kPictureColumn);
            last = "ppt" + step;
            lastFormat = (*truncatedProducts)[i];
        }
        printFxPNumber(last, lastFormat, kPictureColumn);
        std::printf("\n");
        // Printed a second time on purpose: the row above closes the multiplication, this one
        // opens the addition as its first operand.
        printFxPNumber(last, lastFormat, kPictureColumn);
        // The number in the label is the step, not the coefficient index: for degree 3, row c1
        // shows the format of mCoefficients[2].
        printFxPNumber("c" + step, mCoefficients[n - i], kPictureColumn);
        printRule();
        printFxPNumber(sumLabel + step, sums[i], kPictureColumn);
    }
}

void DMFxPPolynomialEvaluator::printDatapath(const std::vector<const FixedPoint*>& sums,
                                             const std::vector<const FixedPoint*>& products) const {
    printSteps("s", sums, products, nullptr, nullptr);
}

void DMFxPPolynomialEvaluator::printTruncatedDatapath(const std::vector<const FixedPoint*>& sums,
                                                      const std::vector<const FixedPoint*>& products,
                                                      const std::vector<const FixedPoint*>& truncatedProducts,
                                                      const std::vector<const FixedPoint*>& cutArguments) const {
    printSteps("sp", sums, products, &truncatedProducts, &cutArguments);
}
