#include "cadastral/pnu_districts.h"

#include "cadastral/cadastral_layer_impl.h"
#include "cadastral/preset_systems.h"
#include "cadastral/spatial_ref.h"
#include "cadastral/wkb_2d.h"
#include "places/district_extents.h"
#include "places/legal_dong_table.h"
#include "places/pnu.h"

#include <algorithm>
#include <map>
#include <vector>

#include <ogr_spatialref.h>

namespace navrik {

namespace {

// The parcels judged: each one's district, and a point of it in WGS84.
struct Sample {
    std::vector<int> codes;
    std::vector<const DistrictBox*> boxes;
    std::vector<double> lons, lats;

    qsizetype size() const { return qsizetype(codes.size()); }
};

Sample take_sample(const CadastralLayer::Impl& impl, qsizetype pnu_column, const DistrictExtents& districts)
{
    Sample sample;
    const qsizetype rows = impl.rows();
    const qsizetype count = std::min(rows, kPnuSampleSize);
    std::vector<double> xs, ys;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype row = i * rows / count;
        const std::optional<QString> value = impl.attributes->text(row, pnu_column);
        const std::optional<int> code = value ? pnu_district(*value) : std::nullopt;
        const DistrictBox* box = code ? districts.box(*code) : nullptr;
        if (box == nullptr)
            continue;
        xs.clear();
        ys.clear();
        if (!wkb_collect_xy(impl.geometries->wgs84(row), xs, ys) || xs.empty())
            continue;
        // The middle of the parcel's bounds: parcels are small against the margin.
        const auto [min_x, max_x] = std::minmax_element(xs.begin(), xs.end());
        const auto [min_y, max_y] = std::minmax_element(ys.begin(), ys.end());
        sample.codes.push_back(*code);
        sample.boxes.push_back(box);
        sample.lons.push_back((*min_x + *max_x) / 2);
        sample.lats.push_back((*min_y + *max_y) / 2);
    }
    return sample;
}

// Whether each parcel of the sample, at the given points, lies near its district's box
// (a point whose `ok` is 0, one that did not transform, does not).
std::vector<bool> in_place(const Sample& sample, const std::vector<double>& lons, const std::vector<double>& lats,
                           const int* ok = nullptr)
{
    std::vector<bool> placed(std::size_t(sample.size()));
    for (std::size_t i = 0; i < placed.size(); ++i)
        placed[i] = (!ok || ok[i]) && sample.boxes[i]->near(lons[i], lats[i], kDistrictMarginM);
    return placed;
}

qsizetype count_in_place(const std::vector<bool>& placed)
{
    return qsizetype(std::count(placed.begin(), placed.end(), true));
}

// The drop-down's systems under which most of the sample lands in its districts. The
// sample's WGS84 points are taken back to the layer's own coordinates first (its
// source geometries are gone once converted).
QStringList fitting_systems(const CadastralLayer& layer, const Sample& sample)
{
    QuietGdalErrors quiet;
    // The same transformation as the build's (GDAL keeps it), turned round: no new search.
    const CoordTransformPtr forward = transformation_to_wgs84(*layer.impl().crs);
    const CoordTransformPtr back(forward ? forward->GetInverse() : nullptr);
    if (!back)
        return {};
    const std::size_t n = std::size_t(sample.size());
    std::vector<double> source_x = sample.lons, source_y = sample.lats;
    std::vector<int> source_ok(n, 0);
    back->Transform(int(n), source_x.data(), source_y.data(), nullptr, nullptr, source_ok.data());

    QStringList fitting;
    std::vector<double> xs, ys;
    std::vector<int> ok;
    for (const PresetSystem& system : preset_systems(layer)) {
        const CoordTransformPtr ct = transformation_to_wgs84(*system.crs);
        if (!ct)
            continue;
        xs = source_x;
        ys = source_y;
        ok.assign(n, 0);
        ct->Transform(int(n), xs.data(), ys.data(), nullptr, nullptr, ok.data());
        for (std::size_t i = 0; i < n; ++i)
            ok[i] = ok[i] && source_ok[i];
        if (2 * count_in_place(in_place(sample, xs, ys, ok.data())) > sample.size())
            fitting.append(QStringLiteral("- ") + system.label);
    }
    return fitting;
}

}  // namespace

std::optional<PnuMismatch> find_pnu_mismatch(const CadastralLayer& layer, const DistrictExtents& districts)
{
    const CadastralLayer::Impl& impl = layer.impl();
    const std::optional<qsizetype> column = pnu_column(impl.attributes->names);
    if (!column || !impl.crs || districts.size() == 0)
        return std::nullopt;
    const Sample sample = take_sample(impl, *column, districts);
    const std::vector<bool> placed = in_place(sample, sample.lons, sample.lats);
    const qsizetype inside = count_in_place(placed);
    // Most of the judged parcels must be misplaced; half of them is not most.
    if (sample.size() == 0 || 2 * inside >= sample.size())
        return std::nullopt;

    PnuMismatch mismatch;
    mismatch.judged = sample.size();
    mismatch.outside = sample.size() - inside;
    std::map<int, qsizetype> named;  // by code, so that a tie goes to the lower one
    for (std::size_t i = 0; i < placed.size(); ++i)
        if (!placed[i])
            ++named[sample.codes[i]];
    const auto most = std::max_element(named.begin(), named.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    mismatch.district = most->first;
    mismatch.other_districts = int(named.size()) - 1;
    mismatch.fitting = fitting_systems(layer, sample);
    return mismatch;
}

QString pnu_mismatch_warning(const PnuMismatch& mismatch, const LegalDongTable& dongs,
                             const DistrictExtents& districts)
{
    QString place = dongs.name(std::uint64_t(mismatch.district) * 100000)
                        .value_or(districts.name(mismatch.district).value_or(QString::number(mismatch.district)));
    if (mismatch.other_districts > 0)
        place += QStringLiteral(" 외 %1곳").arg(mismatch.other_districts);
    QString text = QStringLiteral("지적도의 PNU는 %1의 필지를 가리키는데, 확인한 %2필지 중 %3필지가 "
                                  "그 시군구 범위(여유 2 km) 밖에 놓였습니다.")
                       .arg(place)
                       .arg(mismatch.judged)
                       .arg(mismatch.outside);
    if (!mismatch.fitting.isEmpty())
        text += QStringLiteral("\n\n다음 입력좌표계로 보면 PNU의 시군구에 들어옵니다:\n") + mismatch.fitting.join(u'\n');
    else
        text += QStringLiteral("\n\n목록의 입력좌표계로는 맞는 것이 없습니다. 지도의 좌표계를 밝힌 .prj 파일을 "
                               "지도와 같은 이름으로 두고 AUTO로 다시 로드하세요.");
    text += QStringLiteral("\n\n입력좌표계를 확인하세요.");
    return text;
}

}  // namespace navrik
