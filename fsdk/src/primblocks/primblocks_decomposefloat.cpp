// The primitive kinds' part in the floating-point decomposition: the
// parameters that tell their components apart, and the scalar product and
// the adder with synchronous load rebuilt inside their components.
#include <map>

#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "primblocks_network.h"
#include "primblocks_rewrite.h"

namespace fsdk {
namespace internal {

using prim::number;
using prim::numberKey;
using prim::resultOf;

namespace {

// The block's value of the parameter, or the default when it has none.
void append(std::vector<PureValueRef>& key, const Block& block, const StaticString& param,
            const PureValueRef& absent = PureValueRef()) {
    const PureValueRef value(block.getParam(param));
    key.push_back(value.valid() ? value : absent);
}

}  // namespace

// ------------------------------------------------------- component keys

void DecomposeFloatRoundingHandler::appendBlockParameters(std::vector<PureValueRef>& key, const Block& block) const {
    append(key, block, A_FLOAT_ROUNDING, A_CORRECT_ROUNDING);
}

void DecomposeFloatAdderHandler::appendBlockParameters(std::vector<PureValueRef>& key, const Block& block) const {
    append(key, block, A_ADD_FP_ARCH, A_ADD_FP_ARCH_SOLE_DATAPATH);
    DecomposeFloatRoundingHandler::appendBlockParameters(key, block);
}

void DecomposeFloatAdderTreeHandler::appendBlockParameters(std::vector<PureValueRef>& key, const Block& block) const {
    append(key, block, A_FUSED_DATAPATH, number(0));
    append(key, block, A_FPC_NORM_THRESHOLD, number(0));
    DecomposeFloatAdderHandler::appendBlockParameters(key, block);
}

void DecomposeCastFloatHandler::appendBlockParameters(std::vector<PureValueRef>& key, const Block& block) const {
    append(key, block, A_CAST_MODE);
}

void DecomposeConstMultFloatHandler::appendBlockParameters(std::vector<PureValueRef>& key, const Block& block) const {
    append(key, block, A_CONST_VALUE);
}

void DecomposeAccFloatHandler::appendBlockParameters(std::vector<PureValueRef>& key, const Block& block) const {
    append(key, block, A_ACC_LSB);
    append(key, block, A_ACC_MSB);
    append(key, block, A_ACC_MAXMSB);
}

void DecomposePolynomialFloatHandler::appendBlockParameters(std::vector<PureValueRef>& key, const Block& block) const {
    append(key, block, A_POLYNOMIAL_BANKS);
    append(key, block, A_POLYNOMIAL_DATA);
}

void DecomposeScalarProductFloatHandler::appendBlockParameters(std::vector<PureValueRef>& key,
                                                               const Block& block) const {
    append(key, block, A_FUSED_DATAPATH, number(0));
    append(key, block, A_FPC_NORM_THRESHOLD, number(0));
    append(key, block, A_FLOAT_ROUNDING, A_CORRECT_ROUNDING);
}

// ----------------------------------------------------------- rewrites

namespace {

// The floating-point format of the inputs of one parity, set by the first
// one with both widths.
struct Format {
    bool set = false;
    int exponent = 0;
    int significand = 0;
    bool operator==(const Format& other) const {
        return set == other.set && exponent == other.exponent && significand == other.significand;
    }
};

// The fused datapath keeps the block whole when both vectors share one
// format; any input that is not floating point, or a vector whose elements
// differ in format, keeps it whole too.
bool staysFused(const Block& block, GlobalTypePass& types) {
    const NumberValue* setting = dynamic_cast<const NumberValue*>(block.getParam(A_FUSED_DATAPATH).get_ptr());
    Format formats[2];
    for (const Port& port : block.ports()) {
        int k;
        if (!numberKey(port.getName(), k)) continue;
        const NumTypeSpec type = prim::specOf(types.getType(port, {}));
        if (!type.isFloat()) return true;
        Format& format = formats[k % 2 != 0 ? 1 : 0];
        if (format.set) {
            if (type.exponentWidth() != format.exponent || type.significandWidth() != format.significand) return true;
        } else if (type.exponentWidth() >= 1 && type.significandWidth() >= 1) {
            format = {true, type.exponentWidth(), type.significandWidth()};
        }
    }
    return setting && setting->toInt() == 5 && formats[0] == formats[1];
}

}  // namespace

void DecomposeScalarProductFloatHandler::decompose(Block& block, GlobalTypePass& types) const {
    if (staysFused(block, types)) return;
    const RefChain inside;
    prim::Network network(block, types, inside);
    Wire* out = network.output(A_PRIM_WIRE_OUT);
    // Products pair inputs 2k and 2k + 1: every number below the largest,
    // and the partner of an even largest one, must be there.
    std::map<int, Wire*> operands;
    for (Port& port : block.ports()) {
        int k;
        if (numberKey(port.getName(), k)) operands[k] = &port.getWire();
    }
    const int last = operands.empty() ? 1 : operands.rbegin()->first | 1;
    for (int k = 0; k <= last; ++k) {
        if (operands.count(k)) continue;
        network.input(k);
        break;
    }
    if (!network.complete()) return;

    const NumTypeSpec result = network.typeOf(*out);
    const ValueRefBase<Value> rounding = block.getParam(A_FLOAT_ROUNDING);
    const PureValueRef productType =
        prim::valueOf(NumTypeSpec::sfloatFPLib(result.significandWidth(), result.exponentWidth()));
    Block& adder = network.add(A_ADD_BLOCK);
    adder[A_FLOAT_ROUNDING] = rounding;
    adder[A_FUSED_DATAPATH] = number(1);
    adder[A_ADD_TYPE] = prim::valueOf(result);
    for (int i = 0; i < last; i += 2) {
        Block& product = network.add(A_MULT_BLOCK);
        product[A_FLOAT_ROUNDING] = rounding;
        product[A_MULT_TYPE] = productType;
        product.setParam(number(0), *operands[i]);
        product.setParam(number(1), *operands[i + 1]);
        adder.setParam(number(i / 2), resultOf(product));
    }
    out->replace(resultOf(adder));
    delete &block;
}

void DecomposeAddSloadFloatHandler::decompose(Block& block, GlobalTypePass& types) const {
    const RefChain inside;
    prim::Network network(block, types, inside);
    Wire* out = network.output(A_PRIM_WIRE_OUT);
    Wire* in0 = network.input(0);
    Wire* in1 = network.input(1);
    Wire* loadControl = network.input(A_ADD_SLOAD_PORT_LOAD_CTRL);
    Wire* loadValue = network.input(A_ADD_SLOAD_PORT_LOAD_VALUE);
    if (!network.complete()) return;

    Block& adder = network.add(A_ADD_BLOCK);
    adder.setParam(number(0), *in0);
    adder.setParam(number(1), *in1);
    adder[A_FUSED_DATAPATH] = number(0);
    Block& mux = network.add(A_MUX_BLOCK);
    mux.setParam(number(0), resultOf(adder));
    mux.setParam(number(1), *loadValue);
    mux[A_MUX_PORT_SELECT] = *loadControl;
    out->replace(resultOf(mux));
}

}  // namespace internal
}  // namespace fsdk
