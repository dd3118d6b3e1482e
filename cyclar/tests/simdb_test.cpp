// The netlist database: build operations, the ".simdb" file byte for byte,
// and damaged files refused whole.
#include "cyclar/simdb.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <testsupport/tempdir.h>

namespace {

using namespace cyclartest;
using QZC::Input;
using QZC::Node;
using QZC::ParamValue;
using QZC::Port;
using QZC::SimDB;
using testsupport::readFile;
using testsupport::writeFile;

// Builds netlists in memory with SimDB, saves them into a temporary directory, and checks either
// the raw bytes or what a second database makes of them after Load. The fixture supplies the
// directory and an empty message queue, while the tests outside it work only in memory and clear
// the queue themselves where they compare messages. Load and Save report failure through the
// queue, so an empty queue stands for success unless Load was told to be quiet. The sample netlist
// from fillSample is the common input of the round-trip, write-error and damage tests, and some of
// them depend on its exact numbers.
class SimDBFile : public ::testing::Test {
protected:
    void SetUp() override { messageQueue().clear(); }

    // Must stay declared before dir, because members are initialised in declaration order and dir
    // reads its path.
    testsupport::TempDir tmp;
    const std::string dir = tmp.path();
};

// u1.a (8 bits) fed from design input x by two slices, the second inverted;
// a counter register and a design output.
void fillSample(SimDB& db)
{
    Port* x = db.NewDesignInput("x");
    x->width = 8;
    // A design output is an Input here: seen from inside the netlist it receives a signal, so it
    // is the side that holds slices.
    Input* y = db.NewDesignOutput("y");
    y->width = 8;
    Node* u1 = db.NewNode("u1");
    // SpecificDamageIsNamed searches the saved bytes for origin 1 followed by type code 4, so
    // these two values cannot change without changing that test.
    u1->origin = 1;
    u1->type_code = 4;
    // The cast holds because the name is new. For a name already in use NewPort returns the
    // existing port, whatever direction was asked for.
    Input* a = static_cast<Input*>(u1->NewPort("a", Node::kInput));
    a->width = 8;
    Port* s = u1->NewPort("s", Node::kOutput);
    s->width = 8;
    u1->SetParam("width_o", ParamValue(8));
    u1->SetParam("lpm_hint", ParamValue(0, "UNUSED"));
    // The arguments are lowest input bit, width, source and lowest source bit. With x = 0x5A the
    // low half of a reads A, and the high half reads 5 inverted, which is A, so a = 0xAA.
    a->NewSlice(0, 4, x, 0);
    a->NewSlice(4, 4, x, 4)->inverted = 1;
    y->NewSlice(0, 8, s, 0);
    db.SetTopParam("top_level_name", "sample");
}

TEST(SimDB, BuildOperationsReportCollisions)
{
    messageQueue().clear();
    SimDB db;
    EXPECT_NE(db.ZeroPort(), nullptr);
    EXPECT_NE(db.OnePort(), nullptr);
    Node* n = db.NewNode("n");
    EXPECT_EQ(db.NodeCount(), 1);
    // A collision returns the existing node as well as queuing an error, so the pointer alone does
    // not tell the caller that the name was taken.
    EXPECT_EQ(db.NewNode("n"), n);
    EXPECT_EQ(db.NodeCount(), 1);
    Port* p = n->NewPort("p", Node::kOutput);
    EXPECT_EQ(n->NewPort("p", Node::kInput), p);
    EXPECT_EQ(n->NewPort("q", 2), nullptr);
    // TakeMessages empties the queue, so a copy is kept and put back to read the second severity
    // from the same calls.
    auto queued = messageQueue();
    EXPECT_EQ(
        TakeMessages(MessageSeverity::Error),
        (std::vector<std::string>{"Namespace collision when creating node. Name:n",
                                  "Encountered duplicate port name 'p' on node 'n'. Ports require unique names."}));
    messageQueue() = queued;
    EXPECT_EQ(TakeMessages(MessageSeverity::InternalError),
              std::vector<std::string>{"Unrecognized Port direction code in NewPort."});
}

TEST(SimDB, SlicesRefuseOverlapsAndRouteWideOnes)
{
    messageQueue().clear();
    SimDB db;
    Node* n = db.NewNode("n");
    auto* in = static_cast<Input*>(n->NewPort("in", Node::kInput));
    Port* src = n->NewPort("src", Node::kOutput);
    ASSERT_NE(in->NewSlice(0, 8, src, 0), nullptr);
    // Bits 7 and 8 collide with the first slice at bit 7. The refused slice must not raise the
    // source's fanout, which stays at 1.
    EXPECT_EQ(in->NewSlice(7, 2, src, 0), nullptr);
    EXPECT_EQ(src->fanout, 1);
    // Bits 8 to 15 only touch the first slice, so they are accepted.
    EXPECT_NE(in->NewSlice(8, 8, src, 0), nullptr);
    EXPECT_EQ(src->fanout, 2);
    EXPECT_EQ(in->NewSlice(16, 1, nullptr, 0), nullptr);
    // Ones wider than 32 bits are inverted zeros, and inverted ones plain
    // zeros; narrower ones stay as asked.
    const struct {
        int32_t width;
        bool inverted;
        Port* source;
        uint32_t flag;
    } ones[] = {{40, false, db.ZeroPort(), 1},
                {40, true, db.ZeroPort(), 0},
                {33, true, db.ZeroPort(), 0},
                {32, true, db.OnePort(), 1},
                {8, false, db.OnePort(), 0}};
    // Each row needs a port name of its own; a repeated name would return the earlier port, whose
    // bits from 0 up are already occupied.
    int k = 0;
    for (const auto& row : ones) {
        auto* wide = static_cast<Input*>(n->NewPort("wide" + std::to_string(k++), Node::kInput));
        QZC::Slice* s = wide->NewSlice(0, row.width, db.OnePort(), 0, row.inverted);
        ASSERT_NE(s, nullptr);
        // Width 32 is the last one kept as a link to the ones port, and 33 the first one
        // rewritten. The flag flips with the rewrite, so the value read stays the same.
        EXPECT_EQ(s->source, row.source) << row.width << (row.inverted ? " inverted" : "");
        EXPECT_EQ(s->inverted, row.flag) << row.width << (row.inverted ? " inverted" : "");
    }
    EXPECT_EQ(TakeMessages(MessageSeverity::Error),
              std::vector<std::string>{"Ignored overlapping bit Slice found in Input Port in (link source: src)"});
}

TEST(SimDB, ParamValues)
{
    ParamValue i5(5), t5(5, "abc"), t7(7, "abc"), x5(5, "x");
    EXPECT_EQ(i5.ToString(), "5");
    EXPECT_EQ(t5.ToString(), "abc");
    EXPECT_EQ(ParamValue(-3).ToString(), "-3");
    // The left operand decides the comparison. If it has text, the texts are compared and the
    // integers 5 and 7 do not matter.
    EXPECT_TRUE(t5 == t7);
    EXPECT_TRUE(i5 == x5);
    // Here the left side has the text "x" and the right side none, so they differ, although the
    // same pair in the other order is equal by its integers.
    EXPECT_FALSE(x5 == i5);
    ParamValue v;
    EXPECT_EQ(v.SetString("hi"), "hi");
    EXPECT_EQ(v.int_value, 0);
    // Setting one form resets the other: an integer clears the text, which would otherwise still
    // win in ToString.
    EXPECT_EQ(v.SetInt(4), 4);
    EXPECT_TRUE(v.text.empty());
}

TEST_F(SimDBFile, EmptyDatabaseLayout)
{
    SimDB db;
    db.Save(dir + "/e.simdb");
    // The parts add up to 20 + 12 + 16 + 4 + 4 + 4 = 60 bytes, or 15 words.
    std::string bytes = readFile(dir + "/e.simdb");
    // Header (5 words), "(top)" record: name (1 + 8 bytes), origin, type,
    // marker 55, end flag; integer table end; node end flag; link count.
    ASSERT_EQ(bytes.size(), 5 * 4 + (4 + 8) + 4 * 4 + 4 + 4 + 4);
    // Puts a word together from its bytes, lowest first, so the check does not depend on the
    // host's byte order. The uint8_t casts keep a byte such as 0xCD from being sign-extended where
    // char is signed.
    auto word = [&](size_t i) {
        return uint32_t(uint8_t(bytes[4 * i])) | uint32_t(uint8_t(bytes[4 * i + 1])) << 8 |
               uint32_t(uint8_t(bytes[4 * i + 2])) << 16 | uint32_t(uint8_t(bytes[4 * i + 3])) << 24;
    };
    EXPECT_EQ(word(0), 0x1234ABCDu);
    EXPECT_EQ(word(1), 0x00010000u);
    EXPECT_EQ(word(2), 1u);
    // The name fills words 6 and 7, five characters padded to eight bytes, which puts the origin
    // in word 8, the type in 9 and the marker in 10.
    EXPECT_EQ(word(5), 5u);  // length of "(top)"
    EXPECT_EQ(word(8), 0xFFFFFFFFu);  // origin -1
    EXPECT_EQ(word(10), 55u);
    SimDB back;
    back.Load(dir + "/e.simdb", false, false);
    EXPECT_TRUE(messageQueue().empty());
    // The "(top)" record is in the file but is not counted as a node.
    EXPECT_EQ(back.NodeCount(), 0);
}

TEST_F(SimDBFile, StringsArePaddedToWholeWords)
{
    // A string gets at least one padding byte, so a length that is already a multiple of four
    // grows by a whole word: 3 takes 4 bytes, but 4 takes 8.
    for (auto [len, padded] : {std::pair{0, 4}, {3, 4}, {4, 8}, {5, 8}}) {
        SimDB db;
        db.SetTopParam(std::string(len, 'p'), "");
        // A parameter name is a string: it adds its length word and padding.
        SimDB plain;
        db.Save(dir + "/s.simdb");
        plain.Save(dir + "/p.simdb");
        // Subtracting the file without the parameter leaves only what the parameter adds, for
        // example 4 + 4 + 4 + 4 + 8 = 24 bytes for a three-letter name.
        size_t extra = readFile(dir + "/s.simdb").size() - readFile(dir + "/p.simdb").size();
        // flag, name string, integer, text string (empty: 4 + 4)
        EXPECT_EQ(extra, size_t(4 + 4 + padded + 4 + 8)) << len;
    }
}

TEST_F(SimDBFile, SaveLoadSaveGivesTheSameBytes)
{
    SimDB db;
    fillSample(db);
    db.Save(dir + "/a.simdb");
    SimDB back;
    back.Load(dir + "/a.simdb", true, false);
    EXPECT_TRUE(messageQueue().empty());
    back.Save(dir + "/b.simdb");
    EXPECT_EQ(readFile(dir + "/a.simdb"), readFile(dir + "/b.simdb"));

    // Equal bytes show that nothing was lost between the two files; the checks from here on show
    // that the loaded objects carry the right values.
    Node* u1 = back.FindNode("u1");
    ASSERT_NE(u1, nullptr);
    EXPECT_EQ(u1->origin, 1);
    EXPECT_EQ(u1->type_code, 4);
    EXPECT_EQ(u1->FindParam("lpm_hint")->value.text, "UNUSED");
    EXPECT_EQ(back.GetTopParam("top_level_name"), "sample");
    auto* a = dynamic_cast<Input*>(u1->FindPort("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width, 8);
    ASSERT_EQ(a->SliceCount(), 2u);
    EXPECT_EQ(a->FindSlice(0)->inverted, 0u);
    // FindSlice takes a bit of the input, not an index, so bit 5 finds the slice over bits 4 to 7.
    EXPECT_EQ(a->FindSlice(5)->inverted, 1u);
    EXPECT_EQ(a->FindSlice(5)->source_low_bit, 4);
    // Fanout is right after loading too: both slices of a count towards x.
    EXPECT_EQ(back.FindTopPort("x")->fanout, 2);
    EXPECT_EQ(dynamic_cast<Input*>(back.FindTopPort("y"))->FindSlice(0)->source, u1->FindPort("s"));
}

// A file's link of inverted ones wider than 32 bits reads as the zeros it
// means.
TEST_F(SimDBFile, InvertedWideOnesLoadAsZeros)
{
    SimDB db;
    auto* out = db.NewDesignOutput("o");
    out->width = 40;
    // NewSlice would turn a wide link to the ones port into zeros at once, so the slice is made
    // from zeros and its fields are then overwritten directly.
    QZC::Slice* s = out->NewSlice(0, 40, db.ZeroPort(), 0);
    s->source = db.OnePort();  // as another writer may store it
    s->inverted = 1;
    db.Save(dir + "/ones.simdb");
    SimDB back;
    back.Load(dir + "/ones.simdb", false, false);
    EXPECT_TRUE(messageQueue().empty());
    auto* in = static_cast<Input*>(back.FindTopPort("o"));
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(in->SliceCount(), 1u);
    const QZC::Slice* loaded = in->FindSlice(0);
    EXPECT_EQ(loaded->source, back.ZeroPort());
    EXPECT_EQ(loaded->inverted, 0u);
}

TEST_F(SimDBFile, MissingAndOutdatedFiles)
{
    struct {
        bool ipCore, quiet;
        // The ipCore flag selects the wording. For a missing file, quiet drops only the second
        // message, and the first is still queued.
        std::vector<std::string> fatal;
    } cases[] = {
        {true,
         false,
         {"The simulation model is missing. The Vastcore block needs to be updated or refreshed.",
          " The simulation model is missing or outdated. The Vastcore block needs to be updated or refreshed."}},
        {true, true, {"The simulation model is missing. The Vastcore block needs to be updated or refreshed."}},
        {false,
         false,
         {"The simulation model is missing. Please open the HDL Import block and recompile the simulation model.",
          " The simulation model could not be found or is outdated. Please ensure all HDL Import or State Machine "
          "Editor blocks are up-to-date and all of their dialogue boxes are closed."}},
    };
    for (const auto& c : cases) {
        SimDB db;
        db.Load(dir + "/none.simdb", c.ipCore, c.quiet);
        EXPECT_EQ(TakeMessages(MessageSeverity::FatalError), c.fatal);
    }
    // Only the first word differs from a current header; the next two are the values
    // EmptyDatabaseLayout expects. The length is passed explicitly because the data contains zero
    // bytes.
    writeFile(dir + "/old.simdb", std::string("\x01\x02\x03\x04\x00\x00\x01\x00\x01\x00\x00\x00", 12));
    SimDB db;
    db.Load(dir + "/old.simdb", true, false);
    EXPECT_EQ(
        TakeMessages(MessageSeverity::FatalError),
        std::vector<std::string>{
            " The simulation model is missing or outdated. The Vastcore block needs to be updated or refreshed."});
    db.Load(dir + "/old.simdb", true, true);
    // With quiet set, a file that exists but has the wrong first word leaves no message at all.
    EXPECT_TRUE(messageQueue().empty());
}

TEST_F(SimDBFile, SaveReportsWriteErrors)
{
    SimDB db;
    fillSample(db);
    // A file in a directory that does not exist cannot be written.
    db.Save(dir + "/no/such/dir.simdb");
    EXPECT_EQ(TakeMessages(MessageSeverity::FatalError),
              std::vector<std::string>{"SimDB Save Error: Unable to open/write netlist DB file '" + dir +
                                       "/no/such/dir.simdb': No such file or directory."});
    // A full device fails the write itself.
    if (access("/dev/full", W_OK) == 0) {
        // This device can be opened but refuses the data, so the error has to be caught on
        // writing, which with buffered output may be as late as the flush or close.
        db.Save("/dev/full");
        EXPECT_EQ(TakeMessages(MessageSeverity::FatalError),
                  std::vector<std::string>{
                      "SimDB Save Error: Unable to open/write netlist DB file '/dev/full': No space left on device."});
    }
}

// Every damaged variant of a good file is refused with a message and leaves
// the database untouched: truncations at every length, and single corrupted
// words everywhere.
TEST_F(SimDBFile, DamagedFilesAreRefusedWhole)
{
    SimDB good;
    fillSample(good);
    good.Save(dir + "/good.simdb");
    const std::string bytes = readFile(dir + "/good.simdb");
    const std::string path = dir + "/bad.simdb";

    auto loadsCleanly = [&](const std::string& data, bool& refused) {
        writeFile(path, data);
        messageQueue().clear();
        SimDB db;
        db.Load(path, false, true);
        // A refusal is recognised by its message alone, and the database must then be as empty as
        // before the load.
        refused = !messageQueue().empty();
        if (refused) {
            EXPECT_EQ(db.NodeCount(), 0);
            EXPECT_EQ(db.FindTopPort("x"), nullptr);
            EXPECT_EQ(db.GetTopParam("top_level_name"), "");
        }
        return true;
    };
    for (size_t len = 0; len < bytes.size(); ++len) {
        bool refused = false;
        loadsCleanly(bytes.substr(0, len), refused);
        EXPECT_TRUE(refused) << "truncated to " << len;
    }
    const uint32_t poison[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 1000000u, 0u, 99u};
    // Starts after the first three header words, since a wrong first word is turned down without a
    // message under quiet and would not show as refused.
    for (size_t w = 3; w < bytes.size() / 4; ++w) {
        for (uint32_t p : poison) {
            std::string data = bytes;
            for (int k = 0; k < 4; ++k)
                data[4 * w + k] = static_cast<char>((p >> (8 * k)) & 0xFF);
            bool refused = false;
            // The refusal is not asserted, because a replacement can leave the file valid, such as
            // 0 written over a word that was already 0.
            loadsCleanly(data, refused);  // must not crash, hang or allocate wildly
        }
    }
}

TEST_F(SimDBFile, SpecificDamageIsNamed)
{
    SimDB good;
    fillSample(good);
    good.Save(dir + "/good.simdb");
    std::string bytes = readFile(dir + "/good.simdb");
    // Takes a byte offset, not a word index, and stores the lowest byte first as the file does.
    auto setWord = [](std::string& data, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            data[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    // The last link record: its input-node id (third word) pointed elsewhere.
    std::string badLink = bytes;
    // A link record is 32 bytes long, so its third word starts 24 bytes before the end of the
    // file. The id 0x7FFF is the 32767 in the message.
    setWord(badLink, bytes.size() - 32 + 8, 0x7FFF);
    writeFile(dir + "/link.simdb", badLink);
    SimDB db;
    db.Load(dir + "/link.simdb", false, true);
    EXPECT_TRUE(Contains(TakeMessages(MessageSeverity::FatalError), "unknown id 32767"));

    // u1's origin 1 and type code 4 stand side by side after its name.
    size_t at = bytes.find(std::string("\x01\x00\x00\x00\x04\x00\x00\x00", 8));
    // If the pattern were missing, npos + 4 would wrap round to 3 and the write below would damage
    // the header instead.
    ASSERT_NE(at, std::string::npos);
    std::string badType = bytes;
    setWord(badType, at + 4, 20);
    writeFile(dir + "/type.simdb", badType);
    SimDB db2;
    db2.Load(dir + "/type.simdb", false, true);
    EXPECT_TRUE(Contains(TakeMessages(MessageSeverity::FatalError), "unknown type code 20"));
}

}  // namespace
