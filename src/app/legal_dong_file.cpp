#include "app/legal_dong_file.h"

#include "places/legal_dong_table.h"

#include <QDir>
#include <QFileInfo>

namespace navrik {

QStringList legal_dong_candidates(const HelpPlaces& places)
{
    return resource_candidates(places, QStringLiteral("legal-dong-codes.tsv"));
}

std::shared_ptr<const LegalDongTable> load_legal_dong_table(const HelpPlaces& places)
{
    for (const QString& candidate : legal_dong_candidates(places)) {
        if (!QFileInfo(candidate).isFile())
            continue;
        try {
            return std::make_shared<const LegalDongTable>(LegalDongTable::from_file(candidate));
        } catch (const std::exception&) {
            // An unreadable copy is passed over like a missing one.
        }
    }
    return std::make_shared<const LegalDongTable>();
}

}  // namespace navrik
