// The model's execution model at run time: its own page, the cycle as the
// model drives it, inputs, values and test-bench records.
#include "netlist/executable.h"

#include "base/check.h"
#include "netlist/lowering.h"
#include "unitcore/blackbox.h"
#include "unitcore/boundary.h"
#include "unitcore/messages.h"
#include "unitcore/model.h"

namespace unitcore {

namespace {

// The w-bit pattern v in two's complement.
std::int64_t signExtend(std::uint64_t v, int width) {
    // Bit width-1 is moved up to bit 63, and the arithmetic shift back fills the bits above the
    // field with it: the 4-bit pattern 1010 moves by 60 and comes back as -6. The width must be 1
    // to 64, since a shift by 64 is undefined; boundaryPortWidth keeps the lower bound and
    // checkNarrow the upper one.
    const int unused = 64 - width;
    return static_cast<std::int64_t>(v << unused) >> unused;
}

void checkNarrow(const Executable::Boundary& b) {
    // Buffers carry 64-bit integers. The check is made only for bound units as they exchange
    // values, so an unbound unit may have wider ports.
    for (int width : b.widths)
        UNITCORE_CHECK(
            width <= 64,
            ("unit '" + b.unit->GetName() + "' is bound to a buffer but has a port wider than 64 bits").c_str());
}

// A model with a black box computes nothing exact.
void refuseBlackBox(const CModel& model, const CBlackBoxUnit* box) {
    if (box)
        FENBA_showErrorMessage(
            "MODEL_HAS_BLACK_BOX",
            {{"model", model.get_name()}, {"unit", box->GetName()}, {"component", box->getComponentName()}});
}

}  // namespace

Executable::Executable(const CModel& model)
    : mModel(model), mEngine(std::make_unique<simulation::ExecutionModel>()), mInstance(model.get_name() + "#cmodel") {
    // Lowering fills the private maps and lists of this object as a friend. No page exists yet:
    // mLabel stays -1 until the first reset.
    Lowering(*this, model).run();
}

Executable::~Executable() = default;

int Executable::locationOf(const CNet* net) const {
    // A null net, or one whose width was unknown when the model was lowered, has no entry and ends
    // in the error.
    const auto found = mLocations.find(net);
    UNITCORE_CHECK(found != mLocations.end(),
                   ("net '" + (net ? net->getName() : std::string("?")) + "' has no width").c_str());
    return found->second;
}

simulation::InOutLocations* Executable::groupOf(const CInOutBase& unit) const {
    for (const auto* list : {&mInputs, &mOutputs})
        for (const Boundary& b : *list)
            if (b.unit == &unit) return b.group;
    return nullptr;
}

// The engine may stand on another instance's page between two calls, so a method that reads,
// writes or runs values on the model's page selects it first.
void Executable::selectOwnPage() {
    // Labels are unique to a run: the page that carries ours is our own.
    if (mEngine->currentUniqueSimLabel() != mLabel) mEngine->initStorage(mInstance, mLabel);
}

void Executable::reserveStorage() {
    simulation::FixedRef& ref = mEngine->outputRef();
    for (size_t location = 0; location < mReserve.size(); ++location) {
        mEngine->bindToStorage(ref, static_cast<int>(location));
        // _mp_alloc counts limbs, and one limb more than the need is kept. With 64-bit limbs a
        // need of 66 bits asks for 130, so a value of two limbs (128 bits) is grown to three.
        if (static_cast<long>(ref.getRef()->_mp_alloc) * GMP_NUMB_BITS < mReserve[location] + GMP_NUMB_BITS)
            mpz_realloc2(ref.getRef(), static_cast<mp_bitcnt_t>(mReserve[location] + GMP_NUMB_BITS));
    }
    simulation::FixedRef& scratch = mEngine->scratchRef();
    scratch.bindReset();
    mpz_realloc2(scratch.getRef(), static_cast<mp_bitcnt_t>(mScratchBits + GMP_NUMB_BITS));
}

void Executable::reset() {
    refuseBlackBox(mModel, mBlackBox);
    // This is read before the label changes. Storage is grown only once, and only after
    // initStorage has made the page current.
    const bool first = mLabel < 0;
    mLabel = simulation::ExecutionModel::getUniqueSimLabel();
    mEngine->initStorage(mInstance, mLabel);
    if (first) reserveStorage();
    // The page starts afresh under its new label, so the inputs set earlier are written again.
    for (auto& held : mHeld) mEngine->write(held.first, held.second.value);
}

void Executable::step() {
    refuseBlackBox(mModel, mBlackBox);
    UNITCORE_CHECK(mLabel >= 0, ("model '" + mModel.get_name() + "': Execute before Reset").c_str());
    selectOwnPage();
    mEngine->executeSteps(mClock);
    // An input group gets its buffer values before its steps run. An unbound unit keeps what
    // setInput or a host last wrote.
    for (const Boundary& b : mInputs) {
        if (b.unit->isBound()) {
            checkNarrow(b);
            for (size_t k = 0; k < b.widths.size(); ++k) {
                // A negative value goes in as it is; the entry mask makes it a pattern of the
                // net's width, so -1 on a 4-bit net becomes 15.
                mpz_set_si(mValue.value, b.unit->getBufferValue(static_cast<int>(k)));
                mEngine->write(b.group, static_cast<std::uint32_t>(k), mValue.value);
            }
        }
        mEngine->executeSteps(b.group);
    }
    for (const Boundary& b : mOutputs) {
        // The steps run for unbound units too, because writeRecords reads the same group.
        mEngine->executeSteps(b.group);
        if (!b.unit->isBound()) continue;
        checkNarrow(b);
        for (size_t k = 0; k < b.widths.size(); ++k) {
            mEngine->read(b.group, static_cast<std::uint32_t>(k), mValue.value);
            const auto pattern = static_cast<std::uint64_t>(mpz_getlimbn(mValue.value, 0));
            const bool isSigned = b.unit->getInPort(static_cast<int>(k)).isSigned();
            b.unit->setBufferValue(static_cast<int>(k),
                                   isSigned ? signExtend(pattern, b.widths[k]) : static_cast<std::int64_t>(pattern));
        }
    }
}

void Executable::setInput(const CNet* net, mpz_srcptr value) {
    int location;
    const auto entry = mEntries.find(net);
    if (entry != mEntries.end()) {
        // The value goes to the group location, not to the net, because the entry step overwrites
        // the net in every cycle.
        location = entry->second;  // masked into the net as the cycle starts
        mpz_set(mValue.value, value);
    } else {
        UNITCORE_CHECK(!net->getDriver(), ("net '" + net->getName() + "' is driven; only inputs take values").c_str());
        location = locationOf(net);
        // The floor remainder is not negative: -3 on a 4-bit net is stored as 13.
        mpz_fdiv_r_2exp(mValue.value, value, static_cast<mp_bitcnt_t>(net->getWidth()));
    }
    // One entry is kept per location, so setting an input again replaces its value.
    auto held = mHeld.begin();
    while (held != mHeld.end() && held->first != location) ++held;
    if (held == mHeld.end()) held = mHeld.emplace(mHeld.end(), location, simulation::MPZ());
    mpz_set(held->second.value, mValue.value);
    if (mLabel < 0) return;  // written at the first reset
    selectOwnPage();
    mEngine->write(location, mValue.value);
}

void Executable::get(const CNet* net, mpz_ptr value) {
    const int location = locationOf(net);
    if (mLabel < 0) {
        mpz_set_ui(value, 0);
        return;
    }
    selectOwnPage();
    mEngine->read(location, value);
}

void Executable::writeRecords() {
    if (mLabel < 0) return;
    selectOwnPage();
    for (const auto* list : {&mInputs, &mOutputs})
        for (const Boundary& b : *list)
            if (std::FILE* file = b.unit->recordCycle()) mEngine->writeStimulusRecord(file, b.group);
}

}  // namespace unitcore
