// Sample-delay splitting into chains of sample writes and sample reads.
#include <tdmshare/common/names.h>
#include <tdmshare/common/tdmshare_exception.h>
#include <tdmshare/graph/sample_delay_splitter.h>

#include <fsdk/context.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>
#include <fsdk/types.h>

#include <map>

#include "../common/check.h"

namespace folder {

namespace {

// Replaces the delay blocks of an operation graph by chains of alternating write and read
// operations, one pair per sample of delay. For each delay block the wiring is recorded first,
// then the block is removed, and only then are its neighbours joined again, directly for length 0
// or through a new chain otherwise. The order matters because the terminals can be asked for only
// while the block exists. Both new kinds are terminal blocks told apart by one parameter, which
// the query methods read back.
const char* const kSourceFile = "tdmshare/sample_delay_splitter";

// Both kinds have latency 6, one input and one output named 0, and the
// unsigned integer type of the delay's width on both ports.
OperationType sampleOpType(int bitWidth, const fsdk::StaticString& operation) {
    // Width 0 passes here; a negative width stops before a number type is built from it.
    TDMSHARE_REQUIRE(bitWidth >= 0, "bitWidth >= 0");
    fsdk::Context* ctx = fsdk::ContextMgr::get();
    const fsdk::PureValueRef type = fsdk::NumTypeSpec::ufixed(bitWidth, 0).toValue(ctx);
    TDMSHARE_REQUIRE(type.valid(), "type.valid()");
    OperationType::ParamMap params;
    // Writes and reads differ in this value alone. hasSplitOperation looks up the same key, so the
    // two functions have to change together.
    params[fsdk::PureValueRef(A_SPLIT_DELAY_OPERATION)] = fsdk::PureValueRef(operation);
    const fsdk::PureValueRef zero = fsdk::NumberValue::get(0, ctx);
    return OperationType(fsdk::PureValueRef(fsdk::A_TERMINAL_BLOCK), params, 6, {zero}, {zero}, {type}, {type});
}

// Presence is tested before the value, so a type without the parameter gives false and
// getParamValue is not reached for it.
bool hasSplitOperation(const OperationType& opType, const fsdk::StaticString& operation) {
    const fsdk::PureValueRef key(A_SPLIT_DELAY_OPERATION);
    return opType.isParam(key) && opType.getParamValue(key) == operation;
}

}  // namespace

// Has no fields: what one replacement needs travels in locals and a Wiring, so nothing carries
// over from one description to the next.
class SampleDelaySplitterImpl {
public:
    static OperationType getSampleWriteOpType(int bitWidth) { return sampleOpType(bitWidth, A_SPLIT_DELAY_WRITE); }
    static OperationType getSampleReadOpType(int bitWidth) { return sampleOpType(bitWidth, A_SPLIT_DELAY_READ); }

    void splitSampleDelays(InputDescription& description) const;

private:
    // The surroundings of one delay, keyed by the delay's own channel number: a driver per channel
    // and a list of consumers, which may be empty.
    struct Wiring {
        std::map<int, TerminalSpecification> drivers;
        std::map<int, std::vector<TerminalSpecification>> consumers;
    };

    static int delayLength(const Operation& delay);
    static Wiring recordWiring(const Operation& delay);
    static void bypass(InputDescription& description, const Wiring& wiring);
    static void buildChain(InputDescription& description, const Operation* delay, const OperationType& opType,
                           int length, int numChannels, const Wiring& wiring);
};

// A length that is not an integer number trips the check, a negative one is reported with the
// delay's name, and 0 is a valid result that splitSampleDelays treats as a plain connection.
int SampleDelaySplitterImpl::delayLength(const Operation& delay) {
    const fsdk::PureValueRef lengthValue = delay.getOpType().getParamValue(fsdk::PureValueRef(fsdk::A_DELAY_LENGTH));
    const fsdk::ValueRefBase<fsdk::NumberValue> delayLengthRef = fsdk::valueAs<fsdk::NumberValue>(lengthValue);
    TDMSHARE_REQUIRE(delayLengthRef.valid() && delayLengthRef->isInt(),
                     "delayLengthRef.valid() && delayLengthRef->isInt()");
    const int length = delayLengthRef->toInt();
    if (length < 0)
        throw TdmshareException("The sample delay \"" + delay.getName() + "\" has a negative length (" +
                                std::to_string(length) + ").");
    return length;
}

// Has to run before the delay is removed. Both maps get an entry for every channel, even one
// without consumers, so bypass can look up the driver of any consumer key.
SampleDelaySplitterImpl::Wiring SampleDelaySplitterImpl::recordWiring(const Operation& delay) {
    Wiring wiring;
    for (int chan = 0; chan < delay.getNumChannels(); ++chan) {
        wiring.drivers.emplace(chan, delay.getDriver(0, chan));
        wiring.consumers[chan] = delay.getDrivenList(0, chan);
    }
    return wiring;
}

// Length 0: every driver feeds the consumers of its channel directly.
void SampleDelaySplitterImpl::bypass(InputDescription& description, const Wiring& wiring) {
    // With channel 2 of the delay driven by channel 1 of A and read by B at base channel 2, this
    // joins A's channel 1 to B's channel 2; the delay's own number 2 serves only as the key.
    // Neither end can be the removed delay, since the caller rejects a zero-length delay that
    // feeds itself.
    for (const auto& consumers : wiring.consumers) {
        const TerminalSpecification& drivingSpec = wiring.drivers.at(consumers.first);
        TDMSHARE_REQUIRE(drivingSpec.getNumChannels() == 1, "drivingSpec.getNumChannels() == 1");
        const OperationPortPair driver = drivingSpec.getOpPortPair();
        for (const TerminalSpecification& drivenSpec : consumers.second) {
            TDMSHARE_REQUIRE(drivenSpec.getNumChannels() == 1, "drivenSpec.getNumChannels() == 1");
            const OperationPortPair consumer = drivenSpec.getOpPortPair();
            description.addConnection(driver.first, driver.second, drivingSpec.getBaseChannelNum(), consumer.first,
                                      consumer.second, drivenSpec.getBaseChannelNum());
        }
    }
}

// Length 3 gives w0, r0, w1, r1, w2, r2 in a row: the drivers enter at w0 and the consumers hang
// on r2. The length must be at least 1, because front() and back() are taken from the new
// operations.
void SampleDelaySplitterImpl::buildChain(InputDescription& description, const Operation* delay,
                                         const OperationType& opType, int length, int numChannels,
                                         const Wiring& wiring) {
    const int bitWidth = opType.getInputBitWidth(0);
    const OperationType writeType = getSampleWriteOpType(bitWidth);
    const OperationType readType = getSampleReadOpType(bitWidth);
    std::vector<const Operation*> writes, reads;
    for (int k = 0; k < length; ++k) {
        writes.push_back(description.addNewOperation(writeType, numChannels, ""));
        reads.push_back(description.addNewOperation(readType, numChannels, ""));
        // Links this write to the read before it; the first write has none and gets the recorded
        // drivers below.
        if (k > 0) description.addConnection(reads[k - 1], 0, writes[k], 0);
        description.addConnection(writes[k], 0, reads[k], 0);
    }
    const Operation* lastRead = reads.back();
    // A delay that fed itself is fed by its own last read now.
    for (const auto& driver : wiring.drivers) {
        const TerminalSpecification& drivingSpec = driver.second;
        TDMSHARE_REQUIRE(drivingSpec.getNumChannels() == 1, "drivingSpec.getNumChannels() == 1");
        const OperationPortPair source = drivingSpec.getOpPortPair();
        // If channel 1 of the delay fed its own channel 0, channel 1 of the last read now feeds
        // channel 0 of the first write. Using source.first here instead would connect an operation
        // that has been deleted.
        if (source.first == delay)
            description.addConnection(lastRead, 0, drivingSpec.getBaseChannelNum(), writes.front(), 0, driver.first);
        else
            description.addConnection(source.first, source.second, drivingSpec.getBaseChannelNum(), writes.front(), 0,
                                      driver.first);
    }
    for (const auto& consumers : wiring.consumers)
        for (const TerminalSpecification& drivenSpec : consumers.second) {
            TDMSHARE_REQUIRE(drivenSpec.getNumChannels() == 1, "drivenSpec.getNumChannels() == 1");
            const OperationPortPair consumer = drivenSpec.getOpPortPair();
            if (consumer.first == delay) continue;  // the loop, closed above
            description.addConnection(lastRead, 0, consumers.first, consumer.first, consumer.second,
                                      drivenSpec.getBaseChannelNum());
        }
}

// The wiring is read anew at each delay's turn, so a delay behind one already split sees that
// chain's last read as its driver. Two zero-length delays in a loop are caught the same way:
// bypassing the first leaves the second driving itself, and its turn throws.
void SampleDelaySplitterImpl::splitSampleDelays(InputDescription& description) const {
    for (Operation* delay : description.getOperations()) {
        // Copied by value, since buildChain still needs the bit width after the operation is gone.
        const OperationType opType = delay->getOpType();
        if (!(opType.getBlockTypeRef() == fsdk::A_DELAY_BLOCK)) continue;
        const int numChannels = delay->getNumChannels();
        const int length = delayLength(*delay);
        const Wiring wiring = recordWiring(*delay);
        // Checked before the removal, so the exception can still take the delay's name. A longer
        // delay may feed itself, and buildChain closes that loop.
        if (length == 0)
            for (const auto& driver : wiring.drivers)
                if (driver.second.getOpPortPair().first == delay)
                    throw TdmshareException("The sample delay \"" + delay->getName() +
                                            "\" of length 0 feeds itself: its value is never defined.");
        // The recorded terminals may name the delay; it is only compared,
        // never read, after this.
        const Operation* removed = delay;
        description.removeAndDeleteOperation(delay);
        if (length == 0)
            bypass(description, wiring);
        else
            buildChain(description, removed, opType, length, numChannels, wiring);
    }
}

SampleDelaySplitter::SampleDelaySplitter() : mImpl(std::make_unique<SampleDelaySplitterImpl>()) {}
// Defined here, where SampleDelaySplitterImpl is a complete type, as the unique_ptr needs to
// delete it.
SampleDelaySplitter::~SampleDelaySplitter() = default;

void SampleDelaySplitter::splitSampleDelays(InputDescription& description) const {
    mImpl->splitSampleDelays(description);
}

bool SampleDelaySplitter::isSampleWriteOpType(const OperationType& opType) {
    return hasSplitOperation(opType, A_SPLIT_DELAY_WRITE);
}

bool SampleDelaySplitter::isSampleReadOpType(const OperationType& opType) {
    return hasSplitOperation(opType, A_SPLIT_DELAY_READ);
}

bool SampleDelaySplitter::isSampleOpType(const OperationType& opType) {
    return isSampleWriteOpType(opType) || isSampleReadOpType(opType);
}

}  // namespace folder
