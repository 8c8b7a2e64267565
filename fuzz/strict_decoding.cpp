// Strict decoding of .dbf bytes as UTF-8 and as CP949. Never crashes; a decoded
// text encodes back to exactly the input bytes; a refusal leaves the output
// untouched; a decoder reused across many values (as the reader does) answers
// each value as a fresh one would.

#include "fuzz_check.h"

#include "cadastral/text_decoding.h"

#include <QStringDecoder>
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <memory>
#include <optional>
#include <string>

namespace {

using navrik::TextEncoding;

// Qt's UTF-8 decoder, told to keep a leading U+FEFF as the character it is.
QString utf8_text(QByteArrayView b, bool* error = nullptr)
{
    QStringDecoder qt(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString s = qt.decode(b);
    if (error)
        *error = qt.hasError();
    return s;
}

QByteArray hex(QByteArrayView b)
{
    return b.toByteArray().toHex(' ');
}

// CP949 bytes of a UTF-8 text through the C library, or nothing when iconv refuses.
std::optional<QByteArray> to_cp949(const QByteArray& utf8)
{
    iconv_t cd = iconv_open("CP949", "UTF-8");
    if (cd == iconv_t(-1))
        std::abort();
    QByteArray out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t in_left = size_t(utf8.size());
    char* dst = out.data();
    size_t out_left = size_t(out.size());
    const size_t rc = iconv(cd, &in, &in_left, &dst, &out_left);
    iconv_close(cd);
    if (rc == size_t(-1) || in_left != 0)
        return std::nullopt;
    out.truncate(dst - out.data());
    return out;
}

void check_one(QByteArrayView bytes, TextEncoding enc, navrik::StrictDecoder& reused)
{
    const std::optional<QString> text = navrik::decode_strict(bytes, enc);

    // The long-lived decoder must agree with a fresh one, and leave `out` alone on refusal.
    QByteArray out("prefix");
    const bool ok = reused.append_utf8(bytes, out);
    FUZZ_CHECK(ok == text.has_value(), "reused decoder disagrees on " + hex(bytes));
    if (!ok)
        FUZZ_CHECK(out == "prefix", "refusal changed the output for " + hex(bytes));
    else
        FUZZ_CHECK(utf8_text(QByteArrayView(out).sliced(6)) == *text, "reused decoder gave another text");

    if (enc == TextEncoding::Utf8) {
        FUZZ_CHECK(navrik::is_valid_utf8(bytes) == text.has_value(), "validity check disagrees");
        // Qt's own decoder as a second opinion on what is valid UTF-8.
        bool qt_error = false;
        const QString q = utf8_text(bytes, &qt_error);
        FUZZ_CHECK(qt_error != text.has_value(), "Qt and strict decoding disagree on " + hex(bytes));
        if (text) {
            FUZZ_CHECK(q == *text, "Qt decodes " + hex(bytes) + " otherwise");
            FUZZ_CHECK(text->toUtf8() == bytes, "UTF-8 round trip changed " + hex(bytes));
        }
    } else if (text) {
        const std::optional<QByteArray> back = to_cp949(text->toUtf8());
        FUZZ_CHECK(back.has_value(), "decoded CP949 text cannot be encoded again: " + hex(bytes));
        FUZZ_CHECK(*back == bytes, "CP949 round trip changed " + hex(bytes) + " into " + hex(*back));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One decoder of each kind for the whole run, like the reader's per-load decoder.
    static navrik::StrictDecoder utf8(TextEncoding::Utf8);
    static navrik::StrictDecoder cp949(TextEncoding::Cp949);

    FuzzedDataProvider in(data, size);
    // Several values per input, so a refused value is followed by good ones.
    while (in.remaining_bytes() > 0) {
        const std::string piece = in.ConsumeRandomLengthString(64);
        const QByteArrayView bytes(piece.data(), qsizetype(piece.size()));
        check_one(bytes, TextEncoding::Utf8, utf8);
        check_one(bytes, TextEncoding::Cp949, cp949);
    }
    return 0;
}
