// The float precision dictionary and its Simulink registration.
#include "sim_util/float_precisions.h"

#include "check.h"

#include <cstring>

using simulation::SysDoubleType;
using simulation::SysSingleType;
using simulation::VarFloatType;

namespace {

// The widths are in bits and leave out the sign, so 5 and 10 make the 16 bits of float16_m10.
struct NamedPrecision {
    const char* name;
    int wE;
    int wF;
    bool synthesizable;
};

// In this order; floatSilver is the wide reference precision of the
// operators' intermediate results.
const NamedPrecision kPrecisions[] = {
    {"float16_m10", 5, 10, true},  {"float26_m17", 8, 17, true},     {"float32_m23", 8, 23, true},
    {"float35_m26", 8, 26, true},  {"float46_m35", 10, 35, true},    {"float55_m44", 10, 44, true},
    {"float64_m52", 11, 52, true}, {"floatSilver", 23, 1000, false},
};

// The widest precision Simulink carries: 1024 bits.
const unsigned char kZero[128] = {};

}  // namespace

// One dictionary serves the whole process, built on first use, so the blocks share the same
// precision objects and may compare them by address.
PFloatPrecisionDict& PFloatPrecisionDict::instance() {
    static PFloatPrecisionDict dict;
    return dict;
}

// The two built-ins are not among the entries, so they are tested first. Callers rely on getting
// exactly these objects back, since registerFloatType tells them by address.
const VarFloatType* PFloatPrecisionDict::findByName(const std::string& name) const {
    if (name == SysDoubleType::builtIn.getName()) return &SysDoubleType::builtIn;
    if (name == SysSingleType::builtIn.getName()) return &SysSingleType::builtIn;
    for (const VarFloatType& entry : mEntries)
        if (entry.getName() == name) return &entry;
    return nullptr;
}

// Searches the added entries alone, by total and fraction width. A request for 64 and 52 therefore
// finds float64_m52, not the built-in double; precisionOf sorts out the IEEE types before it asks
// here.
const VarFloatType* PFloatPrecisionDict::findByWidth(int width, int wF) const {
    for (const VarFloatType& entry : mEntries)
        if (entry.getW() == width && entry.getWF() == wF) return &entry;
    return nullptr;
}

// Takes the short forms "d" and "s" besides the full names. An unknown name gives null, which
// isDataTypeSupported and ruleOf use as a test for float types.
const VarFloatType* PFloatPrecisionDict::lookupName(const char* n) {
    SIM_UTIL_CHECK(n != NULL);
    if (std::strcmp(n, "d") == 0) return &SysDoubleType::builtIn;
    if (std::strcmp(n, "s") == 0) return &SysSingleType::builtIn;
    return instance().findByName(n);
}

// Asking again for a known name returns the existing entry, so initialize can run for one block
// after another. The same name with other widths fails the check.
const VarFloatType* PFloatPrecisionDict::newPrecision(const std::string& name, int we, int wf, bool synthesizable) {
    if (const VarFloatType* fp0 = findByName(name)) {
        SIM_UTIL_CHECK(fp0->getWE() == we && fp0->getWF() == wf);
        return fp0;
    }
    mEntries.emplace_back(name, we, wf, synthesizable);
    return &mEntries.back();
}

DTypeId PFloatPrecisionDict::registerFloatType(SimStruct* S, const VarFloatType* precision) {
    if (precision == &SysDoubleType::builtIn) return SS_DOUBLE;
    if (precision == &SysSingleType::builtIn) return SS_SINGLE;
    const int bitWidth = precision->getW();
    // The zero value must cover the whole element: floatSilver takes 1 + 23 + 1000 = 1024 bits,
    // exactly the 128 bytes of kZero.
    SIM_UTIL_CHECK(bitWidth <= static_cast<int>(sizeof(kZero) * 8));
    const DTypeId id = ssRegisterDataType(S, precision->getName().c_str());
    if (id == INVALID_DTYPE_ID) return INVALID_DTYPE_ID;
    // Elements are whole 32-bit words, the layout that port_data.cpp steps through: 26 bits take 4
    // bytes, 35 bits take 8.
    if (!ssSetDataTypeSize(S, id, (bitWidth + 31) / 32 * 4) || !ssSetDataTypeZero(S, id, kZero))
        return INVALID_DTYPE_ID;
    return id;
}

void PFloatPrecisionDict::createFloatType(SimStruct* S, const std::string& name, int wE, int wF, bool synthesizable) {
    const DTypeId tid = registerFloatType(S, newPrecision(name, wE, wF, synthesizable));
    SIM_UTIL_CHECK(tid != INVALID_DTYPE_ID);
}

void PFloatPrecisionDict::initialize(SimStruct* S) {
    for (const NamedPrecision& p : kPrecisions) createFloatType(S, p.name, p.wE, p.wF, p.synthesizable);
    // The built-ins are found by name but registered under Simulink's fixed ids, so both sides
    // must agree on the names.
    const char* nameSP = ssGetDataTypeName(S, SS_SINGLE);
    const char* nameDP = ssGetDataTypeName(S, SS_DOUBLE);
    SIM_UTIL_CHECK(nameSP && SysSingleType::builtIn.getName() == nameSP);
    SIM_UTIL_CHECK(nameDP && SysDoubleType::builtIn.getName() == nameDP);
}

void initFloatPrecisions(SimStruct* S) { PFloatPrecisionDict::instance().initialize(S); }
