// The device scan dialog over a library whose scan is played by the test:
// the finds listed with the operator's names, New list, Old list, Merge and
// a stopped scan. The list file is the library's own.

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "scanpfrm.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

// The scan the library would run: it ends at once unless held, and then
// only when broken; its finds are these paths.
struct played_scan {
    // What comwork_finished reports. commut_scan clears it only while hold is set, and break_obmen
    // sets it again, so a held scan ends only through the stop path.
    static inline bool finished = true;
    static inline bool hold = false;
    static inline bool broken = false;
    // The port of the last commut_scan call. SetUp and scan_with reset it to -1, so -1 afterwards
    // means no scan was started.
    static inline int port = -1;
    // Entry i becomes record i in commut_scanres, with its path and name both set to short_of of
    // the string. Records past the end of finds stay default. SetUp does not reset this, so each
    // test that starts a scan sets it first.
    static inline std::vector<std::string> finds;
};

class ScanDialogTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The list file is taken only from TOVRACOM_INI. Without it the test skips, before taking
        // the lock, rather than write the user's own list.
        const char *ini = std::getenv("TOVRACOM_INI");
        if (!ini || !*ini)
            GTEST_SKIP() << "TOVRACOM_INI is not set: the list file would be the user's own";
        ini_ = ini;
        // An exclusive flock on a lock file beside the list file keeps tests in other processes
        // from using the same list file at once. The lock is released when TearDown closes the
        // descriptor.
        lock_ = ::open((ini_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(lock_, 0);
        ASSERT_EQ(::flock(lock_, LOCK_EX), 0);
        ShellTest::SetUp();
        // The played_scan members are static, so they carry over from the previous test unless
        // reset here. This runs after ShellTest::SetUp, which runs with the lock already held.
        played_scan::finished = true;
        played_scan::hold = false;
        played_scan::broken = false;
        played_scan::port = -1;
        lib_.commut_scan = [](uint8_t port) {
            played_scan::port = port;
            played_scan::finished = !played_scan::hold;
        };
        lib_.comwork_finished = [] { return played_scan::finished; };
        lib_.break_obmen = [] {
            played_scan::broken = true;
            played_scan::finished = true;
        };
        // Writes records 0 through last inclusive, so the caller's buffer must hold last + 1
        // records.
        lib_.commut_scanres = [](tprib_rec *list, int32_t last) {
            for (int32_t i = 0; i <= last; ++i) {
                list[i] = tprib_rec {};
                if (static_cast<size_t>(i) < played_scan::finds.size()) {
                    list[i].path = t5::routing::short_of(played_scan::finds[static_cast<size_t>(i)]);
                    list[i].name = list[i].path;
                }
            }
        };
    }
    void TearDown() override
    {
        // An empty ini_ means SetUp skipped before locking, so there is nothing to tear down or
        // unlock.
        if (ini_.empty())
            return;
        ShellTest::TearDown();
        // The list file is left empty after each test.
        write_file(ini_, "");
        ::close(lock_);
    }

    // Starts the window over a list file of these lines and runs the scan
    // dialog through the scan button; decide drives it once the finds are
    // shown (or once it closed by itself).
    void scan_with(const std::string &lines, const std::function<void(QDialog &)> &decide)
    {
        write_file(ini_, lines);
        ASSERT_TRUE(start());
        played_scan::port = -1;
        // Stands in for the modal exec. It shows the dialog, waits until a scan was started on
        // port 0 and the GroupBox1 group is visible (or until the dialog closed by itself), then
        // lets decide act and returns the dialog's result as exec's.
        dialogs_.on_exec = [&](QDialog &d) {
            d.show();
            auto *found = control<QGroupBox>(d, QStringLiteral("GroupBox1"));
            EXPECT_TRUE(wait_until([&] { return (played_scan::port == 0 && !found->isHidden()) || !d.isVisible(); }, 10000));
            decide(d);
            return d.result();
        };
        dialogs_.answers = {dialog_service::yes};  // "Start searching of devices ?"
        control<QPushButton>(window(), QStringLiteral("scannet_button"))->click();
        // Exactly one dialog was run, and it is scanprib_form.
        ASSERT_EQ(dialogs_.executed, std::vector<QString> {QStringLiteral("scanprib_form")});
        EXPECT_EQ(dialogs_.messages.front().text, ru(329));
    }
    QStringList shown_list() const
    {
        QStringList out;
        auto *l = control<QListWidget>(app_->main_window(), QStringLiteral("priblist"));
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }

    std::string ini_;
    int lock_ = -1;
};

// Two known devices plus an unrelated key that a merge must keep. Path 2 is among the finds of
// several tests; path 7 never is. Lines end in CRLF.
const std::string boiler_list = "other=x\r\nprib_0_name=Boiler room\r\nprib_0_path=2\r\n"
                                "prib_1_name=Old pump\r\nprib_1_path=7\r\n";

TEST_F(ScanDialogTest, FindsAreListedWithKnownNamesAndMergedAfterTheOldList)
{
    // "2" matches Boiler room's path. "5\\0" is the C++ spelling of the new path 5\0.
    played_scan::finds = {"2", "5\\0"};
    QStringList listed;
    scan_with(boiler_list, [&](QDialog &d) {
        auto *list = control<QListWidget>(d, QStringLiteral("ListBox1"));
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        control<QPushButton>(d, QStringLiteral("obyed"))->click();
    });
    EXPECT_EQ(played_scan::port, 0);
    // A known find is listed as "name (path)"; a new one as its bare path.
    EXPECT_EQ(listed, (QStringList {QStringLiteral("Boiler room (2)"), QStringLiteral("5\\0")}));
    // Merge keeps the old order and appends only the path not already listed, so path 2 is not
    // added twice.
    EXPECT_EQ(shown_list(), (QStringList {QStringLiteral("Boiler room"), QStringLiteral("Old pump"), QStringLiteral("5\\0")}));
    const std::string file = read_text(ini_);
    EXPECT_NE(file.find("other=x\r\n"), std::string::npos);
    EXPECT_NE(file.find("prib_2_name=5\\0\r\nprib_2_path=5\\0\r\n"), std::string::npos);
}

TEST_F(ScanDialogTest, MergingAFullListWithOneNewPathReplacesTheLastEntry)
{
    std::string lines;
    // Paths run 0\(n/8)\(n%8). For example n = 1 gives 0\0\1, which the first find matches, and n
    // = 100 gives 0\12\4.
    for (int n = 0; n < 101; ++n)
        lines += "prib_" + std::to_string(n) + "_name=m" + std::to_string(n) + "\r\nprib_" + std::to_string(n) +
                 "_path=0\\" + std::to_string(n / 8) + "\\" + std::to_string(n % 8) + "\r\n";
    played_scan::finds = {"0\\0\\1", "6\\6"};
    scan_with(lines, [](QDialog &d) { control<QPushButton>(d, QStringLiteral("obyed"))->click(); });
    const QStringList shown = shown_list();
    // The list stays at 101 entries: the one new path takes index 100, replacing m100, while m99
    // keeps its place.
    ASSERT_EQ(shown.size(), 101);
    EXPECT_EQ(shown[99], QStringLiteral("m99"));
    EXPECT_EQ(shown[100], QStringLiteral("6\\6"));
}

TEST_F(ScanDialogTest, NewListAsksFirstOldListChangesNothing)
{
    played_scan::finds = {"2", "5\\0"};
    // New list: No stays in the dialog; then Old list closes it.
    scan_with(boiler_list, [&](QDialog &d) {
        // The answer is set here because the New list button asks its own question. No leaves the
        // dialog open.
        dialogs_.answers = {dialog_service::no};
        control<QPushButton>(d, QStringLiteral("newl"))->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(dialogs_.messages.back().text, ru(1108));
        EXPECT_EQ(dialogs_.messages.back().caption, QStringLiteral("!!!"));
        control<QPushButton>(d, QStringLiteral("oldl"))->click();
        EXPECT_FALSE(d.isVisible());
    });
    // Old list leaves the file byte for byte as written.
    EXPECT_EQ(read_text(ini_), boiler_list);
    EXPECT_EQ(shown_list(), (QStringList {QStringLiteral("Boiler room"), QStringLiteral("Old pump")}));

    // Yes: the finds replace the list, the known one keeps its name.
    app_.reset();
    // The window was reset, so the log of messages and dialogs is cleared as well. Otherwise the
    // checks in scan_with, which expect one dialog and read the first message, would see the
    // earlier run.
    dialogs_.messages.clear();
    dialogs_.executed.clear();
    scan_with(boiler_list, [&](QDialog &d) {
        dialogs_.answers = {dialog_service::yes};
        control<QPushButton>(d, QStringLiteral("newl"))->click();
    });
    // Path 2 keeps the operator's name. Old pump (path 7) was not found, so it is dropped from
    // both the list and the file.
    EXPECT_EQ(shown_list(), (QStringList {QStringLiteral("Boiler room"), QStringLiteral("5\\0")}));
    EXPECT_EQ(read_text(ini_).find("Old pump"), std::string::npos);
}

TEST_F(ScanDialogTest, AStoppedScanClosesOnTheNextTickWithNothingChanged)
{
    played_scan::finds = {"3"};
    // With hold set, commut_scan leaves finished false, so the dialog keeps polling until the
    // stop.
    played_scan::hold = true;
    write_file(ini_, boiler_list);
    ASSERT_TRUE(start());
    bool closed = false, found_shown = true;
    dialogs_.on_exec = [&](QDialog &d) {
        d.show();
        auto *stop = control<QPushButton>(d, QStringLiteral("stop_button"));
        // The scan runs: the window answers and the stop button is there.
        EXPECT_TRUE(wait_until([&] { return played_scan::port == 0; }, 5000));
        EXPECT_FALSE(stop->isHidden());
        stop->click();
        // The stop click calls break_obmen before it returns.
        EXPECT_TRUE(played_scan::broken);
        closed = wait_until([&] { return !d.isVisible(); }, 5000);
        // found_shown starts true, so the check at 193 fails unless this line ran and saw the
        // group hidden.
        found_shown = !control<QGroupBox>(d, QStringLiteral("GroupBox1"))->isHidden();
        return d.result();
    };
    dialogs_.answers = {dialog_service::yes};
    control<QPushButton>(window(), QStringLiteral("scannet_button"))->click();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(found_shown);
    EXPECT_EQ(read_text(ini_), boiler_list);
    EXPECT_EQ(shown_list(), (QStringList {QStringLiteral("Boiler room"), QStringLiteral("Old pump")}));
}

// The library's own scan over a simulated tree: a meter on channel 2 of the
// first commutator and one behind a second commutator on its channel 5. The
// operator's full list knows the first; Merge puts the new one last.
TEST_F(ScanDialogTest, ScanOfASimulatedTreeMergedIntoAFullList)
{
    // Clears the played callbacks and binds the library's real exports, so the scan runs over the
    // simulator.
    lib_ = {};
    t5::shell::bind_library(lib_, &t5_export_by_ordinal);
    start_sim({"--tree", "c[2=m,5=c[0=m]]"});
    std::string lines;
    for (int n = 0; n < 101; ++n) {
        const std::string k = "prib_" + std::to_string(n);
        // Entry 40 holds path 2, so the known find sits in the middle of the list, not at its end.
        if (n == 40)
            lines += k + "_name=Boiler room\r\n" + k + "_path=2\r\n";
        else
            lines += k + "_name=m" + std::to_string(n) + "\r\n" + k + "_path=0\\" + std::to_string(n / 8) + "\\" +
                     std::to_string(n % 8) + "\r\n";
    }
    write_file(ini_, lines);
    ASSERT_TRUE(start());
    QStringList listed;
    bool finished = false;
    dialogs_.on_exec = [&](QDialog &d) {
        d.show();
        auto *found = control<QGroupBox>(d, QStringLiteral("GroupBox1"));
        // A long limit, because the real scan walks the simulated tree.
        finished = wait_until([&] { return !found->isHidden(); }, 240000);
        auto *list = control<QListWidget>(d, QStringLiteral("ListBox1"));
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        control<QPushButton>(d, QStringLiteral("obyed"))->click();
        return d.result();
    };
    dialogs_.answers = {dialog_service::yes};
    control<QPushButton>(window(), QStringLiteral("scannet_button"))->click();
    ASSERT_TRUE(finished);
    EXPECT_EQ(listed, (QStringList {QStringLiteral("Boiler room (2)"), QStringLiteral("5\\0")}));
    const QStringList shown = shown_list();
    ASSERT_EQ(shown.size(), 101);
    EXPECT_EQ(shown[40], QStringLiteral("Boiler room"));
    EXPECT_EQ(shown[99], QStringLiteral("m99"));
    EXPECT_EQ(shown[100], QStringLiteral("5\\0"));
    const std::string file = read_text(ini_);
    EXPECT_NE(file.find("prib_100_name=5\\0\r\nprib_100_path=5\\0\r\n"), std::string::npos);
    // The new path took index 100; the old entry m100 is gone.
    EXPECT_EQ(file.find("m100"), std::string::npos);
}

TEST_F(ScanDialogTest, NoAnswerToTheQuestionStartsNoScan)
{
    write_file(ini_, boiler_list);
    ASSERT_TRUE(start());
    dialogs_.answers = {dialog_service::no};
    control<QPushButton>(window(), QStringLiteral("scannet_button"))->click();
    EXPECT_TRUE(dialogs_.executed.empty());
    // No dialog ran and commut_scan was never called, so port keeps the -1 from SetUp.
    EXPECT_EQ(played_scan::port, -1);
}

}  // namespace
}  // namespace shelltest
