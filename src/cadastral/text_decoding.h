#pragma once

// Strict decoding of raw .dbf text bytes. A byte sequence that is not valid in
// the chosen encoding is refused as a whole, never repaired, so that a wrong
// encoding choice is noticed instead of producing mangled lot numbers.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace navrik {

enum class TextEncoding { Utf8, Cp949 };

// "UTF-8" / "CP949", for messages.
QString encoding_display_name(TextEncoding enc);

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing
// above U+10FFFF, no truncated sequence. NUL bytes are accepted.
bool is_valid_utf8(QByteArrayView bytes) noexcept;

// The text of UTF-8 bytes already known to be valid, keeping a leading U+FEFF
// (QString::fromUtf8 would drop it as a byte-order mark).
QString text_of_utf8(QByteArrayView utf8);

// Converts byte strings from one encoding to UTF-8, reusing its scratch room between
// calls, which matters when millions of values are decoded. CP949 is read through
// cp949_table.h. Not copyable; one decoder per thread.
class StrictDecoder {
public:
    explicit StrictDecoder(TextEncoding enc);
    ~StrictDecoder() = default;
    StrictDecoder(const StrictDecoder&) = delete;
    StrictDecoder& operator=(const StrictDecoder&) = delete;

    TextEncoding encoding() const noexcept { return enc_; }

    // Appends the UTF-8 form of `bytes` to `out` and returns true, or returns false
    // (with `out` as it was) when `bytes` is not valid in the encoding.
    bool append_utf8(QByteArrayView bytes, QByteArray& out);

    // Whether `bytes` is valid in the encoding, without keeping its UTF-8 form.
    bool is_valid(QByteArrayView bytes);

private:
    TextEncoding enc_;
    QByteArray scratch_;
};

// The text that `bytes` stands for in `enc`, or nothing when any part of it is
// invalid there. Never throws.
std::optional<QString> decode_strict(QByteArrayView bytes, TextEncoding enc);

// CP949 with every sequence that it does not define replaced by U+FFFD: for text
// shown as it is (the help file), not for data that must be exact.
QString decode_cp949_replacing(QByteArrayView bytes);

}  // namespace navrik
