// The netlist tokenizer, case by case from the token definitions: each row
// is an input text and the tokens it must give, end of file included.
#include "cyclar/vo_tokens.h"
#include "netlist_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Parser;

// Feeds short texts to the Tokenizer and compares the complete token sequence as strings.
// tokensOf() writes the text to a file, steps through it with Current() and Advance(), and passes
// each token to describe(), which shows the kind together with any text or value. Keywords,
// punctuation and bit constants appear as bare kind numbers, so the expected rows depend on the
// numeric order of the kinds.
std::string describe(const Token& t)
{
    switch (t.Kind()) {
    case kEof: return "eof";
    case kError: return "err:" + static_cast<const Tok_Error&>(t).Text();
    case kIdent: return "id:" + static_cast<const Tok_Ident&>(t).Name();
    case kNumber: return "num:" + std::to_string(static_cast<const Tok_Number&>(t).Value());
    case kString: return "str:" + static_cast<const Tok_String&>(t).Text();
    case kConstant: return "const:" + static_cast<const Tok_Constant&>(t).Text();
    default: return "k" + std::to_string(t.Kind());
    }
}

std::vector<std::string> tokensOf(const std::string& text)
{
    nltest::TempDir dir;
    const std::string path = dir.file("t.vo");
    nltest::writeFile(path, text);
    // The tokenizer reads from a path rather than from memory, hence the temporary file.
    Tokenizer tok(path);
    EXPECT_TRUE(tok.IsOpen());
    std::vector<std::string> out;
    // The bound turns a tokenizer that fails to reach the end into a failed comparison instead of
    // a hang. The longest input here gives 3001 tokens, well below it.
    for (int guard = 0; guard < 10000; ++guard) {
        // The token is recorded before the test for the end, so "eof" is itself part of each
        // result.
        out.push_back(describe(tok.Current()));
        if (tok.Current().Kind() == kEof)
            break;
        tok.Advance();
    }
    return out;
}

struct Row {
    std::string text;
    std::vector<std::string> tokens;
};

TEST(NetlistTokenizer, RecognisesEveryTokenForm)
{
    // 1024 characters is the longest accepted word or string; the rows add one more character to
    // step over the limit. For a based constant the leading quote is not counted.
    const std::string longWord(1024, 'a');
    const std::string longString(1024, 's');
    // Some results are easy to misread: 'b1 gives k15 and 'b0 gives k14, but a further digit, as
    // in 'b01, makes it a const token. Letters stuck to a number are dropped, so 12abc gives just
    // num:12. An unclosed string still yields its text, while an unclosed comment yields nothing.
    const std::vector<Row> rows = {
        {"module input output inout wire defparam assign endmodule",
         {"k6", "k7", "k8", "k9", "k10", "k11", "k12", "k13", "eof"}},
        {", . = : ; ( ) [ ] { } ~",
         {"k16", "k17", "k18", "k19", "k20", "k21", "k22", "k23", "k24", "k25", "k26", "k27", "eof"}},
        {"8'b1 1'b0", {"num:8", "k15", "num:1", "k14", "eof"}},
        // White space may follow the base, as in Verilog.
        {"8'b 1 1'b\t\n0", {"num:8", "k15", "num:1", "k14", "eof"}},
        {"'h FF 'b ;", {"const:'hFF", "const:'b", "k20", "eof"}},
        // Other based constants are read whole, to be refused by name.
        {"1'bx", {"num:1", "const:'bx", "eof"}},
        {"'h0", {"const:'h0", "eof"}},
        {"'b01", {"const:'b01", "eof"}},
        {"8'b01010101;", {"num:8", "const:'b01010101", "k20", "eof"}},
        {"4'hF_f)", {"num:4", "const:'hF_f", "k22", "eof"}},
        {"'b1'b0", {"k15", "k14", "eof"}},
        {"' b0", {"err:Malformed bit constant", "id:b0", "eof"}},
        {"'" + longWord + " b", {"const:'" + longWord, "id:b", "eof"}},
        {"'" + longWord + "1 b", {"err:Constant too long", "id:b", "eof"}},
        {"endmodule2 Module a_b9", {"id:endmodule2", "id:Module", "id:a_b9", "eof"}},
        {"12abc 007", {"num:12", "num:7", "eof"}},
        {"\"a b\nc\" \"\"", {"str:a b\nc", "str:", "eof"}},
        {"// only a comment\n/* and a\nblock */  \r\n\t`timescale 1ps/1ps\n", {"eof"}},
        {"a // no line end at the end", {"id:a", "eof"}},
        {"a /* never closed", {"id:a", "eof"}},
        {"a /b", {"id:a", "err:/", "id:b", "eof"}},
        {"\"unterminated", {"str:unterminated", "eof"}},
        {"_x", {"err:Unrecognized symbol: _", "id:x", "eof"}},
        {"\\esc", {"err:Unrecognized symbol: \\", "id:esc", "eof"}},
        // Refused whole, never split or cut.
        {longWord + " b", {"id:" + longWord, "id:b", "eof"}},
        {longWord + "a b", {"err:Identifier too long", "id:b", "eof"}},
        {"\"" + longString + "\" b", {"str:" + longString, "id:b", "eof"}},
        {"\"" + longString + "x\" b", {"err:String too long", "id:b", "eof"}},
        {"2147483647 2147483648", {"num:2147483647", "err:Number out of range", "eof"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(tokensOf(row.text), row.tokens) << "input: " << row.text;
}

TEST(NetlistTokenizer, ByteFourIsAnErrorNotTheEndOfInput)
{
    // The space after \x04 is needed: b is a hexadecimal digit, and directly after the escape it
    // would become part of it.
    EXPECT_EQ(tokensOf(std::string("a \x04 b")),
              (std::vector<std::string>{"id:a", "err:Unrecognized symbol: \x04", "id:b", "eof"}));
}

TEST(NetlistTokenizer, ReadsAcrossBlockBoundariesAndCountsLines)
{
    // Tokens straddle the 4096-byte blocks the file is read in.
    std::string text;
    std::vector<std::string> expected;
    // The text is 16890 bytes long and crosses four block boundaries. The first falls inside w841:
    // its w is byte 4095, the last of the first block, and its digits open the second.
    for (int i = 0; i < 3000; ++i) {
        text += "w" + std::to_string(i) + "\n";
        expected.push_back("id:w" + std::to_string(i));
    }
    expected.push_back("eof");
    EXPECT_EQ(tokensOf(text), expected);

    nltest::TempDir dir;
    // Line ends after a constant's base count too.
    nltest::writeFile(dir.file("l.vo"), "a\nb\r\n\nc 'b\n1 d");
    Tokenizer tok(dir.file("l.vo"));
    for (int line : {1, 2, 4, 5, 5}) {
        tok.Current();
        EXPECT_EQ(tok.Line(), line);
        tok.Advance();
    }
}

TEST(NetlistTokenizer, EndOfFileStaysAndAMissingFileYieldsNothing)
{
    nltest::TempDir dir;
    nltest::writeFile(dir.file("e.vo"), "x");
    Tokenizer tok(dir.file("e.vo"));
    EXPECT_EQ(tok.Current().Kind(), kIdent);
    // Advancing past the end must be harmless, so a caller may go on asking and still get the end
    // token.
    for (int i = 0; i < 3; ++i) {
        tok.Advance();
        EXPECT_EQ(tok.Current().Kind(), kEof);
    }
    Tokenizer missing(dir.file("absent.vo"));
    EXPECT_FALSE(missing.IsOpen());
    // Current() must give a usable token even though no file was opened.
    EXPECT_EQ(missing.Current().Kind(), kEof);
}

}  // namespace
