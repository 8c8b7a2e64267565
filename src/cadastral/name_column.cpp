#include "cadastral/cadastral_load.h"

#include "cadastral/presets.h"
#include "common/whitespace.h"

namespace navrik {

// Names compare exactly: "Name" is none of "name" and "NAME".
QString choose_name_column(const QStringList& attribute_columns, const QString& current)
{
    const QString kept = trim_ws(current);
    if (!kept.isEmpty() && attribute_columns.contains(kept))
        return kept;
    for (const QString& preferred : NAME_FIELD_PREFERENCES())
        if (attribute_columns.contains(preferred))
            return preferred;
    return attribute_columns.isEmpty() ? QString() : attribute_columns.first();
}

}  // namespace navrik
