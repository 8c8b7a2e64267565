#pragma once

// A synthetic continuous cadastre: parcel i of a map, its attributes and its
// outline, computed from (seed, i) alone so any parcel can be made on its own and
// every run gives the same map. No GDAL here; the writer turns it into files.

#include <cstdint>
#include <string>
#include <vector>

namespace navrik::gen {

struct Xy {
    double x = 0;
    double y = 0;
};

// A ring as written to a shapefile: closed (last point equals the first).
using Ring = std::vector<Xy>;

// One polygon: rings[0] is the outer ring (clockwise, as shapefiles store it),
// the rest are holes (counter-clockwise).
struct PolygonRings {
    std::vector<Ring> rings;
};

// Land categories (지목) in UTF-8, by index. The lot number ends in one of them.
constexpr int CATEGORY_COUNT = 14;
const char* category_utf8(int index);

struct Parcel {
    std::string pnu;        // 19 digits: legal-dong code (10), 1 or 2 (mountain), main (4), sub (4)
    bool mountain = false;  // the lot number starts with 산
    int main_no = 0;        // 본번
    int sub_no = 0;         // 부번; 0 means none
    int category = 0;       // index into the category table
    std::int64_t sgg_oid = 0;
    std::string adm_code;   // the 5-digit city/county code
    int year = 0, month = 0, day = 0;
    double area = 0;        // of all parts, holes taken out, square metres
    int part_count = 0;     // 1: Polygon, 2: MultiPolygon; parts[0..part_count)
    std::vector<PolygonRings> parts;  // kept across calls to reuse their storage
};

// Where the areas lie and which legal dongs they are. The default is the large map
// of the benchmark: made-up codes that run through every province.
struct ModelLayout {
    Xy origin{160000.0, 420000.0};  // EPSG:5186, the lower left corner of area 0
    int areas_per_row = 50;
    // Villages: the 10-digit legal-dong code of area 0, 1, ... (one area each). With
    // codes, an area is numbered as a village is, its hills last as 산 lots, and
    // the lot numbers of neighbouring villages overlap; the map may then hold no more
    // than PARCELS_PER_AREA parcels per code.
    std::vector<std::uint64_t> village_codes;
};

// Map extent and layout. Parcels lie on a grid of jittered cells in EPSG:5186;
// 1000 consecutive parcels form one legal dong or ri, whose lot numbers start
// again, so the same lot number recurs across areas.
class CadastreModel {
public:
    explicit CadastreModel(std::uint64_t seed, ModelLayout layout = {});

    // Fills `out` with parcel `index` (0-based), reusing its storage.
    void parcel(std::int64_t index, Parcel& out) const;

    // The lot number in UTF-8, e.g. "123-4대" or "산12-3임" ("산 12-3임" in villages,
    // as the national portal writes it).
    std::string jibun_utf8(const Parcel& parcel) const;
    // What a mountain lot number begins with.
    const char* mountain_prefix_utf8() const;

    // Width and height in metres of the land of parcels 0..count-1 from the origin
    // (corners move up to 3 m beyond it).
    static Xy span(std::int64_t count, int areas_per_row);

    static constexpr int PARCELS_PER_AREA = 1000;

private:
    std::uint64_t hash(std::uint64_t a, std::uint64_t b, std::uint64_t c) const;
    Xy node(std::int64_t gx, std::int64_t gy) const;
    // Appends the points of a cell edge from `a_node` to `b_node` (both grid nodes),
    // without the end point; the intermediate points are collinear and shared with
    // the neighbour, which walks the same edge the other way.
    void append_edge(Ring& ring, std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) const;

    void area_numbers(std::int64_t area_no, int k, std::uint64_t h, Parcel& out) const;
    void village_numbers(std::int64_t area_no, int k, std::uint64_t h, Parcel& out) const;

    std::uint64_t seed_;
    ModelLayout layout_;
};

}  // namespace navrik::gen
