// The accumulator check, the general-scalar works, the polynomial bank and
// the registration of the arithmetic creators.
#include "primsim_float.h"

#include "block_info.h"
#include "primsim_check.h"

#include "creators/arith_creators.h"
#include "creators/arith_support.h"
#include "creators/creator_support.h"
#include "delegates/kinds_impl.h"
#include "functors/accumulate.h"
#include "functors/polynomial.h"

#include <sfuncbase/params.h>
#include <unitcore/messages.h>

#include <climits>
#include <cmath>
#include <string>

using simulation::FixedRef;
using simulation::SingleRef;

using namespace arith;

namespace {

// Builds works for operators that share one pattern: describe the ports in a POperatorInfo, let
// withRep choose the C++ representation of the values, and wrap the matching delegate in a
// PVectorMap. The accumulators add running state, which the work owns and the delegate reaches
// through a plain pointer. User errors in the accumulator bounds are reported by a separate
// validator that has to run before the creator; the polynomial bank checks its coefficients while
// it is being created. The registration at the end puts these creators and the arithmetic and math
// ones into one table.
const char kFloatSource[] = "s_functions/primsim_float";

const simulation::VarType* valueType(const PDataType& type) {
    return POperatorInfo::vTypeFor(type, POperatorInfo::kFixedLegacy);
}

// The real part's delegate over d, or the pair of parts over d (both parts
// from one description).
template <class Leaf>
PWorkPtr generalWork(SimStruct* S, PBlockPortInfo& b, POperatorInfo& d) {
    // Output 0 alone decides between one delegate and a pair. Both parts get the same description,
    // hence the same state offset, which is why the accumulators build their pair in
    // accumulatorWork instead.
    return creators::vectorWork<PVectorMap>(S, b, creators::perPart<Leaf>(d, complexOut(b, 0)));
}

// Data inputs `in` and data outputs `out`, all of output 0's type.
POperatorInfo dataPorts(const PBlockPortInfo& b, std::initializer_list<unsigned> in,
                        std::initializer_list<unsigned> out) {
    POperatorInfo::initializeClass();
    POperatorInfo d;
    const simulation::VarType* t = valueType(outType(b, 0));
    for (unsigned k : in) d.dataPortIn(k, t);
    for (unsigned k : out) d.dataPortOut(k, t);
    return d;
}

// Control selects the delegate family for operators with an input that is not a data port, such as
// the load of PAddSload. The choice is made at compile time, so F is instantiated with the chosen
// delegate only.
template <template <class> class F, bool Control>
PWorkPtr generalByOutput(SimStruct* S, PBlockPortInfo& b, POperatorInfo& d) {
    return withRep(repOf(outType(b, 0)), [&](auto tag) {
        using T = typename decltype(tag)::type;
        if constexpr (Control)
            return generalWork<CxDCtrlGeneralScalar<F<T>, T, T>>(S, b, d);
        else
            return generalWork<CxDGeneralScalar<F<T>, T, T>>(S, b, d);
    });
}

// Dialog parameter 10 as the three exponent bounds; the validator has
// reported values that break their order. Beyond 32 bits a bound means the
// same as the 32-bit limit (no exponent is larger).
struct AccumulatorBounds {
    // Kept in dialog order, which is not ascending: the lower bound is at 0, the upper at 1, and
    // the value between them at 2.
    int iVals[3];
};
AccumulatorBounds accumulatorBounds(SimStruct* S) {
    const DialogDoubles init(S, kValueParam);
    const std::size_t nSize = init.count();
    PRIMSIM_CHECK_IN(kFloatSource, nSize == 3);
    AccumulatorBounds bounds{};
    for (int k = 0; k < 3; ++k) {
        const double v = std::trunc(init.real()[k]);
        // Clamped before the cast, because converting a double outside the range of int is
        // undefined. A bound of 1e10 becomes INT_MAX.
        bounds.iVals[k] = v >= INT_MAX ? INT_MAX : v <= INT_MIN ? INT_MIN : static_cast<int>(v);
    }
    const int* iVals = bounds.iVals;
    // A failed check here is an internal error; the message meant for the user comes from
    // validateAccumulatorInitValues, which tests the same order on the unclamped values.
    PRIMSIM_CHECK_IN(kFloatSource, (iVals[0] < iVals[2]) && (iVals[2] <= iVals[1]));
    return bounds;
}

// The running values of an accumulator, one per signal component, owned by
// the work; the imaginary parts' delegate starts at row `width`.
template <class F, class T>
PWorkPtr accumulatorWork(SimStruct* S, PBlockPortInfo& b, POperatorInfo& d, const simulation::VarType* t,
                         unsigned flagsPerRow) {
    // One row per real or imaginary component. A complex output of width 4 with 3 flags per row
    // gets 8 values and 24 flags, and its imaginary parts start at row 4.
    const unsigned width = static_cast<unsigned>(b.outputs[0].vecWidth);
    const unsigned rows = width * static_cast<unsigned>(b.outputs[0].complexity);
    auto state = std::make_unique<OperationFloatAccState<T>>(t, rows, rows * flagsPerRow);
    d.m_state = state.get();
    d.m_stateOffset = 0;
    // Copied after m_state is set, so both parts work on the same state object and are kept apart
    // by their starting row.
    POperatorInfo im = d;
    im.m_stateOffset = static_cast<int>(width);
    std::unique_ptr<ComplexDelegate> op;
    if (complexOut(b, 0))
        op = std::make_unique<CxDCtrlGeneralElementwise<F, T, T>>(PartDescriptions{d, im});
    else
        op = std::make_unique<CxDCtrlGeneralScalar<F, T, T>>(d);
    auto w = std::make_unique<PVectorMap>(S, b, std::move(op));
    // The work takes over the state that the delegate points to. Without this the state would be
    // destroyed on return and leave the delegate with a dangling pointer.
    w->addResource(std::make_unique<OperationStateResource>(std::move(state)));
    return w;
}

// The float accumulators' input 1 is a single, built in or of its widths.
void checkSingleInput(const PBlockPortInfo& b) {
    const simulation::VarFloatType* vt = inType(b, 1).floatType;
    PRIMSIM_CHECK_IN(kFloatSource, vt);
    const simulation::VarFloatType* vft = vt;
    // Compares the widths and not the type object, so a custom float with 8 exponent and 23
    // fraction bits is accepted like the built-in single.
    PRIMSIM_CHECK_IN(kFloatSource, vft && vft->getWE() == 8 && vft->getWF() == 23);
}

// Describes the listed inputs and output 0 with the built-in single type, whatever type object the
// port carries. Input 0 is left out by both callers, which use a control delegate.
POperatorInfo singleAccumulatorPorts(std::initializer_list<unsigned> in) {
    POperatorInfo::initializeClass();
    POperatorInfo d;
    const simulation::VarType* t = &simulation::SysSingleType::builtIn;
    for (unsigned k : in) d.dataPortIn(k, t);
    d.dataPortOut(0, t);
    return d;
}

std::string text(std::size_t v) { return std::to_string(v); }

// The polynomial coefficients' checks, in order; rows are the matrix's own
// (column-major storage).
void checkCoefficients(SimStruct* S, const MatrixParam& m, int banks, int inputWidth) {
    const std::string block = ssGetPath(S);
    // Has to come first: the count is converted to an unsigned divisor below, where 0 would divide
    // by zero and a negative number would turn into a huge one.
    if (banks < 1) FENBA_showErrorMessage("POLYCOEF_BANKS_POS", {{"block", block}, {"banks", std::to_string(banks)}});
    const std::size_t rows = m.rows(), columns = m.cols(), n = static_cast<std::size_t>(banks);
    if (rows % n != 0)
        FENBA_showErrorMessage("POLYCOEF_ROWS_MULTIPLE",
                               {{"block", block}, {"rows", text(rows)}, {"banks", std::to_string(banks)}});
    const std::size_t rowsPerBank = rows / n;
    // A bank has either a single row or one row per element of input 0. With 8 rows and 2 banks
    // there are 4 rows per bank, so the input must be 4 wide; 2 rows and 2 banks fit any width.
    if (rowsPerBank != 1 && rowsPerBank != static_cast<std::size_t>(inputWidth))
        FENBA_showErrorMessage(
            "POLYCOEF_VECTOR_WIDTH_INPUT",
            {{"block", block}, {"vwidth", text(rowsPerBank)}, {"vinput", std::to_string(inputWidth)}});
    // Tested before the loop below, whose index uses columns - 1 and would wrap around for a
    // matrix without columns.
    if (columns < 3) FENBA_showErrorMessage("POLYCOEF_ORDER_TOO_LOW", {{"block", block}, {"ncols", text(columns)}});
    const std::vector<double>& c = m.realData();
    // Looks at the first and last coefficient of each row; one zero in either is enough for the
    // error. In a matrix of 2 rows and 3 columns, row 1 has them at c[1] and c[1 + 2 * 2] = c[5].
    for (std::size_t r = 0; r < rows; ++r)
        if (c[r] == 0 || c[r + (columns - 1) * rows] == 0)
            FENBA_showErrorMessage("POLYCOEF_FIRSTLAST_COLUMN_ZEROS", {{"block", block}});
}

}  // namespace

void validateAccumulatorInitValues(SimStruct* S, PBlockPortInfo&) {
    const DialogDoubles init(S, kValueParam);
    // The count is tested before three values are read from the parameter.
    if (init.count() != 3) FENBA_showErrorMessage("ACCUMULATOR_WRONG_NUMBER_INITVALUES", {{"block", ssGetPath(S)}});
    // Compared truncated, as doubles: a value that is no number breaks the
    // order.
    const double iVals[3] = {std::trunc(init.real()[0]), std::trunc(init.real()[1]), std::trunc(init.real()[2])};
    // {-10, 20, 5} passes, since -10 < 5 <= 20, while {-10, 5, 20} fails. {0.2, 5, 0.9} fails as
    // well, because 0.2 and 0.9 both truncate to 0 and the first comparison is strict.
    if (!((iVals[0] < iVals[2]) && (iVals[2] <= iVals[1])))
        FENBA_showErrorMessage("ACCUMULATOR_INITVALUES_BAD_RANGE", {{"block", ssGetPath(S)}});
}

void registerAccumulatorValidator(std::map<int, PWorkFactory::Validator>& validators) {
    validators[P_ACCUMULATOR] = validateAccumulatorInitValues;
}

PWorkPtr createAddSubFusedWork(SimStruct* S, PBlockPortInfo& b) {
    // An unexpected port count gives no work at all, as in the saturation, synchronous load and
    // classifier creators; the accumulators treat it as a failed check.
    if (!ports(b, 2, 2)) return nullptr;
    POperatorInfo d = dataPorts(b, {0, 1}, {0, 1});
    return generalByOutput<PAddSubFused, false>(S, b, d);
}

PWorkPtr createSaturateWork(SimStruct* S, PBlockPortInfo& b) {
    if (!ports(b, 3, 1)) return nullptr;
    POperatorInfo d = dataPorts(b, {0, 1, 2}, {0});
    return generalByOutput<PSaturate, false>(S, b, d);
}

PWorkPtr createAddSloadWork(SimStruct* S, PBlockPortInfo& b) {
    if (!ports(b, 4, 1)) return nullptr;
    // The load control is an integer, never aligned to the data's binary
    // point (a shift could move its set bit out of the 32 bits read).
    b.inputFlags[2] = 1;
    // Input 2 is missing from the list on purpose: it is the load control, and the control
    // delegate is chosen for it by the true argument below.
    POperatorInfo d = dataPorts(b, {0, 1, 3}, {0});
    return generalByOutput<PAddSload, true>(S, b, d);
}

PWorkPtr createAccumulatorWork(SimStruct* S, PBlockPortInfo& b) {
    PRIMSIM_CHECK_IN(kFloatSource, b.outputs.size() == 4 && b.inputs.size() == 2);
    const AccumulatorBounds bounds = accumulatorBounds(S);
    // The value type comes from input 0 here, unlike in dataPorts, which takes it from output 0.
    const simulation::VarType* t = valueType(inType(b, 0));
    POperatorInfo::initializeClass();
    POperatorInfo d;
    d.addVtIn(inType(b, 0), POperatorInfo::kFixedLegacy);
    // The bounds must be in the description before accumulatorWork runs, since that copies it for
    // the imaginary part.
    d.m_params.assign(bounds.iVals, bounds.iVals + 3);
    d.dataPortIn(0, t);
    d.dataPortOut(0, t);
    for (unsigned k = 1; k <= 3; ++k) d.ctrlPortOut(k);
    return withRep(repOf(inType(b, 0)), [&](auto tag) -> PWorkPtr {
        using T = typename decltype(tag)::type;
        // Fixed-point data gives no work. The constexpr branch also keeps PAccumulator from being
        // instantiated for a fixed representation.
        if constexpr (isFixed<T>)
            return nullptr;
        else
            return accumulatorWork<PAccumulator<T>, T>(S, b, d, t, 3);
    });
}

PWorkPtr createFloatAccumulatorWork(SimStruct* S, PBlockPortInfo& b) {
    PRIMSIM_CHECK_IN(kFloatSource, b.outputs.size() == 1 && b.inputs.size() == 2);
    checkSingleInput(b);
    POperatorInfo d = singleAccumulatorPorts({1});
    // No choice of representation is needed, as the input was just checked to be single. There are
    // no flag outputs, so no flags are reserved.
    return accumulatorWork<PFloatAcc, SingleRef>(S, b, d, &simulation::SysSingleType::builtIn, 0);
}

PWorkPtr createFloatMultAccumulatorWork(SimStruct* S, PBlockPortInfo& b) {
    PRIMSIM_CHECK_IN(kFloatSource, b.outputs.size() == 1 && b.inputs.size() == 3);
    checkSingleInput(b);
    // Only real results are supported here, whereas createFloatAccumulatorWork also handles
    // complex ones.
    if (complexOut(b, 0)) PRIMSIM_UNREACHABLE_IN(kFloatSource);
    POperatorInfo d = singleAccumulatorPorts({1, 2});
    return accumulatorWork<PFloatMultAcc, SingleRef>(S, b, d, &simulation::SysSingleType::builtIn, 0);
}

PWorkPtr createFloatClassifierWork(SimStruct* S, PBlockPortInfo& b) {
    if (!ports(b, 1, 4)) return nullptr;
    POperatorInfo::initializeClass();
    POperatorInfo d;
    d.dataPortIn(0, valueType(inType(b, 0)));
    for (unsigned k = 0; k < 4; ++k) d.dataPortOut(k, &simulation::WideFixedType::legacy);
    // The representation follows the input, because the four outputs are fixed-point words
    // whatever float format is classified.
    return withRep(repOf(inType(b, 0)), [&](auto tag) -> PWorkPtr {
        using T = typename decltype(tag)::type;
        if constexpr (isFixed<T>)
            return nullptr;
        else
            return generalWork<CxDGeneralScalar<PFloatClassifier<T>, FixedRef, T>>(S, b, d);
    });
}

PWorkPtr createPolynomialWork(SimStruct* S, PBlockPortInfo& b) {
    if (b.outputs.size() != 1 || complexOut(b, 0) || b.inputs.empty()) return nullptr;
    // The bank count is looked up by parameter name on the block's path, while the coefficients
    // come from the dialog parameter.
    const int banks = getIntParamFromPath(ssGetPath(S), "banks");
    MatrixParam coefficients = readMatrixParam(S, kValueParam);
    // The checks come before the matrix is handed on, so a bad one is reported in terms of the
    // user's own rows and columns.
    checkCoefficients(S, coefficients, banks, b.inputs[0].vecWidth);
    // The bank select is an integer, never aligned.
    if (b.inputs.size() > 1) b.inputFlags[1] = 1;
    // Read the shape before the next statements: the matrix is moved into the description there
    // and must not be used afterwards.
    const int rows = static_cast<int>(coefficients.rows()), columns = static_cast<int>(coefficients.cols());
    POperatorInfo::initializeClass();
    POperatorArrayInit d(std::move(coefficients), outType(b, 0), ssGetPath(S));
    d.addVtOut(outType(b, 0), POperatorInfo::kFixedLegacy);
    d.m_params = {banks, rows, columns};
    return withRep(repOf(outType(b, 0)), [&](auto tag) -> PWorkPtr {
        using T = typename decltype(tag)::type;
        if constexpr (isFixed<T>)
            return nullptr;
        else
            return work<PVectorMap>(S, b, std::make_unique<CxDCtrlUnary<PPolynomialBank<T>, T, T>>(d));
    });
}

// Assignment replaces an entry that already exists for a key, so when another registration writes
// the same key, the later call wins.
void registerFloatWorkCreators(std::unordered_map<int, PWorkFactory::Creator>& c) {
    // This file's works.
    c[P_SATURATE] = createSaturateWork;
    c[P_ADDSLOAD] = createAddSloadWork;
    c[P_ADDSUBFUSED] = createAddSubFusedWork;
    c[P_FLOATMULTACC] = createFloatMultAccumulatorWork;
    c[P_FLOATACC] = createFloatAccumulatorWork;
    c[P_POLYNOMIAL] = createPolynomialWork;
    // Install registerAccumulatorValidator's check along with this entry; without it, wrong bounds
    // show up as a failed internal check and not as a message about the block.
    c[P_ACCUMULATOR] = createAccumulatorWork;
    c[P_FLOATCLASSIFIER] = createFloatClassifierWork;
    // Arithmetic, comparison and conversion.
    c[P_ADD] = createAddWork;
    c[P_ADD_ALT] = createAddWork;
    c[P_SUB] = createSubWork;
    c[P_ADDSUB] = createAddSubWork;
    c[P_MULT] = createMultWork;
    c[P_CONSTMULT] = createConstMultWork;
    c[P_SCALARPRODUCT] = createScalarProductWork;
    c[P_NEG] = createNegWork;
    c[P_CMPGE] = createCompareGEWork;
    c[P_CMPLT] = createCompareLTWork;
    c[P_CMPEQ] = createCompareEQWork;
    c[P_CMPNE] = createCompareNEWork;
    c[P_CONVERT] = createConvertWork;
    c[P_RECIPROCAL] = createReciprocalWork;
    c[P_MINIMUM] = createMinWork;
    c[P_MAXIMUM] = createMaxWork;
    c[P_ABS] = createAbsWork;
    c[P_MINMAXCTRL] = createMinMaxCtrlWork;
    c[P_CMPCTRL] = createCompareCtrlWork;
    c[P_CONJUGATE] = createConjugateWork;
    c[P_DIV] = createDivWork;
    c[P_DIM] = createDimWork;
    c[P_MOD] = createModWork;
    c[P_MAGMIN] = createMagMinWork;
    c[P_MAGMAX] = createMagMaxWork;
    // Mathematical functions.
    c[P_RECIPSQRT] = createRecipSqrtWork;
    c[P_LOG] = createLogWork;
    c[P_EXP] = createExpWork;
    c[P_SIN] = createSinWork;
    c[P_COS] = createCosWork;
    c[P_TAN] = createTanWork;
    c[P_COT] = createCotWork;
    c[P_SINPI] = createSinPiXWork;
    c[P_COSPI] = createCosPiXWork;
    c[P_TANPI] = createTanPiXWork;
    c[P_COTPI] = createCotPiXWork;
    c[P_ACOSPI] = createACosPiWork;
    c[P_ASINPI] = createASinPiWork;
    c[P_ATANPI] = createATanPiWork;
    c[P_CBRT] = createCbrtWork;
    c[P_RINT] = createRintWork;
    c[P_ROUND] = createRoundWork;
    c[P_HYPOT] = createHypotWork;
    c[P_HYPOT3D] = createHypot3dWork;
    c[P_ATAN2] = createATan2Work;
    c[P_SINCOS] = createSinCosWork;
    c[P_SINCOSPI] = createSinCosPiXWork;
    c[P_FLOOR] = createFloorWork;
    c[P_CEIL] = createCeilWork;
    c[P_SQRT] = createSqrtWork;
    c[P_EXP2] = createExp2Work;
    c[P_EXP10] = createExp10Work;
    c[P_LOG2] = createLog2Work;
    c[P_LOG10] = createLog10Work;
    c[P_EXPM1] = createExpm1Work;
    c[P_LOG1P] = createLog1pWork;
    c[P_POW] = createPowWork;
    c[P_POWR] = createPowrWork;
    c[P_FRAC] = createFracWork;
    c[P_ASIN] = createASinWork;
    c[P_ACOS] = createACosWork;
    c[P_ATAN] = createATanWork;
    c[P_LDEXP] = createLdExpWork;
    c[P_ILOGB] = createILogBWork;
}
