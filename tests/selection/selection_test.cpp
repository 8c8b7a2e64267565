/*
 * Checks the parcel search and the two operations that edit a selection, on feature lists and
 * position lists built in memory, so no map file is read. A position is an index into the feature
 * list. A row is an index into the found list when adding, and into the selection itself when
 * removing.
 */
#include "selection/parcel_search.h"
#include "selection/selection_ops.h"

#include "cadastral/normalize_key.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace navrik;

namespace {

// Keys come from the real normalize_key, so the search tests cover normalisation and matching
// together.
FeatureItems items_named(const QStringList& names)
{
    std::vector<FeatureItem> items;
    for (const QString& n : names)
        items.push_back({n, normalize_key(n), QByteArray("x")});
    return FeatureItems(items);
}

TEST(Search, EmptyKeyListsAtMost500InOrder)
{
    // One count above the cap of 500 and one below it: m is 500, then 120.
    for (int count : {1200, 120}) {
        SCOPED_TRACE(count);
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QString::number(i);
        const FeatureItems items = items_named(names);
        // A text of separators alone must act like an empty one.
        for (const QString& text : {QString(), QStringLiteral(" - \u2013 ")}) {
            const SearchResult r = search_parcels(items, text);
            const int m = std::min(count, 500);
            ASSERT_EQ(r.positions.size(), std::size_t(m));
            for (int i = 0; i < m; ++i)
                EXPECT_EQ(r.positions[std::size_t(i)], i);
            EXPECT_EQ(r.status, QStringLiteral("검색어 없음: %1건 표시(최대 500)").arg(m));
        }
    }
}

TEST(Search, KeyIsAnExactSubstringOfTheNormalisedLotNumber)
{
    // "12-3", "1-23" and "123" share the key 123, while "120-3" becomes 1203 and matches only
    // "12". Both "100" entries must be found.
    const FeatureItems items = items_named({"12", "112", "120-3", "산 12", "13", "12-3", "1-23",
                                            "123", "A1", "100", "100"});
    struct Case {
        QString text;
        Positions expected;
    };
    const Case cases[] = {
        {"12", {0, 1, 2, 3, 5, 6, 7}},
        {"12-3", {5, 6, 7}},
        {"12 3", {5, 6, 7}},
        {"a", {}},
        {"100", {9, 10}},
        {"999", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const SearchResult r = search_parcels(items, c.text);
        EXPECT_EQ(r.positions, c.expected);
        EXPECT_EQ(r.status, QStringLiteral("검색 결과: %1건").arg(c.expected.size()));
    }
}

TEST(Search, NothingLoaded)
{
    const SearchResult r = search_parcels({}, QStringLiteral("12"));
    EXPECT_FALSE(r.loaded);
    EXPECT_TRUE(r.positions.empty());
    EXPECT_EQ(r.status, QStringLiteral("지적도를 먼저 로드하세요."));
}

TEST(Selection, AddAppendsNewPositionsInRowOrderAndCountsThem)
{
    const Positions found{4, 7, 9, 11};
    Positions selection{9};
    // Rows 0, 2 and 3 hold positions 4, 9 and 11; 9 is already selected, so two are added.
    EXPECT_EQ(add_to_selection(found, {0, 2, 3}, selection), 2);
    EXPECT_EQ(selection, (Positions{9, 4, 11}));
    EXPECT_EQ(add_to_selection(found, {0, 2}, selection), 0);
    EXPECT_EQ(selection, (Positions{9, 4, 11}));
    EXPECT_EQ(add_to_selection(found, {1, 17}, selection), 1);  // row 17 has no parcel
    EXPECT_EQ(selection, (Positions{9, 4, 11, 7}));
}

TEST(Selection, RemoveDeletesRowsAndPassesOverMissingOnes)
{
    Positions selection{10, 11, 12, 13, 14};
    // Rows count from the list as it was before the call: 10 and 12 go, not 10 and 13.
    remove_from_selection(selection, {0, 2});
    EXPECT_EQ(selection, (Positions{11, 13, 14}));
    remove_from_selection(selection, {2, 9, -1});
    EXPECT_EQ(selection, (Positions{11, 13}));
}

}  // namespace
