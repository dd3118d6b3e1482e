// The model container: ownership, naming, decomposition and execution.
#include "unitcore/model.h"

#include <algorithm>

#include "base/check.h"
#include "hdl/hdl.h"
#include "netlist/executable.h"
#include "netlist/owned.h"
#include "netlist/products.h"
#include "schedule/scheduler.h"
#include "unitcore/boundary.h"
#include "unitcore/cells.h"
#include "unitcore/generator.h"
#include "unitcore/messages.h"
#include "unitcore/modeloptions.h"
#include "unitcore/signal.h"
#include "units/fpdatapath.h"

namespace {

template <class T>
void forget(std::vector<std::unique_ptr<T>>& owned, T* object) {
    const auto found =
        std::find_if(owned.begin(), owned.end(), [object](const std::unique_ptr<T>& p) { return p.get() == object; });
    if (found == owned.end()) return;  // never adopted: its construction failed first
    found->release();                  // the object is being destroyed by its deleter already
    // The pointer was given up in the step before, so erasing the entry deletes nothing. Entries
    // behind it move down one index, which matters to code that walks the list by index.
    owned.erase(found);
}

// The output of a new one-bit constant cell.
CNet* oneBitConstant(CModel* model, const char* name, unsigned long value) {
    unitcore::CellParams params;
    mpz_set_ui(params.entries.emplace_back(), value);
    // The name is made unique within the model, so if "VCC" is already taken the cell is called
    // "VCC_1".
    return unitcore::makeOwned<CCell>(model, model->CreateLocalName(name, ""), unitcore::CellKind::Const,
                                      std::move(params), std::vector<CNet*>(), Boolean(), nullptr)
        ->getOutput();
}

}  // namespace

CModel::CModel(CModelOptions* options, const std::string& name) : mName(name), mOptions(options) {
    UNITCORE_CHECK(options != nullptr, "CModel: a model needs its options");
}

void CModel::setCorridorInputValues(std::int64_t, std::int64_t, bool) {
    UNITCORE_CHECK(false, ("model '" + mName + "' has no bus corridor").c_str());
}

void CModel::readCorridorValues(bool&, std::int64_t&) {
    UNITCORE_CHECK(false, ("model '" + mName + "' has no bus corridor").c_str());
}

CModel::~CModel() {
    // This must be set before the lists are cleared. Unit and net destructors test it and return
    // early; otherwise each would disconnect its ports and call release, which edits the very list
    // being cleared.
    mTearingDown = true;
    mExecutable.reset();
    mSignals.clear();
    mUnits.clear();
    mNets.clear();
}

CNet* CModel::GetVCC() {
    // Built on the first request and shared afterwards. That first call adds to the netlist, so it
    // counts as a change of the model; later calls only return the pointer.
    if (!mVCC) mVCC = oneBitConstant(this, "VCC", 1);
    return mVCC;
}

CNet* CModel::GetGND() {
    if (!mGND) mGND = oneBitConstant(this, "GND", 0);
    return mGND;
}

const std::string& CModel::CreateLocalName(const std::string& text, const std::string& base) {
    const std::string wanted = base.empty() ? text : base + "/" + text;
    // No name is ever given back, so the suffixes below the next one to try
    // are all taken: n names alike cost n lookups, not n^2.
    int& next = mNextSuffix[wanted];
    std::string name = wanted;
    // The counter belongs to the full wanted name and starts at 0. Three requests for "add" give
    // "add", "add_1" and "add_2". The set is searched as well because a name can be taken without
    // its own counter having moved: after those requests, asking for "add_1" finds counter 0 but a
    // taken name, and gives "add_1_1".
    if (next > 0 || mLocalNames.count(name) != 0) {
        int k = std::max(next, 1);
        do {
            name = wanted + "_" + std::to_string(k++);
        } while (mLocalNames.count(name) != 0);
        next = k;
    } else {
        // The plain name is now used up, so the next request starts at suffix 1 without looking it
        // up.
        next = 1;
    }
    return *mLocalNames.insert(name).first;
}

void CModel::runDecomposition() {
    // By index: decompositions append units while the loop runs.
    for (size_t i = 0; i < mUnits.size(); ++i) {
        // The size is read again on every pass, so units appended by a decomposition are
        // themselves decomposed in the same run. Units already decomposed are skipped, which lets
        // Elaborate call this repeatedly.
        auto* unit = dynamic_cast<CFuncUnitCleanInterface*>(mUnits[i].get());
        if (unit && !unit->isDecomposed()) unit->decompose();
    }
}

void CModel::Elaborate() {
    runDecomposition();
    // The old executable goes first. If building the new one fails, the pointer stays null and
    // executable() refuses access instead of serving the earlier netlist.
    mExecutable.reset();
    mExecutable = std::make_unique<unitcore::Executable>(*this);
    mExecutable->setRevision(mRevision);
}

void CModel::Reset() {
    // An unchanged netlist only has its state reset; the costly rebuild happens when there is no
    // executable or its revision is behind.
    if (!mExecutable || mExecutable->getRevision() != mRevision) Elaborate();
    mExecutable->reset();
}

void CModel::Execute() { executable().step(); }

void CModel::Make(const std::string& args) {
    UNITCORE_CHECK(args.empty(), ("Make: model '" + mName + "' takes no arguments").c_str());
    if (mMade) {
        // Calling Make again is harmless while the netlist is untouched, but a changed model is
        // refused rather than scheduled a second time.
        UNITCORE_CHECK(mRevision == mMadeRevision, ("model '" + mName + "' changed after it was made").c_str());
        return;
    }
    Elaborate();  // decomposes, and refuses combinational loops
    unitcore::expandFloatCells(*this);
    unitcore::reduceConstantProducts(*this);
    unitcore::Scheduler(*this).run();
    // The steps above work on the netlist after the first executable was built, so a second one is
    // needed to match the final netlist.
    Elaborate();
    mMade = true;
    // Taken after the last Elaborate, since decomposition there can still change the revision that
    // later Make calls compare with.
    mMadeRevision = mRevision;
}

void CModel::Generate() {
    checkMade("Generate");
    if (mGenerationLevel == 0) return;
    // Another language setting only produces a warning; the entity is written all the same.
    if (mOptions->getLanguage() != 0) FENBA_showWarningMessage("HDL_LANGUAGE_NOT_SUPPORTED", {{"model", mName}});
    unitcore::writeEntity(*this);
}

void CModel::WriteAutomaticKintarTestBench() {
    if (mGenerationLevel == 0) return;
    // Until the records close, the bench cannot know their cycles.
    unitcore::writeRecordsTestbench(*this, std::nullopt);
    mRecordsTestbench = true;
    openRecordFiles();
}

void CModel::WriteGenerationReport() {
    checkMade("WriteGenerationReport");
    // Members report first, and do so even when this model's own level is 0, because each applies
    // its own level. Leaving out this model keeps the call from recursing into itself.
    for (CModel* member : generatedSystemModels())
        if (member != this) member->WriteGenerationReport();
    if (mGenerationLevel == 0) return;
    unitcore::writeReport(*this);
}

void CModel::GenerateVirtualPinAssignments() {
    checkMade("GenerateVirtualPinAssignments");
    if (mGenerationLevel == 0) return;
    unitcore::writeVirtualPins(*this);
}

void CModel::GenerateBrisalProject() {
    checkMade("GenerateBrisalProject");
    if (mGenerationLevel == 0) return;
    unitcore::writeProject(*this);
}

void CModel::checkMade(const char* what) const {
    UNITCORE_CHECK(mMade, (std::string(what) + ": model '" + mName + "' is not made").c_str());
}

const std::vector<CInOutBase*>& CModel::boundaryUnitList() const {
    // The list is rebuilt at most once per revision, so repeated lookups avoid casting every unit.
    // The separate flag is needed because a matching revision number alone does not show that the
    // list was ever filled.
    if (mBoundaryUnitsKnown && mBoundaryRevision == mRevision) return mBoundaryUnits;
    mBoundaryUnits.clear();
    for (const auto& unit : mUnits)
        if (auto* io = dynamic_cast<CInOutBase*>(unit.get())) mBoundaryUnits.push_back(io);
    mBoundaryUnitsKnown = true;
    mBoundaryRevision = mRevision;
    return mBoundaryUnits;
}

std::vector<CInOutBase*> CModel::getBoundaryUnits() const { return boundaryUnitList(); }

const CInOutBase* CModel::boundaryUnit(const std::string& path) const {
    // The first match in unit order wins, by group name or by record path; null means that no
    // boundary unit answers to the path.
    for (const CInOutBase* io : boundaryUnitList())
        if (io->getGroupName() == path || io->recordsFor(path)) return io;
    return nullptr;
}

CInOutBase* CModel::boundaryUnit(const std::string& path) {
    return const_cast<CInOutBase*>(static_cast<const CModel&>(*this).boundaryUnit(path));
}

int CModel::inputToOutputLatency(bool, const char* port) const {
    checkMade("inputToOutputLatency");
    // A negative latency is passed on unchanged, so that adding the folded cycles cannot turn it
    // into a plausible number: -1 with 3 folded cycles stays -1, while 5 with 3 gives 8.
    if (!port) return mLatency < 0 ? mLatency : mLatency + mFoldedLatency;
    const CFuncUnit* unit = boundaryUnit(port);
    // An unknown port gives -1, whereas a known one without a recorded latency gives 0.
    if (!unit) return -1;
    const auto found = mOutputLatencies.find(unit);
    return found == mOutputLatencies.end() ? 0 : found->second;
}

int CModel::bufferIOCorrection(const std::string& path) const {
    checkMade("bufferIOCorrection");
    const CFuncUnit* unit = boundaryUnit(path);
    return unit ? unit->get_tStep() : 0;
}

void CModel::setNetValue(CNet* net, mpz_srcptr value) {
    UNITCORE_CHECK(net != nullptr && net->getModel() == this, "setNetValue: not a net of this model");
    executable().setInput(net, value);
}

void CModel::getNetValue(const CNet* net, mpz_ptr value) const {
    UNITCORE_CHECK(net != nullptr && net->getModel() == this, "getNetValue: not a net of this model");
    executable().get(net, value);
}

unitcore::Executable& CModel::executable() const {
    // Stepping and net access all pass through here, so after a netlist change they fail until
    // Reset or Elaborate has built a matching executable.
    UNITCORE_CHECK(mExecutable && mExecutable->getRevision() == mRevision,
                   ("model '" + mName + "': reset the model after changing its netlist").c_str());
    return *mExecutable;
}

void CModel::adopt(CNet* net) {
    mNets.emplace_back(net);
    touch();
}

void CModel::adopt(CFuncUnit* unit) {
    mUnits.emplace_back(unit);
    // Release does not lower this counter, so it counts adoptions and not the units now alive.
    ++mUnitCounter;
    touch();
}

// Signals do not touch the revision, here or on release, so adding or dropping one leaves the
// executable valid.
void CModel::adopt(Signal* signal) { mSignals.emplace_back(signal); }

void CModel::release(CNet* net) {
    forget(mNets, net);
    touch();
}

void CModel::release(CFuncUnit* unit) {
    forget(mUnits, unit);
    touch();
}

void CModel::release(Signal* signal) { forget(mSignals, signal); }
