// The download from tovra-sim through the real window: success, failure
// states, a port that cannot be opened, break, a second press while busy,
// the tab rule, the speed and port choice and opening a file named on the
// command line.

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include "shell_fixture.h"

namespace shelltest {
namespace {

// The parameters of the simulated meter of seed 1 (tovra-sim's default), as
// the parameters tab shows them, worked out from its parameter block:
// volume counter 3387263 with exponent 2, that is 3387263 x 10^-1 m3, where
// the scale 10^-1 is a single-precision number (0.100000001490116...):
// 338726.305047... shown as "338726.31"; 96338192 operating seconds are
// 26760.6089 hours, "26760.61"; serial number 107919.
constexpr const char *seed1_volume = "338726.31";
constexpr const char *seed1_hours = "26760.61";
constexpr const char *seed1_serial = "107919";

// The archives the window should offer, from the library directly.
struct expected_view {
    // Archives whose descriptor reports a nonzero record length.
    int archives_with_data = 0;
    // Used-record counts of archives 1 to 3, at indexes 0 to 2.
    std::array<int32_t, 3> used {};
};

// Asks the library directly about archives 1 to 3, so the window can be compared with it. EXPECT
// rather than ASSERT lets all three be checked even when one call fails.
expected_view expected_from_library(uint8_t handle)
{
    expected_view e;
    bool ok = false;
    for (uint8_t n = 1; n <= 3; ++n) {
        t5_arcdescr d {};
        EXPECT_TRUE(t5statd2_getarcdescr(handle, &d, n, &ok));
        // An archive with record length 0 is not counted as having data.
        if (d.reclen != 0)
            ++e.archives_with_data;
        EXPECT_TRUE(t5statd2_getusedrecs(handle, &e.used[n - 1], n));
    }
    return e;
}

TEST(ParameterTexts, VolumeAndOperatingHours)
{
    struct volume_case {
        uint32_t mantissa;
        uint8_t exponent;
        const char *shown;
    };
    // mantissa x 10^(exponent - 3), the scale in single precision: 0.001f is
    // 0.00100000004749745, 0.01f 0.00999999977648258, 0.1f 0.100000001490116.
    const volume_case volumes[] = {
        {3387263, 3, "3387263.00"},
        {3387263, 2, "338726.31"},   // 338726.305047
        {3387263, 1, "33872.63"},    // 33872.629243
        {12344, 0, "12.34"},         // 12.3440005863
        {125, 0, "0.13"},            // 0.1250000059, not the tie 0.125
        {7, 5, "700.00"},
        {0, 2, "0.00"},
        {4294967295u, 3, "4294967295.00"},
    };
    // Exponent 5 gives the scale 10^2, so 7 shows as 700.00. With exponent 3 the scale is 1, so
    // the largest uint32 shows exactly.
    for (const volume_case &c : volumes) {
        SCOPED_TRACE(std::to_string(c.mantissa) + "e" + std::to_string(c.exponent));
        EXPECT_EQ(t5::shell::total_volume_text(c.mantissa, c.exponent), QString::fromLatin1(c.shown));
    }
    struct hours_case {
        uint32_t seconds;
        const char *shown;
    };
    // Hours are seconds / 3600, shown to two places. 5400 gives 1.50. 35999 gives 9.99972, which
    // rounds to 10.00. The largest uint32 gives 1193046.4708, shown as 1193046.47.
    const hours_case hours[] = {
        {0, "0.00"},           {3600, "1.00"},          {5400, "1.50"},
        {35999, "10.00"},      // 9.99972
        {96338192, "26760.61"},  // 26760.6089
        {4294967295u, "1193046.47"},  // 1193046.4708
    };
    for (const hours_case &c : hours) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(t5::shell::work_hours_text(c.seconds), QString::fromLatin1(c.shown));
    }
}

// Counts the starts of downloads that pass through the window's table.
int g_download_calls = 0;
// Calls the real download, so the data still arrive; it only adds the count.
int32_t counting_download(uint8_t type, uint8_t *handle)
{
    ++g_download_calls;
    return t5_download_arc(type, handle);
}

TEST_F(ShellTest, DownloadFillsTheParametersTabAndOffersTheArchives)
{
    start_sim();
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    // No archive can be chosen before there are data.
    EXPECT_FALSE(ui.arcsel_combo->isEnabled());

    // Returns when the job has ended, so the checks below see its result.
    w.askbuttonClick();
    ASSERT_TRUE(w.loaded);
    EXPECT_FALSE(w.busy);
    EXPECT_FALSE(w.saved);
    EXPECT_FALSE(w.data_error);
    // 200 is the value the other tests expect when nothing has been loaded.
    ASSERT_NE(w.data_handle, 200);
    // After a fresh download, the views show the downloaded set itself.
    EXPECT_EQ(w.view_handle(), w.data_handle);

    const expected_view e = expected_from_library(w.data_handle);
    EXPECT_EQ(ui.vtot_edit->text(), QString::fromLatin1(seed1_volume));
    EXPECT_EQ(ui.timenar_edit->text(), QString::fromLatin1(seed1_hours));
    EXPECT_EQ(ui.serial2_edit->text(), QString::fromLatin1(seed1_serial));
    // Only the form dd.mm hh:mm:ss is checked, not the value.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(ui.dtime_edit->text())
                    .hasMatch())
        << ui.dtime_edit->text().toStdString();
    EXPECT_FALSE(ui.sreda_edit->text().isEmpty());
    EXPECT_TRUE(ui.zamerid_edit->isHidden());

    EXPECT_TRUE(ui.arcsel_combo->isEnabled());
    ASSERT_GT(e.archives_with_data, 0);
    EXPECT_EQ(ui.arcsel_combo->count(), e.archives_with_data);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(w.model().store().fetched(n), std::min(e.used[n - 1], 8201)) << "archive " << n;
    // A successful download switches to the table tab.
    EXPECT_EQ(ui.pagecontrol1->currentWidget(), ui.table_sheet);

    // Called directly instead of waiting for the timer, so the state field and buttons are
    // refreshed now.
    w.Timer1Timer();
    EXPECT_EQ(ui.state_obmen_edit->text(), ru(360));
    EXPECT_TRUE(ui.askbutton->isEnabled());
    EXPECT_FALSE(ui.break_button->isEnabled());
    EXPECT_TRUE(ui.state_obmen_edit->toolTip().isEmpty());
    // The streamed text reads messages[0] only when the expectation fails, that is when a message
    // exists.
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text.toStdString();

    // The parameters tab now allows the display selection.
    ui.pagecontrol1->setCurrentWidget(ui.pars_sheet);
    EXPECT_TRUE(ui.arc_otobr_box->isEnabled());
}

// One failure case: the simulator's arguments and a state number, with the state field showing
// ru(350 + state).
struct fault_case {
    const char *name;
    std::vector<std::string> sim_args;
    int state;
    // Gives each parameter its name in gtest output instead of a byte dump.
    friend void PrintTo(const fault_case &c, std::ostream *os) { *os << c.name; }
};

class DownloadFailure : public ShellTest, public ::testing::WithParamInterface<fault_case> {};

// A good download first, then a faulty one. The state field shows the fault with no message, the
// views keep the earlier data set, and the next good download releases both older sets.
TEST_P(DownloadFailure, ShowsItsStateAndKeepsThePreviousViews)
{
    // A good download first, so that there is something to keep.
    start_sim();
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    w.askbuttonClick();
    ASSERT_TRUE(w.loaded);
    // A snapshot of what the views show, used to check that the failed download leaves them as
    // they were.
    const QString volume = ui.vtot_edit->text();
    const QStringList names = [&] {
        QStringList l;
        for (int i = 0; i < ui.arcsel_combo->count(); ++i)
            l << ui.arcsel_combo->itemText(i);
        return l;
    }();
    const int rows = w.model().table().rows();
    const uint8_t shown = w.view_handle();

    // The simulator restarts with the fault; the window keeps its port settings.
    start_sim(GetParam().sim_args);
    w.askbuttonClick();
    EXPECT_FALSE(w.loaded);
    EXPECT_TRUE(w.saved);
    EXPECT_FALSE(w.busy);
    w.Timer1Timer();
    // For example, no_answer has state 2, so the field shows ru(352).
    EXPECT_EQ(ui.state_obmen_edit->text(), ru(350 + GetParam().state));
    EXPECT_TRUE(dialogs_.messages.empty()) << "the state field says why; no message";

    EXPECT_EQ(ui.vtot_edit->text(), volume);
    EXPECT_TRUE(ui.arcsel_combo->isEnabled());
    EXPECT_EQ(ui.arcsel_combo->count(), names.size());
    EXPECT_EQ(w.model().table().rows(), rows);
    // The views keep the older set, while data_handle now refers to the failed download's set.
    EXPECT_EQ(w.view_handle(), shown);
    EXPECT_NE(w.data_handle, shown);

    // The views still work on the data they show: choosing an archive
    // rebuilds them without a driver error.
    ui.arcsel_combo->setCurrentIndex(0);
    // Rebuilding from the kept set must raise no driver error and must give rows.
    w.arcsel_comboChange();
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text.toStdString();
    EXPECT_GT(w.model().table().rows(), 0);

    // The next good download releases both older data sets.
    start_sim();
    w.askbuttonClick();
    ASSERT_TRUE(w.loaded);
    // Handles 0 to 100 are checked: only the newest set still has a known type.
    for (uint8_t h = 0; h <= 100; ++h)
        EXPECT_EQ(t5_data_type(h) != T5_TYPE_UNKNOWN, h == w.data_handle) << "data set " << int(h);
}

// bad_sum and device_vanishes both end in state 9. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Faults, DownloadFailure,
                         ::testing::Values(fault_case {"no_answer", {"--fault", "no-answer"}, 2},
                                           fault_case {"no_memory", {"--fault", "connect41"}, 4},
                                           fault_case {"wrong_answer", {"--fault", "wrong-answer"}, 3},
                                           fault_case {"bad_sum", {"--fault", "bad-sum:7"}, 9},
                                           fault_case {"device_vanishes", {"--fault", "exit-at:40"}, 9}),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST_F(ShellTest, PortThatCannotBeOpenedShowsTheReason)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    t5_set_port_device(0, "/dev/tovra-no-such-port");
    w.askbuttonClick();
    EXPECT_FALSE(w.loaded);
    w.Timer1Timer();
    // The field shows ru(353), while the reason with the path goes to the tooltip and the status
    // bar.
    EXPECT_EQ(ui.state_obmen_edit->text(), ru(353));
    EXPECT_TRUE(ui.state_obmen_edit->toolTip().contains(QStringLiteral("/dev/tovra-no-such-port")))
        << ui.state_obmen_edit->toolTip().toStdString();
    EXPECT_EQ(w.statusBar()->currentMessage(), ui.state_obmen_edit->toolTip());

    // A later exchange that opens the port clears the reason.
    start_sim();
    // With the simulator running again the port opens, which must clear the tooltip and the status
    // bar.
    w.askbuttonClick();
    ASSERT_TRUE(w.loaded);
    EXPECT_TRUE(ui.state_obmen_edit->toolTip().isEmpty());
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());
}

TEST_F(ShellTest, BreakStopsTheDownloadAndASecondPressDoesNothing)
{
    // Installs the counter into the library table, so every download start passes through it.
    lib_.download_arc = &counting_download;
    // Reset because the global keeps the count from earlier tests.
    g_download_calls = 0;
    start_sim({"--pace"});  // 600 bit/s: the download would take minutes
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);

    bool acted = false;
    bool controls_locked = false;
    QTimer watcher;
    watcher.setInterval(20);
    // Acts once, on the first tick with state 7 and at least one item processed.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (acted || t5_svaz_state() != 7 || t5_processed() < 1)
            return;
        acted = true;
        // Refreshes the controls before their state is read.
        w.Timer1Timer();
        controls_locked = !ui.askbutton->isEnabled() && !ui.speed_combo->isEnabled() && !ui.port_combo->isEnabled() &&
                          ui.break_button->isEnabled();
        // The call count checks that this second press starts no second download.
        w.askbuttonClick();  // busy: returns at once
        w.break_buttonClick();
    });
    watcher.start();
    w.askbuttonClick();
    watcher.stop();

    ASSERT_TRUE(acted) << "the download never reached the memory blocks";
    EXPECT_TRUE(controls_locked);
    EXPECT_EQ(g_download_calls, 1);
    EXPECT_FALSE(w.loaded);
    EXPECT_FALSE(w.busy);
    EXPECT_FALSE(t5_comwork_ok());
    // A download that was broken off offers no archives.
    EXPECT_FALSE(ui.arcsel_combo->isEnabled());
    // The buttons return to idle only after a timer tick.
    w.Timer1Timer();
    EXPECT_TRUE(ui.askbutton->isEnabled());
    EXPECT_FALSE(ui.break_button->isEnabled());
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(ShellTest, DownloadThatCannotStartSaysDriverError)
{
    // T5_START_NO_SET makes the start fail before any job runs.
    lib_.download_arc = [](uint8_t, uint8_t *) -> int32_t { return T5_START_NO_SET; };
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    w.askbuttonClick();
    EXPECT_FALSE(w.busy);
    EXPECT_FALSE(w.loaded);
    // The handle stays at 200, so no data set was taken.
    EXPECT_EQ(w.data_handle, 200);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, ru(314));
    EXPECT_EQ(dialogs_.messages[0].caption, QStringLiteral("ERROR"));
}

// Each view tab, chosen with no data, falls back to the parameters tab with message ru(311); the
// settings tab is allowed.
TEST_F(ShellTest, ViewTabsAreRefusedWithoutData)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    for (QWidget *view : {ui.table_sheet, ui.text_sheet, ui.graph_sheet}) {
        dialogs_.messages.clear();
        // Going to load_page first makes each view a real page change, so the refusal runs every
        // time.
        ui.pagecontrol1->setCurrentWidget(ui.load_page);
        ui.pagecontrol1->setCurrentWidget(view);
        // A refused view falls back to the parameters tab, not to the page the user was on.
        EXPECT_EQ(ui.pagecontrol1->currentWidget(), ui.pars_sheet);
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].text, ru(311));
        EXPECT_TRUE(dialogs_.messages[0].caption.isEmpty());
        EXPECT_FALSE(ui.arc_otobr_box->isEnabled());
    }
    dialogs_.messages.clear();
    // The settings tab needs no data, so it is not refused.
    ui.pagecontrol1->setCurrentWidget(ui.nastr_sheet);
    EXPECT_EQ(ui.pagecontrol1->currentWidget(), ui.nastr_sheet);
    EXPECT_TRUE(dialogs_.messages.empty());
}

// The divisor the window hands to the library.
uint8_t g_port = 255;
// 0 until the first set_port call, which writes both globals.
uint16_t g_divisor = 0;
void recording_set_port(uint8_t port, uint16_t divisor)
{
    g_port = port;
    g_divisor = divisor;
}

TEST_F(ShellTest, TypedSpeedAndPortTexts)
{
    lib_.set_port = &recording_set_port;
    // T5_START_BUSY starts no job, so each press only hands the speed and port to the library.
    lib_.download_arc = [](uint8_t, uint8_t *) -> int32_t { return T5_START_BUSY; };
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    struct speed_case {
        const char *typed;
        int index;
        const char *shown;
        uint16_t divisor;
    };
    // Each divisor is 115200 divided by the speed shown: 57600 gives 2, 9600 gives 12 and 600
    // gives 192. Texts that match no item exactly keep the previous choice: 1234 keeps 9600, while
    // 38400 and " 600" with a leading space keep 19200.
    const speed_case speeds[] = {
        {"57600", 7, "57600", 2}, {"9600", 4, "9600", 12}, {"1234", 4, "9600", 12}, {"600", 0, "600", 192},
        {"19200", 5, "19200", 6}, {"38400", 5, "19200", 6}, {" 600", 5, "19200", 6},
    };
    for (const speed_case &c : speeds) {
        SCOPED_TRACE(c.typed);
        ui.speed_combo->setEditText(QString::fromLatin1(c.typed));
        w.speed_comboChange();
        EXPECT_EQ(w.speed_index, c.index);
        EXPECT_EQ(ui.speed_combo->currentText(), QString::fromLatin1(c.shown));
        dialogs_.messages.clear();
        w.askbuttonClick();  // the speed reaches the library with the job
        EXPECT_EQ(g_divisor, c.divisor);
    }
    struct port_case {
        const char *typed;
        int index;
    };
    // Matching is exact and case-sensitive, so "com1" and "COM3" keep COM2. g_port follows each
    // change without a button press.
    const port_case ports[] = {{"COM2", 1}, {"com1", 1}, {"COM3", 1}, {"COM1", 0}};
    for (const port_case &c : ports) {
        SCOPED_TRACE(c.typed);
        ui.port_combo->setEditText(QString::fromLatin1(c.typed));
        w.port_comboChange();
        EXPECT_EQ(w.port_index, c.index);
        EXPECT_EQ(g_port, c.index);
        EXPECT_EQ(ui.port_combo->currentText(), c.index == 0 ? QStringLiteral("COM1") : QStringLiteral("COM2"));
    }
}

TEST_F(ShellTest, FileNamedOnTheCommandLineIsOpened)
{
    const std::string file = dir_.file("meter.st5");
    {
        testsupport::sim_process dumping({"--dump", file});
        ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) > 0; }));
    }
    // /f: marks the file argument.
    ASSERT_TRUE(start({QStringLiteral("/f:") + QString::fromStdString(file)}));
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    EXPECT_TRUE(w.loaded);
    // A file opened from disk counts as saved.
    EXPECT_TRUE(w.saved);
    EXPECT_EQ(w.current_file.toStdString(), file);
    EXPECT_TRUE(w.windowTitle().startsWith(ru(100) + QStringLiteral(":   ")));
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("meter.st5")));
    EXPECT_TRUE(ui.arcsel_combo->isEnabled());
    // The dump comes from the simulator's default seed, so the seed 1 values apply.
    EXPECT_EQ(ui.vtot_edit->text(), QString::fromLatin1(seed1_volume));
    EXPECT_EQ(ui.timenar_edit->text(), QString::fromLatin1(seed1_hours));
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(ShellTest, UnreadableFileOnTheCommandLineIsReportedByTheLibrary)
{
    const std::string file = dir_.file("broken.st5");
    write_file(file, "not an archive");
    // The argument has an x before /f:, yet the file is still tried, as the library's message
    // below shows.
    ASSERT_TRUE(start({QStringLiteral("x/f:") + QString::fromStdString(file)}));
    t5::shell::Tmainform &w = window();
    EXPECT_FALSE(w.loaded);
    EXPECT_TRUE(w.current_file.isEmpty());
    EXPECT_EQ(w.windowTitle(), ru(100));
    ASSERT_EQ(dialogs_.messages.size(), 1u) << "the library's own message, through the dialog service";
    EXPECT_EQ(dialogs_.messages[0].kind, dialog_service::icon::error);
    EXPECT_FALSE(dialogs_.messages[0].text.isEmpty());
    EXPECT_EQ(w.data_handle, 200);
    for (uint8_t h = 0; h <= 100; ++h)
        EXPECT_EQ(t5_data_type(h), T5_TYPE_UNKNOWN) << "the failed load's data set was released";
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// Record reads that fail their check at record 5 of archive 2, and record
// counts that the library refuses for archive 2.
bool g_refuse_count = false;
// Reads the record for real, then marks record 5 of archive 2 as failing its check; the return
// value is passed on unchanged.
bool failing_getarcrec(uint8_t handle, int32_t index, uint8_t *buffer, int32_t size, uint8_t arcnum, bool *ok)
{
    const bool r = t5statd2_getarcrec(handle, index, buffer, size, arcnum, ok);
    if (arcnum == 2 && index == 5)
        *ok = false;
    return r;
}
// Refuses only while g_refuse_count is set, so the test can turn the refusal off once the download
// is done.
bool refusing_getusedrecs(uint8_t handle, int32_t *count, uint8_t arcnum)
{
    if (g_refuse_count && arcnum == 2)
        return false;
    return t5statd2_getusedrecs(handle, count, arcnum);
}

TEST_F(ShellTest, RecordChecksumErrorStopsThatArchiveAndRefusesTheViews)
{
    lib_.getarcrec = &failing_getarcrec;
    // With 20 records, archive 2 reaches record 5.
    start_sim({"--records", "20"});
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    w.askbuttonClick();
    EXPECT_TRUE(w.loaded);
    EXPECT_TRUE(w.data_error);
    ASSERT_GE(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, ru(313));
    EXPECT_EQ(dialogs_.messages[0].caption, QStringLiteral("ERROR !"));
    // Records 0 to 4 are fetched, and the fetch of archive 2 stops at index 5.
    EXPECT_EQ(w.model().store().fetched(2), 5) << "records after the faulty one stay unfetched";
    int32_t used3 = 0;
    ASSERT_TRUE(t5statd2_getusedrecs(w.data_handle, &used3, 3));
    // The error in archive 2 does not stop archive 3, which is fetched in full.
    EXPECT_EQ(w.model().store().fetched(3), used3) << "archive 3 is still fetched";

    // The views are refused while the error stands.
    EXPECT_EQ(ui.pagecontrol1->currentWidget(), ui.pars_sheet);
    // The refused switch to the table adds ru(311) as the last message, after the checksum
    // message.
    EXPECT_EQ(dialogs_.messages.back().text, ru(311));
    EXPECT_FALSE(ui.arc_otobr_box->isEnabled());
}

TEST_F(ShellTest, RefusedRecordCountEndsTheFetch)
{
    lib_.getusedrecs = &refusing_getusedrecs;
    g_refuse_count = true;
    start_sim({"--records", "20"});
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    w.askbuttonClick();
    // Turned off right after the download, so no later library call is refused.
    g_refuse_count = false;
    ASSERT_GE(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, ru(317));
    EXPECT_EQ(dialogs_.messages[0].caption, QStringLiteral("ERROR"));
    EXPECT_GT(w.model().store().fetched(1), 0);
    // The refusal for archive 2 ends the whole fetch, so archive 3 gets nothing either.
    EXPECT_EQ(w.model().store().fetched(2), 0);
    EXPECT_EQ(w.model().store().fetched(3), 0) << "later archives stay unfetched";
}

}  // namespace
}  // namespace shelltest
