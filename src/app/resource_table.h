#pragma once

// Reading a table the program ships beside help.txt. QtCore only.

#include "app/help_file.h"

#include <QFileInfo>
#include <memory>

namespace navrik {

// The table from the first of the places of help.txt that holds a readable
// `file_name` (Table::from_file), or an empty table when none does: what the table
// serves then stays quiet rather than failing a load.
template <class Table>
std::shared_ptr<const Table> load_resource_table(const HelpPlaces& places, const QString& file_name)
{
    for (const QString& candidate : resource_candidates(places, file_name)) {
        if (!QFileInfo(candidate).isFile())
            continue;
        try {
            return std::make_shared<const Table>(Table::from_file(candidate));
        } catch (const std::exception&) {
            // An unreadable copy is passed over like a missing one.
        }
    }
    return std::make_shared<const Table>();
}

}  // namespace navrik
