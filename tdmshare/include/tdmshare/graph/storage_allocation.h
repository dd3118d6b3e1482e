// Where the machine keeps each variable between its write and its reads:
//   StorageTypeAllocation     the kind of storage chosen for each variable;
//   StorageAllocation         the storage that holds each stored variable,
//                             with the kinds it was made from and the
//                             dual-memory addresses;
//   DualMemRegisterAllocation the address of every variable held in a
//                             dual-port memory; copies share one table;
//   StorageAllocationReverse  each storage's variables.
// Only the storage allocator makes a valid register allocation and fills it.
#pragma once

#include <tdmshare/graph/input_description.h>
#include <tdmshare/machine/machine_component_desc.h>

#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>
#include <set>

namespace folder {

class StorageAllocatorImpl;

class StorageTypeAllocation {
public:
    // A variable without a kind is a failed check.
    StorageImplementationType getStorageType(const Variable& var) const;
    void setStorageType(const Variable& var, const StorageImplementationType& type) { mVarToSiTypeMap[var] = type; }

private:
    std::map<Variable, StorageImplementationType, VariableCompare> mVarToSiTypeMap;
};

namespace internal {
struct DualMemRegisterAllocationInternal {
    std::map<Variable, int, VariableCompare> mRegNumMap;
};
}  // namespace internal

class DualMemRegisterAllocation {
public:
    DualMemRegisterAllocation() : mValid(false) {}

    bool valid() const { return mValid; }
    // The variable's word address in its dual-port memory.
    int getRegisterNum(const Variable& var) const;

private:
    void setValid();
    void setRegisterNum(const Variable& var, int registerNum);

    bool mValid;
    std::shared_ptr<internal::DualMemRegisterAllocationInternal> mTable;

    friend class StorageAllocatorImpl;
};

class StorageAllocation {
public:
    StorageAllocation(const StorageTypeAllocation& storageTypes,
                      const boost::shared_ptr<const MachineComponentDatabase>& database,
                      const InputDescription& description);

    bool isStoredVariable(const Variable& var) const;
    // The storage of a stored variable; any other is a failed check.
    const SiDescription* getSiDescription(const Variable& var) const;
    // The variable must be in the graph and the storage in the database.
    void setSiDescription(const Variable& var, const SiDescription* siDescription);
    bool checkValid() const;
    bool checkComplete() const;
    void setDualMemRegisterAllocation(const DualMemRegisterAllocation& allocation) {
        mDualMemRegisterAllocation = allocation;
    }
    // Asking before the allocator has run is a failed check.
    DualMemRegisterAllocation getDualMemRegisterAllocation() const;

private:
    StorageTypeAllocation mStorageTypes;
    const InputDescription* mInputDescription;
    boost::shared_ptr<const MachineComponentDatabase> mMachineComponentDatabaseRef;
    std::map<Variable, const SiDescription*, VariableCompare> mVarToSidMap;
    DualMemRegisterAllocation mDualMemRegisterAllocation;
};

class StorageAllocationReverse {
public:
    using VariableSet = std::set<Variable, VariableCompare>;

    StorageAllocationReverse(const InputDescription& description, const StorageAllocation& allocation);
    // A storage that holds no variable is a failed check.
    VariableSet getAllocatedVariables(const SiDescription* siDescription) const;

private:
    std::map<const SiDescription*, VariableSet, SiDescriptionPtrCompare> mSidToVarSetMap;
};

}  // namespace folder
