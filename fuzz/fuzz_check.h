#pragma once

// A property check for fuzz targets: on failure it prints what broke and aborts,
// so libFuzzer keeps the input as a crash. Independent of NDEBUG.

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond, what)                                                          \
    do {                                                                                \
        if (!(cond)) {                                                                  \
            std::fprintf(stderr, "property failed at %s:%d: %s\n  %s\n", __FILE__,      \
                         __LINE__, #cond, QString(what).toUtf8().constData());          \
            std::abort();                                                               \
        }                                                                               \
    } while (0)

namespace navrik::fuzz {

// Every UTF-16 unit of a text as hex, for messages about texts that may hold
// unpaired surrogates or control characters.
inline QString units(const QString& s)
{
    QString out;
    for (QChar c : s)
        out += QString::asprintf("%04X ", unsigned(c.unicode()));
    return out.trimmed();
}

// The input as UTF-16 units taken two bytes at a time (little endian), so every
// unit value, unpaired surrogates included, can occur.
inline QString utf16_from_bytes(const unsigned char* data, size_t size)
{
    QString s;
    s.reserve(qsizetype(size / 2));
    for (size_t i = 0; i + 1 < size; i += 2)
        s.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
    return s;
}

}  // namespace navrik::fuzz
