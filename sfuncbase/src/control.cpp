// The control object.
#include "sfuncbase/control.h"

#include "sfuncbase/tblock.h"

#include "check.h"

#include <algorithm>

namespace {

// Numbers count up from 0 across the process and are not given out again when a control is
// destroyed.
unsigned nextStorageIndex() {
    static unsigned counter = 0;
    return counter++;
}

}  // namespace

// The base class takes the raw options pointer before the unique_ptr is moved into the member:
// bases are initialised before members, so the pointer is still held at that point.
CControl::CControl(std::unique_ptr<CModelOptions> options, const std::string& path, bool hardwareGeneration,
                   bool automaticTestbenches, bool busTestbenches, int integer6, int integer7, int busAddressWidth,
                   int busDataWidth, const std::string& /*reserved*/, bool bigEndian, int integer13, int integer14,
                   int integer15, int integer16, bool flag17, bool flag18, bool flag19, double number20,
                   double number21)
    : CModel(options.get(), path),
      mOwnOptions(std::move(options)),
      mModelOptions(mOwnOptions.get()),
      mPath(path),
      mHardwareGeneration(hardwareGeneration),
      mAutomaticTestbenches(automaticTestbenches),
      mBusTestbenches(busTestbenches),
      mBusAddressWidth(busAddressWidth),
      mBusDataWidth(busDataWidth),
      mBigEndian(bigEndian),
      mIntegers{integer6, integer7, integer13, integer14, integer15, integer16},
      mFlags{flag17, flag18, flag19},
      mNumbers{number20, number21},
      mStorageIndex(nextStorageIndex()) {}

// The tree goes first: its blocks may refer to the options and commands.
CControl::~CControl() { mTopBlock.reset(); }

// Values are looked up by their position in the constructor's parameter list, not by index: 13 is
// found at position 2 and returns integer13. The table must keep the order in which mIntegers is
// filled.
int CControl::dialogInteger(int parameter) const {
    static const int numbers[] = {6, 7, 13, 14, 15, 16};
    const int* at = std::find(std::begin(numbers), std::end(numbers), parameter);
    SFB_CHECK(at != std::end(numbers));
    return mIntegers[at - std::begin(numbers)];
}

bool CControl::dialogFlag(int parameter) const {
    SFB_CHECK(parameter >= 17 && parameter <= 19);
    // Parameter 18 reads element 1, so the flags must stay stored in parameter order.
    return mFlags[parameter - 17];
}

double CControl::dialogNumber(int parameter) const {
    SFB_CHECK(parameter == 20 || parameter == 21);
    return mNumbers[parameter - 20];
}

// Takes ownership of the tree; a tree set earlier is destroyed here.
void CControl::setTopBlock(std::unique_ptr<TSubSystemBlock> top) { mTopBlock = std::move(top); }

// Before the queue has run, a command is kept for later; afterwards it is executed at once and
// destroyed on return.
template <class Command>
void CControl::Queue<Command>::add(std::unique_ptr<Command> command, CControl& control) {
    if (mRan)
        command->execute(control);
    else
        mPending.push_back(std::move(command));
}

template <class Command>
void CControl::Queue<Command>::run(CControl& control) {
    // A command may hand over more while it runs; they queue up and run in
    // turn.
    while (!mPending.empty()) {
        // The command leaves the queue before it executes, so commands it adds cannot disturb the
        // entry being run.
        std::unique_ptr<Command> next = std::move(mPending.front());
        mPending.pop_front();
        next->execute(control);
    }
    // Set only once the queue is empty. Were it set earlier, a command added during the run would
    // execute immediately, ahead of those still waiting.
    mRan = true;
}

void CControl::ExecuteCommandBeforeCompile(std::unique_ptr<PreCompileCommand> command) {
    mPreCommands.add(std::move(command), *this);
}

void CControl::ExecuteCommandAfterCompile(std::unique_ptr<PostCompileCommand> command) {
    mPostCommands.add(std::move(command), *this);
}

void CControl::ExecutePreCommands() { mPreCommands.run(*this); }
void CControl::ExecutePostCommands() { mPostCommands.run(*this); }

// The new delay replaces the recorded one and is not added to it: 2 and then 3 for one path leaves
// 3. The entry keeps its place, so indices used with GetDelayIncrement stay valid.
void CControl::DelayIncrementedBy(const std::string& path, int delay) {
    auto it = std::find_if(mDelays.begin(), mDelays.end(), [&](const auto& entry) { return entry.first == path; });
    if (it != mDelays.end())
        it->second = delay;
    else
        mDelays.emplace_back(path, delay);
}

bool CControl::GetDelayIncrement(int i, std::string& path, int& delay) const {
    // On a bad index both output arguments are left untouched, so callers must check the result
    // before reading them.
    if (i < 0 || i >= CountDelaysIncremented()) return false;
    path = mDelays[static_cast<std::size_t>(i)].first;
    delay = mDelays[static_cast<std::size_t>(i)].second;
    return true;
}

void CControl::setConversionSettings(const std::string& path, ConversionSettings settings) {
    mConversions[path] = std::move(settings);
}

// Null means nothing was recorded for the path, and the hierarchy builder then sets no rounding or
// saturation mode. Otherwise the pointer refers to the stored entry, which later settings for the
// same path overwrite.
const CControl::ConversionSettings* CControl::conversionSettings(const std::string& path) const {
    auto it = mConversions.find(path);
    return it == mConversions.end() ? nullptr : &it->second;
}
