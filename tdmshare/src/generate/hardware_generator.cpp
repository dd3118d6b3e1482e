// The hardware generator's clean-up of the design.
#include <tdmshare/generate/hardware_generator.h>

#include <fsdk/block.h>
#include <fsdk/corevalues.h>
#include <fsdk/design.h>
#include <fsdk/elideterminalpass.h>
#include <fsdk/globals.h>
#include <fsdk/pass.h>
#include <fsdk/passregistry.h>
#include <fsdk/primblocks_names.h>
#include <fsdk/unrelaxboolspass.h>
#include <fsdk/wire.h>
#include <unitcore/modelgenpass.h>

#include <tdmshare/prepare/wide_units.h>

#include <memory>
#include <utility>
#include <vector>

namespace folder {

class HardwareGeneratorImpl {
public:
    const SynthesisOptions* options;
    bool usingExternalFlow;
};

namespace {

bool isZeroLengthDelay(const fsdk::Block& block, fsdk::Context* ctx) {
    return block.getParam(fsdk::A_BLOCK_TYPE.get(ctx)) == fsdk::A_DELAY_BLOCK &&
           block.getParam(fsdk::A_DELAY_LENGTH.get(ctx)) == fsdk::NumberValue::get(0, ctx);
}

// Every reader of the delay's output reads its driver instead. A delay
// without a connected input 0 or without an output wire is left alone.
bool bypass(fsdk::Block& delay, fsdk::Context* ctx) {
    fsdk::Port* input = delay.getPort(fsdk::NumberValue::get(0, ctx));
    fsdk::Wire* output = delay.getWire(fsdk::A_PRIM_WIRE_OUT.get(ctx));
    if (!input || !output) return false;
    fsdk::Wire& driver = input->getWire();
    // Moving a port takes it off the output's list: the list first.
    std::vector<std::pair<fsdk::Block*, fsdk::PureValueRef>> readers;
    for (fsdk::Port& port : output->ports()) readers.emplace_back(&port.getBlock(), port.getName());
    for (const auto& reader : readers) reader.first->setParam(reader.second, driver);
    return true;
}

void removeZeroLengthDelays(fsdk::Design& design) {
    fsdk::Context* ctx = design.getContext();
    std::vector<fsdk::Block*> removal;
    for (fsdk::Model& model : design)
        for (fsdk::Block& block : model)
            if (isZeroLengthDelay(block, ctx) && bypass(block, ctx)) removal.push_back(&block);
    // Deleting a block takes it and its wires out of its model.
    for (fsdk::Block* delay : removal) std::unique_ptr<fsdk::Block> removed(delay);
}

}  // namespace

HardwareGenerator::HardwareGenerator(const SynthesisOptions& options, bool usingExternalFlow)
    : mImpl(std::make_unique<HardwareGeneratorImpl>(HardwareGeneratorImpl{&options, usingExternalFlow})) {}

HardwareGenerator::~HardwareGenerator() = default;

HardwareGenerator& HardwareGenerator::operator=(const HardwareGenerator& other) {
    *mImpl = *other.mImpl;
    return *this;
}

void HardwareGenerator::generateHardware(fsdk::Design& design, const MachineImplementation& /*machine*/) const {
    removeZeroLengthDelays(design);
    fsdk::internal::registerPass(DecomposeWideUnitsPass::sName, &DecomposeWideUnitsPass::create);
    fsdk::internal::registerPass(fsdk::CModelGenPass::sName, &fsdk::CModelGenPass::create);
    fsdk::PassScheduler scheduler;
    for (const std::string& pass :
         {fsdk::ElideTerminalPass::sName, DecomposeWideUnitsPass::sName, fsdk::UnrelaxBoolsPass::sName})
        scheduler.requirePass(pass);
    scheduler.apply(design);
}

}  // namespace folder
