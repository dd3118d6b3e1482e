// Copies of parameters, models and whole designs, and walks along the
// connections of a design.
#pragma once

#include <boost/iterator/indirect_iterator.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fsdk/design.h"
#include "fsdk/typeinferpass.h"

namespace fsdk {

class FsdkUtils {
public:
    // Records which copy stands for which source node.
    using NodeMap = std::map<const Node*, Node*>;

    // Sets every parameter of the source on the target (same key, same
    // value object); the target's other parameters stay.
    static void copyParams(Node& target, const Node& source);

    // A copy of the model in the target design, its connections moved onto
    // the copied wires. Connections must stay inside the model.
    static Model* cloneModel(Design& target, const Model& source, NodeMap* nodeMap = nullptr);

    // A new design (the caller owns it) in the current Context, with its
    // model references re-pointed at the copies. Other node references keep
    // pointing into the source.
    static Design* cloneDesign(const Design& source, NodeMap* nodeMap = nullptr);
};

class ModelTreePass;

namespace util {

// What a walk reached (the result) or may report and pass (the request).
enum TraceFlags : std::uint32_t {
    TRACE_NONE = 0,
    // "inputBlock" backward, "outputBlock" forward.
    TRACE_MODEL_BOUNDARY = 0x01,
    // "signalOutBlock" or "channelOutBlock" backward, "signalInBlock" or
    // "channelInBlock" forward.
    TRACE_SIGNAL_BOUNDARY = 0x02,
    // "busOutBlock" backward, "busInBlock" forward.
    TRACE_BUS_BOUNDARY = 0x04,
    TRACE_OTHER_BLOCK = 0x08,
    // Request only: look through vector and complex pack and unpack blocks.
    TRACE_THROUGH_PACKING = 0x10,
    // Request only: collect nothing.
    TRACE_NO_COLLECT = 0x20,
};

inline TraceFlags operator|(TraceFlags a, TraceFlags b) { return TraceFlags(std::uint32_t(a) | std::uint32_t(b)); }
inline TraceFlags operator&(TraceFlags a, TraceFlags b) { return TraceFlags(std::uint32_t(a) & std::uint32_t(b)); }
inline TraceFlags& operator|=(TraceFlags& a, TraceFlags b) { return a = a | b; }

// Classifies what drives the port, looking through pack blocks when asked;
// each requested kind reached records the wire that leaves it.
TraceFlags tracePortBackward(const Port& port, TraceFlags flags);
TraceFlags tracePortBackward(const Port& port, TraceFlags flags, std::vector<const Wire*>& wires);
TraceFlags tracePortBackward(Port& port, TraceFlags flags, std::vector<Wire*>& wires);
// Classifies what the wire feeds; each requested kind reached records the
// port it enters by.
TraceFlags traceWireForward(const Wire& wire, TraceFlags flags);
TraceFlags traceWireForward(const Wire& wire, TraceFlags flags, std::vector<const Port*>& ports);
TraceFlags traceWireForward(Wire& wire, TraceFlags flags, std::vector<Port*>& ports);

// Through blocks of one connected input and one output wire, back to the
// output wire of a block of one of the types; null when the walk meets any
// other block or comes round in a closed loop.
const Wire* findIndirConnectWire(const Port& port, const std::vector<ValueRefBase<const Value>>& blockTypes);
// Breadth first through such blocks, the inputs of blocks of the types the
// wire reaches; each wire is walked once, so closed loops end.
void findIndirConnectPorts(const Wire& wire, const std::vector<ValueRefBase<const Value>>& blockTypes,
                           std::vector<const Port*>& ports);

// A CIC, FIR, scale, mixer or NCO block.
bool isIPBlock(const Block& block);

// The text of a name: for a tuple ending in a string (a duplicate-name
// tuple) that string, else the printed name.
std::string parseName(const PureValueRef& name);

// A general walk along connections whose `keep` decisions say what to record
// and where to stop. Built on a model tree it follows connections into
// referenced models and back out, each model instance named by its
// reference chain; every element is visited once per chain until reset.
class ConnectionTrace {
public:
    enum KeepResult : std::int32_t {
        SkipAndContinue = 0,
        SkipAndStop = 1,
        RecordAndContinue = 2,
        RecordAndStop = 3,
    };

    using port_iterator = boost::indirect_iterator<std::vector<const Port*>::const_iterator>;
    using wire_iterator = boost::indirect_iterator<std::vector<const Wire*>::const_iterator>;
    using block_iterator = boost::indirect_iterator<std::vector<const Block*>::const_iterator>;

    // Without model crossing: model and boundary blocks are plain blocks.
    ConnectionTrace();
    explicit ConnectionTrace(ModelTreePass& modelTree);
    ConnectionTrace(const ConnectionTrace&) = delete;
    ConnectionTrace& operator=(const ConnectionTrace&) = delete;
    virtual ~ConnectionTrace();

    // Forgets what was visited and recorded; walks use the empty chain again.
    virtual void reset();
    // By default nothing is recorded and every walk goes on.
    virtual KeepResult keep(const Port& port, const RefChain& refChain);
    virtual KeepResult keep(const Wire& wire, const RefChain& refChain);
    virtual KeepResult keep(const Block& block, const RefChain& refChain);

    // Later walks start in the instance the chain names; it is kept by
    // reference and must outlive them.
    void startRefChain(const RefChain& refChain);
    void traceForward(const Wire& wire);
    void traceForward(const Block& block);
    void traceBackward(const Port& port);
    void traceBackward(const Block& block);

    // What was recorded, in recording order, across walks until reset.
    port_iterator port_begin() const;
    port_iterator port_end() const;
    std::size_t port_size() const;
    wire_iterator wire_begin() const;
    wire_iterator wire_end() const;
    std::size_t wire_size() const;
    block_iterator block_begin() const;
    block_iterator block_end() const;
    std::size_t block_size() const;

private:
    class Impl;
    std::unique_ptr<Impl> mImpl;
};

// Follows a signal through model blocks of timed models and zero-length
// delays, records and stops at model blocks of scheduled (untimed)
// subsystems and at IP blocks, and stops silently at anything else.
class ConnectedToScheduledSubSystem : public ConnectionTrace {
public:
    explicit ConnectedToScheduledSubSystem(ModelTreePass& modelTree);
    ~ConnectedToScheduledSubSystem() override;

    using ConnectionTrace::keep;
    KeepResult keep(const Block& block, const RefChain& refChain) override;
};

}  // namespace util
}  // namespace fsdk
