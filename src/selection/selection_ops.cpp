#include "selection/selection_ops.h"

#include <algorithm>
#include <unordered_set>

namespace navrik {

qsizetype add_to_selection(const Positions& found, const std::vector<qsizetype>& rows,
                           Positions& selection)
{
    // A set keeps adding a million rows linear instead of quadratic.
    std::unordered_set<qsizetype> present(selection.begin(), selection.end());
    qsizetype added = 0;
    for (qsizetype row : rows) {
        if (row < 0 || row >= qsizetype(found.size()))
            continue;
        const qsizetype p = found[std::size_t(row)];
        if (present.insert(p).second) {
            selection.push_back(p);
            ++added;
        }
    }
    return added;
}

void remove_from_selection(Positions& selection, std::vector<qsizetype> rows)
{
    // Same result as deleting row by row from the highest down, in one pass.
    std::vector<bool> doomed(selection.size(), false);
    for (qsizetype row : rows)
        if (row >= 0 && row < qsizetype(selection.size()))
            doomed[std::size_t(row)] = true;
    std::size_t out = 0;
    for (std::size_t i = 0; i < selection.size(); ++i)
        if (!doomed[i])
            selection[out++] = selection[i];
    selection.resize(out);
}

}  // namespace navrik
