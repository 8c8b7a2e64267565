// navrik_export_gpx: the window's road from a map to its GPX files, without the window.
// Loads the map as "지적도(SHP)" does, searches each lot number as "검색" does, takes
// the first parcel found (as a click on the first row and "추가 ▶▶" do) and saves the
// selection as "GPX 저장" does, into the map's folder. Prints the status and the box.
// It makes the reference files a run of the real window on another system must match.
//
//   navrik_export_gpx MAP.shp|MAP.zip [--encoding auto|cp949|utf-8] [--epsg AUTO|5186|…]
//                     [--angle 12] [--all-vertices] [--merge] LOT [LOT…]

#include "cadastral/cadastral_layer.h"
#include "cadastral/cadastral_load.h"
#include "cadastral/gdal_owners.h"
#include "common/error.h"
#include "gpx/save_gpx.h"
#include "selection/parcel_search.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

int usage()
{
    std::fputs("usage: navrik_export_gpx MAP [--encoding KEY] [--epsg KEY] [--angle TEXT] [--all-vertices] "
               "[--merge] LOT [LOT...]\n",
               stderr);
    return 2;
}

void print(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    navrik::SaveOptions options;
    options.shp_path_text = args.takeFirst();
    options.corner_angle_text = QStringLiteral("12");
    QString encoding = QStringLiteral("auto");
    QString epsg = QStringLiteral("AUTO");
    QStringList lots;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--encoding") && !args.isEmpty())
            encoding = args.takeFirst();
        else if (arg == QLatin1String("--epsg") && !args.isEmpty())
            epsg = args.takeFirst();
        else if (arg == QLatin1String("--angle") && !args.isEmpty())
            options.corner_angle_text = args.takeFirst();
        else if (arg == QLatin1String("--all-vertices"))
            options.corners_only = false;
        else if (arg == QLatin1String("--merge"))
            options.merge_one = true;
        else if (arg.startsWith(QLatin1String("--")))
            return usage();
        else
            lots << arg;
    }
    if (lots.isEmpty())
        return usage();

    try {
        navrik::ensure_gdal_drivers();
        const navrik::LoadPrecheck check = navrik::precheck_shapefile_set(options.shp_path_text, epsg);
        if (check.next != navrik::LoadPrecheck::Next::Read) {
            print(QStringLiteral("load stopped: ") + check.stop.status.value_or(QString()));
            return 1;
        }
        navrik::CadastralLayer layer = navrik::_read_gdf_with_encoding(check.shp_path, encoding);
        navrik::_restore_crs(layer, epsg);
        const QString column = navrik::choose_name_column(layer.attribute_columns(), QString());
        const navrik::FeatureItems items = navrik::_build_items_from_gdf(layer, column);
        navrik::Positions selection;
        for (const QString& lot : lots) {
            const navrik::SearchResult found = navrik::search_parcels(items, lot);
            if (found.positions.empty()) {
                print(QStringLiteral("not found: ") + lot);
                return 1;
            }
            selection.push_back(found.positions.front());
        }
        const navrik::Outcome outcome = navrik::save_gpx(items, selection, options);
        if (outcome.status)
            print(QStringLiteral("status: ") + *outcome.status);
        if (outcome.box)
            print(QStringLiteral("box: ") + outcome.box->title + QStringLiteral(": ") + outcome.box->text);
        return 0;
    } catch (const navrik::Error& e) {
        print(QStringLiteral("failed: ") + e.message());
        return 1;
    }
}
