// A shapefile set inside a ZIP archive: listing its .shp entries, the checks before
// reading, and reading the chosen set in place.

#include "cadastral/cadastral_load.h"
#include "cadastral/shapefile_archive.h"
#include "common/error.h"
#include "support/shapefile_fixture.h"
#include "support/zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace navrik;
using namespace navrik::test;

namespace {

// The same words serve as the title of the error box and as the status text.
const QString kLoadFailed = QStringLiteral("지적도 로드 실패");

// Builds archives in two steps: set_entries makes a real shapefile set and returns it as entries,
// and archive writes entries to a ZIP in dir_. Tests can drop, add or join entries in between.
class ShapefileArchive : public ::testing::Test {
protected:
    // A CP949 set in EPSG:5186 (as the land registry hands them out), in a staging
    // folder of its own; returns the entries an archiver would store for it.
    std::vector<ZipEntry> set_entries(const QString& base, const QStringList& lots, const QString& folder = {},
                                      TextEncoding name_encoding = TextEncoding::Utf8,
                                      const std::function<void(ShapefileSpec&)>& adjust = {})
    {
        // The staging folder is deleted on return, so no loose copy of the set remains and later
        // reads have to be served from the archive.
        QTemporaryDir staging;
        ShapefileSpec set;
        set.base_name = base;
        set.text_encoding = TextEncoding::Cp949;
        set.fields = {{QStringLiteral("JIBUN")}};
        // The squares start 20 units apart, at 200000, 200020 and so on, so the lots differ in
        // place as well as in name.
        for (int i = 0; i < lots.size(); ++i)
            set.rows.push_back({{lots[i]}, square_wkt(200000 + 20 * i, 550000, 10)});
        if (adjust)
            adjust(set);
        return shapefile_set_entries(write_shapefile_set(staging.path(), set), folder, name_encoding);
    }

    // The flag must match the encoding used for the entry names. The defaults here and in
    // set_entries are both UTF-8, so a test that changes one has to change the other.
    QString archive(const QString& name, const std::vector<ZipEntry>& entries, ZipNames flag = ZipNames::Utf8Flag)
    {
        const QString path = dir_.filePath(name);
        write_zip(path, entries, flag);
        return path;
    }

    // Takes the first list by value and appends to that copy, so the caller's list stays as it
    // was.
    static std::vector<ZipEntry> joined(std::vector<ZipEntry> a, const std::vector<ZipEntry>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // Reads the file with auto and returns column 0, the JIBUN text, by row. Comparing lots shows
    // which set was really opened.
    static QStringList lots_of(const QString& shp_path)
    {
        const CadastralLayer layer = _read_gdf_with_encoding(shp_path, QStringLiteral("auto"));
        QStringList out;
        for (qsizetype r = 0; r < layer.row_count(); ++r)
            out << layer.value_text(r, 0).value_or(QStringLiteral("<absent>"));
        return out;
    }

    QTemporaryDir dir_;
};

TEST_F(ShapefileArchive, OnlyAZipSuffixInAnyCaseNamesAnArchive)
{
    for (const char* path : {"a.zip", "A.ZIP", "/x/y.Zip", ".zip"})
        EXPECT_TRUE(is_zip_path(QLatin1String(path))) << path;
    // Near misses: a further suffix after .zip, no dot, a blank inside the suffix, and an empty
    // path.
    for (const char* path : {"a.shp", "a.zip.bak", "azip", "a.zi p", ""})
        EXPECT_FALSE(is_zip_path(QLatin1String(path))) << path;
}

// One set, at the root or folders deep, in an archive named in any letter case:
// the checks pass and the reader opens it in place, without a question.
TEST_F(ShapefileArchive, TheOneSetLoadsAtAnyDepth)
{
    const QStringList lots{QStringLiteral("1-1"), QStringLiteral("산12-3임")};
    const struct {
        const char* name;
        QString folder;
    } cases[] = {{"root.zip", QString()}, {"DEEP.ZIP", QStringLiteral("LSMD/41135/")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString zip = archive(QLatin1String(c.name), set_entries(QStringLiteral("LSMD_CONT"), lots, c.folder));
        // Entries are listed by their full path inside the archive, folders included, not by the
        // bare file name.
        EXPECT_EQ(list_shp_entries(zip), QStringList{c.folder + QStringLiteral("LSMD_CONT.shp")});

        // The callback would answer with nothing, which ends the load, so a needless question
        // would show up both here and in the outcome.
        bool asked = false;
        // The blanks around the path must be trimmed before the suffix test and must not reach the
        // path handed back.
        const LoadPrecheck r = precheck_shapefile_set(QStringLiteral(" ") + zip + QStringLiteral("\t"),
                                                      QStringLiteral("AUTO"),
                                                      [&](const QString&, const QStringList&) {
                                                          asked = true;
                                                          return std::optional<QString>();
                                                      });
        ASSERT_EQ(r.next, LoadPrecheck::Next::Read);
        EXPECT_FALSE(asked);
        // /vsizip/ is GDAL's prefix for files inside a ZIP: the archive's path follows, then the
        // entry's. GDAL reads the member from there, so nothing has to be unpacked.
        EXPECT_EQ(r.shp_path, QStringLiteral("/vsizip/") + zip + QLatin1Char('/') + c.folder +
                                  QStringLiteral("LSMD_CONT.shp"));
        EXPECT_EQ(lots_of(r.shp_path), lots);
        CadastralLayer layer = _read_gdf_with_encoding(r.shp_path, QStringLiteral("cp949"));
        // AUTO finds the system in the .prj beside the .shp inside the archive, so there is no
        // notice about an assumed one.
        EXPECT_FALSE(_restore_crs(layer, QStringLiteral("AUTO")));
        EXPECT_EQ(layer.crs_text(), QStringLiteral("EPSG:5186"));
    }
}

// A Mac archiver adds an AppleDouble twin ("__MACOSX/.../._name.shp") of every file;
// those hold resource forks, not shapes, and must not turn one set into a choice.
TEST_F(ShapefileArchive, AppleDoubleTwinsAreNoSets)
{
    std::vector<ZipEntry> entries = set_entries(QStringLiteral("LSMD_CONT"), {QStringLiteral("7")}, QStringLiteral("d/"));
    // The third twin lies outside __MACOSX, so its leading "._" alone must be enough to rule it
    // out.
    for (const char* twin : {"__MACOSX/d/._LSMD_CONT.shp", "__MACOSX/d/._LSMD_CONT.shx", "d/._LSMD_CONT.shp"})
        entries.push_back({QByteArray(twin), QByteArray("\x00\x05\x16\x07 Mac OS X resource fork")});
    const QString zip = archive(QStringLiteral("mac.zip"), entries);
    EXPECT_EQ(list_shp_entries(zip), QStringList{QStringLiteral("d/LSMD_CONT.shp")});
}

TEST_F(ShapefileArchive, SeveralSetsAreOfferedAndOnlyTheChosenOneIsRead)
{
    const QString zip = archive(QStringLiteral("two.zip"),
                                joined(set_entries(QStringLiteral("west"), {QStringLiteral("9")}, QStringLiteral("b/")),
                                       set_entries(QStringLiteral("east"), {QStringLiteral("1"), QStringLiteral("2")},
                                                   QStringLiteral("a/"))));
    // The archive stores b/west first, yet a/east is listed first: the list is sorted and does not
    // follow the order of storage.
    const QStringList offered{QStringLiteral("a/east.shp"), QStringLiteral("b/west.shp")};
    EXPECT_EQ(list_shp_entries(zip), offered);

    QStringList seen;
    QString seen_archive;
    // Builds a callback that records what it was asked and gives a fixed answer. The answer is
    // captured by copy because it is a parameter of this outer lambda and would be gone when the
    // callback runs.
    const auto choose = [&](std::optional<QString> answer) {
        return [&, answer](const QString& archive_path, const QStringList& entries) {
            seen_archive = archive_path;
            seen = entries;
            return answer;
        };
    };
    const LoadPrecheck picked =
        precheck_shapefile_set(zip, QStringLiteral("AUTO"), choose(QStringLiteral("b/west.shp")));
    ASSERT_EQ(picked.next, LoadPrecheck::Next::Read);
    EXPECT_EQ(seen, offered);
    // The callback is given the plain archive path, without the /vsizip/ prefix, as a user would
    // know it.
    EXPECT_EQ(seen_archive, zip);
    // Lot 9 exists only in west, so reading east by mistake would give 1 and 2.
    EXPECT_EQ(lots_of(picked.shp_path), QStringList{QStringLiteral("9")});

    // Declining, an answer that is no entry, or nobody to ask: nothing at all.
    for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>("c/x.shp")}) {
        // c/x.shp is not in the list, so this checks that an answer is compared with the entries
        // before it is used.
        const LoadPrecheck r = precheck_shapefile_set(zip, QStringLiteral("AUTO"), choose(answer));
        EXPECT_EQ(r.next, LoadPrecheck::Next::Nothing);
        EXPECT_FALSE(r.stop.box);
        EXPECT_FALSE(r.stop.status);
    }
    // With several sets and no callback, the check must not pick one by itself.
    EXPECT_EQ(precheck_shapefile_set(zip, QStringLiteral("AUTO")).next, LoadPrecheck::Next::Nothing);
}

// Korean Windows archivers store names in CP949 and leave the UTF-8 flag off;
// others store UTF-8 and set it. Both are listed, checked and read by their names.
TEST_F(ShapefileArchive, EntryNamesInCp949WithoutTheFlagOrUtf8WithIt)
{
    const QString folder = QStringLiteral("연속지적도/");
    const QString base = QStringLiteral("지적_41135");
    // The encoding of the names and the flag are varied together, in the two pairings described
    // above.
    const struct {
        const char* name;
        TextEncoding names;
        ZipNames flag;
    } cases[] = {{"cp949.zip", TextEncoding::Cp949, ZipNames::NoFlag},
                 {"utf8.zip", TextEncoding::Utf8, ZipNames::Utf8Flag}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ZipEntry> entries = set_entries(base, {QStringLiteral("7대")}, folder, c.names);
        // The CP949 names must really be stored as something other than UTF-8.
        ASSERT_EQ(entries.front().name.startsWith(folder.toUtf8()), c.names == TextEncoding::Utf8);
        const QString zip = archive(QLatin1String(c.name), entries, c.flag);
        // The listing gives decoded names, so both archives yield the same text although their
        // stored bytes differ.
        EXPECT_EQ(list_shp_entries(zip), QStringList{folder + base + QStringLiteral(".shp")});
        // The lookup takes the decoded name too, which is how the sidecar check can find a .dbf
        // stored under CP949 bytes.
        EXPECT_TRUE(archive_member_exists(zip, folder + base + QStringLiteral(".dbf")));
        EXPECT_FALSE(archive_member_exists(zip, folder));  // a folder is no file
        const LoadPrecheck r = precheck_shapefile_set(zip, QStringLiteral("AUTO"));
        ASSERT_EQ(r.next, LoadPrecheck::Next::Read);
        // The path handed back must still lead GDAL to the entry whose stored name is not UTF-8.
        EXPECT_EQ(lots_of(r.shp_path), QStringList{QStringLiteral("7대")});
    }
}

TEST_F(ShapefileArchive, AnArchiveWithoutShpOrUnreadableEndsAsAFailedLoad)
{
    const std::vector<ZipEntry> set = set_entries(QStringLiteral("map"), {QStringLiteral("1")});
    // The finished archive as bytes, so that it can be cut. A ZIP keeps its central directory at
    // the end, and the first half lacks it.
    const QByteArray whole = zip_bytes(set, ZipNames::Utf8Flag);
    // Writes the bytes as they are, without going through write_zip, under a name that still ends
    // in .zip.
    const auto raw = [this](const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    const QString none = QStringLiteral("ZIP 파일 안에 SHP 파일이 없습니다.");
    const QString unreadable = QStringLiteral("ZIP 파일을 읽을 수 없습니다: ");
    // A folder passes both the existence and the suffix test, so the failure has to come from
    // opening it as an archive.
    QDir(dir_.path()).mkdir(QStringLiteral("folder.zip"));
    // Two kinds of failure: an archive that opens but holds no .shp, and one that cannot be
    // opened. In docs.zip, a.shp/ ends in a slash and is therefore a folder, not a shapefile.
    const struct {
        const char* what;
        QString path;
        QString text;  // the box text, or its start for an unreadable archive
    } cases[] = {
        {"no .shp entry", archive(QStringLiteral("docs.zip"), {{"readme.txt", "x"}, {"a.shp/", {}}}), none},
        {"no entry at all", archive(QStringLiteral("empty.zip"), {}), none},
        {"cut off while downloading", raw(QStringLiteral("cut.zip"), whole.left(whole.size() / 2)), unreadable},
        {"no archive at all", raw(QStringLiteral("text.zip"), "not an archive"), unreadable},
        {"a folder", dir_.filePath(QStringLiteral("folder.zip")), unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LoadPrecheck r = precheck_shapefile_set(c.path, QStringLiteral("5186"));
        ASSERT_EQ(r.next, LoadPrecheck::Next::Stop);
        ASSERT_TRUE(r.stop.box);
        // An Error box, unlike the Warning used for missing sidecars: choosing other settings
        // would not help here.
        EXPECT_EQ(r.stop.box->kind, BoxKind::Error);
        EXPECT_EQ(r.stop.box->title, kLoadFailed);
        // The text for an unreadable archive ends with its path, which differs by case, while the
        // other text is fixed.
        if (c.text == none)
            EXPECT_EQ(r.stop.box->text, none);
        else
            EXPECT_EQ(r.stop.box->text, unreadable + c.path);
        EXPECT_EQ(r.stop.status, kLoadFailed);
    }
    // Nothing at the path is what it is for a .shp: no box, the status alone.
    const LoadPrecheck gone = precheck_shapefile_set(dir_.filePath(QStringLiteral("gone.zip")), QStringLiteral("AUTO"));
    EXPECT_FALSE(gone.stop.box);
    EXPECT_EQ(gone.stop.status, QStringLiteral("SHP 경로가 존재하지 않습니다."));
}

// The sidecar and .prj checks run inside the archive with the same texts; a
// sidecar counts only beside the .shp, under its lower-case extension.
TEST_F(ShapefileArchive, SidecarsAndPrjAreCheckedInsideTheArchive)
{
    // Builds the set map in the given folder and leaves out the entries whose names end in one of
    // the extensions. It returns the archive's name together with the remaining entries, ready for
    // archive().
    const auto without = [this](const char* name, std::initializer_list<const char*> left_out,
                                const QString& folder = QStringLiteral("set/")) {
        std::vector<ZipEntry> entries;
        // The entries belong to this loop's temporary list, so moving the kept ones out is fine.
        for (ZipEntry& e : set_entries(QStringLiteral("map"), {QStringLiteral("1")}, folder)) {
            bool drop = false;
            for (const char* ext : left_out)
                drop = drop || e.name.endsWith(ext);
            if (!drop)
                entries.push_back(std::move(e));
        }
        return std::make_pair(QString::fromLatin1(name), std::move(entries));
    };
    const QString missing_text =
        QStringLiteral("SHP와 같은 이름/폴더에 DBF/SHX가 있어야 Name 컬럼을 읽을 수 있습니다.\n\n누락: ");
    const struct {
        std::pair<QString, std::vector<ZipEntry>> set;
        // Entries added after the removal, used to place a .dbf where it must not count: map.dbf
        // at the root, and set/map.DBF beside the .shp in capitals.
        std::vector<ZipEntry> extra;
        const char* missing;
    } cases[] = {
        {without("nodbf.zip", {".dbf"}), {}, ".dbf"},
        {without("noshx.zip", {".shx"}), {}, ".shx"},
        {without("neither.zip", {".dbf", ".shx"}), {}, ".dbf, .shx"},
        // Beside the archive's root instead of beside the .shp, or in capitals: missing.
        {without("elsewhere.zip", {".dbf"}), {{"map.dbf", "x"}, {"set/map.DBF", "x"}}, ".dbf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set.first.toStdString());
        const QString zip = archive(c.set.first, joined(c.set.second, c.extra));
        // A code as the key rules out a stop over the .prj.
        const LoadPrecheck r = precheck_shapefile_set(zip, QStringLiteral("5186"));
        ASSERT_EQ(r.next, LoadPrecheck::Next::Stop);
        ASSERT_TRUE(r.stop.box);
        EXPECT_EQ(*r.stop.box, (Box{BoxKind::Warning, QStringLiteral("필수 파일 누락"),
                                    missing_text + QLatin1String(c.missing)}));
        EXPECT_EQ(r.stop.status, QStringLiteral("DBF/SHX 누락"));
    }

    // A complete set apart from its .prj. The same archive is checked twice, and only the key
    // changes.
    auto [name, entries] = without("noprj.zip", {".prj"});
    const QString zip = archive(name, entries);
    const LoadPrecheck refused = precheck_shapefile_set(zip, QStringLiteral("AUTO"));
    // Fatal, because the next line reads the box.
    ASSERT_TRUE(refused.stop.box);
    EXPECT_EQ(refused.stop.box->title, QStringLiteral("PRJ 파일 없음"));
    EXPECT_EQ(refused.stop.status, QStringLiteral("PRJ 없음: 입력좌표계를 선택하세요."));
    const LoadPrecheck chosen = precheck_shapefile_set(zip, QStringLiteral("5179"));
    // With a code chosen, the missing .prj no longer stops the load, as with loose files.
    ASSERT_EQ(chosen.next, LoadPrecheck::Next::Read);
    CadastralLayer layer = _read_gdf_with_encoding(chosen.shp_path, QStringLiteral("auto"));
    // The reader does not guess: without a .prj the layer has no system until _restore_crs sets
    // the chosen code.
    EXPECT_FALSE(layer.has_crs());
    _restore_crs(layer, QStringLiteral("5179"));
    EXPECT_EQ(layer.crs_text(), QStringLiteral("EPSG:5179"));
}

}  // namespace
