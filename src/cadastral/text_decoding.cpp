/*
 * Checks attribute bytes as UTF-8 or CP949 and turns them into text. The strict path refuses a
 * value at its first bad byte; it brings CP949 to UTF-8 first, so both encodings share the last
 * step to QString. The replacing path goes straight from CP949 to QString and puts a mark where
 * bytes do not decode. A StrictDecoder reuses one scratch buffer between checks, so threads must
 * not share one.
 */
#include "cadastral/text_decoding.h"

#include "cadastral/cp949_table.h"

#include <QStringDecoder>

namespace navrik {

namespace {

bool is_ascii(QByteArrayView bytes) noexcept
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Appends the UTF-8 form of a code point below U+10000.
void append_utf8_of(char16_t code, QByteArray& out)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        // U+AC00 comes out as EA B0 80: its top four bits, then the middle six, then the low six.
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

}  // namespace

QString encoding_display_name(TextEncoding enc)
{
    return enc == TextEncoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("CP949");
}

bool is_valid_utf8(QByteArrayView bytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        // Only the second byte's range depends on the lead byte; later ones may be anything from
        // 80 to BF. E0 80 80 fails here because 80 is below A0.
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            if (b == 0xE0)
                lo = 0xA0;  // overlong
            else if (b == 0xED)
                hi = 0x9F;  // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            if (b == 0xF0)
                lo = 0x90;  // overlong
            else if (b == 0xF4)
                hi = 0x8F;  // above U+10FFFF
        } else {
            return false;  // continuation byte, C0/C1 or F5..FF as a lead byte
        }
        // Must come before p[1] is read: a three-byte lead has extra = 2, so with two bytes left
        // the text is cut short and refused.
        if (end - p <= extra)
            return false;
        if (p[1] < lo || p[1] > hi)
            return false;
        for (int i = 2; i <= extra; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += extra + 1;
    }
    return true;
}

QString text_of_utf8(QByteArrayView utf8)
{
    // QString::fromUtf8 drops a leading byte order mark. The decoder below is told to convert it
    // instead, so such a value keeps U+FEFF as its first character.
    if (!utf8.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

StrictDecoder::StrictDecoder(TextEncoding enc) : enc_(enc) {}

bool StrictDecoder::append_utf8(QByteArrayView bytes, QByteArray& out)
{
    if (enc_ == TextEncoding::Utf8) {
        if (!is_valid_utf8(bytes))
            return false;
        out.append(bytes);
        return true;
    }
    // CP949 keeps ASCII as it is; most attribute values are plain digits.
    if (is_ascii(bytes)) {
        out.append(bytes);
        return true;
    }

    // The caller may already have text in `out`; a failure halfway through cuts back to this
    // length, so only this call's bytes are removed.
    const qsizetype start = out.size();
    // A CP949 character of one or two bytes becomes at most three UTF-8 bytes.
    out.reserve(start + bytes.size() * 2 + 4);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const Cp949Char c = cp949_char_at(p, end);
        if (c.status != Cp949Char::Ok) {
            out.truncate(start);
            return false;
        }
        append_utf8_of(c.code, out);
        p += c.length;
    }
    return true;
}

bool StrictDecoder::is_valid(QByteArrayView bytes)
{
    if (enc_ == TextEncoding::Utf8)
        return is_valid_utf8(bytes);
    if (is_ascii(bytes))
        return true;
    scratch_.clear();  // keeps its room for the next value
    // CP949 is checked by converting it in full and ignoring the result, so a value accepted here
    // is also accepted by append_utf8.
    return append_utf8(bytes, scratch_);
}

// Empty input is valid and gives an empty string; nullopt is returned only for bytes that do not
// decode.
std::optional<QString> decode_strict(QByteArrayView bytes, TextEncoding enc)
{
    QByteArray utf8;
    utf8.reserve(bytes.size() * 2 + 1);
    StrictDecoder decoder(enc);
    if (!decoder.append_utf8(bytes, utf8))
        return std::nullopt;
    return text_of_utf8(utf8);
}

QString decode_cp949_replacing(QByteArrayView bytes)
{
    QString out;
    // Enough for the whole result: each step uses up at least one byte and appends one QChar.
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const Cp949Char c = cp949_char_at(p, end);
        if (c.status == Cp949Char::Ok) {
            out.append(QChar(c.code));
            p += c.length;
        } else {
            out.append(QChar::ReplacementCharacter);
            if (c.status == Cp949Char::Truncated)  // a lead byte with nothing after it
                break;
            ++p;  // drop one byte and go on from the next
        }
    }
    return out;
}

}  // namespace navrik
