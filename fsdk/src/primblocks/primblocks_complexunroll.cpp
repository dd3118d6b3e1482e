// Complex unrolling of primitive blocks: real and imaginary copies that
// share their control inputs, and the product and conjugate networks.
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "primblocks_network.h"
#include "primblocks_unroll.h"

namespace fsdk {
namespace internal {

using prim::number;
using prim::numberKey;
using prim::resultOf;

namespace {

bool isAnyOf(const PureValueRef& key, std::initializer_list<const StaticString*> names) {
    for (const StaticString* name : names)
        if (key == *name) return true;
    return false;
}

// A block of the kind beside the unrolled one, named (its name, role).
Block* besides(Block& unrolled, const char* role, const StaticString& kind) {
    // The tuple name keeps helpers of one block apart as long as their roles differ. Only the
    // block type is set here; parameters and inputs are left to the caller.
    Context* ctx = unrolled.getContext();
    Block* block =
        Block::create(unrolled.getModel(), PureTupleValue::get(unrolled.getName(), StringValue::get(role, ctx), ctx));
    (*block)[A_BLOCK_TYPE.get(ctx)] = kind.get(ctx);
    return block;
}

}  // namespace

// ------------------------------------------------------------ copies

ComplexUnroller::AttachMode SharedInputComplexUnroller::originalPort(Port& port, const ComplexDecorSpec&) {
    // A control input has no imaginary part of its own, so both copies have to see the same real
    // signal. A data input that is real is instead completed with a zero imaginary part.
    return shares(port.getName()) ? AttachPartsRepeatReal : AttachPartsZeroImag;
}

bool BarrelComplexUnroller::shares(const PureValueRef& key) const { return key == A_BARREL_PORT_SHIFT; }

bool AddSubComplexUnroller::shares(const PureValueRef& key) const { return key == A_ADDSUB_PORT_SELECT; }

// The control input of this kind has no name of its own; it is the port numbered 0.
bool FloatAccComplexUnroller::shares(const PureValueRef& key) const {
    int n;
    return numberKey(key, n) && n == 0;
}

bool AddSloadComplexUnroller::shares(const PureValueRef& key) const { return key == A_ADD_SLOAD_PORT_LOAD_CTRL; }

// Control inputs are keyed by a pair of the control tag and a number. A key of another size, tag
// or second element counts as data.
bool SelectComplexUnroller::shares(const PureValueRef& key) const {
    const PureTupleValue* tuple = dynamic_cast<const PureTupleValue*>(key.get_ptr());
    int n;
    return tuple && tuple->size() == 2 && tuple->at(0) == A_SELECT_PORTKEY_CTRL && numberKey(tuple->at(1), n);
}

bool CordicComplexUnroller::shares(const PureValueRef& key) const { return key == A_CORDIC_PORT_MODE; }

bool MuxComplexUnroller::shares(const PureValueRef& key) const { return key == A_MUX_PORT_SELECT; }

bool DemuxComplexUnroller::shares(const PureValueRef& key) const {
    return isAnyOf(key, {&A_PORT_VALID, &A_PORT_CHANNEL});
}

// Both copies look up with the same inputs, and the real and imaginary results differ through the
// table contents, the parameter named by isNumericParam below.
bool LUTComplexUnroller::shares(const PureValueRef&) const { return true; }

bool LUTComplexUnroller::isNumericParam(const PureValueRef& key) const { return key == A_LUT_DATA; }

// Written as an exclusion: a port that is neither of the two data ports drives both copies alike,
// so the real and imaginary memories stay in step.
bool DualMemComplexUnroller::shares(const PureValueRef& key) const {
    return !isAnyOf(key, {&A_DUAL_MEM_PORT_DATA1, &A_DUAL_MEM_PORT_DATA2});
}

bool DualMemComplexUnroller::isNumericParam(const PureValueRef& key) const { return key == A_DUAL_MEM_DATA; }

// Here too only the data is split. Were the control inputs not repeated, the two queues could hold
// different numbers of entries.
bool FIFOComplexUnroller::shares(const PureValueRef& key) const { return key != A_FIFO_PORT_DATA; }

EqualityComplexUnroller::EqualityComplexUnroller(Block& block) : DefaultComplexUnroller(block), mCombineOut(nullptr) {}

// Compares the parts separately and joins the two results into one. For 3+4i against 3+5i the real
// parts match and the imaginary ones do not: equality gives 1 and 0, joined by "and" to 0, and
// inequality gives 0 and 1, joined by "or" to 1.
void EqualityComplexUnroller::preAttach() {
    // Must come first, as the real and imaginary copies whose outputs are joined below are taken
    // from the base class.
    DefaultComplexUnroller::preAttach();
    Context* ctx = mBlock->getContext();
    // Equal when both parts are equal, different when either part differs.
    const bool differs = mBlock->getParam(A_BLOCK_TYPE.get(ctx)) == A_CMP_NE_BLOCK;
    Block* combine = besides(*mBlock, "and", differs ? A_OR_BLOCK : A_AND_BLOCK);
    const PureValueRef out = A_PRIM_WIRE_OUT.get(ctx);
    if (Wire* real = mReal->getWire(out)) combine->setParam(number(0), *real);
    if (Wire* imag = mImag->getWire(out)) combine->setParam(number(1), *imag);
    mCombineOut = Wire::create(*combine, out);
}

// A comparison has a single result and no imaginary part, so the consumer gets the joined wire
// whichever part it asks for.
void EqualityComplexUnroller::attachWire(Wire&, const ComplexDecorSpec&, bool, MaybePort& consumer) {
    consumer.setWire(*mCombineOut);
}

// ---------------------------------------------------------- products

ComplexProductUnroller::ComplexProductUnroller(Block& block)
    : mBlock(&block),
      mProducts{{nullptr, nullptr}, {nullptr, nullptr}},
      mRealOut(nullptr),
      mImagOut(nullptr),
      mAComplex(false),
      mBComplex(false) {}

ComplexUnroller::AttachMode ComplexProductUnroller::originalWire(Wire&, const ComplexDecorSpec&) { return AttachParts; }

// Both result wires must have been set by preAttach, through place or combine, before a consumer
// is attached.
void ComplexProductUnroller::attachWire(Wire&, const ComplexDecorSpec&, bool imag, MaybePort& consumer) {
    consumer.setWire(imag ? mImagOut : mRealOut);
}

// The old block supplies the helpers' model and names and the parameters read in preAttach, so it
// can go only once the network is complete.
void ComplexProductUnroller::postAttach() {
    delete mBlock;
    mBlock = nullptr;
}

Block* ComplexProductUnroller::part(const char* role, const StaticString& kind) const {
    return besides(*mBlock, role, kind);
}

// Lists the products that need one half of an operand. mProducts is indexed by the half of operand
// 0 and then the half of operand 1, with 0 for real and 1 for imaginary. With both operands
// complex, the imaginary half of operand 0 goes to [1][0] and [1][1]. A half without a product
// yields an empty list, and its wire is then connected to nothing.
std::vector<Block*> ComplexProductUnroller::takers(int operand, int half) const {
    const bool otherComplex = operand == 0 ? mBComplex : mAComplex;
    std::vector<Block*> result;
    for (int other = 0; other < (otherComplex ? 2 : 1); ++other) {
        Block* product = operand == 0 ? mProducts[half][other] : mProducts[other][half];
        if (product) result.push_back(product);
    }
    return result;
}

// Files the products under the halves they multiply. Leaving out either of the last two arguments
// selects the two-product form, whose results are the products themselves.
void ComplexProductUnroller::place(Block& realProduct, Block& crossProduct, Block* imagProduct, Block* otherCross) {
    mProducts[0][0] = &realProduct;
    if (!imagProduct || !otherCross) {
        // One operand real: the imaginary result is the one cross term.
        (mBComplex ? mProducts[0][1] : mProducts[1][0]) = &crossProduct;
        mRealOut = &resultOf(realProduct);
        mImagOut = &resultOf(crossProduct);
        return;
    }
    // With four products the result wires stay null here; combine must follow with the outputs of
    // the subtractor and the adder.
    mProducts[0][1] = &crossProduct;
    mProducts[1][0] = otherCross;
    mProducts[1][1] = imagProduct;
}

// Input order matters for the subtractor: in0 is the minuend and in1 is taken away from it.
Block* ComplexProductUnroller::combiner(const char* role, const StaticString& kind, Block& in0, Block& in1) const {
    Block* block = part(role, kind);
    block->setParam(number(0), resultOf(in0));
    block->setParam(number(1), resultOf(in1));
    return block;
}

void ComplexProductUnroller::combine(Block& realSub, Block& imagAdd) {
    mRealOut = &resultOf(realSub);
    mImagOut = &resultOf(imagAdd);
}

ComplexUnroller::AttachMode MultiplyComplexUnroller::originalPort(Port& port, const ComplexDecorSpec& spec) {
    int n;
    // Sets the flags that preAttach uses to choose between two and four products, so the ports
    // must be visited before it runs.
    if (numberKey(port.getName(), n)) (n == 0 ? mAComplex : mBComplex) = spec.isComplex();
    return AttachParts;
}

void MultiplyComplexUnroller::preAttach() {
    Context* ctx = mBlock->getContext();
    // The products and combiners carry real signals, so the complex mark is taken off the
    // requested type before it is handed to them.
    NumTypeSpec real(mBlock->getParam(A_MULT_TYPE.get(ctx)), ctx);
    real.setComplex(false);
    const PureValueRef realType = real.toValue(ctx);
    const ValueRefBase<Value> rounding = mBlock->getParam(A_FLOAT_ROUNDING.get(ctx));
    // Growth is the default: only an explicit "false" turns it off.
    const ValueRefBase<Value> noGrowth =
        (mBlock->getParam(A_ADD_NO_GROWTH.get(ctx)) == A_FALSE ? A_FALSE : A_TRUE).get(ctx);
    // Into a fixed-point type the exact products' sum and difference are put
    // once, by the combiners; a float type rounds each product.
    const bool exactProducts = mAComplex && mBComplex && real.isFixed();
    const auto product = [&](const char* role) {
        Block* block = part(role, A_MULT_BLOCK);
        // Exact products are left without a type setting; the requested type is then applied by
        // the combiners alone, so the result is fitted to it once and not twice.
        if (!exactProducts) (*block)[A_MULT_TYPE.get(ctx)] = realType;
        (*block)[A_FLOAT_ROUNDING.get(ctx)] = rounding;
        return block;
    };
    Block* realMult1 = product("realMult1");
    Block* imagMult1 = product("imagMult1");
    // With one real operand there is nothing to add: (2+3i) · 4 is 8 and 12, two products whose
    // outputs are the result.
    if (!(mAComplex && mBComplex)) {
        place(*realMult1, *imagMult1, nullptr, nullptr);
        return;
    }
    // For (1+2i) · (3+4i) the four products are 3 and 8 for the real result and 4 and 6 for the
    // imaginary one, which gives 3 - 8 = -5 and 4 + 6 = 10.
    Block* realMult2 = product("realMult2");
    Block* imagMult2 = product("imagMult2");
    place(*realMult1, *imagMult1, realMult2, imagMult2);
    Block* realSub = combiner("realSub", A_SUB_BLOCK, *realMult1, *realMult2);
    Block* imagAdd = combiner("imagAdd", A_ADD_BLOCK, *imagMult1, *imagMult2);
    for (Block* block : {realSub, imagAdd}) {
        (*block)[A_ADD_TYPE.get(ctx)] = realType;
        (*block)[A_ADD_NO_GROWTH.get(ctx)] = noGrowth;
        (*block)[A_FLOAT_ROUNDING.get(ctx)] = rounding;
    }
    combine(*realSub, *imagAdd);
}

void MultiplyComplexUnroller::attachPort(Port& port, const ComplexDecorSpec&, bool imag, Wire& wire) {
    int operand;
    if (!numberKey(port.getName(), operand) || (operand != 0 && operand != 1)) return;
    // With a complex partner the wire feeds two products, one for each half of the other operand.
    for (Block* product : takers(operand, imag ? 1 : 0)) {
        // b.re · a.im takes its operands the other way round.
        const bool swapped = mAComplex && mBComplex && product == mProducts[1][0];
        product->setParam(number(swapped ? 1 - operand : operand), wire);
    }
}

void ConstMultComplexUnroller::preAttach() {
    Context* ctx = mBlock->getContext();
    const ValueRefBase<Value> constant = mBlock->getParam(A_CONST_VALUE.get(ctx));
    const TupleValue* pair = dynamic_cast<const TupleValue*>(constant.get_ptr());
    // A complex constant is a tuple of the tag, the real part and the imaginary part. Any other
    // value is used whole as a real factor.
    mBComplex = pair && pair->size() == 3 && pair->at(0) == A_COMPLEX_ROLL_TAG;
    const ValueRefBase<Value> re = mBComplex ? pair->at(1) : constant;
    const ValueRefBase<Value> im = mBComplex ? pair->at(2) : ValueRefBase<Value>(number(0));
    const ValueRefBase<Value> precision = mBlock->getParam(A_OUTPUT_PRECISION.get(ctx));
    const auto product = [&](const char* role, const ValueRefBase<Value>& factor) {
        Block* block = part(role, A_CONSTMULT_BLOCK);
        (*block)[A_CONST_VALUE.get(ctx)] = factor;
        (*block)[A_OUTPUT_PRECISION.get(ctx)] = precision;
        return block;
    };
    // x.re · c.re, and x.re · c.im or x.im · c.
    Block* realMult1 = product("realMult1", re);
    // A real x times 2+3i gives x · 2 and x · 3. A complex x times a real 5 needs the factor 5 in
    // both products.
    Block* imagMult1 = product("imagMult1", mBComplex ? im : re);
    if (!(mAComplex && mBComplex)) {
        place(*realMult1, *imagMult1, nullptr, nullptr);
        return;
    }
    // These two take the imaginary half of x: times c.im it is subtracted from the real result,
    // times c.re it is added to the imaginary one.
    Block* realMult2 = product("realMult2", im);
    Block* imagMult2 = product("imagMult2", re);
    place(*realMult1, *imagMult1, realMult2, imagMult2);
    // A rounding that asks for less than correct rounding, by name or by a
    // non-zero number, makes the combiners faithful.
    const ValueRefBase<Value> asked = mBlock->getParam(A_FLOAT_ROUNDING.get(ctx));
    const NumberValue* askedNumber = dynamic_cast<const NumberValue*>(asked.get_ptr());
    // A missing setting, the correct-rounding name and the number 0 all keep correct rounding; 0.5
    // or another name selects faithful rounding.
    const bool faithful =
        asked.valid() && asked != A_CORRECT_ROUNDING && (!askedNumber || askedNumber->toDouble() != 0);
    Block* realSub = combiner("realSub", A_SUB_BLOCK, *realMult1, *realMult2);
    Block* imagAdd = combiner("imagAdd", A_ADD_BLOCK, *imagMult1, *imagMult2);
    for (Block* block : {realSub, imagAdd})
        (*block)[A_FLOAT_ROUNDING.get(ctx)] = (faithful ? A_FAITHFUL_ROUNDING : A_CORRECT_ROUNDING).get(ctx);
    combine(*realSub, *imagAdd);
}

void ConstMultComplexUnroller::attachPort(Port& port, const ComplexDecorSpec&, bool imag, Wire& wire) {
    int n;
    if (!numberKey(port.getName(), n) || n != 0) return;
    // The constant sits in a parameter, so x is input 0 of every product and no operands are
    // swapped.
    for (Block* product : takers(0, imag ? 1 : 0)) product->setParam(number(0), wire);
}

ComplexUnroller::AttachMode ScalarProductComplexUnroller::originalPort(Port& port, const ComplexDecorSpec& spec) {
    int n;
    // Even ports belong to the first operand and odd ones to the second. The flags accumulate, so
    // a single complex element makes its whole operand complex; a plain assignment would let a
    // later real port undo that.
    if (numberKey(port.getName(), n)) (n % 2 != 0 ? mBComplex : mAComplex) |= spec.isComplex();
    return AttachParts;
}

void ScalarProductComplexUnroller::preAttach() {
    Context* ctx = mBlock->getContext();
    // The type underneath the complex decoration.
    PureValueRef realType;
    // The constructor fills realType with the undecorated type, so decor has to be built before
    // realType is first read.
    const ComplexDecorSpec decor(PureValueRef(mBlock->getParam(A_MULT_TYPE.get(ctx))), realType, ctx);
    const StaticString* const kept[] = {&A_FUSED_DATAPATH, &A_FLOAT_ROUNDING, &A_FPC_NORM_THRESHOLD};
    // As for a product: a fixed-point type takes the exact dot products'
    // sum and difference once.
    const bool exactProducts = mAComplex && mBComplex && NumTypeSpec(realType, ctx).isFixed();
    const auto product = [&](const char* role) {
        Block* block = part(role, A_SCALAR_PRODUCT_BLOCK);
        if (!exactProducts) (*block)[A_MULT_TYPE.get(ctx)] = realType;
        for (const StaticString* key : kept) (*block)[key->get(ctx)] = mBlock->getParam(key->get(ctx));
        return block;
    };
    if (!(mAComplex && mBComplex)) {
        Block* dotReal = product("dotReal");
        place(*dotReal, *product("dotImag"), nullptr, nullptr);
        return;
    }
    Block* realReal = product("dotRealARealB");
    Block* imagReal = product("dotImagARealB");
    Block* realImag = product("dotRealAImagB");
    Block* imagImag = product("dotImagAImagB");
    // The order follows place, not the order of creation: real by real, first real by second
    // imaginary, imaginary by imaginary, first imaginary by second real. takers relies on this to
    // route the halves.
    place(*realReal, *realImag, imagImag, imagReal);
    Block* realSub = combiner("realSub", A_SUB_BLOCK, *realReal, *imagImag);
    Block* imagAdd = combiner("imagAdd", A_ADD_BLOCK, *imagReal, *realImag);
    for (Block* block : {realSub, imagAdd}) {
        (*block)[A_FLOAT_ROUNDING.get(ctx)] = mBlock->getParam(A_FLOAT_ROUNDING.get(ctx));
        // Otherwise the dot products already carry the type, and the adder and subtractor are left
        // without a type setting.
        if (exactProducts) (*block)[A_ADD_TYPE.get(ctx)] = realType;
    }
    combine(*realSub, *imagAdd);
}

void ScalarProductComplexUnroller::attachPort(Port& port, const ComplexDecorSpec&, bool imag, Wire& wire) {
    int n;
    if (!numberKey(port.getName(), n)) return;
    // The port keeps its number in each dot product, because the pairing stays the same: port 5 is
    // still the second factor of pair 2, beside port 4.
    for (Block* product : takers(n % 2 != 0 ? 1 : 0, imag ? 1 : 0)) product->setParam(port.getName(), wire);
}

// --------------------------------------------------------- conjugate

ConjugateComplexUnroller::ConjugateComplexUnroller(Block& block)
    : mBlock(&block), mRealTerm(nullptr), mImagNeg(nullptr), mRealOut(nullptr), mImagOut(nullptr) {}

ComplexUnroller::AttachMode ConjugateComplexUnroller::originalWire(Wire&, const ComplexDecorSpec&) {
    return AttachParts;
}

// A real input still passes through both paths, with zero going to the negation.
ComplexUnroller::AttachMode ConjugateComplexUnroller::originalPort(Port&, const ComplexDecorSpec&) {
    return AttachPartsZeroImag;
}

// The real result needs a wire before its source is known, so a temporary terminal block lends
// one. The imaginary result is the output of a negation: 3+4i becomes 3 and -4.
void ConjugateComplexUnroller::preAttach() {
    mRealTerm = besides(*mBlock, "realTerm", A_TERMINAL_BLOCK);
    mRealOut = Wire::create(*mRealTerm, number(0));
    mImagNeg = besides(*mBlock, "imagNeg", A_NEG_BLOCK);
    mImagOut = &resultOf(*mImagNeg);
}

void ConjugateComplexUnroller::attachWire(Wire&, const ComplexDecorSpec&, bool imag, MaybePort& consumer) {
    consumer.setWire(imag ? mImagOut : mRealOut);
}

// The port keeps its key, and postAttach looks the real input up under number 0.
void ConjugateComplexUnroller::attachPort(Port& port, const ComplexDecorSpec&, bool imag, Wire& wire) {
    (imag ? mImagNeg : mRealTerm)->setParam(port.getName(), wire);
}

void ConjugateComplexUnroller::postAttach() {
    // Consumers attached to the temporary wire are moved to the real source. This must happen
    // before the terminal block, which owns that wire, is deleted.
    if (Port* realIn = mRealTerm->getPort(number(0))) mRealOut->replace(realIn->getWire());
    delete mRealTerm;
    mRealTerm = nullptr;
    delete mBlock;
    mBlock = nullptr;
}

}  // namespace internal
}  // namespace fsdk
