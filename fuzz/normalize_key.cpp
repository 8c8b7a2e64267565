// normalize_key on arbitrary texts: the key holds no whitespace and none of the
// four dashes, keying a key changes nothing, and the key is the text with only
// such characters taken out (no other character changed, added or reordered).

#include "fuzz_check.h"

#include "cadastral/normalize_key.h"
#include "common/whitespace.h"

#include <cstddef>
#include <cstdint>

namespace {

bool removable(QChar c)
{
    const char16_t u = c.unicode();
    return navrik::is_whitespace(c) || u == u'-' || u == u'\u2010' || u == u'\u2013' ||
           u == u'\u2014';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // First byte picks how the rest becomes text: UTF-8 (the common case) or raw
    // UTF-16 units (reaches lone surrogates and every BMP code point directly).
    const QString text = (data[0] & 1)
                             ? navrik::fuzz::utf16_from_bytes(data + 1, size - 1)
                             : QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                                 qsizetype(size - 1));

    const QString key = navrik::normalize_key(text);
    for (QChar c : key)
        FUZZ_CHECK(!removable(c), "key keeps " + navrik::fuzz::units(key));
    FUZZ_CHECK(navrik::normalize_key(key) == key, "not idempotent: " + navrik::fuzz::units(key));

    // Walk the text: each kept unit must be the next unit of the key.
    qsizetype k = 0;
    for (QChar c : text) {
        if (removable(c))
            continue;
        FUZZ_CHECK(k < key.size() && key.at(k) == c,
                   "key differs from text less whitespace/dashes: " + navrik::fuzz::units(text));
        ++k;
    }
    FUZZ_CHECK(k == key.size(), "key has extra units: " + navrik::fuzz::units(key));
    return 0;
}
