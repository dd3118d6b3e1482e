// The simulated board behind the JTAG client (scanclient.h) and the debug
// hub (debughub.h): the cables attached, the device chain behind each, the
// nodes of each device's debug hub, and faults a test can inject. One board
// per process, set up by the test before the code under test runs.
#pragma once

#include "scanclient/scanclient.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace scanclient {

// What answers the scans of an opened hub node.
class NodeLogic {
public:
    virtual ~NodeLogic();
    // The node's instruction register takes a new value.
    virtual void selectOverlay(std::uint32_t overlay) = 0;
    // One scan: the bits shifted in, first bit first; returns as many bits
    // shifted out.
    virtual std::vector<bool> scan(std::vector<bool> const& in) = 0;
};

// One node of a debug hub, as the hub describes it: manufacturer id (11
// bits), node id, version and instance. A node without logic is listed but
// cannot be opened.
struct Node {
    std::uint16_t manufacturer = 0;
    std::uint8_t id = 0;
    std::uint8_t version = 0;
    std::uint8_t instance = 0;
    std::shared_ptr<NodeLogic> logic{};
};

// A device of a chain. One that carries no configured design has no hub.
struct Device {
    std::uint32_t id = 0;
    std::string name;
    std::uint32_t irLength = 10;
    bool configured = true;
    std::vector<Node> hub{};
};

struct Cable {
    std::string name;
    std::string port{};
    std::string server{};
    std::uint32_t hardwareId = 0;
    std::vector<Device> chain{};
    ZJI_ERROR chainReadError = ZJI_SUCCESS;  // what reading the chain answers instead of the devices
};

class Board {
public:
    static Board& instance();
    ~Board();
    Board(Board const&) = delete;
    Board& operator=(Board const&) = delete;

    // No cables, no faults, an empty log. Handles given out before are stale.
    void reset();
    void addCable(Cable cable);
    std::vector<Cable> const& cables() const;

    // ---- faults
    // After `after` more data-register accesses that succeed, the next one
    // fails (ZJI_ACCESS_FAILED), once.
    void failDataAccess(int after);
    // Every node lock is taken away, as by another client: scans fail with
    // ZJI_NOT_LOCKED until the node is locked again.
    void loseLocks();
    // While set, node locks are refused (ZJI_LOCKED_ELSEWHERE).
    void refuseLocks(bool refuse);

    // ---- observation: one line per call of the client that reached a node
    // ("zji_lock", "zji_unlock", "zji_access_overlay 3", "zji_access_dr 520",
    // "zji_flush", ...), in order.
    std::vector<std::string> const& log() const;
    void clearLog();

    struct State;
    State& state();

private:
    Board();
    std::unique_ptr<State> mState;
};

}  // namespace scanclient
