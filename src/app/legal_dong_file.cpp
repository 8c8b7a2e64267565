/*
 * Applies the shared resource search to one file name, for listing the paths and for loading; both
 * functions must name the same file.
 */
#include "app/legal_dong_file.h"

#include "app/resource_table.h"
#include "places/legal_dong_table.h"

namespace navrik {

QStringList legal_dong_candidates(const HelpPlaces& places)
{
    return resource_candidates(places, QStringLiteral("legal-dong-codes.tsv"));
}

std::shared_ptr<const LegalDongTable> load_legal_dong_table(const HelpPlaces& places)
{
    return load_resource_table<LegalDongTable>(places, QStringLiteral("legal-dong-codes.tsv"));
}

}  // namespace navrik
