// The debug hub's calls over the simulated board.
#include "debughub/debughub.h"

#include "scanclient/board.h"

#include <map>
#include <string>
#include <vector>

namespace {

using scanclient::Board;
using scanclient::Cable;
using scanclient::Device;

// The first cable of that name wins; a later one with the same name is not reached. Null means no
// match.
Cable const* findCable(char const* name) {
    for (Cable const& c : Board::instance().cables())
        if (c.name == name) return &c;
    return nullptr;
}

// The names a list call hands out, kept until its next call.
struct NameList {
    std::vector<std::string> names;
    // These point into the strings of names, so names must stay unchanged until the pointers are
    // rebuilt.
    std::vector<char const*> pointers;

    // Callers refill names first; the pointers are then taken afresh, since the old ones may refer
    // to strings that are gone.
    void give(int* count, char const* const** out) {
        pointers.clear();
        for (std::string const& n : names) pointers.push_back(n.c_str());
        *count = static_cast<int>(names.size());
        *out = pointers.data();
    }
};

// An open hub: the hardware and device it belongs to, by name, so a hub of
// hardware taken away is found no more.
struct Hub {
    std::string hardware;
    // Position in the cable's chain, not a name, because several devices in a chain may share one.
    std::size_t device;
};

// The one table of open handles, shared by all the hub calls.
std::map<int, Hub>& hubs() {
    static std::map<int, Hub> open;
    return open;
}

// Resolves the handle against the board on each call instead of keeping a pointer. Null covers an
// unknown handle, a cable that is gone and a chain now too short for the stored position.
Device const* hubDevice(int hub) {
    auto const found = hubs().find(hub);
    if (found == hubs().end()) return nullptr;
    Cable const* cable = findCable(found->second.hardware.c_str());
    return cable && found->second.device < cable->chain.size() ? &cable->chain[found->second.device] : nullptr;
}

}  // namespace

int hdx_get_hardware(int* count, const char* const** names) {
    if (!count || !names) return HDX_INVALID_ARGUMENT;
    // Static so the names outlive the call. hdx_get_device has its own list, so asking for devices
    // leaves the hardware names valid.
    static NameList list;
    list.names.clear();
    for (Cable const& c : Board::instance().cables()) list.names.push_back(c.name);
    list.give(count, names);
    return HDX_SUCCESS;
}

int hdx_get_device(const char* hardware, int* count, const char* const** names) {
    if (!hardware || !count || !names) return HDX_INVALID_ARGUMENT;
    Cable const* cable = findCable(hardware);
    // A chain that could not be read is reported just like unknown hardware.
    if (!cable || cable->chainReadError != ZJI_SUCCESS) return HDX_NOT_FOUND;
    static NameList list;
    list.names.clear();
    for (Device const& d : cable->chain) list.names.push_back(d.name);
    list.give(count, names);
    return HDX_SUCCESS;
}

int hdx_hub_open(const char* hardware, const char* device, int* hub) {
    if (!hardware || !device || !hub) return HDX_INVALID_ARGUMENT;
    Cable const* cable = findCable(hardware);
    if (!cable) return HDX_NOT_FOUND;
    // Testing before the decrement lets the unsigned index reach 0 without wrapping: three devices
    // are visited as 2, 1, 0, and an empty chain not at all.
    for (std::size_t k = cable->chain.size(); k-- > 0;) {
        if (cable->chain[k].name != device) continue;
        // The last device of that name decides alone; an earlier configured one is not tried.
        if (!cable->chain[k].configured) return HDX_NO_HUB;
        // Handles count up and closing does not give them back, so a closed handle is not handed
        // out again for a later hub.
        static int next = 0;
        *hub = next++;
        hubs()[*hub] = Hub{cable->name, k};
        return HDX_SUCCESS;
    }
    return HDX_NOT_FOUND;
}

int hdx_hub_get_number_of_nodes(int hub, uint8_t* count) {
    Device const* device = hubDevice(hub);
    if (!device || !count) return HDX_INVALID_ARGUMENT;
    *count = static_cast<uint8_t>(device->hub.size());
    return HDX_SUCCESS;
}

int hdx_hub_get_node_info(int hub, uint8_t index, HDX_NODE_INFO* info) {
    Device const* device = hubDevice(hub);
    if (!device || !info) return HDX_INVALID_ARGUMENT;
    if (index >= device->hub.size()) return HDX_NOT_FOUND;
    // The manufacturer id is split low byte first, and the mask 0x07 keeps bits 8 to 10: 0x2F3
    // becomes 0xF3, 0x02.
    scanclient::Node const& node = device->hub[index];
    *info = HDX_NODE_INFO{{0, node.instance, static_cast<uint8_t>(node.manufacturer & 0xff),
                           static_cast<uint8_t>(node.manufacturer >> 8 & 0x07), node.id, node.version, 0, 0}};
    return HDX_SUCCESS;
}

// erase returns the number of entries removed, so closing a handle twice fails the second time.
int hdx_hub_close(int hub) { return hubs().erase(hub) ? HDX_SUCCESS : HDX_INVALID_ARGUMENT; }
