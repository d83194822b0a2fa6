// The commutator panel of the load page: the device list as the library
// loads it from its list file, renaming, the path field's keys, the question
// about a changed path, and the switching before a download.

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "commut_panel.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

// The list file the library chose when it loaded ($TOVRACOM_INI, set for
// this test program). Tests that write it hold a lock on it, so test
// processes running side by side take turns.
class CommutPanelTest : public ShellTest {
protected:
    void SetUp() override
    {
        const char *ini = std::getenv("TOVRACOM_INI");
        if (!ini || !*ini)
            GTEST_SKIP() << "TOVRACOM_INI is not set: the list file would be the user's own";
        ini_ = ini;
        lock_ = ::open((ini_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(lock_, 0);
        ASSERT_EQ(::flock(lock_, LOCK_EX), 0);
        ShellTest::SetUp();
    }
    void TearDown() override
    {
        if (ini_.empty())
            return;
        ShellTest::TearDown();
        write_file(ini_, "");
        ::close(lock_);
    }

    // Starts the window over a list file of these lines.
    void start_with(const std::string &lines)
    {
        write_file(ini_, lines);
        ASSERT_TRUE(start());
        const main_controls ui(window());
        ui.radio_connecttype[1]->click();
        priblist = control<QListWidget>(window(), QStringLiteral("priblist"));
        path_edit = control<QLineEdit>(window(), QStringLiteral("prib_path_edit"));
    }
    std::string ini_text() const { return read_text(ini_); }
    // A fresh window and fresh answers for the next row of a table.
    void restart()
    {
        TearDown();
        dialogs_.messages.clear();
        dialogs_.answers.clear();
        dialogs_.inputs.clear();
        SetUp();
    }

    std::string ini_;
    int lock_ = -1;
    QListWidget *priblist = nullptr;
    QLineEdit *path_edit = nullptr;
};

// Types text key by key as a keyboard would (any character, not only the
// ones the test library knows keys for).
void type(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

const std::string two_meters = "garbage line\r\n"
                               "other_key=1\r\n"
                               "prib_0_name=Котельная\r\n"
                               "prib_0_path=2\r\n"
                               "prib485t5_0_name=07 Boiler room\r\n"
                               "prib_1_name=" + std::string(255, 'N') + "\r\n"
                               "prib_1_path=5\\0\r\n";

TEST_F(CommutPanelTest, ListShowsWhatTheLibraryLoadedAndRenameKeepsOtherLines)
{
    start_with(two_meters);
    ASSERT_EQ(priblist->count(), 2);
    EXPECT_EQ(priblist->item(0)->text(), QStringLiteral("Котельная"));
    EXPECT_EQ(priblist->item(1)->text(), QString(255, QLatin1Char('N')));

    priblist->setCurrentRow(1);
    EXPECT_EQ(path_edit->text(), QStringLiteral("5\\0"));
    priblist->setCurrentRow(0);
    EXPECT_EQ(path_edit->text(), QStringLiteral("2"));

    // Cancel changes nothing; OK renames the entry and saves the list.
    dialogs_.input_answers = {std::nullopt, QStringLiteral("Насосная")};
    auto *panel = control<t5::shell::commut_panel>(window(), QStringLiteral("commut_panel"));
    panel->priblistDblClick();
    EXPECT_EQ(ini_text(), two_meters);
    panel->priblistDblClick();
    ASSERT_EQ(dialogs_.inputs.size(), 2u);
    EXPECT_EQ(dialogs_.inputs[0], ru(327) + QLatin1Char('|') + ru(328) + QStringLiteral("|Котельная"));
    EXPECT_EQ(priblist->item(0)->text(), QStringLiteral("Насосная"));
    const std::string saved = ini_text();
    for (const char *kept : {"garbage line\r\n", "other_key=1\r\n", "prib485t5_0_name=07 Boiler room\r\n",
                             "prib_0_name=Насосная\r\n", "prib_0_path=2\r\n", "prib_1_path=5\\0\r\n"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept;
    EXPECT_EQ(saved.find("Котельная"), std::string::npos);
}

TEST_F(CommutPanelTest, AListOfMoreThan101EntriesShows101)
{
    std::string lines;
    for (int n = 0; n < 105; ++n)
        lines += "prib_" + std::to_string(n) + "_name=m" + std::to_string(n) + "\r\nprib_" + std::to_string(n) +
                 "_path=" + std::to_string(n % 8) + "\r\n";
    start_with(lines);
    ASSERT_EQ(priblist->count(), 101);
    EXPECT_EQ(priblist->item(100)->text(), QStringLiteral("m100"));
}

TEST_F(CommutPanelTest, PathFieldTakesOnlyChannelDigitsBackslashAndBackspace)
{
    start_with("");
    struct row {
        const char *typed;
        const char *shown;
    } rows[] = {
        {"0123456789", "01234567"},
        {"3\\5/0", "3\\50"},
        {"a7B-", "7"},
        {"Ж1 ", "1"},
    };
    for (const row &r : rows) {
        path_edit->clear();
        type(path_edit, QString::fromUtf8(r.typed));
        EXPECT_EQ(path_edit->text(), QString::fromLatin1(r.shown)) << r.typed;
    }
    QTest::keyClick(path_edit, Qt::Key_Backspace);
    EXPECT_EQ(path_edit->text(), QString());
    // Enter types nothing and, with no device chosen, asks nothing.
    QTest::keyClicks(path_edit, QStringLiteral("4"));
    QTest::keyClick(path_edit, Qt::Key_Return);
    EXPECT_EQ(path_edit->text(), QStringLiteral("4"));
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(CommutPanelTest, LeavingAChangedPathAsksToSaveItForThatDevice)
{
    struct row {
        int answer;
        const char *path_in_file;
        bool still_selected;
    } rows[] = {
        {dialog_service::yes, "prib_0_path=3\\1\r\n", true},
        {dialog_service::no, "prib_0_path=2\r\n", false},
    };
    for (const row &r : rows) {
        restart();
        start_with(two_meters);
        priblist->setCurrentRow(0);
        // Leaving it unchanged asks nothing.
        QTest::keyClick(path_edit, Qt::Key_Return);
        EXPECT_TRUE(dialogs_.messages.empty());

        path_edit->clear();
        QTest::keyClicks(path_edit, QStringLiteral("3\\1"));
        dialogs_.answers = {r.answer};
        QTest::keyClick(path_edit, Qt::Key_Return);
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].text, ru(326) + QStringLiteral("Котельная\"?"));
        EXPECT_EQ(dialogs_.messages[0].caption, QStringLiteral("???"));
        EXPECT_EQ(dialogs_.messages[0].buttons, dialog_service::yes | dialog_service::no);
        EXPECT_NE(ini_text().find(r.path_in_file), std::string::npos) << r.answer;
        EXPECT_EQ(!priblist->selectedItems().isEmpty(), r.still_selected) << r.answer;
        EXPECT_EQ(path_edit->text(), QStringLiteral("3\\1"));  // the path the next download uses
    }
}

TEST_F(CommutPanelTest, DownloadSwitchesAlongThePathFirst)
{
    struct row {
        const char *tree;
        const char *path;
        bool loaded;
    } rows[] = {
        {"c[2=m:3,5=c[0=m]]", "5\\0", true},
        {"c:silent[2=m]", "2", false},
        {"c[5=c:wrong-hop[0=m]]", "5\\0", false},  // the second commutator answers its hop wrongly
        {"c[2=m]", "9", false},  // a channel no commutator has: the library says why
    };
    for (const row &r : rows) {
        restart();
        start_sim({"--tree", r.tree});
        start_with("");
        path_edit->setText(QString::fromLatin1(r.path));
        window().askbuttonClick();
        EXPECT_EQ(window().loaded, r.loaded) << r.tree;
        if (!r.loaded) {
            ASSERT_FALSE(dialogs_.messages.empty()) << r.tree;
            EXPECT_EQ(dialogs_.messages.back().text, ru(325));
            EXPECT_EQ(dialogs_.messages.back().caption, QStringLiteral("Ошибка"));
            EXPECT_EQ(window().data_handle, 200) << r.tree;  // nothing started
        }
    }
}

}  // namespace
}  // namespace shelltest
