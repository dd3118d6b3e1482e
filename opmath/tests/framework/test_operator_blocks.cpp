// Every operator block kind through the kit and model generation: a design
// with one block of the kind (half and single precision, and a fixed-point
// format where the operator has one) is written to XML, read back, run
// through the kit's decompositions and model generation; its model runs
// on random stimuli, and each result, L cycles later, must be the result
// of the operator's netlist run alone and lie within the operator's bound
// of the exact value. The models' VHDL is analysed by GHDL.
#include <gmpxx.h>
#include <mpfr.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <testsupport/fixed_multifunction.h>
#include <testsupport/process.h>
#include <testsupport/tempdir.h>

#include "fp_unit_harness.h"
#include "framework/block_rows.h"
#include "modelgen_support.h"
#include "opmath/explog/hw_fp_cbrt.h"
#include "opmath/explog/hw_fp_exp.h"
#include "opmath/explog/hw_fp_exp10.h"
#include "opmath/explog/hw_fp_exp2.h"
#include "opmath/explog/hw_fp_expm1.h"
#include "opmath/explog/hw_fp_ilogb.h"
#include "opmath/explog/hw_fp_ldexp.h"
#include "opmath/explog/hw_fp_log10.h"
#include "opmath/explog/hw_fp_log2.h"
#include "opmath/explog/hw_fp_loge.h"
#include "opmath/explog/hw_fp_loge1px.h"
#include "opmath/explog/hw_fp_pow.h"
#include "opmath/explog/hw_fp_powr.h"
#include "opmath/fixed/hw_fp_to_fxp.h"
#include "opmath/fixed/hw_fxp_div.h"
#include "opmath/fixed/hw_fxp_fused_multifunction.h"
#include "opmath/fixed/hw_fxp_inv_sqrt.h"
#include "opmath/fixed/hw_fxp_reciprocal.h"
#include "opmath/fixed/hw_fxp_sincospi.h"
#include "opmath/fixed/hw_fxp_sqrt.h"
#include "opmath/fixed/hw_fxp_to_fp.h"
#include "opmath/fixed/hw_ieee_to_ieee.h"
#include "opmath/fparith/hw_fp_abs.h"
#include "opmath/fparith/hw_fp_compare.h"
#include "opmath/fparith/hw_fp_compare_fused.h"
#include "opmath/fparith/hw_fp_dim.h"
#include "opmath/fparith/hw_fp_div.h"
#include "opmath/fparith/hw_fp_frac.h"
#include "opmath/fparith/hw_fp_fused_addsub.h"
#include "opmath/fparith/hw_fp_fused_minmax.h"
#include "opmath/fparith/hw_fp_fused_multifunction.h"
#include "opmath/fparith/hw_fp_inverse.h"
#include "opmath/fparith/hw_fp_inverse_sqrt.h"
#include "opmath/fparith/hw_fp_minmax.h"
#include "opmath/fparith/hw_fp_mod.h"
#include "opmath/fparith/hw_fp_rounding.h"
#include "opmath/fparith/hw_fp_sqrt.h"
#include "opmath/fparith/hw_fpc_ieee_adder_tree.h"
#include "opmath/fparith/hw_fpc_ieee_dot_product.h"
#include "opmath/framework/hw_fp_fused_horner.h"
#include "opmath/framework/unit_factories.h"
#include "opmath/trig/hw_fp_arccospi.h"
#include "opmath/trig/hw_fp_arccosx.h"
#include "opmath/trig/hw_fp_arcsinpi.h"
#include "opmath/trig/hw_fp_arcsinx.h"
#include "opmath/trig/hw_fp_arctan2.h"
#include "opmath/trig/hw_fp_arctanpi.h"
#include "opmath/trig/hw_fp_arctanx.h"
#include "opmath/trig/hw_fp_cospix.h"
#include "opmath/trig/hw_fp_cosx.h"
#include "opmath/trig/hw_fp_cotpix.h"
#include "opmath/trig/hw_fp_cotx.h"
#include "opmath/trig/hw_fp_hypot.h"
#include "opmath/trig/hw_fp_hypot3d.h"
#include "opmath/trig/hw_fp_sincosx.h"
#include "opmath/trig/hw_fp_sinpix.h"
#include "opmath/trig/hw_fp_sinx.h"
#include "opmath/trig/hw_fp_tanpix.h"
#include "opmath/trig/hw_fp_tanx.h"

namespace {

using namespace blocktest;
using fsdk::StaticString;
using std::make_unique;

// ------------------------------------------------------------- shapes

// Two patterns of an IEEE output that are both NaN: the operator alone runs
// single precision on the engine's float steps, whose NaN is the host's,
// the generated model on the cells' datapaths, whose NaN is the canonical
// one; NaN compares by class.
bool bothNaN(const mpz_class& a, const mpz_class& b, const NumTypeSpec& type) {
    // A fixed-point result has no NaN pattern, so a difference there stays a mismatch in runCase.
    if (!type.isFloat()) return false;
    const int wE = type.exponentWidth(), wF = type.significandWidth();
    // A pattern is a NaN when its exponent field is all ones and its fraction is not zero; the
    // sign bit is masked off and plays no part. At half precision 0x7E00 has field 31 and fraction
    // 0x200, a NaN, while 0x7C00 has fraction 0 and is an infinity.
    const auto isNaN = [&](const mpz_class& v) {
        const mpz_class field = (v >> wF) & ((mpz_class(1) << wE) - 1);
        const mpz_class fraction = v & ((mpz_class(1) << wF) - 1);
        return field == (mpz_class(1) << wE) - 1 && fraction != 0;
    };
    // Both sides must be NaN: a NaN against a number or an infinity is still reported.
    return isNaN(a) && isNaN(b);
}

NumTypeSpec floatType(Fmt f) {
    // The type takes the fraction width first and the exponent width second, the reverse of the
    // (wE, wF) order in which the operators' constructors are called further down. Swapping the
    // two would describe a different format.
    return f == Fmt::Half ? NumTypeSpec::sfloatIEEE(10, 5) : NumTypeSpec::sfloatIEEE(23, 8);
}

// Gives the string values the one return type that the parameter lambdas share with the number and
// tuple values.
fsdk::ValueRefBase<fsdk::Value> text(fsdk::Context* ctx, const StaticString& value) { return value.get(ctx); }

// `operands` floating-point operands of the format, then the controls.
Case floatCase(Fmt f, int operands, std::vector<Input> controls = {},
               std::vector<const StaticString*> wires = {&fsdk::A_PRIM_WIRE_OUT}, std::vector<Param> params = {}) {
    // The position in c.inputs is the contract between the parts of a row: the samplers fill it,
    // buildDesign wires it and the references index it. With two operands, the first control is
    // in[2].
    Case c(f);
    const NumTypeSpec t = floatType(f);
    c.wE = static_cast<unsigned>(t.exponentWidth());
    c.wF = static_cast<unsigned>(t.significandWidth());
    // A null key makes buildDesign connect the input by its running operand number instead of by a
    // port name.
    for (int k = 0; k < operands; ++k) c.inputs.push_back({nullptr, t});
    c.inputs.insert(c.inputs.end(), controls.begin(), controls.end());
    c.wires = std::move(wires);
    c.params = std::move(params);
    return c;
}

// The block asks for faithful rounding at single precision and says
// nothing at half (correct rounding).
std::vector<Param> faithfulAtSingle(Fmt f) {
    // This must stay in step with correctlyRounded: the parameter tells the block what to build,
    // and correctlyRounded tells the generator and the error bound what to expect. If the two
    // disagree, the model and the operator alone can differ in their last bits.
    if (f != Fmt::Single) return {};
    return {{fsdk::A_FLOAT_ROUNDING, [](fsdk::Context* ctx) { return text(ctx, fsdk::A_FAITHFUL_ROUNDING); }}};
}
// True for half precision and for fixed point as well; the rows with a fixed-point format choose
// their bound for it separately.
bool correctlyRounded(const Case& c) { return c.fmt != Fmt::Single; }

// --------------------------------------------------------- references

using Fn1 = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
using Fn2 = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

// The function and its bound are copied into the closure, since the row outlives this call. The
// reference rounds to nearest at the precision of the result variable, and the operator's
// permitted error is stated in units of the last place through ulps.
Reference unary(Fn1 fn, double ulps) {
    return [=](Results& r, const std::vector<Mpfr>& in, const Case&) {
        fn(r.values[0].value, in[0], MPFR_RNDN);
        r.values[0].ulps = ulps;
    };
}
// The operands go to the function in input order, which matters where it is not symmetric, as with
// atan2(y, x), pow and dim.
Reference binary(Fn2 fn, double ulps) {
    return [=](Results& r, const std::vector<Mpfr>& in, const Case&) {
        fn(r.values[0].value, in[0], in[1], MPFR_RNDN);
        r.values[0].ulps = ulps;
    };
}
// 1 for true, 0 for false.
void truth(Expected& e, bool holds) { mpfr_set_ui(e.value, holds ? 1 : 0, MPFR_RNDN); }

// 1/sqrt(x), an infinity of x's sign for a zero.
int recSqrt(mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t rnd) {
    // mpfr_rec_sqrt gives plus infinity for a zero of either sign, so the negative zero has to be
    // handled before the call.
    if (mpfr_zero_p(x)) {
        mpfr_set_inf(out, mpfr_signbit(x) ? -1 : 1);
        return 0;
    }
    return mpfr_rec_sqrt(out, x, rnd);
}
// The division carries the sign of a zero into the infinity, so a reciprocal needs no case of its
// own for it.
int reciprocal(mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t rnd) { return mpfr_ui_div(out, 1, x, rnd); }
// The rounding mode is left unnamed because the function fixes its own; the parameter is there to
// fit Fn1. Ties go to the even integer: 2.5 gives 2 and 3.5 gives 4.
int roundNearestEven(mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t) { return mpfr_rint(out, x, MPFR_RNDN); }
// Ties go away from zero, which is what sets this apart from the function above: 2.5 gives 3 and
// -2.5 gives -3.
int roundAway(mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t) { return mpfr_round(out, x); }
int floorOf(mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t) { return mpfr_floor(out, x); }
int ceilOf(mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t) { return mpfr_ceil(out, x); }
int fracOf(mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t rnd) { return mpfr_frac(out, x, rnd); }
int absOf(mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t rnd) { return mpfr_abs(out, x, rnd); }
int cotOf(mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t rnd) { return mpfr_cot(out, x, rnd); }
// cot(pi x) = 1 / tan(pi x), at the result's precision and more.
int cotPi(mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t rnd) {
    // With 64 bits beyond the result's precision, the rounding of the tangent is far below the
    // last place of the quotient, so the two roundings act nearly as one.
    Mpfr t(mpfr_get_prec(out) + 64);
    mpfr_tanpi(t, x, MPFR_RNDN);
    return mpfr_ui_div(out, 1, t, rnd);
}
// The hypotenuse of three values.
void hypot3(mpfr_ptr out, const std::vector<Mpfr>& in) {
    // A 24-bit significand squares to at most 48 bits, so the squares are exact here. The sum is
    // gathered in the output variable itself and rounds at that variable's precision.
    Mpfr square(512);
    mpfr_set_zero(out, 1);
    for (std::size_t k = 0; k < 3; ++k) {
        mpfr_sqr(square, in[k], MPFR_RNDN);
        mpfr_add(out, out, square, MPFR_RNDN);
    }
    mpfr_sqrt(out, out, MPFR_RNDN);
}

// powr: e^(y ln x), no value for a negative x.
int powr(mpfr_ptr out, mpfr_srcptr x, mpfr_srcptr y, mpfr_rnd_t rnd) {
    // This is where powr and pow part: pow(-2, 2) is 4, while powr(-2, 2) is NaN. A negative zero
    // compares as zero here and goes on to mpfr_pow.
    if (mpfr_sgn(x) < 0) {
        mpfr_set_nan(out);
        return 0;
    }
    return mpfr_pow(out, x, y, rnd);
}

// By magnitude: the larger (max) or smaller one; of equal magnitudes the
// positive (max) or negative one.
void byMagnitude(mpfr_ptr out, mpfr_srcptr x, mpfr_srcptr y, bool max) {
    // For x = -3 and y = 2 the maximum is -3 and the minimum 2, since signs do not count. For x =
    // -1 and y = 1 the magnitudes tie: the maximum finds x negative and takes y, 1, and the
    // minimum takes x, -1. When the signs agree too, the choice makes no difference.
    const int c = mpfr_cmpabs(x, y);
    if (c == 0)
        mpfr_set(out, (mpfr_signbit(x) == 0) == max ? x : y, MPFR_RNDN);
    else
        mpfr_set(out, (c > 0) == max ? x : y, MPFR_RNDN);
}

// The comparison of kind k of the fused comparison: 0 <, 1 <=, 2 =, 3 >=,
// 4 >, 5 !=; others false.
bool compares(int k, mpfr_srcptr x, mpfr_srcptr y) {
    // The MPFR predicates are false when an operand is NaN, and that includes kind 5, which means
    // less or greater and not merely the negation of kind 2. Kinds 6 and 7, which a three-bit
    // select can still reach, fall to the default.
    switch (k) {
        case 0:
            return mpfr_less_p(x, y) != 0;
        case 1:
            return mpfr_lessequal_p(x, y) != 0;
        case 2:
            return mpfr_equal_p(x, y) != 0;
        case 3:
            return mpfr_greaterequal_p(x, y) != 0;
        case 4:
            return mpfr_greater_p(x, y) != 0;
        case 5:
            return mpfr_lessgreater_p(x, y) != 0;
        default:
            return false;
    }
}

// Reads a control operand, such as a select or a shift count, back as an integer. The controls
// have no fraction bits, so the truncation does not change them.
long integer(mpfr_srcptr v) { return mpfr_get_si(v, MPFR_RNDZ); }

// ------------------------------------------------------------- the rows

template <class T>
Generator plain() {
    // Fits the operators whose constructor needs the two widths and nothing else. Returning a
    // Generator, not the bare lambda, gives the different instances one type, which lets the
    // magMax and magMin rows choose between two of them with a conditional expression.
    return [](const Case& c) { return make_unique<T>(c.wE, c.wF); };
}

// Builds a row for the plain shape: keyless operands of one format, a single result wire and no
// block parameters. A row that needs controls, parameters or a second wire is written out in full
// in rows() instead.
Row floatRow(const std::string& label, const StaticString& kind, int operands, Generator g, Reference ref,
             Sampler s = moderate(-8, 8)) {
    return {label,
            &kind,
            {Fmt::Half, Fmt::Single},
            [=](Fmt f) { return floatCase(f, operands); },
            std::move(g),
            std::move(ref),
            std::move(s)};
}

const NumTypeSpec kBool = NumTypeSpec::ufixed(1, 0);

// A fixed-point format of one of the float-or-fixed kinds, its result typed
// alike.
Case fixedCase(const NumTypeSpec& t, std::vector<Param> params = {}) {
    // The exponent and fraction widths are not set here, as there is no floating-point operand to
    // take them from. The output format is not known yet either; runCase fills it in from the
    // generated design before it calls the generator.
    Case c(Fmt::Fixed);
    c.inputs = {{nullptr, t}};
    c.wires = {&fsdk::A_PRIM_WIRE_OUT};
    c.params = std::move(params);
    return c;
}

// The float-or-fixed kinds: floating point rounded as the block asks, or
// the fixed-point X of the input and result formats.
template <class F, class X>
Row floatOrFixed(const std::string& label, const StaticString& kind, Fn1 fn, const NumTypeSpec& fixed, bool rounding) {
    return {label,
            &kind,
            {Fmt::Half, Fmt::Single, Fmt::Fixed},
            [=](Fmt f) {
                // The faithful-rounding request goes to the block at single precision even when
                // the row was made with rounding false; that flag affects the generator's argument
                // and the bound, not the block's parameters.
                return f == Fmt::Fixed ? fixedCase(fixed)
                                       : floatCase(f, 1, {}, {&fsdk::A_PRIM_WIRE_OUT}, faithfulAtSingle(f));
            },
            [=](const Case& c) -> std::unique_ptr<DecomposeMathFunc> {
                // The formats come from the case and not from the fixed argument, so the operator
                // alone is built for the result type that model generation settled on.
                if (c.fmt == Fmt::Fixed) return make_unique<X>(c.fixedIn(0), c.fixedOut(0), false, 0);
                // Decided at compile time, so that operators with and without a third flag share
                // this template; the branch not taken is not instantiated. Where the flag exists
                // it is true if the row does not follow the block's rounding request, and
                // otherwise true at half precision and false at single.
                if constexpr (std::is_constructible_v<F, unsigned, unsigned, bool>)
                    return make_unique<F>(c.wE, c.wF, !rounding || correctlyRounded(c));
                else
                    return make_unique<F>(c.wE, c.wF);
            },
            [=](Results& r, const std::vector<Mpfr>& in, const Case& c) {
                // The bound comes out as 0.5 in one case, a row that follows the rounding request
                // at half precision; single precision, fixed point and rows without rounding get
                // 1.
                fn(r.values[0].value, in[0], MPFR_RNDN);
                // One unit of the result's last bit in fixed point.
                r.values[0].ulps = c.fmt == Fmt::Fixed || !rounding || !correctlyRounded(c) ? 1 : 0.5;
            },
            moderate(-8, 8, true)};
}

// sin(pi x) or cos(pi x) of one output (k 1 or 2), or both (k 0).
Row sinCosPi(const std::string& label, const StaticString& kind, int k, Generator floatGenerator) {
    const NumTypeSpec fixed = NumTypeSpec::sfixed(2, 12);
    // The fused block is tested in fixed point alone, and this flag also decides on the second
    // output wire and on where the cosine is stored.
    const bool fused = k == 0;
    return {label,
            &kind,
            fused ? std::vector<Fmt>{Fmt::Fixed} : std::vector<Fmt>{Fmt::Half, Fmt::Single, Fmt::Fixed},
            [=](Fmt f) {
                Case c = f == Fmt::Fixed ? fixedCase(fixed) : floatCase(f, 1);
                // The sine leaves on the first wire and the cosine on this one, the order the
                // reference relies on.
                if (fused) c.wires.push_back(&fsdk::A_PRIM_WIRE_AUX);
                return c;
            },
            [=](const Case& c) -> std::unique_ptr<DecomposeMathFunc> {
                if (c.fmt == Fmt::Fixed) return make_unique<DMFxPSinCosPiX>(c.fixedIn(0), c.fixedOut(0), 10, k);
                // Not reached for the fused row, whose format list is fixed point alone; that row
                // passes a null generator.
                return floatGenerator(c);
            },
            [=](Results& r, const std::vector<Mpfr>& in, const Case& c) {
                const double ulps = c.fmt == Fmt::Fixed ? 1 : 2;
                // With k = 1 the sine alone is written, to result 0. With k = 2 the cosine alone
                // is written, also to result 0. With k = 0 both conditions hold, and the cosine
                // moves to result 1 so as not to overwrite the sine.
                if (k != 2) mpfr_sinpi(r.values[0].value, in[0], MPFR_RNDN);
                if (k != 1) mpfr_cospi(r.values[fused ? 1 : 0].value, in[0], MPFR_RNDN);
                for (Expected& e : r.values) e.ulps = ulps;
            },
            moderate(-8, 6)};
}

// The polynomial coefficients of the two banks, a0 first.
const std::vector<std::vector<double>> kPolynomials = {{1, 0.5, 0.25}, {0.75, -0.375, 1.5}};

// The table behind the parameterized test. A row joins a block kind, its formats, the shape of its
// inputs, the generator expected for it, the reference with its bound, and the sampler. The
// generator's arguments have to repeat what the block's parameters lead the kit to choose, because
// runCase compares the model and the operator alone bit for bit.
std::vector<Row> rows() {
    using namespace fsdk;
    std::vector<Row> r;
    // The sampler's two numbers bound the exponent of the operands. An upper exponent of -1 keeps
    // |x| below 1, inside the domain of arcsine and arccosine, so the reference has a value to
    // compare with.
    r.push_back(floatRow("arcSin", A_ASIN_BLOCK, 1, plain<DMFloatArcSinX>(), unary(mpfr_asin, 2), moderate(-8, -1)));
    r.push_back(floatRow("arcCos", A_ACOS_BLOCK, 1, plain<DMFloatArcCosX>(), unary(mpfr_acos, 3.5), moderate(-8, -1)));
    r.push_back(floatOrFixed<DMFloatInverse, DMFxPReciprocal>("reciprocal", A_RECIPROCAL_BLOCK, reciprocal,
                                                              NumTypeSpec::ufixed(2, 8), true));
    r.push_back(floatRow(
        "exp", A_EXP_BLOCK, 1, [](const Case& c) { return make_unique<DMFloatExpE>(c.wE, c.wF, true); },
        unary(mpfr_exp, 2.5), moderate(-8, 3)));
    r.push_back(floatRow(
        "log", A_LOG_BLOCK, 1, [](const Case& c) { return make_unique<DMFloatLoge>(c.wE, c.wF, true); },
        unary(mpfr_log, 2.5)));
    // Range reduction is asked for at half precision (by default) and
    // switched off at single.
    for (const bool sine : {true, false})
        r.push_back({sine ? "sin" : "cos",
                     sine ? &A_SIN_BLOCK : &A_COS_BLOCK,
                     {Fmt::Half, Fmt::Single},
                     [](Fmt f) {
                         // Leaving the parameter out at half precision exercises the block's
                         // default, while single precision sets it explicitly, so the two formats
                         // cover both variants of the operator.
                         std::vector<Param> p;
                         if (f == Fmt::Single)
                             p.push_back({A_TRIG_RANGE_REDUCTION, [](Context* ctx) { return text(ctx, A_FALSE); }});
                         return floatCase(f, 1, {}, {&A_PRIM_WIRE_OUT}, p);
                     },
                     [sine](const Case& c) -> std::unique_ptr<DecomposeMathFunc> {
                         // Mirrors the parameter set in the shape. hasGeneratorUnit compares class
                         // identity alone, so a wrong flag here would pass that test and then show
                         // up as differing result bits.
                         const bool skipReduction = c.fmt == Fmt::Single;
                         if (sine) return make_unique<DMFloatSinX>(c.wE, c.wF, skipReduction, false);
                         return make_unique<DMFloatCosX>(c.wE, c.wF, skipReduction, false);
                     },
                     unary(sine ? mpfr_sin : mpfr_cos, 2),
                     moderate(-8, 2)});
    // Away from the poles (|x| below 2).
    r.push_back(floatRow("tan", A_TAN_BLOCK, 1, plain<DMFloatTanX>(), unary(mpfr_tan, 12), moderate(-8, 0)));
    // With no sampler named, floatRow's default range of exponents -8 to 8 applies. The arctangent
    // is defined everywhere, so its operands need no tighter limit.
    r.push_back(floatRow("arcTan", A_ATAN_BLOCK, 1, plain<DMFloatArcTanX>(), unary(mpfr_atan, 3)));
    // Rounding is false here, so the bound is one unit at both precisions.
    r.push_back(floatOrFixed<DMFloatInverseSqrt, DMFxPInvSQRT>("recipSqrt", A_RECIP_SQRT_BLOCK, recSqrt,
                                                               NumTypeSpec::ufixed(2, 10), false));
    r.push_back(floatRow(
        "iLogB", A_ILOGB_BLOCK, 1, plain<DMFloatILogB>(), [](Results& res, const std::vector<Mpfr>& in, const Case& c) {
            // floor(log2 |x|); -bias for a zero.
            const long bias = (1L << (c.wE - 1)) - 1;
            // MPFR keeps its significand in [1/2, 1), so its exponent is one more than floor(log2
            // |x|): 8 is 0.5 times 2^4, and 4 - 1 gives 3. A zero has no such exponent and must be
            // tested first; at half precision it yields -15.
            mpfr_set_si(res.values[0].value, mpfr_zero_p(in[0]) ? -bias : mpfr_get_exp(in[0]) - 1, MPFR_RNDN);
        }));
    // One polynomial at half precision, two selected by a second input at
    // single.
    r.push_back({"polynomial",
                 &A_POLYNOMIAL_BLOCK,
                 {Fmt::Half, Fmt::Single},
                 [](Fmt f) {
                     const std::size_t banks = f == Fmt::Half ? 1 : 2;
                     // The tuple nests one level per bank, with the constant term first in a bank.
                     // The lambda holds banks by value because buildDesign calls it after this
                     // shape function has returned.
                     std::vector<Param> p = {{A_POLYNOMIAL_DATA, [banks](Context* ctx) {
                                                  TupleValue::Elements all;
                                                  for (std::size_t b = 0; b < banks; ++b) {
                                                      TupleValue::Elements bank;
                                                      for (double a : kPolynomials[b])
                                                          bank.push_back(NumberValue::get(a, ctx));
                                                      all.push_back(TupleValue::get(bank, ctx));
                                                  }
                                                  return ValueRefBase<Value>(TupleValue::get(all, ctx));
                                              }}};
                     if (banks > 1)
                         p.push_back({A_POLYNOMIAL_BANKS,
                                      [](Context* ctx) { return ValueRefBase<Value>(NumberValue::get(2, ctx)); }});
                     // The select has no key, so buildDesign connects it as operand 1, right after
                     // x.
                     return floatCase(f, 1, banks > 1 ? std::vector<Input>{{nullptr, kBool}} : std::vector<Input>{},
                                      {&A_PRIM_WIRE_OUT}, p);
                 },
                 [](const Case& c) {
                     std::vector<std::vector<Mpfr>> values;
                     std::vector<std::vector<mpfr_srcptr>> banks;
                     values.reserve(2);
                     for (std::size_t b = 0; b < (c.fmt == Fmt::Half ? 1u : 2u); ++b) {
                         values.emplace_back();
                         // The inner vector must not reallocate while it is filled: banks holds
                         // pointers into its elements, and growth would move them. Three is the
                         // number of coefficients in a bank of kPolynomials.
                         values.back().reserve(3);
                         banks.emplace_back();
                         for (double a : kPolynomials[b]) {
                             // Fifty-three bits hold a double exactly, so the operator gets the
                             // same coefficients as the block's parameter.
                             mpfr_set_d(values.back().emplace_back(53), a, MPFR_RNDN);
                             banks.back().push_back(values.back().back());
                         }
                     }
                     return make_unique<DMFloatFusedHorner>(banks, c.wE, c.wF, false, 32, 0, false, false, -8);
                 },
                 [](Results& res, const std::vector<Mpfr>& in, const Case& c) {
                     // The select is one bit wide, so the index stays within the two banks. At
                     // half precision there is no second input, and in[1] must not be read.
                     const std::size_t bank = c.fmt == Fmt::Half ? 0 : static_cast<std::size_t>(integer(in[1]));
                     Expected& e = res.values[0];
                     mpfr_set_zero(e.value, 1);
                     // Horner's scheme from the highest coefficient down; the test decrements the
                     // unsigned index, so the body sees 2, 1, 0 and the loop ends without
                     // wrapping. For x = 1 in the first bank the value goes 0.25, 0.75, 1.75.
                     for (std::size_t i = kPolynomials[bank].size(); i-- > 0;) {
                         mpfr_mul(e.value, e.value, in[0], MPFR_RNDN);
                         mpfr_add_d(e.value, e.value, kPolynomials[bank][i], MPFR_RNDN);
                     }
                     e.ulps = 2;
                 },
                 moderate(-4, 0)});
    // A fixed-point divide is built natively, the primitive's exact
    // quotient (unitcore's model-generation tests).
    r.push_back({"divide",
                 &A_DIVIDE_BLOCK,
                 {Fmt::Half, Fmt::Single},
                 [](Fmt f) { return floatCase(f, 2, {}, {&A_PRIM_WIRE_OUT}, faithfulAtSingle(f)); },
                 [](const Case& c) -> std::unique_ptr<DecomposeMathFunc> {
                     // The flag follows the rounding that the shape asked for through
                     // faithfulAtSingle, and the bound below follows it too.
                     return make_unique<DMFloatDiv>(c.wE, c.wF, correctlyRounded(c), 0);
                 },
                 [](Results& res, const std::vector<Mpfr>& in, const Case& c) {
                     Expected& e = res.values[0];
                     mpfr_div(e.value, in[0], in[1], MPFR_RNDN);
                     // Half a unit is what correct rounding to nearest allows; a faithful result
                     // may be either neighbour of the exact quotient, hence a full unit.
                     e.ulps = correctlyRounded(c) ? 0.5 : 1;
                 },
                 moderate(-8, 8)});
    r.push_back(
        {"multPow2",
         &A_MULT_POW2_BLOCK,
         {Fmt::Half, Fmt::Single},
         [](Fmt f) {
             // The shift count is a signed five-bit integer, -16 to 15, and being keyless it
             // becomes operand 1.
             return floatCase(f, 1, {{nullptr, NumTypeSpec::sfixed(5, 0)}});
         },
         [](const Case& c) { return make_unique<DMFloatLdExp>(static_cast<int>(c.wE), static_cast<int>(c.wF), 1, 8); },
         [](Results& res, const std::vector<Mpfr>& in, const Case&) {
             // Scaling by a power of two is exact in MPFR. With operand exponents from -8 to 8 the
             // result's exponent runs from -24 to 23, which at half precision goes past the normal
             // range at both ends.
             mpfr_mul_2si(res.values[0].value, in[0], integer(in[1]), MPFR_RNDN);
         },
         moderate(-8, 8)});
    // The bound is zero: a minimum or maximum is one of its operands, so nothing may be rounded.
    for (const bool max : {false, true})
        r.push_back(floatRow(
            max ? "max" : "min", max ? A_MAX_BLOCK : A_MIN_BLOCK, 2,
            [max](const Case& c) { return make_unique<DMFloatMinMax>(c.wE, c.wF, max, false); },
            binary(max ? mpfr_max : mpfr_min, 0)));
    // Pairs the code that the comparison operator takes with the MPFR predicate that must agree
    // with it. The codes are the operator's own and differ from the kinds numbered in compares.
    struct Comparison {
        const char* label;
        const StaticString* kind;
        int code;
        int (*holds)(mpfr_srcptr, mpfr_srcptr);
    };
    // The entries live in a temporary list that is gone after the loop, so the lambdas below
    // capture the code and the predicate by value and not the entry itself.
    for (const Comparison& cmp : {Comparison{"cmpLT", &A_CMP_LT_BLOCK, -2, mpfr_less_p},
                                  Comparison{"cmpGE", &A_CMP_GE_BLOCK, 1, mpfr_greaterequal_p},
                                  Comparison{"cmpEq", &A_CMP_EQ_BLOCK, 0, mpfr_equal_p},
                                  Comparison{"cmpNE", &A_CMP_NE_BLOCK, 3, mpfr_lessgreater_p}})
        r.push_back(floatRow(
            cmp.label, *cmp.kind, 2,
            [code = cmp.code](const Case& c) { return make_unique<DMFloatCompare>(c.wE, c.wF, code); },
            [holds = cmp.holds](Results& res, const std::vector<Mpfr>& in, const Case&) {
                truth(res.values[0], holds(in[0], in[1]) != 0);
            },
            moderate(-2, 2)));
    // Half to single, single to a fixed-point format, fixed point to single.
    r.push_back({"cast",
                 &A_CAST_BLOCK,
                 {Fmt::Half, Fmt::Single, Fmt::Fixed},
                 [](Fmt f) {
                     const NumTypeSpec fixed = NumTypeSpec::sfixed(8, 8);
                     // The format names the operand here, not the result. Half precision widens to
                     // single, single goes to sfixed(8, 8), and fixed point goes to single.
                     const NumTypeSpec to = f == Fmt::Half     ? floatType(Fmt::Single)
                                            : f == Fmt::Single ? fixed
                                                               : floatType(Fmt::Single);
                     Case c = f == Fmt::Fixed ? fixedCase(fixed) : floatCase(f, 1);
                     // fixedCase leaves the floating-point widths alone, so those of the
                     // single-precision result are set here.
                     if (f == Fmt::Fixed) {
                         c.wE = 8;
                         c.wF = 23;
                     }
                     // The target type is captured by value, because the lambda runs in
                     // buildDesign, when the local variable no longer exists.
                     c.params.push_back(
                         {A_CAST_OUTPUT_TYPE, [to](Context* ctx) { return ValueRefBase<Value>(to.toValue(ctx)); }});
                     return c;
                 },
                 [](const Case& c) -> std::unique_ptr<DecomposeMathFunc> {
                     if (c.fmt == Fmt::Half) return make_unique<DMFPIEEEToFPIEEE>(5, 10, 8, 23);
                     // The 16 and 8 restate sfixed(8, 8), sixteen bits in total with eight of them
                     // after the point, and have to change together with it.
                     if (c.fmt == Fmt::Single)
                         return make_unique<DMFPToFxP>(8, 23, 16, 8, 1, 1, DMFPToFxP::NaNResult::Largest);
                     return make_unique<DMFxPToFP>(8, 23);
                 },
                 [](Results& res, const std::vector<Mpfr>& in, const Case& c) {
                     Expected& e = res.values[0];
                     // Enough for the two casts to single precision: a half-precision value and a
                     // 16-bit fixed-point value both fit in 24 significant bits, so the exact
                     // value is representable.
                     mpfr_set(e.value, in[0], MPFR_RNDN);
                     // Rounded to nearest: within half a unit, ties either way.
                     e.ulps = 0.5;
                     if (c.fmt == Fmt::Single) {
                         // Ties away from zero to the fixed-point grid.
                         Mpfr units(256);
                         // Scaling by 2^8 turns the grid of 1/256 into the integers, where
                         // mpfr_round can work. For x = 2^-9 the scaled value is 0.5, a tie, which
                         // rounds to 1 and scales back to 2^-8.
                         mpfr_mul_2si(units, in[0], 8, MPFR_RNDN);
                         mpfr_round(units, units);
                         mpfr_mul_2si(e.value, units, -8, MPFR_RNDN);
                         e.ulps = 0;
                     }
                 },
                 moderate(-8, 6)});
    // Single narrowed to half, half of the operands exact ties: to nearest,
    // ties to even, exactly.
    r.push_back({"castNarrow",
                 &A_CAST_BLOCK,
                 {Fmt::Single},
                 [](Fmt f) {
                     // The block's result type comes from the cast parameter alone, so the shape
                     // is an ordinary one-operand case with that parameter added.
                     Case c = floatCase(f, 1);
                     c.params.push_back({A_CAST_OUTPUT_TYPE, [](Context* ctx) {
                                             return ValueRefBase<Value>(floatType(Fmt::Half).toValue(ctx));
                                         }});
                     return c;
                 },
                 [](const Case&) { return make_unique<DMFPIEEEToFPIEEE>(8, 23, 5, 10); },
                 [](Results& res, const std::vector<Mpfr>& in, const Case&) {
                     // Eleven bits are half precision's ten fraction bits and the leading one.
                     // Rounding to that width matches the format as long as the result is a normal
                     // number, which the sampler's lowest exponent of -14 ensures.
                     Mpfr rounded(floatType(Fmt::Half).significandWidth() + 1);
                     mpfr_set(rounded, in[0], MPFR_RNDN);
                     mpfr_set(res.values[0].value, rounded, MPFR_RNDN);
                     res.values[0].ulps = 0;
                 },
                 [](mpz_class& out, std::mt19937_64& random, IeeeFormat f) {
                     // The exponents -14 to 15 are those of the normal half-precision numbers, so
                     // narrowing does not run into subnormals.
                     moderate(-14, 15)(out, random, f);
                     // The round bit set and the bits below it clear.
                     const int roundBit = f.wF - floatType(Fmt::Half).significandWidth() - 1;
                     // The round bit is 23 - 10 - 1 = 12. Shifting right and left by 13 clears
                     // bits 0 to 12, and the addition sets bit 12 again, which leaves the operand
                     // exactly midway between two half-precision neighbours. Random operands would
                     // hit such a tie about once in 2^13 draws.
                     if (random() % 2 == 0)
                         out = ((out >> (roundBit + 1)) << (roundBit + 1)) + (mpz_class(1) << roundBit);
                 }});
    r.push_back(floatRow(
        "abs", A_ABS_BLOCK, 1, [](const Case&) { return make_unique<DMFloatAbs>(); }, unary(absOf, 0)));
    // Three operands summed, each sum rounded: within three units of the
    // largest operand's last place.
    r.push_back(floatRow(
        "add", A_ADD_BLOCK, 3, [](const Case& c) { return make_unique<DMFloatFPCIEEEAdderTree>(c.wE, c.wF, 3, 0); },
        [](Results& res, const std::vector<Mpfr>& in, const Case&) {
            // The reference adds at MPFR's precision, while the operator rounds its partial sums,
            // so after cancellation the error can be large next to the result. In single
            // precision, 1 + 2^-24 - 1 can lose its middle operand and give 0, yet that error is
            // half a unit of the operand 1.
            Expected& e = res.values[0];
            mpfr_add(e.value, in[0], in[1], MPFR_RNDN);
            mpfr_add(e.value, e.value, in[2], MPFR_RNDN);
            // The scale starts at zero and grows to the largest operand magnitude, so that the
            // bound is measured there and not at the possibly tiny sum.
            mpfr_set_zero(e.scale, 1);
            for (const Mpfr& x : in)
                if (mpfr_cmpabs(x, e.scale) > 0) mpfr_abs(e.scale, x, MPFR_RNDN);
            e.ulps = 3;
        },
        moderate(-4, 4)));
    // Two products summed in the fused datapath.
    r.push_back({"scalarProduct",
                 &A_SCALAR_PRODUCT_BLOCK,
                 {Fmt::Half, Fmt::Single},
                 [](Fmt f) {
                     // The four operands form two products, (0, 1) and (2, 3), the pairing that
                     // the reference's loop steps through.
                     return floatCase(f, 4, {}, {&A_PRIM_WIRE_OUT},
                                      {{A_FUSED_DATAPATH,
                                        [](Context* ctx) { return ValueRefBase<Value>(NumberValue::get(5, ctx)); }}});
                 },
                 [](const Case& c) { return make_unique<DMFloatFPCIEEEDotProduct>(c.wE, c.wF, 4, 0); },
                 [](Results& res, const std::vector<Mpfr>& in, const Case&) {
                     Expected& e = res.values[0];
                     // The product of two 24-bit significands needs at most 48 bits, so it is
                     // exact at this precision.
                     Mpfr product(256);
                     mpfr_set_zero(e.value, 1);
                     mpfr_set_zero(e.scale, 1);
                     for (std::size_t k = 0; k < 4; k += 2) {
                         mpfr_mul(product, in[k], in[k + 1], MPFR_RNDN);
                         mpfr_add(e.value, e.value, product, MPFR_RNDN);
                         // The scale is the larger product and not the sum, for the same reason as
                         // in the add row: two products of opposite sign may nearly cancel.
                         if (mpfr_cmpabs(product, e.scale) > 0) mpfr_abs(e.scale, product, MPFR_RNDN);
                     }
                     e.ulps = 3;
                 },
                 moderate(-3, 3)});
    // The selects of the next two are wider than the bits their units read.
    r.push_back({"minMax",
                 &A_MINMAX_BLOCK,
                 {Fmt::Half, Fmt::Single},
                 [](Fmt f) {
                     // The select has two bits, and the reference looks at its lowest one: 0 and 2
                     // ask for the minimum, 1 and 3 for the maximum. This shows that the upper bit
                     // is ignored.
                     return floatCase(f, 2, {{&A_MINMAX_PORT_SELECT, NumTypeSpec::ufixed(2, 0)}});
                 },
                 [](const Case& c) { return make_unique<DMFloatFusedMinMax>(c.wE, c.wF, false); },
                 [](Results& res, const std::vector<Mpfr>& in, const Case&) {
                     (integer(in[2]) % 2 == 0 ? mpfr_min : mpfr_max)(res.values[0].value, in[0], in[1], MPFR_RNDN);
                 },
                 moderate(-8, 8)});
    r.push_back({"compare",
                 &A_COMPARECTRL_BLOCK,
                 {Fmt::Half, Fmt::Single},
                 [](Fmt f) {
                     // The fourth bit of the select must have no effect.
                     return floatCase(f, 2, {{&A_COMPARE_PORT_SELECT, NumTypeSpec::ufixed(4, 0)}});
                 },
                 [](const Case& c) { return make_unique<DMFloatCompareFused>(c.wE, c.wF); },
                 [](Results& res, const std::vector<Mpfr>& in, const Case&) {
                     // Reducing modulo 8 drops the unread bit: select 9 becomes kind 1, less or
                     // equal, while 14 becomes 6, which no comparison uses, and the expected
                     // result is false.
                     truth(res.values[0], compares(static_cast<int>(integer(in[2]) % 8), in[0], in[1]));
                 },
                 moderate(-1, 1)});
    r.push_back({"fixedMFunc",
                 &A_FIXED_MFUNC_BLOCK,
                 {Fmt::Fixed},
                 [](Fmt) {
                     Case c(Fmt::Fixed);
                     const NumTypeSpec w = NumTypeSpec::sfixed(8, 0);
                     // The three operands are keyless and become operands 0 to 2, while the last
                     // two inputs attach to ports by name. The reference reads them all by
                     // position, so their order here has to stay.
                     c.inputs = {{nullptr, w},
                                 {nullptr, w},
                                 {nullptr, w},
                                 {&A_FIXED_MFUNC_PORT_S, kBool},  // zero-extended to the two bits read
                                 {&A_FIXED_MFUNC_PORT_OPCODE, NumTypeSpec::ufixed(5, 0)}};
                     // This block names its result wires itself, in place of the primitive output
                     // wire used by the simpler rows. Value first and flag second is the order of
                     // the reference's results.
                     c.wires = {&A_FIXED_MFUNC_WIRE_OUT, &A_FIXED_MFUNC_WIRE_FLAG};
                     return c;
                 },
                 [](const Case&) { return make_unique<DMFxPFusedMultiFunction>(8); },
                 [](Results& res, const std::vector<Mpfr>& in, const Case&) {
                     // The operations on 8-bit two's complement integers.
                     const testsupport::MultiFunctionResult got = testsupport::fixedMultiFunction(
                         8, integer(in[0]), integer(in[1]), integer(in[2]), static_cast<int>(integer(in[3])),
                         static_cast<int>(integer(in[4])));
                     mpfr_set_si(res.values[0].value, static_cast<long>(got.result), MPFR_RNDN);
                     truth(res.values[1], got.flag);
                 },
                 moderate(-8, 8)});
    r.push_back({"floatMFunc",
                 &A_FLOAT_MFUNC_BLOCK,
                 {Fmt::Half, Fmt::Single},
                 [](Fmt f) {
                     // Three operands at positions 0 to 2, then the operand select at 3 and the
                     // operation code at 4.
                     return floatCase(f, 3,
                                      {{&A_FLOAT_MFUNC_PORT_S, NumTypeSpec::ufixed(2, 0)},
                                       {&A_FLOAT_MFUNC_PORT_OPCODE, NumTypeSpec::ufixed(4, 0)}},
                                      {&A_FLOAT_MFUNC_WIRE_OUT, &A_FLOAT_MFUNC_WIRE_FLAG});
                 },
                 plain<DMFloatFusedMultiFunction>(),
                 [](Results& res, const std::vector<Mpfr>& in, const Case&) {
                     const long s = integer(in[3]), code = integer(in[4]);
                     Expected &value = res.values[0], &flag = res.values[1];
                     // Both outputs are compared in every cycle the reference covers, so they get
                     // defaults first. A comparison code leaves the value at zero, a value code
                     // leaves the flag false, and codes 12 to 15, as well as code 10 with select
                     // 3, leave both that way.
                     mpfr_set_zero(value.value, 1);
                     truth(flag, false);
                     if (code == 0) mpfr_min(value.value, in[0], in[1], MPFR_RNDN);
                     if (code == 1) mpfr_max(value.value, in[0], in[1], MPFR_RNDN);
                     if (code == 2 || code == 3) byMagnitude(value.value, in[0], in[1], code == 3);
                     // Codes 4 to 9 map onto kinds 0 to 5 of compares, so code 6, for instance, is
                     // equality. The result goes to the flag and not to the value.
                     if (code >= 4 && code <= 9) truth(flag, compares(static_cast<int>(code - 4), in[0], in[1]));
                     if (code == 10 && s < 3) mpfr_set(value.value, in[static_cast<std::size_t>(s)], MPFR_RNDN);
                     // The larger of the first two operands, limited from above by the third: 5, 1
                     // and 3 give max 5, then min 3. The output serves as an input of the second
                     // call, which MPFR permits.
                     if (code == 11) {
                         mpfr_max(value.value, in[0], in[1], MPFR_RNDN);
                         mpfr_min(value.value, value.value, in[2], MPFR_RNDN);
                     }
                 },
                 moderate(-1, 1)});
    // The cotangent has its poles at 0 and at multiples of pi. The upper exponent of 0 excludes
    // pi, and the lower one of -8 keeps the operands away from zero, where the result would grow
    // without limit.
    r.push_back(floatRow("cot", A_COT_BLOCK, 1, plain<DMFloatCotX>(), unary(cotOf, 12), moderate(-8, 0)));
    r.push_back(sinCosPi("sinPiX", A_SINPIX_BLOCK, 1, plain<DMFloatSinPiX>()));
    r.push_back(sinCosPi("cosPiX", A_COSPIX_BLOCK, 2, plain<DMFloatCosPiX>()));
    // The poles of tan(pi x) nearest to zero are at 1/2 and -1/2, so the upper exponent is -2, for
    // |x| below 1/2.
    r.push_back(floatRow("tanPiX", A_TANPIX_BLOCK, 1, plain<DMFloatTanPiX>(), unary(mpfr_tanpi, 9), moderate(-8, -2)));
    r.push_back(floatRow("cotPiX", A_COTPIX_BLOCK, 1, plain<DMFloatCotPiX>(), unary(cotPi, 9), moderate(-8, -2)));
    r.push_back(
        floatRow("arcCosPi", A_ARCCOSPI_BLOCK, 1, plain<DMFloatArcCosPi>(), unary(mpfr_acospi, 6.6), moderate(-8, -1)));
    r.push_back(
        floatRow("arcSinPi", A_ARCSINPI_BLOCK, 1, plain<DMFloatArcSinPi>(), unary(mpfr_asinpi, 4.7), moderate(-8, -1)));
    r.push_back(floatRow("arcTanPi", A_ARCTANPI_BLOCK, 1, plain<DMFloatArcTanPi>(), unary(mpfr_atanpi, 5.3)));
    r.push_back(floatRow("cubeRoot", A_CUBEROOT_BLOCK, 1, plain<DMFloatCbrt>(), unary(mpfr_cbrt, 1)));
    // The exponents -3 to 12 cover values that round to zero, values with both integer and
    // fraction bits, and, at half precision from exponent 10 on, values that are integers already.
    // The bound is zero, because a rounded integer has one right answer.
    r.push_back(floatRow("rint", A_RINT_BLOCK, 1, plain<DMFloatRint>(), unary(roundNearestEven, 0), moderate(-3, 12)));
    r.push_back(floatRow("round", A_ROUND_BLOCK, 1, plain<DMFloatRound>(), unary(roundAway, 0), moderate(-3, 12)));
    r.push_back(floatRow("hypot", A_HYPOT_BLOCK, 2, plain<DMFloatHypot>(), binary(mpfr_hypot, 2)));
    r.push_back(floatRow(
        "hypot3d", A_HYPOT3D_BLOCK, 3, plain<DMFloatHypot3d>(),
        [](Results& res, const std::vector<Mpfr>& in, const Case&) {
            hypot3(res.values[0].value, in);
            res.values[0].ulps = 2.5;
        },
        moderate(-8, 8)));
    // atan2(y, x), y on input 0.
    r.push_back(floatRow("arcTan2", A_ARCTAN2_BLOCK, 2, plain<DMFloatArcTan2>(), binary(mpfr_atan2, 3)));
    // The positive difference, x - y where x is larger and zero otherwise. It involves one
    // rounding, hence half a unit.
    r.push_back(floatRow("dim", A_DIM_BLOCK, 2, plain<DMFloatDim>(), binary(mpfr_dim, 0.5)));
    // The sine on the result wire, the cosine on the second.
    r.push_back({"sinCosFused",
                 &A_SINCOSFUSED_BLOCK,
                 {Fmt::Half, Fmt::Single},
                 [](Fmt f) {
                     // The order of the wires decides which output is judged against which result,
                     // the sine at 0 and the cosine at 1.
                     return floatCase(f, 1, {}, {&A_PRIM_WIRE_OUT, &A_PRIM_WIRE_AUX});
                 },
                 plain<DMFloatSinCosX>(),
                 [](Results& res, const std::vector<Mpfr>& in, const Case&) {
                     mpfr_sin(res.values[0].value, in[0], MPFR_RNDN);
                     mpfr_cos(res.values[1].value, in[0], MPFR_RNDN);
                     for (Expected& e : res.values) e.ulps = 2;
                 },
                 moderate(-8, 2)});
    r.push_back(sinCosPi("sinCosPiXFused", A_SINCOSPIXFUSED_BLOCK, 0, nullptr));
    r.push_back({"addSubFused",
                 &A_ADDSUBFUSED_BLOCK,
                 {Fmt::Half, Fmt::Single},
                 [](Fmt f) {
                     // The rounding request covers both wires; the sum and the difference share
                     // one bound.
                     return floatCase(f, 2, {}, {&A_PRIM_WIRE_OUT, &A_PRIM_WIRE_AUX}, faithfulAtSingle(f));
                 },
                 [](const Case& c) { return make_unique<DMFloatFusedAddSub>(c.wE, c.wF, !correctlyRounded(c)); },
                 [](Results& res, const std::vector<Mpfr>& in, const Case& c) {
                     mpfr_add(res.values[0].value, in[0], in[1], MPFR_RNDN);
                     mpfr_sub(res.values[1].value, in[0], in[1], MPFR_RNDN);
                     // Here the generator is passed the negated rounding flag, unlike the divider,
                     // whose flag is true for correct rounding. The bound itself follows the same
                     // rule as in the divide row.
                     for (Expected& e : res.values) e.ulps = correctlyRounded(c) ? 0.5 : 1;
                 },
                 moderate(-8, 8)});
    r.push_back(floatRow("floor", A_FLOOR_BLOCK, 1, plain<DMFloatFloor>(), unary(floorOf, 0), moderate(-3, 12)));
    r.push_back(floatRow("ceil", A_CEIL_BLOCK, 1, plain<DMFloatCeil>(), unary(ceilOf, 0), moderate(-3, 12)));
    // x - trunc(x / y) y, exact.
    r.push_back(floatRow(
        "mod", A_MOD_BLOCK, 2, plain<DMFloatMod>(),
        [](Results& res, const std::vector<Mpfr>& in, const Case& c) {
            // The remainder is a multiple of the finer operand's last place and no larger in
            // magnitude than either operand, so wF + 1 bits hold it exactly: 11 at half precision,
            // 24 at single. The precision has to be set first, since mpfr_set_prec discards the
            // variable's value.
            mpfr_set_prec(res.values[0].value, static_cast<mpfr_prec_t>(c.wF + 1));
            mpfr_fmod(res.values[0].value, in[0], in[1], MPFR_RNDN);
        },
        moderate(-4, 4)));
    // The fixed-point operand is unsigned, so a negative radicand cannot occur there.
    r.push_back(floatOrFixed<DMFloatSqrt, DMFxPSQRT>("sqrt", A_SQRT_BLOCK, mpfr_sqrt, NumTypeSpec::ufixed(4, 8), true));
    // Unlike the min and max rows, these go by magnitude, and the reference settles equal
    // magnitudes by sign.
    for (const bool max : {false, true})
        r.push_back(floatRow(
            max ? "magMax" : "magMin", max ? A_MAGMAX_BLOCK : A_MAGMIN_BLOCK, 2,
            max ? plain<DMFloatMagMax>() : plain<DMFloatMagMin>(),
            [max](Results& res, const std::vector<Mpfr>& in, const Case&) {
                byMagnitude(res.values[0].value, in[0], in[1], max);
            },
            moderate(-1, 1)));
    r.push_back(floatRow("exp2", A_EXP2_BLOCK, 1, plain<DMFloatExp2>(), unary(mpfr_exp2, 2.5), moderate(-8, 3)));
    // The upper exponent is one lower than for exp2, because the result grows faster: |x| stays
    // below 8, so 10^x stays below 10^8.
    r.push_back(floatRow("exp10", A_EXP10_BLOCK, 1, plain<DMFloatExp10>(), unary(mpfr_exp10, 3.5), moderate(-8, 2)));
    r.push_back(floatRow("log2", A_LOG2_BLOCK, 1, plain<DMFloatLog2>(), unary(mpfr_log2, 1.5)));
    r.push_back(floatRow("log10", A_LOG10_BLOCK, 1, plain<DMFloatLog10>(), unary(mpfr_log10, 1.5)));
    r.push_back(floatRow("expm1", A_EXPM1_BLOCK, 1, plain<DMFloatExpEM1>(), unary(mpfr_expm1, 2.5), moderate(-8, 3)));
    r.push_back(floatRow("log1p", A_LOG1P_BLOCK, 1, plain<DMFloatLoge1px>(), unary(mpfr_log1p, 2)));
    // Bases and exponents stay below 8 in magnitude. A negative base with a fractional exponent
    // has no real power, and MPFR returns NaN for it.
    r.push_back(floatRow("pow", A_POW_BLOCK, 2, plain<DMFloatPow>(), binary(mpfr_pow, 1.5), moderate(-3, 2)));
    r.push_back(floatRow("powr", A_POWR_BLOCK, 2, plain<DMFloatPowr>(), binary(powr, 1.5), moderate(-3, 2)));
    // The fraction keeps the sign of its operand, -1.25 giving -0.25, and it is exact, so the
    // bound is zero.
    r.push_back(floatRow("frac", A_FRAC_BLOCK, 1, plain<DMFloatFrac>(), unary(fracOf, 0), moderate(-3, 12)));
    return r;
}

// ------------------------------------------------------------ the runs

const std::vector<Row>& allRows() {
    // The table is built on first use and then stays in place for the whole run, which keeps the
    // row pointers held by the test parameters valid.
    static const std::vector<Row> table = rows();
    return table;
}

struct RowCase {
    // Points into the table of allRows and does not own the row, so a RowCase is cheap to copy.
    const Row* row;
    Fmt fmt;
};

// Pairs the rows with those of their formats that are asked for, in table order. A format that a
// row does not list yields no case.
std::vector<RowCase> rowCases(const std::vector<Fmt>& formats) {
    std::vector<RowCase> out;
    for (const Row& row : allRows())
        for (Fmt f : row.formats)
            if (std::find(formats.begin(), formats.end(), f) != formats.end()) out.push_back({&row, f});
    return out;
}

// The name serves as the test's parameter name and as a directory name in the VHDL test, so labels
// have to be unique and made of letters, digits and underscores.
std::string caseName(const RowCase& c) { return c.row->label + "_" + nameOf(c.fmt); }

// GoogleTest finds this through the argument's namespace, so it has to stay beside RowCase;
// otherwise failures would print the raw bytes of the pointer and the format.
void PrintTo(const RowCase& c, std::ostream* os) { *os << caseName(c); }

// The long runs take more cycles and simulate each model's test bench.
bool fullRun() { return std::getenv("OPMATH_BLOCKS_FULL") != nullptr; }

// Shared by both tests, so that the VHDL analysed in one comes from the same passes as the models
// run in the other.
const std::vector<std::string> kKitPasses = {"DecomposeCompositePass", "DecomposeFloatPass", "FlattenExplicitPass"};

// Model "top": the inputs in the case's order, one block of the row's
// kind, its result wires to the outputs in order.
void buildDesign(mgtest::DesignBuilder& d, const Row& row, const Case& c) {
    // The name is relied on elsewhere: runCase looks the model up as "top", and the GHDL steps
    // expect a directory and files of that name.
    fsdk::Model& top = *fsdk::Model::create(d.design, "top");
    top.setParam(fsdk::A_SYNTH_CLOCK_FREQ.get(d.ctx), d.num(300));
    fsdk::Block* in = d.block(top, "in", fsdk::A_INPUT_BLOCK);
    fsdk::Block* b = d.block(top, "op", *row.kind);
    // Counts the keyless inputs alone, apart from the position k. In the minMax row the two
    // operands take ports 0 and 1, and the select goes to its named port without using up a
    // number.
    int operand = 0;
    for (std::size_t k = 0; k < c.inputs.size(); ++k) {
        fsdk::Wire& w = d.typedInput(top, *in, static_cast<int>(k), c.inputs[k].type);
        d.connect(w, *b, c.inputs[k].key ? fsdk::PureValueRef(c.inputs[k].key->get(d.ctx)) : d.num(operand++));
    }
    // Parameters are stored as functions because their values belong to a design context, and this
    // design's context does not exist when the table is built.
    for (const Param& p : c.params) b->setParam(p.key.get(d.ctx), p.value(d.ctx));
    fsdk::Block* out = d.block(top, "out", fsdk::A_OUTPUT_BLOCK);
    for (std::size_t j = 0; j < c.wires.size(); ++j)
        d.connect(d.wire(*b, c.wires[j]->get(d.ctx)), *out, d.num(static_cast<int>(j)));
}

// Whether the model has a unit of the generator's class.
bool hasGeneratorUnit(const CModel& model, const DecomposeMathFunc& expected) {
    // Units that are not mathematical functions fail the cast and are passed over, as are those
    // without a generator. The test is on the class, not on widths or flags; wrong settings are
    // left for the bit comparison in runCase to find.
    for (const auto& unit : model.getUnits())
        if (auto* f = dynamic_cast<const CMathFunc*>(unit.get()))
            if (f->getDecompose() && f->getDecompose()->getTypeId() == expected.getTypeId()) return true;
    return false;
}

mpz_class masked(std::int64_t v, int width) {
    // The simulator hands results out as signed 64-bit numbers. GMP's bitwise operators treat a
    // negative number as two's complement with endless sign bits, so the mask yields the plain
    // pattern: -1 at width 8 becomes 255.
    mpz_class m(static_cast<long>(v));
    mpz_class mask = (mpz_class(1) << width) - 1;
    return m & mask;
}

// Stimuli: floating-point operands of the row's domain, a quarter of them
// special or edge patterns; every other input random bits of its width.
class Stimuli {
public:
    Stimuli(const Row& row, const Case& c, unsigned long seed) : mRow(row), mCase(c), mRandom(seed) {
        // One list of edge patterns is enough, taken from the first floating-point input, because
        // the floating-point operands of a case share one format. With fixed-point inputs alone
        // the list stays empty and is not read.
        for (const Input& input : c.inputs)
            if (!input.type.isFixed()) {
                mEdges = optest::ieeeOperands(ieeeOf(input.type), 96, seed);
                break;
            }
    }
    // The next patterns; `edge` tells whether one of them is an edge
    // pattern.
    std::vector<mpz_class> next(bool& edge) {
        std::vector<mpz_class> out;
        edge = false;
        for (const Input& input : mCase.inputs) {
            mpz_class v;
            // Fixed-point inputs may take any pattern of their width, so they are not counted as
            // edges and the reference is held to them.
            if (input.type.isFixed() || !mRow.sampler) {
                v = (mpz_class(static_cast<unsigned long>(mRandom())) << 32) + static_cast<unsigned long>(mRandom());
                v &= (mpz_class(1) << widthOf(input.type)) - 1;
            } else if (mRandom() % 4 == 0) {
                // The choice is made per operand, but one edge operand withdraws the reference for
                // the whole cycle. With four operands, about (3/4)^4, or 32 percent, of the cycles
                // keep it.
                v = mpz_class(mEdges[mRandom() % mEdges.size()].value);
                edge = true;
            } else {
                mRow.sampler(v, mRandom, ieeeOf(input.type));
            }
            out.push_back(v);
        }
        return out;
    }

private:
    // Held by reference: the row and the case must outlive the stimuli, as they do in runCase.
    const Row& mRow;
    const Case& mCase;
    // A fixed seed makes a failing cycle come up again on the next run.
    std::mt19937_64 mRandom;
    std::vector<optest::Mpz> mEdges;
};

// The values of the patterns.
void valuesOf(const Case& c, const std::vector<mpz_class>& patterns, std::vector<Mpfr>& values) {
    // Writes into numbers the caller has already made, one per input, which avoids allocating them
    // anew in each cycle.
    for (std::size_t k = 0; k < patterns.size(); ++k) valueOf(values[k], patterns[k], c.inputs[k].type);
}

// The case generated, its model run for `cycles` cycles against the
// operator alone and the reference. With a directory, the model's VHDL and
// test bench go there (its records written while it runs).
void runCase(const RowCase& rc, int cycles, const std::string& vhdlDirectory = "") {
    const Row& row = *rc.row;
    // Not const, because the output types are filled in once the design has been generated.
    Case c = row.shape(rc.fmt);
    mgtest::DesignBuilder d;
    buildDesign(d, row, c);
    mgtest::Generated generated(d.design, nullptr, kKitPasses);
    // This has to come before the generator is called: the fixed-point rows take their result
    // format from the case.
    c.outputs = generated.outputTypes;
    ASSERT_EQ(c.wires.size(), c.outputs.size());
    CModel& model = generated.model("top");
    const std::unique_ptr<DecomposeMathFunc> expected = row.generator(c);
    // Guards against a model that computes the right values by some other unit, which the
    // comparisons further down would not notice.
    ASSERT_TRUE(hasGeneratorUnit(model, *expected)) << "no unit of the operator's generator";

    mgtest::Runner runner(model);
    const int latency = model.inputToOutputLatency(true);
    ASSERT_GE(latency, 0);
    // The test bench has to be set up before the first step, since its records are written cycle
    // by cycle during the run. The reset then starts the run from the initial state that the
    // simulated test bench begins with.
    if (!vhdlDirectory.empty()) {
        model.setDestRootDirectory(vhdlDirectory);
        model.Generate();
        model.WriteAutomaticKintarTestBench();
        model.Reset();
    }
    // A unit built directly from a second instance of the generator, outside the kit and the
    // model. It separates the two questions: whether the model carries the operator faithfully,
    // and whether the operator itself is accurate.
    AloneUnit alone(
        row.generator(c),
        [&] {
            std::vector<NumTypeSpec> types;
            for (const Input& input : c.inputs) types.push_back(input.type);
            return types;
        }(),
        c.outputs);

    // The format is mixed into the seed, so a row's formats draw different sequences, each of them
    // repeatable.
    Stimuli stimuli(row, c, 0x5eed + static_cast<unsigned long>(rc.fmt));
    // The operands of each cycle in flight, and whether the reference
    // speaks for them (operands of the operator's domain, no edge pattern:
    // the operator alone answers for those).
    std::deque<std::pair<std::vector<mpz_class>, bool>> pending;
    // At 256 bits the operands' exact values fit, so the reference starts from what the hardware
    // was given.
    std::vector<Mpfr> values(c.inputs.size(), Mpfr(256));
    int failures = 0, checked = 0;
    // The extra latency cycles push the last operands through the pipeline, with zeros fed in
    // behind them. Stopping after a few failures keeps a broken operator from flooding the log.
    for (int n = 0; n < cycles + latency && failures < 5; ++n) {
        bool edge = true;
        const std::vector<mpz_class> in = n < cycles ? stimuli.next(edge) : std::vector<mpz_class>(c.inputs.size(), 0);
        for (std::size_t k = 0; k < in.size(); ++k) runner.in[k] = static_cast<std::int64_t>(in[k].get_ui());
        const std::vector<std::int64_t> shown = runner.step();
        if (!vhdlDirectory.empty()) model.StepTestbench();
        pending.emplace_back(in, !edge);
        // The queue holds more than latency entries once the first result is due. With a latency
        // of 3, cycle 3 brings it to four entries, and the front is the operands of cycle 0. The
        // zeros fed in at the end are still queued when the loop ends and are not judged.
        if (static_cast<int>(pending.size()) <= latency) continue;
        const std::vector<mpz_class> operands = pending.front().first;
        const bool reference = pending.front().second;
        pending.pop_front();
        // Run for the edge patterns too, where it is the sole check on the model.
        const std::vector<mpz_class> own = alone.run(operands);
        std::string where = "cycle " + std::to_string(n) + ", operands";
        for (const mpz_class& v : operands) where += " " + v.get_str(16);
        // Made afresh for each result, so that a bound, a scale or a skip mark from an earlier
        // cycle cannot leak into this one.
        Results results(c.outputs.size());
        if (reference) {
            valuesOf(c, operands, values);
            row.reference(results, values, c);
        }
        for (std::size_t j = 0; j < c.outputs.size(); ++j) {
            const mpz_class got = masked(shown[j], widthOf(c.outputs[j]));
            // Compared bit for bit, so a zero of the wrong sign or a last bit that is off counts
            // as a failure even if it lies within the operator's bound.
            if (got != own[j] && !bothNaN(got, own[j], c.outputs[j])) {
                ++failures;
                ADD_FAILURE() << where << ": output " << j << " is " << got.get_str(16) << ", the operator alone gives "
                              << own[j].get_str(16);
            }
            if (!reference || results.skipped[j]) continue;
            // Counts outputs and not cycles, before the verdict is known, so a wrong result is
            // counted as checked too.
            ++checked;
            const ::testing::AssertionResult verdict = judge(got, results.values[j], c.outputs[j]);
            if (!verdict) {
                ++failures;
                ADD_FAILURE() << where << ": output " << j << ": " << verdict.message();
            }
        }
    }
    // The records have to be complete on disk before GHDL reads them.
    if (!vhdlDirectory.empty()) model.CloseTestbenchHandles();
    // Keeps a run from passing because the reference was hardly consulted. For 300 cycles the
    // floor is 75; the scalar product, with about 32 percent of its cycles free of edge patterns,
    // reaches around 95.
    EXPECT_GT(checked, cycles / 4) << "too few results against the reference";
}

class OperatorBlock : public ::testing::TestWithParam<RowCase> {
protected:
    // Done once for the suite, before its first model is generated.
    static void SetUpTestSuite() { requireMathematicalFunctions(); }
};

TEST_P(OperatorBlock, ModelMatchesTheOperatorAndItsReference) {
    if (!fullRun()) {
        // The short run writes no VHDL; it checks the model against the operator and the reference
        // alone.
        runCase(GetParam(), 300);
        return;
    }
#ifdef GHDL_EXECUTABLE
    // The directory has to live until GHDL has finished with it, so it is declared here and not
    // inside runCase.
    testsupport::TempDir dir;
    runCase(GetParam(), 3000, dir.path());
    const testsupport::CommandResult run = testsupport::runGhdl(GHDL_EXECUTABLE, dir.path() + "/top",
                                                                {"fenba_cells.vhd", "top.vhd", "top_tb.vhd"}, "top_tb");
    EXPECT_EQ(0, run.status) << run.output;
    // The leading space matters: without it, a report of 10 mismatches would match as well.
    EXPECT_NE(std::string::npos, run.output.find(" 0 mismatches")) << run.output;
#else
    // Where the build has no GHDL, the long run still covers the cycles, but without a test bench.
    runCase(GetParam(), 3000);
#endif
}

INSTANTIATE_TEST_SUITE_P(Rows, OperatorBlock, ::testing::ValuesIn(rowCases({Fmt::Half, Fmt::Single, Fmt::Fixed})),
                         [](const ::testing::TestParamInfo<RowCase>& p) { return caseName(p.param); });

#ifdef GHDL_EXECUTABLE
// The VHDL of every half-precision and fixed-point case, each in a
// directory of its own, analysed by GHDL in one run.
TEST(OperatorBlocksVhdl, EveryModelAnalyses) {
    // This test does not use the fixture, so it needs the call for itself.
    requireMathematicalFunctions();
    testsupport::TempDir dir;
    // A command that succeeds, so that the pieces for the cases can be joined on with the same
    // leading "&&".
    std::string script = "true";
    for (const RowCase& rc : rowCases({Fmt::Half, Fmt::Fixed})) {
        const std::string name = caseName(rc);
        Case c = rc.row->shape(rc.fmt);
        mgtest::DesignBuilder d;
        buildDesign(d, *rc.row, c);
        mgtest::Generated generated(d.design, nullptr, kKitPasses);
        CModel& model = generated.model("top");
        mgtest::Runner runner(model);
        // The file names are the same for all cases, so they need separate directories to avoid
        // overwriting one another.
        model.setDestRootDirectory(dir.path() + "/" + name);
        model.Generate();
        // The parentheses run the cd in a subshell, so the next case starts from the common
        // directory again. When an analysis fails, the case's name is printed and false keeps the
        // failure, which stops the chain at the first bad model and names it in the output.
        script += " && (cd '" + name + "/top' && " + GHDL_EXECUTABLE +
                  " -a --std=08 -frelaxed fenba_cells.vhd top.vhd || { echo " + name + "; false; })";
    }
    const testsupport::CommandResult run = testsupport::runIn(dir.path(), script);
    EXPECT_EQ(0, run.status) << run.output;
}
#endif

}  // namespace
