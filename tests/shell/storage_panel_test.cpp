// The portable storage panel against tovra-sim's storage: the list with its
// header, a failure in the middle of the list, the download of a listed
// file and the refusal of a wrong kind, and the two questions before the
// storage is cleared.

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "shell_fixture.h"
#include "syom_panel.h"

namespace shelltest {
namespace {

// Directory entries from the library, with one failing or of another kind.
struct entry_fault {
    static inline int fail_at = -1;
    static inline int stat_kind_at = -1;
};

class StoragePanelTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        entry_fault::fail_at = -1;
        entry_fault::stat_kind_at = -1;
        lib_.syom_getdirentry = [](uint8_t index, tsyom_direntry *e, bool *ok) {
            t5_syom_getdirentry(index, e, ok);
            if (index == entry_fault::fail_at)
                *ok = false;
            if (index == entry_fault::stat_kind_at)
                e->arc_kind = 0x18;
        };
    }

    void start_with_storage(int files)
    {
        start_sim({"--storage-files", std::to_string(files)});
        ASSERT_TRUE(start());
        main_controls(window()).radio_connecttype[2]->click();
        list = control<QListWidget>(window(), QStringLiteral("syom_ListBox"));
        head = control<QLabel>(window(), QStringLiteral("syom_head_label"));
    }
    // Reads the list through the reading window.
    void read_list()
    {
        dialogs_.on_exec = [this](QDialog &d) {
            d.show();
            EXPECT_TRUE(wait_until([&] { return !d.isVisible(); }, 60000));
            bar_max = control<QProgressBar>(d, QStringLiteral("ProgressBar1"))->maximum();
            return d.result();
        };
        control<QPushButton>(window(), QStringLiteral("read_syom_button"))->click();
    }

    QListWidget *list = nullptr;
    QLabel *head = nullptr;
    int bar_max = -1;
};

TEST_F(StoragePanelTest, ListThenDownloadAFileAndRefuseAnotherKind)
{
    entry_fault::stat_kind_at = 1;
    start_with_storage(3);
    read_list();
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_TRUE(head->text().startsWith(ru(1206) + QStringLiteral("3; ") + ru(1207))) << head->text().toStdString();
    EXPECT_TRUE(head->text().endsWith(ru(1208)));
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(bar_max, 2);
    EXPECT_EQ(list->currentRow(), 0);
    const QRegularExpression line(QStringLiteral("^Прибор: \\d+; Дата: \\d{1,2}\\.\\d\\d, \\d{1,2}:\\d\\d; Тип: .+$"));
    for (int i = 0; i < list->count(); ++i)
        EXPECT_TRUE(line.match(list->item(i)->text()).hasMatch()) << list->item(i)->text().toStdString();

    list->setCurrentRow(1);
    window().askbuttonClick();
    EXPECT_FALSE(window().loaded);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, ru(1212));

    list->setCurrentRow(2);
    window().askbuttonClick();
    EXPECT_TRUE(window().loaded);
    EXPECT_EQ(dialogs_.messages.size(), 1u);
}

TEST_F(StoragePanelTest, AFailureAtFile3Of10KeepsTheLinesRead)
{
    entry_fault::fail_at = 3;
    start_with_storage(10);
    read_list();
    EXPECT_EQ(list->count(), 3);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, ru(1205));
    EXPECT_EQ(dialogs_.messages[0].kind, dialog_service::icon::error);
}

// A storage that answers wrongly after a good reading: the header's fault
// leaves the last reading as it was; an entry's fault keeps the new header
// and the lines read before it (none); an invalid time is no fault.
TEST_F(StoragePanelTest, AFaultyStorageSaysSoAndKeepsWhatWasRead)
{
    struct row {
        const char *fault;
        bool message;          // "Error of connection" once
        bool old_list_stays;   // the header and lines of the good reading
        int lines;
    } rows[] = {
        {"storage-head-sum", true, true, 3},
        {"storage-entry-sum", true, false, 0},
        {"storage-entry-index", true, false, 0},
        {"storage-entry-time", false, false, 2},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.fault);
        TearDown();
        dialogs_.messages.clear();
        SetUp();
        start_with_storage(3);
        read_list();
        ASSERT_EQ(list->count(), 3);
        const QString old_head = head->text();
        const QString old_first = list->item(0)->text();

        start_sim({"--storage-files", "2", "--fault", r.fault});
        read_list();
        if (r.message) {
            ASSERT_EQ(dialogs_.messages.size(), 1u);
            EXPECT_EQ(dialogs_.messages[0].text, ru(1205));
        } else {
            EXPECT_TRUE(dialogs_.messages.empty());
        }
        ASSERT_EQ(list->count(), r.lines);
        EXPECT_EQ(head->text() == old_head, r.old_list_stays) << head->text().toStdString();
        if (r.old_list_stays) {
            EXPECT_EQ(list->item(0)->text(), old_first);
        }
        for (int i = 0; i < list->count() && !r.old_list_stays; ++i)
            EXPECT_TRUE(list->item(i)->text().contains(QStringLiteral(", 0:00; "))) << list->item(i)->text().toStdString();
    }
}

TEST_F(StoragePanelTest, ClearingAsksTwiceAndSendsNothingUnlessConfirmed)
{
    struct row {
        const char *what;
        std::vector<int> answers;  // to "Are you sure?"; then No closes the window
        bool cleared;
    } rows[] = {
        {"Cancel on the second question, then No", {dialog_service::cancel}, false},
        {"No at once", {}, false},
        {"OK on the second question", {dialog_service::ok}, true},
    };
    for (const row &r : rows) {
        TearDown();
        dialogs_.messages.clear();
        dialogs_.answers.clear();
        SetUp();
        start_with_storage(2);
        bool still_open_after_cancel = false;
        dialogs_.on_exec = [&](QDialog &d) {
            d.show();
            EXPECT_EQ(control<QLabel>(d, QStringLiteral("Label1"))->text(), ru(1213));
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Предупреждение"));
            if (!r.answers.empty()) {
                dialogs_.answers = {r.answers.begin(), r.answers.end()};
                control<QPushButton>(d, QStringLiteral("yes_but"))->click();
                still_open_after_cancel = d.isVisible();
            }
            if (d.isVisible())
                control<QPushButton>(d, QStringLiteral("no_but"))->click();
            return d.result();
        };
        control<QPushButton>(window(), QStringLiteral("clear_syom_button"))->click();
        if (r.cleared) {
            ASSERT_TRUE(wait_until([&] { return sim_->log().find("storage-clear") != std::string::npos; }, 5000));
            EXPECT_EQ(dialogs_.messages.back().text, ru(1217)) << r.what;
        } else {
            EXPECT_TRUE(still_open_after_cancel || r.answers.empty()) << r.what;
            // The storage still holds its files and never heard a clear
            // request.
            uint8_t files = 0;
            int32_t free_bytes = 0;
            bool ok = false;
            t5_syom_gethead(&files, &free_bytes, &ok);
            EXPECT_TRUE(ok) << r.what;
            EXPECT_EQ(files, 2) << r.what;
            EXPECT_EQ(sim_->log().find("storage-clear"), std::string::npos) << r.what;
        }
    }
}

}  // namespace
}  // namespace shelltest
