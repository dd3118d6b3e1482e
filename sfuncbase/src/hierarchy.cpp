// The block tree as a design: one model per subsystem, joined by model
// blocks, each holding the subsystem's blocks and wires. The shape is
// documented with TSubSystemBlock::AddModelToHierarchy.
#include "sfuncbase/blocks.h"
#include "sfuncbase/control.h"
#include "sfuncbase/params.h"
#include "sfuncbase/primblock.h"

#include "check.h"
#include "loops.h"
#include "primdesign.h"

#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>
#include <unitcore/helpers.h>
#include <unitcore/modelgenpass.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace fsdk;

class HierarchyBuilder {
public:
    explicit HierarchyBuilder(Design& design) : mDesign(design), mCtx(design.getContext()) {}

    Model* build(TSubSystemBlock& subsystem);

private:
    // A design port or wire key for each side of a tree block, in port
    // order.
    using Keys = std::vector<PureValueRef>;

    PureValueRef number(int n) const { return NumberValue::get(n, mCtx); }
    PureValueRef text(const std::string& s) const { return StringValue::get(s, mCtx); }
    PureValueRef key(const StaticString& name) const { return name.get(mCtx); }
    PureValueRef flag(bool on) const { return (on ? A_TRUE : A_FALSE).get(mCtx); }
    void set(Node& node, const StaticString& name, const PureValueRef& value) const { node.setParam(key(name), value); }

    void setModelAttributes(TSubSystemBlock& subsystem, Model& model);
    void addBlock(TBlock& block, Model& model);
    Block* makeBlock(TBlock& block, Model& model, const StaticString& type);
    // Wires of the design block for the tree block's outputs.
    void addWires(Block& design, TBlock& block, const Keys& keys);
    void addUnsupported(TBlock& block, Model& model);
    // A type pin on the wire of a tree output port keeps the type Simulink
    // compiled for it, for the signals the kit cannot type by itself: the
    // inputs of a subsystem that holds a Device block come from outside the
    // generated hardware, and a feedback loop has no first block to start
    // from (each block types its outputs from its inputs).
    void pinType(const TPort& port, Model& model, const std::string& name);
    void pinInputType(TPortBlock& port, Model& model);
    void addPrimitive(TPrimBlock& block, Model& model);
    void addForLoopA(TPrimBlock& block, Model& model);
    void addStallBoundary(TPrimBlock& block, Model& model);
    // A fixed-point conversion rounds and saturates as its dialog says.
    void setConversion(Block& design, const TPrimBlock& block) const;
    // A kind the kit types by its own rule gets its output converted into
    // the type Simulink compiled for it, which the blocks reading it and
    // the simulation take: a value, rounded down and wrapped unless the
    // kind's simulation rounds or saturates it.
    void convertToCompiledType(const TPrimBlock& block, Model& model, const StaticString& rounding = A_ROUNDING_TRUNC,
                               const StaticString& saturation = A_SATURATE_NONE,
                               const StaticString& mode = A_CAST_MODE_CONVERT);
    Keys primitiveInputKeys(const TPrimBlock& block) const;
    Keys primitiveOutputKeys(const TPrimBlock& block) const;
    // The input and output blocks of the model, made on first use.
    Block& boundary(Model& model, bool input);
    void connectInputs();

    Design& mDesign;
    Context* mCtx;
    // Per model: the design block of each tree block and the keys of its
    // inputs (an invalid key leaves that input to another design block),
    // and the wire each tree output port became.
    struct Inputs {
        Block* design;
        TBlock* block;
        Keys keys;
    };
    std::vector<Inputs> mInputs;
    std::map<const TPort*, Wire*> mWires;
    Block* mInputBlock = nullptr;
    Block* mOutputBlock = nullptr;
};

namespace {

// A subsystem of synthesis style 2 is scheduled as a whole; its flexible
// sample delays take the slack of their group.
const StaticString A_SYNTH_STYLE("synthStyle");
const StaticString A_SYNTH_STYLE_SCHEDULED("scheduled");
const StaticString A_FLEXIBLE("flexible");
const StaticString A_SLACK_GROUP("slackgroup");

// Keys by port name when every name of the side is given and unique, as the
// factories name the ports of memory and bus blocks; else by number.
std::vector<PureValueRef> portKeys(const std::vector<std::unique_ptr<TPort>>& ports, Context* ctx) {
    std::set<std::string> names;
    for (const auto& port : ports)
        if (!port->getName().empty()) names.insert(port->getName());
    std::vector<PureValueRef> keys;
    for (std::size_t k = 0; k < ports.size(); ++k)
        keys.push_back(names.size() == ports.size() ? PureValueRef(StringValue::get(ports[k]->getName(), ctx))
                                                    : PureValueRef(NumberValue::get(static_cast<int>(k), ctx)));
    return keys;
}

const StaticString* relationMode(const std::string& relation) {
    if (relation == ">=") return &A_SYNTH_LATENCY_CONSTRAINT_GE;
    if (relation == ">") return &A_SYNTH_LATENCY_CONSTRAINT_GT;
    if (relation == "=" || relation == "==") return &A_SYNTH_LATENCY_CONSTRAINT_EQ;
    if (relation == "<") return &A_SYNTH_LATENCY_CONSTRAINT_LT;
    if (relation == "<=") return &A_SYNTH_LATENCY_CONSTRAINT_LE;
    return nullptr;
}

// The design kind of a primitive: an add or a bit combine of one vector
// reduces its elements (of one scalar it is that scalar, a block of one
// operand).
const StaticString& designTypeOf(const TPrimBlock& block) {
    const PrimTypeInfo& info = block.info();
    const bool oneVector = block.inputs().size() == 1 && block.inputs()[0]->getWidth() > 1;
    if (oneVector && (info.type == P_ADD || info.type == P_ADD_ALT)) return A_ADD_REDUCE_BLOCK;
    if (oneVector && info.type == P_BITCOMBINE) return A_BIT_JOIN_REDUCE_BLOCK;
    return *info.designType;
}

// The kit's name of a dialog choice, compared without regard to case as
// the primitive reads it; none for a text it does not take.
const StaticString* choiceOf(const std::string& text,
                             const std::vector<std::pair<const char*, const StaticString*>>& choices) {
    for (const auto& [name, value] : choices)
        if (caseInsensitiveEquals(text, name)) return value;
    return nullptr;
}

bool isSetting(const TBlock& block) {
    switch (block.getBlockType()) {
        case TBlock::CONTROL:
        case TBlock::SETTINGS:
        case TBlock::SIGNALS:
        case TBlock::DEVICE:
        case TBlock::FOLDING:
            return true;
        default:
            return false;
    }
}

}  // namespace

Model* HierarchyBuilder::build(TSubSystemBlock& subsystem) {
    Model* model = Model::create(mDesign, subsystem.getPath());
    subsystem.mDesignModel = model;
    setModelAttributes(subsystem, *model);
    // The blocks below are built first, each model by a builder of its own,
    // so its boundary blocks and wiring are its own.
    for (const auto& block : subsystem.blocks()) {
        TSubSystemBlock* sub = dynamic_cast<TSubSystemBlock*>(block.get());
        if (sub && !sub->isIgnored()) {
            Block* ref = makeBlock(*sub, *model, A_MODEL_BLOCK);
            ref->setParam(key(A_MODEL_NODE), *HierarchyBuilder(mDesign).build(*sub));
            Keys keys;
            for (std::size_t k = 0; k < sub->outputs().size(); ++k) keys.push_back(number(static_cast<int>(k)));
            addWires(*ref, *sub, keys);
            Keys in;
            for (std::size_t k = 0; k < sub->inputs().size(); ++k) in.push_back(number(static_cast<int>(k)));
            mInputs.push_back({ref, sub, in});
        } else {
            addBlock(*block, *model);
        }
    }
    for (const TPort* port : loopOutputs(subsystem))
        pinType(*port, *model, "loopTypePin_" + port->getBlock()->get_name() + "_" + std::to_string(port->getNumber()));
    connectInputs();
    return model;
}

void HierarchyBuilder::setModelAttributes(TSubSystemBlock& subsystem, Model& model) {
    set(model, A_SIMULINK_PATH, text(subsystem.getPath()));
    if (subsystem.FindTBlock(TBlock::DEVICE)) {
        set(model, A_SYNTH_OUTPUT_MODE, key(A_SYNTH_OUTPUT_HDL_ROOT));
        set(model, A_SIMULINK_HAS_DEVICE_BLOCK, key(A_TRUE));
    }
    if (const TSignalsBlock* signals = subsystem.FindTSignalsBlock())
        set(model, A_SYNTH_CLOCK_FREQ, NumberValue::get(signals->getFrequency(), mCtx));
    if (subsystem.getSynthesisStyle() == 2) set(model, A_SYNTH_STYLE, key(A_SYNTH_STYLE_SCHEDULED));
    if (subsystem.getSynthesisStyle() != 0) {
        set(model, A_SYNTH_BIT_ACCURATE, flag(subsystem.isBitAccurate()));
        const StaticString* mode = relationMode(subsystem.getConstraintRelation());
        if (subsystem.isLatencyUserConstrained() && mode) {
            set(model, A_SYNTH_LATENCY_CONSTRAINT_MODE, key(*mode));
            set(model, A_SYNTH_LATENCY_CONSTRAINT_VALUE, number(subsystem.getConstraintLimit()));
        }
    }
    if (const TFoldingBlock* folding = dynamic_cast<const TFoldingBlock*>(subsystem.FindTBlock(TBlock::FOLDING))) {
        set(model, A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD, key(A_TRUE));
        set(model, A_FOLDING_SAMPLE_RATE, NumberValue::get(folding->getSampleRate(), mCtx));
        set(model, A_FOLDING_NUM_CHANNELS, NumberValue::get(folding->getNumChannels(), mCtx));
        set(model, A_FOLDING_MAX_LATENCY, NumberValue::get(folding->getMaxLatency(), mCtx));
        set(model, A_FOLDING_HAS_IDLE_STATE, flag(folding->hasIdleState()));
        set(model, A_FOLDING_LATCH_OUTPUTS, flag(folding->latchesOutputs()));
        set(model, A_FOLDING_ORIGINAL_RATE, flag(folding->usesOriginalRate()));
        set(model, A_FOLDING_INPUT_FORMAT, text(folding->getInputFormat()));
        set(model, A_FOLDING_OUTPUT_FORMAT, text(folding->getOutputFormat()));
        set(model, A_FOLDING_GEN_SYS_FILENAME, text(folding->getGenModelFileName()));
    }
    // A scoped tag a GotoTagVisibility declares here is visible from here.
    for (const TSubSystemBlock::GotoRegistration& g : subsystem.gotos())
        if (g.visibility == 1 && !g.block)
            model.setParam(PureTupleValue::get(key(A_GOTO_TAG_TYPE_SCOPED), text(g.tag), mCtx), key(A_TRUE));
}

Block* HierarchyBuilder::makeBlock(TBlock& block, Model& model, const StaticString& type) {
    Block* design = Block::create(model, block.get_name());
    set(*design, A_BLOCK_TYPE, key(type));
    set(*design, A_SIMULINK_PATH, text(block.getPath()));
    return design;
}

void HierarchyBuilder::addWires(Block& design, TBlock& block, const Keys& keys) {
    for (std::size_t k = 0; k < keys.size() && k < block.outputs().size(); ++k) {
        // Outputs of one key (a Demux's outputs of one channel) read one wire.
        Wire* wire = design.getWire(keys[k]);
        mWires[block.outputs()[k].get()] = wire ? wire : Wire::create(design, keys[k]);
    }
}

Block& HierarchyBuilder::boundary(Model& model, bool input) {
    Block*& made = input ? mInputBlock : mOutputBlock;
    if (!made) {
        made = Block::create(model, input ? "input" : "output");
        set(*made, A_BLOCK_TYPE, key(input ? A_INPUT_BLOCK : A_OUTPUT_BLOCK));
    }
    return *made;
}

void HierarchyBuilder::pinType(const TPort& port, Model& model, const std::string& name) {
    const PureValueRef type = port.signalType().toValue(mCtx);
    auto wire = mWires.find(&port);
    if (!type.valid() || wire == mWires.end()) return;
    Block* pin = Block::create(model, name);
    set(*pin, A_BLOCK_TYPE, key(A_TYPE_PIN_BLOCK));
    set(*pin, A_TYPE_PIN_TYPE, type);
    pin->setParam(number(0), *wire->second);
}

void HierarchyBuilder::pinInputType(TPortBlock& port, Model& model) {
    if (port.outputs().empty() || !port.getParent() || !port.getParent()->FindTBlock(TBlock::DEVICE)) return;
    pinType(*port.outputs()[0], model, "typePin_" + port.get_name());
}

void HierarchyBuilder::addBlock(TBlock& block, Model& model) {
    if (isSetting(block)) return;
    if (TPrimBlock* prim = dynamic_cast<TPrimBlock*>(&block)) return addPrimitive(*prim, model);
    if (TPortBlock* port = dynamic_cast<TPortBlock*>(&block)) {
        const PureValueRef k = number(port->getPortNumber() - 1);
        if (port->isInport()) {
            addWires(boundary(model, true), block, {k});
            pinInputType(*port, model);
        } else
            mInputs.push_back({&boundary(model, false), &block, {k}});
        return;
    }
    if (TEnablePort* enable = dynamic_cast<TEnablePort*>(&block))
        return addWires(boundary(model, true), block, {number(enable->getPortNumber() - 1)});
    if (TLinkBlock* link = dynamic_cast<TLinkBlock*>(&block)) {
        if (link->getLinkType() == TLinkBlock::TAG_VISIBILITY) return;
        const bool isGoto = link->getLinkType() == TLinkBlock::GOTO;
        Block* design = makeBlock(block, model, isGoto ? A_GOTO_BLOCK : A_FROM_BLOCK);
        set(*design, A_GOTO_TAG, text(link->getTag()));
        if (isGoto) {
            static const StaticString* const scopes[] = {&A_GOTO_TAG_TYPE_LOCAL, &A_GOTO_TAG_TYPE_SCOPED,
                                                         &A_GOTO_TAG_TYPE_GLOBAL};
            set(*design, A_GOTO_TAG_TYPE, key(*scopes[link->getVisibility()]));
            mInputs.push_back({design, &block, {key(A_GOTO_PORT_IN)}});
        } else {
            addWires(*design, block, {key(A_FROM_WIRE_OUT)});
        }
        return;
    }
    if (dynamic_cast<TTerminatorBlock*>(&block)) {
        Block* design = makeBlock(block, model, A_TERMINAL_BLOCK);
        mInputs.push_back({design, &block, {number(0)}});
        return;
    }
    if (dynamic_cast<TSimulinkMuxBlock*>(&block)) {
        Block* design = makeBlock(block, model, A_VCONCAT_BLOCK);
        addWires(*design, block, {key(A_VCONCAT_WIRE_OUT)});
        Keys in;
        for (std::size_t k = 0; k < block.inputs().size(); ++k) in.push_back(number(static_cast<int>(k)));
        mInputs.push_back({design, &block, in});
        return;
    }
    if (dynamic_cast<TSimulinkDemuxBlock*>(&block)) {
        Block* design = makeBlock(block, model, A_VSPLIT_BLOCK);
        Keys out;
        PureTupleValue::Elements layout;
        for (std::size_t k = 0; k < block.outputs().size(); ++k) {
            out.push_back(number(static_cast<int>(k)));
            layout.push_back(number(block.outputs()[k]->getWidth()));
        }
        set(*design, A_VSPLIT_LAYOUT, PureTupleValue::get(layout, mCtx));
        addWires(*design, block, out);
        mInputs.push_back({design, &block, {key(A_VSPLIT_PORT_IN)}});
        return;
    }
    if (dynamic_cast<TSimulinkRealImagToComplexBlock*>(&block)) {
        Block* design = makeBlock(block, model, A_CPACK_BLOCK);
        addWires(*design, block, {key(A_CPACK_WIRE_OUT)});
        mInputs.push_back({design, &block, {key(A_CPACK_PORT_REAL), key(A_CPACK_PORT_IMAG)}});
        return;
    }
    if (dynamic_cast<TSimulinkComplexToRealImagBlock*>(&block)) {
        Block* design = makeBlock(block, model, A_CUNPACK_BLOCK);
        addWires(*design, block, {key(A_CUNPACK_WIRE_REAL), key(A_CUNPACK_WIRE_IMAG)});
        mInputs.push_back({design, &block, {key(A_CUNPACK_PORT_IN)}});
        return;
    }
    addUnsupported(block, model);
}

// A block the design kit does not model: its ports and wires keep the
// types Simulink compiled, so the types around it are known.
void HierarchyBuilder::addUnsupported(TBlock& block, Model& model) {
    Block* design = makeBlock(block, model, A_UNSUPPORTED_BLOCK);
    const Keys in = portKeys(block.inputs(), mCtx);
    const Keys out = portKeys(block.outputs(), mCtx);
    for (std::size_t k = 0; k < in.size(); ++k) {
        const PureValueRef type = block.inputs()[k]->signalType().toValue(mCtx);
        if (type.valid()) design->setParam(PureTupleValue::get(key(A_UNSUPPORTED_PORTKEY), in[k], mCtx), type);
    }
    for (std::size_t k = 0; k < out.size(); ++k) {
        const PureValueRef type = block.outputs()[k]->signalType().toValue(mCtx);
        if (type.valid()) design->setParam(PureTupleValue::get(key(A_UNSUPPORTED_WIREKEY), out[k], mCtx), type);
    }
    addWires(*design, block, out);
    mInputs.push_back({design, &block, in});
}

HierarchyBuilder::Keys HierarchyBuilder::primitiveInputKeys(const TPrimBlock& block) const {
    const PrimTypeInfo& info = block.info();
    const int n = static_cast<int>(block.inputs().size());
    Keys keys;
    auto numbered = [&](int from) {
        for (int k = from; k < n; ++k) keys.push_back(number(k - from));
    };
    switch (info.keys) {
        case PrimKeys::None:
        case PrimKeys::Operands:
        case PrimKeys::Cast:
        case PrimKeys::Signals:
        case PrimKeys::Accumulator:
        case PrimKeys::FloatClass:
            numbered(0);
            break;
        case PrimKeys::Enable:
            keys = {key(A_PORT_ENABLE)};
            break;
        case PrimKeys::LoadCounter:
            keys = {key(A_LD_COUNTER_PORT_ENABLE), key(A_LD_COUNTER_PORT_LOAD), key(A_LD_COUNTER_PORT_INITIAL),
                    key(A_LD_COUNTER_PORT_STEP), key(A_LD_COUNTER_PORT_LIMIT)};
            break;
        case PrimKeys::Loop:
            keys = {key(A_LOOP_PORT_GO), key(A_LOOP_PORT_LIMIT), key(A_LOOP_PORT_ENABLE)};
            break;
        case PrimKeys::SelectFirst:
            keys.push_back(key(*info.selectKey));
            numbered(1);
            break;
        case PrimKeys::AddSLoad:
            keys = {number(0), number(1), key(A_ADD_SLOAD_PORT_LOAD_CTRL), key(A_ADD_SLOAD_PORT_LOAD_VALUE)};
            break;
        case PrimKeys::Shift:
            keys = {number(0), key(A_BARREL_PORT_SHIFT)};
            break;
        case PrimKeys::Channel: {
            if (block.hasPacketBegin()) keys.push_back(key(A_PORT_PACKET_BEGIN));
            keys.push_back(key(A_PORT_VALID));
            keys.push_back(key(A_PORT_CHANNEL));
            numbered(static_cast<int>(keys.size()));
            break;
        }
        case PrimKeys::DualMem:
            // Port 2 reads only, or takes its data and write enable around
            // its address.
            if (n == 4)
                keys = {key(A_DUAL_MEM_PORT_DATA1), key(A_DUAL_MEM_PORT_ADDR1), key(A_DUAL_MEM_PORT_WRITE1_EN),
                        key(A_DUAL_MEM_PORT_ADDR2)};
            else
                keys = {key(A_DUAL_MEM_PORT_DATA1), key(A_DUAL_MEM_PORT_ADDR1), key(A_DUAL_MEM_PORT_WRITE1_EN),
                        key(A_DUAL_MEM_PORT_DATA2), key(A_DUAL_MEM_PORT_ADDR2), key(A_DUAL_MEM_PORT_WRITE2_EN)};
            break;
        case PrimKeys::Selector:
            keys.push_back(key(A_SELECT_PORT_DEFAULT_DATA));
            for (int k = 1; k < n; ++k)
                keys.push_back(PureTupleValue::get(key(k % 2 ? A_SELECT_PORTKEY_CTRL : A_SELECT_PORTKEY_DATA),
                                                   number((k - 1) / 2), mCtx));
            break;
        case PrimKeys::Cordic:
            keys = {key(A_CORDIC_PORT_X), key(A_CORDIC_PORT_Y), key(A_CORDIC_PORT_ANGLE), key(A_CORDIC_PORT_MODE)};
            break;
        case PrimKeys::Lut:
            keys = {key(A_LUT_PORT_ADDR)};
            break;
        case PrimKeys::Fifo:
            keys = {key(A_FIFO_PORT_WRITE_EN), key(A_FIFO_PORT_DATA), key(A_FIFO_PORT_READ_ACK),
                    key(A_FIFO_PORT_FLUSH)};
            break;
        case PrimKeys::Demux:
            keys = {key(A_DEMUX_PORT_DATA), key(A_PORT_VALID), key(A_PORT_CHANNEL)};
            break;
    }
    keys.resize(std::min<std::size_t>(keys.size(), static_cast<std::size_t>(n)));
    return keys;
}

HierarchyBuilder::Keys HierarchyBuilder::primitiveOutputKeys(const TPrimBlock& block) const {
    Keys keys;
    switch (block.info().keys) {
        case PrimKeys::Channel:
            if (block.hasPacketBegin()) keys.push_back(key(A_WIRE_PACKET_BEGIN));
            keys.push_back(key(A_WIRE_VALID));
            keys.push_back(key(A_WIRE_CHANNEL));
            for (std::size_t k = keys.size(); k < block.outputs().size(); ++k)
                keys.push_back(number(static_cast<int>(k - (block.hasPacketBegin() ? 3 : 2))));
            break;
        case PrimKeys::DualMem:
            keys = {key(A_DUAL_MEM_WIRE_DATA1), key(A_DUAL_MEM_WIRE_DATA2)};
            break;
        case PrimKeys::Cordic:
            keys = {key(A_CORDIC_WIRE_X), key(A_CORDIC_WIRE_Y), key(A_CORDIC_WIRE_ANGLE)};
            break;
        case PrimKeys::Selector:
            keys = {key(A_PRIM_WIRE_OUT), key(A_SELECT_WIRE_VALID)};
            break;
        case PrimKeys::Signals:
            for (std::size_t k = 0; k < block.outputs().size(); ++k) keys.push_back(number(static_cast<int>(k)));
            break;
        case PrimKeys::Fifo:
            keys = {key(A_FIFO_WIRE_VALID), key(A_FIFO_WIRE_DATA), key(A_FIFO_WIRE_LOW), key(A_FIFO_WIRE_HIGH)};
            break;
        case PrimKeys::Accumulator:
            keys = {key(A_PRIM_WIRE_OUT), key(A_ACC_WIRE_XOVERFLOW), key(A_ACC_WIRE_XUNDERFLOW),
                    key(A_ACC_WIRE_OVERFLOW)};
            break;
        case PrimKeys::FloatClass:
            keys = {key(A_FPCLASS_WIRE_ZERO), key(A_FPCLASS_WIRE_SIGN), key(A_FPCLASS_WIRE_INF),
                    key(A_FPCLASS_WIRE_NAN)};
            break;
        case PrimKeys::Demux:
            // Output k holds the channel its selection names (rounded half
            // up, as the simulation reads it).
            for (double shift : block.getShifts()) keys.push_back(number(static_cast<int>(std::trunc(shift + 0.5))));
            break;
        case PrimKeys::Cast:
            keys = {key(A_PRIM_WIRE_OUT), key(A_CAST_WIRE_CLIP)};
            break;
        case PrimKeys::Loop:
            keys = {key(A_LOOP_WIRE_VALID), key(A_LOOP_WIRE_VALUE), key(A_LOOP_WIRE_FIRST_ITER),
                    key(A_LOOP_WIRE_LAST_ITER)};
            break;
        default:
            keys = {key(A_PRIM_WIRE_OUT), key(A_PRIM_WIRE_AUX)};
            break;
    }
    keys.resize(std::min(keys.size(), block.outputs().size()));
    return keys;
}

void HierarchyBuilder::addPrimitive(TPrimBlock& block, Model& model) {
    const PrimTypeInfo& info = block.info();
    if (info.type == P_FORLOOPA) return addForLoopA(block, model);
    if (info.type == P_STALLBOUNDARY0 || info.type == P_STALLBOUNDARY1) return addStallBoundary(block, model);
    if (!generatesHardware(info)) {
        // A settings primitive has no signal; another without a design kind
        // of its own stays as Simulink typed it.
        if (!block.inputs().empty() || !block.outputs().empty()) addUnsupported(block, model);
        return;
    }
    Block* design = makeBlock(block, model, designTypeOf(block));
    describePrimitive(block, *design);
    // A float precision stays one in hardware, also in the layout of single
    // or double.
    const auto precision = [](const auto& port) { return port->isFloatPrecision(); };
    if (std::any_of(block.inputs().begin(), block.inputs().end(), precision) ||
        std::any_of(block.outputs().begin(), block.outputs().end(), precision))
        set(*design, A_FLOAT_PRECISION, key(A_TRUE));
    if (info.type == P_CONVERT) setConversion(*design, block);
    if (block.getPrimType() == P_SAMPLEDELAY && getBoolParamFromPath(block.getPath(), "flexible")) {
        set(*design, A_FLEXIBLE, key(A_TRUE));
        set(*design, A_SLACK_GROUP, text(getStringParamFromPath(block.getPath(), "slackgroup")));
    }
    addWires(*design, block, primitiveOutputKeys(block));
    // A count of leading bits is a number too, which the kit types by a rule
    // of its own: its readers see the compiled type's word.
    if ((isScaledValueKind(info.type) || info.type == P_COUNTLEADING) && !info.typeAttribute)
        convertToCompiledType(block, model);
    // A complement's and a reversal's patterns are unsigned in the
    // simulation, whatever the operand's sign, and read so.
    if (info.type == P_NOT || info.type == P_BITREVERSE)
        convertToCompiledType(block, model, A_ROUNDING_TRUNC, A_SATURATE_NONE, A_CAST_MODE_REINTERP);
    // The simulation rounds a constant's product to the nearest, ties to
    // even, and saturates it; the kit's product holds it exactly.
    if (info.type == P_CONSTMULT) convertToCompiledType(block, model, A_ROUNDING_UNBIASED, A_SATURATE_ASYM);
    mInputs.push_back({design, &block, primitiveInputKeys(block)});
}

// The first for-loop controller is logic of its three flags a, b and c:
// output 0 is c and not a, output 1 is (c and b) or a.
void HierarchyBuilder::addForLoopA(TPrimBlock& block, Model& model) {
    if (block.inputs().size() != 3 || block.outputs().size() != 2) return addUnsupported(block, model);
    const auto gate = [&](const char* role, const StaticString& type) {
        Block* made = Block::create(model, block.get_name() + "_" + role);
        set(*made, A_BLOCK_TYPE, key(type));
        set(*made, A_SIMULINK_PATH, text(block.getPath()));
        Wire::create(*made, key(A_PRIM_WIRE_OUT));
        return made;
    };
    const auto out = [&](Block* made) { return made->getWire(key(A_PRIM_WIRE_OUT)); };
    Block* notA = gate("notA", A_NOT_BLOCK);
    Block* first = gate("cAndNotA", A_AND_BLOCK);
    Block* cAndB = gate("cAndB", A_AND_BLOCK);
    Block* second = gate("cAndBOrA", A_OR_BLOCK);
    first->setParam(number(1), *out(notA));
    second->setParam(number(0), *out(cAndB));
    const PureValueRef none;
    mInputs.push_back({notA, &block, {number(0)}});
    mInputs.push_back({first, &block, {none, none, number(0)}});
    mInputs.push_back({cAndB, &block, {none, number(1), number(0)}});
    mInputs.push_back({second, &block, {number(1)}});
    mWires[block.outputs()[0].get()] = out(first);
    mWires[block.outputs()[1].get()] = out(second);
}

// A stall boundary's flag output is a constant, 0 or 1 by its kind; its
// flag input is not read. Each further input passes to the output of its
// number unchanged, through a boundary block.
void HierarchyBuilder::addStallBoundary(TPrimBlock& block, Model& model) {
    if (block.outputs().empty()) return addUnsupported(block, model);
    Block* flag = Block::create(model, block.get_name() + "_flag");
    set(*flag, A_BLOCK_TYPE, key(A_CONST_BLOCK));
    set(*flag, A_SIMULINK_PATH, text(block.getPath()));
    set(*flag, A_CONST_VALUE, number(block.getPrimType() == P_STALLBOUNDARY1 ? 1 : 0));
    const PureValueRef flagType = block.outputs()[0]->signalType().toValue(mCtx);
    if (flagType.valid()) set(*flag, A_CONST_TYPE, flagType);
    mWires[block.outputs()[0].get()] = Wire::create(*flag, key(A_PRIM_WIRE_OUT));
    if (block.outputs().size() < 2) return;
    Block* data = makeBlock(block, model, A_BOUNDARY_BLOCK);
    Keys in{PureValueRef()};
    for (std::size_t k = 1; k < block.outputs().size(); ++k) {
        mWires[block.outputs()[k].get()] = Wire::create(*data, number(static_cast<int>(k - 1)));
        in.push_back(number(static_cast<int>(k - 1)));
    }
    mInputs.push_back({data, &block, in});
}

void HierarchyBuilder::convertToCompiledType(const TPrimBlock& block, Model& model, const StaticString& rounding,
                                             const StaticString& saturation, const StaticString& mode) {
    if (block.outputs().empty()) return;
    const TPort* port = block.outputs()[0].get();
    const NumTypeSpec type = port->signalType();
    auto wire = mWires.find(port);
    if (!type.isFixed() || wire == mWires.end()) return;
    // The kit gives a delay its input's type.
    const bool delay = block.getPrimType() == P_DELAY || block.getPrimType() == P_SAMPLEDELAY;
    if (delay && !block.inputs().empty() && block.inputs()[0]->signalType().scalarEquals(type)) return;
    Block* cast = Block::create(model, block.get_name() + "_compiledType");
    set(*cast, A_BLOCK_TYPE, key(A_CAST_BLOCK));
    set(*cast, A_SIMULINK_PATH, text(block.getPath()));
    set(*cast, A_CAST_OUTPUT_TYPE, type.toValue(mCtx));
    set(*cast, A_CAST_MODE, key(mode));
    set(*cast, A_CAST_ROUNDING_MODE, key(rounding));
    set(*cast, A_CAST_SATURATE_MODE, key(saturation));
    cast->setParam(number(0), *wire->second);
    wire->second = Wire::create(*cast, key(A_PRIM_WIRE_OUT));
}

void HierarchyBuilder::setConversion(Block& design, const TPrimBlock& block) const {
    const CControl* control = block.getControl();
    const CControl::ConversionSettings* settings = control ? control->conversionSettings(block.getPath()) : nullptr;
    if (!settings) return;
    const StaticString* rounding =
        choiceOf(settings->rounding,
                 {{"Truncate", &A_ROUNDING_TRUNC}, {"Biased", &A_ROUNDING_BIASED}, {"Unbiased", &A_ROUNDING_UNBIASED}});
    const StaticString* saturation =
        choiceOf(settings->saturation,
                 {{"None", &A_SATURATE_NONE}, {"Asymmetric", &A_SATURATE_ASYM}, {"Symmetric", &A_SATURATE_SYM}});
    if (rounding) set(design, A_CAST_ROUNDING_MODE, key(*rounding));
    if (saturation) set(design, A_CAST_SATURATE_MODE, key(*saturation));
}

void HierarchyBuilder::connectInputs() {
    for (const Inputs& entry : mInputs) {
        for (std::size_t k = 0; k < entry.keys.size() && k < entry.block->inputs().size(); ++k) {
            if (!entry.keys[k].valid()) continue;
            const TConnection* net = entry.block->inputs()[k]->getConnection();
            auto wire = net ? mWires.find(net->getSource()) : mWires.end();
            if (wire != mWires.end()) entry.design->setParam(entry.keys[k], *wire->second);
        }
    }
}

Model* TSubSystemBlock::AddModelToHierarchy(Design* design) {
    SFB_CHECK(design);
    return HierarchyBuilder(*design).build(*this);
}
