#pragma once

// The measured parts, each run in a process of its own by navrik_bench. Each
// prints key=value lines on standard output: time_s (the measured span),
// phase_peak_kb (peak memory of that span, where the kernel can reset the peak),
// and what was reached (status text, item and row counts). Exit code 0 only when
// the part reached its intended end.

#include "cadastral/cadastral_layer.h"
#include "cadastral/feature_item.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace navrik::bench {

// The middle and the largest of measured times; -1 for none.
double median(std::vector<double> values);
double maximum(const std::vector<double>& values);

// A map loaded by the core calls of the window's load: precheck, read, coordinate
// system, parcel list, the first search; the status the window would show.
struct CoreLoad {
    std::optional<CadastralLayer> layer;
    FeatureItems items;
    Positions found;
    QString status;
};
bool core_load(const QString& path, CoreLoad& out);

struct PartOptions {
    bool core = false;  // drive the core calls instead of the window
    int repeat = 1;     // for search and save: runs within the one process
    int threads = 0;    // threads of a load; 0: the program's own choice (one per core)
    bool place_checks = true;  // a load's checks of the datum and the PNUs (off: the load without them)
};

// From writing the path to "로드 완료: ..." with the found list filled.
int part_load(const std::string& shp_path, const PartOptions& options);
// Loads the same map `count` times in one window, the path written anew each time
// as typing it again would; prints the resident size after each load (rss_kb_N)
// and each load's time (time_s_N), time_s being the first.
int part_reload(const std::string& shp_path, int count, const PartOptions& options);
// Loads (not measured), then one search for `key` to a filled found list.
int part_search(const std::string& shp_path, const std::string& key,
                const PartOptions& options);
// Loads from a temporary folder (not measured), selects the first `count` parcels
// that match `key`, then saves them merged or one pair per parcel into that folder.
int part_save(const std::string& shp_path, bool merged, int count,
              const std::string& key, const PartOptions& options);
// Loads through the window (not measured), then the parcel preview: its first
// opening on the first found row (the spatial index is built then) to a painted
// window, moves to other parcels with the Down key, pans and zooms with about 200
// parcels in view, and a frame of the whole map. time_s is the first opening; the
// other spans come under their own keys (medians and maxima).
int part_preview(const std::string& shp_path, const PartOptions& options);
// Loads through the core (not measured), then matches a list of 1,000 lot numbers
// (places with lot numbers, PNUs, bare lot numbers that recur in every ri, unknown
// lines) as "지번 목록으로 추가" does at its first opening: time_s is the index built at
// first use plus the match; match_s the match again on the built index.
int part_lotlist(const std::string& shp_path, const PartOptions& options);

// Loads through the window (not measured), adds the first `count` parcels that match
// `key` to the selection, then saves them from "다른 형식으로 저장" into a temporary
// folder: kmz_s, pdf_s and csv_s are each save from the command to its written file
// (the sheet's pages painted a slice per turn of the event loop, its longest turn in
// pdf_longest_turn_s); time_s is the KMZ.
int part_export(const std::string& shp_path, int count, const std::string& key, const PartOptions& options);

// The map the work is picked from, by its core calls after a core load (not
// measured): the first opening on the whole map (index built, a whole-map frame),
// frames of the whole map, at 1:5,000 and at 1:500, the parcel under a point and the
// parcels meeting a rectangle of about 10,000; the map's memory a parcel. In bench_map.cpp.
int part_map(const std::string& shp_path, const PartOptions& options);

}  // namespace navrik::bench
