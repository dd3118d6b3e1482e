// The data types of one compiled model: the built-in types, fixed-point
// types registered by their properties and custom types registered by name,
// with their storage, zero element and conversion.
#pragma once

#include "fixedpoint.h"
#include "simstruc.h"
#include "slhost/model.h"

#include <map>
#include <string>
#include <vector>

namespace slhost::detail {

struct DataType {
    std::string name;
    bool custom = false;    // registered by name: the fixed-point services do not describe it
    bool floating = false;  // double, single
    bool isSigned = false;
    int wordLength = 0;
    int fractionLength = 0;
    double slope = 1.0;  // slope-bias and scaled-double types
    double bias = 0.0;
    fxpStorageContainerCategory category = FXP_STORAGE_UNKNOWN;
    int size = 0;                     // bytes of a real element; custom: 0 until set
    std::vector<unsigned char> zero;  // size bytes once known
    bool zeroSet = false;             // custom types: the zero was given
    ConvertBetweenFcn convert = nullptr;
    std::string convertBlock;  // the block that registered the conversion

    // Stored integers: integer and fixed-point types (not floats, not
    // scaled doubles, not custom types).
    bool storesInteger() const;
    bool scalingPow2() const;
};

class DataTypeRegistry {
public:
    DataTypeRegistry(DTypeId firstCustomId, WideStorage wide);

    // nullptr for an id that names no type.
    const DataType* find(DTypeId id) const;
    // Throws std::invalid_argument for an id that names no type.
    const DataType& at(DTypeId id) const;
    DTypeId idOf(const std::string& name) const;

    // A custom type; the same id for a name registered before, the invalid
    // id for an empty name or the name of a type that is not custom.
    DTypeId registerName(const std::string& name);
    bool setSize(DTypeId id, int size);
    bool setZero(DTypeId id, const void* zero);
    bool setConversion(DTypeId id, const char* block, ConvertBetweenFcn convert);

    // Word lengths 1 to 128, else the invalid id. Signed and unsigned 8, 16
    // and 32 bits without fraction bits are the built-in integers.
    DTypeId registerFixedPoint(bool isSigned, int wordLength, int fractionLength);
    // A power-of-two slope without bias is the binary-point type.
    DTypeId registerSlopeBias(bool isSigned, int wordLength, double slope, double bias, bool scaledDouble);
    // The id of a type named as the built-ins and fixed-point types are
    // (double, int16, boolean, sfix16_En15, ufix70, sfix8_E2), registering
    // the fixed-point type when needed; the invalid id for any other name.
    DTypeId parseName(const std::string& name);

private:
    DTypeId add(DataType type);
    DTypeId addFixedPoint(DataType type);

    DTypeId mFirstCustomId;
    WideStorage mWide;
    std::vector<DataType> mBuiltIn;
    std::map<DTypeId, DataType> mRegistered;
    std::map<std::string, DTypeId> mByName;
};

}  // namespace slhost::detail
