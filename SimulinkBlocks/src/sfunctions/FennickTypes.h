// The Simulink data types that carry block values between the block set
// S-functions, and the conversions between block values and Simulink's own
// numeric and fixed-point signals.
//
// A signal of one of these types holds, per element, a pointer (8 bytes) to
// the FENB_Type value owned by the block that writes it; a reader copies the
// value out within the same step and never keeps the pointer. A signal no
// block has written yet points at a static zero of this module (an unsigned
// 16-bit zero, or its complex form).
//
// Compiled into each S-function that uses it, so the static zeros live once
// per S-function module, from its load to its unload. Simulink's thread only.
#pragma once

#include <blockdossier/FENB_Type.h>

#include "fixedpoint.h"
#include "simstruc.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

class BlockDossier;

namespace fennick {

class registrationException : public std::exception {
public:
    char const* what() const noexcept override { return "Could not register Fennick datatype"; }
};

class conversionRegistrationException : public std::exception {
public:
    char const* what() const noexcept override { return "Could not register Fennick datatype conversion functions"; }
};

// The id of a type carrying plain (or complex) block values, set up with
// its size and zero element, INVALID_DTYPE_ID when Simulink refuses it. A
// plain type also gets its conversion to double for the block; throws
// conversionRegistrationException when the model offers no registration.
DTypeId registerPlainType(SimStruct* S, char const* name);
DTypeId registerComplexType(SimStruct* S, char const* name);
// The port's own type name, else the base type "FENB_Type" (or
// "FENB_Complex_Type"); throws registrationException when both fail.
DTypeId registerNamedType(SimStruct* S, std::string const& name, bool complex);
// "FENB_Type" and "FENB_Complex_Type", at the start of every sizes call.
void registerBaseTypes(SimStruct* S);
// Every input, then every output, gets the named type of its port record,
// whatever Simulink proposed.
void typePortsByName(SimStruct* S, BlockDossier const& dossier);

// The storage categories a boundary port can be converted from and to.
bool isConvertible(fxpStorageContainerCategory category);

// How one port's Simulink type is turned into bits of a SystemC number;
// built from the port's type at the first conversion and kept.
struct ConversionRecord {
    bool initialised = false;
    // The working number: an sc_fix when signed, an sc_ufix when unsigned.
    std::unique_ptr<sc_fix> signedWorking;
    std::unique_ptr<sc_ufix> unsignedWorking;
    int wordLength = 0;
    int containerWordLength = 0;
    fxpStorageContainerCategory category = FXP_STORAGE_UNKNOWN;
    DTypeId id = INVALID_DTYPE_ID;
    bool isSigned = false;

    sc_fxnum& working() { return signedWorking ? static_cast<sc_fxnum&>(*signedWorking) : *unsignedWorking; }
};
using ConversionRecords = std::vector<ConversionRecord>;

// Input port `port` (a Simulink type) into the block value.
void convertSimulinkToFennick(SimStruct* S, int port, FENB_Type& value, ConversionRecords& records);
// The block value into output port `port` (a Simulink type).
void convertFennickToSimulink(SimStruct* S, int port, FENB_Type const& value, ConversionRecords& records);

// The value a block-value input's signal points to.
FENB_Type const& signalValue(SimStruct* S, int port);
// Puts a pointer to the value on a block-value output.
void publish(SimStruct* S, int port, FENB_Type* value);

} // namespace fennick
