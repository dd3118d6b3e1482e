// The device factory: one device per request, families by name, the family
// properties generators ask for.
#include <gtest/gtest.h>

#include "unitcore/device.h"

namespace {

class Devices : public ::testing::Test {
protected:
    // The factory keeps its devices between calls, so without this the settings one test makes
    // would reach the next.
    void TearDown() override { DeviceFactory::ClearDevices(); }
};

}  // namespace

TEST_F(Devices, OneDevicePerRequestUntilCleared) {
    Device* a = DeviceFactory::GetDevice("Opalon V", "Opalon V GX", "fast", "Auto");
    ASSERT_NE(nullptr, a);
    // The fifth argument says whether an unknown family may still yield a device. It makes no
    // difference for a known family.
    EXPECT_EQ(a, DeviceFactory::GetDevice("Opalon V", "Opalon V GX", "fast", "Auto", false));
    // The spelling without the space finds the same device, while a different member or speed
    // grade, as in the next two checks, gives another one.
    EXPECT_EQ(a, DeviceFactory::GetDevice("OpalonV", "Opalon V GX", "fast", "Auto"));
    EXPECT_NE(a, DeviceFactory::GetDevice("Opalon V", "", "fast", "Auto"));
    EXPECT_NE(a, DeviceFactory::GetDevice("Opalon V", "Opalon V GX", "2", "Auto"));
    EXPECT_EQ("Opalon V", a->getFamily());
    EXPECT_EQ("Opalon V GX", a->getMember());
    EXPECT_EQ("fast", a->getSpeedGrade());
    EXPECT_EQ("Auto", a->getDevice());

    // Settings are shared by every holder, and gone with the device.
    a->SetSystemSettings(400.0, 0.5, 1, 2, 3);
    a->setFixcast(true);
    a->setInitialiseMemories(false);
    Device* same = DeviceFactory::GetDevice("Opalon V", "Opalon V GX", "fast", "Auto");
    EXPECT_EQ(400.0, same->getClockMHz());
    EXPECT_EQ(0.5, same->getClockMargin());
    // Indices start at 0, so the settings 1, 2, 3 give 3 at index 2.
    EXPECT_EQ(3, same->getSystemSetting(2));
    EXPECT_TRUE(same->getFixcast());
    // a and same must not be used from here on. The new device could even get the old address, so
    // the test looks at its settings and not at its pointer.
    DeviceFactory::ClearDevices();
    Device* fresh = DeviceFactory::GetDevice("Opalon V", "Opalon V GX", "fast", "Auto");
    EXPECT_EQ(0.0, fresh->getClockMHz());
    // -1 marks a system setting that has not been set.
    EXPECT_EQ(-1, fresh->getSystemSetting(0));
    EXPECT_FALSE(fresh->getFixcast());
    EXPECT_TRUE(fresh->getInitialiseMemories());
}

TEST_F(Devices, FamiliesByNameWithTheirProperties) {
    struct Case {
        const char* family;
        bool known;
        bool spMultAdd;
    };
    // Case and spaces do not matter, and a suffix such as GX or Early Access still finds its
    // family. A name that merely resembles a known one, such as Opalon 11, stays unknown.
    const Case cases[] = {
        {"Opalon V", true, false},   {"opalon v", true, false},
        {"Drovel V", true, false},   {"DrovelIVGX", true, false},
        {"QuorinV", true, false},    {"Opalon IV", true, false},
        {"Opalon 10", true, true},   {"Quorin 10", true, true},
        {"Quorin10", true, true},    {"Opalon 10 Early Access", true, true},
        {"Opalon 11", false, false}, {"", false, false},
    };
    for (const Case& c : cases) {
        // Allowing unknown families gives a device with kUnknownFamily instead of null, and it
        // still reports 6 LUT inputs.
        Device* unknownAllowed = DeviceFactory::GetDevice(c.family, "", "fast", "Auto", true);
        ASSERT_NE(nullptr, unknownAllowed) << c.family;
        EXPECT_EQ(c.known, unknownAllowed->getFamilyId() != Device::kUnknownFamily) << c.family;
        EXPECT_EQ(c.spMultAdd, unknownAllowed->SupportsSPMultAdd()) << c.family;
        EXPECT_EQ(6, unknownAllowed->GetNumInputsToLUT()) << c.family;
        // This runs after the permissive request for the same name, so a device already made for
        // an unknown family must not leak into a strict request.
        EXPECT_EQ(c.known, DeviceFactory::GetDevice(c.family, "", "fast", "Auto", false) != nullptr) << c.family;
    }
    // The device codes that generators test: the two families with 27-bit multipliers.
    EXPECT_EQ(7, DeviceFactory::GetDevice("Opalon V", "", "", "")->getFamilyId());
    EXPECT_EQ(11, DeviceFactory::GetDevice("Drovel V", "", "", "")->getFamilyId());
}
