/*
 * Narrows a window from both ends; all-whitespace text gives an empty string, and text with
 * nothing to strip is returned as it is.
 */
#include "common/whitespace.h"

namespace navrik {

QString trim_ws(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_whitespace(text[begin]))
        ++begin;
    while (end > begin && is_whitespace(text[end - 1]))
        --end;
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

}  // namespace navrik
