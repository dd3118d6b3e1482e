// The sample delay works and the set-up of flexible delays.
#include "primsim_delay.h"

#include "block_info.h"
#include "primsim_check.h"

#include <sim_util/shared_state.h>

#include <sfuncbase/modelcache.h>
#include <sfuncbase/params.h>
#include <sfuncbase/tblock.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>

#include <cmath>

namespace {

const char kSource[] = "s_functions/primsim_delay";

// A scheduled model, as front ends mark it.
constexpr int kScheduledModel = 2;

// The delay of one element: a finite whole number of samples up to the
// limit (negative ones are the validator's and the check's).
int delayLength(SimStruct* S, double value) {
    if (!std::isfinite(value) || std::trunc(value) > kMaxDelayLength)
        FENBA_showErrorMessage(
            "SAMPLEDELAY_LENGTH_INVALID",
            {{"block", ssGetPath(S)}, {"length", numberText(value)}, {"limit", std::to_string(kMaxDelayLength)}});
    const int nDelays = static_cast<int>(std::trunc(value));
    PRIMSIM_CHECK_IN(kSource, nDelays >= 0);
    return nDelays;
}

}  // namespace

// ---------------------------------------------------------------- one element

PDelay::PDelay(int length, bool complex) : mParts(complex ? 2 : 1) { reset(length); }

void PDelay::reset(int length) {
    mLength = length;
    mValues.clear();
    mValues.resize(static_cast<std::size_t>(length + 1) * static_cast<std::size_t>(mParts));
    mRead = 0;
    mWrite = static_cast<std::size_t>(length) * static_cast<std::size_t>(mParts);
}

bool PDelay::applyIncrement() {
    if (mIncrement <= 0) return false;
    reset(mLength + mIncrement);
    mIncrement = 0;
    return true;
}

mpz_srcptr PDelay::read() {
    mpz_srcptr v = mValues[mRead].value;
    mRead = (mRead + 1) % mValues.size();
    return v;
}

void PDelay::write(mpz_srcptr value) {
    mpz_set(mValues[mWrite].value, value);
    mWrite = (mWrite + 1) % mValues.size();
}

// ---------------------------------------------------------------- the work

PDelayVector::PDelayVector(SimStruct* S, PBlockPortInfo& blkParam) : PWork(S, blkParam) {
    const int elements = outputs.at(0).vecWidth;
    const DialogDoubles lengths(S, kValueParam);
    std::vector<int> length(static_cast<std::size_t>(elements));
    if (lengths.count() == 1) {
        std::fill(length.begin(), length.end(), delayLength(S, lengths.real()[0]));
    } else {
        if (lengths.count() != static_cast<std::size_t>(elements)) PRIMSIM_UNREACHABLE_IN(kSource);
        for (int e = 0; e < elements; ++e) length[static_cast<std::size_t>(e)] = delayLength(S, lengths.real()[e]);
    }

    const std::string path = ssGetPath(S);
    const bool flexible = getBoolParamFromPath(path, "flexible");
    CControl* control = findControlForBlock(S);
    std::string slackGroup;
    if (flexible) {
        slackGroup = getStringParamFromPath(path, "slackgroup");
        PRIMSIM_CHECK_IN(kSource, control != NULL);
    }
    const bool complex = inputs.at(0).complexity == 2;
    mRings.reserve(static_cast<std::size_t>(elements));
    for (int e = 0; e < elements; ++e) {
        mRings.emplace_back(length[static_cast<std::size_t>(e)], complex);
        if (flexible && control->flexibleDelaysAllowed())
            control->ExecuteCommandAfterCompile(std::make_unique<SlackDelaySetup>(S, &mRings.back(), slackGroup));
    }
}

PDelayVector::~PDelayVector() = default;

bool PDelayVector::acceptStep(const StepParam& p) {
    const int k = outputs[0].complexity;
    int o = 0;
    bool passThrough = false;
    for (PDelay& ring : mRings) {
        ring.applyIncrement();
        if (ring.length() == 0) {
            o += k;
            passThrough = true;
            continue;
        }
        for (int part = 0; part < k; ++part, ++o) {
            PRIMSIM_CHECK_IN(kSource, o < MAX_PORT_WIRES);
            mpz_set(p.outputs[o].value, ring.read());
        }
    }
    return passThrough;
}

int PDelayVector::executeStep(const StepParam& p) {
    const int k = outputs[0].complexity;
    int out = 0;
    for (const PDelay& ring : mRings) {
        if (ring.length() != 0) {
            out += k;
            continue;
        }
        for (int part = 0; part < k; ++part, ++out) {
            PRIMSIM_CHECK_IN(kSource, out < MAX_PORT_WIRES);
            simulation::BIGNUM_Set(p.outputs[out], p.inputs[out]);
        }
    }
    return 0;
}

void PDelayVector::updateStep(const StepParam& p) {
    const int k = inputs[0].complexity;
    int i = 0;
    for (PDelay& ring : mRings) {
        if (ring.length() == 0) {
            i += k;
            continue;
        }
        for (int part = 0; part < k; ++part, ++i) {
            PRIMSIM_CHECK_IN(kSource, i < MAX_PORT_WIRES);
            ring.write(p.inputs[i].value);
        }
    }
}

std::unique_ptr<PWork> createDelayWork(SimStruct* S, PBlockPortInfo& blkParam) {
    return std::make_unique<PDelayVector>(S, blkParam);
}

// ---------------------------------------------------------------- flexible delays

SlackDelaySetup::SlackDelaySetup(SimStruct* S, PDelay* ring, std::string slackGroup)
    : mPath(ssGetPath(S)), mRing(ring), mSlackGroup(std::move(slackGroup)) {}

void SlackDelaySetup::execute(CControl& control) {
    bool scheduled = false;
    for (TBlock* node = TSubSystemBlock::FindBlock(mPath, &control, true); node; node = node->getParent()) {
        auto* subsystem = dynamic_cast<TSubSystemBlock*>(node);
        const CModel* model = subsystem ? subsystem->getModel() : nullptr;
        if (!model || model->m_modelKind != kScheduledModel) continue;
        scheduled = true;
        const int increase =
            model->m_zeroSlack ? 0 : model->getSchedulerConstraints().getSlackLatencyVariable(mSlackGroup);
        if (increase < 0) continue;
        if (increase > kMaxDelayLength - mRing->length())
            FENBA_showErrorMessage("SAMPLEDELAY_LENGTH_INVALID",
                                   {{"block", mPath},
                                    {"length", std::to_string(static_cast<long long>(mRing->length()) + increase)},
                                    {"limit", std::to_string(kMaxDelayLength)}});
        control.DelayIncrementedBy(mPath, increase);
        mRing->setIncrement(increase);
        return;
    }
    if (scheduled) FENBA_showErrorMessage("FAIL_LATENCY_VARIABLE_SAMPDELAY", {{"block", mPath}});
    FENBA_showWarningMessage("UNSCHEDULED_VARIABLE_SAMPDELAY", {{"block", mPath}});
}
