// Token scanner of the C source: longest match over an ANSI C token set, in
// the manner of a lex-style generated scanner whose buffer limits it keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vexpr {

// Token codes. A single-character token is its character code (1 to 255),
// end of input is 0, the parser's error token is 256.
enum TokenCode : int {
  END_OF_INPUT = 0,
  ERROR_TOKEN = 256,
  DDD = 257,  // never produced: "..." scans as three points
  CHARACTER_CONSTANT = 258,
  FLOAT_CONSTANT = 259,
  INTEGER_CONSTANT = 260,
  STRING_LITERAL = 261,
  IDENTIFIER = 262,
  TYPENAME = 263,       // never produced
  ENUM_CONSTANT = 264,  // never produced
  KW_AUTO = 265,
  KW_BREAK,
  KW_CASE,
  KW_CHAR,
  KW_CONST,
  KW_CONTINUE,
  KW_DEFAULT,
  KW_DO,
  KW_DOUBLE,
  KW_ELSE,
  KW_ENUM,
  KW_EXTERN,
  KW_FLOAT,
  KW_FOR,
  KW_GOTO,
  KW_IF,
  KW_INT,
  KW_LONG,
  KW_REGISTER,
  KW_RETURN,
  KW_SHORT,
  KW_SIGNED,
  KW_SIZEOF,
  KW_STATIC,
  KW_STRUCT,
  KW_SWITCH,
  KW_TYPEDEF,
  KW_VOID = 292,
  KW_VOLATILE = 293,
  KW_UNION = 294,
  KW_UNSIGNED = 295,
  KW_WHILE = 296,
  OROR = 297,
  ANDAND,
  EQU,
  NEQ,
  LEQ,
  GEQ,
  SHL,
  SHR,
  ADDADD,
  SUBSUB,
  PTR,
  ADD_ASSIGN = 308,
  SUB_ASSIGN,
  MUL_ASSIGN,
  DIV_ASSIGN,
  MOD_ASSIGN,
  SHL_ASSIGN,
  SHR_ASSIGN,
  AND_ASSIGN,
  XOR_ASSIGN,
  OR_ASSIGN,
  LAST_TOKEN_CODE = OR_ASSIGN,
};

// A place in the source: its line and its column, both from 1; a column
// counts bytes, a tab as one.
struct SourcePosition {
  int32_t line = 0;
  int32_t column = 0;
};

// "line L, column C": a place as the messages name it.
std::string placeText(const SourcePosition& at);

// Spellings of the operator tokens OROR (297) to |= (317), in code order.
extern const char* const kOperatorSpellings[21];

// Keyword code of `text`, or IDENTIFIER when it is no keyword.
int lookupKeyword(const char* text);

class Scanner {
 public:
  explicit Scanner(std::FILE* input) : input_(input) {}

  // Next token code; fatal scanner conditions throw FatalError.
  int scanToken();

  // Text of the token last returned, up to its first NUL byte.
  const std::string& tokenText() const { return text_; }

  // The line of the token last returned; the end of input is on the last
  // line of the text.
  int32_t line() const { return line_; }
  void setLine(int32_t line) { line_ = line; }

  // Where the token last returned starts; the end of input is just past
  // the last character of the text's last line.
  SourcePosition position() const { return {line_, tokenColumn_}; }
  // Whether the token last returned is the end of the text, not a NUL byte.
  bool atEnd() const { return endReturned_; }

 private:
  struct Match {
    size_t length;
    int action;  // a token code, or one of the skip actions below
  };
  enum SkipAction : int { kSkip = -1, kLineBreak = -2, kCommentOpen = -3, kCommentClose = -4 };

  static bool lookupOperator(const std::string& text, int* action, bool* extendable);
  int peek(size_t offset);
  bool fill();
  Match matchInitial(int c);
  Match matchComment(int c);
  size_t matchQuoted(size_t offset, int quote);
  size_t matchExponent(size_t offset);
  size_t skipDigits(size_t offset);

  static constexpr size_t kBufferSize = 1028;
  static constexpr size_t kChunkSize = 512;
  static constexpr size_t kMoveLimit = 511;

  std::FILE* input_;
  char buffer_[kBufferSize];
  size_t start_ = 0;  // first character of the token being matched
  size_t end_ = 0;    // end of the buffered text
  bool inputExhausted_ = false;
  bool endReturned_ = false;
  bool inComment_ = false;
  unsigned char previous_ = '\n';  // so that a directive on the first line is seen
  int32_t line_ = 1;
  int32_t column_ = 1;         // of the next character
  int32_t lineEndColumn_ = 1;  // of the last line break
  int32_t tokenColumn_ = 1;
  std::string text_;
};

}  // namespace vexpr
