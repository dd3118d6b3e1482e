// Native builders of the floating-point accumulators. The running value
// lives in the layer's accumulating unit, whose loop scheduling never
// pipelines: while the accumulate control (input 0) is non-zero the output
// is the input plus the running value, rounded once, else the input itself;
// the running value takes the output in every cycle and starts at +0.
#include "fsdk/primblocks_names.h"
#include "modelgen/modelgen.h"
#include "unitcore/model.h"
#include "unitcore/signalops.h"
#include "unitcore/units.h"

namespace unitcore {
namespace modelgen {

using fsdk::Block;

namespace {

void accumulate(Instance& instance, const Block& block, Signal* x) {
    Signal* target = instance.signalOf(*block.getWire(fsdk::A_PRIM_WIRE_OUT.get(block.getContext())));
    const FloatingPoint* format = target->fp();
    if (!format || !x->fp()) badParameter(block, fsdk::A_BLOCK_TYPE);
    CModel& model = instance.model();
    auto* unit = new CFloatMultAcc(&model, model.CreateLocalName("floatAcc", Instance::pathOf(block)), format->exp(),
                                   format->frac(), true);
    Signal* control = OrR(instance.input(block, 0));
    unit->getInPort(CFloatMultAcc::I_ACC).connect(control->net());
    unit->getInPort(CFloatMultAcc::I_ACC).setType(control->type());
    unit->getInPort(CFloatMultAcc::I_A).connect(x->net());
    unit->getInPort(CFloatMultAcc::I_A).setType(x->type());
    unit->getOutPort(CFloatMultAcc::O_Q).connect(target->net());
    unit->getOutPort(CFloatMultAcc::O_Q).setType(target->type());
}

}  // namespace

void addFloatAccNatives(NativeTable& table) {
    table.add(
        fsdk::A_FLOAT_ACC_BLOCK, [](Instance& i, const Block& b) { accumulate(i, b, i.input(b, 1)); }, Ports::FloatToo);
    // The product b × a is rounded before it is accumulated.
    table.add(
        fsdk::A_FLOAT_MULTACC_BLOCK,
        [](Instance& i, const Block& b) { accumulate(i, b, fpMul(i.input(b, 2), i.input(b, 1))); }, Ports::FloatToo);
}

}  // namespace modelgen
}  // namespace unitcore
