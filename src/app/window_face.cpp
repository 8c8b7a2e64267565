#include "app/window_face.h"

#include <QFontMetrics>

namespace navrik {

bool face_has_text(const QFont& face, const QString& text)
{
    QFont alone = face;
    // Without merging the metrics answer for this face only, not for its fallbacks.
    alone.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetrics metrics(alone);
    for (const char32_t c : text.toUcs4()) {
        if (!metrics.inFontUcs4(c))
            return false;
    }
    return true;
}

QFont window_face(const QFont& system_face, const QStringList& families)
{
    QFont face = system_face;
    // A Korean Windows lists NanumGothic by its Korean name.
    for (const QString& family :
         {QStringLiteral("NanumGothic"), QStringLiteral("나눔고딕"), QStringLiteral("Noto Sans CJK KR")}) {
        if (families.contains(family)) {
            face.setFamily(family);
            return face;
        }
    }
    // A Korean Windows may give a Latin UI face and draw Hangul through font linking,
    // in another face of another size.
    if (face_has_text(system_face, QStringLiteral("지적도 한글")))
        return face;
    face.setFamily(QStringLiteral("Malgun Gothic"));
    return face;
}

}  // namespace navrik
