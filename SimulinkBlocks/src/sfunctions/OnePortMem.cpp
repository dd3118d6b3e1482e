/*
 * Simulates a single-port memory as a two-stage pipeline inside step. Each call first checks the
 * new inputs, then completes the write and queues the read that the previous call latched, serves
 * the front of the read queue, and finally latches the new inputs. A failed check ends the call
 * before that last stage, so the earlier latches stay as they were. The error flag is only
 * recorded here and does not stop later calls.
 */
#include "OnePortMem.h"

#include <algorithm>
#include <cstring>

// Only one of the two stores is allocated, by word width. The latency must be at least 1, since
// step refuses a queue that already holds that many entries.
sOnePortMem::sOnePortMem(std::uint32_t dataWidth, std::uint32_t waitStates, std::uint32_t latency, std::uint32_t size,
                         std::uint32_t offset)
    : mWaitCount(static_cast<std::int32_t>(waitStates)),
      mBytesPerWord(dataWidth / 8),
      mLatency(latency),
      mOffset(offset),
      mSize(size),
      mWide(dataWidth > 32),
      mWaitStates(waitStates)
{
    if (mWide)
        mMemoryBytes.assign(static_cast<std::size_t>(size) * mBytesPerWord, 0);
    else
        mMemoryDoubles.assign(size, 0.0);
    mLatchedBytes.assign(mBytesPerWord, 0);
    mReadBytes.assign(mBytesPerWord, 0);
    // One filler fewer than the latency, because the latch itself costs a step. With latency 3, a
    // read sampled at step s is queued at s + 1 behind two fillers and served at s + 3.
    for (std::uint32_t k = 1; k < latency; ++k)
        mReadQueue.push_back({0, false});
}

sOnePortMem::~sOnePortMem() = default;

void sOnePortMem::fail(const char* message)
{
    mMessage = message;
    mErrorFlag = true;
}

// Addresses count words in both forms. On failure the output index is left untouched.
bool sOnePortMem::index(std::uint32_t address, std::uint32_t& index)
{
    if (address < mOffset) {
        fail("Address data must be greater than the offset parameter ");
        return false;
    }
    // The sum needs 64 bits: offset 4294967280 plus size 16 is 4294967296, which would wrap to 0
    // and refuse every address.
    if (static_cast<std::uint64_t>(address) >= static_cast<std::uint64_t>(mOffset) + mSize) {
        fail("Address data must be less than the offset + size ");
        return false;
    }
    index = address - mOffset;
    return true;
}

void sOnePortMem::step(double data, const unsigned char* bytes, std::uint32_t writeAddress, std::uint32_t readAddress,
                       bool readEnable, bool writeEnable)
{
    // The indices stay 0 for a disabled access; they are latched together with the enables, so
    // that 0 is never used.
    std::uint32_t writeIndex = 0, readIndex = 0;
    if (writeEnable && !index(writeAddress, writeIndex))
        return;
    if (readEnable) {
        if (!index(readAddress, readIndex))
            return;
        // Only two enabled accesses can clash; equal addresses with one enable off are fine.
        if (writeEnable && writeAddress == readAddress) {
            fail("Attempt to read and write simultaneously from/to same address ");
            return;
        }
    }
    mReadValid = false;

    // With write enable held, busy for the wait states, then clear for one step.
    if (!writeEnable) {
        // With 2 wait states and the enable held, the flag runs busy, busy, clear and repeats.
        // Dropping the enable clears the flag but keeps the count where it was. The flag is only
        // reported: the write is latched whatever it says.
        mBusy = false;
    } else if (mWaitCount == 0) {
        mWaitCount = static_cast<std::int32_t>(mWaitStates);
        mBusy = false;
    } else {
        mBusy = true;
        --mWaitCount;
    }

    // Between calls the queue holds one entry less than the latency, leaving room for the push
    // below.
    if (mReadQueue.size() >= mLatency) {
        fail("Read queue full - maximum latency exceeded ");
        return;
    }
    if (mLatchedReadEnable) {
        mReadQueue.push_back({mLatchedReadIndex, true});
    } else {
        // The output word is zeroed before the queue is served, so a valid read reaching the front
        // in this same step still overwrites it.
        mReadQueue.push_back({0, false});
        mReadData = 0.0;
        std::fill(mReadBytes.begin(), mReadBytes.end(), 0);
    }

    if (mLatchedWriteEnable) {
        if (!mWide) {
            if (mLatchedWriteIndex >= mSize) {
                fail("Out of range error during write to double");
                return;
            }
            mMemoryDoubles[mLatchedWriteIndex] = mLatchedData;
        } else {
            // Widened before multiplying so the byte position cannot wrap at 32 bits.
            const std::size_t first = static_cast<std::size_t>(mLatchedWriteIndex) * mBytesPerWord;
            for (std::uint32_t i = 0; i < mBytesPerWord; ++i) {
                if (first + i >= mMemoryBytes.size()) {
                    fail("Out of range error during write to char");
                    return;
                }
                mMemoryBytes[first + i] = mLatchedBytes[i];
            }
        }
    }

    if (!mReadQueue.empty()) {
        // Copied, because pop_front destroys the element. The word is fetched only now, so writes
        // stored while the request waited are visible to it.
        const ReadRequest request = mReadQueue.front();
        mReadQueue.pop_front();
        if (request.valid) {
            if (!mWide) {
                if (request.address >= mSize) {
                    fail("Out of range error during read from double");
                    return;
                }
                mReadData = mMemoryDoubles[request.address];
            } else {
                const std::size_t first = static_cast<std::size_t>(request.address) * mBytesPerWord;
                for (std::uint32_t i = 0; i < mBytesPerWord; ++i) {
                    if (first + i >= mMemoryBytes.size()) {
                        fail("Out of range error during read from char");
                        return;
                    }
                    mReadBytes[i] = mMemoryBytes[first + i];
                }
            }
            mReadValid = true;
        }
    }

    // Latching comes last; earlier, the new inputs would replace the previous step's before those
    // were carried out. In the byte form the pointer must cover a whole word on every call,
    // enabled or not.
    if (mWide)
        std::copy(bytes, bytes + mBytesPerWord, mLatchedBytes.begin());
    else
        mLatchedData = data;
    mLatchedWriteIndex = writeIndex;
    mLatchedReadIndex = readIndex;
    mLatchedReadEnable = readEnable;
    mLatchedWriteEnable = writeEnable;
}
