/*
 * Runs a map load step by step without the window, keeping in one LoadResult what the steps gave
 * and where the run ended. An early return or a caught error leaves the fields filled so far in
 * place, so a test can look at a load that ended halfway. The other helpers list folders, move raw
 * bytes and encode polygons for tests that skip the loader.
 */
#include "corpus/load_path.h"

#include "cadastral/cadastral_layer.h"
#include "cadastral/cadastral_load.h"
#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <stdexcept>

namespace navrik::test {

LoadResult run_load_path(const QString& shp_path, const QString& encoding_key, const QString& epsg_key)
{
    LoadResult r;
    const LoadPrecheck check = precheck_shapefile_set(shp_path, epsg_key);
    if (check.next != LoadPrecheck::Next::Read) {
        r.stop = check.stop;
        return r;
    }
    // Set ahead of each step, so the catch below need not know which call threw. After
    // NoAttributes it still reads "crs", so it has meaning only when end is Failed.
    r.failed_step = QStringLiteral("read");
    try {
        CadastralLayer layer = _read_gdf_with_encoding(check.shp_path, encoding_key);
        r.failed_step = QStringLiteral("crs");
        r.crs_status = _restore_crs(layer, epsg_key);
        r.crs_text = layer.crs_text();
        r.columns = layer.attribute_columns();
        if (r.columns.isEmpty()) {
            r.end = LoadResult::End::NoAttributes;
            return r;
        }
        // Copied before the build, so a build that throws still leaves the values to inspect.
        for (qsizetype row = 0; row < layer.row_count(); ++row) {
            std::vector<std::optional<QString>>& values = r.values.emplace_back();
            for (qsizetype column = 0; column < r.columns.size(); ++column)
                values.push_back(layer.value_text(row, column));
        }
        r.failed_step = QStringLiteral("build");
        r.name_column = choose_name_column(r.columns, QString());
        r.items = _build_items_from_gdf(layer, r.name_column);
        r.end = LoadResult::End::Built;
        r.failed_step.clear();
    } catch (const Error& e) {
        r.end = LoadResult::End::Failed;
        r.message = e.message();
    }
    return r;
}

const char* end_name(LoadResult::End end)
{
    switch (end) {
    case LoadResult::End::Stopped: return "stopped";
    case LoadResult::End::Failed: return "failed";
    case LoadResult::End::NoAttributes: return "no attributes";
    case LoadResult::End::Built: return "built";
    }
    return "?";
}

QStringList folder_entries(const QString& folder)
{
    // Without Hidden and System a leftover dot file or a broken link would go unnoticed in a
    // test's comparison.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QByteArray read_file(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray polygon_wkb(const std::vector<std::pair<double, double>>& ring)
{
    // The ring is written as given, so the caller repeats the first point to close it. The header
    // takes 13 bytes and each point 16: a closed square of 5 points gives 93.
    QByteArray wkb;
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wkb.append(b, 4);
    };
    const auto f64 = [&](double v) {
        char b[8];
        qToLittleEndian(v, b);
        wkb.append(b, 8);
    };
    wkb.append('\x01');
    u32(3);  // Polygon
    u32(1);
    u32(quint32(ring.size()));
    for (const auto& [x, y] : ring) {
        f64(x);
        f64(y);
    }
    return wkb;
}

}  // namespace navrik::test
