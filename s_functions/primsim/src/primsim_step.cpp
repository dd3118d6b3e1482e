// The simulation: the block's work is made at the start (or by the control
// block once the model is compiled), stepped at every hit on the shared
// wires, and deleted at the end. Blocks at the boundary of a generated
// subsystem also write test-bench stimulus lines.
#include "primsim_callbacks.h"
#include "primsim_check.h"
#include "primsim_legacy.h"
#include "work/legacy_work.h"
#include "work/work_factory.h"

#include <sim_util/port_data.h>
#include <sim_util/shared_state.h>

#include <sfuncbase/control.h>
#include <sfuncbase/modelcache.h>
#include <sfuncbase/tblock.h>
#include <simulation/amath_tempvars.h>
#include <simulation/execution_ops.h>
#include <simulation/mpz_word.h>
#include <unitcore/boundary.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>

#include <cstdio>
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

// The blocks that took a reference on the shared pool at their start: the
// engine terminates blocks that never started too, and those give back
// nothing (another model's blocks may still hold the pool).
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

void publishStep(SimStruct* S) {
    simulation::OperatorInfo::m_blockPath = ssGetPath(S);
    simulation::OperatorInfo::m_sampleTime = static_cast<int>(ssGetStepSize(S));
}

// Every input port into the input wires, each port scaled to its aligned
// binary point.
void readInputs(SimStruct* S, PWork& work, WideTypedFormat* wires) {
    int at = 0;
    for (int k = 0; k < work.nInputs; ++k) {
        const PPortInfo& in = *work.inputs[static_cast<std::size_t>(k)];
        PRIMSIM_CHECK_IN(kSource, at + in.vecWidth * in.complexity <= MAX_PORT_WIRES);
        const int n = setInputWide(S, k, in.dataType->width, in.dataType->isSigned, wires + at);
        if (in.inputShift != 0)
            for (int i = at; i < at + n; ++i) simulation::AMShift_mpz(wires[i].value, wires[i].value, -in.inputShift);
        at += n;
    }
}

// The output wires take the kinds of their ports.
void typeOutputs(PWork& work, WideTypedFormat* wires) {
    int at = 0;
    for (const std::unique_ptr<PPortInfo>& out : work.outputs) {
        const int n = out->vecWidth * out->complexity;
        PRIMSIM_CHECK_IN(kSource, at + n <= MAX_PORT_WIRES);
        const simulation::VarType* type = out->dataType->isFloat()
                                              ? static_cast<const simulation::VarType*>(out->dataType->floatType)
                                              : &simulation::WideFixedType::legacy;
        for (int i = at; i < at + n; ++i) wires[i].setVType(type);
        at += n;
    }
}

// Ports of their own sample time keep their values between their hits.
void writeOutputs(SimStruct* S, int_T tid, PWork& work, const WideTypedFormat* wires) {
    int at = 0;
    for (int j = 0; j < work.nOutputs; ++j) {
        const PPortInfo& port = *work.outputs[static_cast<std::size_t>(j)];
        const int sampleTime = ssGetOutputPortSampleTimeIndex(S, j);
        if (sampleTime >= 0 && !ssIsSampleHit(S, sampleTime, tid)) {
            at += port.vecWidth * port.complexity;
            continue;
        }
        at += setOutputWide(S, j, port.dataType->width, port.dataType->isSigned, wires + at);
    }
}

// ---------------------------------------------------------------- stimulus

// The boundary unit of the generated model whose test-bench values the
// block records: the unit standing for the block or for the model boundary
// whose signals the block passes.
const CInOutBase* boundaryUnitOf(SimStruct* S, CControl& control, CModel*& model) {
    auto* subsystem = dynamic_cast<TSubSystemBlock*>(TSubSystemBlock::FindBlock(ssGetPath(S), &control, true));
    model = subsystem ? subsystem->getModel() : nullptr;
    if (!model) return nullptr;
    for (const CInOutBase* unit : model->getBoundaryUnits()) {
        const int kind = unit->m_fuType;
        if ((kind == FU_PORTIN || kind == FU_GPIN || kind == FU_PORTOUT || kind == FU_GPOUT) &&
            unit->recordsFor(ssGetPath(S)))
            return unit;
    }
    return nullptr;
}

void openStimulusFile(SimStruct* S, PWork& work) {
    CControl* control = findControlForBlock(S);
    CModel* model = nullptr;
    const CInOutBase* unit = control ? boundaryUnitOf(S, *control, model) : nullptr;
    const PRIM_TYPE type = work.primType;
    const bool boundaryKind = type == P_CHANNELIN || type == P_CHANNELOUT || type == P_GPIN || type == P_GPOUT;
    if (unit && control->hardwareGeneration() && control->recordsTestbenchStimuli() &&
        (g_debug_internal_stms || boundaryKind))
        if (std::FILE* file = model->OpenFileDesc(unit->getSTMFileDesc(), "w")) {
            work.setStimulusFile(PWork::adoptFile(file));
            return;
        }
    work.stimulusEnabled = false;
}

// One line of the signals' values: ceil(w / 32) 32-bit words per signal,
// least significant first, printed as signed decimals.
void writeStimulusLine(std::FILE* file, const std::vector<std::unique_ptr<PPortInfo>>& ports,
                       const WideTypedFormat* wires) {
    WideTypedFormat& rest = GlobalTempVars::instance().scratch(0);
    int at = 0;
    for (const std::unique_ptr<PPortInfo>& port : ports) {
        const int w = port->dataType->width;
        for (int i = 0; i < port->vecWidth * port->complexity; ++i, ++at) {
            mpz_set(rest.value, wires[at].value);
            for (int left = w; left > 0; left -= 32) {
                std::uint32_t word = static_cast<std::uint32_t>(simulation::detail::low32(rest.value));
                if (left < 32) word &= (std::uint32_t(1) << left) - 1;
                std::fprintf(file, "%d ", static_cast<int>(word));
                mpz_fdiv_q_2exp(rest.value, rest.value, 32);
            }
        }
    }
    std::fputc('\n', file);
}

void stimulus(SimStruct* S, PWork& work, PWork& target, const PWork::StepParam& p) {
    if (!work.stimulusFile() && work.stimulusEnabled) openStimulusFile(S, work);
    if (&target != &work) {
        target.setStimulusFile(work.stimulusFile());
        target.stimulusEnabled = work.stimulusEnabled;
    }
    const std::shared_ptr<std::FILE> file = target.stimulusFile();
    if (!file) return;
    if (target.primType == P_GPIN)
        writeStimulusLine(file.get(), target.inputs, p.inputs);
    else
        writeStimulusLine(file.get(), target.outputs, p.outputs);
}

}  // namespace

void start(SimStruct* S) {
    if (poolHolders().insert(S).second) GlobalTempVars::instance().Alloc();
    simulation::allocateTempVarStacks();
    if (CControl* control = findControlForBlock(S)) {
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
    publishStep(S);
    if (target.acceptStep(p)) {
        readInputs(S, target, pool.inputs());
        p.inputs = pool.inputs();
        if (target.executeStep(p) < 0) {
            auto* pLegacy = dynamic_cast<PWorkLegacy*>(&target);
            PRIMSIM_CHECK_IN(kSource, pLegacy != NULL);
            runLegacyStep(*pLegacy, p);
        }
    }
    writeOutputs(S, tid, target, p.outputs);
    stimulus(S, *workOf(S), target, p);
}

void update(SimStruct* S, int_T tid) {
    PWork& target = stepTarget(S);
    if (!target.hasUpdate()) return;
    GlobalTempVars& pool = GlobalTempVars::instance();
    readInputs(S, target, pool.inputs());
    publishStep(S);
    target.updateStep(PWork::StepParam{S, tid, pool.inputs(), nullptr});
}

void terminate(SimStruct* S) {
    takeWorkObject<PWork>(S);
    if (poolHolders().erase(S)) GlobalTempVars::instance().Release();
    simulation::deallocateTempVarStacks();
}

}  // namespace primsim
