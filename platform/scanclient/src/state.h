// The board's state behind the client's handles, shared by the board and
// the client calls.
#pragma once

#include "scanclient/board.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct zji_chain {
    std::size_t cable;
    bool locked = false;
};

struct zji_node {
    std::size_t cable;
    std::size_t device;
    std::size_t node;
    bool locked = false;
};

namespace scanclient {

struct Board::State {
    std::vector<Cable> cables;
    // Handles of the current hardware; those of hardware taken away move to
    // the retired lists, so a stale handle is never a dangling pointer.
    std::vector<std::unique_ptr<zji_chain>> chains;
    std::vector<std::unique_ptr<zji_node>> nodes;
    std::vector<std::unique_ptr<zji_chain>> retiredChains;
    std::vector<std::unique_ptr<zji_node>> retiredNodes;
    int failAfter = -1;
    bool refuseLocks = false;
    std::vector<std::string> log;
};

}  // namespace scanclient
