// The netlist tokenizer: block-buffered reading of the netlist file and the
// recognition of one token at a time.
#include "cyclar/vo_tokens.h"

#include <climits>
#include <cstring>

namespace Parser {

namespace {

// Takes an int so that the -1 which Peek gives at the end of input can be passed in; it fails all
// these range tests and so ends a word.
bool isLetter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

bool isWordByte(int c)
{
    return isLetter(c) || isDigit(c) || c == '_';
}

// 0 means "not a symbol", and NextToken relies on that to fall through to its error branch, so no
// symbol code may be 0.
int32_t symbolCode(int c)
{
    switch (c) {
    case ',': return kSymComma;
    case '.': return kSymPeriod;
    case '=': return kSymEquals;
    case ':': return kSymColon;
    case ';': return kSymSemicolon;
    case '(': return kSymLParen;
    case ')': return kSymRParen;
    case '[': return kSymLBracket;
    case ']': return kSymRBracket;
    case '{': return kSymLBrace;
    case '}': return kSymRBrace;
    case '~': return kSymTilde;
    default: return 0;
    }
}

int32_t keywordCode(const std::string& word)
{
    // The order must match the keyword constants, since the code is computed as kKwModule plus the
    // index: "wire" at index 4 gives kKwModule + 4. A new word also needs the loop bound raised.
    static const char* const kKeywords[] = {"module", "input",    "output", "inout",
                                            "wire",   "defparam", "assign", "endmodule"};
    for (int32_t i = 0; i < 8; ++i)
        if (word == kKeywords[i])
            return kKwModule + i;
    return 0;
}

}  // namespace

Tokenizer::Tokenizer(const std::string& path)
{
    std::memset(mBuffer, 0, sizeof mBuffer);
    // Binary mode: a return before a line feed is white space either way.
    mFile = std::fopen(path.c_str(), "rb");
    // Kept apart from mFile, because Refill closes the file and clears that pointer once the last
    // block is read.
    mOpened = mFile != nullptr;
}

Tokenizer::~Tokenizer()
{
    if (mFile)
        std::fclose(mFile);
}

// Reads the first token on demand, so no Advance is needed before it. The reference lasts until
// the next Advance, which replaces the token.
const Token& Tokenizer::Current()
{
    if (!mCurrent)
        Advance();
    return *mCurrent;
}

void Tokenizer::Advance()
{
    // NextToken returns true at the end of input. The end token is made once and then kept, so
    // further calls stay at the end.
    if (NextToken() && (!mCurrent || mCurrent->Kind() != kEof))
        mCurrent = std::make_unique<Tok_Eof>();
}

void Tokenizer::Refill()
{
    if (mEof || !mFile) {
        mEof = true;
        return;
    }
    mPosition = 0;
    mLength = static_cast<int>(std::fread(mBuffer, 1, kBlockSize, mFile));
    // A short read means the last block. The file is closed now, but the bytes just read are still
    // served, because Peek compares the position with the length and does not look at mEof. A file
    // that exactly fills its blocks ends with one more read of 0 bytes.
    if (mLength < kBlockSize) {
        mEof = true;
        std::fclose(mFile);
        mFile = nullptr;
    }
}

int Tokenizer::Peek()
{
    if (mPosition >= mLength)
        Refill();
    return mPosition < mLength ? mBuffer[mPosition] : -1;
}

void Tokenizer::Skip()
{
    if (Peek() != -1)
        ++mPosition;
}

// The line end itself stays unread, so SkipWhiteSpace sees it and counts the line.
void Tokenizer::SkipToLineEnd()
{
    for (int c = Peek(); c != -1 && c != '\r' && c != '\n'; c = Peek())
        Skip();
}

bool Tokenizer::SkipBlockComment()
{
    for (;;) {
        if (Peek() == -1)
            return false;
        for (int c = Peek(); c != -1 && c != '*'; c = Peek())
            Skip();
        Skip();
        if (Peek() == '/') {
            Skip();
            return true;
        }
    }
}

// Returns true at the end of input and false when mCurrent holds a token, error tokens included.
// Comments and directives restart the loop, so they never reach the grammar.
bool Tokenizer::NextToken()
{
    for (;;) {
        if (Peek() == -1)
            return true;
        // Dropped before the white space is skipped: if only blanks or comments remain, mCurrent
        // is empty and Advance puts the end token there.
        mCurrent.reset();
        SkipWhiteSpace();
        const int c = Peek();
        if (c == -1)
            return true;
        if (c == '/') {
            Skip();
            if (Peek() == '/') {
                SkipToLineEnd();
                continue;
            }
            if (Peek() == '*') {
                Skip();
                if (!SkipBlockComment())
                    return true;
                continue;
            }
            mCurrent = std::make_unique<Tok_Error>("/");
            return false;
        }
        if (c == '`') {  // a compiler directive
            SkipToLineEnd();
            continue;
        }
        if (isLetter(c) || isDigit(c))
            mCurrent = ReadWord(isDigit(c));
        else if (c == '"')
            mCurrent = ReadString();
        else if (c == '\'')
            mCurrent = ReadBitConstant();
        else if (int32_t code = symbolCode(c)) {
            Skip();
            mCurrent = std::make_unique<Tok_Symbol>(code);
        } else {
            Skip();
            mCurrent = std::make_unique<Tok_Error>(std::string("Unrecognized symbol: ") + static_cast<char>(c));
        }
        return false;
    }
}

std::unique_ptr<Token> Tokenizer::ReadWord(bool number)
{
    std::string word;
    for (int c = Peek(); isWordByte(c); c = Peek()) {
        // A word of exactly kMaxText bytes is accepted; the refusal comes when one more word byte
        // follows.
        if (word.size() == kMaxText) {
            // Refused whole: a longer word would otherwise become two tokens.
            while (isWordByte(Peek()))
                Skip();
            return std::make_unique<Tok_Error>(number ? "Number too long" : "Identifier too long");
        }
        word.push_back(static_cast<char>(c));
        Skip();
    }
    if (!number) {
        if (int32_t code = keywordCode(word))
            return std::make_unique<Tok_Keyword>(code);
        return std::make_unique<Tok_Ident>(std::move(word));
    }
    // The leading digits count (12abc reads as 12); beyond 32 bits is refused.
    int64_t value = 0;
    for (size_t i = 0; i < word.size() && isDigit(word[i]); ++i) {
        // The range is tested after every digit, so the 64-bit value cannot overflow however long
        // the word is. For 2147483648 the last step gives 214748364 * 10 + 8, one above INT32_MAX,
        // and is refused.
        value = value * 10 + (word[i] - '0');
        if (value > INT32_MAX)
            return std::make_unique<Tok_Error>("Number out of range");
    }
    return std::make_unique<Tok_Number>(static_cast<int32_t>(value));
}

std::unique_ptr<Token> Tokenizer::ReadString()
{
    Skip();  // the opening quote
    std::string text;
    for (int c = Peek(); c != -1 && c != '"'; c = Peek()) {
        if (text.size() == kMaxText) {
            // The rest of the long string is consumed up to its closing quote, so its text is not
            // read as tokens.
            while (Peek() != -1 && Peek() != '"')
                Skip();
            Skip();
            return std::make_unique<Tok_Error>("String too long");
        }
        text.push_back(static_cast<char>(c));
        Skip();
    }
    Skip();  // the closing quote, when there is one
    return std::make_unique<Tok_String>(std::move(text));
}

// Appends to digits instead of replacing it, so ReadBitConstant can call it twice, for the base
// and for the digits, with kMaxText limiting both together.
bool Tokenizer::ReadConstantBytes(std::string& digits)
{
    for (int c = Peek(); isWordByte(c); c = Peek()) {
        if (digits.size() == kMaxText) {
            while (isWordByte(Peek()))
                Skip();
            return false;
        }
        digits.push_back(static_cast<char>(c));
        Skip();
    }
    return true;
}

void Tokenizer::SkipWhiteSpace()
{
    for (int c = Peek(); c == ' ' || c == '\t' || c == '\r' || c == '\n'; c = Peek()) {
        // Only the line feed counts, so a return and line feed pair is one line.
        if (c == '\n')
            ++mLine;
        Skip();
    }
}

// A size in front of the quote has already been read as a number token: 8'b0101 gives the number
// 8, then the constant 'b0101.
std::unique_ptr<Token> Tokenizer::ReadBitConstant()
{
    Skip();  // the quote
    std::string digits;
    if (!ReadConstantBytes(digits))
        return std::make_unique<Tok_Error>("Constant too long");
    // Verilog allows white space between the base and the digits: 8'b 1.
    const bool baseOnly = digits.size() == 1 && std::strchr("bBoOdDhH", digits[0]);
    if (baseOnly) {
        SkipWhiteSpace();
        if (!ReadConstantBytes(digits))
            return std::make_unique<Tok_Error>("Constant too long");
    }
    // Only these exact spellings become keywords; b00 or B0 stays a constant. With 1'b 1 the two
    // reads join to "b1", so the blank makes no difference.
    if (digits == "b0" || digits == "b1")
        return std::make_unique<Tok_Keyword>(digits == "b0" ? kKwBit0 : kKwBit1);
    // Reached when no letter, digit or underscore follows the quote.
    if (digits.empty())
        return std::make_unique<Tok_Error>("Malformed bit constant");
    return std::make_unique<Tok_Constant>("'" + digits);
}

}  // namespace Parser
