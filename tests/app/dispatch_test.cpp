// Failures: the dispatch keeps the loop going, main shows the fatal box, and the Qt
// boxes show texts literally.

#include "window_harness.h"

#include "app/diagnostic.h"
#include "app/run_app.h"
#include "common/error.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace navrik {
namespace {

// Both throwing timers are due before the 5 ms one, so the last handler runs only if the loop
// survived two failures. It also calls quit, without which exec would not return.
TEST(Dispatch, AFailureInAHandlerGoesToStandardErrorAndTheLoopGoesOn)
{
    test::CerrCapture cerr;
    QEventLoop loop;
    bool later_handler_ran = false;
    QTimer::singleShot(0, &loop, [] { throw Error(QStringLiteral("처리기 실패")); });
    // An int carries no what() text, so the expected line has the type name and "(no message)"
    // where the Error line has its own text.
    QTimer::singleShot(0, &loop, [] { throw 42; });
    QTimer::singleShot(5, &loop, [&] {
        later_handler_ran = true;
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(later_handler_ran);
    EXPECT_TRUE(cerr.text().contains(QStringLiteral("navrik::Error: 처리기 실패\n"))) << cerr.text().toStdString();
    EXPECT_TRUE(cerr.text().contains(QStringLiteral("int: (no message)\n"))) << cerr.text().toStdString();
}

TEST(Dispatch, AFailingButtonCommandLeavesTheWindowUsable)
{
    test::CerrCapture cerr;
    test::Window w;
    QPushButton* button = w.app->findChild<QPushButton*>("btn_search");
    // The window is the context object, so this extra slot is disconnected when the window is
    // destroyed.
    QObject::connect(button, &QPushButton::clicked, w.app.get(),
                     [] { throw std::runtime_error("broken command"); });
    test::click(button);
    EXPECT_TRUE(cerr.text().contains("std::runtime_error: broken command"));
    // Enter in the search entry is a second way into the window after the failure. No map is
    // loaded, so the search answers with the status asking for one.
    test::press_key(w.app->ent_search, Qt::Key_Return);
    EXPECT_EQ(w.log.back(), test::status_line("지적도를 먼저 로드하세요."));
}

TEST(RunApp, FailureWhileBuildingIsPrintedThenShownAndEndsWithZero)
{
    test::CerrCapture cerr;
    QStringList log;
    test::RecordingDialogs dialogs(log);
    // The factory throws before there is a window. The recording dialogs log the box as a line, so
    // no modal loop waits for a user here.
    const int status = run_app([]() -> std::unique_ptr<QWidget> { throw Error(QStringLiteral("창을 만들 수 없습니다")); },
                               dialogs);
    EXPECT_EQ(status, 0);
    const QString diagnostic = QStringLiteral("navrik::Error: 창을 만들 수 없습니다");
    // Compared whole: the diagnostic is printed exactly once, with a line end that the box text
    // does not have.
    EXPECT_EQ(cerr.text(), diagnostic + "\n");
    EXPECT_EQ(log, QStringList{test::box_line(BoxKind::Error, "치명적 오류", diagnostic)});
}

TEST(RunApp, ClosingTheWindowEndsWithZeroAndNoBox)
{
    QStringList log;
    test::RecordingDialogs dialogs(log);
    QWidget* shown = nullptr;
    const int status = run_app(
        [&shown] {
            auto window = std::make_unique<QWidget>();
            shown = window.get();
            // A zero timer fires only once an event loop runs, so the close comes from inside
            // run_app, after the factory has returned its window.
            QTimer::singleShot(0, window.get(), &QWidget::close);
            return window;
        },
        dialogs);
    EXPECT_EQ(status, 0);
    // Compared with null only, as proof that the factory ran; ownership of the window went to
    // run_app, so the pointer must not be dereferenced here.
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(log, QStringList());
}

// The real boxes: checked from inside their own modal loop, then closed.
TEST(QtDialogsTest, BoxesArePlainTextWithTitleAndKind)
{
    QtDialogs dialogs;
    const std::vector<std::pair<BoxKind, QMessageBox::Icon>> kinds{
        {BoxKind::Information, QMessageBox::Information},
        {BoxKind::Warning, QMessageBox::Warning},
        {BoxKind::Error, QMessageBox::Critical}};
    for (const auto& [kind, icon] : kinds) {
        bool seen = false;
        // Queued before the blocking message call, so it fires in the box's own loop. The
        // init-capture copies icon because C++17 lambdas cannot capture a structured binding by
        // reference.
        QTimer::singleShot(0, [&, icon = icon] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowTitle(), "저장 완료");
            EXPECT_EQ(box->text(), "<b>7</b>\n줄");
            // text() returns the raw string in either format, so this check is what shows that <b>
            // is displayed as typed.
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->icon(), icon);
            box->accept();
        });
        dialogs.message(kind, "저장 완료", "<b>7</b>\n줄", nullptr);
        EXPECT_TRUE(seen);
    }
}

TEST(QtDialogsTest, FileDialogHasTitleFiltersAndReportsCancel)
{
    QtDialogs dialogs;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), "지적도 SHP 선택");
        EXPECT_EQ(dialog->nameFilters(), (QStringList{"Shapefile (*.shp)", "All files (*.*)"}));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        // Rejecting ends the modal loop, and open_file must then return nullopt.
        dialog->reject();
    });
    EXPECT_EQ(dialogs.open_file(nullptr, "지적도 SHP 선택", {"Shapefile (*.shp)", "All files (*.*)"}),
              std::nullopt);
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace navrik
