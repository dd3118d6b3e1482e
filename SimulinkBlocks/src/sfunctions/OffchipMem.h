// The memory behind the external RAM block: Size words from address Offset,
// up to five write and five read interfaces, bursts, a fixed read latency,
// and a busy flag per write interface while it waits out its wait states.
//
// One step, in the block's update: the latch takes each interface's inputs
// (and the next address of a pending burst), then the memory step stores
// the writes that are due and serves the front of every read queue. Every
// read queue holds Maximum Latency entries between steps, so a read sampled
// at step s shows on the outputs (computed before the latch) at step
// s + latency + 1.
//
// A write waits out its wait states: accepted by an idle interface at step
// s, it is stored in the memory step of step s + waitStates, and the
// interface is busy on the outputs of the steps in between, refusing new
// requests (a burst then keeps its address). With no wait states a write is
// stored in the memory step of its own step, before that step's reads are
// served.
//
// Words up to 32 bits are doubles (the double form). Wider words are B =
// width / 8 bytes (the byte form): the address inputs count bytes, so a
// burst steps by B and the accepted addresses are Offset * B to
// (Offset + Size - 1) * B; the store holds Size * B bytes, the word of
// address a at bytes a - Offset * B onwards.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The addresses of the bursts pending on one interface, in order.
class BurstQueue {
public:
    // count addresses from first, step apart.
    void append(std::int64_t first, std::int64_t count, std::int64_t step);
    bool empty() const { return mRuns.empty(); }
    std::int64_t front() const { return mRuns.front().next; }
    void pop();

private:
    // A burst is kept as its next address and the number left, not as a
    // list, so a long burst costs no memory.
    struct Run {
        std::int64_t next;
        std::int64_t remaining;
        std::int64_t step;
    };
    std::deque<Run> mRuns;
};

class sOffchipMem {
public:
    // What a read interface shows: the word, its valid flag and a flag kept false.
    struct DataWord {
        double data = 0.0;
        std::vector<unsigned char> bytes; // the byte form's word
        bool valid = false;
        bool thirdFlag = false;
    };

    sOffchipMem(std::uint32_t numWrite, std::uint32_t numRead, std::uint32_t dataWidth, std::uint32_t waitStates,
                std::uint32_t latency, std::uint32_t size, std::uint32_t offset);
    virtual ~sOffchipMem();

    // Latches write interface w's request (`bytes` holds the byte form's
    // word). False when the interface still holds a request it accepted
    // earlier, or when the enabled address is refused.
    bool setWriteRequest(double data, unsigned char const* bytes, std::int64_t address, bool enable, std::uint32_t w);
    void queueRead(std::int64_t address, bool valid, std::uint32_t r);
    // The memory step.
    void advance();
    // Raises an error of the latch; the error flag stays set.
    void fail(char const* message);

    bool busy(std::uint32_t w) const { return mBusy.at(w); }
    DataWord const& readResult(std::uint32_t r) const { return mReadResults.at(r); }
    bool errorFlag() const { return mErrorFlag; }
    std::string const& message() const { return mMessage; }
    std::uint32_t numWrite() const { return mNumWrite; }
    std::uint32_t numRead() const { return mNumRead; }
    std::uint32_t bytesPerWord() const { return mBytesPerWord; }
    bool wide() const { return mWide; }

private:
    struct WriteRequest {
        double data = 0.0;
        std::vector<unsigned char> bytes;
        std::int64_t address = 0; // less Offset * B
        bool write = false; // accepted and not yet stored
        std::int32_t waitCount = 0;
    };
    struct ReadRequest {
        std::int64_t address; // less Offset * B
        bool valid;
    };

    bool checkAddress(std::int64_t address);
    void serveRead(std::uint32_t r);

    std::vector<double> mWords; // the double form's memory
    std::vector<unsigned char> mBytes; // the byte form's memory
    std::vector<WriteRequest> mWriteRequests;
    std::vector<std::deque<ReadRequest>> mReadQueues;
    std::vector<DataWord> mReadResults;
    std::vector<bool> mBusy;
    bool mErrorFlag = false;
    std::string mMessage;
    std::uint32_t mNumWrite;
    std::uint32_t mNumRead;
    std::uint32_t mBytesPerWord;
    std::uint32_t mQueueCapacity;
    std::int64_t mOffset;
    std::int64_t mSize;
    bool mWide;
    std::int32_t mWaitStates;
};

// One interface's inputs of a step, as the block reads them.
struct WriteInputs {
    double data;
    unsigned char const* bytes;
    double address, enable, burst;
};
struct ReadInputs {
    double address, enable, burst;
};

// One update: the latch (bursts included) and, unless it raised an error,
// the memory step.
void latchAndAdvance(sOffchipMem& memory, std::vector<BurstQueue>& readBursts, std::vector<BurstQueue>& writeBursts,
                     std::vector<WriteInputs> const& writes, std::vector<ReadInputs> const& reads);
