/*
 * Registers Simulink data types whose elements are pointers to FENB_Type values, and converts such
 * values to and from Simulink's own signals. Registration comes first: each type gets its size and
 * zero element, and the resulting ids are put on the ports. During simulation, signalValue and
 * publish pass pointers between blocks, while the two convert functions move bits through a
 * SystemC working number, 32 at a time. That number and the port's type details stay in a
 * ConversionRecord, filled at the port's first conversion and reused afterwards, so later
 * conversions skip the type queries.
 */
#include "FennickTypes.h"

#include <blockdossier/BlockDossier.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace fennick {
namespace {

// Zero elements of every signal of these types until a block writes one.
FENB_Unsigned plainZero(16, 16, sc_dt::SC_WRAP, sc_dt::SC_TRN);
FENB_Unsigned_Complex complexZero(16, 16, sc_dt::SC_WRAP, sc_dt::SC_TRN);

constexpr int kPointerSize = sizeof(FENB_Type*);
static_assert(kPointerSize == 8, "a block-value signal element is one 64-bit pointer");

// The conversion the engine uses to show a plain block value as a double.
boolean_T convertToDouble(DTypeId dstId, DTypeId, int_T count, void const* src, void* dst, char const** errorSlot)
{
    if (dstId != SS_DOUBLE) {
        if (errorSlot)
            *errorSlot = "ConvertBetween function only converts from type \"Data\" to type \"double\" or to type "
                         "\"FXP_CHUNK_ARRAY\"";
        return 0;
    }
    static std::string failure; // the engine reads the slot after the call
    auto const* values = static_cast<FENB_Type* const*>(src);
    auto* doubles = static_cast<double*>(dst);
    // The engine calls this through a function pointer, so an exception is turned into an error
    // text and a 0 result instead of passing through it.
    try {
        // A missing array or a null element shows as 0.0, so a signal without a value does not
        // fail.
        for (int_T k = 0; k < count; ++k)
            doubles[k] = values && values[k] ? values[k]->toDouble() : 0.0;
    } catch (std::exception const& e) {
        failure = e.what();
        if (errorSlot)
            *errorSlot = failure.c_str();
        return 0;
    }
    return 1;
}

// Size and zero element of a type carrying pointers; false when refused.
bool setUp(SimStruct* S, DTypeId id, FENB_Type* zero, bool& alreadySetUp)
{
    // The size has to be known before the zero element can be read or set, because it tells how
    // many bytes that element has.
    if (!ssSetDataTypeSize(S, id, kPointerSize))
        return false;
    // A zero element that already holds a pointer marks a type set up by an earlier call. Its zero
    // is then left alone, and the caller learns that the conversion needs no second registration.
    void const* element = ssGetDataTypeZero(S, id);
    FENB_Type* stored = nullptr;
    if (element)
        std::memcpy(&stored, element, kPointerSize);
    alreadySetUp = stored != nullptr;
    return alreadySetUp || ssSetDataTypeZero(S, id, &zero);
}

// Refusals by Simulink come back as INVALID_DTYPE_ID so that a caller can try another name, while
// a failed conversion registration throws.
DTypeId registerType(SimStruct* S, char const* name, FENB_Type* zero, bool withConversion)
{
    DTypeId const id = ssRegisterDataType(S, name);
    if (id == INVALID_DTYPE_ID)
        return INVALID_DTYPE_ID;
    bool alreadySetUp = false;
    if (!setUp(S, id, zero, alreadySetUp))
        return INVALID_DTYPE_ID;
    if (alreadySetUp || !withConversion)
        return id;
    slDataTypeAccess* access = ssGetDataTypeAccess(S);
    if (!access || !dtaSetConvertBetweenFcn(access, ssGetPath(S), id, convertToDouble))
        throw conversionRegistrationException();
    return id;
}

// Bits [32k + 31 .. 32k] of the number, clipped to its word.
std::uint32_t chunk(sc_fxnum const& n, int k)
{
    // For a 40-bit number, chunk 1 asks for bits 63..32 and is clipped to 39..32, giving 8 bits.
    // The chunk must start inside the word: 32 * k has to be below wl().
    int const high = std::min(32 * k + 31, n.wl() - 1);
    return n.range(high, 32 * k).to_uint();
}

void setChunk(sc_fxnum& n, int k, std::uint32_t bits)
{
    // In a 40-bit number chunk 1 has width 8, so the mask is 0xFF and higher bits of the input,
    // such as sign fill, are dropped. A full chunk skips the mask, since shifting a 32-bit value
    // by 32 is undefined.
    int const high = std::min(32 * k + 31, n.wl() - 1);
    int const width = high - 32 * k + 1;
    n.range(high, 32 * k) = width < 32 ? bits & ((std::uint32_t{1} << width) - 1) : bits;
}

// 32-bit regions of a category 11 or 12 container.
int regionCount(ConversionRecord const& r) { return (r.containerWordLength - 1) / 32 + 1; }

// Chunk-array words covering the word length.
int chunkCount(ConversionRecord const& r) { return (r.wordLength - 1) / 32 + 1; }

int containerBytes(fxpStorageContainerCategory category)
{
    // The result 0 doubles as "no plain 8, 16 or 32-bit container"; the convert functions test it
    // to choose their branch.
    switch (category) {
    case FXP_STORAGE_UINT8:
    case FXP_STORAGE_INT8: return 1;
    case FXP_STORAGE_UINT16:
    case FXP_STORAGE_INT16: return 2;
    case FXP_STORAGE_UINT32:
    case FXP_STORAGE_INT32: return 4;
    default: return 0;
    }
}

// The container integer of an 8, 16 or 32-bit category, as its bits.
std::uint32_t readContainer(void const* signal, int bytes)
{
    // Reading through unsigned types fills with zeros: an int8 of -1 gives 0xFF. The sign comes
    // back when the bits land in a signed working number of the container's width.
    std::uint32_t bits = 0;
    if (bytes == 1)
        bits = *static_cast<std::uint8_t const*>(signal);
    else if (bytes == 2)
        bits = *static_cast<std::uint16_t const*>(signal);
    else
        bits = *static_cast<std::uint32_t const*>(signal);
    return bits;
}

void writeContainer(void* signal, int bytes, std::uint32_t bits)
{
    // The cast keeps the low bits. For a 12-bit unsigned word in a 16-bit container, the chunk has
    // only 12 bits, so the top four are written as zeros.
    if (bytes == 1)
        *static_cast<std::uint8_t*>(signal) = static_cast<std::uint8_t>(bits);
    else if (bytes == 2)
        *static_cast<std::uint16_t*>(signal) = static_cast<std::uint16_t>(bits);
    else
        *static_cast<std::uint32_t*>(signal) = bits;
}

void build(SimStruct* S, ConversionRecord& r, DTypeId id)
{
    r.id = id;
    r.category = ssGetDataTypeStorageContainCat(S, id);
    // A double needs no working number. Both pointers stay null, so working() must not be called
    // on such a record; the convert functions return before they reach it.
    if (r.category == FXP_STORAGE_DOUBLE) {
        r.initialised = true;
        return;
    }
    if (!ssGetDataTypeIsScalingPow2(S, id))
        ssSetErrorStatus(S, "Fennick can only convert from Simulink Fixed Point Types with power of 2 scale factors");
    r.wordLength = ssGetDataTypeFxpWordLength(S, id);
    int const fraction = ssGetDataTypeFractionLength(S, id);
    r.containerWordLength = ssGetDataTypeFxpContainWordLen(S, id);
    r.isSigned = ssGetDataTypeFxpIsSigned(S, id) != 0;
    // These categories are handled over the whole container, so the working number must be as
    // wide. A signed 12-bit word in a 16-bit container gets 16 bits, sign fill included; an
    // unsigned one in FXP_STORAGE_UINT16 gets 12.
    bool const containerWide = r.category == FXP_STORAGE_INT8 || r.category == FXP_STORAGE_INT16 ||
                               r.category == FXP_STORAGE_INT32 || r.category == FXP_STORAGE_OTHER_SINGLE_WL ||
                               r.category == FXP_STORAGE_MULTIWORD;
    int const width = containerWide ? r.containerWordLength : r.wordLength;
    // The integer part is width - fraction, which keeps the binary point in place whatever the
    // width: 16 bits with 4 fraction bits leave 12. Assignment truncates surplus fraction bits and
    // wraps on overflow instead of saturating.
    if (r.isSigned)
        r.signedWorking = std::make_unique<sc_fix>(width, width - fraction, sc_dt::SC_TRN, sc_dt::SC_WRAP);
    else
        r.unsignedWorking = std::make_unique<sc_ufix>(width, width - fraction, sc_dt::SC_TRN, sc_dt::SC_WRAP);
    // Set last, so a build that throws is done again at the next conversion.
    r.initialised = true;
}

ConversionRecord& record(SimStruct* S, ConversionRecords& records, int port, DTypeId id)
{
    // The slot is the port number alone, so input 0 and output 0 would share one; a block
    // converting both ways needs two vectors. The vector must already have the slot, or at()
    // throws.
    ConversionRecord& r = records.at(static_cast<std::size_t>(port));
    // After the first call id is ignored, so a port must keep its type for as long as the records
    // live.
    if (!r.initialised)
        build(S, r, id);
    return r;
}

} // namespace

DTypeId registerPlainType(SimStruct* S, char const* name) { return registerType(S, name, &plainZero, true); }

DTypeId registerComplexType(SimStruct* S, char const* name) { return registerType(S, name, &complexZero, false); }

DTypeId registerNamedType(SimStruct* S, std::string const& name, bool complex)
{
    auto const registerKind = complex ? registerComplexType : registerPlainType;
    DTypeId id = registerKind(S, name.c_str());
    if (id == INVALID_DTYPE_ID)
        id = registerKind(S, complex ? "FENB_Complex_Type" : "FENB_Type");
    if (id == INVALID_DTYPE_ID)
        throw registrationException();
    return id;
}

void registerBaseTypes(SimStruct* S)
{
    // The ids are dropped, so a type refused here goes unreported; an exception from the
    // conversion registration still reaches the caller.
    registerPlainType(S, "FENB_Type");
    registerComplexType(S, "FENB_Complex_Type");
}

void typePortsByName(SimStruct* S, BlockDossier const& dossier)
{
    auto const& inputs = dossier.portsForDirection(INPORT);
    for (int_T i = 0; i < ssGetNumInputPorts(S); ++i)
        ssSetInputPortDataType(S, i, registerNamedType(S, inputs.at(i).name, inputs.at(i).is_complex));
    auto const& outputs = dossier.portsForDirection(OUTPORT);
    for (int_T i = 0; i < ssGetNumOutputPorts(S); ++i)
        ssSetOutputPortDataType(S, i, registerNamedType(S, outputs.at(i).name, outputs.at(i).is_complex));
}

bool isConvertible(fxpStorageContainerCategory category)
{
    // The middle test is a range over enumerator values and depends on their order in the Simulink
    // header.
    return category == FXP_STORAGE_DOUBLE || (category >= FXP_STORAGE_UINT8 && category <= FXP_STORAGE_CHUNKARRAY) ||
           category == FXP_STORAGE_OTHER_SINGLE_WL || category == FXP_STORAGE_MULTIWORD;
}

void convertSimulinkToFennick(SimStruct* S, int port, FENB_Type& value, ConversionRecords& records)
{
    ConversionRecord& r = record(S, records, port, ssGetInputPortDataType(S, port));
    void const* signal = ssGetInputPortSignal(S, port);
    if (r.category == FXP_STORAGE_DOUBLE) {
        value = *static_cast<double const*>(signal);
        return;
    }
    sc_fxnum& working = r.working();
    if (int const bytes = containerBytes(r.category)) {
        // An unsigned container keeps only the word's bits; a signed one is
        // as wide as the working number and carries its own sign.
        setChunk(working, 0, readContainer(signal, bytes));
    } else if (r.category == FXP_STORAGE_CHUNKARRAY) {
        // A 40-bit word gives chunkCount 2. The second word supplies only its low 8 bits, because
        // the working number is as wide as the word.
        auto const* words = static_cast<std::uint32_t const*>(signal);
        for (int k = 0; k < chunkCount(r); ++k)
            setChunk(working, k, words[k]);
    } else if (r.category == FXP_STORAGE_OTHER_SINGLE_WL || r.category == FXP_STORAGE_MULTIWORD) {
        // The count follows the container, not the word, to match the working number's width: a
        // 64-bit container is read as two regions even for a 40-bit word.
        for (int k = 0; k < regionCount(r); ++k)
            setChunk(working, k, ssFxpGetU32BitRegion(S, signal, r.id, k));
    } else {
        ssSetErrorStatus(S, "convertSimulinkToFennick : this data type is not currently supported.");
    }
    value = sc_fxval(working);
}

void convertFennickToSimulink(SimStruct* S, int port, FENB_Type const& value, ConversionRecords& records)
{
    // An error already pending is printed, and the conversion still goes ahead.
    if (char const* status = ssGetErrorStatus(S))
        std::printf("%s\n", status);
    ConversionRecord& r = record(S, records, port, ssGetOutputPortDataType(S, port));
    void* signal = ssGetOutputPortSignal(S, port);
    if (r.category == FXP_STORAGE_DOUBLE) {
        *static_cast<double*>(signal) = value.toDouble();
        return;
    }
    sc_fxnum& working = r.working();
    if (int const bytes = containerBytes(r.category)) {
        // The value is first fitted to the port's format; the bits are taken from the result, not
        // from the value itself.
        value.copyTo(working);
        writeContainer(signal, bytes, chunk(working, 0));
    } else if (r.category == FXP_STORAGE_CHUNKARRAY) {
        value.copyTo(working);
        // Every word above the value is cleared, signed or not, so no word of
        // an earlier value stays behind.
        auto* words = static_cast<std::uint32_t*>(signal);
        std::memset(words, 0, 4 * sizeof(std::uint32_t));
        for (int k = 0; k < chunkCount(r); ++k)
            words[k] = chunk(working, k);
    } else if (r.category == FXP_STORAGE_OTHER_SINGLE_WL || r.category == FXP_STORAGE_MULTIWORD) {
        value.copyTo(working);
        // The padding above the word is written too, as the regions cover the whole container.
        for (int k = 0; k < regionCount(r); ++k)
            ssFxpSetU32BitRegion(S, signal, r.id, chunk(working, k), k);
    } else {
        ssSetErrorStatus(S, "convertFennickToSimulink : this data type is not currently supported.");
    }
}

FENB_Type const& signalValue(SimStruct* S, int port)
{
    // The element's bytes are the pointer itself, hence the copy into a pointer variable. The
    // message counts ports from 1, as Simulink shows them.
    FENB_Type* value = nullptr;
    std::memcpy(&value, ssGetInputPortSignal(S, port), kPointerSize);
    if (!value)
        throw std::logic_error("Internal error: input " + std::to_string(port + 1) + " carries no block value");
    return *value;
}

void publish(SimStruct* S, int port, FENB_Type* value)
{
    // Only the address is stored, so the value must stay alive and in place while readers use the
    // signal; a local variable of the caller would not do.
    std::memcpy(ssGetOutputPortSignal(S, port), &value, kPointerSize);
}

} // namespace fennick
