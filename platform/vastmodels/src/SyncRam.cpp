// The synchronous RAM (vmdl_nrvsyncram, vmdl_norvane_syncram): one memory of
// numwords_a words of width_a bits, seen through port A in words of width_a
// and through port B in words of width_b.
//
// operation_mode SINGLE_PORT reads and writes through A; ROM only reads
// through A; DUAL_PORT writes through A and reads through B;
// BIDIR_DUAL_PORT reads and writes through both. Port A works at the edges
// of clock0 (with clocken0), port B at those of the clock address_reg_b
// names (clock1 with clocken1 unless it is CLOCK0); clock_enable_input_x
// BYPASS ignores the enable. At its edge a port takes its address (unless
// addressstall_x is set), writes data_x where wren_x is set, in the bits
// that byteena_x enables (one enable bit per byte_size bits when
// width_byteena_x is above 1), and reads its word: the new contents, or the
// old with read_during_write_mode_port_x OLD_DATA (for a read through B of a
// word A wrote, read_during_write_mode_mixed_ports OLD_DATA). Port B reads
// only while rden_b is set; rden_a is accepted and not used. With
// outdata_reg_x CLOCK0 or CLOCK1 the read word passes through one more
// register on that clock (and its enable), which aclr0 or aclr1 clears at
// once as outdata_aclr_x CLEAR0 or CLEAR1 says. The memory starts cleared,
// or unknown with power_up_uninitialized TRUE. An initialisation file is not
// read: a memory given one starts unknown, so that no read passes off zeros
// as its contents. A word outside the memory or at an unknown address reads unknown and
// takes no write; unknown data or enable bits write unknown bits. eccstatus
// stays 0.
#include <cyclar/vmdl_contract.h>
#include <vastmodels/Model.h>

#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace vastmodels;

bool sameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Most bits a memory of this model holds.
constexpr int64_t kMaxBits = int64_t(1) << 28;

class BitMemory {
public:
    void reset(int64_t bits, bool unknownContents) {
        mBits = bits >= 0 && bits <= kMaxBits ? bits : 0;
        const size_t words = static_cast<size_t>((mBits + 31) / 32);
        mValues.assign(words, 0u);
        mUnknowns.assign(words, unknownContents ? ~0u : 0u);
    }

    bool holds(int64_t offset, int width) const { return offset >= 0 && offset + width <= mBits; }

    VLIB_UINTEGER read(int64_t offset, int width) const {
        VLIB_UINTEGER r(0u, width);
        for (int k = 0; k < r.word_count(); ++k) {
            uint32_t value = 0, unknownBits = 0;
            for (int b = 0; b < 32 && 32 * k + b < width; ++b) {
                const int64_t at = offset + 32 * k + b;
                value |= bitOf(mValues, at) << b;
                unknownBits |= bitOf(mUnknowns, at) << b;
            }
            r.set_word(k, value);
            r.set_unknown_word(k, unknownBits);
        }
        return r;
    }

    // Bit i takes data bit i where enable(i) says so.
    template <class Enable>
    void write(int64_t offset, const VLIB_UINTEGER& data, Enable enable) {
        for (int i = 0; i < data.width(); ++i) {
            bool enableUnknown = false;
            if (!enable(i, enableUnknown)) continue;
            const int64_t at = offset + i;
            const bool unknownBit = enableUnknown || data.is_unknown(i) || data.get_flags() != 0;
            setBit(mValues, at, !unknownBit && data.bit(i));
            setBit(mUnknowns, at, unknownBit);
        }
    }

private:
    static uint32_t bitOf(const std::vector<uint32_t>& words, int64_t at) {
        return (words[static_cast<size_t>(at / 32)] >> (at % 32)) & 1u;
    }
    static void setBit(std::vector<uint32_t>& words, int64_t at, bool on) {
        uint32_t& w = words[static_cast<size_t>(at / 32)];
        const uint32_t bit = 1u << (at % 32);
        w = on ? w | bit : w & ~bit;
    }

    int64_t mBits = 0;
    std::vector<uint32_t> mValues;
    std::vector<uint32_t> mUnknowns;
};

struct RamPort {
    std::string suffix;  // "_a" or "_b"
    int width = 1;
    int64_t words = 1;
    int byteEnables = 1;
    bool reads = false;
    bool writes = false;
    bool oldData = false;
    std::string clock, clockEnable;  // of the address, data and write side
    bool inputBypass = false;
    bool registered = false;  // the read word passes an output register
    std::string outClock, outClockEnable, outClear;
    bool outputBypass = false;
    int64_t address = 0;  // -1: unknown
    VLIB_UINTEGER q{0u, 1};
    VLIB_UINTEGER outReg{0u, 1};

    std::string port(const char* name) const { return name + suffix; }
};

class SyncRam : public Model {
protected:
    void start() override {
        auto is = [this](const char* m) { return textIs("operation_mode", "SINGLE_PORT", m); };
        const bool dual = is("DUAL_PORT"), bidir = is("BIDIR_DUAL_PORT"), rom = is("ROM");
        setUp(mA, "_a", "CLOCK0");
        setUp(mB, "_b", text("address_reg_b", "CLOCK1"));
        mA.reads = !dual;
        mA.writes = !rom;
        mB.reads = dual || bidir;
        mB.writes = bidir;
        mMixedOld = textIs("read_during_write_mode_mixed_ports", "DONT_CARE", "OLD_DATA");
        mByteSize = std::max(1, integer("byte_size", 8));
        const bool contentsUnknown =
            textIs("power_up_uninitialized", "FALSE", "TRUE") || !text("init_file", "").empty();
        mMemory.reset(mA.words * mA.width, contentsUnknown);
    }

    void compute() override {
        // Output registers take what their port showed before this edge.
        for (RamPort* p : {&mA, &mB})
            if (p->registered && risen(p->outClock) && (p->outputBypass || high(p->outClockEnable))) p->outReg = p->q;
        const bool edgeA = edge(mA), edgeB = mB.reads && edge(mB);
        if (edgeA || edgeB) access(edgeA, edgeB);
        for (RamPort* p : {&mA, &mB}) {
            if (!p->outClear.empty() && high(p->outClear)) p->outReg = 0u;
            out(p->port("q"), p->registered ? p->outReg : p->q);
        }
        out("eccstatus", VLIB_UINTEGER(0u, 2));
    }

private:
    void setUp(RamPort& p, const char* suffix, const std::string& clock) {
        p.suffix = suffix;
        const std::string s = suffix;
        p.width = std::max(1, integer("width" + s, 8));
        p.words = std::max(1, integer("numwords" + s, 4));
        p.byteEnables = std::max(1, integer("width_byteena" + s, 1));
        p.oldData = textIs("read_during_write_mode_port" + s, "NEW_DATA_NO_NBE_READ", "OLD_DATA");
        const bool clock0 = sameText(clock, "CLOCK0");
        p.clock = clock0 ? "clock0" : "clock1";
        p.clockEnable = clock0 ? "clocken0" : "clocken1";
        p.inputBypass = textIs("clock_enable_input" + s, "NORMAL", "BYPASS");
        const std::string reg = text("outdata_reg" + s, "UNREGISTERED");
        const bool out0 = sameText(reg, "CLOCK0");
        p.registered = out0 || sameText(reg, "CLOCK1");
        p.outClock = out0 ? "clock0" : "clock1";
        p.outClockEnable = out0 ? "clocken0" : "clocken1";
        p.outputBypass = textIs("clock_enable_output" + s, "NORMAL", "BYPASS");
        const std::string clear = text("outdata_aclr" + s, "NONE");
        p.outClear = sameText(clear, "CLEAR0") ? "aclr0" : sameText(clear, "CLEAR1") ? "aclr1" : "";
        p.address = 0;
        p.q.resize(p.width);
        p.q = 0u;
        p.outReg.resize(p.width);
        p.outReg = 0u;
    }

    bool edge(const RamPort& p) const { return risen(p.clock) && (p.inputBypass || high(p.clockEnable)); }

    int64_t offset(const RamPort& p) const { return p.address < 0 || p.address >= p.words ? -1 : p.address * p.width; }

    VLIB_UINTEGER read(const RamPort& p) const {
        const int64_t at = offset(p);
        return at >= 0 && mMemory.holds(at, p.width) ? mMemory.read(at, p.width) : unknown(p.width);
    }

    bool write(const RamPort& p) {
        const int64_t at = offset(p);
        if (!p.writes || !high(p.port("wren")) || at < 0 || !mMemory.holds(at, p.width)) return false;
        const VLIB_UINTEGER& enables = in(p.port("byteena"));
        const int perBit = p.byteEnables > 1 ? mByteSize : p.width;
        mMemory.write(at, fitted(in(p.port("data")), p.width, false), [&](int i, bool& unknownBit) {
            const int e = std::min(i / perBit, p.byteEnables - 1);
            unknownBit = e >= enables.width() || enables.is_unknown(e) || enables.get_flags() != 0;
            return unknownBit || enables.bit(e) != 0;
        });
        return true;
    }

    void access(bool edgeA, bool edgeB) {
        uint64_t n = 0;
        for (RamPort* p : {&mA, &mB}) {
            if ((p == &mA ? edgeA : edgeB) && !high(p->port("addressstall")))
                p->address = smallValue(in(p->port("address")), n) ? static_cast<int64_t>(n) : -1;
        }
        const VLIB_UINTEGER oldA = read(mA), oldB = read(mB);
        const bool wroteA = edgeA && write(mA);
        const bool wroteB = edgeB && write(mB);
        if (edgeA && mA.reads) mA.q = mA.oldData && wroteA ? oldA : read(mA);
        if (edgeB && high("rden_b")) mB.q = (wroteB ? mB.oldData : wroteA && mMixedOld) ? oldB : read(mB);
    }

    RamPort mA, mB;
    bool mMixedOld = false;
    int mByteSize = 8;
    BitMemory mMemory;
};

}  // namespace

extern "C" void* vmdl_create_model() { return createModel<SyncRam>(); }
