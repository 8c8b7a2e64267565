// navrik_bench_ogr_reference IN.shp
// The yardstick for loading: the least a program must do to hold every parcel of
// a map in WGS 84 — read each feature with OGR, transform its geometry to
// EPSG:4326 (longitude, latitude) and keep it as WKB in memory. Prints key=value
// lines for navrik_bench.

#include "bench_memory.h"

#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

// Exits with 2 on wrong usage and 1 on failure. The result lines are printed only after every
// feature has been handled, so a failed run gives run_child no partial figures.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: navrik_bench_ogr_reference IN.shp\n");
        return 2;
    }
    // Drivers are registered before the baselines are taken, which keeps that cost out of the
    // time, the CPU time and the memory growth. Opening the file is inside them.
    GDALAllRegister();
    const long rss_before = navrik::bench::current_rss_kb();
    const double cpu_start = navrik::bench::process_cpu_s();
    const auto start = std::chrono::steady_clock::now();

    std::unique_ptr<GDALDataset> ds(
        GDALDataset::Open(argv[1], GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!ds || ds->GetLayerCount() < 1) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    OGRLayer* layer = ds->GetLayer(0);
    const OGRSpatialReference* layer_srs = layer->GetSpatialRef();
    if (!layer_srs) {
        std::fprintf(stderr, "%s has no CRS\n", argv[1]);
        return 1;
    }
    // The layer owns its reference system and hands it out as const, so the axis order is set on a
    // clone. The clone is reference counted, hence Release in the deleter.
    std::unique_ptr<OGRSpatialReference, void (*)(OGRSpatialReference*)> source(
        layer_srs->Clone(), [](OGRSpatialReference* s) { s->Release(); });
    source->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference wgs84;
    wgs84.importFromEPSG(4326);
    // Without this, GDAL 3 follows the authority's axis order for EPSG:4326 and would give
    // latitude first.
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> ct(
        OGRCreateCoordinateTransformation(source.get(), &wgs84));
    if (!ct) {
        std::fprintf(stderr, "no transformation to EPSG:4326\n");
        return 1;
    }

    std::vector<std::vector<unsigned char>> parcels;
    std::size_t bytes = 0;
    for (auto& feature : *layer) {
        OGRGeometry* geom = feature->GetGeometryRef();
        // Features without a shape are skipped, so the printed count can be lower than the layer's
        // feature count.
        if (!geom || geom->IsEmpty())
            continue;
        // Transforms the feature's own geometry in place, so the WKB below already holds the new
        // coordinates. One failure ends the run, since a partial load would not be comparable.
        if (geom->transform(ct.get()) != OGRERR_NONE) {
            std::fprintf(stderr, "transformation failed at feature %lld\n",
                         static_cast<long long>(feature->GetFID()));
            return 1;
        }
        std::vector<unsigned char> wkb(geom->WkbSize());
        geom->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso);
        bytes += wkb.size();
        // Moving hands over the buffer without a second copy. The vector lives until main returns,
        // so the process's peak memory includes all the parcels.
        parcels.push_back(std::move(wkb));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    std::printf("time_s=%.6f\n", took.count());
    std::printf("cpu_s=%.6f\n", navrik::bench::process_cpu_s() - cpu_start);
    std::printf("features=%zu\n", parcels.size());
    // Counts only the WKB bytes themselves, not the vectors' own overhead.
    std::printf("wkb_bytes=%zu\n", bytes);
    std::printf("rss_before_kb=%ld\n", rss_before);
    return 0;
}
