/*
 * Encodes a code point as CP949 by searching a map inverted from the decoding table; ASCII
 * bypasses the map.
 */
#include "cadastral/cp949_table.h"

#include <unordered_map>

namespace navrik {

namespace {

// The decoding table read backwards; built once, on first use (the decoder never needs it).
const std::unordered_map<char16_t, std::string>& encoder()
{
    static const std::unordered_map<char16_t, std::string> map = [] {
        std::unordered_map<char16_t, std::string> m;
        m.reserve(17200);
        for (int i = 0; i < 128; ++i) {
            const char16_t code = cp949_data::kSingle[i];
            // Neither 0 (no character) nor the lead-byte mark is a character to encode.
            if (code != 0 && code != cp949_data::kLeadByte)
                m.emplace(code, std::string(1, char(0x80 + i)));
        }
        for (int l = 0; l < 126; ++l) {
            for (int t = 0; t < 190; ++t) {
                // Undoes the decoder's offsets: l = 0, t = 0 gives bytes 0x81 0x41. For a repeated
                // code, emplace keeps the first entry.
                if (const char16_t code = cp949_data::kPairs[l][t])
                    m.emplace(code, std::string{char(0x81 + l), char(0x41 + t)});
            }
        }
        return m;
    }();
    return map;
}

}  // namespace

std::string cp949_bytes_of(char32_t code)
{
    if (code < 0x80)
        return std::string(1, char(code));
    // Without this, the char16_t cast would wrap: 0x1AC00 would be looked up as 0xAC00.
    if (code > 0xFFFF)
        return {};
    const auto& map = encoder();
    const auto it = map.find(char16_t(code));
    return it == map.end() ? std::string() : it->second;
}

}  // namespace navrik
