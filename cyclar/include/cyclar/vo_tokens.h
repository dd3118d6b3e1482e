// The lower layer of the netlist parser: the tokens of the structural
// Verilog subset that gate-level netlists use, and the tokenizer that reads
// them from a file one at a time with one token of lookahead.
//
// The tokenizer never throws. Input it cannot read becomes a Tok_Error,
// which no grammar rule accepts, so the grammar names the rule that met it.
// Words and strings longer than the text buffer, numbers beyond 32 bits and
// bytes outside the subset are such errors: nothing is split, cut or
// silently dropped. 'b0 and 'b1 may have white space after the b, as in
// Verilog ('b 1). A based constant other than 'b0 and 'b1 ('b0101, 'hFF,
// 'bx) is read whole as a Tok_Constant, which the grammar refuses by name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace Parser {

// Token kinds; the grammar tests these numbers.
enum TokenKind : int32_t {
    kEof = 1,
    kError = 2,
    kIdent = 3,
    kNumber = 4,
    kString = 5,
    kKwModule = 6,
    kKwInput = 7,
    kKwOutput = 8,
    kKwInout = 9,
    kKwWire = 10,
    kKwDefparam = 11,
    kKwAssign = 12,
    kKwEndmodule = 13,
    kKwBit0 = 14,  // 'b0
    kKwBit1 = 15,  // 'b1
    kSymComma = 16,
    kSymPeriod = 17,
    kSymEquals = 18,
    kSymColon = 19,
    kSymSemicolon = 20,
    kSymLParen = 21,
    kSymRParen = 22,
    kSymLBracket = 23,
    kSymRBracket = 24,
    kSymLBrace = 25,
    kSymRBrace = 26,
    kSymTilde = 27,
    kConstant = 28,  // a based constant the netlists do not use
};

class Token {
public:
    virtual ~Token() = default;
    virtual int32_t Kind() const = 0;
};

class Tok_Eof : public Token {
public:
    int32_t Kind() const override { return kEof; }
};

class Tok_Error : public Token {
public:
    explicit Tok_Error(std::string text) : mText(std::move(text)) {}
    int32_t Kind() const override { return kError; }
    const std::string& Text() const { return mText; }

private:
    std::string mText;
};

// A based constant as written from its quote on, such as 'b01010101.
class Tok_Constant : public Token {
public:
    explicit Tok_Constant(std::string text) : mText(std::move(text)) {}
    int32_t Kind() const override { return kConstant; }
    const std::string& Text() const { return mText; }

private:
    std::string mText;
};

class Tok_Ident : public Token {
public:
    explicit Tok_Ident(std::string name) : mName(std::move(name)) {}
    int32_t Kind() const override { return kIdent; }
    const std::string& Name() const { return mName; }

private:
    std::string mName;
};

class Tok_Number : public Token {
public:
    explicit Tok_Number(int32_t value) : mValue(value) {}
    int32_t Kind() const override { return kNumber; }
    int32_t Value() const { return mValue; }

private:
    int32_t mValue;
};

class Tok_String : public Token {
public:
    explicit Tok_String(std::string text) : mText(std::move(text)) {}
    int32_t Kind() const override { return kString; }
    const std::string& Text() const { return mText; }

private:
    std::string mText;
};

// Keywords and symbols carry their code as their kind.
class Tok_Keyword : public Token {
public:
    explicit Tok_Keyword(int32_t code) : mCode(code) {}
    int32_t Kind() const override { return mCode; }

private:
    int32_t mCode;
};

class Tok_Symbol : public Token {
public:
    explicit Tok_Symbol(int32_t code) : mCode(code) {}
    int32_t Kind() const override { return mCode; }

private:
    int32_t mCode;
};

class Tokenizer {
public:
    // Longest identifier, number or string the tokenizer accepts.
    static constexpr int kMaxText = 1024;
    static constexpr int kBlockSize = 4096;

    // Opens the file; one that does not open yields no tokens (see IsOpen).
    explicit Tokenizer(const std::string& path);
    ~Tokenizer();
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    bool IsOpen() const { return mOpened; }
    int32_t Line() const { return mLine; }
    // The current token, read first when there is none yet. Owned by the
    // tokenizer and valid until the next advance.
    const Token& Current();
    // Reads the next token; at the end of input the current token becomes
    // (and stays) end of file.
    void Advance();
    // Replaces the current token by the next one; true when the input ended
    // instead (the current token is then left as it was).
    bool NextToken();

private:
    // The byte at the read position, or -1 at the end of input.
    int Peek();
    void Skip();
    void Refill();
    void SkipToLineEnd();
    void SkipWhiteSpace();
    // Appends the word bytes that follow; false when they would pass
    // kMaxText (they are skipped).
    bool ReadConstantBytes(std::string& digits);
    // Skips a block comment after its "/*"; false when the input ends in it.
    bool SkipBlockComment();
    std::unique_ptr<Token> ReadWord(bool number);
    std::unique_ptr<Token> ReadString();
    std::unique_ptr<Token> ReadBitConstant();

    std::FILE* mFile = nullptr;
    unsigned char mBuffer[kBlockSize];
    int mLength = 0;  // bytes held in the buffer
    int mPosition = 0;  // next byte to read; mLength when used up
    bool mOpened = false;
    bool mEof = false;  // the last block has been read
    int32_t mLine = 1;
    std::unique_ptr<Token> mCurrent;
};

}  // namespace Parser
