#include "cadastral/map_plane.h"

#include "cadastral/cadastral_layer_impl.h"
#include "cadastral/spatial_ref.h"
#include "cadastral/wgs84_transformer.h"
#include "common/error.h"

#include <QRegularExpression>
#include <array>
#include <cmath>

#include <ogr_spatialref.h>
#include <proj.h>

namespace navrik {

namespace {

// Rounds of refinement of PROJ's inverse: its miss (millimetres) shrinks by about a
// millionth each round, so two reach the last digit of a double.
constexpr int kRefinements = 2;

// What is left of the inverse's miss (a nanometre or so) would tip a vertex stored as
// 200072.345 to 200072.34 when rounded to centimetres; maps keep their vertices to
// the millimetre at most, so the micrometre gives back the very number stored.
double snap_to_micrometre(double metres)
{
    return std::round(metres * 1e6) / 1e6;
}

// How far apart two readings of one point may lie and still be the same system: a
// centimetre on the ground, in degrees.
constexpr double kSameSystemDegrees = 1e-7;

// The code the status line names the system by ("EPSG:5186", or "{.prj's name} →
// EPSG:5174" for a map read as Korean 1985).
std::optional<int> epsg_of(const QString& system)
{
    static const QRegularExpression code(QStringLiteral("EPSG:(\\d+)$"));
    const QRegularExpressionMatch m = code.match(system);
    if (!m.hasMatch())
        return std::nullopt;
    const int value = m.captured(1).toInt();
    return value > 0 ? std::optional<int>(value) : std::nullopt;
}

struct ProjOwner {
    PJ_CONTEXT* ctx = proj_context_create();
    std::vector<PJ*> objects;
    PJ_OBJ_LIST* list = nullptr;
    PJ_OPERATION_FACTORY_CONTEXT* factory = nullptr;
    PJ* keep(PJ* p)
    {
        if (p)
            objects.push_back(p);
        return p;
    }
    ~ProjOwner()
    {
        for (PJ* p : objects)
            proj_destroy(p);
        if (list)
            proj_list_destroy(list);
        if (factory)
            proj_operation_factory_context_destroy(factory);
        proj_context_destroy(ctx);
    }
};

double param(PJ_CONTEXT* ctx, PJ* op, const char* name, bool& ok)
{
    const int index = proj_coordoperation_get_param_index(ctx, op, name);
    double value = 0, factor = 1;
    if (index < 0 || !proj_coordoperation_get_param(ctx, op, index, nullptr, nullptr, nullptr, &value, nullptr,
                                                    &factor, nullptr, nullptr, nullptr, nullptr)) {
        ok = false;
        return 0;
    }
    return value * factor;
}

// The datum shift PROJ takes from the map's datum to WGS84, as the seven TOWGS84
// parameters (position vector; metres, arc seconds, parts per million). Korean 1985's
// is a Molodensky-Badekas shift about a point in Korea: the same shift about the
// earth's centre is a Helmert one with other translations.
std::optional<std::array<double, 7>> towgs84_of(const OGRSpatialReference& crs)
{
    SpatialRefPtr geographic(crs.CloneGeogCS());
    if (!geographic)
        return std::nullopt;
    char* wkt = nullptr;
    const char* const options[] = {"FORMAT=WKT2_2019", nullptr};
    if (geographic->exportToWkt(&wkt, options) != OGRERR_NONE || wkt == nullptr) {
        CPLFree(wkt);
        return std::nullopt;
    }
    ProjOwner proj;
    PJ* source = proj.keep(proj_create(proj.ctx, wkt));
    CPLFree(wkt);
    PJ* target = proj.keep(proj_create(proj.ctx, "EPSG:4326"));
    if (!source || !target)
        return std::nullopt;
    proj.factory = proj_create_operation_factory_context(proj.ctx, nullptr);
    if (!proj.factory)
        return std::nullopt;
    proj_operation_factory_context_set_grid_availability_use(proj.ctx, proj.factory,
                                                             PROJ_GRID_AVAILABILITY_DISCARD_OPERATION_IF_MISSING_GRID);
    proj_operation_factory_context_set_spatial_criterion(proj.ctx, proj.factory,
                                                         PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    proj.list = proj_create_operations(proj.ctx, source, target, proj.factory);
    if (!proj.list || proj_list_get_count(proj.list) < 1)
        return std::nullopt;
    PJ* op = proj.keep(proj_list_get(proj.ctx, proj.list, 0));
    if (!op || proj_coordoperation_is_instantiable(proj.ctx, op) == 0)
        return std::nullopt;
    std::array<double, 7> v{};
    if (proj_coordoperation_get_towgs84_values(proj.ctx, op, v.data(), 7, 0))
        return v;
    const char* method = nullptr;
    if (!proj_coordoperation_get_method_info(proj.ctx, op, &method, nullptr, nullptr) || method == nullptr)
        return std::nullopt;
    const QString name = QString::fromUtf8(method);
    if (!name.startsWith(QStringLiteral("Molodensky-Badekas")))
        return std::nullopt;
    bool ok = true;
    const double t[3] = {param(proj.ctx, op, "X-axis translation", ok), param(proj.ctx, op, "Y-axis translation", ok),
                         param(proj.ctx, op, "Z-axis translation", ok)};
    double r[3] = {param(proj.ctx, op, "X-axis rotation", ok), param(proj.ctx, op, "Y-axis rotation", ok),
                   param(proj.ctx, op, "Z-axis rotation", ok)};  // radians
    const double scale = param(proj.ctx, op, "Scale difference", ok);  // unity
    const double p[3] = {param(proj.ctx, op, "Ordinate 1 of evaluation point", ok),
                         param(proj.ctx, op, "Ordinate 2 of evaluation point", ok),
                         param(proj.ctx, op, "Ordinate 3 of evaluation point", ok)};
    if (!ok)
        return std::nullopt;
    // Coordinate frame rotations are the position vector ones turned the other way.
    if (name.contains(QStringLiteral("CF")))
        for (double& a : r)
            a = -a;
    // Position vector: X' = T + (1 + s) R (X - P) + P, R = [1 -rz ry; rz 1 -rx; -ry rx 1].
    const double rp[3] = {p[0] - r[2] * p[1] + r[1] * p[2], r[2] * p[0] + p[1] - r[0] * p[2],
                          -r[1] * p[0] + r[0] * p[1] + p[2]};
    constexpr double kArcSecond = M_PI / (180.0 * 3600.0);
    for (int i = 0; i < 3; ++i)
        v[std::size_t(i)] = t[i] + p[i] - (1 + scale) * rp[i];
    for (int i = 0; i < 3; ++i)
        v[std::size_t(3 + i)] = r[i] / kArcSecond;
    v[6] = scale * 1e6;
    return v;
}

bool wgs84_like_ellipsoid(const OGRSpatialReference& crs)
{
    return std::fabs(crs.GetSemiMajor() - 6378137.0) < 0.5 && std::fabs(crs.GetInvFlattening() - 298.2572) < 0.001;
}

}  // namespace

MapPlane::MapPlane(const CadastralLayer& layer, const FeatureItems& items)
{
    const CadastralLayer::Impl& impl = layer.impl();
    if (!items.empty() && items.attribute_table() != impl.attributes.get())
        throw Error(QStringLiteral("선택한 필지는 이전에 로드한 지적도의 것입니다. 지적도를 다시 로드한 뒤 저장하세요."));
    if (!impl.crs)
        throw Error(QStringLiteral("지적도의 좌표계가 없습니다."));
    system_ = layer.crs_text();
    projected_ = impl.crs->IsProjected() != 0;
    datum_unconfirmed_ = impl.datum_unconfirmed;
    crs_ = clone_spatial_ref(*impl.crs);
    // The very transformation the load used, and PROJ's inverse of it to start from,
    // so that the corners land back on the map's own vertices and not on those of
    // another datum shift.
    QuietGdalErrors quiet;
    try {
        forward_ = std::make_unique<Wgs84Transformer>(*crs_);
        back_ = forward_->inverse();
    } catch (const Error&) {
        if (projected_)
            throw;
    }
    if (!back_ && projected_)
        throw Error(QStringLiteral("지적도 좌표계로 되돌릴 수 없습니다: %1")
                        .arg(last_gdal_error(QStringLiteral("역변환을 만들 수 없습니다."))));
    if (projected_) {
        SpatialRefPtr geographic(crs_->CloneGeogCS());
        if (geographic) {
            geographic->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            to_geographic_.reset(OGRCreateCoordinateTransformation(crs_.get(), geographic.get()));
        }
    }
}

MapPlane::~MapPlane() = default;

void MapPlane::to_map(std::vector<double>& x, std::vector<double>& y, std::vector<int>& ok) const
{
    const std::size_t n = x.size();
    ok.assign(n, 0);
    if (!back_ || n == 0)
        return;
    QuietGdalErrors quiet;
    back_->Transform(int(n), x.data(), y.data(), nullptr, nullptr, ok.data());
    // Each round moves the point by what the inverse misses at the point the forward
    // transformation makes of it: the inverse's error is smooth, so it cancels.
    const std::vector<double> first_x = x, first_y = y;
    std::vector<double> fx(n), fy(n);
    std::vector<int> fok(n), bok(n);
    for (int round = 0; round < kRefinements; ++round) {
        fx = x;
        fy = y;
        forward_->transform(n, fx.data(), fy.data(), fok.data());
        back_->Transform(int(n), fx.data(), fy.data(), nullptr, nullptr, bok.data());
        for (std::size_t i = 0; i < n; ++i) {
            if (!ok[i] || !fok[i] || !bok[i] || !std::isfinite(fx[i]) || !std::isfinite(fy[i]))
                continue;
            x[i] += first_x[i] - fx[i];
            y[i] += first_y[i] - fy[i];
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        if (ok[i] && !(std::isfinite(x[i]) && std::isfinite(y[i])))
            ok[i] = 0;
}

namespace {

void split(const std::vector<LonLatPoint>& points, std::vector<double>& x, std::vector<double>& y)
{
    x.resize(points.size());
    y.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        x[i] = points[i].lon;
        y[i] = points[i].lat;
    }
}

}  // namespace

std::vector<std::optional<PlanePoint>> MapPlane::from_wgs84(const std::vector<LonLatPoint>& points) const
{
    std::vector<std::optional<PlanePoint>> out(points.size());
    if (!projected_ || points.empty())
        return out;
    std::vector<double> x, y;
    std::vector<int> ok;
    split(points, x, y);
    to_map(x, y, ok);
    // Traditional GIS order: x is the easting, y the northing.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (ok[i])
            out[i] = PlanePoint{snap_to_micrometre(y[i]), snap_to_micrometre(x[i])};
    return out;
}

std::vector<std::optional<LonLatPoint>> MapPlane::geographic_from_wgs84(const std::vector<LonLatPoint>& points) const
{
    std::vector<std::optional<LonLatPoint>> out(points.size());
    if (points.empty() || (projected_ && !to_geographic_))
        return out;
    std::vector<double> x, y;
    std::vector<int> ok;
    split(points, x, y);
    to_map(x, y, ok);
    if (projected_) {
        // The projection undone on its own datum: no datum shift here.
        std::vector<int> gok(points.size(), 0);
        QuietGdalErrors quiet;
        to_geographic_->Transform(int(points.size()), x.data(), y.data(), nullptr, nullptr, gok.data());
        for (std::size_t i = 0; i < points.size(); ++i)
            ok[i] = ok[i] && gok[i] && std::isfinite(x[i]) && std::isfinite(y[i]);
    }
    for (std::size_t i = 0; i < points.size(); ++i)
        if (ok[i])
            out[i] = LonLatPoint{x[i], y[i]};
    return out;
}

bool MapPlane::code_agrees(int epsg) const
{
    if (!back_)
        return true;  // nothing to hold the code against
    QuietGdalErrors quiet;
    SpatialRefPtr coded;
    try {
        coded = spatial_ref_from_epsg(epsg);
    } catch (const Error&) {
        return false;
    }
    double west = 0, south = 0, east = 0, north = 0;
    if (!coded->GetAreaOfUse(&west, &south, &east, &north, nullptr) || !(west < east) || !(south < north))
        return true;
    // Points spread over the code's area: a .prj that names its projection but brings
    // a datum shift of its own lands metres away from the code's reading everywhere.
    std::vector<double> lon, lat;
    for (const double fx : {0.25, 0.5, 0.75}) {
        for (const double fy : {0.25, 0.5, 0.75}) {
            lon.push_back(west + fx * (east - west));
            lat.push_back(south + fy * (north - south));
        }
    }
    std::vector<double> x = lon, y = lat;
    std::vector<int> ok, coded_ok(lon.size());
    to_map(x, y, ok);
    try {
        Wgs84Transformer(*coded).transform(x.size(), x.data(), y.data(), coded_ok.data());
    } catch (const Error&) {
        return false;
    }
    for (std::size_t i = 0; i < lon.size(); ++i)
        if (ok[i] && coded_ok[i] &&
            (std::fabs(x[i] - lon[i]) > kSameSystemDegrees || std::fabs(y[i] - lat[i]) > kSameSystemDegrees))
            return false;
    return true;
}

MapSystemDescription MapPlane::description() const
{
    MapSystemDescription d;
    // Readers take the code before the WKT: a code that shifts the datum otherwise
    // than the load did would put the GPS position metres off the map.
    d.epsg = epsg_of(system_);
    if (d.epsg && !code_agrees(*d.epsg))
        d.epsg.reset();
    d.projected = projected_;
    SpatialRefPtr crs = clone_spatial_ref(*crs_);
    {
        // A datum other than WGS84's (Korean 1985, Tokyo) carries the shift the load
        // applied, for readers that go by the WKT alone.
        QuietGdalErrors quiet;
        double present[7];
        if (!wgs84_like_ellipsoid(*crs) && crs->GetTOWGS84(present, 7) != OGRERR_NONE)
            if (const std::optional<std::array<double, 7>> v = towgs84_of(*crs))
                crs->SetTOWGS84((*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5], (*v)[6]);
    }
    char* wkt = nullptr;
    if (crs->exportToWkt(&wkt) == OGRERR_NONE && wkt != nullptr)
        d.wkt = QString::fromUtf8(wkt);
    CPLFree(wkt);
    return d;
}

}  // namespace navrik
