#include "cadastre_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace navrik::gen {

namespace {

constexpr double CELL_W = 40.0;
constexpr double CELL_H = 30.0;
constexpr int AREA_W = 40;  // cells per area row; AREA_W * AREA_H == PARCELS_PER_AREA
constexpr int AREA_H = 25;
// A village's first cells are flat land; the rest, its upper rows, are its hills (산).
constexpr int VILLAGE_FLAT_CELLS = 750;

const char* const CATEGORIES[CATEGORY_COUNT] = {
    "대", "전", "답", "도", "임", "잡", "구", "천", "공", "학", "종", "장", "창", "주",
};
// Shares in percent on flat land, in table order; they add up to 100. 대 is a third
// of the map, so searching for it lists about a million parcels of three million.
const int FLAT_SHARE[CATEGORY_COUNT] = {39, 15, 16, 8, 6, 4, 3, 2, 2, 1, 1, 1, 1, 1};

const int SIDO[] = {11, 26, 27, 28, 29, 30, 31, 36, 41, 43, 44, 46, 47, 48, 50, 51, 52};
constexpr int SIDO_COUNT = int(sizeof(SIDO) / sizeof(SIDO[0]));

std::uint64_t mix(std::uint64_t z)
{
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double ring_area(const Ring& ring)
{
    double twice = 0;
    for (std::size_t k = 0; k + 1 < ring.size(); ++k)
        twice += ring[k].x * ring[k + 1].y - ring[k + 1].x * ring[k].y;
    return std::fabs(twice) / 2;
}

Xy toward(const Xy& from, const Xy& to, double distance)
{
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double len = std::hypot(dx, dy);
    const double f = len > 0 ? std::min(1.0, distance / len) : 0.0;
    return {from.x + dx * f, from.y + dy * f};
}

Xy lerp(const Xy& a, const Xy& b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

int flat_category(std::uint64_t h)
{
    int pick = int(h % 100), c = 0;
    while (pick >= FLAT_SHARE[c]) {
        pick -= FLAT_SHARE[c];
        ++c;
    }
    return c;
}

void set_pnu(Parcel& out, const char* legal_dong_code)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%d%04d%04d", legal_dong_code, out.mountain ? 2 : 1, out.main_no % 10000,
                  out.sub_no);
    out.pnu = buf;
    out.adm_code.assign(legal_dong_code, 5);
}

}  // namespace

const char* category_utf8(int index)
{
    return CATEGORIES[index];
}

std::string CadastreModel::jibun_utf8(const Parcel& parcel) const
{
    std::string s = parcel.mountain ? mountain_prefix_utf8() : "";
    s += std::to_string(parcel.main_no);
    if (parcel.sub_no > 0)
        s += "-" + std::to_string(parcel.sub_no);
    s += CATEGORIES[parcel.category];
    return s;
}

const char* CadastreModel::mountain_prefix_utf8() const
{
    return layout_.village_codes.empty() ? "산" : "산 ";
}

Xy CadastreModel::span(std::int64_t count, int areas_per_row)
{
    const std::int64_t areas = (count + PARCELS_PER_AREA - 1) / PARCELS_PER_AREA;
    const std::int64_t rows = (areas + areas_per_row - 1) / areas_per_row;
    const std::int64_t cols = std::min<std::int64_t>(areas, areas_per_row);
    return {double(cols * AREA_W) * CELL_W, double(rows * AREA_H) * CELL_H};
}

CadastreModel::CadastreModel(std::uint64_t seed, ModelLayout layout) : seed_(mix(seed)), layout_(std::move(layout))
{
}

std::uint64_t CadastreModel::hash(std::uint64_t a, std::uint64_t b, std::uint64_t c) const
{
    return mix(seed_ ^ mix(a ^ mix(b ^ mix(c))));
}

Xy CadastreModel::node(std::int64_t gx, std::int64_t gy) const
{
    // Corners move up to 3 m, in whole millimetres, and are shared by the four
    // cells that meet there: the map has no gaps and no overlaps.
    const std::uint64_t h = hash(1, std::uint64_t(gx), std::uint64_t(gy));
    const double jx = double(std::int64_t(h % 6001) - 3000) / 1000.0;
    const double jy = double(std::int64_t((h >> 20) % 6001) - 3000) / 1000.0;
    return {layout_.origin.x + double(gx) * CELL_W + jx, layout_.origin.y + double(gy) * CELL_H + jy};
}

void CadastreModel::append_edge(Ring& ring, std::int64_t ax, std::int64_t ay, std::int64_t bx,
                                std::int64_t by) const
{
    const Xy a = node(ax, ay);
    ring.push_back(a);
    // The edge's points depend on the edge alone, walked from its lower node, so
    // both neighbours carry the very same intermediate points.
    const bool forward = ax < bx || (ax == bx && ay < by);
    const std::int64_t lx = forward ? ax : bx, ly = forward ? ay : by;
    const bool horizontal = ay == by;
    const std::uint64_t h = hash(horizontal ? 2 : 3, std::uint64_t(lx), std::uint64_t(ly));
    const int n = int(h % 4);
    if (n == 0)
        return;
    const Xy lo = node(lx, ly);
    const Xy hi = forward ? node(bx, by) : a;
    for (int k = 0; k < n; ++k) {
        const int j = forward ? k + 1 : n - k;
        ring.push_back(lerp(lo, hi, double(j) / double(n + 1)));
    }
}

void CadastreModel::area_numbers(std::int64_t area_no, int k, std::uint64_t h, Parcel& out) const
{
    // One area is one ri; its code and the lot numbers follow from its number, so
    // lot numbers repeat from area to area.
    const int sido = SIDO[(area_no / 4000) % SIDO_COUNT];
    const int sgg = 110 + int((area_no / 200) % 20) * 10;
    const int emd = 101 + int((area_no / 10) % 20);
    const int ri = int(area_no % 10);
    out.mountain = area_no % 7 == 3;
    out.main_no = 1 + k / 3 + int(area_no % 5) * 150;
    out.sub_no = k % 3;
    out.category = out.mountain ? (h % 10 == 0 ? 1 : 4) : flat_category(h);  // hills: 전 or 임
    char code[16];
    std::snprintf(code, sizeof code, "%02d%03d%03d%02d", sido, sgg, emd, ri);
    set_pnu(out, code);
}

void CadastreModel::village_numbers(std::int64_t area_no, int k, std::uint64_t h, Parcel& out) const
{
    // Three villages in a row share numbers (201 to 250 are in all three, 101 to 200
    // in two), as neighbouring ri do: a bare lot number finds parcels in several.
    out.mountain = k >= VILLAGE_FLAT_CELLS;
    const int n = out.mountain ? k - VILLAGE_FLAT_CELLS : k;
    out.main_no = 1 + n / 3 + int(area_no % 3) * (out.mountain ? 30 : 100);
    out.sub_no = n % 3;
    out.category = out.mountain ? (h % 10 == 0 ? 1 : 4) : flat_category(h);
    char code[24];
    std::snprintf(code, sizeof code, "%010llu",
                  static_cast<unsigned long long>(layout_.village_codes[std::size_t(area_no)]));
    set_pnu(out, code);
}

void CadastreModel::parcel(std::int64_t index, Parcel& out) const
{
    const std::int64_t area_no = index / PARCELS_PER_AREA;
    const int k = int(index % PARCELS_PER_AREA);
    const std::int64_t cx = (area_no % layout_.areas_per_row) * AREA_W + k % AREA_W;
    const std::int64_t cy = (area_no / layout_.areas_per_row) * AREA_H + k / AREA_W;
    const std::uint64_t h = hash(4, std::uint64_t(index), 0);
    const bool village = !layout_.village_codes.empty();
    if (village)
        village_numbers(area_no, k, h, out);
    else
        area_numbers(area_no, k, h, out);
    out.sgg_oid = index + 1;
    out.year = 2020 + int((h >> 8) % 5);
    out.month = 1 + int((h >> 16) % 12);
    out.day = 1 + int((h >> 24) % 28);

    // Geometry: the cell's outline, clockwise from the top-left corner. Villages
    // are small, so they have more of the odd parcels for a user to come across.
    const std::uint64_t odd = h >> 32;
    const bool two_part = village ? odd % 100 == 11 : odd % 250 == 11;
    const bool hole = !two_part && (village ? odd % 80 == 7 : odd % 400 == 7);
    const bool cut_corner = (h >> 40) % 10 == 0;
    out.part_count = two_part ? 2 : 1;
    if (out.parts.size() < 2)
        out.parts.resize(2);
    for (int p = 0; p < out.part_count; ++p) {
        auto& rings = out.parts[std::size_t(p)].rings;
        rings.resize(p == 0 && hole ? 2 : 1);
        for (auto& r : rings)
            r.clear();
    }

    const Xy tl = node(cx, cy + 1), tr = node(cx + 1, cy + 1);
    const Xy br = node(cx + 1, cy), bl = node(cx, cy);
    if (two_part) {
        // Two plots split by a strip 10% of the cell wide.
        Ring& left = out.parts[0].rings[0];
        left = {tl, lerp(tl, tr, 0.45), lerp(bl, br, 0.45), bl, tl};
        Ring& right = out.parts[1].rings[0];
        const Xy top = lerp(tl, tr, 0.55);
        right = {top, tr, br, lerp(bl, br, 0.55), top};
    } else {
        Ring& outer = out.parts[0].rings[0];
        std::size_t corner_at[4];
        corner_at[0] = outer.size();
        append_edge(outer, cx, cy + 1, cx + 1, cy + 1);  // top, left to right
        corner_at[1] = outer.size();
        append_edge(outer, cx + 1, cy + 1, cx + 1, cy);  // right, downwards
        corner_at[2] = outer.size();
        append_edge(outer, cx + 1, cy, cx, cy);  // bottom, right to left
        corner_at[3] = outer.size();
        append_edge(outer, cx, cy, cx, cy + 1);  // left, upwards
        if (cut_corner) {
            // A corner cut off 1.5 m along both edges, as at a street corner.
            const std::size_t at = corner_at[(h >> 44) % 4];
            const std::size_t n = outer.size();
            const Xy c = outer[at];
            const Xy before = toward(c, outer[(at + n - 1) % n], 1.5);
            const Xy after = toward(c, outer[(at + 1) % n], 1.5);
            outer[at] = after;
            outer.insert(outer.begin() + std::ptrdiff_t(at), before);
        }
        outer.push_back(outer.front());
        if (hole) {
            // A small courtyard in the middle, counter-clockwise.
            const double mx = (tl.x + tr.x + br.x + bl.x) / 4, my = (tl.y + tr.y + br.y + bl.y) / 4;
            out.parts[0].rings[1] = {{mx - 2, my - 2}, {mx + 2, my - 2}, {mx + 2, my + 2},
                                     {mx - 2, my + 2}, {mx - 2, my - 2}};
        }
    }

    double area = 0;
    for (int p = 0; p < out.part_count; ++p) {
        const auto& rings = out.parts[std::size_t(p)].rings;
        area += ring_area(rings[0]);
        for (std::size_t r = 1; r < rings.size(); ++r)
            area -= ring_area(rings[r]);
    }
    out.area = std::round(area * 100) / 100;
}

}  // namespace navrik::gen
