// Target devices. The factory keeps one Device per distinct request for the
// whole process (until ClearDevices), so settings made on a device are seen
// by every holder of it.
//
// Families are recognised by name without regard to letter case or blanks
// ("Opalon V", "OpalonV" and "opalon v" are one family). Each known family
// has a number, which generators receive as their device code: 7 and 11 are
// the two families whose multipliers take 27-bit operands. The "10" families
// have hard single-precision multiply-add blocks.
#pragma once

#include <string>

class Device {
public:
    // Family number of a family the table does not know.
    static constexpr int kUnknownFamily = 0;

    Device(const std::string& family, const std::string& member, const std::string& speedGrade,
           const std::string& device);
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const std::string& getFamily() const { return mFamily; }
    const std::string& getMember() const { return mMember; }
    const std::string& getSpeedGrade() const { return mSpeedGrade; }
    const std::string& getDevice() const { return mDevice; }
    int getFamilyId() const { return mFamilyId; }

    // The system clock in MHz and its margin, and three integer settings of
    // the design (-1 when unset).
    void SetSystemSettings(double clockMHz, double clockMargin, int setting1, int setting2, int setting3);
    double getClockMHz() const { return mClockMHz; }
    double getClockMargin() const { return mClockMargin; }
    // i from 0 to 2.
    int getSystemSetting(int i) const;

    bool SupportsSPMultAdd() const { return mSPMultAdd; }
    int GetNumInputsToLUT() const { return 6; }

    // Generated HDL keeps the fixed-point casts of earlier generations.
    void setFixcast(bool on) { mFixcast = on; }
    bool getFixcast() const { return mFixcast; }
    // Generated memories get their initial contents.
    void setInitialiseMemories(bool on) { mInitialiseMemories = on; }
    bool getInitialiseMemories() const { return mInitialiseMemories; }

private:
    std::string mFamily;
    std::string mMember;
    std::string mSpeedGrade;
    std::string mDevice;
    int mFamilyId;
    bool mSPMultAdd;
    double mClockMHz = 0.0;
    double mClockMargin = 0.0;
    int mSettings[3] = {-1, -1, -1};
    bool mFixcast = false;
    bool mInitialiseMemories = true;
};

class DeviceFactory {
public:
    // The device of these settings, made on first request. A family the
    // table does not know gives null unless `create` is set.
    static Device* GetDevice(const std::string& family, const std::string& member, const std::string& speedGrade,
                             const std::string& device, bool create = true);
    // Deletes every device; pointers handed out before become invalid.
    static void ClearDevices();
};
