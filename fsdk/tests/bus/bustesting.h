// Fixture of the bus tests: models with a slave interface and bus widths,
// bus blocks of every kind, the bus signal keys, and runs of the bus passes
// with the kit's own handlers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fsdk/busblocks.h"
#include "fsdk/busblocks_names.h"
#include "fsdk/corridorblocks.h"
#include "fsdk/modeltreepass.h"
#include "fsdk/types.h"
#include "unrolltesting.h"

namespace fsdk {
namespace test {

class BusTest : public UnrollTest {
protected:
    BusTest() { top->setParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx), str("csr")); }

    // The key of a bus signal on the interface ("csr" unless named).
    PureValueRef key(const StaticString& role, const std::string& iface = "csr") const {
        return getCorridorMMPortName(role.get(ctx), StringValue::get(iface, ctx));
    }
    static std::string text(const PureValueRef& value) { return value.valid() ? value->toString() : "-"; }
    // A node's parameter as text, "-" when absent.
    std::string param(const Node& node, const StaticString& key) const {
        return text(PureValueRef(node.getParam(key.get(ctx))));
    }
    PureValueRef ufixed(int width) const { return NumTypeSpec::ufixed(width, 0).toValue(ctx); }

    // A model with the slave interface and the bus widths.
    Model* busModel(const std::string& name, const std::string& iface = "csr") {
        Model* model = Model::create(*design, name);
        model->setParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx), str(iface));
        setWidths(*model, 16, 32);
        return model;
    }
    void setWidths(Model& model, int addrWidth, int dataWidth) {
        model.setParam(A_SYNTH_BUS_ADDR_WIDTH.get(ctx), num(addrWidth));
        model.setParam(A_SYNTH_BUS_DATA_WIDTH.get(ctx), num(dataWidth));
    }

    // A block of the kind with a bus access mode ("-" for none).
    Block* busBlock(Model& model, const std::string& name, const StaticString& kind, const std::string& mode) {
        Block* block = addBlock(model, name, kind.getString());
        if (mode != "-") block->setParam(A_BUS_ACCESS_MODE.get(ctx), str(mode));
        return block;
    }
    Block* busRegister(Model& model, const std::string& name, const std::string& mode, int base, int initial) {
        Block* reg = busBlock(model, name, A_REGISTER_BLOCK, mode);
        reg->setParam(A_BUS_BASE_ADDR.get(ctx), num(base));
        reg->setParam(A_REGISTER_INITIAL_VALUE.get(ctx), num(initial));
        reg->setParam(A_REGISTER_OUTPUT_TYPE.get(ctx), ufixed(32));
        return reg;
    }
    // A shared memory of `size` words of the type, its datapath fed by
    // typed constants and its data read by a type pin.
    Block* sharedMemory(Model& model, const std::string& name, const std::string& mode, int size,
                        const PureValueRef& wordType) {
        Block* mem = busBlock(model, name, A_SHARED_MEM_BLOCK, mode);
        mem->setParam(A_BUS_USE_PIPELINED_READS.get(ctx), A_TRUE.get(ctx));
        mem->setParam(A_SHARED_MEM_SIZE.get(ctx), num(size));
        mem->setParam(A_SHARED_MEM_OUTPUT_TYPE.get(ctx), wordType);
        mem->setParam(A_SHARED_MEM_PORT_ADDR.get(ctx), out(constant(model, name + "_a", 0, ufixed(8))));
        mem->setParam(A_SHARED_MEM_PORT_WRITE_ENABLE.get(ctx), out(constant(model, name + "_we", 0, ufixed(1))));
        mem->setParam(A_SHARED_MEM_PORT_DATA.get(ctx), out(constant(model, name + "_d", 0, wordType)));
        Block* pin = addBlock(model, name + "_pin", A_TYPE_PIN_BLOCK.getString());
        pin->setParam(num(0), wireOf(*mem, A_SHARED_MEM_WIRE_DATA.getString()));
        return mem;
    }
    Block* constant(Model& model, const std::string& name, int value, const PureValueRef& type) {
        Block* block = addBlock(model, name, A_CONST_BLOCK.getString());
        block->setParam(A_CONST_VALUE.get(ctx), num(value));
        if (type.valid()) block->setParam(A_CONST_TYPE.get(ctx), type);
        return block;
    }
    Wire& out(Block* block) { return wireOf(*block, A_PRIM_WIRE_OUT.getString()); }

    PureValueRef tupleOf(const std::vector<int>& numbers) const {
        std::vector<PureValueRef> elements;
        for (int n : numbers) elements.push_back(num(n));
        return PureTupleValue::get(elements, ctx);
    }

    // Runs the passes in order; the results go at once.
    using UnrollTest::run;

    // Decomposes every shared memory and bus-signals block of the design as
    // the composite decomposition does, with the types of the design as it
    // stands.
    void decomposeBusBlocks() {
        PassScheduler scheduler;
        scheduler.requirePass(GlobalTypePass::sName);
        scheduler.requirePass(ModelTreePass::sName);
        PassResults results = scheduler.apply(*design);
        auto& types = static_cast<GlobalTypePass&>(results.getPass(GlobalTypePass::sName));
        auto& tree = static_cast<ModelTreePass&>(results.getPass(ModelTreePass::sName));
        std::vector<std::pair<Block*, RefChain>> blocks;
        for (Model& model : *design) {
            RefChain chain;
            tree.getRefChain(model, chain);
            for (Block& block : model)
                if (block.getClass()->lookupHandler<DecomposeCompositeHandler>()) blocks.emplace_back(&block, chain);
        }
        for (auto& entry : blocks)
            entry.first->getClass()->lookupHandler<DecomposeCompositeHandler>()->decompose(*entry.first, types,
                                                                                           entry.second);
    }

    // The names of the model's blocks of a kind.
    std::vector<std::string> blocksOf(const Model& model, const StaticString& kind) const {
        std::vector<std::string> names;
        for (const Block& block : model)
            if (block.getParam(A_BLOCK_TYPE.get(ctx)) == kind) names.push_back(block.getName()->toString());
        return names;
    }
};

}  // namespace test
}  // namespace fsdk
