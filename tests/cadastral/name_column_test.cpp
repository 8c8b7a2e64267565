#include "cadastral/cadastral_load.h"

#include <gtest/gtest.h>

using navrik::choose_name_column;

namespace {

TEST(ChooseNameColumn, KeepsTheCurrentColumnThenFollowsThePreferenceList)
{
    const struct {
        QStringList columns;
        const char16_t* current;
        const char16_t* chosen;
    } cases[] = {
        // preference order: name, NAME, JIBUN, jibun, 지번, PNU, pnu
        {{"PNU", "JIBUN", "NAME"}, u"", u"NAME"},
        {{"pnu", "PNU"}, u"", u"PNU"},
        {{"pnu", "지번"}, u"", u"지번"},
        {{"jibun", "JIBUN"}, u"", u"JIBUN"},
        {{"AREA", "pnu"}, u"", u"pnu"},
        // exact names: letter case counts
        {{"Name", "Jibun", "AREA"}, u"", u"Name"},
        {{"AREA", "CODE"}, u"", u"AREA"},
        // a column chosen for an earlier map is kept when this map has it...
        {{"name", "AREA"}, u"AREA", u"AREA"},
        {{"name", "AREA"}, u"\u3000AREA\t", u"AREA"},
        // ...and only then
        {{"name", "AREA"}, u"area", u"name"},
        {{"name", "AREA"}, u"CODE", u"name"},
        {{}, u"AREA", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns.join(',').toStdString() + " / " + QString::fromUtf16(c.current).toStdString());
        EXPECT_EQ(choose_name_column(c.columns, QString::fromUtf16(c.current)), QString::fromUtf16(c.chosen));
    }
}

}  // namespace
