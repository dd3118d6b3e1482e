// Intel HEX initialisation, read as a ROM block reads it at start: files
// written by srec_cat read back equal, and small hand-made files show each
// rule of the reader with its exact warning or error text.
#include "StorageBlock.h"

#include <gtest/gtest.h>

#include <testsupport/tempdir.h>

#include <cstdlib>
#include <fstream>
#include <random>

using namespace storagetest;

namespace {

class IntelHex : public ::testing::Test {
protected:
    // Gives back the full path, because the reader puts that same text in its messages and the
    // tests compare them whole.
    std::string write(std::string const& name, std::string const& text) const
    {
        std::string const path = tmp.file(name);
        testsupport::writeFile(path, text);
        return path;
    }

    mexhost::Host host;
    testsupport::TempDir tmp;
};

// The block is returned without being started: start() reads the file, and the tests need to catch
// its error and empty the transcript first. The path "top/rom" is the prefix of the expected
// messages. The 20-bit address covers 1,048,576 words, enough for the 66000-word image.
std::unique_ptr<Block> rom(std::uint64_t words, Port data, std::string const& file)
{
    // A ROM is the RAM model of the ROM kind.
    auto b = std::make_unique<Block>("RAM", std::vector<Port>{ufix(20)}, std::vector<Port>{data},
                                     std::vector<Port>{data, ufix(20)}, "top/rom");
    b->text("ram_type", "ROM").number("numwords", double(words)).text("memory_type", "AUTO");
    b->text("initialization", "From HEX file").text("init_file", file).flag("use_ena", false);
    b->flag("register_outputs", false).text("ClockPhase", "");
    return b;
}

// The first `count` words, read through the ROM's output one step late.
std::vector<double> contents(Block& b, std::size_t count)
{
    // Step a puts out the word at address a - 1, so the first output is dropped and one extra step
    // is run. For count 4 the addresses are 0 to 4; the last only brings out word 3, and its own
    // word is not read.
    std::vector<double> words;
    for (std::size_t a = 0; a <= count; ++a) {
        double const shown = b.step({double(a)}).at(0);
        if (a > 0)
            words.push_back(shown);
    }
    return words;
}

std::string lines(std::initializer_list<char const*> records, char const* end = "\n")
{
    // The ending goes after the last record too, so the end record is a complete line. Passing
    // "\r\n" turns the same records into a CRLF file.
    std::string text;
    for (char const* r : records)
        text += std::string(r) + end;
    return text;
}

} // namespace

TEST_F(IntelHex, FilesWrittenBySrecCatReadBackEqual)
{
    if (std::string(SREC_CAT).empty())
        GTEST_SKIP() << "srec_cat is not installed";
    std::mt19937 random(23);
    // Past 64 Ki words the tool adds an extended linear address record.
    for (std::size_t const words : {std::size_t(256), std::size_t(66000)}) {
        std::string bytes(words, '\0');
        for (char& b : bytes)
            b = char(random());
        std::string const binary = write("image.bin", bytes);
        std::string const hex = tmp.file("image.hex");
        // -obs=1 puts one byte in each record, so one record is one 8-bit word and the addresses
        // count words. A longer record would be taken as a single wide word and bring a width
        // warning or an error.
        std::string const command = std::string(SREC_CAT) + " " + binary + " -binary -o " + hex + " -intel -obs=1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        for (bool const is_signed : {false, true}) {
            // Emptied before each start, so that the check below sees the warnings of this start
            // alone and not those of an earlier pass.
            host.clearTranscript();
            auto block = rom(words, is_signed ? sfix(8) : ufix(8), hex);
            block->start();
            EXPECT_EQ(host.warnings(), std::vector<std::string>{});
            std::vector<double> const read = contents(*block, words);
            std::size_t mismatches = 0;
            for (std::size_t i = 0; i < words; ++i) {
                // The same file serves both passes: byte 0xFF is expected as 255 unsigned and as
                // -1 signed.
                double const expected = is_signed ? double(std::int8_t(bytes[i])) : double(std::uint8_t(bytes[i]));
                // Counting gives one failure with the total instead of up to 66000 of them.
                mismatches += read[i] != expected;
            }
            EXPECT_EQ(mismatches, 0u) << words << " words" << (is_signed ? ", signed" : "");
        }
    }
}

TEST_F(IntelHex, ACorruptedChecksumNamesItsLine)
{
    if (std::string(SREC_CAT).empty())
        GTEST_SKIP() << "srec_cat is not installed";
    // The string is built from a C string, which ends at the first zero byte, so a 0x00 in this
    // image would cut it short.
    std::string const binary = write("image.bin", "\x01\x02\x03\x04");
    std::string const hex = tmp.file("image.hex");
    ASSERT_EQ(std::system((std::string(SREC_CAT) + " " + binary + " -binary -o " + hex + " -intel -obs=1").c_str()), 0);
    std::vector<std::string> text;
    {
        std::ifstream in(hex);
        for (std::string line; std::getline(in, line);)
            text.push_back(line);
    }
    ASSERT_GE(text.size(), 4u);
    // The third line holds the second data record; change its checksum.
    std::string& line = text[2];
    // The last digit is swapped for another valid hexadecimal digit, so the record keeps its
    // length and form and fails on its checksum, not as malformed.
    line.back() = line.back() == '0' ? '1' : '0';
    std::string corrupted;
    for (auto const& l : text)
        corrupted += l + "\n";
    std::string const path = write("corrupt.hex", corrupted);
    auto block = rom(4, ufix(8), path);
    EXPECT_EQ(error_of([&] { block->start(); }), "top/rom: Invalid checksum while reading " + path + ", line number 3");
}

TEST_F(IntelHex, HandMadeFiles)
{
    // A case with an error expects start() to fail, and its words are not read. With an empty
    // error start() must succeed and the words are compared.
    struct Case {
        char const* name;
        std::uint64_t words;
        Port data;
        std::string text;
        std::string error; // "%f" stands for the file name
        // The width check leaves address records alone: the memory of 1-bit words takes the two
        // bytes of one without complaint. Its single data record then gives two warnings, first
        // for the width and then for the word count.
        std::vector<std::string> warnings; // the same
        // May be shorter than the memory: the 65536-word case checks two words. Words that no
        // record sets are expected as 0.
        std::vector<double> expected; // the first words
    };
    // Count 00, address 0000, type 01, checksum FF. The bytes of a valid record add up to 0 modulo
    // 256, here 0x01 + 0xFF = 0x100. A new data record needs its last byte worked out the same
    // way, as in 0x02 + 0x12 + 0x34 + 0xB8 = 0x100.
    char const* const eof = ":00000001FF";
    // One line of 4101 characters. It is expected to give the same message as a file without an
    // end record, so no line number is named.
    std::string const long_line = ":" + std::string(4100, '0');
    // Addresses count words, not bytes: the four 16-bit records sit at 0 to 3. Wide records give
    // their low bits, 0xABCD in 12 bits being 0xBCD; narrow ones are not sign-extended, so 0xFF in
    // a signed 12-bit word is 255. Two records of the wrong width give one warning. An address
    // past the end stops the read, so the record for word 2 after it has no effect. Extended
    // address 1 adds 65536, which puts record address 0 just outside 65536 words, and word 0 keeps
    // its 5.
    std::vector<Case> const cases = {
        {"16-bit words",
         4,
         ufix(16),
         lines({":020000001234B8", ":020001001334B6", ":020002001434B4", ":020003001534B2", eof}),
         "",
         {},
         {0x1234, 0x1334, 0x1434, 0x1534}},
        {"no end record",
         4,
         ufix(8),
         lines({":0100000000FF", ":0100010003FB", ":0100020006F7", ":0100030009F3"}),
         "top/rom: Error reading file %f",
         {},
         {}},
        {"two of four words",
         4,
         ufix(8),
         lines({":0100000000FF", ":0100010003FB", eof}),
         "",
         {"top/rom: Initialization file %f only contains 2 words; expecting 4.\nThe number of words in the "
          "initialization hex file should be equal to that specified for block.\n"},
         {0, 3, 0, 0}},
        {"an address past the memory stops the read",
         4,
         ufix(8),
         lines({":0100000000FF", ":0100010003FB", ":0100040009F2", ":0100020006F7", eof}),
         "",
         {"top/rom: Address is out of range while reading initialization hex file %f, line number 3.\nThe largest "
          "address specified in the initialization hex file must be within the number of words specified for the "
          "block. The usual cause for this error is that the number of words in the initialization hex file is "
          "greater than, rather than equal to, that specified for block. \n"},
         {0, 3, 0, 0}},
        {"16-bit records for 12-bit words",
         2,
         ufix(12),
         lines({":02000000ABCD86", ":02000100ABCE84", eof}),
         "",
         {"top/rom: The data width specified in initialization hex file %f is 16, but the requested data width on "
          "the block is 12. "},
         {0xBCD, 0xBCE}},
        {"8-bit records for 12-bit signed words",
         2,
         sfix(12),
         lines({":01000000FF00", ":0100010001FD", eof}),
         "",
         {"top/rom: The data width specified in initialization hex file %f is 8, but the requested data width on "
          "the block is 12. The remaining 4 memory bits may be removed by synthesis, which may affect your design. "
          "Make sure hex file and memory block data widths match.\n"},
         {255, 1}},
        {"record type 02",
         2,
         ufix(8),
         lines({":0100000000FF", ":020000021000EC", eof}),
         "top/rom: Unsupported record type found in %f, line number 2",
         {},
         {}},
        {"extended linear address 0 for 32-bit words",
         2,
         ufix(32),
         lines({":020000040000FA", ":04000000DEADBEEFC4", ":0400010000000001FA", eof}),
         "",
         {},
         {0xDEADBEEF, 1}},
        {"extended linear address 1 moves past 65536 words",
         65536,
         ufix(8),
         lines({":0100000005FA", ":020000040001F9", ":0100000007F8", eof}),
         "",
         {"top/rom: Address is out of range while reading initialization hex file %f, line number 3.\nThe largest "
          "address specified in the initialization hex file must be within the number of words specified for the "
          "block. The usual cause for this error is that the number of words in the initialization hex file is "
          "greater than, rather than equal to, that specified for block. \n"},
         {5, 0}},
        {"lines without a record count",
         2,
         ufix(8),
         "\n; words\n:0100000000FF\n\n:020000021000EC\n",
         "top/rom: Unsupported record type found in %f, line number 5",
         {},
         {}},
        {"lower-case digits and CRLF line ends",
         2,
         ufix(12),
         lines({":02000000abcd86", ":02000100abce84", eof}, "\r\n"),
         "",
         {"top/rom: The data width specified in initialization hex file %f is 16, but the requested data width on "
          "the block is 12. "},
         {0xBCD, 0xBCE}},
        {"a second record for a word replaces it",
         2,
         ufix(8),
         lines({":0100000000FF", ":01000100F00E", ":010001000FEF", eof}),
         "",
         {"top/rom: Address 1 is set more than once in initialization hex file %f, line number 3. The later record "
          "replaces the earlier one."},
         {0, 0x0F}},
        // The byte count is held against the width in bits: wider records
        // warn and give their low bits.
        {"a 16-bit record for an 8-bit word",
         1,
         ufix(8),
         lines({":020000001234B8", eof}),
         "",
         {"top/rom: The data width specified in initialization hex file %f is 16, but the requested data width on "
          "the block is 8. "},
         {0x34}},
        {"a 24-bit record for a 12-bit word",
         1,
         ufix(12),
         lines({":03000000ABCDEF96", eof}),
         "",
         {"top/rom: The data width specified in initialization hex file %f is 24, but the requested data width on "
          "the block is 12. "},
         {0xDEF}},
        {"more bytes than the word has bits",
         2,
         ufix(8),
         lines({":09000000010101010101010101EE", eof}),
         "top/rom: Data is out of range while reading initialization hex file %f, line number 1",
         {},
         {}},
        {"a record after a leading blank is skipped with a warning",
         2,
         ufix(8),
         lines({" :0100000005FA", "; no record here", ":0100010003FB", eof}),
         "",
         {"top/rom: Line number 1 of initialization hex file %f does not start with ':' and is skipped."},
         {0, 3}},
        {"an address record in a memory of 1-bit words",
         2,
         ufix(1),
         lines({":020000040000FA", ":0100000001FE", eof}),
         "",
         {"top/rom: The data width specified in initialization hex file %f is 8, but the requested data width on "
          "the block is 1. ",
          "top/rom: Initialization file %f only contains 1 words; expecting 2.\nThe number of words in the "
          "initialization hex file should be equal to that specified for block.\n"},
         {1, 0}},
        {"a record cut short",
         2,
         ufix(8),
         lines({":0200000001", eof}),
         "top/rom: Malformed record while reading %f, line number 1",
         {},
         {}},
        {"a field that is not hexadecimal",
         2,
         ufix(8),
         lines({":0100000000FF", ":01000100G1FD", eof}),
         "top/rom: Malformed record while reading %f, line number 2",
         {},
         {}},
        {"a bad end record",
         2,
         ufix(8),
         lines({":0100000000FF", ":00000001FE"}),
         "top/rom: Invalid checksum while reading last record in %f",
         {},
         {}},
        {"a bad address record",
         2,
         ufix(8),
         lines({":020000040000FB", eof}),
         "top/rom: Invalid checksum while reading Extended Linear Address Record (HEX386) %f",
         {},
         {}},
        {"a line beyond the buffer",
         2,
         ufix(8),
         long_line + "\n" + eof + "\n",
         "top/rom: Error reading file %f",
         {},
         {}},
    };
    // Takes the text by value, so the table entry stays as it is. The search starts from the
    // beginning after each replacement, so the file path must not itself hold "%f", or the loop
    // would not end.
    auto with_file = [](std::string text, std::string const& file) {
        for (std::size_t at; (at = text.find("%f")) != std::string::npos;)
            text.replace(at, 2, file);
        return text;
    };
    int n = 0;
    for (Case const& c : cases) {
        std::string const file = write("case" + std::to_string(n++) + ".hex", c.text);
        host.clearTranscript();
        auto block = rom(c.words, c.data, file);
        EXPECT_EQ(error_of([&] { block->start(); }), with_file(c.error, file)) << c.name;
        std::vector<std::string> warnings;
        for (auto const& w : c.warnings)
            warnings.push_back(with_file(w, file));
        // Compares the full list in order, so an extra warning fails the case too. Cases with an
        // error expect no warning before the failure.
        EXPECT_EQ(host.warnings(), warnings) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(contents(*block, c.expected.size()), c.expected) << c.name;
        }
    }

    // No file of this name was written, so opening it fails. The message differs from the one for
    // a file that opens but has no end record.
    auto missing = rom(2, ufix(8), tmp.file("missing.hex"));
    EXPECT_EQ(error_of([&] { missing->start(); }),
              "top/rom: Can't open file " + tmp.file("missing.hex") + " for reading");
}
