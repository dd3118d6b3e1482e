// The shared memory rebuilt from primitives: type pins on its boundary, the
// address decoding of its bus side, and a dual-port memory whose one port
// serves the bus and the other the datapath. A memory word wider than the
// bus spans two consecutive bus words (R = 2); the bus-side port is then the
// narrow one, and which bus word holds the upper half follows the bus's
// endianness, with the address map as with the contiguous layout.
#include <gmp.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <simulation/amath.h>

#include "bus/bussupport.h"
#include "fsdk/busblocks.h"
#include "fsdk/busblocks_names.h"
#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/types.h"

namespace fsdk {

// One decomposition: what the block holds, checked before anything is
// built.
class SharedMemDecomposeHandlerImpl {
public:
    // Does the whole check, whose outcome usable() reports. The block, the types and the reference
    // chain are held by reference and must outlive this object.
    SharedMemDecomposeHandlerImpl(Block& block, GlobalTypePass& types, const RefChain& refChain);

    // False, with the block untouched, when the block lacks what the
    // replacement needs (reported).
    bool usable() const { return mUsable; }
    // Builds the replacement; the caller deletes the block.
    void decompose();

    // The bit image of one initial value in a word of the width.
    static simulation::MPZ getInitValueMPZ(const ValueRefBase<NumberValue>& value, bool isFloat, std::int32_t width,
                                           std::int32_t fracBits);

private:
    // Reading and checking the block; false after a report.
    bool gather();
    bool gatherLayout();
    bool gatherInitialData();
    bool gatherConnections();
    void reportInput(const PureValueRef& key) const;
    void reportOutput(const PureValueRef& name) const;

    PureValueRef key(const StaticString& role) const { return internal::busKey(role, mInterfaceName); }
    PureValueRef name(const char* part) const;
    Block& createBlock(const char* part, const StaticString& blockType);
    Wire& out(Block& block) const { return *Wire::create(block, A_PRIM_WIRE_OUT.get(mCtx)); }
    Block& constant(const char* part, int value, bool typed);
    Block& binary(const char* part, const StaticString& blockType, Wire& a, Wire& b);
    PureValueRef typeOf(const Port* port) const;
    PureValueRef typeOf(const Wire* wire) const;

    void addTypePins();
    void decodeContiguous();
    void decodeAddressMap();
    // Consumers of the bus's read-data-valid move onto the in-range signal,
    // with pipelined reads gated by the read strobe.
    void answerReads(Wire& inRange);
    PureValueRef initialContents() const;
    void buildMemory();

    Block& mBlock;
    Model& mModel;
    Context* mCtx;
    GlobalTypePass& mTypes;
    const RefChain& mRefChain;
    ValueRefBase<StringValue> mInterfaceName;
    bool mUsable = false;

    // Holds a single address for the contiguous layout, or one per memory word, in word order,
    // when there is an address map.
    std::vector<int> mBaseAddresses;
    int mLowestBase = INT_MAX;
    bool mUsesBaseAddress = true;
    int mSize = 0;
    bool mHasInitialData = false;
    std::vector<ValueRefBase<NumberValue>> mInitialValues;
    int mWordWidth = 0;
    int mBusDataWidth = 0;
    bool mBigEndian = false;
    // Bus words per memory word, rounded up; 1 or 2 once the check has passed.
    int mRatio = 0;
    internal::BusAccess mAccess;
    bool mReadOnly = false;
    bool mPipelined = false;

    Port* mAddrPort = nullptr;
    Port* mWriteEnPort = nullptr;
    Port* mDataPort = nullptr;
    Wire* mDataWire = nullptr;
    Port* mBusAddress = nullptr;
    Port* mBusWriteData = nullptr;
    Port* mBusWrite = nullptr;
    Port* mBusRead = nullptr;
    Wire* mBusReadData = nullptr;
    Wire* mBusReadDataValid = nullptr;

    // The types at the block's boundary, read before it changes.
    std::map<const void*, PureValueRef> mTypesOf;

    // Both are null until one of the two decode methods sets them, and buildMemory reads them
    // afterwards.
    Wire* mMemAddress = nullptr;
    Wire* mWriteEnable = nullptr;
};

SharedMemDecomposeHandlerImpl::SharedMemDecomposeHandlerImpl(Block& block, GlobalTypePass& types,
                                                             const RefChain& refChain)
    : mBlock(block),
      mModel(block.getModel()),
      mCtx(block.getContext()),
      mTypes(types),
      mRefChain(refChain),
      mInterfaceName(valueAs<StringValue>(block[A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(mCtx)])) {
    // Stands in the body so that every member already has its starting value. As the initializer
    // of mUsable it would fill members declared further down, whose own initializers would then
    // overwrite the results.
    mUsable = gather();
}

void SharedMemDecomposeHandlerImpl::reportInput(const PureValueRef& key) const {
    log::error("SHARED_MEM_UNCONNECTED_INPUT",
               log::makeLogParams("block", mBlock.value()) % log::makeLogParams("port", key));
}

void SharedMemDecomposeHandlerImpl::reportOutput(const PureValueRef& name) const {
    log::error("SHARED_MEM_MISSING_OUTPUT",
               log::makeLogParams("block", mBlock.value()) % log::makeLogParams("wire", name));
}

bool SharedMemDecomposeHandlerImpl::gather() {
    const ValueRefBase<NumberValue> busWidth = valueAs<NumberValue>(mModel[A_SYNTH_BUS_DATA_WIDTH.get(mCtx)]);
    mBusDataWidth = busWidth.valid() ? busWidth->toInt() : 0;
    if (mBusDataWidth <= 0) {
        // The number of bus words per memory word divides by it.
        log::error("SHARED_MEM_INVALID_BUS_DATA_WIDTH",
                   log::makeLogParams("block", mBlock.value()) %
                       log::makeLogParams("width", mModel.getParam(A_SYNTH_BUS_DATA_WIDTH.get(mCtx))));
        return false;
    }
    // The map is held against the size as given, before the initial data
    // may supply one.
    const ValueRefBase<NumberValue> size = valueAs<NumberValue>(mBlock[A_SHARED_MEM_SIZE.get(mCtx)]);
    // A missing size counts as 0, which gatherInitialData takes as a request to use the data's
    // length. A non-empty address map therefore needs an explicit size, since it is compared with
    // this value.
    mSize = size.valid() ? size->toInt() : 0;
    // The first step that fails has already reported its reason, and the later ones do not run.
    if (!gatherLayout() || !gatherInitialData() || !gatherConnections()) return false;

    const NumTypeSpec wordType(mBlock.getParam(A_SHARED_MEM_OUTPUT_TYPE.get(mCtx)), mCtx);
    mWordWidth = wordType.isFixed() ? wordType.fixedBits() : wordType.floatBits();
    mBigEndian = mModel.getParam(A_SYNTH_BUS_ENDIAN_MODE.get(mCtx)) == A_SYNTH_BUS_ENDIAN_BIG;
    // Division rounded up. On a 32-bit bus an 18-bit word gives 49 / 32 = 1, a 40-bit word 71 / 32
    // = 2 and a 72-bit word 103 / 32 = 3, which is refused below.
    mRatio = (mBusDataWidth + mWordWidth - 1) / mBusDataWidth;
    const int ratio = mRatio;
    if (!(ratio == 1 || ratio == 2)) {
        fsdkAssertHandler("ratio == 1 || ratio == 2", __FILE__, static_cast<unsigned>(__LINE__),
                          "fsdk::SharedMemDecomposeHandlerImpl::decompose",
                          "The systems' data width (as set in the Control block) must not be less than half the "
                          "width of the widest register or shared memory.");
        return false;
    }

    // Recorded by object address while the block is still wired as the design left it. The pins
    // and the memory take their types from this record, because the replacement moves consumers
    // and would change what a later query sees.
    for (const Port& port : mBlock.ports()) mTypesOf[&port] = mTypes.getType(port, mRefChain);
    for (const Wire& wire : mBlock) mTypesOf[&wire] = mTypes.getType(wire, mRefChain);
    return true;
}

// N from "sharedMemSize", else the initial data's length.
bool SharedMemDecomposeHandlerImpl::gatherInitialData() {
    const ValueRefBase<TupleValue> data = valueAs<TupleValue>(mBlock[A_SHARED_MEM_INITIAL_DATA.get(mCtx)]);
    mHasInitialData = data.valid();
    // An explicit size takes precedence over the data: with size 4 and six values, only the first
    // four are used. The length is capped before the cast so that it fits an int.
    if (mSize == 0 && mHasInitialData) mSize = static_cast<int>(std::min<std::size_t>(data->size(), INT_MAX));
    if (mSize <= 0) {
        log::error("SHARED_MEM_INVALID_SIZE",
                   log::makeLogParams("block", mBlock.value()) %
                       log::makeLogParams("size", mBlock.getParam(A_SHARED_MEM_SIZE.get(mCtx))));
        return false;
    }
    // With no data the value list stays empty, and buildMemory leaves the memory's contents
    // parameter unset.
    if (!mHasInitialData) return true;
    for (int i = 0; i < mSize; ++i) {
        mInitialValues.push_back(valueAs<NumberValue>(data->maybeAt(static_cast<std::size_t>(i))));
        if (mInitialValues.back().valid()) continue;
        // Every word needs its initial value.
        log::error("SHARED_MEM_INVALID_INITIAL_DATA", log::makeLogParams("block", mBlock.value()) %
                                                          log::makeLogParams("index", i) %
                                                          log::makeLogParams("size", mSize));
        return false;
    }
    return true;
}

// One bus address per word from the map, else the words follow each other
// from "busBaseAddr".
bool SharedMemDecomposeHandlerImpl::gatherLayout() {
    const ValueRefBase<TupleValue> map = valueAs<TupleValue>(mBlock[A_SHARED_MEM_ADDR_MAP.get(mCtx)]);
    if (!map.valid()) {
        const ValueRefBase<NumberValue> base = valueAs<NumberValue>(mBlock[A_BUS_BASE_ADDR.get(mCtx)]);
        // A block without a base address is placed at bus address 0.
        mBaseAddresses.push_back(base.valid() ? base->toInt() : 0);
        mLowestBase = mBaseAddresses[0];
        return true;
    }
    // The map must name exactly one address per word. A negative size also fails here, as the cast
    // turns it into a very large number.
    if (map->size() != static_cast<std::size_t>(mSize)) {
        log::error("SHARED_MEM_INVALID_ADDR_MAP", log::makeLogParams("block", mBlock.value()) %
                                                      log::makeLogParams("mapLength", map->size()) %
                                                      log::makeLogParams("size", mSize));
        return false;
    }
    // Makes decompose() choose the lookup table instead of the offset arithmetic.
    mUsesBaseAddress = false;
    for (const ValueRefBase<Value>& entry : *map.get_ptr()) {
        const ValueRefBase<NumberValue> address = valueAs<NumberValue>(entry);
        mBaseAddresses.push_back(address.valid() ? address->toInt() : 0);
        mLowestBase = std::min(mLowestBase, mBaseAddresses.back());
    }
    return true;
}

bool SharedMemDecomposeHandlerImpl::gatherConnections() {
    mAccess = internal::busAccessOf(mBlock);
    // True only for the pure read mode, whereas mAccess.read tells whether the bus may read at
    // all. This flag decides which port of the memory serves the bus.
    mReadOnly = mBlock.getParam(A_BUS_ACCESS_MODE.get(mCtx)) == A_BUS_ACCESS_READ;
    mPipelined = internal::isTrueParam(mBlock, A_BUS_USE_PIPELINED_READS);

    // A signal that is not connected comes back as a null pointer; the tables below decide which
    // of these may stay null.
    mAddrPort = mBlock.getPort(A_SHARED_MEM_PORT_ADDR.get(mCtx));
    mWriteEnPort = mBlock.getPort(A_SHARED_MEM_PORT_WRITE_ENABLE.get(mCtx));
    mDataPort = mBlock.getPort(A_SHARED_MEM_PORT_DATA.get(mCtx));
    mDataWire = mBlock.getWire(A_SHARED_MEM_WIRE_DATA.get(mCtx));
    mBusAddress = mBlock.getPort(key(A_CORRIDOR_MM_ADDRESS));
    mBusWriteData = mBlock.getPort(key(A_CORRIDOR_MM_WRITEDATA));
    mBusWrite = mBlock.getPort(key(A_CORRIDOR_MM_WRITE));
    mBusRead = mBlock.getPort(key(A_CORRIDOR_MM_READ));
    mBusReadData = mBlock.getWire(key(A_CORRIDOR_MM_READDATA));
    mBusReadDataValid = mBlock.getWire(key(A_CORRIDOR_MM_READDATAVALID));

    // Every input and output the replacement takes a feed from or moves
    // consumers off.
    const std::vector<std::pair<bool, PureValueRef>> inputs = {
        {mAddrPort != nullptr, A_SHARED_MEM_PORT_ADDR.get(mCtx)},
        {mBusAddress != nullptr, key(A_CORRIDOR_MM_ADDRESS)},
        {!mWriteEnPort || mDataPort, A_SHARED_MEM_PORT_DATA.get(mCtx)},
        {!mAccess.write || mBusWriteData, key(A_CORRIDOR_MM_WRITEDATA)},
        {!mAccess.write || mBusWrite, key(A_CORRIDOR_MM_WRITE)},
        {!mAccess.read || !mPipelined || mBusRead, key(A_CORRIDOR_MM_READ)},
    };
    // Each flag reads as "not needed, or present". The data input matters only if there is a write
    // enable, and the read strobe only if the bus reads with pipelining. The first gap is reported
    // and ends the check.
    for (const auto& input : inputs)
        if (!input.first) return reportInput(input.second), false;
    // The data wire is required in every mode because buildMemory replaces it without a test, and
    // answerReads does the same with read-data-valid when the bus reads. The bus's read data may
    // be absent except in pure read mode, where it too is replaced untested.
    const std::vector<std::pair<bool, PureValueRef>> outputs = {
        {mDataWire != nullptr, A_SHARED_MEM_WIRE_DATA.get(mCtx)},
        {!mAccess.read || mBusReadDataValid, key(A_CORRIDOR_MM_READDATAVALID)},
        {!mReadOnly || mBusReadData, key(A_CORRIDOR_MM_READDATA)},
    };
    for (const auto& output : outputs)
        if (!output.first) return reportOutput(output.second), false;
    return true;
}

PureValueRef SharedMemDecomposeHandlerImpl::name(const char* part) const {
    // Pairs the block's own name with the part, so the pieces of two differently named memories in
    // one model get different names.
    return PureTupleValue::get(mBlock.getName(), StringValue::get(part, mCtx), mCtx);
}

Block& SharedMemDecomposeHandlerImpl::createBlock(const char* part, const StaticString& blockType) {
    Block* block = Block::create(mModel, name(part));
    block->setParam(A_BLOCK_TYPE.get(mCtx), blockType.get(mCtx));
    return *block;
}

// A constant, typed as the unsigned type one bit wider than the value when
// asked.
Block& SharedMemDecomposeHandlerImpl::constant(const char* part, int value, bool typed) {
    // Without the typed flag no type parameter is set on the constant.
    Block& block = createBlock(part, A_CONST_BLOCK);
    block.setParam(A_CONST_VALUE.get(mCtx), NumberValue::get(value, mCtx));
    if (typed) {
        const int bits = static_cast<int>(simulation::bitsForValue(static_cast<SINT>(value))) + 1;
        block.setParam(A_CONST_TYPE.get(mCtx), internal::unsignedType(bits));
    }
    return block;
}

// The operands go to inputs 0 and 1 in the order given, which matters for subtraction and the
// comparisons: a is the left side, so "addrOffset" is the address minus the base.
Block& SharedMemDecomposeHandlerImpl::binary(const char* part, const StaticString& blockType, Wire& a, Wire& b) {
    Block& block = createBlock(part, blockType);
    block.setParam(NumberValue::get(0, mCtx), a);
    block.setParam(NumberValue::get(1, mCtx), b);
    return block;
}

PureValueRef SharedMemDecomposeHandlerImpl::typeOf(const Port* port) const {
    // The key is the object's address, so a port that was not recorded, or a null one, yields an
    // empty type instead of an error.
    const auto it = mTypesOf.find(port);
    return it == mTypesOf.end() ? PureValueRef() : it->second;
}

PureValueRef SharedMemDecomposeHandlerImpl::typeOf(const Wire* wire) const {
    const auto it = mTypesOf.find(wire);
    return it == mTypesOf.end() ? PureValueRef() : it->second;
}

// Has to run before any wire is replaced, since the pins must already be among a wire's consumers
// when these move to the new source.
void SharedMemDecomposeHandlerImpl::addTypePins() {
    const PureValueRef in0 = NumberValue::get(0, mCtx);
    const auto pin = [&](const PureValueRef& key, const PureValueRef& type, Wire& feed) {
        Block* block = Block::create(mModel, "type_" + key->toString());
        block->setParam(A_BLOCK_TYPE.get(mCtx), A_TYPE_PIN_BLOCK.get(mCtx));
        block->setParam(A_TYPE_PIN_TYPE.get(mCtx), type);
        block->setParam(in0, feed);
    };
    // A port's pin hangs on the wire that feeds the port, outside the block, and so stays
    // connected after the block is deleted.
    for (Port& port : mBlock.ports()) pin(port.getName(), typeOf(&port), port.getWire());
    // A wire's pin moves with the wire's consumers.
    for (Wire& wire : mBlock) pin(wire.getName(), typeOf(&wire), wire);
}

void SharedMemDecomposeHandlerImpl::answerReads(Wire& inRange) {
    // Without bus reads the valid wire may be null, so nothing below may touch it.
    if (!mAccess.read) return;
    Wire* valid = &inRange;
    // gatherConnections has made sure that the read strobe exists when reads are pipelined.
    // Without pipelining, valid follows the address alone.
    if (mPipelined) valid = &out(binary("reAnd", A_AND_BLOCK, inRange, mBusRead->getWire()));
    mBusReadDataValid->replace(*valid);
}

// Turns a bus address into an offset from the base and tests it against both ends of the range.
// With base 16 and eight words no wider than the bus, address 19 gives offset 3 and memory address
// 3, while 15 fails the first comparison and 24 the second.
void SharedMemDecomposeHandlerImpl::decodeContiguous() {
    Block& base = constant("baseAddr", mLowestBase, true);
    Block& offset = binary("addrOffset", A_SUB_BLOCK, mBusAddress->getWire(), out(base));
    Wire& offsetOut = out(offset);
    // Serves twice: as the lower bound of the range test and as the constant-off write enable when
    // the bus may not write.
    Block& gnd = constant("gnd", 0, false);
    Wire& gndOut = out(gnd);
    Block& atLeastZero = binary("cmpGE0", A_CMP_GE_BLOCK, offsetOut, gndOut);
    const bool wide = mBusDataWidth < mWordWidth;
    // The length counts bus words. Eight memory words of two bus words each take up 16 addresses,
    // so base 16 covers 16 to 31.
    Block& length = constant("mapLen", wide ? 2 * mSize : mSize, true);
    Block& belowLength = binary("cmpLtLen", A_CMP_LT_BLOCK, offsetOut, out(length));
    Wire& inRange = out(binary("addrGE0AndLtLen", A_AND_BLOCK, out(atLeastZero), out(belowLength)));

    // The write strobe passes only for addresses in range, so a write meant for another block on
    // the bus does not change this memory.
    mWriteEnable = mAccess.write ? &out(binary("weAnd", A_AND_BLOCK, inRange, mBusWrite->getWire())) : &gndOut;
    answerReads(inRange);
    // The two bus words of a memory word are its halves, low half first;
    // on a big-endian bus the lower address holds the upper half.
    if (wide && mBigEndian) {
        // Flipping the lowest bit swaps the two halves within a pair and leaves the word alone:
        // offsets 6 and 7, both in word 3, become 7 and 6.
        Block& one = constant("one", 1, false);
        mMemAddress = &out(binary("flipXor", A_XOR_BLOCK, offsetOut, out(one)));
    } else {
        mMemAddress = &offsetOut;
    }
}

// Builds a table from bus address to memory address, so words may lie anywhere on the bus. It
// provides the same results as decodeContiguous: the memory address, the write enable and the
// in-range signal for reads.
void SharedMemDecomposeHandlerImpl::decodeAddressMap() {
    const bool wide = mBusDataWidth < mWordWidth;
    std::vector<PureValueRef> addresses;
    std::vector<PureValueRef> words;
    const auto entry = [&](long long address, long long word) {
        addresses.push_back(NumberValue::fromInt64(address, 0, mCtx));
        words.push_back(NumberValue::fromInt64(word, 0, mCtx));
    };
    for (std::size_t j = 0; j < mBaseAddresses.size(); ++j) {
        // Widened before the arithmetic, so that a + 1 cannot overflow an int. The position j in
        // the map is the index of the memory word.
        const long long a = mBaseAddresses[j];
        const long long w = static_cast<long long>(j);
        if (!wide) {
            entry(a, w);
        } else {
            // The lower bus address of a word reaches its upper half on a
            // bus of either endianness.
            entry(a + 1, 2 * w);
            // For word 2 at bus address 40, address 41 leads to narrow word 4, the lower half, and
            // address 40 to narrow word 5, the upper half.
            entry(a, 2 * w + 1);
        }
    }
    Block& lookup = createBlock("lookup", A_LUT_BLOCK);
    // The two lists run in parallel: the address at one position belongs to the memory word at the
    // same position of the data list.
    lookup.setParam(A_LUT_ADDRESSES.get(mCtx), PureTupleValue::get(addresses, mCtx));
    lookup.setParam(A_LUT_DATA.get(mCtx), PureTupleValue::get(words, mCtx));
    lookup.setParam(A_LUT_PORT_ADDR.get(mCtx), mBusAddress->getWire());
    // The strobe gates the enabled hit, which becomes the write enable. When the bus may not
    // write, a constant 0 takes its place and the enabled hit stays off.
    lookup.setParam(A_LUT_PORT_HIT_EN.get(mCtx), mAccess.write ? mBusWrite->getWire() : out(constant("gnd", 0, false)));
    mMemAddress = &out(lookup);
    mWriteEnable = Wire::create(lookup, A_LUT_WIRE_EN_HIT.get(mCtx));
    // Reads use the hit that does not depend on the write strobe; the gated one would signal valid
    // data only during writes.
    answerReads(*Wire::create(lookup, A_LUT_WIRE_PURE_HIT.get(mCtx)));
}

simulation::MPZ SharedMemDecomposeHandlerImpl::getInitValueMPZ(const ValueRefBase<NumberValue>& value, bool isFloat,
                                                               std::int32_t width, std::int32_t fracBits) {
    simulation::MPZ image;
    if (!isFloat) {
        // A fixed-point value is scaled by its fraction bits: 1.5 with four of them becomes 24.
        // The image keeps its sign, so a negative value gives a negative integer.
        value->toScaledMPZ(image, fracBits);
        return image;
    }
    const double number = value->toDouble();
    if (width == 32) {
        // The value is first rounded to single precision and its bits are then copied unchanged;
        // 1.0 gives the integer 1065353216.
        const float single = static_cast<float>(number);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &single, sizeof bits);
        mpz_set_ui(image, bits);
        return image;
    }
    // Floating-point words of 32 and 64 bits are handled; another width trips the assertion and
    // returns the image without a value set.
    if (!FSDK_ASSERT(width == 64)) return image;
    std::int64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    // The bits pass as a signed 64-bit number, so a negative double gives a negative image. The
    // floor divisions in initialContents still cut it into the right halves.
    simulation::sintToMPZ(image, bits);
    return image;
}

// One entry per word of port 2: the bus side when the bus only reads, whose
// words are then the halves of the memory words when R = 2.
PureValueRef SharedMemDecomposeHandlerImpl::initialContents() const {
    const NumTypeSpec type(typeOf(mDataWire), mCtx);
    const int width = type.isFloat() ? type.floatBits() : type.fixedBits();
    const int fracBits = type.fracBits();
    // When the bus can write, port 2 is the datapath side and holds whole words, so the values
    // stay in one piece even if R = 2.
    const bool split = mReadOnly && mRatio == 2;
    std::vector<ValueRefBase<Value>> entries;
    simulation::MPZ half;
    for (const ValueRefBase<NumberValue>& value : mInitialValues) {
        const simulation::MPZ image = getInitValueMPZ(value, type.isFloat(), width, fracBits);
        if (!split) {
            entries.push_back(NumberValue::fromMPZ(image, fracBits, mCtx));
            continue;
        }
        // The two's complement halves of the image, low half first; exact
        // for words of any width.
        mpz_fdiv_r_2exp(half, image, static_cast<mp_bitcnt_t>(mBusDataWidth));
        entries.push_back(NumberValue::fromMPZ(half, fracBits, mCtx));
        mpz_fdiv_q_2exp(half, image, static_cast<mp_bitcnt_t>(mBusDataWidth));
        // The shifted value of a negative image is still negative, -1 for the image -2. This
        // second reduction turns it into the bit pattern 4294967295.
        mpz_fdiv_r_2exp(half, half, static_cast<mp_bitcnt_t>(mBusDataWidth));
        entries.push_back(NumberValue::fromMPZ(half, fracBits, mCtx));
    }
    return TupleValue::get(entries, mCtx);
}

// Needs the address and write enable from one of the decode methods. In pure read mode port 1
// serves the datapath and port 2 the bus; in the other modes it is the reverse.
void SharedMemDecomposeHandlerImpl::buildMemory() {
    Block& mem = createBlock("mem", A_DUAL_MEM_BLOCK);
    // The write depth counts the words of port 1 and the read depth those of port 2. With eight
    // words and R = 2, pure read mode gives 8 and 16, the other modes 16 and 8.
    const int writeDepth = mReadOnly ? mSize : mRatio * mSize;
    const int readDepth = mReadOnly ? mRatio * mSize : mSize;
    // The number of entries matches the read depth in each mode: split values give two per word,
    // whole values one.
    if (mHasInitialData) mem.setParam(A_DUAL_MEM_DATA.get(mCtx), initialContents());
    const auto feed = [&](const StaticString& key, Port* port) {
        // An unconnected port leaves its parameter unset, as when the datapath has no write
        // enable.
        if (port) mem.setParam(key.get(mCtx), port->getWire());
    };
    const PureValueRef dataType = typeOf(mDataWire);
    if (mReadOnly) {
        feed(A_DUAL_MEM_PORT_ADDR1, mAddrPort);
        feed(A_DUAL_MEM_PORT_WRITE1_EN, mWriteEnPort);
        feed(A_DUAL_MEM_PORT_DATA1, mDataPort);
        mDataWire->replace(*Wire::create(mem, A_DUAL_MEM_WIRE_DATA1.get(mCtx)));
        mem.setParam(A_DUAL_MEM_TYPE_DATA1.get(mCtx), dataType);
        // The bus side gets an address but no write enable or data, since the bus cannot write in
        // this mode.
        mem.setParam(A_DUAL_MEM_PORT_ADDR2.get(mCtx), *mMemAddress);
        mem.setParam(A_DUAL_MEM_TYPE_DATA2.get(mCtx), typeOf(mBusReadData));
        mBusReadData->replace(*Wire::create(mem, A_DUAL_MEM_WIRE_DATA2.get(mCtx)));
    } else {
        mem.setParam(A_DUAL_MEM_PORT_ADDR1.get(mCtx), *mMemAddress);
        mem.setParam(A_DUAL_MEM_PORT_WRITE1_EN.get(mCtx), *mWriteEnable);
        if (mAccess.write) feed(A_DUAL_MEM_PORT_DATA1, mBusWriteData);
        Wire& busData = *Wire::create(mem, A_DUAL_MEM_WIRE_DATA1.get(mCtx));
        // A block that the bus writes but does not read may lack this wire, which
        // gatherConnections accepts in this mode.
        if (mBusReadData) {
            // A preliminary choice for the bus side: if the word is narrower than the bus, the
            // type is replaced further down, so that step must stay after this one.
            mem.setParam(A_DUAL_MEM_TYPE_DATA1.get(mCtx), typeOf(mBusReadData));
            mBusReadData->replace(busData);
        }
        // The enable and the data are connected together; gatherConnections has refused a write
        // enable that comes without data.
        if (mWriteEnPort) {
            feed(A_DUAL_MEM_PORT_WRITE2_EN, mWriteEnPort);
            feed(A_DUAL_MEM_PORT_DATA2, mDataPort);
        }
        feed(A_DUAL_MEM_PORT_ADDR2, mAddrPort);
        mem.setParam(A_DUAL_MEM_TYPE_DATA2.get(mCtx), dataType);
        mDataWire->replace(*Wire::create(mem, A_DUAL_MEM_WIRE_DATA2.get(mCtx)));
    }
    // A memory narrower than the bus shows its own type on the bus side.
    if (mWordWidth < mBusDataWidth)
        mem.setParam((mReadOnly ? A_DUAL_MEM_TYPE_DATA2 : A_DUAL_MEM_TYPE_DATA1).get(mCtx), dataType);
    // The depths differ only when R = 2. On a 32-bit bus the side with fewer words is then 64 bits
    // wide and the other 32, even for 40-bit words. Both sides thus describe the same storage: 8
    // words of 64 bits equal 16 of 32.
    if (writeDepth != readDepth) {
        const bool narrowWrites = writeDepth < readDepth;
        mem.setParam(A_DUAL_MEM_PHYSICAL_WIDTH1.get(mCtx),
                     NumberValue::get(narrowWrites ? 2 * mBusDataWidth : mBusDataWidth, mCtx));
        mem.setParam(A_DUAL_MEM_PHYSICAL_WIDTH2.get(mCtx),
                     NumberValue::get(narrowWrites ? mBusDataWidth : 2 * mBusDataWidth, mCtx));
    }
    mem.setParam(A_DUAL_MEM_WRITE_DEPTH.get(mCtx), NumberValue::get(writeDepth, mCtx));
    mem.setParam(A_DUAL_MEM_READ_DEPTH.get(mCtx), NumberValue::get(readDepth, mCtx));
}

void SharedMemDecomposeHandlerImpl::decompose() {
    // The order matters: the pins go on while the old wires are in place, decoding then supplies
    // the address and write enable, and the memory comes last because it uses both.
    addTypePins();
    if (mUsesBaseAddress)
        decodeContiguous();
    else
        decodeAddressMap();
    buildMemory();
}

void SharedMemDecomposeHandler::decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const {
    SharedMemDecomposeHandlerImpl impl(block, types, refChain);
    // The block remains in the model as it was, and the reason has already been reported.
    if (!impl.usable()) return;
    impl.decompose();
    // Only after the replacement has taken over all feeds and consumers. The pointers into the
    // block that impl still holds are not followed again.
    delete &block;
}

}  // namespace fsdk
