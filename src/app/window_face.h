#pragma once

// The face the window's texts are set in. Its captions mix Hangul with Latin letters,
// digits and a few symbols (°, ▶, ◀, ~); a face that lacks some of them leaves those
// to a fallback face of another size and look.

#include <QFont>
#include <QString>
#include <QStringList>

namespace navrik {

// True when every character of `text` is in `face` itself, not in a fallback.
bool face_has_text(const QFont& face, const QString& text);

// NanumGothic (나눔고딕) or Noto Sans CJK KR where one is installed (`families`); else the
// system's UI face when it has Hangul; else Malgun Gothic (맑은 고딕), which every
// Windows since Vista has. The size and style stay the system face's.
QFont window_face(const QFont& system_face, const QStringList& families);

}  // namespace navrik
