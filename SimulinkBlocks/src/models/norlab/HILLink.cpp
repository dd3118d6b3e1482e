/*
 * Talks to a hardware-in-the-loop node in an FPGA over JTAG. connect() checks the cable, device
 * and hub and then obtains the node handle, lock_node() claims it, read_config_rom() reads the
 * design's port widths and sets the scan offset, and exchange() swaps data with the design. The
 * methods share the node and hub handles and a record of the selected overlay, which saves
 * repeated selections. Failures are thrown as HILException, and close() releases whichever handles
 * are still held.
 */
#include "HILLink.h"

#include "NorLabExceptions.h"

#include "debughub/debughub.h"

#include <utility>
#include <vector>

namespace {

constexpr int kNodeId = 6;
constexpr int kNodeVersion = 1;
// Sent least significant byte first, as C0, 51, 8A, 00. The search in calibrate() compares the low
// 24 bits only.
constexpr std::uint32_t kCalibrationPattern = 0x008A51C0;

// The record of a hardware-in-the-loop node of our designs.
bool isHilNode(HDX_NODE_INFO const& info)
{
    // The manufacturer id is spread over two bytes, low byte first.
    return info.bytes[0] == 0 && (info.bytes[2] | info.bytes[3] << 8) == kHilManufacturerId &&
           info.bytes[4] == kNodeId && info.bytes[5] == kNodeVersion;
}

// The position of the last name equal to `name`, or -1.
int lastIndexOf(int count, char const* const* names, std::string const& name)
{
    // Null entries are skipped, and with duplicate names the later one wins.
    int found = -1;
    for (int k = 0; k < count; ++k)
        if (names[k] && name == names[k])
            found = k;
    return found;
}

// Bits count from the least significant of byte 0: k = 13 is bit 5 of byte 1.
bool bitAt(std::uint8_t const* bits, int k) { return (bits[k / 8] >> (k % 8) & 1) != 0; }

std::string cableNotFound(std::string const& cable)
{
    return "HIL ERROR JTAG cable " + cable + " not found\nIs the selected JTAG cable connected?\n";
}

std::string nodeNotFound(std::string const& cable, ZJI_ERROR code)
{
    return "HIL ERROR zji_find_node on " + cable +
           "\nThe FPGA doesn't seem to contain the right design. Error code:" + std::to_string(code);
}

} // namespace

// The time source is handed in; lock_node() and exchange() use it to judge the age of the lock.
HILLink::HILLink(Clock clock_) : clock(std::move(clock_)) {}

// Returns the device's position in the cable's device list, which connect() passes on to the node
// search. Once the hub is open, a later failure here leaves it open, and close() releases it.
int HILLink::findNode(std::string const& cable, std::string const& device)
{
    int count = 0;
    char const* const* names = nullptr;
    if (hdx_get_hardware(&count, &names) != 0)
        throw HILException("HIL ERROR hdx_get_hardware - No hardware attached");
    if (lastIndexOf(count, names, cable) < 0)
        throw HILException(cableNotFound(cable));
    if (hdx_get_device(cable.c_str(), &count, &names) != 0)
        throw HILException("HIL ERROR hdx_get_device - No FPGA found on " + cable +
                           "\nDid you select the right JTAG cable?\n");
    int const deviceIndex = lastIndexOf(count, names, device);
    if (deviceIndex < 0)
        throw HILException("HIL ERROR Selected device " + device + " not found from Jtag cable " + cable +
                           "\nDid you select the right device?\n");
    if (hdx_hub_open(cable.c_str(), device.c_str(), &hub) != 0 || hub < 0)
        throw HILException("HIL ERROR hdx_hub_open failed on " + cable +
                           "\nDid you configure the FPGA or select the right device in the JTAG chain?\n");
    std::uint8_t nodes = 0;
    if (hdx_hub_get_number_of_nodes(hub, &nodes) != 0 || nodes == 0)
        throw HILException("HIL ERROR hdx_hub_get_number_of_nodes failed on " + cable + "\n");
    int matches = 0;
    for (int index = 0; index < nodes; ++index) {
        HDX_NODE_INFO info;
        if (hdx_hub_get_node_info(hub, static_cast<std::uint8_t>(index), &info) != 0)
            throw HILException("HIL ERROR hdx_hub_get_node_info failed on " + cable + " with node " +
                               std::to_string(index) + "\n");
        matches += isHilNode(info);
    }
    // Exactly one matching node is accepted, since with several it would be unclear which one to
    // drive.
    if (matches > 1)
        throw HILException("HIL ERROR found more than one HIL node");
    if (matches == 0)
        throw HILException("HIL ERROR cannot find HIL node - the design on " + cable + " is not a HIL design\n");
    HDX_NODE_INFO first;
    // The single match must also be node 0: a design with its HIL node at index 1 passes the count
    // and is refused here.
    if (hdx_hub_get_node_info(hub, 0, &first) != 0 || !isHilNode(first))
        throw HILException("HIL ERROR - The design on " + cable + "is not a HIL design\n");
    return deviceIndex;
}

void HILLink::connect(std::string const& cable, std::string const& device)
{
    int const deviceIndex = findNode(cable, device);
    ZJI_HARDWARE hardware;
    if (zji_find_hardware(cable.c_str(), &hardware, 5000) != ZJI_SUCCESS)
        throw HILException(cableNotFound(cable));
    // The chain stays locked only for the node search. A nonzero code means the lock was not
    // obtained, so there is nothing to unlock on that path.
    if (ZJI_ERROR const locked = zji_lock_chain(hardware.chain, 10000))
        throw HILException(nodeNotFound(cable, locked));
    ZJI_CLAIM const claims[4] = {{1, 0}, {1, 1}, {1, 2}, {257, 3}};
    std::uint32_t count = 1;
    // The id places the node id above the low eleven bits: 6 * 2048 = 12288, plus the manufacturer
    // id. count goes in as 1, the room for one handle, and must come back as 1.
    ZJI_ERROR const found = zji_find_node(hardware.chain, deviceIndex, 0, kNodeId * 2048 + kHilManufacturerId, claims,
                                          4, "FENB HIL", &node, &count);
    // Unlocked before the result is judged, so that a failed search does not leave the chain
    // locked.
    zji_unlock_chain(hardware.chain);
    if (found != ZJI_SUCCESS || count != 1 || !node) {
        // Other methods take a non-null node as connected, so a doubtful handle must not remain.
        node = nullptr;
        throw HILException(nodeNotFound(cable, found));
    }
    // No overlay used here has this number, so the first select_overlay() really reaches the node.
    currentOverlay = 1023;
}

void HILLink::lock_node()
{
    if (!node)
        return;
    if (zji_lock(node, lockTimeout, ZJI_PACK_STREAM) != ZJI_SUCCESS)
        throw HILException("HIL ERROR: zji_node_lock failed");
    lastLock = clock();
    // Matches no overlay, so the next select_overlay() after locking is sent even if it asks for
    // the one used before.
    currentOverlay = -1;
}

void HILLink::unlock_node()
{
    if (node && zji_unlock(node) != ZJI_SUCCESS)
        throw HILException("HIL ERROR: Failed to unlock HDX node");
}

void HILLink::close()
{
    // The first failure is kept and thrown at the end, so a node that fails to close does not
    // prevent the hub from being closed.
    std::string failure;
    if (node) {
        if (zji_close_device(node) != ZJI_SUCCESS)
            failure = "HIL ERROR: Failed to close HDX node";
        // Reset even after a failure, so a second close() does not touch the same handle again.
        node = nullptr;
    }
    // Hub 0 is a valid handle; a negative value means none is open.
    if (hub >= 0) {
        if (hdx_hub_close(hub) != 0 && failure.empty())
            failure = "HIL ERROR: Failed to close link to HDX hub " + std::to_string(hub) + "\n";
        hub = -1;
    }
    if (!failure.empty())
        throw HILException(failure);
}

void HILLink::select_overlay(int overlay)
{
    if (overlay == currentOverlay)
        return;
    if (zji_access_overlay(node, static_cast<std::uint32_t>(overlay), nullptr) != ZJI_SUCCESS)
        throw HILException("HIL ERROR: zji_access_overlay failed");
    // Recorded only after success, so a failed selection is tried again on the next call.
    currentOverlay = overlay;
}

void HILLink::assert_sclr()
{
    // Selecting the overlay is the whole action, with no data shifted. The next select_overlay()
    // with another number, such as the 0 in exchange(), moves off it.
    if (node)
        select_overlay(1);
}

// The results list the output width first, while the ROM and calibrate() have the input width
// first; both are int, so a swap would compile. Without a node the arguments stay untouched.
void HILLink::read_config_rom(std::uint32_t& designId, int& outputBits, int& inputBits)
{
    if (!node)
        return;
    // Both reads are checked: the checks below must not run on bytes the
    // node never sent.
    select_overlay(3);
    std::uint8_t rom[18] = {0};
    if (zji_access_dr_repeat(node, 4, ZJI_DR_UPDATE | ZJI_DR_CAPTURE, 0, 0, nullptr, 0, 4, rom, 18) != ZJI_SUCCESS)
        throw HILException("HIL ERROR: failed to read config rom");
    std::uint8_t const pattern[4] = {kCalibrationPattern & 0xff, kCalibrationPattern >> 8 & 0xff,
                                     kCalibrationPattern >> 16 & 0xff, kCalibrationPattern >> 24};
    // 65 bytes hold the 520 captured bits, in which calibrate() looks for the returned pattern.
    std::uint8_t scanned[65] = {0};
    if (zji_access_dr(node, 520, ZJI_DR_UPDATE | ZJI_DR_CAPTURE, 0, 32, pattern, 0, 520, scanned) != ZJI_SUCCESS)
        throw HILException("HIL ERROR: failed to read config rom");
    zji_flush(node);
    if ((rom[1] << 4 | rom[0]) != kHilManufacturerId)
        throw HILException("HIL ERROR: device not valid");
    // Each ROM byte carries one nibble, the least significant first: bytes 4, 1, 0, 0 give 0x0014
    // = 20.
    auto const number = [&rom](int first, int nibbles) {
        std::uint32_t value = 0;
        for (int k = nibbles; k-- > 0;)
            value = value << 4 | (rom[first + k] & 15u);
        return value;
    };
    // The 18 entries are two for the manufacturer id, eight for the design id and four for each
    // width.
    designId = number(2, 8);
    inputBits = static_cast<int>(number(10, 4));
    outputBits = static_cast<int>(number(14, 4));
    calibrate(scanned, inputBits, outputBits);
}

void HILLink::calibrate(std::uint8_t const* scanned, int inputBits, int outputBits)
{
    int offset = -1;
    // The first match wins. A pattern found at bit 9 gives offset 5, and the last start, 495, ends
    // at bit 518, inside the 520 scanned bits.
    for (int i = 4; i <= 495 && offset < 0; ++i) {
        std::uint32_t value = 0;
        for (int b = 0; b < 24; ++b)
            value |= static_cast<std::uint32_t>(bitAt(scanned, i + b)) << b;
        if (value == (kCalibrationPattern & 0xffffff))
            offset = i - 4;
    }
    if (offset < 0)
        throw HILException("HIL ERROR: offset not found");
    // Rounds up to a multiple of 8 strictly above the wider port: 20 bits give 24, and 8 bits give
    // 16.
    int const w = (std::max(inputBits, outputBits) + 8) / 8 * 8;
    // Finds the smallest c, at least 3, with 2^c >= w. For w = 24 that is 5, so offsets 0 to 31
    // are accepted.
    int c = 3;
    while ((1 << c) < w)
        ++c;
    if (offset >= 1 << c)
        throw HILException("HIL ERROR: offset is too large");
    select_overlay(2);
    std::uint8_t const bits[4] = {static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8), 0, 0};
    // Exactly c bits are shifted, which the range check above makes enough to hold the offset.
    if (zji_access_dr(node, static_cast<std::uint32_t>(c), ZJI_DR_UPDATE, 0, static_cast<std::uint32_t>(c), bits, 0, 0,
                      nullptr) != ZJI_SUCCESS)
        throw HILException("HIL ERROR: failed to read config rom");
}

void HILLink::exchange(std::uint8_t const* data, std::uint8_t* received, int bytes)
{
    // The time runs from the last locking and not from the last exchange, so a steady stream of
    // exchanges renews the lock too, at the first call more than 750 ms after it.
    if (node && clock() - lastLock > std::chrono::milliseconds(750)) {
        // Renewed after a pause; a lock lost meanwhile shows in the access below.
        zji_unlock(node);
        zji_lock(node, lockTimeout, ZJI_PACK_STREAM);
        lastLock = clock();
    }
    select_overlay(0);
    // Lengths are given in bits, so data and received must each hold the full number of bytes; 3
    // bytes make a 24-bit scan.
    auto const bits = static_cast<std::uint32_t>(8 * bytes);
    // A failed access is an error: the received bytes would be stale.
    if (ZJI_ERROR const code =
            zji_access_dr(node, bits, ZJI_DR_UPDATE | ZJI_DR_CAPTURE, 0, bits, data, 0, bits, received))
        throw HILException("HIL ERROR: zji_access_dr failed. Error code:" + std::to_string(code));
    zji_flush(node);
}
