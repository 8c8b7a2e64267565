// The help button and the homepage link of the bottom band.

#include "app/app.h"
#include "app/dialogs.h"
#include "app/help_window.h"
#include "common/error.h"

#include <QUrl>

namespace navrik {

QString homepage_url()
{
    return QStringLiteral(NAVRIK_HOMEPAGE_URL);
}

QString homepage_host()
{
    return QUrl(homepage_url()).host();
}

void App::on_open_homepage()
{
    // Whether a browser took the address is not examined.
    try {
        dialogs_->open_url(QUrl(homepage_url()));
    } catch (const std::exception& e) {
        _show_box({BoxKind::Error, QStringLiteral("홈페이지 열기 실패"), error_text(e)});
    }
}

void App::on_open_help()
{
    const std::optional<QString> path = find_help_file(help_places());
    if (!path) {
        _show_box({BoxKind::Warning, QStringLiteral("도움말 없음"),
                   QStringLiteral("help.txt 파일을 찾을 수 없습니다.\n\n프로그램 폴더에 help.txt를 넣어주세요.")});
        return;
    }
    // An unreadable file opens nothing and says nothing.
    if (const std::optional<QString> text = read_help_text(*path))
        open_help_window(this, *path, *text);
}

}  // namespace navrik
