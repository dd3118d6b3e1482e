// The simulation: the block's work is made at the start (or by the control
// block once the model is compiled), stepped at every hit on the shared
// wires, and deleted at the end. Blocks at the boundary of a generated
// subsystem also write test-bench records, through the boundary unit of
// the generated model (whose model closes the file).
#include "block_info.h"
#include "channel/channel_blocks.h"
#include "channel/channel_setup.h"
#include "primsim_callbacks.h"
#include "primsim_check.h"
#include "primsim_legacy.h"
#include "work/legacy_work.h"
#include "work/work_factory.h"

#include <sim_util/port_data.h>
#include <sim_util/shared_state.h>

#include <sfuncbase/control.h>
#include <sfuncbase/modelcache.h>
#include <sfuncbase/params.h>
#include <sfuncbase/tblock.h>
#include <simulation/amath.h>
#include <simulation/amath_tempvars.h>
#include <simulation/amath_varfloat.h>
#include <simulation/execution_ops.h>
#include <unitcore/boundary.h>
#include <unitcore/filewrites.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>

#include <memory>
#include <set>

using simulation::WideTypedFormat;

namespace primsim {
namespace {

const char kSource[] = "s_functions/primsim";

PWork* workOf(SimStruct* S) { return static_cast<PWork*>(ssGetPWork(S)[0]); }

void setWork(SimStruct* S, std::unique_ptr<PWork> work) {
    delete workOf(S);
    ssGetPWork(S)[0] = work.release();
}

// The blocks that took a reference on the shared pool and on the engine's
// store of temporaries at their start, in every model of the host: the
// engine terminates blocks that never started too, and those give back
// nothing (another model's blocks may still hold both).
std::set<const SimStruct*>& poolHolders() {
    static std::set<const SimStruct*> holders;
    return holders;
}

// Creates the block's work once the control block has compiled the model
// and generated the design.
class PWorkSetup : public PostCompileCommand {
public:
    explicit PWorkSetup(SimStruct* S) : mS(S) {}
    void execute(CControl& control) override { setWork(mS, PWorkFactory::instance().createWork(&control, mS)); }

private:
    SimStruct* mS;
};

// The work that steps now: the block's own, or for a folded stateful kind
// the work of the current channel.
PWork& stepTarget(SimStruct* S) {
    PWork* work = workOf(S);
    PRIMSIM_CHECK_IN(kSource, work != NULL);
    PWorkRateInfo& rate = work->rateInfo();
    if (!rate.channelised || !hasPerChannelState(work->primType)) return *work;
    return *static_cast<PWorkChannelVector*>(work)->getPWork(channelAt(rate, ssGetT(S)));
}

// The kinds that only compare, select, change the sign of or copy float
// operands. Their hardware works on the operands' bits, and IEEE 754 takes
// a subnormal as the number it is there: they keep subnormals whatever the
// engine's flushing switch says, which rules the arithmetic (whose hardware
// flushes them too).
bool keepsSubnormals(const PWork& work) {
    switch (work.primType) {
        case P_ABS:
        case P_NEG:
        case P_MINIMUM:
        case P_MAXIMUM:
        case P_MAGMIN:
        case P_MAGMAX:
        case P_MINMAXCTRL:
        case P_SATURATE:
        case P_CMPGE:
        case P_CMPLT:
        case P_CMPEQ:
        case P_CMPNE:
        case P_CMPCTRL:
            return true;
        case P_CONVERT: {
            // A float into its own type, or into another of its layout
            // (single into float32_m23), is copied, in hardware a wire.
            const PDataType& from = work.inputs.front().dataType;
            const PDataType& to = work.outputs.front().dataType;
            return from.isFloat() && to.isFloat() && from.floatType->getWE() == to.floatType->getWE() &&
                   from.floatType->getWF() == to.floatType->getWF();
        }
        default:
            return false;
    }
}

void publishStep(SimStruct* S, const PWork& work) {
    simulation::OperatorInfo::m_blockPath = work.blockPath;
    simulation::OperatorInfo::m_sampleTime = static_cast<int>(ssGetStepSize(S));
}

// Every input port into the input wires, each port scaled to its aligned
// binary point.
void readInputs(SimStruct* S, PWork& work, WideTypedFormat* wires) {
    int at = 0;
    for (int k = 0; k < work.nInputs; ++k) {
        const PPortInfo& in = work.inputs[static_cast<std::size_t>(k)];
        PRIMSIM_CHECK_IN(kSource, at + in.vecWidth * in.complexity <= MAX_PORT_WIRES);
        const int n = setInputWide(S, k, in.dataType.width, in.dataType.isSigned, wires + at);
        if (in.inputShift != 0)
            for (int i = at; i < at + n; ++i) simulation::AMShift_mpz(wires[i].value, wires[i].value, -in.inputShift);
        at += n;
    }
}

// The output wires take the kinds of their ports.
void typeOutputs(PWork& work, WideTypedFormat* wires) {
    int at = 0;
    for (const PPortInfo& out : work.outputs) {
        const int n = out.vecWidth * out.complexity;
        PRIMSIM_CHECK_IN(kSource, at + n <= MAX_PORT_WIRES);
        const simulation::VarType* type = out.dataType.isFloat()
                                              ? static_cast<const simulation::VarType*>(out.dataType.floatType)
                                              : &simulation::WideFixedType::legacy;
        // The wires keep their kinds from step to step.
        for (int i = at; i < at + n; ++i)
            if (wires[i].getVType() != type) wires[i].setVType(type);
        at += n;
    }
}

// The computed values at their ports' binary points.
void scaleOutputs(const PWork& work, WideTypedFormat* wires) {
    int at = 0;
    for (std::size_t j = 0; j < work.outputs.size(); ++j) {
        const PPortInfo& port = work.outputs[j];
        const int n = port.vecWidth * port.complexity;
        const int shift = j < work.outputShifts.size() ? work.outputShifts[j] : 0;
        if (shift != 0)
            for (int i = at; i < at + n; ++i) simulation::AMShift_mpz(wires[i].value, wires[i].value, -shift);
        at += n;
    }
}

// Ports of their own sample time keep their values between their hits.
void writeOutputs(SimStruct* S, int_T tid, PWork& work, const WideTypedFormat* wires) {
    int at = 0;
    for (int j = 0; j < work.nOutputs; ++j) {
        const PPortInfo& port = work.outputs[static_cast<std::size_t>(j)];
        const int sampleTime = ssGetOutputPortSampleTimeIndex(S, j);
        if (sampleTime >= 0 && !ssIsSampleHit(S, sampleTime, tid)) {
            at += port.vecWidth * port.complexity;
            continue;
        }
        at += setOutputWide(S, j, port.dataType.width, port.dataType.isSigned, wires + at);
    }
}

// ---------------------------------------------------------------- stimulus

// Where the block records, once: the boundary unit it stands for or passes
// the signals of, with the control block's two test-bench switches on and
// the block of a boundary kind (any kind with the switch of internal
// records). The unit's record file opens here unless the model's test
// bench opened it.
void findRecordTarget(SimStruct* S, PWork& work) {
    CControl* control = findControlForBlock(S);
    const BlockBoundary boundary = control ? boundaryOfBlock(S, *control) : BlockBoundary{};
    const PRIM_TYPE type = work.primType;
    const bool boundaryKind = type == P_CHANNELIN || type == P_CHANNELOUT || type == P_GPIN || type == P_GPOUT;
    if (boundary.unit && control->hardwareGeneration() && control->recordsTestbenchStimuli() &&
        (g_debug_internal_stms || boundaryKind)) {
        // Records the test bench is to replay are never lost without a word.
        const FileWriteCheck writes;
        boundary.model->openRecordFile(*boundary.unit);
        writes.raiseIfAnyFailed();
        work.setRecordTarget(std::make_shared<const PWork::RecordTarget>(
            PWork::RecordTarget{boundary.unit, boundary.unit->signalOrderOf(ssGetPath(S))}));
        return;
    }
    work.stimulusEnabled = false;
}

// The signals a block records, in the order the block gives them: a
// channel block's in hardware order (the channel input's as they arrive,
// the output's as it gives them), a general-purpose input's as they
// arrive, any other block's outputs.
SignalsInHardwareOrder recordedSignals(PWork& target, const PWork::StepParam& p) {
    switch (target.primType) {
        case P_CHANNELIN:
        case P_CHANNELOUT: {
            auto* legacy = dynamic_cast<PWorkLegacy*>(&target);
            PRIMSIM_CHECK_IN(kSource, legacy != NULL);
            const bool in = target.primType == P_CHANNELIN;
            return SignalsInHardwareOrder::transformChannelBlockDataIfRequired(
                in ? target.inputs : target.outputs, legacy->dossier(), in ? p.inputs : p.outputs);
        }
        case P_GPIN:
            return SignalsInHardwareOrder(target.inputs, p.inputs);
        default:
            return SignalsInHardwareOrder(target.outputs, p.outputs);
    }
}

// One record line of the step: the unit's ports in their order, each the
// block's signal it carries.
void record(const PWork::RecordTarget& target, const SignalsInHardwareOrder& signals) {
    std::vector<mpz_srcptr> values;
    for (const int signal : target.signalOfPort) {
        PRIMSIM_CHECK_IN(kSource, signal >= 0 && signal < signals.size());
        values.push_back(signals.signal(signal).value);
    }
    target.unit->writeRecord(values);
}

void stimulus(SimStruct* S, PWork& work, PWork& target, const PWork::StepParam& p) {
    if (!work.recordTarget() && work.stimulusEnabled) findRecordTarget(S, work);
    if (&target != &work) {
        target.setRecordTarget(work.recordTarget());
        target.stimulusEnabled = work.stimulusEnabled;
    }
    // Every step asks: the target by reference, without a count to change.
    if (const std::shared_ptr<const PWork::RecordTarget>& recordTo = target.recordTarget())
        record(*recordTo, recordedSignals(target, p));
}

}  // namespace

void start(SimStruct* S) {
    if (poolHolders().insert(S).second) GlobalTempVars::instance().Alloc();
    simulation::allocateTempVarStacks();
    if (CControl* control = findControlForBlock(S)) {
        // The design made from the block tree converts as the dialog says.
        if (getPrimBlockType(S) == P_CONVERT)
            control->setConversionSettings(ssGetPath(S),
                                           {valueText(ssGetSFcnParam(S, 6)), valueText(ssGetSFcnParam(S, 8))});
        control->ExecuteCommandAfterCompile(std::make_unique<PWorkSetup>(S));
        return;
    }
    PWorkFactory::instance().validate(S);
    setWork(S, PWorkFactory::instance().createWork(nullptr, S));
}

void outputs(SimStruct* S, int_T tid) {
    PWork& target = stepTarget(S);
    GlobalTempVars& pool = GlobalTempVars::instance();
    PWork::StepParam p{S, tid, nullptr, pool.outputs()};
    typeOutputs(target, p.outputs);
    publishStep(S, target);
    if (target.acceptStep(p)) {
        readInputs(S, target, pool.inputs());
        p.inputs = pool.inputs();
        const simulation::KeepSubnormals kept(keepsSubnormals(target));
        if (target.executeStep(p) < 0) {
            auto* pLegacy = dynamic_cast<PWorkLegacy*>(&target);
            PRIMSIM_CHECK_IN(kSource, pLegacy != NULL);
            runLegacyStep(*pLegacy, p);
        }
    }
    // The kinds that scale compute their outputs anew at every step, in
    // acceptStep or executeStep.
    scaleOutputs(target, p.outputs);
    writeOutputs(S, tid, target, p.outputs);
    stimulus(S, *workOf(S), target, p);
}

void update(SimStruct* S, int_T tid) {
    PWork& target = stepTarget(S);
    if (!target.hasUpdate()) return;
    GlobalTempVars& pool = GlobalTempVars::instance();
    readInputs(S, target, pool.inputs());
    publishStep(S, target);
    target.updateStep(PWork::StepParam{S, tid, pool.inputs(), nullptr});
}

void terminate(SimStruct* S) {
    takeWorkObject<PWork>(S);
    // The path dies with the block.
    if (simulation::OperatorInfo::m_blockPath == ssGetPath(S)) simulation::OperatorInfo::m_blockPath = "";
    if (poolHolders().erase(S)) {
        GlobalTempVars::instance().Release();
        // The works of every holder keep references into the store.
        if (poolHolders().empty()) simulation::deallocateTempVarStacks();
    }
}

}  // namespace primsim
