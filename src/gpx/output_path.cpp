#include "gpx/output_path.h"

namespace navrik {

QString output_folder(const QString& path)
{
    QString head = path.left(path.lastIndexOf(u'/') + 1);
    const bool only_slashes = head.count(u'/') == head.size();
    if (!only_slashes) {
        while (head.endsWith(u'/'))
            head.chop(1);
    }
    return head;
}

QString join_output_path(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

}  // namespace navrik
