#include "fsdk/standalonemodelpass.h"

#include <utility>
#include <vector>

#include "bus/bussupport.h"
#include "core/blockkinds.h"
#include "fsdk/busblocks_names.h"
#include "fsdk/corridorblocks.h"
#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/utils.h"
#include "passes/passsupport.h"

namespace fsdk {
namespace internal {

// Builds the standalone top levels of one design. The fabric model D, the
// internal root R and the fabric block B in R are found once.
class StandaloneModelBuilder {
public:
    StandaloneModelBuilder(ModelTreePass& tree, GlobalTypePass& types, Design& design)
        : mTree(tree),
          mTypes(types),
          mDesign(design),
          mCtx(design.getContext()),
          mFabricModel(nullptr),
          mFabricBlock(nullptr),
          mInternalRoot(nullptr) {
        // The last match wins.
        for (Model& model : mDesign) {
            if (isTrueParam(model, A_IS_DECODE_MAGIC_BLOCK))
                mFabricModel = &model;
            else if (model.getParam(interned(A_SYNTH_OUTPUT_MODE)) == interned(A_SYNTH_OUTPUT_INTERNAL_ROOT))
                mInternalRoot = &model;
        }
        if (!mInternalRoot) return;
        for (Block& block : *mInternalRoot)
            if (isTrueParam(block, A_IS_DECODE_MAGIC_BLOCK)) mFabricBlock = &block;
    }

    void build() {
        if (!mFabricModel || !mInternalRoot || !mFabricBlock) return;
        // A top level added here comes up in the walk as well; its mode
        // leaves it out.
        for (auto it = mDesign.begin(); it != mDesign.end();) {
            Model& model = *it;
            ++it;
            if (!isHandled(model)) continue;
            const std::vector<Instance> instances = instancesOf(model);
            if (readsWithoutValid(instances)) {
                log::error("STANDALONE_READ_DATA_WITHOUT_VALID",
                           log::makeLogParams("model", model.value()) %
                               log::makeLogParams("wire", busKey(A_CORRIDOR_MM_READDATAVALID)));
                continue;
            }
            buildTopLevel(model, instances);
        }
    }

private:
    // A block that instantiates the subsystem, with the chain of its model.
    using Instance = std::pair<Block*, RefChain>;

    // A key or value of this design's Context.
    PureValueRef interned(const StaticString& name) const { return name.get(mCtx); }

    bool isHandled(const Model& model) const {
        const ValueRefBase<const Value> mode = model.getParam(interned(A_SYNTH_OUTPUT_MODE));
        return model.getParam(interned(A_SIMULINK_PATH)).valid() && mode != interned(A_SYNTH_OUTPUT_INTERNAL_ROOT) &&
               mode != interned(A_SYNTH_OUTPUT_STANDALONE_ROOT) && isTrueParam(model, A_BUS_DISABLE_INDIVIDUAL_ATB);
    }

    // The instances whose model has a single chain and is no standalone top
    // level itself.
    std::vector<Instance> instancesOf(const Model& subsystem) const {
        std::vector<Instance> instances;
        for (Block* block : mTree.getRefBlocks(subsystem)) {
            const Model& parent = block->getModel();
            RefChain chain;
            if (!mTree.getRefChain(parent, chain)) continue;
            if (parent.getParam(interned(A_SYNTH_OUTPUT_MODE)) == interned(A_SYNTH_OUTPUT_STANDALONE_ROOT)) continue;
            instances.emplace_back(block, chain);
        }
        return instances;
    }

    // The read-back needs a read-data-valid output wherever read data come
    // out of the subsystem.
    bool readsWithoutValid(const std::vector<Instance>& instances) const {
        bool reads = false, valid = false;
        for (const Instance& instance : instances) {
            reads = reads || instance.first->getWire(busKey(A_CORRIDOR_MM_READDATA));
            valid = valid || instance.first->getWire(busKey(A_CORRIDOR_MM_READDATAVALID));
        }
        return reads && !valid;
    }

    // The fabric's interface name, a string value or empty.
    ValueRefBase<StringValue> interfaceName() const {
        return valueAs<StringValue>((*mFabricModel)[interned(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME)]);
    }
    PureValueRef busKey(const StaticString& signal) const { return internal::busKey(signal, interfaceName()); }

    Block* createBlock(Model& model, const PureValueRef& name, const StaticString& kind) const {
        Block* block = Block::create(model, name);
        block->setParam(interned(A_BLOCK_TYPE), interned(kind));
        return block;
    }
    Block* createBlock(Model& model, const std::string& name, const StaticString& kind) const {
        return createBlock(model, StringValue::get(name, mCtx), kind);
    }
    PureValueRef tag(const PureValueRef& first, const char* last) const {
        return PureTupleValue::get(first, StringValue::get(last, mCtx), mCtx);
    }
    // An absent parameter stays absent.
    static void copyParam(Node& target, Node& source, const PureValueRef& key) {
        target.setParam(key, source.getParam(key));
    }
    static Wire& newWire(Block& block, const PureValueRef& name) { return *Wire::create(block, name); }
    Wire& existingOrNewWire(Block& block, const PureValueRef& name) const {
        Wire* wire = block.getWire(name);
        return wire ? *wire : newWire(block, name);
    }

    Block* findBusInBlock(Model& model) const {
        for (Block& block : model)
            if (isOfKind(block, A_BUS_IN_BLOCK)) return &block;
        return nullptr;
    }

    void typePin(Model& top, const PureValueRef& signal, const PureValueRef& type, Wire& wire) const {
        Block& pin = *createBlock(top, "type_" + signal->toString(), A_TYPE_PIN_BLOCK);
        pin.setParam(interned(A_TYPE_PIN_TYPE), type);
        pin.setParam(NumberValue::get(0, mCtx), wire);
    }

    // The blocks of one standalone top level, T.
    struct TopLevel {
        Model* model;
        Block* subsystem;  // MB, instantiating S
        Block* fabric;     // DB, instantiating D
        Block* input;
        Block* output;
        Block* busIn;
        Block* busOut;
    };

    void buildTopLevel(Model& subsystem, const std::vector<Instance>& instances) {
        TopLevel t{};
        t.model = Model::create(
            mDesign, PureTupleValue::get(StringValue::get("standaloneTopLevel", mCtx), subsystem.getName(), mCtx));
        setUpModel(*t.model, subsystem);
        addInstanceBlocks(t, subsystem);
        for (const Instance& instance : instances) connectInstance(t, *instance.first, instance.second);
        addBusBlocks(t);
        const bool hasRead = t.subsystem->getWire(busKey(A_CORRIDOR_MM_READDATA)) != nullptr;
        const BusAccess access = busAccessOf(*t.fabric);
        routeRequests(t, hasRead, access);
        if (hasRead && access.read)
            selectReadData(t);
        else
            passReadData(t, hasRead);
        groundOpenFabricInputs(t);
        if (isTrueParam(*mInternalRoot, A_BUS_USE_PIPELINED_READS)) tieWaitRequest(t);
    }

    // The internal root's settings, as a timed standalone root generated
    // under the subsystem's file name and the root's entity name, without a
    // component description.
    void setUpModel(Model& top, const Model& subsystem) const {
        FsdkUtils::copyParams(top, *mInternalRoot);
        top.setParam(interned(A_SYNTH_OUTPUT_MODE), interned(A_SYNTH_OUTPUT_STANDALONE_ROOT));
        top.setParam(interned(A_SYNTH_CIRCUIT_TIMED), interned(A_TRUE));
        top.setParam(interned(A_SIMULINK_PATH),
                     StringValue::get("standaloneTopLevel_" + subsystem.getName()->toString(), mCtx));
        top.setParam(interned(A_OVERRIDE_FILENAME), subsystem.getName());
        top.setParam(interned(A_OVERRIDE_ENTITYNAME), mInternalRoot->getName());
        top.setParam(interned(A_GENERATE_HWTCL), interned(A_FALSE));
    }

    void addInstanceBlocks(TopLevel& t, Model& subsystem) const {
        const PureValueRef interfaceKey = interned(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME);
        t.subsystem = createBlock(*t.model, subsystem.getName(), A_MODEL_BLOCK);
        t.subsystem->setParam(interned(A_MODEL_NODE), subsystem);
        copyParam(*t.subsystem, subsystem, interfaceKey);
        copyParam(*t.subsystem, subsystem, interned(A_BUS_ACCESS_MODE));
        t.fabric = createBlock(*t.model, mFabricModel->getName(), A_MODEL_BLOCK);
        copyParam(*t.fabric, *mFabricModel, interfaceKey);
        t.fabric->setParam(interned(A_MODEL_NODE), *mFabricModel);
        copyParam(*t.fabric, *mFabricModel, interned(A_BUS_ACCESS_MODE));
        copyParam(*t.fabric, *mFabricModel, interned(A_BUS_USE_PIPELINED_READS));
        t.input = createBlock(*t.model, "input", A_INPUT_BLOCK);
        t.output = createBlock(*t.model, "output", A_OUTPUT_BLOCK);
    }

    // The instance's inputs come from the fabric where the fabric block
    // drives a wire of that name, else from the top-level input; its outputs
    // go to the fabric where the fabric block has such an input, else to the
    // top-level output. Every signal is pinned to the type it has in the
    // instance.
    void connectInstance(TopLevel& t, const Block& instance, const RefChain& chain) const {
        for (const Port& port : instance.ports()) {
            const PureValueRef k = port.getName();
            Wire& feed = newWire(mFabricBlock->getWire(k) ? *t.fabric : *t.input, k);
            t.subsystem->setParam(k, feed);
            typePin(*t.model, k, mTypes.getType(port.getWire(), chain), feed);
        }
        for (const Wire& wire : instance) {
            const PureValueRef k = wire.getName();
            Wire& out = newWire(*t.subsystem, k);
            (mFabricBlock->getPort(k) ? t.fabric : t.output)->setParam(k, out);
            typePin(*t.model, k, mTypes.getType(wire, chain), out);
        }
    }

    void addBusBlocks(TopLevel& t) const {
        const PureValueRef interfaceKey = interned(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME);
        t.busIn = createBlock(*t.model, "busIn", A_BUS_IN_BLOCK);
        copyParam(*t.busIn, *mFabricModel, interned(A_BUS_ATBS_ENABLED));
        t.busIn->setParam(interfaceKey, interfaceName());
        if (const Block* rootBusIn = findBusInBlock(*mInternalRoot))
            t.busIn->setParam(
                interned(A_OVERRIDE_FILENAME),
                StringValue::get(mInternalRoot->getName()->toString() + "_" + rootBusIn->getName()->toString(), mCtx));
        t.busOut = createBlock(*t.model, "busOut", A_BUS_OUT_BLOCK);
        t.busOut->setParam(interfaceKey, interfaceName());
    }

    // Each request signal, from the top-level input through the bus input
    // block and an unscheduled block of its own, to the fabric and, when
    // the subsystem answers reads, to the subsystem too.
    void routeRequests(TopLevel& t, bool hasRead, const BusAccess& access) const {
        addUnscheduledBusSignal(*t.fabric, t, busKey(A_CORRIDOR_MM_ADDRESS));
        if (access.read && !hasRead) addUnscheduledBusSignal(*t.fabric, t, busKey(A_CORRIDOR_MM_READ));
        if (access.write) {
            addUnscheduledBusSignal(*t.fabric, t, busKey(A_CORRIDOR_MM_WRITE));
            addUnscheduledBusSignal(*t.fabric, t, busKey(A_CORRIDOR_MM_WRITEDATA));
        }
        if (hasRead) {
            for (const StaticString* signal : {&A_CORRIDOR_MM_ADDRESS, &A_CORRIDOR_MM_WRITE, &A_CORRIDOR_MM_WRITEDATA})
                addUnscheduledBusSignal(*t.subsystem, t, busKey(*signal));
        }
    }

    void addUnscheduledBusSignal(Block& target, TopLevel& t, const PureValueRef& signal) const {
        Block* unsched = createBlock(
            *t.model, PureTupleValue::get(target.getName(), signal, StringValue::get("unsched", mCtx), mCtx),
            A_UNSCHED_BLOCK);
        target.setParam(signal, newWire(*unsched, signal));
        unsched->setParam(signal, existingOrNewWire(*t.busIn, signal));
        t.busIn->setParam(signal, existingOrNewWire(*t.input, signal));
    }

    // Both answer reads: the selector takes the fabric's read data first,
    // the subsystem's next, zero when neither is valid.
    void selectReadData(TopLevel& t) const {
        const PureValueRef data = busKey(A_CORRIDOR_MM_READDATA), valid = busKey(A_CORRIDOR_MM_READDATAVALID);
        Block& selector = *createBlock(*t.model, "bus_selector", A_SELECT_BLOCK);
        Block& zero = *createBlock(*t.model, "bus_zero", A_CONST_BLOCK);
        zero.setParam(interned(A_CONST_VALUE), NumberValue::get(0, mCtx));
        selector.setParam(interned(A_SELECT_PORT_DEFAULT_DATA), newWire(zero, interned(A_PRIM_WIRE_OUT)));
        t.busOut->setParam(data, newWire(selector, interned(A_PRIM_WIRE_OUT)));
        t.busOut->setParam(valid, newWire(selector, interned(A_SELECT_WIRE_VALID)));
        t.output->setParam(valid, newWire(*t.busOut, valid));
        t.output->setParam(data, newWire(*t.busOut, data));
        const auto pairKey = [&](const StaticString& role, int n) {
            return PureTupleValue::get(role.get(mCtx), NumberValue::get(n, mCtx), mCtx);
        };
        selector.setParam(pairKey(A_SELECT_PORTKEY_DATA, 0), newWire(*t.fabric, data));
        selector.setParam(pairKey(A_SELECT_PORTKEY_CTRL, 0), newWire(*t.fabric, valid));
        selector.setParam(pairKey(A_SELECT_PORTKEY_DATA, 1), *t.subsystem->getWire(data));
        selector.setParam(pairKey(A_SELECT_PORTKEY_CTRL, 1), *t.subsystem->getWire(valid));
    }

    // One side answers reads: its read data and valid pass through an
    // unscheduled block to the bus output.
    void passReadData(TopLevel& t, bool fromSubsystem) const {
        Block& unsched = *createBlock(*t.model, tag(t.fabric->getName(), "unsched"), A_UNSCHED_BLOCK);
        for (const StaticString* signal : {&A_CORRIDOR_MM_READDATAVALID, &A_CORRIDOR_MM_READDATA}) {
            const PureValueRef k = busKey(*signal);
            unsched.setParam(k, fromSubsystem ? *t.subsystem->getWire(k) : newWire(*t.fabric, k));
            t.busOut->setParam(k, newWire(unsched, k));
            t.output->setParam(k, newWire(*t.busOut, k));
        }
    }

    // A zero, typed as the fabric block's input in the internal root, on
    // every fabric input nothing drives.
    void groundOpenFabricInputs(TopLevel& t) const {
        RefChain rootChain;
        mTree.getRefChain(*mInternalRoot, rootChain);
        for (const Port& port : mFabricBlock->ports()) {
            const PureValueRef q = port.getName();
            if (t.fabric->getPort(q)) continue;
            Block& ground = *createBlock(*t.model, tag(q, "gnd"), A_CONST_BLOCK);
            ground.setParam(interned(A_CONST_VALUE), NumberValue::get(0, mCtx));
            ground.setParam(interned(A_CONST_TYPE), mTypes.getType(port, rootChain));
            t.fabric->setParam(q, newWire(ground, interned(A_PRIM_WIRE_OUT)));
        }
    }

    // Pipelined reads never wait.
    void tieWaitRequest(TopLevel& t) const {
        const PureValueRef waitRequest = busKey(A_CORRIDOR_MM_WAITREQUEST);
        Block& zero = *createBlock(*t.model, tag(t.model->getName(), "waitreq"), A_CONST_BLOCK);
        zero.setParam(interned(A_CONST_VALUE), NumberValue::get(0, mCtx));
        t.busOut->setParam(waitRequest, newWire(zero, interned(A_PRIM_WIRE_OUT)));
        t.output->setParam(waitRequest, newWire(*t.busOut, waitRequest));
    }

    ModelTreePass& mTree;
    GlobalTypePass& mTypes;
    Design& mDesign;
    Context* mCtx;
    Model* mFabricModel;
    Block* mFabricBlock;
    Model* mInternalRoot;
};

}  // namespace internal

const std::string StandaloneModelPass::sName("StandaloneModelPass");

Pass* StandaloneModelPass::create() { return new StandaloneModelPass; }

void StandaloneModelPass::declare(PassDeclarations& declarations) { internal::declareTreeAndTypes(declarations); }

void StandaloneModelPass::apply(PassContext& context) {
    internal::StandaloneModelBuilder builder(internal::modelTreeOf(context), internal::typeStoreOf(context),
                                             context.getDesign());
    builder.build();
}

}  // namespace fsdk
