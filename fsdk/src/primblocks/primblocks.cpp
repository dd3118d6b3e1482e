// Registration of the primitive block library's handlers in a new Context.
#include "fsdk/primblocks.h"

#include <initializer_list>
#include <type_traits>

#include "fsdk/context.h"
#include "fsdk/deadblockpass.h"
#include "fsdk/miscblocks.h"
#include "fsdk/primblocks_names.h"
#include "primblocks_fusefloat.h"
#include "primblocks_rewrite.h"
#include "primblocks_typing.h"
#include "primblocks_unroll.h"

namespace fsdk {

namespace {

// Gives the primitive block kinds their handlers for typing, unrolling, decomposition, unrelaxing,
// float fusion and liveness, all stored in the block classes of one context. Control enters at
// registerPrimBlocks, which runs five register functions; these are in effect tables that pair a
// handler class with a list of kinds. Each row goes through add, which works out at compile time
// which interface the handler class implements, then creates and registers one handler per kind. A
// kind may appear in several tables, because its handlers are told apart by interface. The tables
// share no state except the context.
template <class I>
struct Registered {
    using type = I;
};

// The interface a handler class is registered under: the first of the list
// that it implements.
template <class H, class... Interfaces>
struct InterfaceOf;

// Tests the head of the list and recurses on the rest. A class deriving only from
// ComplexUnrollHandler fails on both type interfaces and on VectorUnrollHandler, then matches
// fourth and inherits Registered<ComplexUnrollHandler>, whose type member is the answer. Naming
// the recursive case as an argument of conditional_t does not instantiate it; only the chosen base
// is instantiated, so a match stops the search before the empty list. H must be a complete type
// here, as is_base_of needs its bases.
template <class H, class I, class... Others>
struct InterfaceOf<H, I, Others...>
    : std::conditional_t<std::is_base_of<I, H>::value, Registered<I>, InterfaceOf<H, Others...>> {};

// End of the recursion, reached when the list is exhausted without a match. It has no type member,
// so an unsuitable handler class is stopped at compile time and never reaches registerHandler.
template <class H>
struct InterfaceOf<H> {
    // The condition is false for every H but depends on H, so it is evaluated only when this
    // specialization is instantiated. A plain false could be rejected as soon as the template is
    // parsed, even with no bad handler class in use.
    static_assert(!std::is_same<H, H>::value, "a handler class implements one of the registered interfaces");
};

// A handler of class H for each kind, registered under the interface H
// implements; every kind gets an object of its own.
template <class H>
void add(Context* ctx, std::initializer_list<const StaticString*> kinds) {
    using Interface = typename InterfaceOf<H, TypeInferHandler2, TypeInferHandler, VectorUnrollHandler,
                                           ComplexUnrollHandler, AggregateUnrollHandler, DecomposeFloatHandler,
                                           DecomposeCompositeHandler, UnrelaxBoolsHandler, FuseFloatSplitHandler,
                                           FuseFloatJoinHandler, FuseFloatNegHandler, DeadBlockHandler>::type;
    // The name is looked up per context: get turns the static string into this context's form,
    // which then selects the block class. Interface is spelled out because the argument alone
    // shows only the concrete class H. H needs a default constructor, so a handler class cannot
    // take per-kind settings from these tables. The order of the interface list matters for a
    // class that implements two of them: it is registered under the earlier one only, for example
    // under TypeInferHandler2 rather than TypeInferHandler.
    for (const StaticString* kind : kinds) ctx->getBlockClass(kind->get(ctx))->registerHandler<Interface>(new H);
}

// Every kind's type handler.
void registerTyping(Context* ctx) {
    using namespace internal;
    // The rows below do not show whether a class implements TypeInferHandler2 or TypeInferHandler;
    // add picks that from its bases. Each kind appears in one row of this function only, so when a
    // kind is moved to another type handler its old entry has to go.
    add<SignalTypeHandler>(ctx, {&A_SIGNAL_IN_BLOCK, &A_SIGNAL_OUT_BLOCK});
    add<ChannelTypeHandler>(ctx, {&A_CHANNEL_IN_BLOCK, &A_CHANNEL_OUT_BLOCK});
    add<ConstTypeHandler>(ctx, {&A_CONST_BLOCK});
    add<CastTypeHandler>(ctx, {&A_CAST_BLOCK});
    // Three kinds, one class, three objects: whatever a handler might store for truncation is not
    // seen by the two rounding kinds.
    add<RoundTypeHandler>(ctx, {&A_TRUNCATE_BLOCK, &A_BIASED_ROUND_BLOCK, &A_UNBIASED_ROUND_BLOCK});
    // Equality is kept apart from the ordered comparisons in the next row. The split returns in
    // registerUnrolling, where equal and not-equal have a complex unroller while greater-or-equal
    // and less-than have none, as complex numbers have no natural order.
    add<EqualityTypeHandler>(ctx, {&A_CMP_EQ_BLOCK, &A_CMP_NE_BLOCK});
    add<CompareTypeHandler>(ctx, {&A_CMP_GE_BLOCK, &A_CMP_LT_BLOCK});
    add<LogicalTypeHandler>(ctx, {&A_AND_BLOCK, &A_NAND_BLOCK, &A_OR_BLOCK, &A_NOR_BLOCK, &A_XOR_BLOCK, &A_XNOR_BLOCK});
    add<LogicalReduceTypeHandler>(ctx, {&A_AND_REDUCE_BLOCK, &A_NAND_REDUCE_BLOCK, &A_OR_REDUCE_BLOCK,
                                        &A_NOR_REDUCE_BLOCK, &A_XOR_REDUCE_BLOCK, &A_XNOR_REDUCE_BLOCK});
    // The reciprocal and square root kinds are typed here with the bitwise and delay kinds, not
    // with the unary float functions further down. A change to this handler class therefore
    // reaches both groups.
    add<UnaryIdentityTypeHandler>(
        ctx, {&A_NOT_BLOCK, &A_REVERSE_BLOCK, &A_DELAY_BLOCK, &A_RECIPROCAL_BLOCK, &A_RECIP_SQRT_BLOCK, &A_SQRT_BLOCK});
    add<NegateTypeHandler>(ctx, {&A_NEG_BLOCK, &A_COMPLEX_CONJUGATE_BLOCK});
    add<BarrelTypeHandler>(ctx, {&A_BARREL_LEFT_BLOCK, &A_BARREL_RIGHT_BLOCK});
    add<AddTypeHandler>(ctx, {&A_ADD_BLOCK});
    add<AddReduceTypeHandler>(ctx, {&A_ADD_REDUCE_BLOCK});
    add<SubtractTypeHandler>(ctx, {&A_SUB_BLOCK});
    add<AddSubTypeHandler>(ctx, {&A_ADDSUB_BLOCK});
    add<CompareCtrlTypeHandler>(ctx, {&A_COMPARECTRL_BLOCK});
    add<MultiplyTypeHandler>(ctx, {&A_MULT_BLOCK});
    // These two kinds have a type handler and a float decomposition handler but no unroll handler
    // in this file. The same lack of unrollers holds for the two MFUNC kinds, the two enable kinds
    // and the ready kind.
    add<FloatMultAddTypeHandler>(ctx, {&A_FLOAT_MULTADD_BLOCK, &A_FLOAT_MULTSUB_BLOCK});
    add<FloatMultAccTypeHandler>(ctx, {&A_FLOAT_MULTACC_BLOCK});
    add<FloatAccTypeHandler>(ctx, {&A_FLOAT_ACC_BLOCK});
    add<ScalarProductTypeHandler>(ctx, {&A_SCALAR_PRODUCT_BLOCK});
    add<UnaryConstMultTypeHandler>(ctx, {&A_CONSTMULT_BLOCK});
    add<AccTypeHandler>(ctx, {&A_ACC_BLOCK});
    add<FloatClassifierTypeHandler>(ctx, {&A_FLOAT_CLASS_BLOCK});
    // The minimum, maximum, saturate and dim kinds share one typing rule. A_MINMAX_BLOCK is not
    // among them and has a class of its own two rows below.
    add<WidestTypeHandler>(
        ctx, {&A_MIN_BLOCK, &A_MAX_BLOCK, &A_SATURATE_BLOCK, &A_DIM_BLOCK, &A_MAGMIN_BLOCK, &A_MAGMAX_BLOCK});
    add<AbsTypeHandler>(ctx, {&A_ABS_BLOCK});
    add<MinMaxTypeHandler>(ctx, {&A_MINMAX_BLOCK});
    // The PIX kinds are divided between two handler classes: tangent and cotangent are in this
    // list, while sine, cosine and their fused form are in the next row. The fused sine and cosine
    // without PIX is in this list too.
    add<UnaryFloatTypeHandler>(
        ctx, {&A_LOG_BLOCK,      &A_EXP_BLOCK,      &A_SIN_BLOCK,    &A_COS_BLOCK,      &A_TAN_BLOCK,
              &A_COT_BLOCK,      &A_TANPIX_BLOCK,   &A_COTPIX_BLOCK, &A_ARCCOSPI_BLOCK, &A_ARCSINPI_BLOCK,
              &A_ARCTANPI_BLOCK, &A_CUBEROOT_BLOCK, &A_RINT_BLOCK,   &A_ROUND_BLOCK,    &A_SINCOSFUSED_BLOCK,
              &A_FLOOR_BLOCK,    &A_CEIL_BLOCK,     &A_EXP2_BLOCK,   &A_EXP10_BLOCK,    &A_LOG2_BLOCK,
              &A_LOG10_BLOCK,    &A_EXPM1_BLOCK,    &A_LOG1P_BLOCK,  &A_FRAC_BLOCK,     &A_ASIN_BLOCK,
              &A_ACOS_BLOCK,     &A_ATAN_BLOCK});
    add<SinCosTypeHandler>(ctx, {&A_SINPIX_BLOCK, &A_COSPIX_BLOCK, &A_SINCOSPIXFUSED_BLOCK});
    add<NAryFloatTypeHandler>(
        ctx, {&A_HYPOT_BLOCK, &A_HYPOT3D_BLOCK, &A_ARCTAN2_BLOCK, &A_MOD_BLOCK, &A_POW_BLOCK, &A_POWR_BLOCK});
    add<AddSubFusedTypeHandler>(ctx, {&A_ADDSUBFUSED_BLOCK});
    add<AddSloadTypeHandler>(ctx, {&A_ADD_SLOAD_BLOCK});
    add<UnaryFloatSelectTypeHandler>(ctx, {&A_POLYNOMIAL_BLOCK});
    add<DivideTypeHandler>(ctx, {&A_DIVIDE_BLOCK});
    add<LdExpFloatTypeHandler>(ctx, {&A_MULT_POW2_BLOCK});
    add<ILogBTypeHandler>(ctx, {&A_ILOGB_BLOCK});
    add<BitJoinTypeHandler>(ctx, {&A_BIT_JOIN_BLOCK});
    add<BitJoinReduceTypeHandler>(ctx, {&A_BIT_JOIN_REDUCE_BLOCK});
    add<BitSelectTypeHandler>(ctx, {&A_BIT_SELECT_BLOCK});
    add<ChooseBitsTypeHandler>(ctx, {&A_CHOOSE_BITS_BLOCK});
    add<RawShiftTypeHandler>(ctx, {&A_RAW_SHIFT_BLOCK});
    add<SelectTypeHandler>(ctx, {&A_SELECT_BLOCK});
    add<CordicTypeHandler>(ctx, {&A_CORDIC_BLOCK});
    add<MuxTypeHandler>(ctx, {&A_MUX_BLOCK});
    add<DemuxTypeHandler>(ctx, {&A_DEMUX_BLOCK});
    add<LUTTypeHandler>(ctx, {&A_LUT_BLOCK});
    add<DualMemTypeHandler>(ctx, {&A_DUAL_MEM_BLOCK});
    add<BitCountTypeHandler>(ctx, {&A_BIT_COUNT_BLOCK});
    add<CounterTypeHandler>(ctx, {&A_COUNTER_BLOCK});
    add<SequenceTypeHandler>(ctx, {&A_SEQUENCE_BLOCK});
    add<LdCounterTypeHandler>(ctx, {&A_LD_COUNTER_BLOCK});
    add<FIFOTypeHandler>(ctx, {&A_FIFO_BLOCK});
    add<LoopTypeHandler>(ctx, {&A_LOOP_BLOCK});
    add<ForLoopTypeHandler>(ctx, {&A_FOR_LOOP_BLOCK});
    add<DecodeTypeHandler>(ctx, {&A_DECODE_BLOCK});
    add<FixedMFuncTypeHandler>(ctx, {&A_FIXED_MFUNC_BLOCK});
    add<FloatMFuncTypeHandler>(ctx, {&A_FLOAT_MFUNC_BLOCK});
    // Both enable kinds are typed alike, but only the sink gets a liveness handler in
    // registerFusionAndLiveness.
    add<EnableTypeHandler>(ctx, {&A_ENABLE_SINK_BLOCK, &A_ENABLE_SRC_BLOCK});
    add<ReadyTypeHandler>(ctx, {&A_READY_BLOCK});
}

// Vector, complex and aggregate unrolling. The plain unroll handlers make
// the default unrollers: one copy per vector element, a real and an
// imaginary copy.
void registerUnrolling(Context* ctx) {
    using namespace internal;
    // The named list keeps its backing array alive until the function returns, so the three calls
    // below can share it. Using one list also keeps the boundary kinds the same for vectors,
    // complex values and aggregates.
    const std::initializer_list<const StaticString*> boundaries = {&A_SIGNAL_IN_BLOCK, &A_SIGNAL_OUT_BLOCK,
                                                                   &A_CHANNEL_IN_BLOCK, &A_CHANNEL_OUT_BLOCK};
    add<VectorUnrollHandlerT<PrimBoundaryVectorUnroller>>(ctx, boundaries);
    add<ComplexUnrollHandlerT<PrimBoundaryComplexUnroller>>(ctx, boundaries);
    // The four boundary kinds are the only ones with an aggregate unroller; no other row in this
    // file registers one.
    add<AggregateUnrollHandlerT<PrimBoundaryAggregateUnroller>>(ctx, boundaries);

    // A reduction over a vector combines its elements, so one copy per element would give the
    // wrong shape: for 1, 2, 3, 4 a sum is the single value 10, not four outputs. The logical
    // reductions, by contrast, are in the plain list below.
    add<VectorUnrollHandlerT<PrimReduceVectorUnroller>>(ctx, {&A_ADD_REDUCE_BLOCK, &A_BIT_JOIN_REDUCE_BLOCK});
    // A scalar product mixes the elements as well: (1, 2) times (3, 4) is 3 + 8 = 11, where
    // separate copies would leave 3 and 8 unsummed.
    add<VectorUnrollHandlerT<ScalarProductVectorUnroller>>(ctx, {&A_SCALAR_PRODUCT_BLOCK});
    add<VectorUnrollHandlerT<LoopVecUnroller>>(ctx, {&A_LOOP_BLOCK});
    add<VectorUnrollHandlerT<DemuxVectorUnroller>>(ctx, {&A_DEMUX_BLOCK});
    add<VectorUnrollHandlerT<LUTVectorUnroller>>(ctx, {&A_LUT_BLOCK});
    // Kinds for which element i of the result needs only element i of the inputs: adding (1, 2)
    // and (3, 4) takes two independent adders giving 4 and 6. The kinds in the rows above are left
    // out here on purpose of the split, so that each kind has one vector unroller. A new kind
    // belongs either in this list or in a row of its own, not in both.
    add<VectorUnrollHandler>(ctx, {&A_CONST_BLOCK,
                                   &A_CAST_BLOCK,
                                   &A_TRUNCATE_BLOCK,
                                   &A_BIASED_ROUND_BLOCK,
                                   &A_UNBIASED_ROUND_BLOCK,
                                   &A_CMP_EQ_BLOCK,
                                   &A_CMP_NE_BLOCK,
                                   &A_CMP_GE_BLOCK,
                                   &A_CMP_LT_BLOCK,
                                   &A_AND_BLOCK,
                                   &A_AND_REDUCE_BLOCK,
                                   &A_NAND_BLOCK,
                                   &A_NAND_REDUCE_BLOCK,
                                   &A_OR_BLOCK,
                                   &A_OR_REDUCE_BLOCK,
                                   &A_NOR_BLOCK,
                                   &A_NOR_REDUCE_BLOCK,
                                   &A_XOR_BLOCK,
                                   &A_XOR_REDUCE_BLOCK,
                                   &A_XNOR_BLOCK,
                                   &A_XNOR_REDUCE_BLOCK,
                                   &A_NOT_BLOCK,
                                   &A_REVERSE_BLOCK,
                                   &A_DELAY_BLOCK,
                                   &A_NEG_BLOCK,
                                   &A_BARREL_LEFT_BLOCK,
                                   &A_BARREL_RIGHT_BLOCK,
                                   &A_ADD_BLOCK,
                                   &A_SUB_BLOCK,
                                   &A_ADDSUB_BLOCK,
                                   &A_COMPARECTRL_BLOCK,
                                   &A_MULT_BLOCK,
                                   &A_FLOAT_MULTACC_BLOCK,
                                   &A_FLOAT_ACC_BLOCK,
                                   &A_CONSTMULT_BLOCK,
                                   &A_ACC_BLOCK,
                                   &A_FLOAT_CLASS_BLOCK,
                                   &A_MIN_BLOCK,
                                   &A_MAX_BLOCK,
                                   &A_ABS_BLOCK,
                                   &A_SATURATE_BLOCK,
                                   &A_MINMAX_BLOCK,
                                   &A_RECIPROCAL_BLOCK,
                                   &A_RECIP_SQRT_BLOCK,
                                   &A_LOG_BLOCK,
                                   &A_EXP_BLOCK,
                                   &A_SIN_BLOCK,
                                   &A_COS_BLOCK,
                                   &A_TAN_BLOCK,
                                   &A_COT_BLOCK,
                                   &A_SINPIX_BLOCK,
                                   &A_COSPIX_BLOCK,
                                   &A_TANPIX_BLOCK,
                                   &A_COTPIX_BLOCK,
                                   &A_ARCCOSPI_BLOCK,
                                   &A_ARCSINPI_BLOCK,
                                   &A_ARCTANPI_BLOCK,
                                   &A_CUBEROOT_BLOCK,
                                   &A_RINT_BLOCK,
                                   &A_ROUND_BLOCK,
                                   &A_HYPOT_BLOCK,
                                   &A_HYPOT3D_BLOCK,
                                   &A_ARCTAN2_BLOCK,
                                   &A_DIM_BLOCK,
                                   &A_SINCOSFUSED_BLOCK,
                                   &A_SINCOSPIXFUSED_BLOCK,
                                   &A_ADDSUBFUSED_BLOCK,
                                   &A_FLOOR_BLOCK,
                                   &A_CEIL_BLOCK,
                                   &A_MOD_BLOCK,
                                   &A_SQRT_BLOCK,
                                   &A_MAGMIN_BLOCK,
                                   &A_MAGMAX_BLOCK,
                                   &A_EXP2_BLOCK,
                                   &A_EXP10_BLOCK,
                                   &A_LOG2_BLOCK,
                                   &A_LOG10_BLOCK,
                                   &A_EXPM1_BLOCK,
                                   &A_LOG1P_BLOCK,
                                   &A_POW_BLOCK,
                                   &A_POWR_BLOCK,
                                   &A_FRAC_BLOCK,
                                   &A_ASIN_BLOCK,
                                   &A_ACOS_BLOCK,
                                   &A_ATAN_BLOCK,
                                   &A_ADD_SLOAD_BLOCK,
                                   &A_POLYNOMIAL_BLOCK,
                                   &A_DIVIDE_BLOCK,
                                   &A_COMPLEX_CONJUGATE_BLOCK,
                                   &A_MULT_POW2_BLOCK,
                                   &A_ILOGB_BLOCK,
                                   &A_BIT_JOIN_BLOCK,
                                   &A_BIT_SELECT_BLOCK,
                                   &A_CHOOSE_BITS_BLOCK,
                                   &A_RAW_SHIFT_BLOCK,
                                   &A_SELECT_BLOCK,
                                   &A_CORDIC_BLOCK,
                                   &A_MUX_BLOCK,
                                   &A_DUAL_MEM_BLOCK,
                                   &A_BIT_COUNT_BLOCK,
                                   &A_COUNTER_BLOCK,
                                   &A_SEQUENCE_BLOCK,
                                   &A_LD_COUNTER_BLOCK,
                                   &A_FIFO_BLOCK,
                                   &A_FOR_LOOP_BLOCK,
                                   &A_DECODE_BLOCK});

    // Equality of complex values cannot be left as two separate answers: 1+2i and 1+3i agree in
    // the real part and differ in the imaginary part, and the two results must be combined into
    // one.
    add<ComplexUnrollHandlerT<EqualityComplexUnroller>>(ctx, {&A_CMP_EQ_BLOCK, &A_CMP_NE_BLOCK});
    add<ComplexUnrollHandlerT<BarrelComplexUnroller>>(ctx, {&A_BARREL_LEFT_BLOCK, &A_BARREL_RIGHT_BLOCK});
    add<ComplexUnrollHandlerT<AddSubComplexUnroller>>(ctx, {&A_ADDSUB_BLOCK});
    // The parts of a product depend on both parts of each factor: (1+2i)(3+4i) is (3-8) + (4+6)i =
    // -5+10i, whereas a real and an imaginary copy would give 3 and 8.
    add<ComplexUnrollHandlerT<MultiplyComplexUnroller>>(ctx, {&A_MULT_BLOCK});
    add<ComplexUnrollHandlerT<FloatAccComplexUnroller>>(ctx, {&A_FLOAT_ACC_BLOCK});
    add<ComplexUnrollHandlerT<ScalarProductComplexUnroller>>(ctx, {&A_SCALAR_PRODUCT_BLOCK});
    add<ComplexUnrollHandlerT<ConstMultComplexUnroller>>(ctx, {&A_CONSTMULT_BLOCK});
    add<ComplexUnrollHandlerT<AddSloadComplexUnroller>>(ctx, {&A_ADD_SLOAD_BLOCK});
    // Conjugation treats the parts differently, keeping the real one and negating the imaginary
    // one, so two equal copies would not do.
    add<ComplexUnrollHandlerT<ConjugateComplexUnroller>>(ctx, {&A_COMPLEX_CONJUGATE_BLOCK});
    add<ComplexUnrollHandlerT<SelectComplexUnroller>>(ctx, {&A_SELECT_BLOCK});
    add<ComplexUnrollHandlerT<CordicComplexUnroller>>(ctx, {&A_CORDIC_BLOCK});
    add<ComplexUnrollHandlerT<MuxComplexUnroller>>(ctx, {&A_MUX_BLOCK});
    add<ComplexUnrollHandlerT<DemuxComplexUnroller>>(ctx, {&A_DEMUX_BLOCK});
    add<ComplexUnrollHandlerT<LUTComplexUnroller>>(ctx, {&A_LUT_BLOCK});
    add<ComplexUnrollHandlerT<DualMemComplexUnroller>>(ctx, {&A_DUAL_MEM_BLOCK});
    add<ComplexUnrollHandlerT<FIFOComplexUnroller>>(ctx, {&A_FIFO_BLOCK});
    // Kinds that work on the real and imaginary parts independently, as in (1+2i) + (3+4i) = 4+6i
    // from two adders. The list is much shorter than the vector one: the logical kinds, the
    // ordered comparisons, minimum and maximum, and functions such as sine or logarithm get no
    // complex unroller at all.
    add<ComplexUnrollHandler>(
        ctx,
        {&A_CONST_BLOCK,       &A_CAST_BLOCK,        &A_TRUNCATE_BLOCK, &A_BIASED_ROUND_BLOCK, &A_UNBIASED_ROUND_BLOCK,
         &A_DELAY_BLOCK,       &A_NEG_BLOCK,         &A_ADD_BLOCK,      &A_ADD_REDUCE_BLOCK,   &A_SUB_BLOCK,
         &A_ACC_BLOCK,         &A_FLOAT_CLASS_BLOCK, &A_SATURATE_BLOCK, &A_RINT_BLOCK,         &A_ROUND_BLOCK,
         &A_ADDSUBFUSED_BLOCK, &A_FLOOR_BLOCK,       &A_CEIL_BLOCK,     &A_FRAC_BLOCK,         &A_BIT_JOIN_BLOCK,
         &A_BIT_SELECT_BLOCK,  &A_CHOOSE_BITS_BLOCK});
}

// The floating-point components and the composite decomposers. The plain
// float handler puts a kind's blocks into components of their own, keyed by
// kind and types only, and leaves them whole there.
void registerDecomposition(Context* ctx) {
    using namespace internal;
    // The first group of rows, up to the long list, covers floating point; the second, from
    // CastDecomposeHandler on, covers the composite decomposers. The cast is in both groups and
    // keeps both handlers, since they are registered under different interfaces.
    add<DecomposeCastFloatHandler>(ctx, {&A_CAST_BLOCK});
    // Addition has a float handler class separate from that of subtraction and add-subtract,
    // although addition and subtraction share their fusion handlers in registerFusionAndLiveness.
    add<DecomposeFloatAdderTreeHandler>(ctx, {&A_ADD_BLOCK});
    add<DecomposeFloatAdderHandler>(ctx, {&A_SUB_BLOCK, &A_ADDSUB_BLOCK});
    add<DecomposeFloatRoundingHandler>(ctx, {&A_MULT_BLOCK, &A_ADDSUBFUSED_BLOCK, &A_DIVIDE_BLOCK});
    add<DecomposeScalarProductFloatHandler>(ctx, {&A_SCALAR_PRODUCT_BLOCK});
    // A constant multiplier shows why some kinds need more than the plain handler: multiplying by
    // 3 and by 5 can have the same kind and the same types, so a key made of these alone would not
    // tell the two apart.
    add<DecomposeConstMultFloatHandler>(ctx, {&A_CONSTMULT_BLOCK});
    add<DecomposeAccFloatHandler>(ctx, {&A_ACC_BLOCK});
    add<DecomposeAddSloadFloatHandler>(ctx, {&A_ADD_SLOAD_BLOCK});
    add<DecomposePolynomialFloatHandler>(ctx, {&A_POLYNOMIAL_BLOCK});
    // Before adding a kind here, check that its types fully determine its behaviour. Two blocks
    // with equal types but different settings would get equal keys under the plain handler. The
    // kinds with a specialised float handler above are absent from this list, which leaves one
    // float handler per kind.
    add<DecomposeFloatHandler>(ctx, {&A_NEG_BLOCK,
                                     &A_COMPARECTRL_BLOCK,
                                     &A_FLOAT_MULTADD_BLOCK,
                                     &A_FLOAT_MULTSUB_BLOCK,
                                     &A_FLOAT_MULTACC_BLOCK,
                                     &A_FLOAT_ACC_BLOCK,
                                     &A_MIN_BLOCK,
                                     &A_MAX_BLOCK,
                                     &A_ABS_BLOCK,
                                     &A_SATURATE_BLOCK,
                                     &A_MINMAX_BLOCK,
                                     &A_RECIPROCAL_BLOCK,
                                     &A_RECIP_SQRT_BLOCK,
                                     &A_LOG_BLOCK,
                                     &A_EXP_BLOCK,
                                     &A_SIN_BLOCK,
                                     &A_COS_BLOCK,
                                     &A_TAN_BLOCK,
                                     &A_COT_BLOCK,
                                     &A_SINPIX_BLOCK,
                                     &A_COSPIX_BLOCK,
                                     &A_TANPIX_BLOCK,
                                     &A_COTPIX_BLOCK,
                                     &A_ARCCOSPI_BLOCK,
                                     &A_ARCSINPI_BLOCK,
                                     &A_ARCTANPI_BLOCK,
                                     &A_CUBEROOT_BLOCK,
                                     &A_RINT_BLOCK,
                                     &A_ROUND_BLOCK,
                                     &A_HYPOT_BLOCK,
                                     &A_HYPOT3D_BLOCK,
                                     &A_ARCTAN2_BLOCK,
                                     &A_DIM_BLOCK,
                                     &A_SINCOSFUSED_BLOCK,
                                     &A_SINCOSPIXFUSED_BLOCK,
                                     &A_FLOOR_BLOCK,
                                     &A_CEIL_BLOCK,
                                     &A_MOD_BLOCK,
                                     &A_SQRT_BLOCK,
                                     &A_MAGMIN_BLOCK,
                                     &A_MAGMAX_BLOCK,
                                     &A_EXP2_BLOCK,
                                     &A_EXP10_BLOCK,
                                     &A_LOG2_BLOCK,
                                     &A_LOG10_BLOCK,
                                     &A_EXPM1_BLOCK,
                                     &A_LOG1P_BLOCK,
                                     &A_POW_BLOCK,
                                     &A_POWR_BLOCK,
                                     &A_FRAC_BLOCK,
                                     &A_ASIN_BLOCK,
                                     &A_ACOS_BLOCK,
                                     &A_ATAN_BLOCK,
                                     &A_MULT_POW2_BLOCK,
                                     &A_ILOGB_BLOCK});

    // Except for the demultiplexer and the float classifier, the kinds in this second group also
    // have a float handler above. Removing a row here therefore takes away only the composite
    // decomposition and leaves the float handling in place.
    add<CastDecomposeHandler>(ctx, {&A_CAST_BLOCK});
    add<DemuxDecomposeHandler>(ctx, {&A_DEMUX_BLOCK});
    add<AddSubFusedDecomposeHandler>(ctx, {&A_ADDSUBFUSED_BLOCK});
    add<SaturateDecomposeHandler>(ctx, {&A_SATURATE_BLOCK});
    add<DimDecomposeHandler>(ctx, {&A_DIM_BLOCK});
    add<MultPow2DecomposeHandler>(ctx, {&A_MULT_POW2_BLOCK});
    add<MagMinDecomposeHandler>(ctx, {&A_MAGMIN_BLOCK});
    add<MagMaxDecomposeHandler>(ctx, {&A_MAGMAX_BLOCK});
    add<FloatClassifierDecomposeHandler>(ctx, {&A_FLOAT_CLASS_BLOCK});
    add<AbsDecomposeHandler>(ctx, {&A_ABS_BLOCK});
    add<MinDecomposeHandler>(ctx, {&A_MIN_BLOCK});
    add<MaxDecomposeHandler>(ctx, {&A_MAX_BLOCK});
}

// The boolean inputs of the kinds whose typing can be relaxed.
void registerUnrelaxing(Context* ctx) {
    using namespace internal;
    add<SelectUnrelaxHandler>(ctx, {&A_SELECT_BLOCK});
    add<DualMemUnrelaxHandler>(ctx, {&A_DUAL_MEM_BLOCK});
    // Counter and sequence share the class but not the object, while the loadable counter in the
    // next row has a handler class of its own.
    add<CounterSequenceUnrelaxHandler>(ctx, {&A_COUNTER_BLOCK, &A_SEQUENCE_BLOCK});
    add<LdCounterUnrelaxHandler>(ctx, {&A_LD_COUNTER_BLOCK});
    add<FIFOUnrelaxHandler>(ctx, {&A_FIFO_BLOCK});
}

// The rewrites for hard floating point, and the liveness of the enable sink
// and of the signal inputs.
void registerFusionAndLiveness(Context* ctx) {
    // The handlers of this function that are named without a qualifier are found in fsdk itself;
    // only the liveness handlers come from internal, which is why there is no using directive
    // here.
    add<AddSubFuseFloatSplitHandler>(ctx, {&A_ADDSUB_BLOCK});
    add<AddSubFusedFuseFloatSplitHandler>(ctx, {&A_ADDSUBFUSED_BLOCK});
    // Add and subtract are in this row and the next: each kind ends up with a join handler and a
    // negation handler, held under two interfaces, so the second registration does not displace
    // the first.
    add<AddFuseFloatJoinHandler>(ctx, {&A_ADD_BLOCK, &A_SUB_BLOCK});
    add<AddFuseFloatNegHandler>(ctx, {&A_ADD_BLOCK, &A_SUB_BLOCK});
    // The negation rewrite is registered on both sides, on the adders in the row above and on the
    // negation block itself, each with its own handler class.
    add<NegFuseFloatNegHandler>(ctx, {&A_NEG_BLOCK});
    add<internal::EnableDeadBlockHandler>(ctx, {&A_ENABLE_SINK_BLOCK});
    // A signal input records the subsystem's inputs for the test bench, read
    // or not: without it the entity's input ports would have no records.
    add<internal::VeryUnDeadBlockHandler>(ctx, {&A_SIGNAL_IN_BLOCK});
}

}  // namespace

// Expects a context whose primitive kinds have no handlers yet: nothing here checks for earlier
// registrations, and each call creates a full new set of handlers. The scope object is built
// before the first handler and destroyed after the last, so all the name lookups and handler
// constructors run inside it. None of the five functions looks up what another has registered;
// they are separated by purpose, not by dependency.
void registerPrimBlocks(Context* context) {
    ContextMgr scope(context);
    registerTyping(context);
    registerUnrolling(context);
    registerDecomposition(context);
    registerUnrelaxing(context);
    registerFusionAndLiveness(context);
}

}  // namespace fsdk
