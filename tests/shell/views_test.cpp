// The table, text and graph tabs of the window: what they show after a
// download or a file load, the display modes, the range and the interval
// choice, the read-out under the mouse, the text view file, the language,
// and the views kept closed after damaged records.
#include <algorithm>
#include <cmath>
#include <tuple>

#include <iconv.h>

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>

#include "graph_paint.h"
#include "graph_view.h"
#include "shell_fixture.h"
#include "table_view.h"
#include "text_view.h"

namespace shelltest {
namespace {

using t5::shell::Tmainform;

// Reads the model's cell grid rather than the table widget, so it serves as the reference the
// widget is compared against.
QString cell_of(Tmainform &w, int row, int column)
{
    // Row 0 is the grid's header row.
    return QString::fromStdString(w.model().table().cell(row, column));
}

// The text tab's lines, split on LF only.
QStringList view_lines(Tmainform &w) { return main_controls(w).text_view->RichEd->toPlainText().split(QLatin1Char('\n')); }

// Splits command output into lines. The final newline would leave an empty last item, which is
// dropped, so "a\nb\n" gives [a, b], the same form as the view.
QStringList command_lines(const std::string &out)
{
    QStringList l = QString::fromStdString(out).split(QLatin1Char('\n'));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// Converts Windows-1251 bytes to UTF-8 with iconv. An empty string comes back when the converter
// cannot be opened.
std::string cp1251_to_utf8(const std::string &in)
{
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // Each CP1251 byte becomes at most three UTF-8 bytes, so size * 3 always fits. The extra 4
    // keeps an empty input from getting a zero-size buffer.
    std::string out(in.size() * 3 + 4, '\0');
    char *src = const_cast<char *>(in.data());
    size_t src_left = in.size();
    char *dst = out.data();
    size_t dst_left = out.size();
    // The result of iconv is not examined: if conversion stops early, whatever was converted up to
    // that point is returned.
    iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    // dst_left is the unused space, so this trims the string to the bytes actually written.
    out.resize(out.size() - dst_left);
    return out;
}

// Day, month, hour and minute of a row's "D.MM" and "H:MM" cells; they order
// records within one year.
using moment = std::tuple<int, int, int, int>;  // month, day, hour, minute
// Month comes first, so tuples compare as moments within a year. "2.08" and "12:30" give {8, 2,
// 12, 30}, which is before {8, 3, 0, 0}. A missing part reads as 0.
moment moment_of(const QString &date, const QString &time)
{
    const QStringList d = date.split(QLatin1Char('.')), t = time.split(QLatin1Char(':'));
    return {d.value(1).toInt(), d.value(0).toInt(), t.value(0).toInt(), t.value(1).toInt()};
}

// Checks the mode's radio button, then calls the handler that a click would run.
void click_mode(Tmainform &w, int item)
{
    const main_controls ui(w);
    ui.arc_selogr_items[static_cast<size_t>(item)]->setChecked(true);
    ui.display_view->arc_selogr_grClick();
}

// Sets the combo index, then calls the change handler: the two steps of a user's choice.
void choose_archive(Tmainform &w, int item)
{
    const main_controls ui(w);
    ui.arcsel_combo->setCurrentIndex(item);
    w.arcsel_comboChange();
}

// A mouse move at (x, 10) with no button held. sendEvent delivers it at once, so the read-out can
// be checked right after.
void move_mouse(QWidget *target, int x)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(x, 10), target->mapToGlobal(QPointF(x, 10)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

// Columns of the table: the field captions in table order.
int column_titled(Tmainform &w, int32_t caption)
{
    // Returns the first column whose title in grid row 0 equals the given text, or -1 if none
    // does.
    for (int c = 0; c < w.model().table().columns(); ++c)
        if (cell_of(w, 0, c) == ru(caption))
            return c;
    return -1;
}

class ViewsTest : public ShellTest {
protected:
    // A simulated meter's memory as an archive file, opened in the window.
    // Its last archive (ten-minute records, date and time, steam) is shown.
    Tmainform &open_meter_file(const std::vector<std::string> &sim_args = {"--seed", "1"})
    {
        file_ = dir_.file("meter.st5");
        std::vector<std::string> args = sim_args;
        args.insert(args.end(), {"--dump", file_});
        { testsupport::sim_process dump(args); }
        // EXPECT is used rather than ASSERT because ASSERT cannot be used in a function that
        // returns a value. The simulator object from the braces above is already out of scope
        // here.
        EXPECT_TRUE(start());
        Tmainform &w = window();
        EXPECT_TRUE(w.open_by_name(QString::fromStdString(file_)));
        return w;
    }
    // The archive file's path, kept for the command-line runs that must read the same file.
    std::string file_;
};

// ---- table ----

TEST_F(ViewsTest, TableShowsTheModelsCellsForEveryArchive)
{
    start_sim();
    ASSERT_TRUE(start());
    Tmainform &w = window();
    const main_controls ui(w);
    // A download from the simulator; afterwards the table tab must be the current one.
    w.askbuttonClick();
    ASSERT_TRUE(w.loaded);
    ASSERT_EQ(ui.pagecontrol1->currentWidget(), ui.table_sheet);
    ASSERT_GE(ui.arcsel_combo->count(), 2);

    for (int item = 0; item < ui.arcsel_combo->count(); ++item) {
        SCOPED_TRACE(ui.arcsel_combo->itemText(item).toStdString());
        choose_archive(w, item);
        const QAbstractItemModel *m = ui.table_view->StringGrid1->model();
        const t5::archive::cell_grid &g = w.model().table();
        // The model holds one row fewer than the grid, because grid row 0 becomes the header.
        ASSERT_EQ(m->rowCount(), g.rows() - 1);
        ASSERT_EQ(m->columnCount(), g.columns());
        ASSERT_EQ(m->rowCount(), w.model().record_count()) << "the whole archive, one row per record";
        for (int c = 0; c < g.columns(); ++c) {
            EXPECT_EQ(m->headerData(c, Qt::Horizontal).toString(), cell_of(w, 0, c));
            for (int r = 0; r < m->rowCount(); ++r)
                ASSERT_EQ(m->data(m->index(r, c)).toString(), cell_of(w, r + 1, c)) << r << "," << c;
        }
        // Notes last, and no measurement number column.
        EXPECT_EQ(m->headerData(g.columns() - 1, Qt::Horizontal).toString(), ru(724));
        EXPECT_EQ(column_titled(w, 860), -1);
    }

    // Every column at (grid width - 30) div columns, following the grid's
    // width: the seed-1 meter's archives have 6, 5 and 7 columns.
    struct width_case {
        int item, columns, grid_width, column_width;
    };
    const width_case widths[] = {
        {0, 6, 563, 88}, {1, 5, 563, 106}, {2, 7, 563, 76},  // 533 / 6 = 88.8, / 5 = 106.6, / 7 = 76.1
        {2, 7, 250, 31},                                     // 220 / 7 = 31.4
    };
    for (const width_case &c : widths) {
        SCOPED_TRACE(std::to_string(c.item) + " at " + std::to_string(c.grid_width));
        choose_archive(w, c.item);
        ASSERT_EQ(w.model().table().columns(), c.columns);
        // Only the width changes. The grid must take exactly this width for the division to apply.
        ui.table_view->resize(c.grid_width, ui.table_view->height());
        ASSERT_EQ(ui.table_view->StringGrid1->width(), c.grid_width);
        for (int col = 0; col < c.columns; ++col)
            EXPECT_EQ(ui.table_view->StringGrid1->horizontalHeader()->sectionSize(col), c.column_width) << col;
    }

    int32_t serial = -1;
    bool ok = false;
    // The serial is read from the library through the data handle; both the call and its ok flag
    // must succeed.
    ASSERT_TRUE(t5statd2_getarc_serial(w.data_handle, &serial, &ok) && ok);
    EXPECT_EQ(ui.serial_label->text(), ru(156) + QString::number(serial));
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(ViewsTest, ColumnsFollowTheFieldsTheRecordsHold)
{
    // The short-period archive of a steam meter: flow, steam flow, date,
    // time, temperature, abnormal value; the daily one has no flow.
    Tmainform &w = open_meter_file();
    const main_controls ui(w);
    struct columns_case {
        int archive;
        std::vector<int32_t> captions;
    };
    // Archives by number, each with its expected titles in order. A column appears only when the
    // archive's records hold that field.
    const columns_case cases[] = {
        {3, {900, 901, 904, 905, 908, 725, 724}},
        {2, {902, 904, 905, 725, 724}},
        {1, {900, 902, 904, 905, 725, 724}},
    };
    for (const columns_case &c : cases) {
        SCOPED_TRACE(c.archive);
        // The item is found by its text: text 715 followed by the archive number at its start.
        for (int item = 0; item < ui.arcsel_combo->count(); ++item)
            if (ui.arcsel_combo->itemText(item).startsWith(ru(715) + QString::number(c.archive)))
                choose_archive(w, item);
        // Confirms that an item matched; without a match the previous archive would still be
        // shown.
        ASSERT_EQ(w.model().shown_archive(), c.archive);
        QStringList titles, expected;
        for (int col = 0; col < ui.table_view->StringGrid1->model()->columnCount(); ++col)
            titles << ui.table_view->StringGrid1->model()->headerData(col, Qt::Horizontal).toString();
        for (int32_t id : c.captions)
            expected << ru(id);
        EXPECT_EQ(titles, expected);
    }
}

// ---- text ----

struct text_case {
    const char *name;
    // english switches both the window and the command to English. mode 0 is the whole archive, 1
    // a time range, 2 one interval. cli holds the matching command-line options.
    bool english;
    int archive;  // 0: the one shown after the load (the last)
    int mode;
    std::vector<std::string> cli;
    // Lets GoogleTest print a case by its name.
    friend void PrintTo(const text_case &c, std::ostream *os) { *os << c.name; }
};

class TextMatchesShow : public ViewsTest, public ::testing::WithParamInterface<text_case> {};

TEST_P(TextMatchesShow, LineForLine)
{
    const text_case &c = GetParam();
    Tmainform &w = open_meter_file();
    const main_controls ui(w);
    if (c.english)
        ui.englang_item->trigger();
    if (c.archive)
        choose_archive(w, c.archive - 1);  // with seed 1 every archive holds data
    if (c.mode == 1) {
        click_mode(w, 1);
        // Range from 1 August 3:00 to 1 August 5:00. Month index 7 is month 8, so this is the same
        // range the command gets as "1.08 3:00" to "1.08 5:00".
        ui.startdiap_chislo_edit->setValue(1);
        ui.startdiap_month_combo->setCurrentIndex(7);
        ui.startdiap_time->setTime(QTime(3, 0));
        ui.enddiap_chislo_edit->setValue(1);
        ui.enddiap_month_combo->setCurrentIndex(7);
        ui.enddiap_time->setTime(QTime(5, 0));
        ui.display_view->timediap_applyClick();
    } else if (c.mode == 2) {
        click_mode(w, 2);
        ASSERT_GE(ui.arc_noshut_list->count(), 2);
        // Row 1 is the second interval, the command's --interval 2.
        ui.arc_noshut_list->setCurrentRow(1);
        ui.display_view->arc_noshut_listClick();
    }

    // The command-line show of the same file must print the text tab line for line.
    std::vector<std::string> argv = {TOVRA_CLI_PATH, "--lang", c.english ? "en" : "ru", "show", file_};
    argv.insert(argv.end(), c.cli.begin(), c.cli.end());
    std::string out, err;
    ASSERT_EQ(testsupport::run_command(argv, &out, &err), 0) << err;
    const QStringList expected = command_lines(out);
    const QStringList shown = view_lines(w);
    // More than ten lines, so a match is not the trivial case of two near-empty texts.
    ASSERT_GT(expected.size(), 10);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(shown.first(), c.english ? en(318) : ru(318));
    // The streamed message is evaluated only when the check fails, that is when messages is not
    // empty, so messages[0] exists at that point.
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text.toStdString();
}

// Each test takes its name from the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextMatchesShow,
    ::testing::Values(text_case {"whole_ru", false, 0, 0, {}},
                      text_case {"whole_en_first_archive", true, 1, 0, {"--archive", "1"}},
                      text_case {"range_ru", false, 0, 1, {"--range", "1.08 3:00", "1.08 5:00"}},
                      text_case {"interval_en", true, 1, 2, {"--archive", "1", "--interval", "2"}}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(ViewsTest, TextViewIsShownWhereverItsFileCanBeWritten)
{
    Tmainform &w = open_meter_file();
    const main_controls ui(w);
    // The view's file sits in the archive folder, which by default is Documents under the test
    // home.
    const std::string path = home_ + "/Documents/_arctms_.tx_";
    ASSERT_EQ(w.archive_folder.toStdString(), home_ + "/Documents");
    const std::string bytes = read_text(path);
    ASSERT_FALSE(bytes.empty());
    QString decoded = QString::fromStdString(cp1251_to_utf8(bytes));
    // The file ends in CR LF. Once that is removed, splitting on CR LF must give the view's lines.
    ASSERT_TRUE(decoded.endsWith(QStringLiteral("\r\n")));
    decoded.chop(2);
    EXPECT_EQ(decoded.split(QStringLiteral("\r\n")), view_lines(w)) << "Windows-1251, CR LF";

    // Without a usable archive folder the file goes to the cache folder;
    // without that either the view still shows. Never a question.
    write_file(dir_.file("a_file"), "x");
    // With XDG_CACHE_HOME unset, the cache folder is .cache under home.
    const std::string cache = home_ + "/.cache/tovra/_arctms_.tx_";
    struct folder_case {
        const char *name;
        std::string folder;
        const char *cache_home;  // XDG_CACHE_HOME; null: unset
        bool cached;
    };
    // Each case gives the archive folder to set, the XDG_CACHE_HOME value, and whether the file
    // must land in the cache. The regular file a_file serves both as a bad archive folder and as a
    // cache home that cannot hold a folder.
    const folder_case cases[] = {
        {"missing", dir_.file("no/such/folder"), nullptr, true},
        {"a_file", dir_.file("a_file"), nullptr, true},
        {"none", "", nullptr, true},
        {"no_cache_either", "", "a_file", false},
    };
    for (const folder_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cache is removed each time, so the file's presence shows what this case saved.
        std::filesystem::remove_all(home_ + "/.cache");
        if (c.cache_home)
            ::setenv("XDG_CACHE_HOME", dir_.file(c.cache_home).c_str(), 1);
        // Mode 0 comes first, so the move to mode 1 changes the text and forces a rebuild, which
        // writes the file again.
        click_mode(w, 0);
        ASSERT_TRUE(ui.text_view->RichEd->toPlainText().contains(ru(319)));
        dialogs_.messages.clear();
        w.archive_folder = QString::fromStdString(c.folder);
        click_mode(w, 1);  // a rebuild whose text names the time range
        // No dialog appears, whichever folder fails.
        EXPECT_TRUE(dialogs_.messages.empty());
        EXPECT_TRUE(ui.text_view->RichEd->toPlainText().contains(ru(320)));
        EXPECT_EQ(std::filesystem::exists(cache), c.cached);
        if (c.cached) {
            // The cached copy has the same format: Windows-1251 with CR LF line ends, including a
            // final CR LF.
            QString cached = QString::fromStdString(cp1251_to_utf8(read_text(cache)));
            cached.chop(2);
            EXPECT_EQ(cached.split(QStringLiteral("\r\n")), view_lines(w));
        }
        ::unsetenv("XDG_CACHE_HOME");
        // The environment and the folder are put back, so the next case starts from the default.
        w.archive_folder = QString::fromStdString(home_ + "/Documents");
    }
    // Nothing was created inside the regular file.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("a_file") + "/_arctms_.tx_"));
}

// ---- display modes, range, intervals ----

TEST_F(ViewsTest, DisplayModesShowTheirControlsAndHeader)
{
    Tmainform &w = open_meter_file();
    const main_controls ui(w);
    struct mode_case {
        int item;
        bool timed, nshut;
        int32_t header;
    };
    // Each mode item comes with whether the range group and the interval group show, and with the
    // text id expected at index 4 of the view's lines.
    const mode_case cases[] = {{1, true, false, 320}, {2, false, true, 321}, {0, false, false, 319}};
    for (const mode_case &c : cases) {
        SCOPED_TRACE(c.item);
        click_mode(w, c.item);
        // isVisibleTo is relative to the box, so the answer does not depend on which tab is on
        // screen.
        EXPECT_EQ(ui.arc_timed_sel_gr->isVisibleTo(ui.arc_otobr_box), c.timed);
        EXPECT_EQ(ui.arc_nshut_sel_gr->isVisibleTo(ui.arc_otobr_box), c.nshut);
        EXPECT_EQ(view_lines(w).value(4), ru(c.header));
    }
    // The range controls show what the records hold: date and time.
    EXPECT_TRUE(ui.startdiap_month_combo->isVisibleTo(ui.arc_timed_sel_gr));
    EXPECT_TRUE(ui.enddiap_time->isVisibleTo(ui.arc_timed_sel_gr));
}

TEST_F(ViewsTest, RangeApplyKeepsTheRecordsInTheRange)
{
    Tmainform &w = open_meter_file();
    const main_controls ui(w);
    // Every record of the whole archive with its moment.
    const int dcol = column_titled(w, 904), tcol = column_titled(w, 905);
    ASSERT_GE(dcol, 0);
    ASSERT_GE(tcol, 0);
    std::vector<moment> all;
    std::vector<QStringList> rows;
    // Starts at row 1, past the titles. rows keeps the cell text so the widget can be compared
    // against it later.
    for (int r = 1; r < w.model().table().rows(); ++r) {
        all.push_back(moment_of(cell_of(w, r, dcol), cell_of(w, r, tcol)));
        rows.push_back({cell_of(w, r, dcol), cell_of(w, r, tcol)});
    }
    ASSERT_GT(all.size(), 100u);

    // Switching to the time range shows every record and fills the range
    // controls from the first and the last record.
    w.show_tab(ui.pars_sheet);
    // The mode box must be usable while the parameters tab is shown.
    ASSERT_TRUE(ui.arc_otobr_box->isEnabled());
    click_mode(w, 1);
    // Range mode starts with every record kept: the grid's rows are the records plus the title
    // row.
    EXPECT_EQ(w.model().table().rows(), static_cast<int>(all.size()) + 1);
    // Apply stays disabled until a range control changes.
    EXPECT_FALSE(ui.timediap_apply->isEnabled());
    const auto [m0, d0, h0, min0] = all.front();
    const auto [m1, d1, h1, min1] = all.back();
    EXPECT_EQ(ui.startdiap_chislo_edit->value(), d0);
    // The month combo's index is the month minus 1.
    EXPECT_EQ(ui.startdiap_month_combo->currentIndex(), m0 - 1);
    EXPECT_EQ(ui.startdiap_time->time(), QTime(h0, min0));
    EXPECT_EQ(ui.enddiap_chislo_edit->value(), d1);
    EXPECT_EQ(ui.enddiap_month_combo->currentIndex(), m1 - 1);
    EXPECT_EQ(ui.enddiap_time->time(), QTime(h1, min1));

    struct range_case {
        const char *name;
        moment start, end;
    };
    // from_a_record_exactly takes two records' own moments, so both bounds must be kept.
    // over_the_turn_of_the_year wraps. nothing_in_it is a March day outside the data.
    const range_case cases[] = {
        {"one_afternoon", {8, 2, 12, 0}, {8, 2, 18, 30}},
        {"from_a_record_exactly", all[5], all[40]},
        {"over_the_turn_of_the_year", {8, 4, 22, 0}, {8, 1, 6, 0}},  // end before start
        {"nothing_in_it", {3, 1, 0, 0}, {3, 2, 0, 0}},
    };
    for (const range_case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [sm, sd, sh, smin] = c.start;
        const auto [em, ed, eh, emin] = c.end;
        ui.startdiap_month_combo->setCurrentIndex(sm - 1);
        ui.startdiap_chislo_edit->setValue(sd);
        ui.startdiap_time->setTime(QTime(sh, smin));
        ui.enddiap_month_combo->setCurrentIndex(em - 1);
        ui.enddiap_chislo_edit->setValue(ed);
        ui.enddiap_time->setTime(QTime(eh, emin));
        EXPECT_TRUE(ui.timediap_apply->isEnabled()) << "a changed control enables the apply button";
        ui.display_view->timediap_applyClick();
        EXPECT_FALSE(ui.timediap_apply->isEnabled());

        std::vector<size_t> kept;
        for (size_t k = 0; k < all.size(); ++k) {
            // The range is inclusive at both ends; when the end lies before the start, it wraps
            // past the year's end. For start {8, 4, 22, 0} and end {8, 1, 6, 0}, a record at {8,
            // 3, 10, 0} is neither after the start nor before the end, so it is dropped; one at
            // {8, 5, 0, 0} is kept.
            const bool in = c.end >= c.start ? c.start <= all[k] && all[k] <= c.end : all[k] >= c.start || all[k] <= c.end;
            if (in)
                kept.push_back(k);
        }
        const QAbstractItemModel *m = ui.table_view->StringGrid1->model();
        // An empty result still shows one blank row. The selection is first 1, last 0, ending
        // before it begins, and the graph's read-out is text 718.
        if (kept.empty()) {
            EXPECT_EQ(m->rowCount(), 1) << "one empty row";
            EXPECT_TRUE(m->data(m->index(0, 0)).toString().isEmpty());
            EXPECT_EQ(w.model().selection().first, 1);
            EXPECT_EQ(w.model().selection().last, 0);
            EXPECT_TRUE(ui.graph_view->geometry().readout(10) == ru(718).toStdString());
            continue;
        }
        ASSERT_EQ(m->rowCount(), static_cast<int>(kept.size()));
        for (size_t i = 0; i < kept.size(); ++i) {
            ASSERT_EQ(m->data(m->index(static_cast<int>(i), dcol)).toString(), rows[kept[i]][0]) << i;
            ASSERT_EQ(m->data(m->index(static_cast<int>(i), tcol)).toString(), rows[kept[i]][1]) << i;
        }
        // Selection indices are record numbers in the whole archive. For a wrapping range only
        // first is compared.
        EXPECT_EQ(w.model().selection().first, static_cast<int>(kept.front()));
        if (c.end >= c.start) {
            EXPECT_EQ(w.model().selection().last, static_cast<int>(kept.back()));
        }
    }
}

TEST_F(ViewsTest, IntervalChoiceKeepsOneIntervalWithoutShutdown)
{
    Tmainform &w = open_meter_file();
    const main_controls ui(w);
    choose_archive(w, 0);  // the hourly archive has several power-ons
    ASSERT_EQ(w.model().shown_archive(), 1);
    const int dcol = column_titled(w, 904), tcol = column_titled(w, 905), ncol = column_titled(w, 724);
    std::vector<int> starts;
    std::vector<QString> dates, times;
    for (int r = 1; r < w.model().table().rows(); ++r) {
        // A power-on starts an interval; so does the first record unless it
        // tells of a power-off or of the sensors.
        const QString notes = cell_of(w, r, ncol);
        // At the first record, notes starting with text 507, 508 or 509 mean no interval starts
        // there. Notes starting with text 505 start one at any record.
        const bool first_starts = r == 1 && !notes.startsWith(ru(507)) && !notes.startsWith(ru(508)) &&
                                  !notes.startsWith(ru(509));
        if (notes.startsWith(ru(505)) || first_starts)
            starts.push_back(r - 1);
        dates.push_back(cell_of(w, r, dcol));
        times.push_back(cell_of(w, r, tcol));
    }
    // At least three intervals, so that the second and the last are different choices.
    ASSERT_GE(starts.size(), 3u);

    click_mode(w, 2);
    // The list has one entry per start found above.
    ASSERT_EQ(ui.arc_noshut_list->count(), static_cast<int>(starts.size()));
    EXPECT_EQ(ui.arc_noshut_list->currentRow(), 0) << "the first interval is chosen at once";
    for (size_t i = 0; i < starts.size(); ++i) {
        const int s = starts[i];
        // An interval ends just before the next start, and the last one ends at the final record.
        // Starts {0, 12, 40} over 60 records give 0–11, 12–39 and 40–59.
        const int e = i + 1 < starts.size() ? starts[i + 1] - 1 : static_cast<int>(dates.size()) - 1;
        // The second arg fills %2 to %6 in order: start date and time, text 143, end date and
        // time.
        const QString entry = QStringLiteral("№ %1: %2, %3 %4 %5, %6")
                                  .arg(i + 1)
                                  .arg(dates[s], times[s], ru(143), dates[e], times[e]);
        EXPECT_EQ(ui.arc_noshut_list->item(static_cast<int>(i))->text(), entry);
    }

    // The second interval and the last one.
    for (int choice : {1, static_cast<int>(starts.size()) - 1}) {
        SCOPED_TRACE(choice);
        ui.arc_noshut_list->setCurrentRow(choice);
        ui.display_view->arc_noshut_listClick();
        EXPECT_EQ(ui.arc_noshut_list->currentRow(), choice);
        const int s = starts[static_cast<size_t>(choice)];
        const int e = static_cast<size_t>(choice) + 1 < starts.size() ? starts[static_cast<size_t>(choice) + 1] - 1
                                                                        : static_cast<int>(dates.size()) - 1;
        const QAbstractItemModel *m = ui.table_view->StringGrid1->model();
        ASSERT_EQ(m->rowCount(), e - s + 1);
        EXPECT_TRUE(m->data(m->index(0, ncol)).toString().startsWith(ru(505))) << "the first interval is not chosen here";
        for (int r = 0; r < m->rowCount(); ++r) {
            ASSERT_EQ(m->data(m->index(r, dcol)).toString(), dates[static_cast<size_t>(s + r)]);
            ASSERT_EQ(m->data(m->index(r, tcol)).toString(), times[static_cast<size_t>(s + r)]);
        }
        // The selection spans the interval's first and last record numbers.
        EXPECT_EQ(w.model().selection().first, s);
        EXPECT_EQ(w.model().selection().last, e);
        // The view's line at index 5 names the chosen interval: text 322 followed by the list
        // entry.
        EXPECT_EQ(view_lines(w).value(5), ru(322) + ui.arc_noshut_list->item(choice)->text());
    }
}

// ---- graph ----

int blue_pixels_checked(const QImage &img, const t5::archive::graph_view &g, bool &all_right)
{
    // Samples the middle of each flat step that is at least 6 pixels wide and inside the image.
    // The colour must be blue for selected records and black for the others. Returns the number of
    // steps sampled; all_right turns false at any mismatch.
    int checked = 0;
    all_right = true;
    for (const t5::archive::graph_segment &s : g.segments()) {
        if (s.y1 != s.y2 || s.x2 - s.x1 < 6 || s.x2 >= img.width())
            continue;
        // A step at the very bottom is sampled two pixels above the edge, inside the image.
        const int y = std::min(s.y1, img.height() - 2);
        const QColor want = s.selected ? QColor(0, 0, 255) : QColor(0, 0, 0);
        if (img.pixelColor((s.x1 + s.x2) / 2, y) != want)
            all_right = false;
        ++checked;
    }
    return checked;
}

TEST_F(ViewsTest, GraphDrawsTheStepsOfTheChosenParameter)
{
    Tmainform &w = open_meter_file();
    const main_controls ui(w);
    w.show_tab(ui.graph_sheet);
    QCoreApplication::processEvents();
    t5::shell::graph_panel &gp = *ui.graph_view;
    const t5::archive::graph_view &g = gp.geometry();
    // Defaults after opening: three parameters with the first one shown, scale 100 and mark index
    // 1.
    ASSERT_FALSE(g.nothing_to_draw());
    EXPECT_EQ(gp.grpar_sel->count(), 3) << "volume flow, steam mass flow and temperature";
    EXPECT_EQ(gp.grpar_sel->currentText(), ru(900));
    EXPECT_EQ(gp.grmash_spin->value(), 100);
    EXPECT_EQ(gp.zas_t_combo->currentIndex(), 1);

    // Two per cent of the ring makes steps wide enough to look at.
    gp.grmash_spin->setValue(2);
    // The image is read after the scale change and must match the geometry's size.
    const QImage before = gp.graph_im->image();
    ASSERT_EQ(before.size(), gp.graph_im->size()) << "the image fills its place";
    EXPECT_EQ(before.size(), QSize(g.width(), g.height()));
    EXPECT_GT(g.width(), 300);
    EXPECT_GT(g.height(), 150);
    bool right = false;
    EXPECT_GE(blue_pixels_checked(before, g, right), 8);
    EXPECT_TRUE(right) << "each record's step is blue at its value";
    // Each time mark is black five pixels above the bottom.
    for (int32_t x : g.time_marks())
        EXPECT_EQ(before.pixelColor(x, g.height() - 5), QColor(Qt::black)) << x;
    EXPECT_EQ(gp.value_labels[10]->text().toStdString(), g.scale_labels()[10]);
    // The label ends 5 pixels left of the image. right() is one less than the label's edge, hence
    // the + 1.
    EXPECT_NEAR(gp.value_labels[10]->geometry().right() + 1 + 5, gp.graph_im->x(), 1) << "right-aligned";

    // Another parameter moves the line.
    std::vector<t5::archive::graph_segment> old = g.segments();
    // old was copied before this change, because g refers to the panel's live geometry.
    gp.grpar_sel->setCurrentIndex(2);
    gp.grpar_selChange();
    EXPECT_EQ(gp.grpar_sel->currentText(), ru(908));
    EXPECT_EQ(g.parameter(), t5::archive::f_steam_temperature);
    const QImage after = gp.graph_im->image();
    EXPECT_NE(after, before);
    EXPECT_GE(blue_pixels_checked(after, g, right), 8);
    EXPECT_TRUE(right);
    int moved_away = 0;
    // Middle points of the old flat steps that are now white show that the old line was erased.
    for (const t5::archive::graph_segment &s : old)
        if (s.y1 == s.y2 && s.x2 - s.x1 >= 6 && after.pixelColor((s.x1 + s.x2) / 2, s.y1) == QColor(Qt::white))
            ++moved_away;
    EXPECT_GT(moved_away, 0) << "where the flow was drawn the field is white again";
    EXPECT_TRUE(gp.value_labels[5]->text().endsWith(QStringLiteral(" °C")));

    // Minute marks: one every minute of the window.
    EXPECT_NEAR(double(g.time_marks().size()), g.window_width() / 3600.0, 1.5);
    // Before this, the hour marks number about window_width / 3600; a window of 11556 s would give
    // about 3.2. Index 0 then switches to minutes, one mark per 60 s.
    gp.zas_t_combo->setCurrentIndex(0);
    gp.zas_t_comboChange();
    EXPECT_EQ(g.mark_kind(), t5::archive::marks_minute);
    EXPECT_NEAR(double(g.time_marks().size()), g.window_width() / 60.0, 1.5);
}

TEST_F(ViewsTest, RecordsOutsideTheRangeLieFlatAtTheBottomInBlack)
{
    Tmainform &w = open_meter_file();
    const main_controls ui(w);
    w.show_tab(ui.graph_sheet);
    QCoreApplication::processEvents();
    click_mode(w, 1);
    // Only the start time changes. Day and month stay as filled from the first record, so records
    // before 4:00 on that day fall outside.
    ui.startdiap_time->setTime(QTime(4, 0));  // the first day from 4:00 on
    ui.display_view->timediap_applyClick();
    t5::shell::graph_panel &gp = *ui.graph_view;
    gp.grmash_spin->setValue(4);
    const t5::archive::graph_view &g = gp.geometry();
    // More than five records lie before the range.
    ASSERT_GT(w.model().selection().first, 5);
    const std::vector<int32_t> marks = g.time_marks();
    const QImage img = gp.graph_im->image();
    int outside = 0, inside = 0;
    for (const t5::archive::graph_segment &s : g.segments()) {
        if (s.y1 != s.y2 || s.x2 - s.x1 < 6 || s.x2 >= img.width())
            continue;
        const int x = (s.x1 + s.x2) / 2;
        if (s.selected) {
            EXPECT_EQ(img.pixelColor(x, std::min(s.y1, g.height() - 2)), QColor(0, 0, 255));
            ++inside;
        } else {
            // An unselected step lies at y equal to the height and is drawn black two pixels above
            // it. Halfway up, the field is white unless a time mark runs at that x.
            EXPECT_EQ(s.y1, g.height());
            EXPECT_EQ(img.pixelColor(x, g.height() - 2), QColor(Qt::black));
            if (std::find(marks.begin(), marks.end(), x) == marks.end()) {
                EXPECT_EQ(img.pixelColor(x, g.height() / 2 + 3), QColor(Qt::white));
            }
            ++outside;
        }
    }
    EXPECT_GT(outside, 3);
    EXPECT_GT(inside, 3);
}

TEST_F(ViewsTest, ReadOutUnderTheMouse)
{
    Tmainform &w = open_meter_file();
    const main_controls ui(w);
    w.show_tab(ui.graph_sheet);
    QCoreApplication::processEvents();
    t5::shell::graph_panel &gp = *ui.graph_view;
    // 3 per cent of the archive, which the numbers below rest on.
    gp.grmash_spin->setValue(3);
    const int width = gp.graph_im->width();
    ASSERT_GT(width, 80);

    // The shown archive 3 of the seed-1 meter: 642 ten-minute records. At
    // 3 % the window spans 19.26 records, 11556 s; the record under x is
    // the first shown plus x / width of 19.26, cut: at 0 and 1 the first, at
    // a third 6 (6.42), at the half 9 (9.63), at the last pixel 19 (19.23
    // and more for any width above 80).
    t5_arcdescr d {};
    bool ok = false;
    // The descriptor of archive 3, read through the view handle. The period and the record count
    // checked next are what the window's numbers rest on.
    ASSERT_TRUE(t5statd2_getarcdescr(w.view_handle(), &d, 3, &ok) && ok);
    ASSERT_EQ(d.period, 600);
    ASSERT_EQ(d.reccount, 642);
    // 11556 s = 642 records × 3 % × 600 s.
    EXPECT_EQ(gp.grwin_size_lab->text(), ru(720) + QString::fromStdString(t5::archive::duration_text(11556, 0)));
    const int fcol = column_titled(w, 900), dcol = column_titled(w, 904), tcol = column_titled(w, 905);
    struct point_case {
        int x, record;
    };
    // Points across the image, each with the record it must read, counted from the first record
    // shown.
    const point_case points[] = {{0, 0}, {1, 0}, {width / 3, 6}, {width / 2, 9}, {width - 1, 19}};

    for (int scroll : {0, 17}) {
        // The position label shows the date and time of the first record in the window, which is
        // grid row scroll + 1.
        gp.minpos_scroll->setValue(scroll);
        EXPECT_EQ(gp.grwin_pos_lab->text(),
                  ru(719) + cell_of(w, scroll + 1, dcol) + QStringLiteral("  ") + cell_of(w, scroll + 1, tcol));
        for (const point_case &p : points) {
            SCOPED_TRACE(std::to_string(scroll) + "/" + std::to_string(p.x));
            move_mouse(gp.graph_im, p.x);
            const int row = scroll + p.record + 1;  // grid row 0 holds the titles
            // The read-out gives caption, colon and value for flow, date and time, each ending in
            // "; ".
            const QString expected = ru(900) + QStringLiteral(": ") + cell_of(w, row, fcol) + QStringLiteral("; ") +
                                     ru(904) + QStringLiteral(": ") + cell_of(w, row, dcol) + QStringLiteral("; ") +
                                     ru(905) + QStringLiteral(": ") + cell_of(w, row, tcol) + QStringLiteral("; ");
            EXPECT_EQ(gp.grinfo_lab->text(), expected);
        }
    }

    // At the last record the rest of the window has no data.
    gp.minpos_scroll->setValue(gp.minpos_scroll->maximum());
    // The last record can be the first one shown.
    EXPECT_EQ(gp.minpos_scroll->maximum(), w.model().record_count() - 1);
    // Past the last record there is no data, so the read-out is text 718.
    move_mouse(gp.graph_im, width - 2);
    EXPECT_EQ(gp.grinfo_lab->text(), ru(718));
    // At the left edge, the last record itself is read.
    move_mouse(gp.graph_im, 0);
    EXPECT_TRUE(gp.grinfo_lab->text().startsWith(ru(900) + QStringLiteral(": ")));
}

TEST_F(ViewsTest, ArchiveWithoutPlottedFieldsLeavesABlankGraph)
{
    // Archive 1 configured to hold only date, time and notes.
    Tmainform &w = open_meter_file();
    const main_controls ui(w);
    // The changed descriptor goes into the model and the views are rebuilt directly, without a
    // download.
    t5_arcdescr d = w.model().descriptor(1);
    d.datsel1 = 0x80;
    d.datsel2 = 0x01;
    w.model().set_descriptor(1, d);
    w.model().set_shown_archive(1);
    w.rebuild_views();
    const t5::shell::graph_panel &gp = *ui.graph_view;
    EXPECT_TRUE(gp.geometry().nothing_to_draw());
    EXPECT_EQ(gp.grpar_sel->count(), 0);
    // No scale labels either.
    EXPECT_TRUE(gp.value_labels[0]->text().isEmpty());
    const QImage img = gp.graph_im->image();
    // The frame and the dashed level lines are still drawn. Sampling every 7 pixels at mid-height
    // finds no blue.
    EXPECT_EQ(img.pixelColor(0, img.height() / 3), QColor(Qt::black)) << "the frame";
    EXPECT_EQ(img.pixelColor(10, gp.geometry().level_lines()[5]), QColor(Qt::black)) << "a dash of a level line";
    EXPECT_EQ(img.pixelColor(35, gp.geometry().level_lines()[5]), QColor(Qt::white)) << "between two dashes";
    for (int x = 1; x < img.width() - 1; x += 7)
        ASSERT_NE(img.pixelColor(x, img.height() / 2 + 3), QColor(0, 0, 255));
}

// ---- language ----

TEST_F(ViewsTest, LanguageSwitchRelabelsTheViewsAndResetsTheMarksToHours)
{
    Tmainform &w = open_meter_file();
    const main_controls ui(w);
    t5::shell::graph_panel &gp = *ui.graph_view;
    // Day marks are set first, so the switch's reset to hours can be seen.
    gp.zas_t_combo->setCurrentIndex(2);
    gp.zas_t_comboChange();
    ASSERT_EQ(gp.geometry().mark_kind(), t5::archive::marks_day);

    // English relabels every tab: the marks combo, the graph labels, the text buttons, the view's
    // first line, the table header and the serial label.
    ui.englang_item->trigger();
    EXPECT_EQ(gp.zas_t_combo->count(), 3);
    EXPECT_EQ(gp.zas_t_combo->itemText(0), en(712));
    EXPECT_EQ(gp.zas_t_combo->currentText(), en(713));
    // The switch resets the marks to hours, whatever they were before.
    EXPECT_EQ(gp.geometry().mark_kind(), t5::archive::marks_hour);
    EXPECT_EQ(gp.grpar_label->text(), en(721));
    EXPECT_EQ(gp.gr_scale_label->text(), en(723));
    EXPECT_EQ(gp.grpar_sel->currentText(), en(900));
    EXPECT_TRUE(gp.value_labels[10]->text().endsWith(QStringLiteral(" ") + en(950)));
    EXPECT_TRUE(gp.grwin_size_lab->text().startsWith(en(720)));
    EXPECT_EQ(ui.text_view->savtxt_button->text(), en(132));
    EXPECT_EQ(ui.text_view->printtxt_button->text(), en(133));
    EXPECT_EQ(view_lines(w).first(), en(318));
    EXPECT_EQ(ui.table_view->StringGrid1->model()->headerData(0, Qt::Horizontal).toString(), en(900));
    EXPECT_TRUE(ui.serial_label->text().startsWith(en(156)));

    // Switching back to Russian relabels everything again.
    ui.ruslang_item->trigger();
    EXPECT_EQ(gp.zas_t_combo->currentText(), ru(713));
    EXPECT_EQ(gp.gr_marktime_label->text(), ru(722));
    EXPECT_EQ(view_lines(w).first(), ru(318));
    EXPECT_TRUE(dialogs_.messages.empty());
}

// ---- damaged records ----

bool g_fail_records = false;
// Passes the library's result through, but reports record 7 of archive 3 as bad while
// g_fail_records is set.
bool failing_getarcrec(uint8_t handle, int32_t index, uint8_t *buffer, int32_t size, uint8_t arcnum, bool *ok)
{
    const bool r = t5statd2_getarcrec(handle, index, buffer, size, arcnum, ok);
    if (g_fail_records && arcnum == 3 && index == 7)
        *ok = false;
    return r;
}

TEST_F(ViewsTest, ViewsStayClosedAfterAChecksumErrorUntilTheNextDownload)
{
    // The hook goes in before the window starts, so every record read goes through it.
    lib_.getarcrec = &failing_getarcrec;
    g_fail_records = true;
    start_sim();
    ASSERT_TRUE(start());
    Tmainform &w = window();
    const main_controls ui(w);
    w.askbuttonClick();
    // The download finished with the damaged record flagged, yet the archive choice stays enabled.
    ASSERT_TRUE(w.data_error);
    ASSERT_TRUE(ui.arcsel_combo->isEnabled());

    // Actions that change the archive, the mode or the language; none of them may open the views.
    const std::function<void()> attempts[] = {
        [&] { choose_archive(w, 0); },
        [&] { click_mode(w, 1); },
        [&] { click_mode(w, 2); },
        [&] { ui.englang_item->trigger(); },
        [&] { ui.ruslang_item->trigger(); },
    };
    for (size_t i = 0; i < std::size(attempts); ++i) {
        SCOPED_TRACE(i);
        attempts[i]();
        for (QWidget *tab : {ui.table_sheet, ui.text_sheet, ui.graph_sheet}) {
            dialogs_.messages.clear();
            // Choosing any view tab falls back to the parameters tab and shows exactly one
            // message, text 311.
            ui.pagecontrol1->setCurrentWidget(tab);
            EXPECT_EQ(ui.pagecontrol1->currentWidget(), ui.pars_sheet);
            ASSERT_EQ(dialogs_.messages.size(), 1u);
            EXPECT_EQ(dialogs_.messages[0].text, QString::fromStdString(w.localization().text(311)));
        }
        EXPECT_TRUE(w.data_error) << "no build clears the flag";
        // The views stay empty: no rows, a closed graph with no parameters and no read-out, and no
        // text.
        EXPECT_EQ(ui.table_view->StringGrid1->model()->rowCount(), 0);
        EXPECT_TRUE(ui.graph_view->closed());
        EXPECT_EQ(ui.graph_view->grpar_sel->count(), 0);
        move_mouse(ui.graph_view->graph_im, 20);
        EXPECT_TRUE(ui.graph_view->grinfo_lab->text().isEmpty());
        EXPECT_TRUE(ui.text_view->RichEd->toPlainText().isEmpty()) << "nothing of the damaged archive";
    }

    // The next download that reads cleanly opens them again.
    g_fail_records = false;
    dialogs_.messages.clear();
    // A download with no bad record clears the flag and shows the table tab, without any message.
    w.askbuttonClick();
    EXPECT_FALSE(w.data_error);
    EXPECT_EQ(ui.pagecontrol1->currentWidget(), ui.table_sheet);
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_GT(ui.table_view->StringGrid1->model()->rowCount(), 0);
    EXPECT_FALSE(ui.graph_view->closed());
    EXPECT_FALSE(ui.text_view->RichEd->toPlainText().isEmpty());
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// ---- tovra plot ----

// Where a picture holds the image exactly, if anywhere near its top left.
bool holds_at(const QImage &picture, const QImage &image, QPoint &where)
{
    // The picture is converted to RGB32 before blocks of it are compared with the image.
    const QImage p = picture.convertToFormat(QImage::Format_RGB32);
    // Only offsets up to 80 down and 300 across are tried, each only while the image still fits.
    // The first exact match gives the top-left corner.
    for (int y = 0; y <= std::min(80, p.height() - image.height()); ++y)
        for (int x = 0; x <= std::min(300, p.width() - image.width()); ++x)
            if (p.copy(x, y, image.width(), image.height()) == image) {
                where = QPoint(x, y);
                return true;
            }
    return false;
}

struct plot_case {
    const char *name;
    // args go to the plot command. param, scale, position and marks rebuild the same graph in the
    // window; as the cases pair them, marks 0 is minute, 1 the default and 2 day.
    std::vector<std::string> args;
    t5::archive::field_index param;
    int scale, position;
    uint8_t marks;
    friend void PrintTo(const plot_case &c, std::ostream *os) { *os << c.name; }
};

class PlotCommand : public ViewsTest, public ::testing::WithParamInterface<plot_case> {};

TEST_P(PlotCommand, DrawsWhatTheGraphTabDraws)
{
    const plot_case &c = GetParam();
    Tmainform &w = open_meter_file();
    const std::string png = dir_.file("graph.png");
    // The command draws at 400 by 180, the same size the window's graph is built at below.
    std::vector<std::string> argv = {TOVRA_CLI_PATH, "--lang", "ru", "plot", file_, "-o", png, "--width", "400",
                                     "--height", "180"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string out, err;
    ASSERT_EQ(testsupport::run_command(argv, &out, &err), 0) << err;
    // The picture goes only to the file named by -o.
    EXPECT_TRUE(out.empty()) << "nothing on standard output";
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(png)));

    // The same graph from the window's own model and painter.
    t5::archive::graph_view g(w.model(), 400, 180);
    g.reset();
    // The parameter is chosen by its caption, the text the window's selector shows.
    ASSERT_TRUE(g.choose_parameter(w.model().text(w.model().field(c.param).caption_id)));
    g.set_scale_percent(c.scale);
    g.set_position(c.position);
    g.set_mark_kind(c.marks);
    const QImage expected = t5::shell::graph_image(g);
    QPoint where;
    // The command's picture must contain this image exactly.
    ASSERT_TRUE(holds_at(picture, expected, where)) << "the picture holds the graph pixel for pixel";
    // More than 40 pixels to the left leave room for the labels, and the picture is wider than the
    // graph plus that offset.
    EXPECT_GT(where.x(), 40) << "with the value labels at its left";
    EXPECT_GT(picture.width(), 400 + where.x());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotCommand,
    ::testing::Values(plot_case {"first_parameter", {}, t5::archive::f_volume_flow, 100, 0, 1},
                      plot_case {"temperature_window",
                                 {"--param", "steam_temperature", "--scale", "5", "--position", "100", "--marks", "minute"},
                                 t5::archive::f_steam_temperature, 5, 100, 0},
                      plot_case {"by_column_title", {"--param", "Расход (тонн/час)", "--scale", "20", "--marks", "day"},
                                 t5::archive::f_steam_flow, 20, 0, 2}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(ViewsTest, PlotRefusesWhatItCannotDraw)
{
    open_meter_file();
    struct refusal {
        const char *name;
        std::vector<std::string> args;
        int status;
    };
    // Status 2 for arguments refused before drawing, 1 for an output that cannot be written. Each
    // case must write something to standard error.
    const refusal cases[] = {
        {"no_output", {}, 2},
        {"field_not_held", {"--archive", "2", "--param", "volume_flow", "-o", dir_.file("a.png")}, 2},
        {"unknown_parameter", {"--param", "pressure", "-o", dir_.file("b.png")}, 2},
        {"bad_scale", {"--scale", "0", "-o", dir_.file("c.png")}, 2},
        {"unwritable", {"-o", dir_.file("no/such/folder/d.png")}, 1},
    };
    for (const refusal &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {TOVRA_CLI_PATH, "plot", file_};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string out, err;
        EXPECT_EQ(testsupport::run_command(argv, &out, &err), c.status);
        EXPECT_FALSE(err.empty());
    }
    // None of the refused commands left its output file behind.
    for (const char *f : {"a.png", "b.png", "c.png"})
        EXPECT_FALSE(std::filesystem::exists(dir_.file(f)));
}

}  // namespace
}  // namespace shelltest
