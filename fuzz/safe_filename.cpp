// safe_filename on arbitrary names: never empty, none of \ / : * ? " < > | left,
// no whitespace at either end, whitespace only as single plain spaces, and a safe
// name stays as it is.

#include "fuzz_check.h"

#include "common/whitespace.h"
#include "gpx/save_gpx.h"

#include <cstdint>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::optional<QString> name;
    if (size > 0) {
        name = (data[0] & 1) ? navrik::fuzz::utf16_from_bytes(data + 1, size - 1)
                             : QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                                 qsizetype(size - 1));
    }
    const QString safe = navrik::safe_filename(name);
    FUZZ_CHECK(!safe.isEmpty(), "empty file name for " + navrik::fuzz::units(name.value_or(QString())));
    FUZZ_CHECK(!navrik::is_whitespace(safe.front()) && !navrik::is_whitespace(safe.back()),
               "whitespace at an end: " + navrik::fuzz::units(safe));
    for (qsizetype i = 0; i < safe.size(); ++i) {
        const QChar c = safe.at(i);
        FUZZ_CHECK(!QStringLiteral("\\/:*?\"<>|").contains(c), "unsafe character left: " + navrik::fuzz::units(safe));
        if (navrik::is_whitespace(c))
            FUZZ_CHECK(c == u' ' && safe.at(i + 1) != u' ', "whitespace not collapsed: " + navrik::fuzz::units(safe));
    }
    FUZZ_CHECK(navrik::safe_filename(safe) == safe, "not idempotent: " + navrik::fuzz::units(safe));
    return 0;
}
