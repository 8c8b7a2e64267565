// help.txt: where it is looked for, how it is read, and the window that shows it.

#include "window_harness.h"

#include "app/help_file.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace navrik {
namespace {

using test::Window;

// Checks the help text at two levels: the functions that search, read and decode are called
// directly, and the window tests click btn_help in a running App and inspect what opens.
// HelpPlacesTest makes three real temporary folders, and HelpWindow hands the same folders to the
// App through a callback, so a file put there by write_file is what the click finds. Which folder
// wins is probed by choosing which of them hold a help.txt. Boxes and status lines are read back
// from w.log, so an empty log means that the user was told nothing.
void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT leaves only this helper, not the calling test. WriteOnly truncates, so a
    // second write replaces the first, and the QFile destructor closes the file before the caller
    // looks.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Three separate folders standing for the base folder, the program's and the cwd.
class HelpPlacesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char* name : {"base", "exe", "cwd"})
            ASSERT_TRUE(QDir(root.path()).mkdir(name));
        places = {root.filePath("base"), root.filePath("exe"), root.filePath("cwd")};
    }
    QString in(const QString& dir) const { return QDir(dir).filePath("help.txt"); }

    QTemporaryDir root;
    HelpPlaces places;
};

TEST_F(HelpPlacesTest, FirstExistingCandidateWins)
{
    EXPECT_EQ(help_candidates(places), (QStringList{in(places.base_dir), in(places.exe_dir), in(places.cwd)}));
    // The folders exist but are still empty, so this has to come before the first write.
    EXPECT_EQ(find_help_file(places), std::nullopt);

    // Files are added from the last candidate to the first and none is removed, so each new one
    // must displace the previous answer. In the opposite order the first file would win throughout
    // and prove nothing.
    write_file(in(places.cwd), "cwd");
    EXPECT_EQ(find_help_file(places), in(places.cwd));
    write_file(in(places.exe_dir), "exe");
    EXPECT_EQ(find_help_file(places), in(places.exe_dir));
    write_file(in(places.base_dir), "base");
    EXPECT_EQ(find_help_file(places), in(places.base_dir));
}

TEST(HelpText, DecodesUtf8ElseCp949AndNormalisesLineEnds)
{
    const QString korean = QStringLiteral("지적도 GPX 도움말\n꺾임 판정각 8~20°");
    const QByteArray cp949_korean = QByteArray("\xc1\xf6\xc0\xfb\xb5\xb5");  // 지적도
    // The literal before "B" is split because a hex escape swallows all hex digits after it. A
    // lead byte without a partner costs one U+FFFD and leaves its neighbour alone: B0 20 C1 F6
    // gives U+FFFD, the space, then 지.
    const std::vector<std::tuple<const char*, QByteArray, QString>> cases{
        {"UTF-8 as is", korean.toUtf8(), korean},
        {"CP949", cp949_korean + " help", QStringLiteral("지적도 help")},
        {"CR LF and CR", "a\r\nb\rc\n\r\nd", "a\nb\nc\n\nd"},
        {"CP949 line ends", cp949_korean + "\r\n" + cp949_korean + "\r", QStringLiteral("지적도\n지적도\n")},
        {"invalid in both: one U+FFFD per bad byte", "A\xff\x80" "B", QStringLiteral("A\uFFFD\uFFFDB")},
        {"lead byte at the end", cp949_korean + "\xb0", QStringLiteral("지적도\uFFFD")},
        {"lead byte before a space", "\xb0\x20\xc1\xf6", QStringLiteral("\uFFFD 지")},
        {"empty", "", ""},
    };
    for (const auto& [name, bytes, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decode_help_text(bytes), expected);
    }
}

TEST_F(HelpPlacesTest, UnreadableFileGivesNothing)
{
    ASSERT_TRUE(QDir(places.exe_dir).mkdir("help.txt"));  // exists, but cannot be read
    EXPECT_EQ(find_help_file(places), in(places.exe_dir));
    EXPECT_EQ(read_help_text(in(places.exe_dir)), std::nullopt);
}

class HelpWindow : public HelpPlacesTest {
protected:
    void SetUp() override
    {
        HelpPlacesTest::SetUp();
        // The callback reads places when it is called. w belongs to the derived class and is
        // destroyed before the base's places, so the captured pointer stays valid for the App's
        // whole life.
        w.app->help_places = [this] { return places; };
    }
    QList<QWidget*> help_windows() const
    {
        return w.app->findChildren<QWidget*>("help_window", Qt::FindDirectChildrenOnly);
    }
    void press_help() { test::click(w.app->findChild<QPushButton*>("btn_help")); }

    Window w;
};

TEST_F(HelpWindow, MissingFileWarnsAndOpensNothing)
{
    press_help();
    EXPECT_EQ(w.log, QStringList{test::box_line(
                         BoxKind::Warning, "도움말 없음",
                         "help.txt 파일을 찾을 수 없습니다.\n\n프로그램 폴더에 help.txt를 넣어주세요.")});
    EXPECT_TRUE(help_windows().isEmpty());
}

TEST_F(HelpWindow, ShowsTheFileFoundInTheWorkingDirectory)
{
    // The tag in the file must come out as seven literal characters and a digit's worth of text,
    // not as bold type.
    write_file(in(places.cwd), QByteArray("\xb5\xb5\xbf\xf2\xb8\xbb\r\n<b>7</b>"));  // 도움말, CP949
    press_help();
    ASSERT_EQ(help_windows().size(), 1);
    QWidget* window = help_windows().front();
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("도움말 (help.txt)"));
    EXPECT_EQ(window->size(), QSize(720, 520));
    EXPECT_EQ(window->minimumSize(), QSize(520, 360));
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));

    auto* path = window->findChild<QLabel*>("help_path");
    EXPECT_EQ(path->text(), in(places.cwd));
    EXPECT_EQ(path->textFormat(), Qt::PlainText);
    auto* view = window->findChild<QPlainTextEdit*>("help_text");
    EXPECT_EQ(view->toPlainText(), QStringLiteral("도움말\n<b>7</b>"));
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->wordWrapMode(), QTextOption::WordWrap);
    EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The cursor at 0 keeps a long text at its top when the window opens.
    EXPECT_EQ(view->textCursor().position(), 0);
    EXPECT_GT(view->y(), path->y() + path->height());
    EXPECT_EQ(path->x(), 8);

    // It takes no typing.
    test::type_text(view, "x");
    // With the cursor at 0, a working Delete would remove 도, and a typed x would stand before it,
    // so either would show in the comparison.
    test::press_key(view, Qt::Key_Delete);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("도움말\n<b>7</b>"));
    EXPECT_EQ(w.log, QStringList());
}

TEST_F(HelpWindow, EveryPressOpensANewWindowWithTheFileAsItIsNow)
{
    // An empty help.txt still counts as found: it opens an empty window and the search does not go
    // on to the cwd.
    write_file(in(places.exe_dir), "");
    write_file(in(places.cwd), "not this one");
    press_help();
    ASSERT_EQ(help_windows().size(), 1);
    EXPECT_EQ(help_windows().front()->findChild<QPlainTextEdit*>()->toPlainText(), QString());
    EXPECT_EQ(help_windows().front()->findChild<QLabel*>("help_path")->text(), in(places.exe_dir));

    write_file(in(places.exe_dir), "second");
    press_help();
    const QList<QWidget*> windows = help_windows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[1]->findChild<QPlainTextEdit*>()->toPlainText(), "second");
    EXPECT_EQ(windows[0]->findChild<QPlainTextEdit*>()->toPlainText(), QString());

    // Closing one leaves the other; the main window still takes commands.
    windows[0]->close();
    // WA_DeleteOnClose deletes through the event loop, so the closed window stays a child for a
    // moment.
    ASSERT_TRUE(test::wait_until([&] { return help_windows().size() == 1; }));
    test::press_key(w.app->ent_search, Qt::Key_Return);
    EXPECT_EQ(w.log, QStringList{test::status_line("지적도를 먼저 로드하세요.")});
}

TEST_F(HelpWindow, UnreadableFileOpensNothingAndSaysNothing)
{
    // The unreadable entry sits in the first candidate folder, so the readable file in the cwd
    // shows that a failed read does not resume the search.
    ASSERT_TRUE(QDir(places.base_dir).mkdir("help.txt"));
    write_file(in(places.cwd), "never reached");
    press_help();
    EXPECT_TRUE(help_windows().isEmpty());
    EXPECT_EQ(w.log, QStringList());
}

}  // namespace
}  // namespace navrik
