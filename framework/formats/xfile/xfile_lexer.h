// Token streams of the .X text and binary encodings, read through one interface so that
// the parser never knows which encoding it reads. Every read is bounds-checked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class XTokenKind {
    End,
    Error,
    OpenBrace,
    CloseBrace,
    Name,       // identifier or bare word
    String,     // quoted string (text) or string record (binary)
    Integer,
    Float,
    Guid,
    Separator,  // ',' or ';'
    Template,   // the "template" keyword
    Other,      // brackets, primitive type keywords and the like
};

struct XToken {
    XTokenKind kind = XTokenKind::End;
    std::string_view text;  // Name, String, and the spelling of a text-format number
    std::int64_t integer = 0;
    double number = 0.0;    // Integer and Float both fill it
};

class XLexer {
public:
    // data: the bytes after the 16-byte header. binary selects the token encoding;
    // float_bits (32 or 64) is the size of binary floats.
    XLexer(const std::uint8_t* data, std::size_t size, bool binary, int float_bits);

    XToken next();
    const XToken& peek();
    // Skips separators and takes the next token when it is a number (the hot path of the
    // reader); otherwise leaves that token to be peeked and returns false.
    bool next_number(double* value, std::int64_t* integer);

    bool binary() const { return binary_; }
    // Bytes not yet consumed: bounds the plausible size of any count read now.
    std::size_t remaining() const;
    // Where the reader stands, for messages ("line 12" or "byte 4096").
    std::string where() const;
    // The reason of the last Error token.
    const std::string& error() const { return error_; }

private:
    XToken read_text();
    XToken read_binary();
    XToken fail(const std::string& why);
    void skip_text_space();

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool binary_;
    int float_bits_;
    int line_ = 1;

    // An open binary number list: elements are handed out one at a time.
    bool list_is_float_ = false;
    std::uint32_t list_left_ = 0;

    bool has_peeked_ = false;
    XToken peeked_;
    std::string error_;
};
