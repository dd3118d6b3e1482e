// The bus windows of the block tree, collected into the memory map of a
// subsystem.
#include "sfuncbase/blocks.h"
#include "sfuncbase/control.h"
#include "sfuncbase/tblock.h"

#include <unitcore/helpers.h>
#include <unitcore/ipblockmodels.h>
#include <unitcore/ipmodels.h>
#include <unitcore/memorymap.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

// A mode text as the map's access: "Constant" words are only read.
int accessOf(const std::string& mode) {
    const int access = GetRWMode(mode);
    return access == 4 ? MemoryMap::READ : access;
}

class WindowCollector {
public:
    WindowCollector(MemoryMap& map, int dataWidth) : mMap(map), mDataWidth(dataWidth) {}

    void collect(const TSubSystemBlock& subsystem) {
        for (const auto& held : subsystem.blocks()) {
            const TBlock& block = *held;
            if (block.isIgnored()) continue;
            if (const auto* sub = dynamic_cast<const TSubSystemBlock*>(&block))
                collect(*sub);
            else
                add(block);
        }
    }

    // The register words, after every field is known.
    void finish() {
        for (const Register& r : mRegisters) mMap.AddEntry(r.name, r.address, 1, r.width, r.access);
    }

private:
    struct Register {
        std::string name;
        std::uint64_t address;
        int width;
        int access;
    };

    void add(const TBlock& block) {
        if (const auto* field = dynamic_cast<const TRegisterFieldBlock*>(&block)) return addField(*field);
        if (const auto* slave = dynamic_cast<const TBusSlaveBlock*>(&block))
            return mMap.AddEntry(slave->getMemoryName(), static_cast<std::uint64_t>(slave->getAddress()),
                                 static_cast<std::uint64_t>(std::max(slave->getLength(), 0)), mDataWidth,
                                 accessOf(slave->getMode()));
        if (const auto* shared = dynamic_cast<const TSharedMemBlock*>(&block)) {
            const std::vector<double>& addresses = shared->getAddresses();
            const double first = addresses.empty() ? 0.0 : *std::min_element(addresses.begin(), addresses.end());
            return mMap.AddEntry(shared->get_name(), static_cast<std::uint64_t>(std::max(first, 0.0)), addresses.size(),
                                 shared->getMsb() - shared->getLsb() + 1, accessOf(shared->getMode()));
        }
        if (const auto* ip = dynamic_cast<const TModelBlock*>(&block)) {
            if (const auto* fir = dynamic_cast<const CFIRBase*>(ip->getModel())) fir->AddMemoryMapEntries(mMap);
            if (const auto* nco = dynamic_cast<const CNCO*>(ip->getModel())) nco->AddMemoryMapEntries(mMap);
        }
    }

    // Fields of one word share its window; a field of another register at
    // that address is a window of its own, which the map finds clashing.
    void addField(const TRegisterFieldBlock& field) {
        const std::uint64_t address = static_cast<std::uint64_t>(std::max(field.getAddress(), 0));
        for (Register& r : mRegisters)
            if (r.address == address && r.name == field.getRegisterName()) {
                r.width = std::max(r.width, field.getMsb() + 1);
                r.access |= accessOf(field.getMode());
                return;
            }
        mRegisters.push_back({field.getRegisterName(), address, field.getMsb() + 1, accessOf(field.getMode())});
    }

    MemoryMap& mMap;
    int mDataWidth;
    std::vector<Register> mRegisters;
};

}  // namespace

void TSubSystemBlock::BuildMemoryInterface(bool rebuild) {
    if (mMemoryMap && !rebuild) return;
    const CControl* control = getControl();
    mMemoryMap = std::make_unique<MemoryMap>(get_name(), control ? control->busAddressWidth() : 32);
    WindowCollector collector(*mMemoryMap, control ? control->busDataWidth() : 32);
    if (!isIgnored()) collector.collect(*this);
    collector.finish();
}

MemoryMap* TSubSystemBlock::GetMemMapCollections(const std::string& path) {
    TSubSystemBlock* subsystem = path.empty() ? this : getSubSystemFromPath(path);
    if (!subsystem) return nullptr;
    subsystem->BuildMemoryInterface(false);
    return subsystem->mMemoryMap->GetEntries().empty() ? nullptr : subsystem->mMemoryMap.get();
}
