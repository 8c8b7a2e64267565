/*
 * Creates, copies and names coordinate reference systems through GDAL's OGR classes. Both makers
 * set the traditional axis order before handing out an owned object, and the transformation gets
 * its WGS 84 target from the same code lookup; its source is used with whatever axis order the
 * caller has set. A display name is sought in three steps: the authority code the system carries,
 * a PROJ search, then its plain name.
 */
#include "cadastral/spatial_ref.h"

#include "common/error.h"

#include <cpl_conv.h>
#include <ogr_spatialref.h>

namespace navrik {

namespace {

// Below this PROJ only says the definitions resemble each other.
constexpr int kMinMatchConfidence = 70;

QString authority_text(const OGRSpatialReference& srs)
{
    // A null key asks about the CRS as a whole, not about a part such as its datum.
    const char* auth = srs.GetAuthorityName(nullptr);
    const char* code = srs.GetAuthorityCode(nullptr);
    if (auth == nullptr || code == nullptr || *auth == '\0' || *code == '\0')
        return {};
    return QStringLiteral("%1:%2").arg(QString::fromUtf8(auth), QString::fromUtf8(code));
}

QString one_line(QString text)
{
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r')
            c = u' ';
    return text;
}

}  // namespace

SpatialRefPtr spatial_ref_from_epsg(int code)
{
    QuietGdalErrors quiet;
    SpatialRefPtr srs(new OGRSpatialReference());
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (srs->importFromEPSG(code) != OGRERR_NONE)
        throw Error(last_gdal_error(QStringLiteral("EPSG:%1 좌표계를 찾을 수 없습니다.").arg(code)));
    return srs;
}

SpatialRefPtr clone_spatial_ref(const OGRSpatialReference& srs)
{
    SpatialRefPtr copy(srs.Clone());
    if (!copy)
        throw Error(QStringLiteral("좌표계를 복사할 수 없습니다."));
    copy->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return copy;
}

CoordTransformPtr transformation_to_wgs84(const OGRSpatialReference& source, bool ballpark_allowed)
{
    SpatialRefPtr wgs84;
    try {
        wgs84 = spatial_ref_from_epsg(4326);
    } catch (const Error&) {
        return nullptr;
    }
    OGRCoordinateTransformationOptions options;
    options.SetBallparkAllowed(ballpark_allowed);
    // The lookup's own guard ended when it returned, so creating the transformation needs another.
    QuietGdalErrors quiet;
    return CoordTransformPtr(OGRCreateCoordinateTransformation(&source, wgs84.get(), options));
}

QString spatial_ref_text(const OGRSpatialReference& srs)
{
    QString text = authority_text(srs);
    if (!text.isEmpty())
        return text;

    // A .prj in ESRI form names no authority; ask PROJ which registered CRS it is.
    {
        QuietGdalErrors quiet;
        int count = 0;
        int* confidence = nullptr;
        OGRSpatialReferenceH* matches = srs.FindMatches(nullptr, &count, &confidence);
        // Matches come sorted by falling confidence, so a tie at the top means no single answer:
        // 100 and 90 takes the first, 90 and 90 takes none, a lone 60 is too weak. Testing count
        // == 1 first keeps confidence[1] from being read past the array.
        if (count > 0 && confidence[0] >= kMinMatchConfidence &&
            (count == 1 || confidence[1] < confidence[0]))
            text = authority_text(*OGRSpatialReference::FromHandle(matches[0]));
        OSRFreeSRSArray(matches);
        CPLFree(confidence);
    }
    if (!text.isEmpty())
        return text;

    const char* name = srs.GetName();
    if (name != nullptr && *name != '\0')
        return one_line(QString::fromUtf8(name));
    return QStringLiteral("알 수 없는 좌표계");
}

}  // namespace navrik
