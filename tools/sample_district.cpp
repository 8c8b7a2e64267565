/*
 * Finds a real district in a legal-dong table and places a block of made-up villages in the middle
 * of its box. The rows in force are sorted by code, the district is picked by code or name, and
 * the rows sharing its five leading digits supply the villages. sample_layout takns that result,
 * derives the number of villages from the parcel count and turns the box's middle into an
 * EPSG:5186 origin. It then projects the land's corners back to degrees, so a count too large for
 * the box throws instead of yielding a map outside the district.
 */
#include "sample_district.h"

#include "places/district_extents.h"

#include <ogr_spatialref.h>

#include <QFile>
#include <QList>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace navrik::gen {

namespace {

struct CodeRow {
    std::uint64_t code;
    std::string name;
};

// The rows in force of the legal-dong table ("code<TAB>name<TAB>status" under a
// header line), by code.
std::vector<CodeRow> rows_in_force(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path + ": " + file.errorString().toStdString());
    std::vector<CodeRow> rows;
    for (QByteArray line : file.readAll().split('\n')) {
        // With a CR left on, the third cell would no longer equal "폐지", and the abolished rows of
        // a CRLF file would pass as in force.
        if (line.endsWith('\r'))
            line.chop(1);
        const QList<QByteArray> cells = line.split('\t');
        // Blank lines and the header drop out here too, since a kept row needs three cells and a
        // ten-digit code; the number conversion below therefore cannot fail.
        if (cells.size() != 3 || cells[0].size() != 10 || cells[2] == "폐지" ||
            !std::all_of(cells[0].begin(), cells[0].end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        rows.push_back({cells[0].toULongLong(), cells[1].toStdString()});
    }
    // read_sample_district relies on this order for its binary search and for finding a dong's ri
    // in the row right after it.
    std::sort(rows.begin(), rows.end(), [](const CodeRow& a, const CodeRow& b) { return a.code < b.code; });
    return rows;
}

bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool is_district_row(std::uint64_t code)
{
    // The digits split 5-3-2 into district, dong and ri. 4182000000 passes, as its last five
    // digits are 0 and 41820 % 1000 is 820; 4100000000 is a whole province, as 41000 % 1000 is 0.
    return code % 100000 == 0 && code / 100000 % 1000 != 0;
}

// The result refers into rows, which must outlive it.
const CodeRow& find_district(const std::vector<CodeRow>& rows, const std::string& district)
{
    const bool by_code = district.size() == 5 && std::all_of(district.begin(), district.end(), [](char c) {
                             return c >= '0' && c <= '9';
                         });
    std::vector<const CodeRow*> found;
    for (const CodeRow& row : rows) {
        if (!is_district_row(row.code))
            continue;
        // The leading space makes the end match on whole words: "분당구" finds "성남시 분당구", but "당구"
        // does not.
        if (by_code ? row.code / 100000 == std::stoull(district)
                    : row.name == district || ends_with(row.name, " " + district))
            found.push_back(&row);
    }
    if (found.empty())
        throw std::runtime_error("no district in force is named " + district);
    if (found.size() > 1) {
        std::string names;
        for (const CodeRow* row : found)
            names += "\n  " + std::to_string(row->code / 100000) + " " + row->name;
        throw std::runtime_error(district + " names several districts; give one of these codes:" + names);
    }
    return *found.front();
}

struct TransformDeleter {
    void operator()(OGRCoordinateTransformation* t) const noexcept { OGRCoordinateTransformation::DestroyCT(t); }
};
using TransformPtr = std::unique_ptr<OGRCoordinateTransformation, TransformDeleter>;

TransformPtr transform(int from_epsg, int to_epsg)
{
    OGRSpatialReference from, to;
    if (from.importFromEPSG(from_epsg) != OGRERR_NONE || to.importFromEPSG(to_epsg) != OGRERR_NONE)
        throw std::runtime_error("PROJ does not know EPSG:5186 or EPSG:4326");
    // Keeps x as longitude or easting and y as latitude or northing. The EPSG definitions put
    // north first, which would swap the coordinates that sample_layout passes in.
    from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    TransformPtr t(OGRCreateCoordinateTransformation(&from, &to));
    if (!t)
        throw std::runtime_error("no transformation between EPSG:5186 and EPSG:4326");
    return t;
}

}  // namespace

SampleDistrict read_sample_district(const std::string& district, const std::string& legal_dong_codes_path,
                                    const std::string& sigungu_extents_path)
{
    const std::vector<CodeRow> rows = rows_in_force(legal_dong_codes_path);
    const CodeRow& row = find_district(rows, district);
    SampleDistrict out;
    out.code = int(row.code / 100000);
    out.name_utf8 = row.name;

    const DistrictExtents extents = DistrictExtents::from_file(QString::fromStdString(sigungu_extents_path));
    const DistrictBox* box = extents.box(out.code);
    if (!box)
        throw std::runtime_error(sigungu_extents_path + " has no box of " + std::to_string(out.code) + " " +
                                 row.name);
    out.min_lon = box->min_lon;
    out.min_lat = box->min_lat;
    out.max_lon = box->max_lon;
    out.max_lat = box->max_lat;

    // A dong that has ri of its own (a 읍 or 면) is no village: its ri are.
    const std::uint64_t first = row.code, last = row.code + 99999;
    // Starting at first + 1 leaves out the district's own row, which would otherwise count as a
    // village.
    const auto begin = std::lower_bound(rows.begin(), rows.end(), first + 1,
                                        [](const CodeRow& r, std::uint64_t c) { return r.code < c; });
    for (auto it = begin; it != rows.end() && it->code <= last; ++it) {
        // Sorting puts a dong's first ri directly after it: 4182025000 followed by 4182025021 has
        // ri and is skipped. Abolished ri were dropped earlier, so a dong left with none counts as
        // a village.
        const bool has_ri = it->code % 100 == 0 && std::next(it) != rows.end() && std::next(it)->code < it->code + 100;
        if (!has_ri)
            out.villages.push_back(it->code);
    }
    // Reached, for example, by a city whose dongs all carry the five digits of its gu rather than
    // its own.
    if (out.villages.empty())
        throw std::runtime_error(row.name + " has no legal dong or ri in force of its own");
    return out;
}

ModelLayout sample_layout(const SampleDistrict& district, std::int64_t count)
{
    // Rounds up, so at 1000 parcels per area a count of 1001 needs two; a count of 0 still gets
    // one.
    const std::int64_t areas = std::max<std::int64_t>(1, (count + CadastreModel::PARCELS_PER_AREA - 1) /
                                                             CadastreModel::PARCELS_PER_AREA);
    if (areas > std::int64_t(district.villages.size()))
        throw std::runtime_error(district.name_utf8 + " has " + std::to_string(district.villages.size()) +
                                 " villages, room for at most " +
                                 std::to_string(district.villages.size() * CadastreModel::PARCELS_PER_AREA) +
                                 " parcels");
    ModelLayout layout;
    // Keeps the block nearly square: 5 areas give ceil(2.24) = 3 per row.
    layout.areas_per_row = int(std::ceil(std::sqrt(double(areas))));
    layout.village_codes.assign(district.villages.begin(), district.villages.begin() + areas);

    // The land's middle at the middle of the box.
    const Xy span = CadastreModel::span(count, layout.areas_per_row);
    double x = (district.min_lon + district.max_lon) / 2, y = (district.min_lat + district.max_lat) / 2;
    if (!transform(4326, 5186)->Transform(1, &x, &y))
        throw std::runtime_error("cannot place the middle of " + district.name_utf8 + " in EPSG:5186");
    // Rounding to whole metres shifts the land by at most half a metre on each axis, and the
    // corner check below tests this rounded origin.
    layout.origin = {std::round(x - span.x / 2), std::round(y - span.y / 2)};

    // Every corner of the land, with the corners' jitter, inside the box.
    const TransformPtr back = transform(5186, 4326);
    // Metres added on every side; if the model moved corners farther than this, the check would no
    // longer cover them.
    constexpr double jitter = 3.0;
    for (const Xy corner : {Xy{-jitter, -jitter}, Xy{span.x + jitter, -jitter}, Xy{-jitter, span.y + jitter},
                            Xy{span.x + jitter, span.y + jitter}}) {
        double lon = layout.origin.x + corner.x, lat = layout.origin.y + corner.y;
        if (!back->Transform(1, &lon, &lat) || lon < district.min_lon || lon > district.max_lon ||
            lat < district.min_lat || lat > district.max_lat)
            throw std::runtime_error(std::to_string(count) + " parcels do not fit in the box of " +
                                     district.name_utf8);
    }
    return layout;
}

}  // namespace navrik::gen
