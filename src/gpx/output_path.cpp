#include "gpx/output_path.h"

#include <algorithm>

namespace navrik {

namespace {

// Windows takes both slashes as separators and a drive ("C:") as the start of a path.
#ifdef _WIN32
bool is_separator(QChar c)
{
    return c == u'/' || c == u'\\';
}
qsizetype drive_length(const QString& path)
{
    return path.size() >= 2 && path[1] == u':' && path[0].isLetter() ? 2 : 0;
}
// A folder written with backslashes (pasted from Explorer) gets one before the file
// name too, so the paths the save reports read as one; the file dialog's give "/".
QChar separator_for(const QString& folder)
{
    return folder.contains(u'\\') ? u'\\' : u'/';
}
#else
bool is_separator(QChar c)
{
    return c == u'/';
}
qsizetype drive_length(const QString&)
{
    return 0;
}
QChar separator_for(const QString&)
{
    return u'/';
}
#endif

}  // namespace

QString output_folder(const QString& path)
{
    const qsizetype drive = drive_length(path);
    qsizetype cut = path.size() - 1;
    while (cut >= drive && !is_separator(path[cut]))
        --cut;
    QString head = path.left(std::max(cut + 1, drive));
    bool only_separators = true;
    for (qsizetype i = drive; i < head.size(); ++i)
        only_separators = only_separators && is_separator(head[i]);
    if (!only_separators) {
        while (!head.isEmpty() && is_separator(head.back()))
            head.chop(1);
    }
    return head;
}

QString join_output_path(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    if (is_separator(folder.back()) || folder.size() == drive_length(folder))
        return folder + name;
    return folder + separator_for(folder) + name;
}

}  // namespace navrik
