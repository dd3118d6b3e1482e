// Entities: subsystem models and single cores between their boundary units.
#include "unitcore/entity.h"

#include "base/check.h"
#include "hdl/hdl.h"
#include "netlist/owned.h"
#include "unitcore/boundary.h"

// --- CSynth

CSynth::CSynth(CModelOptions* options, const std::string& name) : CModel(options, name) { setBitAccurate(false); }

// Walks the list with a cursor and removes nothing. At the end it returns false and leaves both
// results untouched; writing the test benches again rebuilds the list and restarts the walk.
bool CSynth::popSimOutputPath(std::string* path, bool* isOutput) {
    if (mNextSimOutputPath >= mSimOutputPaths.size()) return false;
    const auto& entry = mSimOutputPaths[mNextSimOutputPath++];
    *path = entry.first;
    *isOutput = entry.second;
    return true;
}

void CSynth::WriteAutomaticKintarTestBench() {
    // At level 0 the list of an earlier run and its cursor stay as they are.
    if (getGenerationLevel() == 0) return;
    CModel::WriteAutomaticKintarTestBench();
    mSimOutputPaths.clear();
    mNextSimOutputPath = 0;
    // The flag is true for a unit that is not an input, which is what popSimOutputPath reports as
    // isOutput.
    for (const CInOutBase* io : getBoundaryUnits()) mSimOutputPaths.emplace_back(io->getSTMFileDesc(), !io->isInput());
}

void CSynth::WriteAutomaticTestBenches() {
    CModel::WriteAutomaticTestBenches();
    mSimOutputPaths.clear();
    mNextSimOutputPath = 0;
    // Replaces the list with the units of all the hardware system models, where the single test
    // bench above lists only this model's own.
    for (CModel* model : hardwareSystemModels())
        for (const CInOutBase* io : model->getBoundaryUnits())
            mSimOutputPaths.emplace_back(io->getSTMFileDesc(), !io->isInput());
}

// --- CSynthSingleEntity

CSynthSingleEntity::CSynthSingleEntity(CModelOptions* options, const std::string& name, const PortSpecList& inputs,
                                       const PortSpecList& outputs, bool)
    : CModel(options, name), mInputs(inputs), mOutputs(outputs) {}

void CSynthSingleEntity::setHasValidAndChannel(bool on) {
    // setEntity reads this flag once, to number and build the boundary ports; a later change would
    // not reach them.
    UNITCORE_CHECK(!mEntity, ("entity '" + get_name() + "': valid and channel are set before the unit").c_str());
    mValidAndChannel = on;
}

void CSynthSingleEntity::setOutputs(const PortSpecList& outputs) {
    // The list must be final before setEntity, which matches it by position with the unit's output
    // ports.
    UNITCORE_CHECK(!mEntity, ("entity '" + get_name() + "': the outputs are set before the unit").c_str());
    mOutputs = outputs;
}

namespace {

// A net of the width of `type`, typed on the boundary port.
CNet* boundaryNet(CModel* model, CFuncUnitPort& boundaryPort, const Type* type) {
    auto* net = unitcore::makeOwned<CNet>(model);
    net->claimWidth(type->width());
    boundaryPort.setType(type);
    boundaryPort.connect(net);
    return net;
}

// A port without a type passes. Only widths are compared, so a differing sign or fraction passes
// too.
void checkWidth(const CFuncUnitPort& unitPort, const PortSpec& spec, const std::string& entity) {
    UNITCORE_CHECK(
        !unitPort.getType() || unitPort.getWidth() == spec.getType()->width(),
        ("entity '" + entity + "': port '" + spec.getName() + "' has " + std::to_string(spec.getType()->width()) +
         " bits, the unit's port " + std::to_string(unitPort.getWidth()))
            .c_str());
}

}  // namespace

// Builds the boundary around the unit: checks the port counts, names and numbers the boundary
// ports, makes the input and output units, then joins each port by a net. The unit must already
// belong to this model, and an entity takes only one.
void CSynthSingleEntity::setEntity(CFuncUnit* unit) {
    UNITCORE_CHECK(!mEntity, ("entity '" + get_name() + "' has its unit already").c_str());
    UNITCORE_CHECK(unit && unit->getModel() == this,
                   ("entity '" + get_name() + "': the unit is not one of its own").c_str());
    const int inputs = static_cast<int>(mInputs.size());
    const int outputs = static_cast<int>(mOutputs.size());
    // Outputs must match exactly, but the unit may have inputs beyond the listed ones; these are
    // tied off below.
    UNITCORE_CHECK(
        unit->countInputPorts() >= inputs && unit->countOutputPorts() == outputs,
        ("entity '" + get_name() + "': unit '" + unit->GetName() + "' has " + std::to_string(unit->countInputPorts()) +
         " inputs and " + std::to_string(unit->countOutputPorts()) + " outputs for " + std::to_string(inputs) +
         " and " + std::to_string(outputs) + " ports")
            .c_str());
    // An enable port appears only when the unit has a global enable and an input left over to
    // receive it.
    const bool enable = unit->hasGlobalEnable() && unit->countInputPorts() > inputs;

    std::vector<BoundaryPort> in, out;
    // Valid and channel occupy ports 0 and 1, so data starts at 2. With them, two inputs and an
    // enable are ports 2, 3 and 4; without them, 0, 1 and 2. Each later port lookup has to add the
    // same offset.
    const int first = mValidAndChannel ? 2 : 0;
    for (int k = 0; k < inputs; ++k) in.push_back({mInputs[static_cast<size_t>(k)].getName(), first + k});
    if (enable) in.push_back({"enable", first + inputs});
    for (int k = 0; k < outputs; ++k) out.push_back({mOutputs[static_cast<size_t>(k)].getName(), first + k});
    if (mValidAndChannel) {
        mInputUnit = unitcore::makeOwned<CPortIn>(this, "inputs", BoundaryPort{"valid_in", 0},
                                                  BoundaryPort{"channel_in", 1}, in);
        mOutputUnit = unitcore::makeOwned<CPortOut>(this, "outputs", BoundaryPort{"valid_out", 0},
                                                    BoundaryPort{"channel_out", 1}, out);
        // One net each for valid (1 bit) and channel (8 bits) runs from the input unit to the
        // output unit and does not pass through the entity's unit.
        for (int k = 0; k < 2; ++k) {
            CNet* net = boundaryNet(this, mInputUnit->getOutPort(k), k == 0 ? Boolean() : Unsigned(8));
            mOutputUnit->getInPort(k).setType(k == 0 ? Boolean() : Unsigned(8));
            mOutputUnit->getInPort(k).connect(net);
        }
    } else {
        mInputUnit = unitcore::makeOwned<CGPIn>(this, "inputs", in);
        mOutputUnit = unitcore::makeOwned<CGPOut>(this, "outputs", out);
    }

    for (int k = 0; k < inputs; ++k) {
        const PortSpec& spec = mInputs[static_cast<size_t>(k)];
        checkWidth(unit->getInPort(k), spec, get_name());
        unit->getInPort(k).connect(boundaryNet(this, mInputUnit->getOutPort(first + k), spec.getType()));
    }
    // All the inputs left over share one net: the enable port's if there is one, else the constant
    // VCC.
    CNet* enableNet = enable ? boundaryNet(this, mInputUnit->getOutPort(first + inputs), Boolean()) : GetVCC();
    for (int i = inputs; i < unit->countInputPorts(); ++i) unit->getInPort(i).connect(enableNet);
    for (int k = 0; k < outputs; ++k) {
        const PortSpec& spec = mOutputs[static_cast<size_t>(k)];
        checkWidth(unit->getOutPort(k), spec, get_name());
        CFuncUnitPort& port = mOutputUnit->getInPort(first + k);
        port.setType(spec.getType());
        // Here the unit drives the net and the boundary port reads it, so boundaryNet, which
        // connects a boundary port alone, is not used. The width comes from the port's spec, which
        // also covers a unit port without a type.
        auto* net = unitcore::makeOwned<CNet>(this);
        net->claimWidth(spec.getType()->width());
        unit->getOutPort(k).connect(net);
        port.connect(net);
    }
    // Set last, since a set unit is what closes the setters above and refuses a second call.
    mEntity = unit;
}

void CSynthSingleEntity::WriteAutomaticKintarTestBench() {
    // The bench of accepted values needs a unit with its record files enabled and a base name for
    // them. Without a unit, or with either missing, the model's ordinary bench is written.
    if (mEntity && mEntity->isSTMEnabled() && !mEntity->getSTMFileBaseName().empty())
        unitcore::writeAcceptedValuesTestbench(*this);
    else
        CModel::WriteAutomaticKintarTestBench();
}
