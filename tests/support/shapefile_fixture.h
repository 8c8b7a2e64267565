#pragma once

// Small shapefile sets for tests, written with GDAL into a folder the test owns.
//
//   QTemporaryDir dir;
//   ShapefileSpec setup;
//   setup.text_encoding = TextEncoding::Cp949;          // how QString texts are stored
//   setup.fields = {{"JIBUN"}, {"AREA", FieldKind::Real}};
//   setup.rows = {{{QString("산12-3"), 10.5}, square_wkt(200000, 500000, 10)},
//                {{RawText{"\xff\xfe"}, std::monostate{}}, std::nullopt}};  // bad bytes, no geometry
//   const QString shp = write_shapefile_set(dir.path(), setup);
//
// Texts go into the .dbf as bytes, without any recoding by GDAL: a QString value or
// field name is stored in setup.text_encoding, a RawText exactly as given. By default
// no .cpg is written and the .dbf's code-page byte is 0, so nothing in the set says
// which encoding it uses. The .prj, when written, is ESRI WKT, as GIS programs
// write it.

#include "cadastral/text_decoding.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace navrik::test {

using navrik::TextEncoding;

enum class FieldKind { String, Integer, Integer64, Real, Date };

struct FieldSpec {
    QString name;                        // stored in the set's text encoding
    FieldKind kind = FieldKind::String;
    int width = 0;                       // 0: GDAL's default for the kind
    int precision = 0;                   // decimals of a Real field (0: GDAL's default)
};

// Bytes written into a text field exactly as given (they must hold no NUL).
struct RawText {
    QByteArray bytes;
};

// One attribute value; std::monostate leaves the field absent (null).
using FieldValue = std::variant<std::monostate, QString, RawText, qint64, double, QDate>;

struct ShapeRow {
    std::vector<FieldValue> values;  // in field order; values missing at the end are absent
    std::optional<QString> wkt;      // the geometry; nullopt: none ("POLYGON EMPTY": empty)
};

enum class ShapeType { Polygon, LineString, Point };

struct ShapefileSpec {
    QString base_name = QStringLiteral("parcels");
    ShapeType shape_type = ShapeType::Polygon;  // Polygon takes MULTIPOLYGON too
    TextEncoding text_encoding = TextEncoding::Utf8;
    std::vector<FieldSpec> fields;  // none: a .dbf without any field
    std::vector<ShapeRow> rows;

    std::optional<int> prj_epsg = 5186;   // .prj of this EPSG code; nullopt: no .prj
    std::optional<QByteArray> prj_bytes;  // .prj with exactly these bytes (wins over prj_epsg)
    std::optional<QByteArray> cpg;        // .cpg with these bytes, e.g. "CP949"; none by default

    // File name suffixes of the set; an empty suffix leaves that file out. Use
    // ".SHP" for a .shp named in capitals beside lower-case sidecars.
    QString shp_suffix = QStringLiteral(".shp");
    QString shx_suffix = QStringLiteral(".shx");
    QString dbf_suffix = QStringLiteral(".dbf");
    QString prj_suffix = QStringLiteral(".prj");
    QString cpg_suffix = QStringLiteral(".cpg");
};

// Writes the set into `folder` (which must exist) and returns the path of its .shp
// file (folder/base_name + shp_suffix). Throws std::runtime_error when GDAL cannot
// write it or a text cannot be stored in the chosen encoding.
QString write_shapefile_set(const QString& folder, const ShapefileSpec& setup);

// The bytes of `text` in `enc`; throws std::runtime_error when CP949 lacks a character.
QByteArray encode_text(const QString& text, TextEncoding enc);

// WKT of an axis-aligned square with its lower-left corner at (x, y).
QString square_wkt(double x, double y, double size);

// The .prj text (ESRI WKT) that write_shapefile_set writes for an EPSG code.
QByteArray esri_prj_of_epsg(int code);

}  // namespace navrik::test
