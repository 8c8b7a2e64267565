#pragma once

// CP949 (Unified Hangul Code) as a table: every one- and two-byte sequence exactly as
// glibc's iconv reads it, so that a .dbf decodes to the same texts, and is refused for
// the same values, on every system the program runs on. The data (cp949_table.cpp) is
// written by tools/make_cp949_table.cpp.

#include <string>

namespace navrik {

namespace cp949_data {
inline constexpr char16_t kLeadByte = 0xFFFF;
extern const char16_t kSingle[128];
extern const char16_t kPairs[126][190];
}  // namespace cp949_data

// The character at the start of a CP949 byte string.
struct Cp949Char {
    enum Status { Ok, Invalid, Truncated } status = Invalid;
    char16_t code = 0;  // Ok: its code point
    int length = 0;     // Ok: the bytes it takes (1 or 2)
};

// Reads the character at p; requires p < end. Invalid: the byte at p starts no CP949
// character (with what follows it); Truncated: p is a lead byte and the last one.
inline Cp949Char cp949_char_at(const unsigned char* p, const unsigned char* end) noexcept
{
    const unsigned char b = *p;
    if (b < 0x80)
        return {Cp949Char::Ok, char16_t(b), 1};
    const char16_t single = cp949_data::kSingle[b - 0x80];
    if (single != cp949_data::kLeadByte)
        return single ? Cp949Char{Cp949Char::Ok, single, 1} : Cp949Char{};
    if (end - p < 2)
        return {Cp949Char::Truncated, 0, 0};
    const unsigned char t = p[1];
    if (t < 0x41 || t > 0xFE)
        return {};
    const char16_t code = cp949_data::kPairs[b - 0x81][t - 0x41];
    return code ? Cp949Char{Cp949Char::Ok, code, 2} : Cp949Char{};
}

// The CP949 bytes of a code point, or an empty string when CP949 has no such character
// (U+0000 gives one NUL byte).
std::string cp949_bytes_of(char32_t code);

}  // namespace navrik
