// The window in the faces a Korean PC may give it: widths in characters follow the
// digit "0" of the face, every band stays whole at the specified size, and every
// character of the window's own texts is in the face itself.

#include "window_harness.h"

#include "app/window_face.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace navrik {
namespace {

using test::Window;

const QString NANUM = QStringLiteral("NanumGothic");
const QString NOTO = QStringLiteral("Noto Sans CJK KR");
const QString LATIN = QStringLiteral("DejaVu Sans");

// The application's face for the life of a test; windows made meanwhile take it.
class AppFace {
public:
    explicit AppFace(const QString& family) : previous_(QApplication::font())
    {
        QFont face = previous_;
        face.setFamily(family);
        QApplication::setFont(face);
    }
    ~AppFace() { QApplication::setFont(previous_); }
    AppFace(const AppFace&) = delete;
    AppFace& operator=(const AppFace&) = delete;

private:
    QFont previous_;
};

// The faces that must be installed for these tests (scripts/setup.sh brings them).
bool installed(const QString& family)
{
    return QFontDatabase::families().contains(family);
}

// Runs `check` on a new window set in each face of `families`.
void in_each_face(const QStringList& families, const std::function<void(App&)>& check)
{
    for (const QString& family : families) {
        SCOPED_TRACE(family.toStdString());
        ASSERT_TRUE(installed(family));
        AppFace face(family);
        Window w;
        ASSERT_EQ(QFontInfo(w.app->font()).family(), family);
        check(*w.app);
    }
}

TEST(WindowFace, TakesAHangulFaceAndKeepsTheSystemSize)
{
    for (const QString& family : {NANUM, NOTO, LATIN, QStringLiteral("NanumMyeongjo")})
        ASSERT_TRUE(installed(family)) << family.toStdString();
    QFont system_face(LATIN);
    system_face.setPointSize(11);
    QFont hangul_system_face(QStringLiteral("NanumMyeongjo"));
    hangul_system_face.setPointSize(11);
    struct Case {
        const char* what;
        QFont system_face;
        QStringList families;
        QString expected;
    };
    const std::vector<Case> cases{
        {"both Korean faces", system_face, {LATIN, NOTO, NANUM}, NANUM},
        {"only Noto", system_face, {LATIN, NOTO}, NOTO},
        {"NanumGothic by its Korean name", system_face, {LATIN, NOTO, QStringLiteral("나눔고딕")},
         QStringLiteral("나눔고딕")},
        {"a system face with Hangul", hangul_system_face, {LATIN, QStringLiteral("NanumMyeongjo")},
         QStringLiteral("NanumMyeongjo")},
        {"a Latin system face (Windows)", system_face, {LATIN, QStringLiteral("Segoe UI")},
         QStringLiteral("Malgun Gothic")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QFont face = window_face(c.system_face, c.families);
        EXPECT_EQ(face.family(), c.expected);
        EXPECT_EQ(face.pointSize(), 11);
    }
}

TEST(WindowFace, HasTextLooksAtTheFaceItselfNotItsFallbacks)
{
    ASSERT_TRUE(installed(NANUM) && installed(LATIN));
    const std::vector<std::tuple<QString, QString, bool>> cases{
        {NANUM, QStringLiteral("추가 ▶▶ 꺾임 판정각(°) (추천 8~20)"), true},
        {LATIN, QStringLiteral("GPX ▶◀ 12° ~"), true},
        {LATIN, QStringLiteral("GPX 저장"), false},
        {NANUM, QStringLiteral("\U0001F5FA"), false},  // a map symbol no text face has
    };
    for (const auto& [family, text, has] : cases)
        EXPECT_EQ(face_has_text(QFont(family), text), has) << family.toStdString() << " " << text.toStdString();
}

// The widgets whose widths the layout gives in characters.
const std::vector<std::pair<const char*, int>> CHAR_WIDTHS{
    {"cmb_enc", 9},    {"cmb_epsg", 22},   {"ent_angle", 6}, {"btn_browse", 8},
    {"btn_search", 8}, {"btn_add", 10},    {"btn_remove", 10}, {"btn_clear", 10},
    {"btn_save", 18},  {"btn_help", 7},
};

// The width the widget should have for `count` characters: that of the same kind of
// widget, in the same face and style, sized by Qt to show `count` zeros. A button is
// never narrower than its own caption.
int width_for_zeros(QWidget* widget, int count)
{
    const QString zeros(count, QLatin1Char('0'));
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QComboBox same;
        same.setFont(combo->font());
        same.setSizeAdjustPolicy(QComboBox::AdjustToContents);
        same.addItem(zeros);
        return same.sizeHint().width();
    }
    auto* button = qobject_cast<QPushButton*>(widget);
    QPushButton same(zeros);
    same.setFont(button->font());
    return std::max(same.sizeHint().width(), button->sizeHint().width());
}

// How wide the entry's text area is: the distance its cursor travels from the start
// to the end of a text too long to show, which Qt scrolls (as it paints) to keep the
// end in view.
int entry_text_width(QLineEdit* entry)
{
    const QString kept = entry->text();
    entry->setText(QString(200, QLatin1Char('0')));
    const auto cursor_x = [entry] {
        QPixmap painted(entry->size());
        entry->render(&painted);
        return entry->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    };
    entry->home(false);
    const int left = cursor_x();
    entry->end(false);
    const int right = cursor_x();
    entry->setText(kept);
    return right - left + 1;
}

// Every widget of the layout lies inside the window and is at least as large as it
// needs to be to show itself whole. The status line may cut its text; an entry or a
// drop-down keeps the width the layout gives it in characters (the open list of a
// drop-down shows every entry whole).
void expect_every_band_whole(const App& app)
{
    const QStringList frames{"root", "top", "opt", "opt2", "sr", "mid", "btns", "bot", "right"};
    const QRect window = app.rect();
    for (QWidget* widget : app.findChildren<QWidget*>()) {
        // The widgets of the layout tables, not the inner parts of Qt's own widgets.
        if (!widget->parentWidget() || !frames.contains(widget->parentWidget()->objectName()) ||
            widget == app.lbl_status)
            continue;
        SCOPED_TRACE(widget->objectName().toStdString() + " " + widget->metaObject()->className());
        const QRect at(widget->mapTo(&app, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(window.contains(at)) << "at " << at.x() << "," << at.y() << " " << at.width() << "x"
                                         << at.height();
        if (widget->minimumWidth() != widget->maximumWidth()) {
            EXPECT_GE(widget->width(), widget->minimumSizeHint().width());
        }
        EXPECT_GE(widget->height(), widget->minimumSizeHint().height());
    }
}

TEST(WindowFace, WidthsInCharactersFollowTheDigitZeroInEveryFace)
{
    in_each_face({NANUM, NOTO, LATIN}, [](App& app) {
        for (const auto& [name, count] : CHAR_WIDTHS) {
            SCOPED_TRACE(name);
            auto* widget = app.findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(widget, nullptr);
            if (auto* entry = qobject_cast<QLineEdit*>(widget)) {
                const double zeros = count * QFontMetricsF(entry->font()).horizontalAdvance(QLatin1Char('0'));
                EXPECT_NEAR(entry_text_width(entry), zeros, 2.0);
            } else {
                EXPECT_NEAR(widget->width(), width_for_zeros(widget, count), 2);
            }
        }
        // The specified sizes hold, and at them every band is whole.
        EXPECT_EQ(app.size(), QSize(960, 600));
        EXPECT_EQ(app.minimumSize(), QSize(900, 560));
        EXPECT_LE(app.minimumSizeHint().width(), 900);
        EXPECT_LE(app.minimumSizeHint().height(), 560);
        expect_every_band_whole(app);
    });
}

TEST(WindowFace, EveryCharacterOfTheWindowsTextsIsInItsFace)
{
    // The two Korean faces, and the face the program chose on this system.
    in_each_face({NANUM, NOTO, QFontInfo(QApplication::font()).family()}, [](const App& app) {
        std::vector<std::pair<const QWidget*, QString>> texts;
        for (const QLabel* label : app.findChildren<QLabel*>())
            texts.emplace_back(label, label->text());
        for (const QAbstractButton* button : app.findChildren<QAbstractButton*>())
            texts.emplace_back(button, button->text());
        for (const QComboBox* combo : {app.cmb_enc, app.cmb_epsg})
            for (int i = 0; i < combo->count(); ++i)
                texts.emplace_back(combo, combo->itemText(i));
        ASSERT_GE(texts.size(), 30u);
        for (const auto& [widget, text] : texts) {
            EXPECT_TRUE(face_has_text(widget->font(), text))
                << widget->objectName().toStdString() << ": " << text.toStdString();
        }
    });
}

}  // namespace
}  // namespace navrik
