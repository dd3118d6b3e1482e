// The storage allocation records.
#include <tdmshare/graph/storage_allocation.h>

#include "../common/check.h"

namespace folder {

namespace {
// Records which storage kind, which storage and which DualMem register number each variable was
// given, and the reverse map from a storage to its variables. Lookups do not fall back to a
// default: a key with no entry is a failed check. A StorageAllocation is filled one variable at a
// time through setSiDescription, and checkValid and checkComplete then judge the whole. The
// reverse map is built last, because its constructor looks up the storage of every stored
// variable.
const char* const kSourceFile = "tdmshare/storage_allocation";
}

StorageImplementationType StorageTypeAllocation::getStorageType(const Variable& var) const {
    const auto it = mVarToSiTypeMap.find(var);
    TDMSHARE_REQUIRE(it != mVarToSiTypeMap.end(), "it != m_varToSiTypeMap.end()");
    return it->second;
}

int DualMemRegisterAllocation::getRegisterNum(const Variable& var) const {
    TDMSHARE_REQUIRE(mValid, "m_valid");
    const auto it = mTable->mRegNumMap.find(var);
    TDMSHARE_REQUIRE(it != mTable->mRegNumMap.end(), "it != m_regNumMap.end()");
    return it->second;
}

// The first call makes an empty table, and a later call keeps the table with its numbers. Reading
// or setting a number before the first call is a failed check.
void DualMemRegisterAllocation::setValid() {
    if (!mValid) mTable = std::make_shared<internal::DualMemRegisterAllocationInternal>();
    mValid = true;
}

void DualMemRegisterAllocation::setRegisterNum(const Variable& var, int registerNum) {
    TDMSHARE_REQUIRE(mValid, "m_valid");
    mTable->mRegNumMap[var] = registerNum;
}

StorageAllocation::StorageAllocation(const StorageTypeAllocation& storageTypes,
                                     const boost::shared_ptr<const MachineComponentDatabase>& database,
                                     const InputDescription& description)
    : mStorageTypes(storageTypes), mInputDescription(&description), mMachineComponentDatabaseRef(database) {}

bool StorageAllocation::isStoredVariable(const Variable& var) const {
    return mStorageTypes.getStorageType(var) != STORAGE_NONE;
}

const SiDescription* StorageAllocation::getSiDescription(const Variable& var) const {
    const auto it = mVarToSidMap.find(var);
    TDMSHARE_REQUIRE(it != mVarToSidMap.end(), "it != m_varToSidMap.end()");
    return it->second;
}

// The storage must already be in the database when a variable is mapped to it, so add it there
// first. A second call for the same variable replaces its storage.
void StorageAllocation::setSiDescription(const Variable& var, const SiDescription* siDescription) {
    TDMSHARE_REQUIRE(mInputDescription->variableExists(var), "m_inputDescription.variableExists(var)");
    TDMSHARE_REQUIRE(mMachineComponentDatabaseRef->storageImplementationExists(siDescription),
                     "m_machineComponentDatabaseRef->storageImplementationExists(siDescription)");
    mVarToSidMap[var] = siDescription;
}

// An allocation with no entries passes, as only existing entries are tested; coverage is the
// matter of checkComplete.
bool StorageAllocation::checkValid() const {
    for (const auto& entry : mVarToSidMap)
        if (!mInputDescription->variableExists(entry.first) ||
            !mMachineComponentDatabaseRef->storageImplementationExists(entry.second))
            return false;
    return true;
}

bool StorageAllocation::checkComplete() const {
    // A variable of kind STORAGE_NONE may lack a storage. One with no kind at all does not make
    // this false: it fails the check inside getStorageType.
    for (const Operation* op : mInputDescription->getOperationsConst())
        for (const Variable& var : op->getVariables())
            if (isStoredVariable(var) && !mVarToSidMap.count(var)) return false;
    return true;
}

DualMemRegisterAllocation StorageAllocation::getDualMemRegisterAllocation() const {
    TDMSHARE_REQUIRE(mDualMemRegisterAllocation.valid(), "m_dualMemRegisterAllocation.valid()");
    return mDualMemRegisterAllocation;
}

StorageAllocationReverse::StorageAllocationReverse(const InputDescription& description,
                                                   const StorageAllocation& allocation) {
    // The allocation must be complete, or getSiDescription fails its check here. A storage that no
    // variable uses gets no entry, so asking for its variables is a failed check, not an empty
    // set.
    for (const Operation* op : description.getOperationsConst())
        for (const Variable& var : op->getVariables())
            if (allocation.isStoredVariable(var)) mSidToVarSetMap[allocation.getSiDescription(var)].insert(var);
}

StorageAllocationReverse::VariableSet StorageAllocationReverse::getAllocatedVariables(
    const SiDescription* siDescription) const {
    const auto it = mSidToVarSetMap.find(siDescription);
    TDMSHARE_REQUIRE(it != mSidToVarSetMap.end(), "it != m_sidToVarSetMap.end()");
    return it->second;
}

}  // namespace folder
