#pragma once

// Finding the legal-dong code table that ships with the program. QtCore only.

#include "app/help_file.h"

#include <QStringList>
#include <memory>

namespace navrik {

class LegalDongTable;

// legal-dong-codes.tsv in the places help.txt is looked for, in the same order.
QStringList legal_dong_candidates(const HelpPlaces& places);

// The table from the first candidate that can be read; an empty table when none can
// (addresses then show their codes).
std::shared_ptr<const LegalDongTable> load_legal_dong_table(const HelpPlaces& places);

}  // namespace navrik
