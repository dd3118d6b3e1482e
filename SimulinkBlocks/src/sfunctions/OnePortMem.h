// The memory of the single-port RAM block: one write and one read address
// per step, a fixed read latency, a busy flag driven by a wait-state count
// and a check against reading and writing one address in one step.
//
// Each step latches its inputs; the next step stores the latched write,
// queues the latched read and serves the read at the queue's front, so a
// read sampled at step s is valid on the outputs at step s + latency + 1.
// Words up to 32 bits are doubles; wider words (64 or 128 bits) are bytes,
// word k at bytes kB to kB + B - 1 of a store of size B bytes each.
#ifndef SFUNCTIONS_ONEPORTMEM_H
#define SFUNCTIONS_ONEPORTMEM_H

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class sOnePortMem {
public:
    sOnePortMem(std::uint32_t dataWidth, std::uint32_t waitStates, std::uint32_t latency, std::uint32_t size,
                std::uint32_t offset);
    virtual ~sOnePortMem();

    // One update: `data` is the write word of a double form, `bytes` its B
    // bytes (least significant first) in the byte form.
    void step(double data, const unsigned char* bytes, std::uint32_t writeAddress, std::uint32_t readAddress,
              bool readEnable, bool writeEnable);

    bool readValid() const { return mReadValid; }
    bool thirdFlag() const { return mThirdFlag; }
    bool busy() const { return mBusy; }
    bool errorFlag() const { return mErrorFlag; }
    // The last error; it stays set.
    const std::string& message() const { return mMessage; }
    double readData() const { return mReadData; }
    std::vector<unsigned char> readBytes() const { return mReadBytes; }
    std::uint32_t bytesPerWord() const { return mBytesPerWord; }

private:
    struct ReadRequest {
        std::uint32_t address; // minus the offset
        bool valid;
    };

    void fail(const char* message);
    // The address minus the offset; false (with the error) outside the memory.
    bool index(std::uint32_t address, std::uint32_t& index);

    std::vector<double> mMemoryDoubles;
    std::vector<unsigned char> mMemoryBytes;
    std::deque<ReadRequest> mReadQueue;
    double mLatchedData = 0.0;
    std::vector<unsigned char> mLatchedBytes;
    std::uint32_t mLatchedWriteIndex = 0;
    std::uint32_t mLatchedReadIndex = 0;
    bool mLatchedReadEnable = false;
    bool mLatchedWriteEnable = false;
    std::string mMessage;
    bool mErrorFlag = false;
    bool mReadValid = false;
    std::vector<unsigned char> mReadBytes;
    double mReadData = 0.0;
    bool mThirdFlag = false;
    bool mBusy = false;
    std::int32_t mWaitCount;
    std::uint32_t mBytesPerWord;
    std::uint32_t mLatency;
    std::uint32_t mOffset;
    std::uint32_t mSize;
    bool mWide;
    std::uint32_t mWaitStates;
};

#endif
