/*
 * Checks how source text is cut into tokens, which code and text each token gets, and which inputs
 * stop the scanner for good. Most tests hand a string to scanAll and compare the whole list of
 * code and text pairs, so a missing or extra token fails as well. Tests that need line numbers or
 * the end of input drive a Scanner by hand, where tokenText() and line() describe the token that
 * the last scanToken() returned. Fatal conditions arrive as FatalError and are compared by their
 * exact message.
 */
#include "vexpr/scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support.h"
#include "vexpr/error.h"

namespace vexpr {
namespace {

using testing::fileWith;
using testing::scanAll;
using Tokens = std::vector<std::pair<int, std::string>>;

// A single-character token has the character itself as its code, as in {'=', "="}. The end of
// input has no entry in the list.
struct ScanCase {
  const char* source;
  Tokens tokens;
};

// The scanner takes the longest piece that matches a rule and starts again after it. In "a&&=b" no
// operator &&= exists, so && is taken and = is left. An exponent needs a sign and digits: 2.5e+3
// is one constant, 2.5e3 splits into 2.5 and e3, and 3.e- into three tokens. Comments do not nest,
// so the first closing mark ends them.
TEST(Scanner, LongestMatchAndTheRulesConsequences) {
  const ScanCase cases[] = {
      {"a&=b", {{IDENTIFIER, "a"}, {AND_ASSIGN, "&="}, {IDENTIFIER, "b"}}},
      {"a&&=b", {{IDENTIFIER, "a"}, {ANDAND, "&&"}, {'=', "="}, {IDENTIFIER, "b"}}},
      {"0x1F", {{INTEGER_CONSTANT, "0"}, {IDENTIFIER, "x1F"}}},
      {"1e5", {{INTEGER_CONSTANT, "1"}, {IDENTIFIER, "e5"}}},
      {"1.5f", {{FLOAT_CONSTANT, "1.5"}, {IDENTIFIER, "f"}}},
      {"09 10UL 7lu",
       {{INTEGER_CONSTANT, "09"}, {INTEGER_CONSTANT, "10UL"}, {INTEGER_CONSTANT, "7lu"}}},
      {"'' 'ab' L'x' '\\n' '\\101' '\\x4a'",
       {{CHARACTER_CONSTANT, "''"},
        {CHARACTER_CONSTANT, "'ab'"},
        {CHARACTER_CONSTANT, "L'x'"},
        {CHARACTER_CONSTANT, "'\\n'"},
        {CHARACTER_CONSTANT, "'\\101'"},
        {CHARACTER_CONSTANT, "'\\x4a'"}}},
      {"...", {{'.', "."}, {'.', "."}, {'.', "."}}},
      {".5 1. 2.5e+3 2.5e3 3.e-",
       {{FLOAT_CONSTANT, ".5"},
        {FLOAT_CONSTANT, "1."},
        {FLOAT_CONSTANT, "2.5e+3"},
        {FLOAT_CONSTANT, "2.5"},
        {IDENTIFIER, "e3"},
        {FLOAT_CONSTANT, "3."},
        {IDENTIFIER, "e"},
        {'-', "-"}}},
      {"x # y", {{IDENTIFIER, "x"}, {'#', "#"}, {IDENTIFIER, "y"}}},
      {"\"s\\\"t\" L\"w\"", {{STRING_LITERAL, "\"s\\\"t\""}, {STRING_LITERAL, "L\"w\""}}},
      // Unterminated or badly escaped constants fall back to their first character.
      {"'\\q'", {{'\'', "'"}, {'\\', "\\"}, {IDENTIFIER, "q"}, {'\'', "'"}}},
      {"L'a\nb", {{IDENTIFIER, "L"}, {'\'', "'"}, {IDENTIFIER, "a"}, {IDENTIFIER, "b"}}},
      {"<<= >>= <<< -> -- ++ |= ^= %= /= *= -= += || == != <= >=",
       {{SHL_ASSIGN, "<<="},
        {SHR_ASSIGN, ">>="},
        {SHL, "<<"},
        {'<', "<"},
        {PTR, "->"},
        {SUBSUB, "--"},
        {ADDADD, "++"},
        {OR_ASSIGN, "|="},
        {XOR_ASSIGN, "^="},
        {MOD_ASSIGN, "%="},
        {DIV_ASSIGN, "/="},
        {MUL_ASSIGN, "*="},
        {SUB_ASSIGN, "-="},
        {ADD_ASSIGN, "+="},
        {OROR, "||"},
        {EQU, "=="},
        {NEQ, "!="},
        {LEQ, "<="},
        {GEQ, ">="}}},
      {"a/*x*y**/b/**/c", {{IDENTIFIER, "a"}, {IDENTIFIER, "b"}, {IDENTIFIER, "c"}}},
      {"/* a /* b */ c */", {{IDENTIFIER, "c"}, {'*', "*"}, {'/', "/"}}},
      {"a /* never closed", {{IDENTIFIER, "a"}}},
      {"\xC3\xA9", {{0xC3, "\xC3"}, {0xA9, "\xA9"}}},
  };
  for (const ScanCase& c : cases) {
    EXPECT_EQ(scanAll(c.source), c.tokens) << c.source;
  }
  // A NUL byte reads as the end of input, but is text inside a literal.
  EXPECT_EQ(scanAll(std::string("a\0b", 3)), (Tokens{{IDENTIFIER, "a"}}));
  // The length 7 is given because the string would otherwise end at its NUL. The literal is
  // consumed up to its closing quote, since c comes next, but its text is kept only up to the NUL.
  EXPECT_EQ(scanAll(std::string("\"a\0b\" c", 7)),
            (Tokens{{STRING_LITERAL, "\"a"}, {IDENTIFIER, "c"}}));
}

// All 32 keywords with codes 265 to 296. The codes are not quite alphabetical, as void and
// volatile (292, 293) come before union and unsigned (294, 295), so a code cannot be worked out
// from a keyword's place in the list.
TEST(Scanner, KeywordsHaveTheirCodesAndOtherNamesAreIdentifiers) {
  const std::pair<const char*, int> keywords[] = {
      {"auto", 265},     {"break", 266},   {"case", 267},   {"char", 268},     {"const", 269},
      {"continue", 270}, {"default", 271}, {"do", 272},     {"double", 273},   {"else", 274},
      {"enum", 275},     {"extern", 276},  {"float", 277},  {"for", 278},      {"goto", 279},
      {"if", 280},       {"int", 281},     {"long", 282},   {"register", 283}, {"return", 284},
      {"short", 285},    {"signed", 286},  {"sizeof", 287}, {"static", 288},   {"struct", 289},
      {"switch", 290},   {"typedef", 291}, {"union", 294},  {"unsigned", 295}, {"void", 292},
      {"volatile", 293}, {"while", 296}};
  for (const auto& [spelling, code] : keywords)
    EXPECT_EQ(lookupKeyword(spelling), code) << spelling;
  // Near misses: another case, a keyword with letters added or cut off, and names that sort before
  // the first or after the last keyword.
  for (const char* name : {"Long", "longer", "a", "zz", "_", "whilst", "aut"}) {
    EXPECT_EQ(lookupKeyword(name), IDENTIFIER) << name;
  }
}

TEST(Scanner, DirectivesAtTheBeginningOfALineAreSkippedAndCounted) {
  testing::File input = fileWith("  \t#include <stdio.h>\n#define X 1\nx\n/* a\n * b */ y");
  Scanner scanner(input.get());
  EXPECT_EQ(scanner.scanToken(), IDENTIFIER);
  EXPECT_EQ(scanner.tokenText(), "x");
  EXPECT_EQ(scanner.line(), 3);
  EXPECT_EQ(scanner.scanToken(), IDENTIFIER);
  EXPECT_EQ(scanner.tokenText(), "y");
  EXPECT_EQ(scanner.line(), 5);
  EXPECT_EQ(scanner.scanToken(), END_OF_INPUT);
  EXPECT_EQ(scanner.tokenText(), "");
}

// The directive rule needs the line break that ends it. Without one, the # stands alone and the
// word after it is scanned as a keyword.
TEST(Scanner, ADirectiveWithoutLineBreakIsNoDirective) {
  EXPECT_EQ(scanAll("#if"), (Tokens{{'#', "#"}, {KW_IF, "if"}}));
}

// Tokens of 511 buffered characters or more cannot be kept.
TEST(Scanner, TokensBeyondTheBufferStopTheScanner) {
  // The longest token that still fits, one character below the limit.
  const std::string fits(510, 'a');
  EXPECT_EQ(scanAll(fits + " b"), (Tokens{{IDENTIFIER, fits}, {IDENTIFIER, "b"}}));

  // One source for each kind of long token: name, string, comment, directive and number. Comments
  // and directives yield no token, yet they fill the same buffer.
  for (const std::string& source : {std::string(600, 'a'), "\"" + std::string(700, 's') + "\"",
                                    "/*" + std::string(2000, 'c') + "*/",
                                    "#" + std::string(900, 'd') + "\n", std::string(512, '1')}) {
    try {
      scanAll(source);
      ADD_FAILURE() << "no overflow for " << source.substr(0, 3);
    } catch (const FatalError& e) {
      EXPECT_STREQ(e.what(), "L0029: PCLEX input buffer overflowed\n");
    }
  }
  // Long comments are fine while their lines stay short.
  std::string lines = "/*";
  // Over 16000 characters of comment in lines of 81, far beyond the buffer in total. It passes, so
  // the limit applies to the line and not to the whole comment.
  for (int i = 0; i < 200; ++i) lines += std::string(80, 'x') + "\n";
  EXPECT_EQ(scanAll(lines + "*/ z"), (Tokens{{IDENTIFIER, "z"}}));
}

TEST(Scanner, ReadingPastTheEndAndReadFailuresAreFatal) {
  testing::File input = fileWith("x");
  Scanner scanner(input.get());
  EXPECT_EQ(scanner.scanToken(), IDENTIFIER);
  EXPECT_EQ(scanner.scanToken(), END_OF_INPUT);
  try {
    // The end of input may be returned once. A caller has to stop there, since a further call
    // throws.
    scanner.scanToken();
    ADD_FAILURE() << "second end of input accepted";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "L0030: PCLEX scanner saw EOF twice - shouldn't happen\n");
  }

  // Reading a directory fails on the first read.
  testing::File directory(std::fopen("/", "r"));
  // Without an open stream the rest would test nothing, so the test stops here.
  ASSERT_TRUE(directory);
  // Constructed outside the try block: creating a Scanner must not fail, and the error has to come
  // from the first scanToken().
  Scanner failing(directory.get());
  try {
    failing.scanToken();
    ADD_FAILURE() << "read failure not reported";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "L0048: fread() in PCLEX scanner failed\n");
  }
}

}  // namespace
}  // namespace vexpr
