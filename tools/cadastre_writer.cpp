/*
 * Turns the parcels a model computes into a Shapefile set through GDAL, and packs such a set into
 * a ZIP archive. Parcels are fetched and written one at a time, with the parcel, the feature and
 * the point buffer reused from one to the next. The archive function runs both steps in a
 * temporary folder beside the archive. The set has to be closed before it is zipped, because
 * closing completes its headers. GDAL handles sit in owning types, so an exception releases them
 * while it unwinds.
 */
#include "cadastre_writer.h"

#include "cadastre_model.h"
#include "cp949_text.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_feature.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace navrik::gen {

namespace {

struct DatasetCloser {
    void operator()(GDALDataset* ds) const { GDALClose(ds); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, DatasetCloser>;

// Destroying through GDAL frees the feature on the heap that allocated it, which matters where
// GDAL is a separate DLL.
struct FeatureDeleter {
    void operator()(OGRFeature* f) const { OGRFeature::DestroyFeature(f); }
};
using FeaturePtr = std::unique_ptr<OGRFeature, FeatureDeleter>;

// Owns a GDAL name=value list, which starts as a null pointer and is freed as a whole. Copying is
// disabled because two owners would free the same list.
class StringList {
public:
    StringList() = default;
    ~StringList() { CSLDestroy(list_); }
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;
    // CSLSetNameValue may move the list when it grows, so the returned pointer has to replace the
    // old one.
    void set(const char* key, const char* value) { list_ = CSLSetNameValue(list_, key, value); }
    char** get() const { return list_; }

private:
    char** list_ = nullptr;
};

std::string last_error()
{
    const char* msg = CPLGetLastErrorMsg();
    return msg && *msg ? msg : "unknown GDAL error";
}

// Clears each file of an earlier set by swapping the extension. A file that is absent or cannot be
// removed is passed over without an exception.
void remove_set(const std::filesystem::path& shp)
{
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
        std::filesystem::path p = shp;
        p.replace_extension(ext);
        std::error_code ec;
        std::filesystem::remove(p, ec);
    }
}

// Fields get their indices in the order of these calls, and the write loop addresses them by
// index. For strings the width counts bytes, so a Hangul syllable in CP949 takes two.
void add_field(OGRLayer* layer, const char* name, OGRFieldType type, int width, int precision = 0)
{
    OGRFieldDefn defn(name, type);
    defn.SetWidth(width);
    defn.SetPrecision(precision);
    if (layer->CreateField(&defn) != OGRERR_NONE)
        throw std::runtime_error(std::string("cannot create field ") + name + ": " + last_error());
}

// Closes the archive when an exception unwinds. On the normal path the handle is released first
// and closed by hand, so that the result can be tested.
struct ZipCloser {
    void operator()(void* zip) const noexcept { CPLCloseZip(zip); }
};
using ZipPtr = std::unique_ptr<void, ZipCloser>;

struct VsiFileCloser {
    void operator()(VSILFILE* file) const noexcept { VSIFCloseL(file); }
};
using VsiFilePtr = std::unique_ptr<VSILFILE, VsiFileCloser>;

// Returns a polygon that the caller must hand on to a feature or a multipolygon, which then owns
// it. The first ring added becomes the outer one, so the model's ring order is kept. `buf` is
// scratch space, passed in to save an allocation per ring.
OGRPolygon* make_polygon(const PolygonRings& poly, std::vector<OGRRawPoint>& buf)
{
    auto* polygon = new OGRPolygon;
    for (const Ring& ring : poly.rings) {
        buf.resize(ring.size());
        for (std::size_t k = 0; k < ring.size(); ++k)
            buf[k] = OGRRawPoint(ring[k].x, ring[k].y);
        auto* lr = new OGRLinearRing;
        lr->setPoints(int(buf.size()), buf.data());
        polygon->addRingDirectly(lr);
    }
    return polygon;
}

}  // namespace

void write_cadastre(const std::string& shp_path, std::int64_t count, std::uint64_t seed)
{
    write_cadastre(shp_path, count, CadastreModel(seed));
}

void write_cadastre(const std::string& shp_path, std::int64_t count, const CadastreModel& model)
{
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    if (!driver)
        throw std::runtime_error("GDAL has no ESRI Shapefile driver");
    // This has to come before Create, so that no sidecar of an earlier map, such as a .cpg, stays
    // beside the new files.
    remove_set(std::filesystem::u8path(shp_path));

    // Zero sizes, zero bands and GDT_Unknown ask for a vector dataset; the layer is added below.
    DatasetPtr ds(driver->Create(shp_path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds)
        throw std::runtime_error("cannot create " + shp_path + ": " + last_error());

    OGRSpatialReference srs;
    if (srs.importFromEPSG(5186) != OGRERR_NONE)
        throw std::runtime_error("EPSG:5186 unknown to PROJ: " + last_error());
    StringList options;
    options.set("SHPT", "POLYGON");
    options.set("ENCODING", "");  // texts go in as CP949 bytes, unconverted and unmarked
    options.set("SPATIAL_INDEX", "NO");
    const std::string layer_name = std::filesystem::u8path(shp_path).stem().u8string();
    OGRLayer* layer = ds->CreateLayer(layer_name.c_str(), &srs, wkbPolygon, options.get());
    if (!layer)
        throw std::runtime_error("cannot create layer in " + shp_path + ": " + last_error());

    add_field(layer, "PNU", OFTString, 19);
    add_field(layer, "JIBUN", OFTString, 30);
    add_field(layer, "BCHK", OFTString, 1);
    add_field(layer, "SGG_OID", OFTInteger, 9);
    add_field(layer, "COL_ADM_SE", OFTString, 5);
    add_field(layer, "AREA", OFTReal, 14, 2);
    add_field(layer, "BASE_DATE", OFTDate, 8);

    // CP949 bytes of the few non-ASCII pieces of a lot number, made once.
    const std::string san = utf8_to_cp949(model.mountain_prefix_utf8());
    std::array<std::string, CATEGORY_COUNT> category;
    for (int c = 0; c < CATEGORY_COUNT; ++c)
        category[std::size_t(c)] = utf8_to_cp949(category_utf8(c));

    Parcel parcel;
    // One feature serves the whole loop: each pass overwrites every field and the geometry, so
    // nothing of the previous parcel remains.
    FeaturePtr feature(OGRFeature::CreateFeature(layer->GetLayerDefn()));
    std::vector<OGRRawPoint> buf;
    std::string jibun;
    char digits[32];
    for (std::int64_t i = 0; i < count; ++i) {
        model.parcel(i, parcel);
        // Builds the same text as jibun_utf8, but from CP949 pieces. With main 123, sub 4 and
        // category 0 it is "123-4" and the two bytes of 대; with sub 0 the hyphen part is left out.
        jibun.clear();
        if (parcel.mountain)
            jibun += san;
        if (parcel.sub_no > 0)
            std::snprintf(digits, sizeof digits, "%d-%d", parcel.main_no, parcel.sub_no);
        else
            std::snprintf(digits, sizeof digits, "%d", parcel.main_no);
        jibun += digits;
        jibun += category[std::size_t(parcel.category)];

        // CreateFeature stores the new record's number in the feature. Without this reset the next
        // pass would address that record again instead of appending one.
        feature->SetFID(OGRNullFID);
        feature->SetField(0, parcel.pnu.c_str());
        feature->SetField(1, jibun.c_str());
        feature->SetField(2, "1");
        feature->SetField(3, GIntBig(parcel.sgg_oid));
        feature->SetField(4, parcel.adm_code.c_str());
        feature->SetField(5, parcel.area);
        feature->SetField(6, parcel.year, parcel.month, parcel.day);
        // part_count decides here, not parts.size(): the model keeps at least two parts allocated,
        // and the second may still hold an earlier parcel's outline.
        if (parcel.part_count == 1) {
            feature->SetGeometryDirectly(make_polygon(parcel.parts[0], buf));
        } else {
            auto* multi = new OGRMultiPolygon;
            for (int p = 0; p < parcel.part_count; ++p)
                multi->addGeometryDirectly(make_polygon(parcel.parts[std::size_t(p)], buf));
            // The feature takes ownership and frees the geometry it held before.
            feature->SetGeometryDirectly(multi);
        }
        if (layer->CreateFeature(feature.get()) != OGRERR_NONE)
            throw std::runtime_error("cannot write parcel " + std::to_string(i) + ": " + last_error());
    }
    // Closing writes the headers; a failure there shows only as a raised error.
    CPLErrorReset();
    // The deleter drops what GDALClose returns, so the error state, cleared just before, is what
    // tells whether closing worked.
    ds.reset();
    if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal)
        throw std::runtime_error("cannot write " + shp_path + ": " + last_error());

    // GDAL writes no .cpg without an encoding, but make sure no mark is left.
    // The path is UTF-8, as GDAL takes it; a plain std::string would be read in the
    // ANSI code page on Windows.
    std::filesystem::path cpg = std::filesystem::u8path(shp_path);
    cpg.replace_extension(".cpg");
    std::error_code ec;
    // With an error code given, a missing file is no failure.
    std::filesystem::remove(cpg, ec);
}

void zip_shapefile_set(const std::string& shp_path, const std::string& zip_path)
{
    namespace fs = std::filesystem;
    const fs::path shp = fs::u8path(shp_path);
    const std::string part = zip_path + ".part";
    // A lambda, so that its handles are closed by the time the catch block below deletes the
    // partial file; Windows refuses to delete a file that is open.
    const auto write_part = [&] {
        ZipPtr zip(CPLCreateZip(part.c_str(), nullptr));
        if (!zip)
            throw std::runtime_error("cannot create " + part + ": " + last_error());
        // One MiB, reused for each file; a read is at most 1048576 bytes, so the cast to int below
        // cannot overflow.
        std::vector<char> buf(1 << 20);
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
            fs::path file = shp;
            file.replace_extension(ext);
            const std::string file_utf8 = file.u8string();
            // GDAL's file layer, so the UTF-8 name is read as such on every system.
            VsiFilePtr in(VSIFOpenL(file_utf8.c_str(), "rb"));
            if (!in)
                throw std::runtime_error("cannot read " + file_utf8);
            // GDAL names a Hangul entry in UTF-8 in its Unicode-path field, beside a
            // CP437 stand-in, and warns that the stand-in is no match; it need not.
            CPLPushErrorHandler(CPLQuietErrorHandler);
            // The bare file name keeps the temporary folder out of the entry's name.
            const CPLErr added = CPLCreateFileInZip(zip.get(), file.filename().u8string().c_str(), nullptr);
            // Popped before the result is tested, so a throw cannot leave the quiet handler
            // installed.
            CPLPopErrorHandler();
            if (added != CE_None)
                throw std::runtime_error("cannot add " + file_utf8 + " to " + part + ": " + last_error());
            for (std::size_t got; (got = VSIFReadL(buf.data(), 1, buf.size(), in.get())) > 0;)
                if (CPLWriteFileInZip(zip.get(), buf.data(), int(got)) != CE_None)
                    throw std::runtime_error("cannot write " + part + ": " + last_error());
            if (CPLCloseFileInZip(zip.get()) != CE_None)
                throw std::runtime_error("cannot write " + part + ": " + last_error());
        }
        // Closing writes the archive's directory.
        if (CPLCloseZip(zip.release()) != CE_None)
            throw std::runtime_error("cannot write " + part + ": " + last_error());
    };
    try {
        write_part();
    } catch (...) {
        VSIUnlink(part.c_str());
        throw;
    }
    // The whole archive or none: a later run that finds the name finds it complete.
    if (VSIRename(part.c_str(), zip_path.c_str()) != 0) {
        VSIUnlink(part.c_str());
        throw std::runtime_error("cannot rename " + part + " to " + zip_path);
    }
}

void write_cadastre_archive(const std::string& zip_path, std::int64_t count, const CadastreModel& model,
                            const std::string& member_stem)
{
    namespace fs = std::filesystem;
    const fs::path zip = fs::u8path(zip_path);
    // For out/map.zip the folder is out/map.zip.set, and without a member stem the set is
    // out/map.zip.set/map.shp.
    fs::path folder = zip;
    folder += ".set";
    std::error_code ec;
    fs::remove_all(folder, ec);  // left by a run that was cut short
    fs::create_directories(folder);
    fs::path shp = folder / (member_stem.empty() ? zip.filename() : fs::u8path(member_stem));
    shp.replace_extension(".shp");
    try {
        write_cadastre(shp.u8string(), count, model);
        zip_shapefile_set(shp.u8string(), zip_path);
    } catch (...) {
        // The error code overload keeps a failed clean-up from replacing the exception being
        // passed on.
        fs::remove_all(folder, ec);
        throw;
    }
    fs::remove_all(folder, ec);
}

}  // namespace navrik::gen
