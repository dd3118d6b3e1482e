// The JTAG client's calls over the simulated board.
#include "scanclient/scanclient.h"

#include "state.h"

#include <algorithm>
#include <string>

using scanclient::Board;

namespace {

Board::State& board() { return Board::instance().state(); }

void record(std::string line) { board().log.push_back(std::move(line)); }

bool current(zji_chain const* chain) {
    auto const& chains = board().chains;
    return chain && std::any_of(chains.begin(), chains.end(), [chain](auto const& c) { return c.get() == chain; });
}

bool current(zji_node const* node) {
    auto const& nodes = board().nodes;
    return node && std::any_of(nodes.begin(), nodes.end(), [node](auto const& n) { return n.get() == node; });
}

void describe(std::size_t index, ZJI_HARDWARE& hardware) {
    scanclient::Cable const& cable = board().cables[index];
    hardware = ZJI_HARDWARE{};
    hardware.chain = board().chains[index].get();
    hardware.id = cable.hardwareId;
    hardware.name = cable.name.c_str();
    hardware.port = cable.port.c_str();
    hardware.server = cable.server.c_str();
}

scanclient::NodeLogic& logic(zji_node const* node) {
    return *board().cables[node->cable].chain[node->device].hub[node->node].logic;
}

// Bit k of a bit string, least significant bit of byte 0 first.
bool bit(uint8_t const* bits, std::size_t k) { return (bits[k / 8] >> (k % 8) & 1) != 0; }

void setBit(uint8_t* bits, std::size_t k, bool value) {
    if (value) bits[k / 8] = static_cast<uint8_t>(bits[k / 8] | 1u << (k % 8));
}

ZJI_ERROR scan(zji_node* node, uint32_t length, uint32_t flags, uint32_t writeOffset, uint32_t writeLength,
               uint8_t const* write, uint32_t readOffset, uint32_t readLength, uint8_t* read, uint32_t count) {
    if (!current(node) || std::uint64_t{writeOffset} + writeLength > length ||
        std::uint64_t{readOffset} + readLength > length || (writeLength && !write) ||
        ((flags & ZJI_DR_CAPTURE) && readLength && !read))
        return ZJI_INVALID_ARGUMENT;
    record("zji_access_dr " + std::to_string(length) + (count == 1 ? "" : " x" + std::to_string(count)));
    if (!node->locked) return ZJI_NOT_LOCKED;
    int& failAfter = board().failAfter;
    if (failAfter == 0) {
        failAfter = -1;
        return ZJI_ACCESS_FAILED;
    }
    if (failAfter > 0) --failAfter;
    std::vector<bool> in(length, false);
    for (uint32_t k = 0; k < writeLength; ++k) in[writeOffset + k] = bit(write, k);
    std::size_t const stride = (readLength + 7) / 8;
    for (uint32_t r = 0; r < count; ++r) {
        std::vector<bool> const out = logic(node).scan(in);
        if (!(flags & ZJI_DR_CAPTURE)) continue;
        std::fill(read + r * stride, read + (r + 1) * stride, 0);  // no bits beyond the read length
        for (uint32_t k = 0; k < readLength; ++k) setBit(read + r * stride, k, out[readOffset + k]);
    }
    return ZJI_SUCCESS;
}

}  // namespace

ZJI_ERROR zji_get_hardware(uint32_t* count, ZJI_HARDWARE* list, uint32_t) {
    if (!count) return ZJI_INVALID_ARGUMENT;
    std::size_t const n = board().cables.size();
    if (*count < n || (n && !list)) {
        *count = static_cast<uint32_t>(n);
        return ZJI_BUFFER_TOO_SMALL;
    }
    for (std::size_t k = 0; k < n; ++k) describe(k, list[k]);
    *count = static_cast<uint32_t>(n);
    return ZJI_SUCCESS;
}

ZJI_ERROR zji_find_hardware(const char* name, ZJI_HARDWARE* hardware, uint32_t) {
    if (!name || !hardware) return ZJI_INVALID_ARGUMENT;
    auto const& cables = board().cables;
    for (std::size_t k = 0; k < cables.size(); ++k)
        if (cables[k].name == name) {
            describe(k, *hardware);
            return ZJI_SUCCESS;
        }
    return ZJI_NOT_FOUND;
}

ZJI_ERROR zji_lock_chain(ZJI_CHAIN* chain, uint32_t) {
    if (!current(chain)) return ZJI_INVALID_ARGUMENT;
    chain->locked = true;
    return ZJI_SUCCESS;
}

ZJI_ERROR zji_unlock_chain(ZJI_CHAIN* chain) {
    if (!current(chain)) return ZJI_INVALID_ARGUMENT;
    if (!chain->locked) return ZJI_NOT_LOCKED;
    chain->locked = false;
    return ZJI_SUCCESS;
}

ZJI_ERROR zji_read_device_chain(ZJI_CHAIN* chain, uint32_t* count, ZJI_DEVICE* list, int) {
    if (!current(chain) || !count) return ZJI_INVALID_ARGUMENT;
    if (!chain->locked) return ZJI_NOT_LOCKED;
    scanclient::Cable const& cable = board().cables[chain->cable];
    if (cable.chainReadError != ZJI_SUCCESS) return cable.chainReadError;
    std::size_t const n = cable.chain.size();
    if (*count < n || (n && !list)) {
        *count = static_cast<uint32_t>(n);
        return ZJI_BUFFER_TOO_SMALL;
    }
    for (std::size_t k = 0; k < n; ++k) {
        list[k] = ZJI_DEVICE{};
        list[k].id = cable.chain[k].id;
        list[k].irLength = cable.chain[k].irLength;
        list[k].name = cable.chain[k].name.c_str();
    }
    *count = static_cast<uint32_t>(n);
    return ZJI_SUCCESS;
}

ZJI_ERROR zji_find_node(ZJI_CHAIN* chain, int device, int instance, uint32_t type, const ZJI_CLAIM* claims,
                        uint32_t claimCount, const char* application, ZJI_OPEN* node, uint32_t* count) {
    if (!current(chain) || !node || !count || *count < 1 || (claimCount && !claims) || !application)
        return ZJI_INVALID_ARGUMENT;
    if (!chain->locked) return ZJI_NOT_LOCKED;
    auto const& devices = board().cables[chain->cable].chain;
    if (device < 0 || static_cast<std::size_t>(device) >= devices.size()) return ZJI_NOT_FOUND;
    auto const& hub = devices[static_cast<std::size_t>(device)].hub;
    int seen = 0;
    for (std::size_t k = 0; k < hub.size(); ++k) {
        if (!hub[k].logic || hub[k].id * 2048u + (hub[k].manufacturer & 2047u) != type || seen++ != instance) continue;
        board().nodes.push_back(
            std::make_unique<zji_node>(zji_node{chain->cable, static_cast<std::size_t>(device), k}));
        *node = board().nodes.back().get();
        *count = 1;
        record(std::string("zji_find_node ") + application);
        return ZJI_SUCCESS;
    }
    return ZJI_NOT_FOUND;
}

ZJI_ERROR zji_close_device(ZJI_OPEN node) {
    if (!current(node)) return ZJI_INVALID_ARGUMENT;
    record("zji_close_device");
    auto& nodes = board().nodes;
    auto const at = std::find_if(nodes.begin(), nodes.end(), [node](auto const& n) { return n.get() == node; });
    board().retiredNodes.push_back(std::move(*at));
    nodes.erase(at);
    return ZJI_SUCCESS;
}

ZJI_ERROR zji_lock(ZJI_OPEN node, uint32_t, int packStyle) {
    if (!current(node) || packStyle != ZJI_PACK_STREAM) return ZJI_INVALID_ARGUMENT;
    record("zji_lock");
    if (board().refuseLocks) return ZJI_LOCKED_ELSEWHERE;
    node->locked = true;
    return ZJI_SUCCESS;
}

ZJI_ERROR zji_unlock(ZJI_OPEN node) {
    if (!current(node)) return ZJI_INVALID_ARGUMENT;
    record("zji_unlock");
    if (!node->locked) return ZJI_NOT_LOCKED;
    node->locked = false;
    return ZJI_SUCCESS;
}

ZJI_ERROR zji_access_overlay(ZJI_OPEN node, uint32_t overlay, uint32_t* captured) {
    if (!current(node)) return ZJI_INVALID_ARGUMENT;
    record("zji_access_overlay " + std::to_string(overlay));
    if (!node->locked) return ZJI_NOT_LOCKED;
    if (captured) *captured = 0;
    logic(node).selectOverlay(overlay);
    return ZJI_SUCCESS;
}

ZJI_ERROR zji_access_dr(ZJI_OPEN node, uint32_t length, uint32_t flags, uint32_t writeOffset, uint32_t writeLength,
                        const uint8_t* write, uint32_t readOffset, uint32_t readLength, uint8_t* read) {
    return scan(node, length, flags, writeOffset, writeLength, write, readOffset, readLength, read, 1);
}

ZJI_ERROR zji_access_dr_repeat(ZJI_OPEN node, uint32_t length, uint32_t flags, uint32_t writeOffset,
                               uint32_t writeLength, const uint8_t* write, uint32_t readOffset, uint32_t readLength,
                               uint8_t* read, uint32_t count) {
    return scan(node, length, flags, writeOffset, writeLength, write, readOffset, readLength, read, count);
}

ZJI_ERROR zji_flush(ZJI_OPEN node) {
    if (!current(node)) return ZJI_INVALID_ARGUMENT;
    record("zji_flush");
    return ZJI_SUCCESS;
}
