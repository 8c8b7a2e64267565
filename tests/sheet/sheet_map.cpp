/*
 * Puts parcel specs through a real shapefile set on disk and back, so that tests work on a map
 * read the way the program reads one. The sheet loader writes the set and hands the written path
 * to the general loader, which reads the layer, restores its coordinate system and only then
 * builds the parcels from it. The ring helper supplies the WKT of the fixture parcels, whose PNUs
 * all begin with the one code in the legal-dong table.
 */
#include "sheet_map.h"

#include "cadastral/cadastral_load.h"
#include "support/shapefile_fixture.h"

namespace navrik::test {

namespace {

QString number(double v)
{
    // Seventeen significant digits let a double come back unchanged from its text, so the WKT adds
    // no rounding of its own.
    return QString::number(v, 'g', 17);
}

}  // namespace

QString ring_wkt(const std::vector<std::pair<double, double>>& points)
{
    QStringList parts;
    for (const auto& [x, y] : points)
        parts << number(x) + u' ' + number(y);
    // The first point is repeated to close the ring, so callers pass each corner once; `points`
    // must not be empty.
    parts << number(points.front().first) + u' ' + number(points.front().second);
    return u'(' + parts.join(QStringLiteral(", ")) + u')';
}

LoadedMap load_sheet_map(const QString& folder, const std::vector<SheetParcelSpec>& parcels, const QString& base_name)
{
    ShapefileSpec set;
    set.base_name = base_name;
    set.text_encoding = TextEncoding::Cp949;
    set.fields = {{QStringLiteral("JIBUN")}, {QStringLiteral("PNU")}, {QStringLiteral("AREA"), FieldKind::Real}};
    // AREA follows the parcel's index (100.5, 101.5, 102.5 and so on), not its geometry.
    for (std::size_t i = 0; i < parcels.size(); ++i)
        set.rows.push_back({{parcels[i].jibun, parcels[i].pnu, 100.5 + double(i)}, parcels[i].wkt});
    return load_map(write_shapefile_set(folder, set));
}

LoadedMap load_map(const QString& shp_path)
{
    LoadedMap map;
    map.shp_path = shp_path;
    map.layer = _read_gdf_with_encoding(map.shp_path, QStringLiteral("auto"));
    _restore_crs(map.layer, QStringLiteral("AUTO"));
    map.items = _build_items_from_gdf(map.layer, QStringLiteral("JIBUN"));
    return map;
}

LegalDongTable sheet_legal_dongs()
{
    return LegalDongTable::from_tsv("법정동코드\t법정동명\t폐지여부\n"
                                    "4182025021\t경기도 가평군 가평읍 읍내리\t존재\n");
}

std::vector<SheetParcelSpec> mixed_parcels(double x, double y)
{
    // Corners run from the lower left: square(x + 5, y + 5, 5) reaches to (x + 10, y + 10), inside
    // the 20 m parcel.
    const auto square = [](double x0, double y0, double size) {
        return ring_wkt({{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}});
    };
    return {
        // 20 m square, a straight-on vertex in its south side and a 5 m hole
        {QStringLiteral("1-1대"), QStringLiteral("4182025021100010001"),
         QStringLiteral("POLYGON (%1, %2)")
             .arg(ring_wkt({{x, y}, {x + 10, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}}),
                  square(x + 5, y + 5, 5))},
        // two parts
        {QStringLiteral("산12 & <3>"), QStringLiteral("4182025021200120003"),
         QStringLiteral("MULTIPOLYGON ((%1), (%2))").arg(square(x + 30, y, 12), square(x + 50, y, 8))},
        {QStringLiteral("4,5\"가\""), QStringLiteral("4182025021100040005"),
         QStringLiteral("POLYGON (%1)").arg(ring_wkt({{x, y + 30}, {x + 15, y + 30}, {x + 7, y + 45}}))},
        {QStringLiteral("똠방각하 뷁"), QStringLiteral("4182025021100070000"),
         QStringLiteral("POLYGON (%1)").arg(square(x + 30, y + 30, 10))},
        // a neighbour, never selected
        {QStringLiteral("9"), QStringLiteral("4182025021100090000"),
         QStringLiteral("POLYGON (%1)").arg(square(x + 20, y, 10))},
    };
}

}  // namespace navrik::test
