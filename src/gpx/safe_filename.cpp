/*
 * Turns an optional name into a file name base: trims it, replaces each run of characters Windows
 * forbids with one underscore and each whitespace run with one space, and falls back to "export"
 * when nothing is left.
 */
#include "gpx/save_gpx.h"

#include "common/whitespace.h"

namespace navrik {

namespace {

bool is_unsafe_in_file_name(QChar c)
{
    switch (c.unicode()) {
    case u'\\': case u'/': case u':': case u'*': case u'?':
    case u'"': case u'<': case u'>': case u'|':
        return true;
    default:
        return false;
    }
}

// Only characters matching the predicate form a run; a replacement character already in the text
// is copied as it is, so "a_/b" becomes "a__b".
template <typename Predicate>
QString collapse_runs(const QString& text, Predicate in_run, QChar replacement)
{
    QString out;
    out.reserve(text.size());
    bool running = false;
    for (const QChar c : text) {
        if (in_run(c)) {
            if (!running)
                out.append(replacement);
            running = true;
        } else {
            out.append(c);
            running = false;
        }
    }
    return out;
}

}  // namespace

QString safe_filename(const std::optional<QString>& name)
{
    QString text = trim_ws(name.value_or(QString()));
    // A name made only of forbidden characters ends as "_", not as "export".
    text = collapse_runs(text, is_unsafe_in_file_name, u'_');
    text = collapse_runs(text, [](QChar c) { return is_whitespace(c); }, u' ');
    text = trim_ws(text);
    return text.isEmpty() ? QStringLiteral("export") : text;
}

}  // namespace navrik
