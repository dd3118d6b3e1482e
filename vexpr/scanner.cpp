#include "vexpr/scanner.h"

#include <cinttypes>
#include <cstring>
#include <iterator>

#include "vexpr/error.h"

namespace vexpr {

std::string placeText(const SourcePosition& at) {
  return formatText("line %" PRId32 ", column %" PRId32, at.line, at.column);
}

const char* const kOperatorSpellings[21] = {
    "||", "&&", "==", "!=", "<=", ">=",  "<<",  ">>", "++", "--", "->",
    "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "^=", "|="};

namespace {

struct Keyword {
  const char* spelling;
  int code;
};

// Sorted by spelling for the binary search; the codes are not in that order.
const Keyword kKeywords[32] = {
    {"auto", KW_AUTO},         {"break", KW_BREAK},
    {"case", KW_CASE},         {"char", KW_CHAR},
    {"const", KW_CONST},       {"continue", KW_CONTINUE},
    {"default", KW_DEFAULT},   {"do", KW_DO},
    {"double", KW_DOUBLE},     {"else", KW_ELSE},
    {"enum", KW_ENUM},         {"extern", KW_EXTERN},
    {"float", KW_FLOAT},       {"for", KW_FOR},
    {"goto", KW_GOTO},         {"if", KW_IF},
    {"int", KW_INT},           {"long", KW_LONG},
    {"register", KW_REGISTER}, {"return", KW_RETURN},
    {"short", KW_SHORT},       {"signed", KW_SIGNED},
    {"sizeof", KW_SIZEOF},     {"static", KW_STATIC},
    {"struct", KW_STRUCT},     {"switch", KW_SWITCH},
    {"typedef", KW_TYPEDEF},   {"union", KW_UNION},
    {"unsigned", KW_UNSIGNED}, {"void", KW_VOID},
    {"volatile", KW_VOLATILE}, {"while", KW_WHILE},
};

bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isHexDigit(int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isBlank(int c) { return c == ' ' || c == '\t'; }
bool isIntegerSuffix(int c) { return c == 'u' || c == 'U' || c == 'l' || c == 'L'; }

// Characters that may follow a backslash on their own to form an escape.
bool isSimpleEscape(int c) {
  return c != 0 && std::strchr("'\"?\\abfnrtvABFNRTV01234567", c) != nullptr;
}

}  // namespace

// Scan action of the operator or comment opening spelled `text` (false when
// there is none), and whether a longer spelling starts with `text`.
bool Scanner::lookupOperator(const std::string& text, int* action, bool* extendable) {
  static const std::string kCommentOpening = "/*";
  bool found = false;
  *extendable = false;
  auto consider = [&](const char* spelling, int code) {
    if (text == spelling) {
      *action = code;
      found = true;
    } else if (std::strncmp(spelling, text.c_str(), text.size()) == 0) {
      *extendable = true;
    }
  };
  for (size_t i = 0; i < std::size(kOperatorSpellings); ++i) {
    consider(kOperatorSpellings[i], OROR + static_cast<int>(i));
  }
  consider(kCommentOpening.c_str(), kCommentOpen);
  return found;
}

int lookupKeyword(const char* text) {
  int low = 0;
  int high = static_cast<int>(std::size(kKeywords)) - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int order = std::strcmp(text, kKeywords[middle].spelling);
    if (order == 0) return kKeywords[middle].code;
    if (order < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return IDENTIFIER;
}

// Reads the next chunk behind the buffered text. Like the scanner this one
// follows, a token that would need 511 buffered characters or more cannot be
// kept, and the program stops rather than cut it.
bool Scanner::fill() {
  if (inputExhausted_) return false;
  if (end_ >= kMoveLimit) {
    const size_t pending = end_ - start_;
    if (pending >= kMoveLimit) {
      throw FatalError("L0029: PCLEX input buffer overflowed\n");
    }
    std::memmove(buffer_, buffer_ + start_, pending);
    start_ = 0;
    end_ = pending;
  }
  const size_t count = std::fread(buffer_ + end_, 1, kChunkSize, input_);
  if (count == 0) {
    if (std::ferror(input_)) {
      throw FatalError("L0048: fread() in PCLEX scanner failed\n");
    }
    inputExhausted_ = true;
    return false;
  }
  end_ += count;
  return true;
}

// Character `offset` places after the token start, or -1 past the end of
// input. Matchers only ever look one character beyond what they have seen,
// as the automaton would, so the buffer limit falls where it always did.
// A NUL byte counts as character 1 for matching.
int Scanner::peek(size_t offset) {
  while (start_ + offset >= end_) {
    if (!fill()) return -1;
  }
  const int c = static_cast<unsigned char>(buffer_[start_ + offset]);
  return c == 0 ? 1 : c;
}

size_t Scanner::skipDigits(size_t offset) {
  while (isDigit(peek(offset))) ++offset;
  return offset;
}

// Length of the token with an optional exponent (e or E, a mandatory sign,
// digits) starting at `offset`; `offset` itself when there is none.
size_t Scanner::matchExponent(size_t offset) {
  const int e = peek(offset);
  if (e != 'e' && e != 'E') return offset;
  const int sign = peek(offset + 1);
  if (sign != '+' && sign != '-') return offset;
  if (!isDigit(peek(offset + 2))) return offset;
  return skipDigits(offset + 3);
}

// End of a character constant or string literal whose opening quote is at
// `offset`, or 0 when it is not terminated on its line.
size_t Scanner::matchQuoted(size_t offset, int quote) {
  size_t at = offset + 1;
  for (;;) {
    const int c = peek(at);
    if (c < 0 || c == '\n') return 0;
    if (c == quote) return at + 1;
    if (c != '\\') {
      ++at;
      continue;
    }
    const int escaped = peek(at + 1);
    if (isSimpleEscape(escaped)) {
      at += 2;
    } else if ((escaped == 'x' || escaped == 'X') && isHexDigit(peek(at + 2))) {
      at += 3;
    } else {
      return 0;
    }
  }
}

Scanner::Match Scanner::matchInitial(int c) {
  // A directive line at the beginning of a line, without its line break,
  // which is left for the line count.
  if (previous_ == '\n' && (isBlank(c) || c == '#')) {
    size_t at = 0;
    while (isBlank(peek(at))) ++at;
    const size_t blanks = at;
    if (peek(at) == '#') {
      for (int d = peek(++at); d >= 0; d = peek(++at)) {
        if (d == '\n') return {at, kSkip};
      }
    }
    if (blanks > 0) return {blanks, kSkip};
    return {1, '#'};
  }
  if (isLetter(c)) {
    if (c == 'L') {
      const int quote = peek(1);
      if (quote == '\'' || quote == '"') {
        if (const size_t end = matchQuoted(1, quote)) {
          return {end, quote == '\'' ? CHARACTER_CONSTANT : STRING_LITERAL};
        }
        return {1, IDENTIFIER};
      }
    }
    size_t at = 1;
    while (isLetter(peek(at)) || isDigit(peek(at))) ++at;
    return {at, IDENTIFIER};  // keyword lookup needs the text: done by the caller
  }
  if (isDigit(c)) {
    const size_t digits = skipDigits(1);
    if (peek(digits) == '.') return {matchExponent(skipDigits(digits + 1)), FLOAT_CONSTANT};
    size_t at = digits;
    while (isIntegerSuffix(peek(at))) ++at;
    return {at, INTEGER_CONSTANT};
  }
  if (c == '.' && isDigit(peek(1))) return {matchExponent(skipDigits(2)), FLOAT_CONSTANT};
  if (c == '\'' || c == '"') {
    if (const size_t end = matchQuoted(0, c)) {
      return {end, c == '\'' ? CHARACTER_CONSTANT : STRING_LITERAL};
    }
    return {1, c};
  }
  if (isBlank(c)) {
    size_t at = 1;
    while (isBlank(peek(at))) ++at;
    return {at, kSkip};
  }
  if (c == '\n') return {1, kLineBreak};

  // Operators, longest spelling first; any other character stands for itself.
  Match best{1, static_cast<int>(static_cast<unsigned char>(buffer_[start_]))};
  std::string spelling(1, static_cast<char>(c));
  int action = 0;
  bool extendable = false;
  lookupOperator(spelling, &action, &extendable);
  while (extendable) {
    const int next = peek(spelling.size());
    if (next < 0) break;
    spelling.push_back(static_cast<char>(next));
    if (lookupOperator(spelling, &action, &extendable)) best = {spelling.size(), action};
  }
  return best;
}

Scanner::Match Scanner::matchComment(int c) {
  if (c == '*') return peek(1) == '/' ? Match{2, kCommentClose} : Match{1, kSkip};
  if (c == '\n') return {1, kLineBreak};
  size_t at = 1;
  for (int d = peek(at); d >= 0 && d != '*' && d != '\n'; d = peek(++at)) {
  }
  return {at, kSkip};
}

int Scanner::scanToken() {
  for (;;) {
    const int c = peek(0);
    if (c < 0) {
      if (endReturned_) {
        throw FatalError("L0030: PCLEX scanner saw EOF twice - shouldn't happen\n");
      }
      endReturned_ = true;
      text_.clear();
      // The end of input is on the last line, not after its line break.
      tokenColumn_ = column_;
      if (previous_ == '\n' && line_ > 1) {
        --line_;
        tokenColumn_ = lineEndColumn_;
      }
      return END_OF_INPUT;
    }
    const Match match = inComment_ ? matchComment(c) : matchInitial(c);
    const char* matched = buffer_ + start_;
    previous_ = static_cast<unsigned char>(matched[match.length - 1]);
    start_ += match.length;
    // No match but a line break's holds a line break.
    tokenColumn_ = column_;
    column_ += static_cast<int32_t>(match.length);
    switch (match.action) {
      case kSkip:
        continue;
      case kLineBreak:
        ++line_;
        lineEndColumn_ = tokenColumn_;
        column_ = 1;
        continue;
      case kCommentOpen:
        inComment_ = true;
        continue;
      case kCommentClose:
        inComment_ = false;
        continue;
      default:
        break;
    }
    text_.assign(matched, strnlen(matched, match.length));
    if (match.action == IDENTIFIER) return lookupKeyword(text_.c_str());
    // A NUL byte stands for itself and so reads as the end of input.
    return match.action;
  }
}

}  // namespace vexpr
