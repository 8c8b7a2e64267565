#include "cadastral/text_decoding.h"

#include "common/error.h"

#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>

namespace navrik {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

bool is_ascii(QByteArrayView bytes) noexcept
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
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
    if (!utf8.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

StrictDecoder::StrictDecoder(TextEncoding enc) : enc_(enc)
{
    if (enc_ == TextEncoding::Utf8)
        return;
    iconv_t cd = iconv_open("UTF-8", "CP949");
    if (cd == kNoConverter)
        throw Error(QStringLiteral("CP949 변환기를 열 수 없습니다."));
    cd_ = cd;
}

StrictDecoder::~StrictDecoder()
{
    if (cd_)
        iconv_close(static_cast<iconv_t>(cd_));
}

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

    auto cd = static_cast<iconv_t>(cd_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // stateless, but start clean anyway

    const qsizetype start = out.size();
    // A CP949 character of one or two bytes becomes at most three UTF-8 bytes.
    qsizetype room = bytes.size() * 2 + 4;
    out.resize(start + room);

    char* in = const_cast<char*>(bytes.data());
    size_t in_left = size_t(bytes.size());
    qsizetype written = 0;
    while (in_left > 0) {
        char* dst = out.data() + start + written;
        size_t out_left = size_t(room - written);
        const size_t rc = iconv(cd, &in, &in_left, &dst, &out_left);
        written = (dst - out.data()) - start;
        if (rc != size_t(-1))
            break;
        if (errno == E2BIG) {
            room = room * 2;
            out.resize(start + room);
            continue;
        }
        // EILSEQ: a sequence that CP949 does not define; EINVAL: cut off at the end.
        out.truncate(start);
        return false;
    }
    out.truncate(start + written);
    return true;
}

bool StrictDecoder::is_valid(QByteArrayView bytes)
{
    if (enc_ == TextEncoding::Utf8)
        return is_valid_utf8(bytes);
    if (is_ascii(bytes))
        return true;
    scratch_.clear();  // keeps its room for the next value
    return append_utf8(bytes, scratch_);
}

std::optional<QString> decode_strict(QByteArrayView bytes, TextEncoding enc)
{
    QByteArray utf8;
    utf8.reserve(bytes.size() * 2 + 1);
    StrictDecoder decoder(enc);
    if (!decoder.append_utf8(bytes, utf8))
        return std::nullopt;
    return text_of_utf8(utf8);
}

namespace {

// An iconv conversion handle, closed with its owner.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~IconvHandle()
    {
        if (ok())
            iconv_close(handle_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool ok() const { return handle_ != kNoConverter; }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

}  // namespace

QString decode_cp949_replacing(QByteArrayView bytes)
{
    IconvHandle cd("UTF-8", "CP949");
    if (!cd.ok())
        return QString(bytes.size(), QChar::ReplacementCharacter);
    QByteArray out;
    out.reserve(bytes.size() * 3 / 2 + 16);
    const QByteArray replacement = QStringLiteral("\uFFFD").toUtf8();
    char* in = const_cast<char*>(bytes.data());
    size_t in_left = size_t(bytes.size());
    char buffer[4096];
    while (in_left > 0) {
        char* dst = buffer;
        size_t dst_left = sizeof buffer;
        const size_t rc = iconv(cd.get(), &in, &in_left, &dst, &dst_left);
        out.append(buffer, dst - buffer);
        if (rc != size_t(-1))
            break;
        if (errno == E2BIG)
            continue;
        out.append(replacement);
        if (errno == EINVAL)  // a lead byte with nothing after it
            break;
        ++in;  // EILSEQ: drop one byte and go on from the next
        --in_left;
    }
    return QString::fromUtf8(out);
}

}  // namespace navrik
