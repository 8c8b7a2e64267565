/*
 * Parses a tab-separated table of district codes, names and boxes into rows sorted by code, and
 * answers lookups by binary search. from_file() only reads the bytes and hands them to from_tsv(),
 * which drops unusable lines, sorts the rest and keeps one row per code. box() and name() both go
 * through find(), which relies on that order. near() stands apart from the table: it widens a
 * single box by a margin turned from metres into degrees.
 */
#include "places/district_extents.h"

#include "common/error.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cmath>

namespace navrik {

namespace {

constexpr double kMetresPerDegreeLat = 111320.0;
constexpr double kPi = 3.14159265358979323846;

std::optional<double> number(const QByteArray& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

bool DistrictBox::near(double lon, double lat, double margin_m) const
{
    const double margin_lat = margin_m / kMetresPerDegreeLat;
    // At latitude 60 the cosine is 0.5, so a margin of 1113.2 m is 0.01 degrees of latitude but
    // 0.02 of longitude. The floor of 0.01 keeps the divisor away from zero at the poles.
    const double margin_lon = margin_m / (kMetresPerDegreeLat * std::max(0.01, std::cos(lat * kPi / 180.0)));
    return lon >= min_lon - margin_lon && lon <= max_lon + margin_lon && lat >= min_lat - margin_lat &&
           lat <= max_lat + margin_lat;
}

DistrictExtents DistrictExtents::from_tsv(const QByteArray& utf8)
{
    struct Found {
        Row row;
        bool in_force;
    };
    std::vector<Found> found;
    bool header = true;
    for (QByteArray line : utf8.split('\n')) {
        if (header) {
            header = false;
            continue;
        }
        if (line.endsWith('\r'))
            line.chop(1);
        const QList<QByteArray> cells = line.split('\t');
        // The digits are checked one by one because toInt() would also take a sign or spaces, as
        // in "+1234".
        if (cells.size() != 7 || cells[0].size() != 5 ||
            !std::all_of(cells[0].begin(), cells[0].end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::optional<double> min_lon = number(cells[3]), min_lat = number(cells[4]),
                                    max_lon = number(cells[5]), max_lat = number(cells[6]);
        if (!min_lon || !min_lat || !max_lon || !max_lat || *min_lon > *max_lon || *min_lat > *max_lat ||
            *min_lon < -180 || *max_lon > 180 || *min_lat < -90 || *max_lat > 90)
            continue;
        // Any status other than the abolished one counts as in force, an empty one included.
        found.push_back({{cells[0].toInt(), QString::fromUtf8(cells[1]), {*min_lon, *min_lat, *max_lon, *max_lat}},
                         cells[2] != "폐지"});
    }
    // By code, rows in force first, so the first of equal codes is the one kept.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.row.code != b.row.code ? a.row.code < b.row.code : a.in_force && !b.in_force;
    });
    DistrictExtents table;
    for (Found& f : found)
        if (table.rows_.empty() || table.rows_.back().code != f.row.code)
            table.rows_.push_back(std::move(f.row));
    return table;
}

DistrictExtents DistrictExtents::from_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(file.errorString());
    return from_tsv(bytes);
}

const DistrictExtents::Row* DistrictExtents::find(int code) const
{
    // lower_bound() stops at the first code not below the one asked for, which may be the next
    // larger one, hence the equality test after it.
    const auto it =
        std::lower_bound(rows_.begin(), rows_.end(), code, [](const Row& row, int c) { return row.code < c; });
    return it == rows_.end() || it->code != code ? nullptr : &*it;
}

// The pointer leads into rows_, so it must not outlive this table or be kept while the table is
// assigned anew.
const DistrictBox* DistrictExtents::box(int code) const
{
    const Row* row = find(code);
    return row ? &row->box : nullptr;
}

std::optional<QString> DistrictExtents::name(int code) const
{
    const Row* row = find(code);
    return row ? std::optional<QString>(row->name) : std::nullopt;
}

}  // namespace navrik
