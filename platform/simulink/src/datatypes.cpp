// The data-type registry of a compiled model.
#include "datatypes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <stdexcept>

namespace slhost::detail {
namespace {

// Keeps one table of a model's data types, found by id or by name. Built-in types take the ids
// from 0 up, and later registrations count up from mFirstCustomId. Fixed-point requests, whether
// by properties, by slope and bias or by name, are reduced to a canonical name and meet in
// addFixedPoint, which returns the id already known or picks a storage container and adds the
// type. Custom types take another path: registerName, then setSize, then setZero, an order the
// setters enforce.
DataType builtIn(const char* name, bool floating, bool isSigned, int wordLength, fxpStorageContainerCategory category,
                 int size) {
    DataType t;
    t.name = name;
    t.floating = floating;
    t.isSigned = isSigned;
    t.wordLength = wordLength;
    t.category = category;
    t.size = size;
    t.zero.assign(size, 0);
    t.zeroSet = true;
    return t;
}

// A number in a type name: '.' written as 'p' and '-' as 'n'.
std::string nameNumber(double value) {
    // Seventeen significant digits tell any two doubles apart, so different slopes never share a
    // type name. 0.1 prints as 0.10000000000000001 and becomes 0p10000000000000001.
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    std::string s = text;
    for (char& c : s) {
        if (c == '.')
            c = 'p';
        else if (c == '-')
            c = 'n';
    }
    return s;
}

std::string fixedName(bool isSigned, int wordLength) {
    return std::string(isSigned ? "s" : "u") + "fix" + std::to_string(wordLength);
}

// Containers of the integers and fixed-point types up to 32 bits.
void storeInWord(DataType& t) {
    // The container is the smallest of 1, 2 or 4 bytes that holds the word: 12 bits take 2 bytes.
    const int bytes = t.wordLength <= 8 ? 1 : t.wordLength <= 16 ? 2 : 4;
    static const fxpStorageContainerCategory categories[2][3] = {
        {FXP_STORAGE_UINT8, FXP_STORAGE_UINT16, FXP_STORAGE_UINT32},
        {FXP_STORAGE_INT8, FXP_STORAGE_INT16, FXP_STORAGE_INT32}};
    t.category = categories[t.isSigned ? 1 : 0][bytes == 1 ? 0 : bytes == 2 ? 1 : 2];
    t.size = bytes;
}

// For words above 32 bits. A single 8-byte word serves only up to 64 bits; longer ones fall
// through to the multiword form even when SingleWord was chosen.
void storeWide(DataType& t, WideStorage wide) {
    if (wide == WideStorage::ChunkArray) {
        t.category = FXP_STORAGE_CHUNKARRAY;
        t.size = 16;
    } else if (wide == WideStorage::SingleWord && t.wordLength <= 64) {
        t.category = FXP_STORAGE_OTHER_SINGLE_WL;
        t.size = 8;
    } else {
        t.category = FXP_STORAGE_MULTIWORD;
        // Rounds up to whole 32-bit chunks: 70 bits give 101 / 32 = 3 chunks, 12 bytes.
        t.size = (t.wordLength + 31) / 32 * 4;
    }
}

bool isPowerOfTwo(double slope, int& exponent) {
    if (!(slope > 0) || !std::isfinite(slope)) return false;
    // frexp returns a mantissa in [0.5, 1), which is exactly 0.5 for a power of two, with an
    // exponent one too high. For 2^-15 it yields 0.5 and -14, and the decrement restores -15. The
    // exponent means nothing to callers when the result is false.
    const double mantissa = std::frexp(slope, &exponent);
    --exponent;
    return mantissa == 0.5;
}

// The 16 bytes of a chunk array hold exactly this many bits.
constexpr int kMaxWordLength = 128;

// Signedness, word length and fraction length of a fixed-point name.
bool parseFixedName(const std::string& name, bool& isSigned, int& wordLength, int& fractionLength) {
    // The digit limits keep stoi within int. Only the form is checked here, so sfix999 matches
    // too; registerFixedPoint checks the range.
    static const std::regex fixed("([su])fix([0-9]{1,3})(?:_(En|E)([0-9]{1,9}))?");
    std::smatch m;
    if (!std::regex_match(name, m, fixed)) return false;
    isSigned = m[1] == "s";
    wordLength = std::stoi(m[2]);
    fractionLength = m[3].matched ? std::stoi(m[4]) : 0;
    // sfix16_En15 gives a fraction length of 15, sfix8_E2 gives -2.
    if (m[3] == "E") fractionLength = -fractionLength;
    return true;
}

}  // namespace

// A scaled double has floating unset, hence the separate test of its category. Boolean counts as a
// stored integer.
bool DataType::storesInteger() const { return !custom && !floating && category != FXP_STORAGE_SCALEDDOUBLE; }

bool DataType::scalingPow2() const {
    int exponent = 0;
    // Built-in integers pass through their default slope of 1, which is 2^0.
    return !custom && bias == 0.0 && (floating || isPowerOfTwo(slope, exponent));
}

DataTypeRegistry::DataTypeRegistry(DTypeId firstCustomId, WideStorage wide)
    : mFirstCustomId(firstCustomId), mWide(wide) {
    // The position in this list is the type's id, so the order must follow SS_DOUBLE, SS_SINGLE,
    // SS_INT8 and so on up to SS_BOOLEAN.
    mBuiltIn = {
        builtIn("double", true, true, 64, FXP_STORAGE_DOUBLE, 8),
        builtIn("single", true, true, 32, FXP_STORAGE_SINGLE, 4),
        builtIn("int8", false, true, 8, FXP_STORAGE_INT8, 1),
        builtIn("uint8", false, false, 8, FXP_STORAGE_UINT8, 1),
        builtIn("int16", false, true, 16, FXP_STORAGE_INT16, 2),
        builtIn("uint16", false, false, 16, FXP_STORAGE_UINT16, 2),
        builtIn("int32", false, true, 32, FXP_STORAGE_INT32, 4),
        builtIn("uint32", false, false, 32, FXP_STORAGE_UINT32, 4),
        builtIn("boolean", false, false, 1, FXP_STORAGE_UINT8, 1),
    };
    for (size_t id = 0; id < mBuiltIn.size(); ++id) mByName[mBuiltIn[id].name] = static_cast<DTypeId>(id);
}

const DataType* DataTypeRegistry::find(DTypeId id) const {
    // Built-in ids are tried first, so mFirstCustomId must lie beyond them or registered types
    // would be hidden. Pointers into mRegistered survive later additions, because map nodes do not
    // move.
    if (id >= 0 && id < static_cast<DTypeId>(mBuiltIn.size())) return &mBuiltIn[id];
    auto it = mRegistered.find(id);
    return it == mRegistered.end() ? nullptr : &it->second;
}

const DataType& DataTypeRegistry::at(DTypeId id) const {
    if (const DataType* t = find(id)) return *t;
    throw std::invalid_argument("no data type has the id " + std::to_string(id));
}

DTypeId DataTypeRegistry::idOf(const std::string& name) const {
    auto it = mByName.find(name);
    return it == mByName.end() ? INVALID_DTYPE_ID : it->second;
}

DTypeId DataTypeRegistry::add(DataType type) {
    // The map's size serves as the counter, which works because no type is ever removed. The name
    // must be new, since the next line would redirect an existing one; both callers look it up
    // first.
    const DTypeId id = mFirstCustomId + static_cast<DTypeId>(mRegistered.size());
    mByName[type.name] = id;
    mRegistered.emplace(id, std::move(type));
    return id;
}

DTypeId DataTypeRegistry::registerName(const std::string& name) {
    if (name.empty()) return INVALID_DTYPE_ID;
    const DTypeId known = idOf(name);
    if (known != INVALID_DTYPE_ID) return at(known).custom ? known : INVALID_DTYPE_ID;
    bool isSigned = false;
    int wordLength = 0, fractionLength = 0;
    // Refused even when that fixed-point type is not registered yet, so a custom type cannot
    // occupy a name that parseName would read as fixed-point.
    if (parseFixedName(name, isSigned, wordLength, fractionLength))
        return INVALID_DTYPE_ID;  // the name of a fixed-point type
    DataType t;
    t.name = name;
    t.custom = true;
    return add(std::move(t));
}

bool DataTypeRegistry::setSize(DTypeId id, int size) {
    auto it = mRegistered.find(id);
    if (it == mRegistered.end() || !it->second.custom || size <= 0) return false;
    DataType& t = it->second;
    // A size is final once set: repeating it succeeds, another one fails. The zero bytes allocated
    // below do not count as a given zero, so zeroSet stays false.
    if (t.size != 0) return t.size == size;
    t.size = size;
    t.zero.assign(size, 0);
    return true;
}

bool DataTypeRegistry::setZero(DTypeId id, const void* zero) {
    auto it = mRegistered.find(id);
    // The size must be known first, as it determines both the buffer and how many bytes are read
    // from the caller.
    if (it == mRegistered.end() || !it->second.custom || it->second.size == 0 || !zero) return false;
    DataType& t = it->second;
    std::memcpy(t.zero.data(), zero, t.size);
    t.zeroSet = true;
    return true;
}

bool DataTypeRegistry::setConversion(DTypeId id, const char* block, ConvertBetweenFcn convert) {
    auto it = mRegistered.find(id);
    // Built-in types are not in mRegistered and so are refused. A second call replaces the earlier
    // conversion and its block.
    if (it == mRegistered.end()) return false;
    it->second.convert = convert;
    it->second.convertBlock = block ? block : "";
    return true;
}

DTypeId DataTypeRegistry::addFixedPoint(DataType t) {
    // The name is the type's identity: equal properties build equal names and so share one id.
    const DTypeId known = idOf(t.name);
    if (known != INVALID_DTYPE_ID) return known;
    // Scaled doubles arrive with category and size already set and keep them.
    if (t.category == FXP_STORAGE_UNKNOWN) {
        if (t.wordLength <= 32)
            storeInWord(t);
        else
            storeWide(t, mWide);
    }
    t.zero.assign(t.size, 0);
    t.zeroSet = true;
    return add(std::move(t));
}

DTypeId DataTypeRegistry::registerFixedPoint(bool isSigned, int wordLength, int fractionLength) {
    if (wordLength < 1 || wordLength > kMaxWordLength) return INVALID_DTYPE_ID;
    // A signed 16-bit request without fraction bits yields int16, so there is no separate sfix16
    // type.
    if (fractionLength == 0 && (wordLength == 8 || wordLength == 16 || wordLength == 32))
        return idOf((isSigned ? "int" : "uint") + std::to_string(wordLength));
    DataType t;
    t.name = fixedName(isSigned, wordLength);
    if (fractionLength > 0)
        t.name += "_En" + std::to_string(fractionLength);
    else if (fractionLength < 0)
        t.name += "_E" + std::to_string(-static_cast<long>(fractionLength));
    t.isSigned = isSigned;
    t.wordLength = wordLength;
    t.fractionLength = fractionLength;
    t.slope = std::ldexp(1.0, -fractionLength);
    return addFixedPoint(std::move(t));
}

DTypeId DataTypeRegistry::registerSlopeBias(bool isSigned, int wordLength, double slope, double bias,
                                            bool scaledDouble) {
    if (wordLength < 1 || wordLength > kMaxWordLength || !(slope > 0) || !std::isfinite(slope) || !std::isfinite(bias))
        return INVALID_DTYPE_ID;
    int exponent = 0;
    const bool pow2 = isPowerOfTwo(slope, exponent) && bias == 0.0;
    // Slope 0.25 without bias has exponent -2 and becomes the type with fraction length 2, the
    // same id a binary-point request gets.
    if (pow2 && !scaledDouble) return registerFixedPoint(isSigned, wordLength, -exponent);
    DataType t;
    t.isSigned = isSigned;
    t.wordLength = wordLength;
    t.slope = slope;
    t.bias = bias;
    t.fractionLength = pow2 ? -exponent : 0;
    // A signed 16-bit type of slope 0.1 and bias 5 is named sfix16_S0p10000000000000001_B5; a
    // scaled double of slope 2^-3 is flts16_En3.
    const std::string scaling = pow2 ? (exponent < 0   ? "_En" + std::to_string(-exponent)
                                        : exponent > 0 ? "_E" + std::to_string(exponent)
                                                       : "")
                                     : "_S" + nameNumber(slope) + "_B" + nameNumber(bias);
    t.name = scaledDouble ? std::string("flt") + (isSigned ? "s" : "u") + std::to_string(wordLength) + scaling
                          : fixedName(isSigned, wordLength) + scaling;
    if (scaledDouble) {
        t.category = FXP_STORAGE_SCALEDDOUBLE;
        // The value is held as a double, whatever the word length.
        t.size = 8;
    }
    return addFixedPoint(std::move(t));
}

DTypeId DataTypeRegistry::parseName(const std::string& name) {
    const DTypeId known = idOf(name);
    // A custom name gives the invalid id although it is registered; Source::sizes relies on this
    // to go on to its own custom registration.
    if (known != INVALID_DTYPE_ID) return at(known).custom ? INVALID_DTYPE_ID : known;
    bool isSigned = false;
    int wordLength = 0, fractionLength = 0;
    if (!parseFixedName(name, isSigned, wordLength, fractionLength)) return INVALID_DTYPE_ID;
    return registerFixedPoint(isSigned, wordLength, fractionLength);
}

}  // namespace slhost::detail
