// The packed R-tree against a plain scan of every parcel's box.

#include "preview/parcel_index.h"

#include "cadastral/load_threads.h"
#include "preview/parcel_shape.h"
#include "preview_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace navrik {
namespace {

using test::parcel;

// Jittered, overlapping rectangles of varied sizes around Seoul, with a few parcels
// that have no box (bytes that are no geometry) among them.
FeatureItems scattered(int n, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> lon(126.8, 127.2), lat(37.4, 37.7), size(0.00001, 0.004);
    std::vector<FeatureItem> items;
    for (int i = 0; i < n; ++i) {
        if (i % 997 == 5) {
            items.push_back(FeatureItem{"bad", "bad", QByteArray::fromHex("0103000000")});
            continue;
        }
        const double x = lon(random), y = lat(random), w = size(random), h = size(random);
        items.push_back(parcel(QString::number(i), QStringLiteral("POLYGON ((%1 %2, %3 %2, %3 %4, %1 %2))")
                                                       .arg(x, 0, 'g', 17).arg(y, 0, 'g', 17)
                                                       .arg(x + w, 0, 'g', 17).arg(y + h, 0, 'g', 17)));
    }
    return FeatureItems(items);
}

std::set<qsizetype> scan(const FeatureItems& items, const GeoBox& box)
{
    std::set<qsizetype> hits;
    for (std::size_t p = 0; p < items.size(); ++p)
        if (wkb_bounds(items.geometry(qsizetype(p))).intersects(box))
            hits.insert(qsizetype(p));
    return hits;
}

// Boxes are kept as floats rounded outward: the index may add a parcel whose box
// misses the query by less than a float step, never leave one out.
void expect_same_as_scan(const FeatureItems& items, const Positions& found, const GeoBox& box)
{
    const std::set<qsizetype> expected = scan(items, box);
    const std::set<qsizetype> got(found.begin(), found.end());
    EXPECT_EQ(got.size(), found.size()) << "a parcel came twice";
    for (const qsizetype p : expected)
        EXPECT_TRUE(got.count(p)) << "missed " << p;
    GeoBox grown = box;
    grown.add(box.min_x - 2e-5, box.min_y - 2e-5);
    grown.add(box.max_x + 2e-5, box.max_y + 2e-5);
    for (const qsizetype p : got)
        EXPECT_TRUE(expected.count(p) || wkb_bounds(items.geometry(p)).intersects(grown)) << "extra " << p;
}

TEST(ParcelIndex, FindsWhatAScanFinds)
{
    const FeatureItems items = scattered(20000, 7);
    const ParcelIndex index(items);
    EXPECT_EQ(index.size(), items.size() - 21);  // the parcels without a box are left out

    std::mt19937 random(11);
    std::uniform_real_distribution<double> lon(126.7, 127.3), lat(37.3, 37.8), size(0, 0.05);
    for (int q = 0; q < 40; ++q) {
        const double x = lon(random), y = lat(random);
        const GeoBox box{x, y, x + size(random), y + size(random)};
        SCOPED_TRACE(q);
        expect_same_as_scan(items, index.query(box), box);
    }
    // The whole map, a point, and a box far away.
    expect_same_as_scan(items, index.query(index.extent()), index.extent());
    EXPECT_EQ(index.query(index.extent()).size(), index.size());
    expect_same_as_scan(items, index.query(GeoBox{127, 37.5, 127, 37.5}), GeoBox{127, 37.5, 127, 37.5});
    EXPECT_TRUE(index.query(GeoBox{0, 0, 1, 1}).empty());
}

// A parcel's own stored box, found by its position also when parcels without a box
// shift the slots: it holds the parcel's exact box, within a float step.
TEST(ParcelIndex, BoxOfAParcelByItsPosition)
{
    for (const bool with_bad : {false, true}) {
        SCOPED_TRACE(with_bad);
        std::vector<FeatureItem> list;
        for (int i = 0; i < 3000; ++i) {
            if (with_bad && i % 997 == 5)
                list.push_back(FeatureItem{"bad", "bad", QByteArray::fromHex("0103000000")});
            else
                list.push_back(parcel(QString::number(i), test::square_deg(127 + (i % 60) * 0.001, 37 + (i / 60) * 0.001,
                                                                           0.0002 + (i % 7) * 0.0001)));
        }
        const FeatureItems items(list);
        const ParcelIndex index(items);
        for (qsizetype p = 0; p < qsizetype(items.size()); ++p) {
            const GeoBox exact = wkb_bounds(items.geometry(p));
            const GeoBox stored = index.box_of(p);
            if (exact.empty()) {
                EXPECT_TRUE(stored.empty()) << p;
                continue;
            }
            EXPECT_LE(stored.min_x, exact.min_x) << p;
            EXPECT_LE(stored.min_y, exact.min_y) << p;
            EXPECT_GE(stored.max_x, exact.max_x) << p;
            EXPECT_GE(stored.max_y, exact.max_y) << p;
            EXPECT_NEAR(stored.width(), exact.width(), 2e-5) << p;
        }
        EXPECT_TRUE(index.box_of(-1).empty());
        EXPECT_TRUE(index.box_of(qsizetype(items.size())).empty());
    }
}

// A square's polygon as 2D little-endian WKB, made by hand: GDAL would take longer
// than the index for a list this long.
QByteArray square_wkb(double x, double y, double size)
{
    QByteArray wkb;
    const auto u32 = [&](std::uint32_t v) { wkb.append(reinterpret_cast<const char*>(&v), 4); };
    const auto f64 = [&](double v) { wkb.append(reinterpret_cast<const char*>(&v), 8); };
    wkb.append(char(1));
    u32(3);
    u32(1);
    u32(5);
    for (const auto& [px, py] : {std::pair{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}}) {
        f64(px);
        f64(py);
    }
    return wkb;
}

// A list long enough to be built on several threads, parcels without a box among
// them: the same parcels, boxes and answers as a scan.
TEST(ParcelIndex, BuiltOnThreadsAsOnOne)
{
    std::vector<FeatureItem> list;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> lon(126.5, 127.5), lat(37.0, 38.0), size(0.00001, 0.002);
    for (int i = 0; i < 150000; ++i) {
        if (i % 4999 == 17)
            list.push_back(FeatureItem{"bad", "bad", QByteArray::fromHex("0103000000")});
        else
            list.push_back(FeatureItem{"p", "p", square_wkb(lon(random), lat(random), size(random))});
    }
    const FeatureItems items(list);
    set_load_threads(4);
    const ParcelIndex threaded(items);
    set_load_threads(1);
    const ParcelIndex single(items);
    set_load_threads(0);
    EXPECT_EQ(threaded.size(), items.size() - 31);
    EXPECT_EQ(threaded.memory_bytes(), single.memory_bytes());
    for (qsizetype p = 0; p < qsizetype(items.size()); p += 7) {
        const GeoBox a = threaded.box_of(p), b = single.box_of(p);
        EXPECT_TRUE(a.empty() == b.empty() && (a.empty() || (a.min_x == b.min_x && a.max_y == b.max_y))) << p;
    }
    std::uniform_real_distribution<double> span(0, 0.05);
    for (int q = 0; q < 20; ++q) {
        const double x = lon(random), y = lat(random);
        const GeoBox box{x, y, x + span(random), y + span(random)};
        expect_same_as_scan(items, threaded.query(box), box);
        EXPECT_EQ(threaded.query(box), single.query(box));
    }
}

TEST(ParcelIndex, KeepsAtMost32BytesAParcel)
{
    const FeatureItems items = scattered(50000, 3);
    const ParcelIndex index(items);
    EXPECT_LE(double(index.memory_bytes()) / double(items.size()), 32.0);
    // A box and a number per parcel is the floor.
    EXPECT_GE(double(index.memory_bytes()) / double(items.size()), 19.0);
}

TEST(ParcelIndex, DetailGivesEveryParcelOnceAsItselfOrInsideABlob)
{
    const FeatureItems items = scattered(20000, 5);
    const ParcelIndex index(items);
    const GeoBox view{126.9, 37.45, 127.1, 37.6};
    for (const double min_size : {0.0, 0.001, 0.003, 0.02, 1.0}) {
        SCOPED_TRACE(min_size);
        Positions parcels;
        std::vector<GeoBox> blobs;
        index.query_detail(view, min_size, min_size, parcels, blobs);
        for (const qsizetype p : parcels) {
            const GeoBox b = wkb_bounds(items.geometry(p));
            // Float boxes are up to two float steps (at 127°E about 1.5e-5°) wider.
            EXPECT_FALSE(b.width() < min_size - 2e-5 && b.height() < min_size - 2e-5) << p;
        }
        for (const GeoBox& b : blobs)
            EXPECT_TRUE(b.width() < min_size && b.height() < min_size);
        // Every parcel in view is drawn one way or the other.
        const std::set<qsizetype> drawn(parcels.begin(), parcels.end());
        for (const qsizetype p : scan(items, view)) {
            if (drawn.count(p))
                continue;
            const GeoBox b = wkb_bounds(items.geometry(p));
            EXPECT_TRUE(std::any_of(blobs.begin(), blobs.end(), [&](const GeoBox& blob) {
                return blob.min_x <= b.min_x + 1e-5 && blob.max_x >= b.max_x - 1e-5 &&
                       blob.min_y <= b.min_y + 1e-5 && blob.max_y >= b.max_y - 1e-5;
            })) << "lost " << p;
        }
        if (min_size == 0.0) {
            EXPECT_TRUE(blobs.empty());
        }
        if (min_size == 1.0) {
            EXPECT_TRUE(parcels.empty());
        }
    }
}

// A walk past its limits says so; one within them gives what an unlimited one gives.
TEST(ParcelIndex, DetailStopsPastItsLimits)
{
    const FeatureItems items = scattered(20000, 5);
    const ParcelIndex index(items);
    const GeoBox view{126.9, 37.45, 127.1, 37.6};
    Positions all_parcels;
    std::vector<GeoBox> all_blobs;
    EXPECT_TRUE(index.query_detail(view, 0.003, 0.003, all_parcels, all_blobs));
    ASSERT_GT(all_parcels.size(), 10u);
    ASSERT_GT(all_blobs.size(), 10u);
    const struct {
        std::size_t max_parcels, max_blobs;
        bool complete;
    } cases[] = {
        {all_parcels.size(), all_blobs.size(), true},
        {all_parcels.size() - 1, SIZE_MAX, false},
        {SIZE_MAX, all_blobs.size() - 1, false},
        {5, 5, false},
    };
    for (const auto& k : cases) {
        Positions parcels;
        std::vector<GeoBox> blobs;
        EXPECT_EQ(index.query_detail(view, 0.003, 0.003, parcels, blobs, k.max_parcels, k.max_blobs), k.complete);
        if (k.complete) {
            EXPECT_EQ(parcels, all_parcels);
            EXPECT_EQ(blobs.size(), all_blobs.size());
        } else {
            // It stops at the first item past a limit.
            const auto at_most_one_past = [](std::size_t got, std::size_t limit) {
                return limit == SIZE_MAX || got <= limit + 1;
            };
            EXPECT_TRUE(at_most_one_past(parcels.size(), k.max_parcels));
            EXPECT_TRUE(at_most_one_past(blobs.size(), k.max_blobs));
        }
    }
}

TEST(ParcelIndex, SmallAndEmptyLists)
{
    EXPECT_TRUE(ParcelIndex(FeatureItems()).empty());
    EXPECT_TRUE(ParcelIndex(FeatureItems()).query(GeoBox{-180, -90, 180, 90}).empty());
    const FeatureItems none{FeatureItem{"x", "x", QByteArray::fromHex("01")}};
    EXPECT_TRUE(ParcelIndex(none).empty());
    const FeatureItems one{parcel("1", "POLYGON ((127 37, 127.1 37, 127.1 37.1, 127 37))")};
    const ParcelIndex index(one);
    EXPECT_EQ(index.query(GeoBox{127.05, 37.05, 128, 38}), Positions{0});
    EXPECT_TRUE(index.query(GeoBox{127.2, 37.2, 128, 38}).empty());
    // 17 parcels need a second level of nodes; the first parcel without a box comes first.
    std::vector<FeatureItem> seventeen{FeatureItem{"x", "x", QByteArray::fromHex("01")}};
    for (int i = 0; i < 17; ++i)
        seventeen.push_back(parcel(QString::number(i), test::square_deg(127 + i * 0.01, 37, 0.005)));
    const FeatureItems list(seventeen);
    const ParcelIndex two_levels(list);
    Positions all = two_levels.query(GeoBox{126, 36, 128, 38});
    std::sort(all.begin(), all.end());
    Positions expected(17);
    for (int i = 0; i < 17; ++i)
        expected[std::size_t(i)] = i + 1;
    EXPECT_EQ(all, expected);
}

}  // namespace
}  // namespace navrik
