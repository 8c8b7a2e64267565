#pragma once

// A continuous-cadastre map vouches for its own place: the first five digits of a
// parcel's PNU name the 시군구 it lies in. When most parcels land outside the districts
// their PNUs name, the map was read in the wrong coordinate system, even where it
// still lands in Korea (a wrong belt, a Bessel map read as Korea 2000), which the
// check of the map's extent cannot see.

#include "cadastral/cadastral_layer.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace navrik {

class DistrictExtents;
class LegalDongTable;

// Parcels judged: at most this many, spread evenly through the whole file (a map's
// districts often follow each other in it), which keeps the check off the load's
// hot path on any size of map.
constexpr qsizetype kPnuSampleSize = 4096;
// District boxes are simplified boundaries; a parcel this close to its box counts.
constexpr double kDistrictMarginM = 2000.0;

struct PnuMismatch {
    int district = 0;         // the 5-digit code that most of the misplaced parcels name
    int other_districts = 0;  // how many further codes the misplaced parcels name
    qsizetype judged = 0;     // parcels of the sample whose PNU names a district of the table
    qsizetype outside = 0;    // those farther than the margin from that district's box
    QStringList fitting;      // labels of the drop-down's systems that put most of them in place
};

// Nothing when the layer has no PNU column ("PNU" or "pnu"), when no parcel of the
// sample has a 19-digit PNU that names a district of the table, or when at most half
// of those judged lie outside their district. Reads the parcels' WGS84 geometries, so
// it runs after the parcel list is built.
std::optional<PnuMismatch> find_pnu_mismatch(const CadastralLayer& layer, const DistrictExtents& districts);

// The text of the "좌표계 확인" warning: the district by the name the legal-dong table
// gives its code (the district table's own name where it lacks one), the count, and
// the systems that fit.
QString pnu_mismatch_warning(const PnuMismatch& mismatch, const LegalDongTable& dongs,
                             const DistrictExtents& districts);

}  // namespace navrik
