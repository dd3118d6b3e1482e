// Registration of the primitive block library's handlers in a new Context.
#include "fsdk/primblocks.h"

#include <initializer_list>
#include <type_traits>

#include "fsdk/context.h"
#include "fsdk/primblocks_names.h"
#include "primblocks_typing.h"

namespace fsdk {

namespace {

// A handler of class H for each kind, registered under the interface H
// implements; every kind gets an object of its own.
template <class H>
void add(Context* ctx, std::initializer_list<const StaticString*> kinds) {
    using Interface =
        std::conditional_t<std::is_base_of<TypeInferHandler2, H>::value, TypeInferHandler2, TypeInferHandler>;
    for (const StaticString* kind : kinds) ctx->getBlockClass(kind->get(ctx))->registerHandler<Interface>(new H);
}

}  // namespace

void registerPrimBlocks(Context* context) {
    using namespace internal;
    ContextMgr scope(context);
    Context* ctx = context;
    add<SignalTypeHandler>(ctx, {&A_SIGNAL_IN_BLOCK, &A_SIGNAL_OUT_BLOCK});
    add<ChannelTypeHandler>(ctx, {&A_CHANNEL_IN_BLOCK, &A_CHANNEL_OUT_BLOCK});
    add<ConstTypeHandler>(ctx, {&A_CONST_BLOCK});
    add<CastTypeHandler>(ctx, {&A_CAST_BLOCK});
    add<RoundTypeHandler>(ctx, {&A_TRUNCATE_BLOCK, &A_BIASED_ROUND_BLOCK, &A_UNBIASED_ROUND_BLOCK});
    add<EqualityTypeHandler>(ctx, {&A_CMP_EQ_BLOCK, &A_CMP_NE_BLOCK});
    add<CompareTypeHandler>(ctx, {&A_CMP_GE_BLOCK, &A_CMP_LT_BLOCK});
    add<LogicalTypeHandler>(ctx, {&A_AND_BLOCK, &A_NAND_BLOCK, &A_OR_BLOCK, &A_NOR_BLOCK, &A_XOR_BLOCK, &A_XNOR_BLOCK});
    add<LogicalReduceTypeHandler>(ctx, {&A_AND_REDUCE_BLOCK, &A_NAND_REDUCE_BLOCK, &A_OR_REDUCE_BLOCK,
                                        &A_NOR_REDUCE_BLOCK, &A_XOR_REDUCE_BLOCK, &A_XNOR_REDUCE_BLOCK});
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
    add<FloatMultAddTypeHandler>(ctx, {&A_FLOAT_MULTADD_BLOCK, &A_FLOAT_MULTSUB_BLOCK});
    add<FloatMultAccTypeHandler>(ctx, {&A_FLOAT_MULTACC_BLOCK});
    add<FloatAccTypeHandler>(ctx, {&A_FLOAT_ACC_BLOCK});
    add<ScalarProductTypeHandler>(ctx, {&A_SCALAR_PRODUCT_BLOCK});
    add<UnaryConstMultTypeHandler>(ctx, {&A_CONSTMULT_BLOCK});
    add<AccTypeHandler>(ctx, {&A_ACC_BLOCK});
    add<FloatClassifierTypeHandler>(ctx, {&A_FLOAT_CLASS_BLOCK});
    add<WidestTypeHandler>(
        ctx, {&A_MIN_BLOCK, &A_MAX_BLOCK, &A_SATURATE_BLOCK, &A_DIM_BLOCK, &A_MAGMIN_BLOCK, &A_MAGMAX_BLOCK});
    add<AbsTypeHandler>(ctx, {&A_ABS_BLOCK});
    add<MinMaxTypeHandler>(ctx, {&A_MINMAX_BLOCK});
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
    add<EnableTypeHandler>(ctx, {&A_ENABLE_SINK_BLOCK, &A_ENABLE_SRC_BLOCK});
    add<ReadyTypeHandler>(ctx, {&A_READY_BLOCK});
}

}  // namespace fsdk
