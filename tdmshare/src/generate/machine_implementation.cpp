// The folded machine's records: ROMs, the program length and the machine.
#include <tdmshare/generate/machine_implementation.h>

#include <tdmshare/machine/machine_component_desc.h>

#include <fsdk/block.h>
#include <fsdk/context.h>
#include <fsdk/primblocks_names.h>

#include <climits>

#include "../common/check.h"

namespace folder {

namespace {
// Holds what the folded machine is given once its structure is known: the contents of its ROMs and
// the length of its program. Values are first collected per timestep in a Rom, and program() then
// writes them to the lookup-table block as a pair of tuples, addresses and data. The program
// length unit keeps a permitted range and tells its callbacks when a length is set. The machine
// owns the ROMs and the unit, and finds a ROM by the address of its description, so lookups must
// use the very same description object.
const char* const kSourceFile = "tdmshare/machine_implementation";
}

ProgramLengthChangeCallback::~ProgramLengthChangeCallback() = default;

ProgramLengthUnit::ProgramLengthUnit(int programLength)
    : mLowerLimit(INT_MIN), mUpperLimit(INT_MAX), mProgramLength(programLength) {}

ProgramLengthUnit::~ProgramLengthUnit() = default;

// The limits are checked before the length is stored. The callbacks run after that, in the order
// they were added, and also when the new length equals the old one.
void ProgramLengthUnit::setProgramLength(int length) {
    TDMSHARE_REQUIRE(length >= mLowerLimit, "length >= m_lowerLimit");
    TDMSHARE_REQUIRE(length <= mUpperLimit, "length <= m_upperLimit");
    mProgramLength = length;
    for (const auto& callback : mCallbacks) (*callback)(length);
}

// Limits only tighten, and a weaker request is ignored: with a lower limit of 4, asking for 2
// keeps 4 and asking for 6 raises it to 6. The current length must already satisfy the result, as
// it is not adjusted here.
void ProgramLengthUnit::requireProgramLengthLowerLimit(int limit) {
    if (limit > mLowerLimit) mLowerLimit = limit;
    TDMSHARE_REQUIRE(mProgramLength >= mLowerLimit, "m_programLength >= m_lowerLimit");
}

void ProgramLengthUnit::requireProgramLengthUpperLimit(int limit) {
    if (limit < mUpperLimit) mUpperLimit = limit;
    TDMSHARE_REQUIRE(mProgramLength <= mUpperLimit, "m_programLength <= m_upperLimit");
}

// Both bounds are tightened before either is checked against the current length. No callback runs,
// because the length itself does not change.
void ProgramLengthUnit::requireProgramLengthRange(int lowerLimit, int upperLimit) {
    if (lowerLimit > mLowerLimit) mLowerLimit = lowerLimit;
    if (upperLimit < mUpperLimit) mUpperLimit = upperLimit;
    TDMSHARE_REQUIRE(mProgramLength >= mLowerLimit, "m_programLength >= m_lowerLimit");
    TDMSHARE_REQUIRE(mProgramLength <= mUpperLimit, "m_programLength <= m_upperLimit");
}

// The callback is not run for the length already set, only from the next setProgramLength on.
void ProgramLengthUnit::addProgramLengthChangeCallback(ProgramLengthChangeCallback* callback) {
    mCallbacks.emplace_back(callback);
}

// ------------------------------------------------------------------ ROM

Rom::Rom(const RomDescription& romDescription, fsdk::Block& lutBlock)
    : mRomDescription(&romDescription), mLutBlock(&lutBlock) {
    fsdk::Context* ctx = lutBlock.getContext();
    // The table starts with the single entry 0, which stays until program() replaces the data.
    lutBlock.setParam(fsdk::A_LUT_DATA.get(ctx), fsdk::TupleValue::get(fsdk::NumberValue::get(0, ctx), ctx));
}

void Rom::specifyRomValue(int timestep, int value) {
    specifyRomValue(timestep, fsdk::NumberValue::get(value, fsdk::ContextMgr::get()));
}

// A second value for the same timestep replaces the first without complaint;
// MachineProgrammerInternal::specify looks for conflicts before it calls this.
void Rom::specifyRomValue(int timestep, const fsdk::ValueRefBase<fsdk::NumberValue>& value) {
    TDMSHARE_REQUIRE(timestep >= 0, "timestep >= 0");
    TDMSHARE_REQUIRE(timestep < mRomDescription->getRomSize(), "timestep < m_romDescription.getRomSize()");
    mRomValues[timestep] = value;
}

// A timestep without a value reads as 0, just like one where 0 was specified.
int Rom::getRomValue(int timestep) const {
    const auto it = mRomValues.find(timestep);
    return it == mRomValues.end() ? 0 : it->second->toInt();
}

fsdk::ValueRefBase<fsdk::NumberValue> Rom::getRomValueRef(int timestep) const {
    const auto it = mRomValues.find(timestep);
    return it == mRomValues.end() ? fsdk::NumberValue::get(0, fsdk::ContextMgr::get()) : it->second;
}

void Rom::program() {
    fsdk::Context* ctx = mLutBlock->getContext();
    fsdk::TupleValue::Elements addresses, data;
    // With don't-care as the default, only the specified timesteps are listed; otherwise each
    // address below the ROM size gets an entry, with 0 in the gaps. For a size of 4 and values at
    // timesteps 1 and 3, the first form lists addresses 1 and 3, the second lists 0 to 3 with 0 as
    // the data at 0 and 2.
    if (mRomDescription->getDefaultValue() == RomDescription::DEFAULT_DONT_CARE) {
        for (const auto& entry : mRomValues) {
            addresses.push_back(fsdk::NumberValue::get(entry.first, ctx));
            data.push_back(entry.second);
        }
    } else {
        const fsdk::ValueRefBase<fsdk::NumberValue> zero = fsdk::NumberValue::get(0, ctx);
        for (int address = 0; address < mRomDescription->getRomSize(); ++address) {
            addresses.push_back(fsdk::NumberValue::get(address, ctx));
            const auto it = mRomValues.find(address);
            data.push_back(it == mRomValues.end() ? zero : it->second);
        }
    }
    mLutBlock->setParam(fsdk::A_LUT_ADDRESSES.get(ctx), fsdk::TupleValue::get(addresses, ctx));
    mLutBlock->setParam(fsdk::A_LUT_DATA.get(ctx), fsdk::TupleValue::get(data, ctx));
}

// -------------------------------------------------------------- machine

MachineImplementation::MachineImplementation(const MachineDescription& machineDescription, fsdk::Model& model)
    : mMachineDescription(&machineDescription), mModel(&model) {}

MachineImplementation::~MachineImplementation() {
    // The unit and its callbacks first, then the ROMs in list order.
    mProgramLengthUnit.reset();
    // The map holds plain pointers to the ROMs, so it is emptied before they are deleted.
    mDescriptionToRomMap.clear();
    for (auto& rom : mRoms) rom.reset();
}

// Takes ownership of the ROM. A second ROM for the same description takes over the lookup, while
// the first stays in the list.
void MachineImplementation::addRom(Rom* rom) {
    mRoms.emplace_back(rom);
    mDescriptionToRomMap[&rom->getRomDescription()] = rom;
}

Rom* MachineImplementation::getRom(const RomDescription& romDescription) {
    const auto it = mDescriptionToRomMap.find(&romDescription);
    TDMSHARE_REQUIRE(it != mDescriptionToRomMap.end(), "it != m_descriptionToRomMap.end()");
    return it->second;
}

// The lookup changes nothing, so the cast only serves to share the code of the other overload.
const Rom* MachineImplementation::getRom(const RomDescription& romDescription) const {
    return const_cast<MachineImplementation*>(this)->getRom(romDescription);
}

// Takes ownership of the unit, which can be set only once; callers of getProgramLengthUnit rely on
// this having happened first.
void MachineImplementation::setProgramLengthUnit(ProgramLengthUnit* unit) {
    TDMSHARE_REQUIRE(!mProgramLengthUnit, "m_programLengthUnit == NULL");
    mProgramLengthUnit.reset(unit);
}

ProgramLengthUnit& MachineImplementation::getProgramLengthUnit() {
    TDMSHARE_REQUIRE(mProgramLengthUnit != nullptr, "m_programLengthUnit != NULL");
    return *mProgramLengthUnit;
}

const ProgramLengthUnit& MachineImplementation::getProgramLengthUnit() const {
    return const_cast<MachineImplementation*>(this)->getProgramLengthUnit();
}

}  // namespace folder
