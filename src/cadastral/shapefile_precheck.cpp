#include "cadastral/cadastral_load.h"

#include "cadastral/shapefile_archive.h"
#include "common/whitespace.h"
#include "common/error.h"

#include <QFileInfo>
#include <QStringList>

namespace navrik {

namespace {

Outcome stop_with_status(const QString& status)
{
    Outcome out;
    out.status = status;
    return out;
}

Outcome warn_and_stop(const QString& title, const QString& text, const QString& status)
{
    Outcome out;
    out.box = Box{BoxKind::Warning, title, text};
    out.status = status;
    return out;
}

// An archive that cannot be used ends like a failed read.
Outcome load_failure(const QString& text)
{
    Outcome out;
    out.box = Box{BoxKind::Error, QStringLiteral("지적도 로드 실패"), text};
    out.status = QStringLiteral("지적도 로드 실패");
    return out;
}

}  // namespace

// Sidecars are looked for under exactly the names formed here (the path less its
// ".shp", plus ".dbf", ".shx", ".prj" in lower case). On a file system that tells
// letter case apart, "X.DBF" beside "X.shp" therefore counts as missing; where
// case does not matter the file system finds it anyway. Inside an archive names
// are matched exactly, as on such a file system.
LoadPrecheck precheck_shapefile_set(const QString& path_text, const QString& epsg_key,
                                    const ArchiveEntryChooser& choose_entry)
{
    LoadPrecheck result;
    const QString path = trim_ws(path_text);
    if (path.isEmpty())
        return result;

    result.next = LoadPrecheck::Next::Stop;
    // Existence first, so a missing path of any kind gets the same text.
    if (!QFileInfo::exists(path)) {
        result.stop = stop_with_status(QStringLiteral("SHP 경로가 존재하지 않습니다."));
        return result;
    }
    const bool archive = is_zip_path(path);
    if (!archive && !path.toLower().endsWith(QLatin1String(".shp"))) {
        result.stop = stop_with_status(QStringLiteral("SHP 파일을 선택하세요."));
        return result;
    }

    // In an archive: the .shp entry to read, its sidecars being entries beside it.
    QString entry;
    if (archive) {
        QStringList entries;
        try {
            entries = list_shp_entries(path);
        } catch (const Error& e) {
            result.stop = load_failure(e.message());
            return result;
        }
        if (entries.isEmpty()) {
            result.stop = load_failure(QStringLiteral("ZIP 파일 안에 SHP 파일이 없습니다."));
            return result;
        }
        entry = entries.front();
        if (entries.size() > 1) {
            const std::optional<QString> chosen = choose_entry ? choose_entry(path, entries) : std::nullopt;
            if (!chosen || !entries.contains(*chosen)) {
                result.next = LoadPrecheck::Next::Nothing;
                return result;
            }
            entry = *chosen;
        }
    }
    const auto sidecar_exists = [&](const char* ext) {
        return archive ? archive_member_exists(path, entry.chopped(4) + QLatin1String(ext))
                       : QFileInfo::exists(path.chopped(4) + QLatin1String(ext));
    };

    QStringList missing;
    for (const char* ext : {".dbf", ".shx"})
        if (!sidecar_exists(ext))
            missing.append(QLatin1String(ext));
    if (!missing.isEmpty()) {
        result.stop = warn_and_stop(
            QStringLiteral("필수 파일 누락"),
            QStringLiteral("SHP와 같은 이름/폴더에 DBF/SHX가 있어야 Name 컬럼을 읽을 수 있습니다.\n\n누락: ") +
                missing.join(QStringLiteral(", ")),
            QStringLiteral("DBF/SHX 누락"));
        return result;
    }

    if (epsg_key == QLatin1String("AUTO") && !sidecar_exists(".prj")) {
        result.stop = warn_and_stop(
            QStringLiteral("PRJ 파일 없음"),
            QStringLiteral("이 SHP는 .prj(좌표계) 파일이 없습니다.\n\n"
                           "정확한 변환을 위해 '입력좌표계'를 반드시 선택한 뒤 다시 로드하세요.\n"
                           "(예: EPSG:5186 / 5179 등)"),
            QStringLiteral("PRJ 없음: 입력좌표계를 선택하세요."));
        return result;
    }

    result.next = LoadPrecheck::Next::Read;
    result.shp_path = archive ? archive_member_path(path, entry) : path;
    return result;
}

}  // namespace navrik
