/*
 * Simulates a memory with several read and write interfaces, one step per call of latchAndAdvance.
 * That function converts the raw inputs, lets pending bursts supply addresses, and hands one
 * request per interface to setWriteRequest or queueRead; advance then stores due writes and serves
 * reads. Failures do not throw but set a flag that is never cleared, so after the first one
 * latchAndAdvance no longer moves the memory on. Accepted addresses are kept relative to the
 * offset, in words for the double form and in bytes for the byte form.
 */
#include "OffchipMem.h"

#include <algorithm>
#include <cmath>

namespace {

// An address or count input as a whole number, truncated toward zero. NaN
// and values beyond any memory become the most negative number, which every
// check refuses.
std::int64_t wholeNumber(double value)
{
    // Truncation happens before any check, so -0.5 counts as address 0. The negated comparison
    // sends NaN to the refused value as well, and the limit keeps the cast to 64 bits defined.
    double const t = std::trunc(value);
    if (!(std::fabs(t) < 4.6e18))
        return INT64_MIN;
    return static_cast<std::int64_t>(t);
}

} // namespace

void BurstQueue::append(std::int64_t first, std::int64_t count, std::int64_t step)
{
    // Dropping empty bursts means every stored run has at least one address left, which front and
    // pop rely on.
    if (count > 0)
        mRuns.push_back({first, count, step});
}

// The queue must not be empty. A run from 100 with count 3 and step 8 yields 100, 108 and 116, and
// the third pop removes it.
void BurstQueue::pop()
{
    Run& run = mRuns.front();
    run.next += run.step;
    if (--run.remaining == 0)
        mRuns.pop_front();
}

// The double form uses 1 byte per word so that the same address arithmetic counts words. The queue
// capacity is one above the latency: the resting entries plus the one request pushed before each
// memory step.
sOffchipMem::sOffchipMem(std::uint32_t numWrite, std::uint32_t numRead, std::uint32_t dataWidth,
                         std::uint32_t waitStates, std::uint32_t latency, std::uint32_t size, std::uint32_t offset)
    : mWriteRequests(numWrite),
      mReadQueues(numRead),
      mReadResults(numRead),
      mBusy(numWrite, false),
      mNumWrite(numWrite),
      mNumRead(numRead),
      mBytesPerWord(dataWidth > 32 ? dataWidth / 8 : 1),
      mQueueCapacity(latency + 1),
      mOffset(offset),
      mSize(size),
      mWide(dataWidth > 32),
      mWaitStates(static_cast<std::int32_t>(waitStates))
{
    // The size is widened before multiplying, because size times 16 bytes can exceed 32 bits.
    if (mWide)
        mBytes.assign(static_cast<std::size_t>(size) * mBytesPerWord, 0);
    else
        mWords.assign(size, 0.0);
    for (WriteRequest& w : mWriteRequests)
        w.bytes.assign(mWide ? mBytesPerWord : 0, 0);
    for (DataWord& d : mReadResults)
        d.bytes.assign(mWide ? mBytesPerWord : 0, 0);
    // The invalid entries create the delay. With latency 2, a read queued at step s stands behind
    // two of them and is served in the memory step of s + 2.
    for (auto& queue : mReadQueues)
        queue.assign(latency, ReadRequest{0, false});
}

sOffchipMem::~sOffchipMem() = default;

void sOffchipMem::fail(char const* message)
{
    // A later failure replaces the message, so the last one raised is the one reported.
    mMessage = message;
    mErrorFlag = true;
}

bool sOffchipMem::checkAddress(std::int64_t address)
{
    // Both limits are inclusive starts of words. For 64-bit words, offset 4 and size 8, addresses
    // 32 to 88 pass; the word at 88 lies at relative bytes 56 to 63, the end of the 64-byte store.
    std::int64_t const b = mBytesPerWord;
    if (address < mOffset * b) {
        fail("Address data must be greater than the offset parameter ");
        return false;
    }
    if (address > b * (mOffset + mSize - 1)) {
        fail("Address data must be less than the offset + size ");
        return false;
    }
    return true;
}

bool sOffchipMem::setWriteRequest(double data, unsigned char const* bytes, std::int64_t address, bool enable,
                                  std::uint32_t w)
{
    WriteRequest& request = mWriteRequests.at(w);
    if (request.write)
        return false; // still waiting out the wait states of the last one
    // The data is copied before the address is checked. That does no harm on a refusal, since the
    // write flag is still false and nothing gets stored. In the byte form the pointer must cover a
    // whole word even when the write is disabled.
    if (mWide)
        std::copy(bytes, bytes + mBytesPerWord, request.bytes.begin());
    else
        request.data = data;
    if (enable && !checkAddress(address))
        return false;
    // A disabled request is accepted with an unchecked address, which is never used because its
    // write flag is false.
    request.address = address - mOffset * mBytesPerWord;
    request.write = enable;
    request.waitCount = mWaitStates;
    return true;
}

void sOffchipMem::queueRead(std::int64_t address, bool valid, std::uint32_t r)
{
    // Disabled reads are queued too, unchecked, because every step must add one entry to balance
    // the one that serveRead removes.
    if (valid && !checkAddress(address))
        return;
    std::deque<ReadRequest>& queue = mReadQueues.at(r);
    if (queue.size() >= mQueueCapacity) {
        fail("Read queue full - maximum latency exceeded ");
        return;
    }
    queue.push_back({address - mOffset * mBytesPerWord, valid});
}

// Writes are handled before reads, so a read served in this step already sees a word stored in it.
void sOffchipMem::advance()
{
    for (std::uint32_t w = 0; w < mNumWrite; ++w) {
        WriteRequest& request = mWriteRequests[w];
        // The flag is taken before the count drops. With 2 wait states, a write accepted at step s
        // leaves the flag set after steps s and s + 1, and at s + 2 it is stored and the flag is
        // clear. With none, the flag is never set.
        mBusy[w] = request.write && request.waitCount > 0;
        if (!request.write)
            continue;
        if (request.waitCount > 0) {
            --request.waitCount;
            continue;
        }
        request.write = false;
        if (!mWide) {
            if (request.address >= 0 && request.address < mSize)
                mWords[request.address] = request.data;
            else
                fail("Out of range error during write to double");
            continue;
        }
        for (std::uint32_t j = 0; j < mBytesPerWord; ++j) {
            std::int64_t const at = request.address + j;
            if (at >= 0 && at < static_cast<std::int64_t>(mBytes.size()))
                mBytes[at] = request.bytes[j];
            else
                fail("Out of range error during write to char");
        }
    }
    for (std::uint32_t r = 0; r < mNumRead; ++r)
        serveRead(r);
}

void sOffchipMem::serveRead(std::uint32_t r)
{
    std::deque<ReadRequest>& queue = mReadQueues[r];
    DataWord& result = mReadResults[r];
    result.thirdFlag = false;
    // An empty queue leaves the previous word and valid flag in place.
    if (queue.empty())
        return;
    ReadRequest const request = queue.front();
    queue.pop_front();
    // An invalid entry shows a zero word rather than the last one read.
    if (!request.valid) {
        result.data = 0.0;
        std::fill(result.bytes.begin(), result.bytes.end(), 0);
        result.valid = false;
        return;
    }
    if (!mWide) {
        if (request.address >= 0 && request.address < mSize)
            result.data = mWords[request.address];
        else
            fail("Out of range error during read from double");
    } else {
        for (std::uint32_t i = 0; i < mBytesPerWord; ++i) {
            std::int64_t const at = request.address + i;
            if (at >= 0 && at < static_cast<std::int64_t>(mBytes.size()))
                result.bytes[i] = mBytes[at];
            else
                fail("Out of range error during read from char");
        }
    }
    result.valid = true;
}

// The input and burst vectors need one element for each interface of the memory; a shorter one
// makes at() throw.
void latchAndAdvance(sOffchipMem& memory, std::vector<BurstQueue>& readBursts, std::vector<BurstQueue>& writeBursts,
                     std::vector<WriteInputs> const& writes, std::vector<ReadInputs> const& reads)
{
    std::int64_t const step = memory.bytesPerWord();
    for (std::uint32_t w = 0; w < memory.numWrite(); ++w) {
        WriteInputs const& in = writes.at(w);
        std::int64_t const address = wholeNumber(in.address), count = wholeNumber(in.burst);
        bool const enable = in.enable != 0.0;
        BurstQueue& bursts = writeBursts.at(w);
        // A write burst starts only when none is pending, so a count given during a burst is
        // ignored. A negative count raises the error but latching goes on; the memory step is what
        // gets skipped.
        if (count < 0)
            memory.fail("Burst count cannot be less than 0 ");
        else if (count != 0 && bursts.empty() && enable)
            bursts.append(address, count, step);
        // While a burst lasts, its addresses replace the address input; one
        // is used up by each enabled write the interface accepts.
        if (!bursts.empty()) {
            // The enable is tested again because a disabled request is also reported as accepted.
            // A burst of 3 from word 10 thus writes 10, 11 and 12 on three accepted enabled steps
            // and holds its address on the others.
            if (memory.setWriteRequest(in.data, in.bytes, bursts.front(), enable, w) && enable)
                bursts.pop();
        } else {
            memory.setWriteRequest(in.data, in.bytes, address, enable, w);
        }
    }
    for (std::uint32_t r = 0; r < memory.numRead(); ++r) {
        ReadInputs const& in = reads.at(r);
        std::int64_t const address = wholeNumber(in.address), count = wholeNumber(in.burst);
        bool const enable = in.enable != 0.0;
        BurstQueue& bursts = readBursts.at(r);
        if (count < 0)
            memory.fail("Burst count cannot be less than 0 ");
        else if (count != 0 && enable)
            bursts.append(address, count, step); // behind any burst still pending
        // A pending burst issues one read per step, whatever the enable says.
        if (!bursts.empty()) {
            // Unlike the write side, the address is used up whether or not the memory accepts it.
            memory.queueRead(bursts.front(), true, r);
            bursts.pop();
        } else {
            memory.queueRead(address, enable, r);
        }
    }
    if (!memory.errorFlag())
        memory.advance();
}
