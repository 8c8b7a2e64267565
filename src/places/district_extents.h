#pragma once

// The land of each 시군구 (the five digits that begin its legal-dong codes and every
// PNU) as a box of WGS84 longitude and latitude: where a parcel whose PNU names the
// district may lie. Boundaries are simplified, so a box is good to a kilometre or two.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace navrik {

struct DistrictBox {
    double min_lon = 0, min_lat = 0, max_lon = 0, max_lat = 0;

    // Within `margin_m` metres of the box (near enough for a small box: degrees of
    // longitude shrink with the latitude of the point).
    bool near(double lon, double lat, double margin_m) const;
};

class DistrictExtents {
public:
    DistrictExtents() = default;

    // The table's text: one header line, then
    // "code<TAB>name<TAB>status<TAB>min lon<TAB>min lat<TAB>max lon<TAB>max lat" lines
    // (code: 5 digits; status "존재" in force, "폐지" abolished). Lines that are not
    // such a row, or whose box is no box in longitude and latitude, are passed
    // over. Where a code comes twice, the row in force wins.
    static DistrictExtents from_tsv(const QByteArray& utf8);
    // The same read from a file; throws navrik::Error when it cannot be read.
    static DistrictExtents from_file(const QString& path);

    std::size_t size() const { return rows_.size(); }
    // The box of a 5-digit 시군구 code, or nothing when the table lacks it.
    const DistrictBox* box(int code) const;
    // The district's name as the table gives it.
    std::optional<QString> name(int code) const;

private:
    struct Row {
        int code;
        QString name;
        DistrictBox box;
    };
    const Row* find(int code) const;

    std::vector<Row> rows_;  // by code
};

}  // namespace navrik
