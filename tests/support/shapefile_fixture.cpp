/*
 * Builds a shapefile set on disk from a ShapefileSpec, including forms GDAL does not write by
 * itself. write_shapefile_set lets GDAL write shapes and attributes, closes the dataset, and then
 * edits the files directly: it empties chosen shape records, replaces a .dbf that should have no
 * fields, adds .prj and .cpg, and last of all renames or deletes files. That order matters, since
 * the edits find the files by their default suffixes. Errors surface as std::runtime_error.
 */
#include "support/shapefile_fixture.h"

#include <QDir>
#include <QFile>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include "cadastral/cp949_table.h"

#include <memory>
#include <stdexcept>

namespace navrik::test {

namespace {

// GDALClose flushes what is still pending, so destroying the pointer is the step that completes
// the files on disk.
struct DatasetCloser {
    void operator()(GDALDataset* ds) const { GDALClose(GDALDataset::ToHandle(ds)); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, DatasetCloser>;

// Appends GDAL's last error message. It does not return, so code after a check can rely on the
// check having passed.
[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("shapefile fixture: " + what + ": " + CPLGetLastErrorMsg());
}

OGRFieldType ogr_type(FieldKind kind)
{
    switch (kind) {
    case FieldKind::String:
        return OFTString;
    case FieldKind::Integer:
        return OFTInteger;
    case FieldKind::Integer64:
        return OFTInteger64;
    case FieldKind::Real:
        return OFTReal;
    case FieldKind::Date:
        return OFTDate;
    }
    return OFTString;
}

const char* shpt_option(ShapeType type)
{
    switch (type) {
    case ShapeType::Polygon:
        return "SHPT=POLYGON";
    case ShapeType::LineString:
        return "SHPT=ARC";
    case ShapeType::Point:
        return "SHPT=POINT";
    }
    return "SHPT=POLYGON";
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("shapefile fixture: cannot write " + path.toStdString());
}

// A .dbf with records but no field at all, which GDAL itself never writes (it adds
// a stand-in field): header, terminator, one deletion flag per record, end mark.
QByteArray dbf_without_fields(std::size_t records)
{
    // These 32 bytes are the fixed part of the header, and the 0x0D after them makes 33. With
    // three records the file has 33 + 3 + 1 = 37 bytes.
    QByteArray dbf(32, '\0');
    dbf[0] = 0x03;
    dbf[1] = char(124);  // last update: 2024-01-01
    dbf[2] = 1;
    dbf[3] = 1;
    // The count is stored low byte first: 300 records give 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        dbf[4 + i] = char((records >> (8 * i)) & 0xFF);
    const int header = 33;
    dbf[8] = char(header & 0xFF);
    dbf[9] = char(header >> 8);
    dbf[10] = 1;  // record length: the deletion flag only
    dbf.append('\x0D');
    dbf.append(QByteArray(qsizetype(records), ' '));
    dbf.append('\x1A');
    return dbf;
}

// Only the ending counts: "POLYGON EMPTY" and "multipolygon empty" both match.
bool is_empty_wkt(const QString& wkt)
{
    return wkt.endsWith(QLatin1String("EMPTY"), Qt::CaseInsensitive);
}

// A small valid shape of the layer's type, whose record empty_shape_record later clears. A point
// record holds no part or point counts to set to zero, so that type throws.
QByteArray stand_in_wkt(ShapeType type)
{
    switch (type) {
    case ShapeType::Polygon:
        return "POLYGON ((0 0,0 1,1 1,0 0))";
    case ShapeType::LineString:
        return "LINESTRING (0 0,1 1)";
    case ShapeType::Point:
        break;
    }
    throw std::runtime_error("shapefile fixture: a point shapefile has no empty shape");
}

quint32 read_be32(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 |
           quint32(quint8(b[at + 2])) << 8 | quint32(quint8(b[at + 3]));
}

// Sets the part and point counts of record `index` to zero. The record keeps its
// length; readers take the counts and ignore the bytes after them.
void empty_shape_record(const QString& stem, std::size_t index)
{
    QFile shx(stem + QStringLiteral(".shx"));
    if (!shx.open(QIODevice::ReadOnly))
        throw std::runtime_error("shapefile fixture: cannot read the .shx");
    const QByteArray index_bytes = shx.readAll();
    // After the 100-byte header each .shx entry takes 8 bytes, the offset first. For index 0 the
    // entry at byte 100 holds 50 words, so the record starts at byte 100 of the .shp and its
    // counts at 100 + 44 = 144.
    const qsizetype entry = 100 + qsizetype(index) * 8;
    const qint64 record = qint64(read_be32(index_bytes, entry)) * 2;  // 16-bit words
    QFile shp(stem + QStringLiteral(".shp"));
    if (!shp.open(QIODevice::ReadWrite))
        throw std::runtime_error("shapefile fixture: cannot patch the .shp");
    // record header (8), shape type (4), bounding box (32), then the two counts
    shp.seek(record + 8 + 4 + 32);
    const QByteArray zeros(8, '\0');
    if (shp.write(zeros) != zeros.size())
        throw std::runtime_error("shapefile fixture: cannot patch the .shp");
}

// Gives one file of the set its final suffix, or deletes it when the suffix is empty. A file that
// does not exist is passed over.
void rename_or_drop(const QString& from, const QString& to_suffix, const QString& stem)
{
    if (!QFile::exists(from))
        return;
    if (to_suffix.isEmpty()) {
        QFile::remove(from);
        return;
    }
    const QString to = stem + to_suffix;
    if (to == from)
        return;
    // QFile::rename does not overwrite, so a leftover target has to go first.
    QFile::remove(to);
    if (!QFile::rename(from, to))
        throw std::runtime_error("shapefile fixture: cannot rename " + from.toStdString());
}

}  // namespace

// CP949 is built code point by code point: toUcs4 joins surrogate pairs, and an empty result from
// the lookup is taken to mean that the character cannot be stored.
QByteArray encode_text(const QString& text, TextEncoding enc)
{
    const QByteArray utf8 = text.toUtf8();
    if (enc == TextEncoding::Utf8)
        return utf8;
    QByteArray out;
    for (const char32_t code : text.toUcs4()) {
        const std::string bytes = cp949_bytes_of(code);
        if (bytes.empty())
            throw std::runtime_error("shapefile fixture: not representable in CP949: " +
                                     text.toStdString());
        out.append(bytes.data(), qsizetype(bytes.size()));
    }
    return out;
}

// For (10, 20) and size 5 the corners run 10 20, 10 25, 15 25, 15 20 and back to 10 20: clockwise,
// closed by repeating the first. Fixed notation keeps large coordinates out of exponent form.
QString square_wkt(double x, double y, double size)
{
    return QStringLiteral("POLYGON ((%1 %2, %1 %4, %3 %4, %3 %2, %1 %2))")
        .arg(x, 0, 'f', 6)
        .arg(y, 0, 'f', 6)
        .arg(x + size, 0, 'f', 6)
        .arg(y + size, 0, 'f', 6);
}

QByteArray esri_prj_of_epsg(int code)
{
    OGRSpatialReference srs;
    if (srs.importFromEPSG(code) != OGRERR_NONE)
        fail("EPSG:" + std::to_string(code));
    // exportToWkt allocates the buffer, and CPLFree must release it on both paths; text takes its
    // copy before that.
    char* wkt = nullptr;
    const char* const options[] = {"FORMAT=WKT1_ESRI", nullptr};
    if (srs.exportToWkt(&wkt, options) != OGRERR_NONE) {
        CPLFree(wkt);
        fail("ESRI WKT of EPSG:" + std::to_string(code));
    }
    QByteArray text(wkt);
    CPLFree(wkt);
    return text;
}

QString write_shapefile_set(const QString& folder, const ShapefileSpec& setup)
{
    if (GDALGetDriverByName("ESRI Shapefile") == nullptr)
        GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    if (driver == nullptr)
        fail("no ESRI Shapefile driver");

    const QString stem = QDir(folder).filePath(setup.base_name);
    const QString shp = stem + QStringLiteral(".shp");
    {
        // The enclosing block bounds the dataset's life: it must be closed before the files are
        // patched, replaced or renamed below, or GDAL could still write over the changes.
        DatasetPtr ds(driver->Create(shp.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr));
        if (!ds)
            fail("create " + shp.toStdString());
        // ENCODING= (empty): the bytes given are the bytes stored, no .cpg, code page 0.
        const char* const options[] = {shpt_option(setup.shape_type), "ENCODING=", nullptr};
        // No spatial reference is passed, so the .prj comes only from the code below. With
        // wkbUnknown the SHPT option decides the shape type.
        OGRLayer* layer = ds->CreateLayer(setup.base_name.toUtf8().constData(), nullptr, wkbUnknown,
                                          const_cast<char**>(options));
        if (layer == nullptr)
            fail("create layer");
        for (const FieldSpec& f : setup.fields) {
            OGRFieldDefn defn(encode_text(f.name, setup.text_encoding).constData(), ogr_type(f.kind));
            if (f.width > 0)
                defn.SetWidth(f.width);
            else if (f.kind == FieldKind::Integer64)
                defn.SetWidth(18);  // GDAL reads 19 digits and more back as Real
            if (f.precision > 0)
                defn.SetPrecision(f.precision);
            if (layer->CreateField(&defn) != OGRERR_NONE)
                fail("create field " + f.name.toStdString());
        }
        for (const ShapeRow& row : setup.rows) {
            OGRFeatureUniquePtr feature(OGRFeature::CreateFeature(layer->GetLayerDefn()));
            // Values pair with fields by position. Surplus values are ignored, and fields left
            // without one are set to null after the loop.
            for (std::size_t i = 0; i < row.values.size() && i < setup.fields.size(); ++i) {
                const int field = int(i);
                const FieldValue& v = row.values[i];
                if (const auto* text = std::get_if<QString>(&v))
                    feature->SetField(field, encode_text(*text, setup.text_encoding).constData());
                else if (const auto* raw = std::get_if<RawText>(&v))
                    feature->SetField(field, raw->bytes.constData());
                else if (const auto* n = std::get_if<qint64>(&v))
                    feature->SetField(field, GIntBig(*n));
                else if (const auto* r = std::get_if<double>(&v))
                    feature->SetField(field, *r);
                else if (const auto* d = std::get_if<QDate>(&v))
                    feature->SetField(field, d->year(), d->month(), d->day());
                else
                    feature->SetFieldNull(field);
            }
            for (std::size_t i = row.values.size(); i < setup.fields.size(); ++i)
                feature->SetFieldNull(int(i));
            if (row.wkt) {
                OGRGeometry* geom = nullptr;
                // GDAL stores an empty geometry as a null shape; write a stand-in
                // and make it a shape without parts afterwards.
                const QByteArray wkt =
                    is_empty_wkt(*row.wkt) ? stand_in_wkt(setup.shape_type) : row.wkt->toUtf8();
                if (OGRGeometryFactory::createFromWkt(wkt.constData(), nullptr, &geom) != OGRERR_NONE)
                    fail("bad WKT " + wkt.toStdString());
                // Ownership of geom passes to the feature, which frees it.
                feature->SetGeometryDirectly(geom);
            }
            // Each row becomes one record, with or without a geometry, so row i is record i in the
            // patching loop below.
            if (layer->CreateFeature(feature.get()) != OGRERR_NONE)
                fail("write feature");
        }
    }
    // GDAL leaves an empty .cpg when told not to recode; no .cpg at all is meant.
    QFile::remove(stem + QStringLiteral(".cpg"));
    // Needs the .shx and .shp under their default names, hence before the renames.
    for (std::size_t i = 0; i < setup.rows.size(); ++i)
        if (setup.rows[i].wkt && is_empty_wkt(*setup.rows[i].wkt))
            empty_shape_record(stem, i);
    // Overwrites the .dbf GDAL made, with one record per row to keep it in step with the .shp.
    if (setup.fields.empty())
        write_file(stem + QStringLiteral(".dbf"), dbf_without_fields(setup.rows.size()));

    if (setup.prj_bytes)
        write_file(stem + QStringLiteral(".prj"), *setup.prj_bytes);
    else if (setup.prj_epsg)
        write_file(stem + QStringLiteral(".prj"), esri_prj_of_epsg(*setup.prj_epsg));
    if (setup.cpg)
        write_file(stem + QStringLiteral(".cpg"), *setup.cpg);

    rename_or_drop(stem + QStringLiteral(".shx"), setup.shx_suffix, stem);
    rename_or_drop(stem + QStringLiteral(".dbf"), setup.dbf_suffix, stem);
    rename_or_drop(stem + QStringLiteral(".prj"), setup.prj_suffix, stem);
    rename_or_drop(stem + QStringLiteral(".cpg"), setup.cpg_suffix, stem);
    // With an empty shp_suffix the .shp is deleted and the returned path is the bare stem.
    rename_or_drop(shp, setup.shp_suffix, stem);
    return stem + setup.shp_suffix;
}

}  // namespace navrik::test
