/*
 * Converts UTF-8 to CP949 one code point at a time: each is decoded, looked up in the program's
 * table and its bytes appended. Empty input gives empty output.
 */
#include "cp949_text.h"

#include "cadastral/cp949_table.h"

#include <stdexcept>

namespace navrik::gen {

namespace {

// The code points of UTF-8 text that is known to be well formed (the generator's own).
char32_t next_code_point(const std::string& s, std::size_t& i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the number of bytes that follow. 대 is EB 8C 80: two follow, the mask
    // 0x0F leaves 0xB, and six bits from each make 0xB300.
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t code = extra == 0 ? b : b & (0x3F >> extra);
    if (i + std::size_t(extra) >= s.size())
        throw std::runtime_error("text is not UTF-8: " + s);
    for (int k = 1; k <= extra; ++k)
        code = code << 6 | (static_cast<unsigned char>(s[i + std::size_t(k)]) & 0x3F);
    i += std::size_t(extra) + 1;
    return code;
}

}  // namespace

std::string utf8_to_cp949(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t code = next_code_point(utf8, i);
        const std::string bytes = cp949_bytes_of(code);
        // An empty result means the table has no entry.
        if (bytes.empty())
            throw std::runtime_error("text not representable in CP949: " + utf8);
        out += bytes;
    }
    return out;
}

}  // namespace navrik::gen
