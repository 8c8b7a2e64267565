/*
 * Adds map positions to the finished parcel sheet in two steps. georeference_sheet takes the four
 * corners of each map frame from the view the map is drawn in, converts them to the map's own
 * geographic coordinates and sorts the pages into those that can be placed and those that cannot.
 * add_geo_viewports then reads the painted PDF from memory, hangs a viewport dictionary on each
 * placed page and writes the document out again. Both rely on the corner order top left, top
 * right, bottom right, bottom left.
 */
#include "sheet/geo_pdf.h"

#include "common/error.h"

#include <cmath>

// Only std::shared_ptr from qpdf's interface, none of its old pointer class.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace navrik {

namespace {

// A point is 1/72 inch and an inch 25.4 mm, so an A4 width of 210 mm becomes about 595.28 points.
constexpr double kPointsPerMm = 72.0 / 25.4;

bool finite(const LonLatPoint& p)
{
    return std::isfinite(p.lon) && std::isfinite(p.lat);
}

QPDFObjectHandle real(double value, int decimals)
{
    // The last argument trims trailing zeros, so 0.5 with four decimals is written as 0.5.
    return QPDFObjectHandle::newReal(value, decimals, true);
}

QPDFObjectHandle reals(std::initializer_list<double> values, int decimals)
{
    QPDFObjectHandle array = QPDFObjectHandle::newArray();
    for (const double v : values)
        array.appendItem(real(v, decimals));
    return array;
}

}  // namespace

SheetGeoreference georeference_sheet(const std::vector<SheetPage>& pages, const std::vector<ExportParcel>& parcels,
                                     const MapPlane& plane)
{
    SheetGeoreference out;
    // Indices of the pages that have a map. Continuation pages have an empty map rectangle and
    // drop out here, so they are not reported as lacking a position.
    std::vector<std::size_t> mapped;
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (!pages[i].map.isEmpty() && pages[i].parcel < parcels.size())
            mapped.push_back(i);
    if (mapped.empty())
        return out;
    if (plane.datum_unconfirmed()) {
        // Corners put where the ellipsoid alone takes them would show the crew standing
        // hundreds of metres from where they are: better no georeferencing at all.
        out.without = mapped;
        out.why = QStringLiteral("지적도의 측지계에서 WGS84로 가는 알려진 변환이 없어 위치를 넣지 않았습니다.");
        return out;
    }
    // Every page's corners in one call.
    std::vector<LonLatPoint> wgs84;
    wgs84.reserve(4 * mapped.size());
    for (const std::size_t i : mapped) {
        const SheetPage& page = pages[i];
        const ViewTransform view = sheet_view(page, parcels[page.parcel]);
        const QSizeF size = view.viewport();
        for (const QPointF corner : {QPointF(0, 0), QPointF(size.width(), 0), QPointF(size.width(), size.height()),
                                     QPointF(0, size.height())}) {
            // Pushed in the order of GeoPdfPage::corners, four per page; the 4 * k + c lookup
            // below depends on both.
            const XY p = view.to_lon_lat(corner);
            wgs84.push_back({p.x, p.y});
        }
    }
    const std::vector<std::optional<LonLatPoint>> own = plane.geographic_from_wgs84(wgs84);
    const MapSystemDescription system = plane.description();
    // `k` counts mapped pages, not sheet pages. With maps on pages 0 and 2, page 2 is k = 1 and
    // its corners are own[4] to own[7].
    for (std::size_t k = 0; k < mapped.size(); ++k) {
        const SheetPage& page = pages[mapped[k]];
        GeoPdfPage geo;
        geo.page = mapped[k];
        // Only the unit changes here; the origin stays at the top left. A frame starting 12 mm
        // from the left and 32 mm from the top starts at about 34.02 and 90.71 points.
        geo.frame = QRectF(page.map.topLeft() * kPointsPerMm, page.map.size() * kPointsPerMm);
        geo.system = system;
        // One missing or non-finite corner, or an empty WKT text, rules out the whole page, since
        // a viewport needs all four corners and a coordinate system.
        bool ok = !system.wkt.isEmpty();
        for (std::size_t c = 0; c < 4; ++c) {
            const std::optional<LonLatPoint>& p = own[4 * k + c];
            ok = ok && p && finite(*p);
            if (p)
                geo.corners[c] = *p;
        }
        if (ok) {
            out.pages.push_back(geo);
        } else {
            out.without.push_back(mapped[k]);
            out.why = QStringLiteral("도면 테두리의 위치를 지적도 좌표계로 바꿀 수 없어 위치를 넣지 않았습니다.");
        }
    }
    return out;
}

QByteArray add_geo_viewports(const QByteArray& pdf, const std::vector<GeoPdfPage>& pages)
{
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        // qpdf reads from this buffer without copying it, so `pdf` has to stay alive and unchanged
        // until the writer is done.
        document.processMemoryFile("sheet.pdf", pdf.constData(), std::size_t(pdf.size()));
        std::vector<QPDFPageObjectHelper> all = QPDFPageDocumentHelper(document).getAllPages();
        for (const GeoPdfPage& geo : pages) {
            if (geo.page >= all.size())
                throw Error(QStringLiteral("PDF에 %1쪽이 없습니다.").arg(geo.page + 1));
            QPDFObjectHandle page = all[geo.page].getObjectHandle();
            // The frame was painted from the top left corner; PDF measures from the
            // bottom left of the page's media box.
            const QPDFObjectHandle::Rectangle media = all[geo.page].getMediaBox().getArrayAsRectangle();
            // On an A4 portrait page with its media box at the origin, 841.89 points high, a frame
            // from 90.71 to 538.58 points below the top edge gets top = 751.18 and bottom =
            // 303.31.
            const double left = media.llx + geo.frame.left(), right = media.llx + geo.frame.right();
            const double top = media.ury - geo.frame.top(), bottom = media.ury - geo.frame.bottom();

            QPDFObjectHandle gcs = QPDFObjectHandle::newDictionary();
            gcs.replaceKey("/Type", QPDFObjectHandle::newName(geo.system.projected ? "/PROJCS" : "/GEOGCS"));
            // The EPSG code is written only if the system has one; the WKT text is written either
            // way.
            if (geo.system.epsg)
                gcs.replaceKey("/EPSG", QPDFObjectHandle::newInteger(*geo.system.epsg));
            gcs.replaceKey("/WKT", QPDFObjectHandle::newString(geo.system.wkt.toStdString()));

            // The unit square of the viewport from its bottom left corner, counter to
            // the clock as GDAL writes it, and the ground under each of its corners.
            const LonLatPoint& tl = geo.corners[0];
            const LonLatPoint& tr = geo.corners[1];
            const LonLatPoint& br = geo.corners[2];
            const LonLatPoint& bl = geo.corners[3];
            QPDFObjectHandle measure = QPDFObjectHandle::newDictionary();
            measure.replaceKey("/Type", QPDFObjectHandle::newName("/Measure"));
            measure.replaceKey("/Subtype", QPDFObjectHandle::newName("/GEO"));
            measure.replaceKey("/Bounds", reals({0, 0, 0, 1, 1, 1, 1, 0}, 0));
            measure.replaceKey("/LPTS", reals({0, 0, 0, 1, 1, 1, 1, 0}, 0));
            // Latitude comes before longitude in each pair. The pairs follow /LPTS point by point:
            // (0,0) bottom left, (0,1) top left, (1,1) top right, (1,0) bottom right. That is not
            // the order of geo.corners, so a change to one list has to be made in the other.
            measure.replaceKey("/GPTS", reals({bl.lat, bl.lon, tl.lat, tl.lon, tr.lat, tr.lon, br.lat, br.lon}, 10));
            measure.replaceKey("/GCS", document.makeIndirectObject(gcs));
            QPDFObjectHandle units = QPDFObjectHandle::newArray();
            // The order is fixed by the format: units for length, area and angle.
            for (const char* unit : {"/M", "/SQM", "/DEG"})
                units.appendItem(QPDFObjectHandle::newName(unit));
            measure.replaceKey("/PDU", units);

            QPDFObjectHandle viewport = QPDFObjectHandle::newDictionary();
            viewport.replaceKey("/Type", QPDFObjectHandle::newName("/Viewport"));
            viewport.replaceKey("/Name", QPDFObjectHandle::newUnicodeString("지도"));
            viewport.replaceKey("/BBox", reals({left, bottom, right, top}, 4));
            viewport.replaceKey("/Measure", document.makeIndirectObject(measure));
            QPDFObjectHandle list = QPDFObjectHandle::newArray();
            list.appendItem(viewport);
            // Replaces the page's viewport list instead of extending it, so of two entries for the
            // same page the later one would remain.
            page.replaceKey("/VP", list);
        }
        QPDFWriter writer(document);
        writer.setOutputMemory();
        // The painted streams go through as they are: nothing to decode, nothing lost,
        // and a province's sheet is not compressed a second time.
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.write();
        // The buffer can be fetched only after write(). The QByteArray below copies the bytes, so
        // the result outlives both the writer and the document.
        const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
    } catch (const Error&) {
        // Passed on with its own text; the handler below would put the general message in front of
        // it.
        throw;
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("PDF에 지도 위치 정보를 넣을 수 없습니다: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

}  // namespace navrik
