/*
 * Reads a lot list whole and decodes it by trial, throwing an error with the message to show when
 * opening, reading or decoding fails.
 */
#include "lotlist/list_file.h"

#include "cadastral/text_decoding.h"
#include "common/error.h"

#include <QFile>
#include <QFileInfo>

namespace navrik {

std::optional<QString> decode_list_bytes(const QByteArray& bytes)
{
    // With the mark present only UTF-8 is tried: a bad byte later gives nothing, not a CP949
    // reading.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decode_strict(QByteArrayView(bytes).sliced(3), TextEncoding::Utf8);
    // UTF-8 goes first because CP949 Korean is seldom valid UTF-8 by chance.
    if (std::optional<QString> text = decode_strict(bytes, TextEncoding::Utf8))
        return text;
    return decode_strict(bytes, TextEncoding::Cp949);
}

QString read_list_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("파일을 열 수 없습니다: %1\n%2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got, so only the error state tells a broken read from an empty
    // file.
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("파일을 읽을 수 없습니다: %1\n%2").arg(path, file.errorString()));
    std::optional<QString> text = decode_list_bytes(bytes);
    if (!text)
        throw Error(QStringLiteral("UTF-8도 CP949도 아닌 파일입니다: %1\n"
                                   "메모장이나 스프레드시트에서 UTF-8 또는 CP949(ANSI)로 저장하세요.")
                        .arg(QFileInfo(path).fileName()));
    return *text;
}

}  // namespace navrik
