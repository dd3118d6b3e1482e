// The ".simdb" file: 32-bit little-endian words, strings as a length word and
// a scrambled zero-padded block. Layout: header, the "(top)" record, the
// integer table, the node records, then one link record per slice, with
// names in links given by the ids they took in the records.
#include "cyclar/simdb.h"

#include "cyclar/messages.h"
#include "cyclar/port_limits.h"
#include "cyclar/sim_type_codes.h"
#include <fileout/fileout.h>
#include <fileout/replacement.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace QZC {

namespace {

constexpr uint32_t kMagic = 0x1234ABCDu;
constexpr uint32_t kVersion = 0x00010000u;
constexpr uint32_t kStringScramble = 0x5C3A96E1u;
// The markers tell the reader what comes next in a node record: an output port, an input port, or
// the end of the ports and the start of the parameters.
constexpr uint32_t kMarkerParams = 55;
constexpr uint32_t kMarkerOutput = 66;
constexpr uint32_t kMarkerInput = 77;
constexpr uint32_t kLinkWords = 8;

// These ids are positions in the reader's starting name list and must keep its order. The first
// free id equals that list's length, 4.
enum PresetId : uint32_t { kIdError = 0, kIdTop = 1, kIdOne = 2, kIdZero = 3, kFirstFreeId = 4 };

}  // namespace

// ---------------------------------------------------------------------------
// Writing

class FileWriter {
public:
    // Shifts put the low byte first whatever the host's byte order: 0x1234ABCD becomes the bytes
    // CD AB 34 12.
    void Word(uint32_t w)
    {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<char>((w >> (8 * i)) & 0xFFu));
    }
    void String(const std::string& s)
    {
        Word(static_cast<uint32_t>(s.size()));
        // Padding leaves at least one zero byte after the text, even when it fills whole words: 3
        // characters take 4 bytes, 4 take 8, and an empty string takes 4. FileReader::String must
        // compute the same size.
        size_t padded = 4 * (s.size() / 4 + 1);
        for (size_t i = 0; i < padded; i += 4) {
            uint32_t w = 0;
            for (size_t k = 0; k < 4; ++k)
                if (i + k < s.size())
                    w |= uint32_t(static_cast<unsigned char>(s[i + k])) << (8 * k);
            Word(w ^ kStringScramble);
        }
    }
    // A name that links refer to: written, and given the next id.
    void Name(const std::string& s)
    {
        String(s);
        // The counter moves on even for a repeated name, because the reader adds one list entry
        // for each name it meets. If two nodes both have a port "a", written as ids 6 and 9, links
        // use 9; the reader holds "a" at both places, so the text is the same.
        ids_[s] = nextId_++;
    }
    uint32_t IdOf(const std::string& s) const
    {
        // A name never written gives id 0, which the reader turns into the text "(ERROR)".
        auto it = ids_.find(s);
        return it == ids_.end() ? uint32_t(kIdError) : it->second;
    }
    // Links wait until the node records are done, because a slice may come from a node whose name
    // has no id yet. Only pointers are kept, so the slices must outlive WriteLinks.
    void QueueLinks(const Input& input)
    {
        input.ForEachSlice([this](Slice* s) { links_.push_back(s); });
    }
    // The eight words of a link go out in the order that FileReader::Link takes them from its
    // array; change both together, along with kLinkWords.
    void WriteLinks()
    {
        Word(static_cast<uint32_t>(links_.size()));
        for (const Slice* s : links_) {
            Word(IdOf(s->source->GetNode()->GetName()));
            Word(IdOf(s->source->GetName()));
            Word(IdOf(s->input->GetNode()->GetName()));
            Word(IdOf(s->input->GetName()));
            Word(static_cast<uint32_t>(s->source_low_bit));
            Word(static_cast<uint32_t>(s->low_bit));
            Word(static_cast<uint32_t>(s->width));
            Word(s->inverted);
        }
    }
    void NodeRecord(const Node& node)
    {
        Name(node.GetName());
        Word(static_cast<uint32_t>(node.origin));
        Word(static_cast<uint32_t>(node.type_code));
        // The constant ports are left out because the SimDB constructor makes them again on load,
        // where a second copy would be refused as a duplicate. Links still reach them through
        // their preset ids.
        node.ForEachPort([this](Port* port) {
            if (port->GetName() != "(zero)" && port->GetName() != "(one)")
                port->Write(*this);
        });
        Word(kMarkerParams);
        // A zero word announces a parameter and a one ends the list, the reverse of the flags
        // around node records in Save.
        node.ForEachParam([this](const Param& p) {
            Word(0);
            String(p.name);
            Word(static_cast<uint32_t>(p.value.int_value));
            String(p.value.text);
        });
        Word(1);
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::map<std::string, uint32_t> ids_{{"(top)", kIdTop}, {"(one)", kIdOne}, {"(zero)", kIdZero}};
    uint32_t nextId_ = kFirstFreeId;
    std::vector<const Slice*> links_;
};

// The marker and name are consumed by FileReader::NodeRecord, which needs them to create the port;
// Port::Read takes only what follows them.
void Port::Write(FileWriter& out) const
{
    out.Word(kMarkerOutput);
    out.Name(name_);
    out.Word(static_cast<uint32_t>(width));
}

void Input::Write(FileWriter& out) const
{
    out.Word(kMarkerInput);
    out.Name(GetName());
    out.Word(static_cast<uint32_t>(width));
    out.Word(static_cast<uint32_t>(reserved));
    out.QueueLinks(*this);
}

// Load reads the same sequence, so any change here needs its match there. The top record goes
// first, which also fixes the order in which names take their ids.
void SimDB::Save(const std::string& path) const
{
    FileWriter out;
    out.Word(kMagic);
    out.Word(kVersion);
    out.Word(1);
    out.Word(static_cast<uint32_t>(reserved_));
    out.Word(static_cast<uint32_t>(node_count_));
    out.NodeRecord(*top_);
    for (const auto& entry : integer_table_) {
        // The value precedes its name because the reader tests this same word for the zero that
        // ends the table.
        out.Word(static_cast<uint32_t>(entry.second));
        out.String(entry.first);
    }
    out.Word(0);
    for (const auto& node : nodes_) {
        out.Word(1);
        out.NodeRecord(*node);
    }
    out.Word(0);
    out.WriteLinks();

    // A short write, a failed flush or close (a full disk shows only there)
    // is a failed save, which leaves the earlier database whole: the file
    // is written beside its place and moved in with the command's files.
    if (const fileout::Failure failure = fileout::replaceInScope(path, out.Bytes()))
        postMessage(MessageSeverity::FatalError,
                    "SimDB Save Error: Unable to open/write netlist DB file '" + path + "': " + *failure + ".");
}

// ---------------------------------------------------------------------------
// Reading

// Reads a whole file image with every count, length and id checked against
// what is there; the first problem stops the read and is kept as its reason.
class FileReader {
public:
    explicit FileReader(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

    bool Word(uint32_t& w)
    {
        // pos_ never passes the end of the data, so the subtraction cannot wrap. A failed read
        // moves nothing and leaves w as it was.
        if (bytes_.size() - pos_ < 4)
            return Fail("the file ends inside a record");
        w = uint32_t(bytes_[pos_]) | uint32_t(bytes_[pos_ + 1]) << 8 | uint32_t(bytes_[pos_ + 2]) << 16 |
            uint32_t(bytes_[pos_ + 3]) << 24;
        pos_ += 4;
        return true;
    }
    bool Int(int32_t& v)
    {
        uint32_t w;
        if (!Word(w))
            return false;
        v = static_cast<int32_t>(w);
        return true;
    }
    bool String(std::string& s)
    {
        uint32_t n;
        if (!Word(n))
            return false;
        // The block size is checked against the remaining bytes before the loop, so the Word calls
        // inside cannot fail and their result is ignored.
        size_t padded = 4 * (size_t(n) / 4 + 1);
        if (padded > bytes_.size() - pos_)
            return Fail("a text runs past the end of the file");
        s.clear();
        bool ended = false;
        for (size_t i = 0; i < padded; i += 4) {
            uint32_t w = 0;
            Word(w);
            w ^= kStringScramble;
            for (int k = 0; k < 4; ++k) {
                char c = static_cast<char>((w >> (8 * k)) & 0xFFu);
                // The text stops at the first zero byte; the stored length only sets the block
                // size. The rest of the block is still read, which leaves pos_ at the next record.
                if (c == '\0')
                    ended = true;
                if (!ended)
                    s.push_back(c);
            }
        }
        return true;
    }
    bool Name(std::string& s)
    {
        if (!String(s))
            return false;
        // The position in this list is the name's id, so a name must be read here exactly where
        // the writer used Name, and plain texts must go through String.
        names_.push_back(s);
        return true;
    }
    // Zero is accepted, and so is the maximum itself.
    bool Width(int32_t& w)
    {
        if (!Int(w))
            return false;
        if (w < 0 || w > cyclar::kMaxPortWidth)
            return Fail("a port width of " + std::to_string(w) + " bits is out of range");
        return true;
    }
    // The caller has already read the node's name and, for other nodes than the top one, created
    // the node under it. The top node's type code is not checked.
    bool NodeRecord(Node& node, bool isTop)
    {
        if (!Int(node.origin) || !Int(node.type_code))
            return false;
        if (!isTop && !Sim::IsKnownTypeCode(node.type_code))
            return Fail("node '" + node.GetName() + "' has the unknown type code " + std::to_string(node.type_code));
        for (;;) {
            uint32_t marker;
            if (!Word(marker))
                return false;
            if (marker == kMarkerParams)
                break;
            if (marker != kMarkerOutput && marker != kMarkerInput) {
                postMessage(MessageSeverity::InternalError,
                            "SimDB Load Error: invalid marker in file. File format invalid? Unable to load netlist.");
                // Marks the message as posted, so Load does not add a second one with an empty
                // reason.
                reported_ = true;
                return false;
            }
            std::string name;
            if (!Name(name))
                return false;
            // Tested before NewPort, which would post its own error and return the old port, whose
            // width would then be overwritten.
            if (node.FindPort(name))
                return Fail("node '" + node.GetName() + "' has two ports named '" + name + "'");
            Port* port = node.NewPort(name, marker == kMarkerInput ? Node::kInput : Node::kOutput);
            // Runs the version for the port's kind: an input takes its reserved word as well as
            // the width.
            if (!port->Read(*this))
                return false;
        }
        for (;;) {
            uint32_t flag;
            if (!Word(flag))
                return false;
            // Non-zero ends the record; zero means a name, an integer and a text follow.
            if (flag)
                return true;
            std::string name, text;
            int32_t v;
            if (!String(name) || !Int(v) || !String(text))
                return false;
            node.SetParam(name, ParamValue(v, text));
        }
    }
    bool Links(SimDB& db)
    {
        uint32_t count;
        if (!Word(count))
            return false;
        // Dividing the bytes left avoids overflow from multiplying a huge count. A link takes 32
        // bytes, so with 100 bytes left a count of 3 passes and 4 is refused.
        if (count > (bytes_.size() - pos_) / (4 * kLinkWords))
            return Fail("the link count " + std::to_string(count) + " is more than the file holds");
        for (uint32_t i = 0; i < count; ++i)
            if (!Link(db))
                return false;
        return true;
    }
    // Keeps the first reason, the one closest to the cause, and returns false so that a caller can
    // fail in one statement.
    bool Fail(const std::string& reason)
    {
        if (reason_.empty())
            reason_ = reason;
        return false;
    }
    // True when the failure was posted already in the loader's own words.
    bool Reported() const { return reported_; }
    const std::string& Reason() const { return reason_; }

private:
    bool NameById(uint32_t id, std::string& name)
    {
        if (id >= names_.size())
            return Fail("a link names the unknown id " + std::to_string(id));
        name = names_[id];
        return true;
    }
    // The top node is not in the name index, so FindNode would miss it.
    Node* NodeByName(SimDB& db, const std::string& name) { return name == "(top)" ? db.Top() : db.FindNode(name); }
    bool Missing(const std::string& what, const std::string& name)
    {
        postMessage(MessageSeverity::InternalError,
                    "SimDB Load Error: Unable to find " + what + " '" + name + "'. Could not link netlist.");
        reported_ = true;
        return false;
    }
    // Ends are found by name in the database, so this works only after all node records are read.
    // A false result has either set a reason or posted its own message.
    bool Link(SimDB& db)
    {
        uint32_t w[kLinkWords];
        for (uint32_t& word : w)
            if (!Word(word))
                return false;
        std::string sourceNode, sourcePort, inputNode, inputPort;
        if (!NameById(w[0], sourceNode) || !NameById(w[1], sourcePort) || !NameById(w[2], inputNode) ||
            !NameById(w[3], inputPort))
            return false;
        Node* in = NodeByName(db, inputNode);
        Node* src = NodeByName(db, sourceNode);
        if (!in || !src)
            return Missing("node", in ? sourceNode : inputNode);
        // The cast is null both for a missing port and for an output port, so a link into an
        // output is refused too.
        auto* input = dynamic_cast<Input*>(in->FindPort(inputPort));
        Port* source = src->FindPort(sourcePort);
        if (!input || !source)
            return Missing("port", input ? sourcePort : inputPort);
        int32_t sourceLowBit = static_cast<int32_t>(w[4]), lowBit = static_cast<int32_t>(w[5]),
                width = static_cast<int32_t>(w[6]);
        const int64_t limit = cyclar::kMaxPortWidth;
        // The sums are made in 64 bits: a low bit of 2147483647 with width 1 gives 2147483648 and
        // is refused instead of wrapping negative. File words of 2147483648 or more turn negative
        // in the casts above and fail the first tests.
        if (sourceLowBit < 0 || lowBit < 0 || width < 1 || sourceLowBit + int64_t(width) > limit ||
            lowBit + int64_t(width) > limit)
            return Fail("a slice of input '" + inputNode + "." + inputPort + "' has bits out of range");
        // The source is known to exist here, so null can only mean an overlap. Wide constant ones
        // were saved as inverted zeros and are not turned round again.
        if (!input->NewSlice(lowBit, width, source, sourceLowBit, w[7] != 0)) {
            reported_ = true;  // the overlap was posted by NewSlice
            return false;
        }
        return true;
    }

    std::vector<unsigned char> bytes_;
    size_t pos_ = 0;
    std::vector<std::string> names_{"(ERROR)", "(top)", "(one)", "(zero)"};
    std::string reason_;
    bool reported_ = false;
};

bool Port::Read(FileReader& in)
{
    return in.Width(width);
}

bool Input::Read(FileReader& in)
{
    return in.Width(width) && in.Int(reserved);
}

// On failure this database keeps its earlier contents. Failure shows only through the posted
// messages, as nothing is returned.
void SimDB::Load(const std::string& path, bool ipCore, bool quiet)
{
    const char* secondMessage =
        ipCore ? " The simulation model is missing or outdated. The Vastcore block needs to be updated or refreshed."
               : " The simulation model could not be found or is outdated. Please ensure all HDL Import or State "
                 "Machine Editor blocks are up-to-date and all of their dialogue boxes are closed.";
    // quiet drops just this general advice; the specific messages are still posted. A file of
    // another format or version has no specific message, so with quiet it fails silently.
    auto fail = [&] {
        if (!quiet)
            postMessage(MessageSeverity::FatalError, secondMessage);
    };

    // The database the command saved, before it is moved in.
    std::ifstream file(fileout::readablePath(path), std::ios::binary);
    if (!file.is_open()) {
        postMessage(MessageSeverity::FatalError,
                    ipCore ? "The simulation model is missing. The Vastcore block needs to be updated or refreshed."
                           : "The simulation model is missing. Please open the HDL Import block and recompile the "
                             "simulation model.");
        fail();
        return;
    }
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    FileReader in(std::move(bytes));
    uint32_t magic, version, third;
    if (!in.Word(magic) || !in.Word(version) || !in.Word(third)) {
        postMessage(MessageSeverity::FatalError, "SimDB Load Error: " + in.Reason() + ". Unable to load netlist.");
        fail();
        return;
    }
    if (magic != kMagic || version != kVersion) {
        fail();  // another format or version: outdated
        return;
    }

    // Read into a scratch database; only a complete read replaces this one.
    SimDB scratch;
    auto read = [&]() -> bool {
        int32_t nodeCount;
        std::string topName;
        // The top name is read through Name to take its place in the id list, though the scratch
        // top node already exists. The node count is only stepped over, since NewNode counts
        // again.
        if (!in.Int(scratch.reserved_) || !in.Int(nodeCount) || !in.Name(topName) ||
            !in.NodeRecord(*scratch.top_, true))
            return false;
        for (;;) {
            int32_t value;
            if (!in.Int(value))
                return false;
            if (value == 0)
                break;
            std::string name;
            if (!in.String(name))
                return false;
            scratch.integer_table_[name] = value;
        }
        for (;;) {
            uint32_t flag;
            if (!in.Word(flag))
                return false;
            if (!flag)
                break;
            std::string name;
            if (!in.Name(name))
                return false;
            // Checked first because NewNode would return the existing node, and this record would
            // then be merged into it.
            if (scratch.FindNode(name))
                return in.Fail("two nodes are named '" + name + "'");
            if (!in.NodeRecord(*scratch.NewNode(name), false))
                return false;
        }
        return in.Links(scratch);
    };
    if (!read()) {
        if (!in.Reported())
            postMessage(MessageSeverity::FatalError, "SimDB Load Error: " + in.Reason() + ". Unable to load netlist.");
        fail();
        return;
    }
    // Reached only after the links are read too. The old nodes and top node are destroyed here, so
    // pointers to them, their ports or slices must not be kept across a successful load.
    TakeContents(scratch);
}

}  // namespace QZC
