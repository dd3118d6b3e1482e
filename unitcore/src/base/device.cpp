/*
 * Turns device names into shared Device objects and finds what the layer knows of their families.
 * GetDevice looks in one map that owns the objects, and a new Device reads its family's id and
 * flag from a fixed table. Equal requests therefore get the same object, and settings made through
 * one pointer show through the others. ClearDevices destroys the objects, so no pointer from
 * GetDevice may be used after it.
 */
#include "unitcore/device.h"

#include <cctype>
#include <map>
#include <memory>
#include <tuple>

#include "base/check.h"

namespace {

struct FamilyEntry {
    const char* name;
    int id;
    bool spMultAdd;
};

// The families the tool chain targets.
const FamilyEntry kFamilies[] = {
    {"Opalon III", 1, false}, {"Opalon IV", 2, false}, {"Quorin II GX", 3, false}, {"Drovel IV GX", 4, false},
    {"Valkon", 5, false},     {"Quorin V", 6, false},  {"Opalon V", 7, false},     {"Quorin V GZ", 8, false},
    {"Opalon 10", 9, true},   {"Quorin 10", 10, true}, {"Drovel V", 11, false},    {"Opalon 10 Early Access", 12, true},
};

// A family name without blanks, in lower case.
std::string familyKey(const std::string& name) {
    std::string key;
    for (const char c : name)
        if (c != ' ' && c != '\t') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

const FamilyEntry* findFamily(const std::string& name) {
    // Both sides are normalized, so "OPALON 10" and "opalon10" both match the row "Opalon 10".
    const std::string key = familyKey(name);
    for (const FamilyEntry& entry : kFamilies)
        if (familyKey(entry.name) == key) return &entry;
    return nullptr;
}

using DeviceKey = std::tuple<std::string, std::string, std::string, std::string>;

std::map<DeviceKey, std::unique_ptr<Device>>& devices() {
    static std::map<DeviceKey, std::unique_ptr<Device>> all;
    return all;
}

}  // namespace

Device::Device(const std::string& family, const std::string& member, const std::string& speedGrade,
               const std::string& device)
    : mFamily(family), mMember(member), mSpeedGrade(speedGrade), mDevice(device) {
    // An unknown family is no error here: it leaves the id at kUnknownFamily and the flag false.
    const FamilyEntry* entry = findFamily(family);
    mFamilyId = entry ? entry->id : kUnknownFamily;
    mSPMultAdd = entry && entry->spMultAdd;
}

void Device::SetSystemSettings(double clockMHz, double clockMargin, int setting1, int setting2, int setting3) {
    mClockMHz = clockMHz;
    mClockMargin = clockMargin;
    mSettings[0] = setting1;
    mSettings[1] = setting2;
    mSettings[2] = setting3;
}

int Device::getSystemSetting(int i) const {
    UNITCORE_CHECK(i >= 0 && i < 3, "there are three system settings");
    return mSettings[i];
}

Device* DeviceFactory::GetDevice(const std::string& family, const std::string& member, const std::string& speedGrade,
                                 const std::string& device, bool create) {
    // Only an unknown family is turned away without `create`; a known one still gets its object
    // made below on first request.
    if (!create && !findFamily(family)) return nullptr;
    // Only the family is normalized; the other three parts must match exactly, blanks and case
    // included.
    const DeviceKey key(familyKey(family), member, speedGrade, device);
    std::unique_ptr<Device>& slot = devices()[key];
    if (!slot) slot = std::make_unique<Device>(family, member, speedGrade, device);
    return slot.get();
}

void DeviceFactory::ClearDevices() { devices().clear(); }
