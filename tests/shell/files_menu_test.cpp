// The File menu driven through the window: opening (and a failed opening
// that keeps the archive usable), Save as to an archive file or a workbook,
// the saved flag through every path and the question at the close.
#include <sys/stat.h>

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>

#include "fileio/fault.h"
#include "files_support.h"
#include "selxls.h"
#include "text_view.h"

namespace shelltest {
namespace {

// Counts the data sets the library holds.
int taken_sets()
{
    // Probes every handle from 0 through 100, 101 in all, and counts those whose type is known.
    // The count is compared before and after each failed opening, so a set left taken by a failed
    // load would raise it by one.
    int n = 0;
    for (int h = 0; h <= 100; ++h)
        n += t5_data_type(static_cast<uint8_t>(h)) != T5_TYPE_UNKNOWN;
    return n;
}

// The library's load, refused on demand as a busy library would.
bool g_refuse_load = false;
// Has the same parameters as t5_load_arc, so it can take the library's place in lib_.load_arc and
// still load normally whenever the flag is clear.
int32_t refusing_load(const t5_shortstring *name, t5_shortstring *loaded, int32_t max_name, bool *ok, uint8_t type,
                      uint8_t *handle)
{
    // While refusing, it returns T5_START_NO_SET before the library is reached, so loaded, ok and
    // handle are not written. Otherwise every argument is passed through unchanged.
    if (g_refuse_load)
        return T5_START_NO_SET;
    return t5_load_arc(name, loaded, max_name, ok, type, handle);
}

// Answers the Excel choice dialog with an item, or cancels it.
std::function<int(QDialog &)> excel_choice(int item)
{
    // The handler is given every dialog the window runs. Any dialog that is not the Excel choice
    // form gets 0 and is left alone. A negative item clicks Cancel and gives 0. Item 0 checks
    // xls_all, any other non-negative item checks xls_selected; then OK is clicked and 1 is
    // returned.
    return [item](QDialog &d) {
        auto *f = qobject_cast<t5::shell::Tselxls_frm *>(&d);
        if (!f)
            return 0;
        if (item < 0) {
            f->cancel_button->click();
            return 0;
        }
        (item == 0 ? f->xls_all : f->xls_selected)->setChecked(true);
        f->ok_button->click();
        return 1;
    };
}

TEST_F(FilesTest, FailedOpeningKeepsThePreviousArchiveUsable)
{
    // The load is replaced before start(), so the window only ever loads through refusing_load.
    // Each case can then switch refusal on through g_refuse_load alone.
    lib_.load_arc = &refusing_load;
    const std::string a = archive_file(1);
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    ASSERT_TRUE(w.open_by_name(qs(a)));
    const uint8_t handle = w.data_handle;
    const QString caption = w.windowTitle();
    const int rows = w.model().table().rows();
    // The lambda runs at once and keeps the chooser's texts. Only their count is compared after
    // each failure.
    const QStringList chooser = [&] {
        QStringList l;
        for (int i = 0; i < ui.arcsel_combo->count(); ++i)
            l << ui.arcsel_combo->itemText(i);
        return l;
    }();
    // Counted after the good opening, so the baseline already includes the set that opening took.
    const int sets = taken_sets();
    // At least two rows are needed, so the unchanged row count after a failure is not trivially
    // satisfied by an empty table.
    ASSERT_GT(rows, 1);

    const std::string broken = dir_.file("broken.st5"), wrong_size = dir_.file("short.st5");
    // 32 * 1025 = 32800 bytes of 'x' give a file whose content is no archive. The three-byte file
    // fails on its size, and the "missing" case names a file that is never written.
    write_file(broken, std::string(32 * 1025, 'x'));
    write_file(wrong_size, "abc");
    struct failure_case {
        const char *what;
        QString name;
        bool refuse;
        QString message;  // empty: the library's own message
    };
    // When a case's message is empty, only the count of messages is checked. The two cases that
    // fail before the library loads anything must show ru(316) with the caption ERROR. The long
    // name is "/tmp/" plus 300 letters, 305 characters in all.
    const failure_case cases[] = {
        {"not an archive", qs(broken), false, QString()},
        {"wrong size", qs(wrong_size), false, QString()},
        {"missing", qs(dir_.file("missing.st5")), false, QString()},
        {"library refuses", qs(a), true, ru(316)},
        {"name too long for the library", QStringLiteral("/tmp/") + QString(300, QLatin1Char('n')), false, ru(316)},
    };
    // Each failure must leave the first opening's state as it was: data and view handle, flags,
    // file name, caption, rows, chooser, taken sets and recent list.
    for (const failure_case &c : cases) {
        SCOPED_TRACE(c.what);
        files_.messages.clear();
        g_refuse_load = c.refuse;
        EXPECT_FALSE(w.open_by_name(c.name));
        // The flag is cleared straight after the call, before any assertion can end the loop. That
        // way a failed check cannot leave the later cases refusing.
        g_refuse_load = false;
        // Exactly one box per failure. A second one would mean the failure was reported twice.
        ASSERT_EQ(files_.messages.size(), 1u);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(files_.messages[0].text, c.message);
            EXPECT_EQ(files_.messages[0].caption, QStringLiteral("ERROR"));
        }
        EXPECT_EQ(w.data_handle, handle);
        EXPECT_EQ(w.view_handle(), handle);
        EXPECT_TRUE(w.loaded);
        EXPECT_TRUE(w.saved);
        EXPECT_EQ(w.current_file, qs(a));
        EXPECT_EQ(w.windowTitle(), caption);
        EXPECT_EQ(w.model().table().rows(), rows);
        EXPECT_EQ(ui.arcsel_combo->count(), chooser.size());
        EXPECT_EQ(taken_sets(), sets) << "the failed load's data set was released";
        // The first archive stays entry 1 and slot 2 stays unused, so no failed name is ever added
        // to the recent files.
        EXPECT_EQ(w.recent.entry(1), qs(a));
        EXPECT_FALSE(w.recent.used(2));
    }

    // Still fully usable: it saves, byte for byte what was opened.
    files_.messages.clear();
    const std::string copy = dir_.file("copy.st5");
    // The dialog answers with the name without its extension and choice 1. The file lands as
    // copy.st5, while current_file keeps the name as answered, as the checks below show.
    files_.save_answers.push_back({qs(dir_.file("copy")), 1});
    ui.saveas_item->trigger();
    // On failure, all texts shown are printed joined by " | ", so a stray message is visible in
    // the log.
    EXPECT_TRUE(files_.messages.empty()) << files_.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(w.saved);
    // read_text compares the whole files, so the copy must match the opened archive exactly.
    EXPECT_EQ(read_text(copy), read_text(a));
    EXPECT_EQ(w.current_file, qs(dir_.file("copy")));
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("/copy.st5")));
    EXPECT_FALSE(w.recent.used(2)) << "saving does not touch the recent files";
}

TEST_F(FilesTest, SaveAsWithoutAnArchiveSaysThereIsNothingToSave)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    // Value 0 selects Russian and 1 English through the menus. The value is traced as int because
    // a uint8_t would print as a character.
    for (uint8_t lang : {0, 1}) {
        SCOPED_TRACE(int(lang));
        files_.messages.clear();
        (lang ? ui.englang_item : ui.ruslang_item)->trigger();
        // Nothing has been loaded or opened yet, so the speed button must stop at a message before
        // any save dialog.
        ui.speedsaveas->click();
        ASSERT_EQ(files_.messages.size(), 1u);
        EXPECT_EQ(files_.messages[0].text, lang ? en(300) : ru(300));
        EXPECT_EQ(files_.messages[0].caption, lang ? en(301) : ru(301));
        EXPECT_TRUE(files_.save_requests.empty()) << "no save dialog";
    }
}

TEST_F(FilesTest, SaveAsOffersTheDateAndTheMetersFolder)
{
    start_sim();
    // The settings key sets the archive folder to home_, which is what the save dialog must offer
    // first.
    make_settings_key("arcdir=" + home_ + "\n");
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    w.askbuttonClick();
    ASSERT_TRUE(w.loaded);
    ASSERT_FALSE(w.saved);
    const QDate today = QDate::currentDate();
    // Day and month take two digits each, then the year modulo 100, padded to two digits; a year
    // ending in 07 gives "07", not "7".
    const QString dated = today.toString(QStringLiteral("dd_MM_")) + QString::number(today.year() % 100).rightJustified(2, QLatin1Char('0'));
    // The meter's folder is named after the serial number when it is at least 1, otherwise after
    // the text en(157).
    const QString device = w.serial_number >= 1 ? QString::number(w.serial_number) : en(157);

    // No answer is queued, so the save dialog comes back cancelled and only its request is
    // recorded.
    ui.saveas_item->trigger();  // cancelled: nothing changes
    ASSERT_EQ(files_.save_requests.size(), 1u);
    EXPECT_EQ(files_.save_requests[0].proposed, dated);
    EXPECT_EQ(files_.save_requests[0].folder, qs(home_));
    EXPECT_EQ(files_.save_requests[0].title, ru(104));
    // The filter offered must be the window's own archive dialog filter, not a fixed string.
    EXPECT_EQ(files_.save_requests[0].filter, w.savearc_dlg.filter);
    EXPECT_FALSE(w.saved);
    EXPECT_TRUE(w.current_file.isEmpty());

    // The meter's folder is offered once it exists.
    std::filesystem::create_directories(home_ + "/" + device.toStdString());
    // The answer has no extension and uses choice 1, so the archive is written with ".st5"
    // appended.
    files_.save_answers.push_back({qs(home_ + "/" + device.toStdString() + "/") + dated, 1});
    ui.saveas_item->trigger();
    EXPECT_EQ(files_.save_requests[1].folder, QDir(qs(home_)).filePath(device));
    EXPECT_TRUE(w.saved);
    EXPECT_TRUE(std::filesystem::exists(home_ + "/" + device.toStdString() + "/" + dated.toStdString() + ".st5"));
    EXPECT_TRUE(w.windowTitle().endsWith(dated + QStringLiteral(".st5")));
}

TEST_F(FilesTest, SavedFlagThroughEveryPath)
{
    start_sim();
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    const std::string arc = dir_.file("kept.st5"), book = dir_.file("kept.xls");
    // An older workbook exists beforehand, so the overwrite question is really asked at the Excel
    // steps.
    write_file(book, "an older workbook");

    struct step {
        const char *what;
        std::function<void()> act;
        bool saved;
        std::function<void()> check;
    };
    const step steps[] = {
        {"download", [&] { w.askbuttonClick(); }, false, [&] { EXPECT_TRUE(w.loaded); }},
        {"Excel choice cancelled",
         [&] {
             // Choice 2 picks the workbook. Cancelling the Excel form must stop before any file is
             // made, leaving the flag false.
             files_.on_exec = excel_choice(-1);
             files_.save_answers.push_back({qs(dir_.file("never")), 2});
             ui.saveas_item->trigger();
         },
         false, [&] { EXPECT_FALSE(std::filesystem::exists(dir_.file("never.xls"))); }},
        {"Excel overwrite declined",
         [&] {
             files_.on_exec = excel_choice(0);
             // This "no" answers the overwrite question about kept.xls. The check that follows
             // pins that question's text, caption and buttons.
             files_.answers.push_back(dialog_service::no);
             files_.save_answers.push_back({qs(book), 2});
             ui.saveas_item->trigger();
         },
         false,
         [&] {
             EXPECT_EQ(read_text(book), "an older workbook");
             ASSERT_FALSE(files_.messages.empty());
             EXPECT_EQ(files_.messages.back().text, ru(323));
             EXPECT_EQ(files_.messages.back().caption, QStringLiteral("Предупреждение"));
             EXPECT_EQ(files_.messages.back().buttons, dialog_service::yes | dialog_service::no);
         }},
        {"Excel export",
         [&] {
             // on_exec still holds excel_choice(0) from the step before, so this step only needs
             // to answer yes to the overwrite question. The check then looks at the first four
             // bytes of the written file.
             files_.answers.push_back(dialog_service::yes);
             files_.save_answers.push_back({qs(book), 2});
             ui.saveas_item->trigger();
         },
         true, [&] { EXPECT_EQ(read_text(book).substr(0, 4), "\xD0\xCF\x11\xE0"); }},
        {"archive saved",
         [&] {
             files_.save_answers.push_back({qs(arc), 1});
             ui.saveas_item->trigger();
         },
         true, [&] { EXPECT_TRUE(std::filesystem::exists(arc)); }},
        {"archive overwrite declined",
         [&] {
             // The archive on disk is replaced by archive 3, so any overwrite shows as different
             // bytes.
             std::filesystem::copy_file(archive_file(3), arc, std::filesystem::copy_options::overwrite_existing);
             files_.answers.push_back(dialog_service::cancel);  // the library's question
             files_.save_answers.push_back({qs(arc), 1});
             ui.saveas_item->trigger();
         },
         false, [&] { EXPECT_EQ(read_text(arc), read_text(archive_file(3))); }},
        {"archive saved over an older one",
         [&] {
             std::filesystem::copy_file(archive_file(3), arc, std::filesystem::copy_options::overwrite_existing);
             // With "ok", the downloaded data replaces archive 3, and the file must then differ
             // from it.
             files_.answers.push_back(dialog_service::ok);
             files_.save_answers.push_back({qs(arc), 1});
             ui.saveas_item->trigger();
         },
         true, [&] { EXPECT_NE(read_text(arc), read_text(archive_file(3))); }},
        {"another download", [&] { w.askbuttonClick(); }, false, [&] {}},
        {"open", [&] { ASSERT_TRUE(w.open_by_name(qs(arc))); }, true, [&] {}},
    };
    // The steps share the window, the queued answers and on_exec, so their order matters. A new
    // download clears the flag, and an opening sets it.
    for (const step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(w.saved, s.saved);
        s.check();
    }
}

TEST_F(FilesTest, ExcelExportThroughTheWindowIsReadBackWithTheGridsTexts)
{
    const std::string a = archive_file(1);
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    ASSERT_TRUE(w.open_by_name(qs(a)));
    std::vector<int> with_data;
    // Only archives 1 to 3 that have a name count as holding data. Those are the ones the export
    // writes to sheets.
    for (int n = 1; n <= 3; ++n)
        if (!w.model().archive_name(n).empty())
            with_data.push_back(n);
    ASSERT_FALSE(with_data.empty());
    // A display selection other than the whole archive is reset by "all".
    ui.arc_selogr_items[2]->setChecked(true);
    ui.display_view->arc_selogr_grClick();
    ASSERT_TRUE(ui.arc_selogr_items[2]->isChecked());

    files_.on_exec = excel_choice(0);
    // Choice 2 with a name without a point: the workbook becomes report.xls.
    files_.save_answers.push_back({qs(dir_.file("report")), 2});
    ui.saveas_item->trigger();
    const std::string book = dir_.file("report.xls");
    ASSERT_TRUE(std::filesystem::exists(book)) << "the name gets .xls";
    EXPECT_TRUE(w.saved);
    EXPECT_TRUE(ui.arc_selogr_items[0]->isChecked()) << "one item of the display selection is checked at a time";
    // The export shows each archive in turn, so the last one with data stays shown, and the
    // chooser names it too.
    EXPECT_EQ(w.model().shown_archive(), with_data.back()) << "the last exported archive stays shown";
    EXPECT_EQ(ui.arcsel_combo->currentText(), qs(w.model().archive_name(with_data.back())));

    const workbook_read r = read_workbook(book);
    ASSERT_TRUE(r.error.empty()) << r.error;
    std::vector<std::string> names;
    // Sheets are named "Archive n" for each archive with data, then padded to three as "SheetN" by
    // position. For example, archives {1, 3} give "Archive 1", "Archive 3", "Sheet3".
    for (int n : with_data)
        names.push_back("Archive " + std::to_string(n));
    while (names.size() < 3)
        names.push_back("Sheet" + std::to_string(names.size() + 1));
    EXPECT_EQ(r.sheets, names);
    // The last sheet holds the shown archive: header lines, column titles,
    // cells, as the text view and the grid show them.
    const int sheet = int(with_data.size()) - 1;
    const auto &lines = w.model().text_lines();
    const int h = w.model().header_line_count();
    // Text line i goes to row i, column 0 of that sheet. Empty lines are not looked up.
    for (int i = 0; i < h; ++i) {
        if (!lines[size_t(i)].empty()) {
            EXPECT_EQ(r.cells.at({sheet, i, 0}), lines[size_t(i)]) << "line " << i;
        }
    }
    const auto &g = w.model().table();
    // Grid rows follow the h header rows: grid cell (row, c) is sheet cell (h + row, c). With h =
    // 5, grid cell (0, 2) is sheet row 5, column 2.
    for (int row = 0; row < g.rows(); ++row) {
        for (int c = 0; c < g.columns(); ++c) {
            if (!g.cell(row, c).empty()) {
                ASSERT_EQ(r.cells.at({sheet, h + row, c}), g.cell(row, c)) << row << "," << c;
            }
        }
    }

    // The shown archive alone under a name with a point: used as it is, the
    // other sheets keep the earlier names.
    files_.on_exec = excel_choice(1);
    // The name already has a point, so it is kept exactly; no ".xls" is added, as the next two
    // checks show.
    files_.save_answers.push_back({qs(dir_.file("report.old")), 2});
    ui.saveas_item->trigger();
    ASSERT_TRUE(std::filesystem::exists(dir_.file("report.old")));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("report.old.xls")));
    const workbook_read one = read_workbook(dir_.file("report.old"));
    ASSERT_TRUE(one.error.empty()) << one.error;
    // The first sheet takes the shown archive's name, and any later sheet with that same name
    // falls back to "Sheet" plus its position. For example, {"Archive 1", "Archive 3", "Sheet3"}
    // becomes {"Archive 3", "Sheet2", "Sheet3"}.
    std::vector<std::string> kept = names;
    kept[0] = "Archive " + std::to_string(with_data.back());
    for (size_t i = 1; i < kept.size(); ++i)
        if (kept[i] == kept[0])
            kept[i] = "Sheet" + std::to_string(i + 1);
    EXPECT_EQ(one.sheets, kept);
    // With one archive, its first grid cell sits on sheet 0 just below the h header rows.
    EXPECT_EQ(one.cells.at({0, h, 0}), g.cell(0, 0));

    // LibreOffice reads the Russian column titles.
    const std::string csv = dir_.file("csv");
    std::filesystem::create_directories(csv);
    std::string out;
    // The script exits with 3 when LibreOffice cannot be run; the test is then skipped instead of
    // failed. Its output has one line per cell: "cell", the book, the sheet, the row, the column
    // and the text, separated by tabs.
    const int code = testsupport::run_command({python(), script_dir() + "/soffice_csv.py", csv, book}, &out);
    if (code == 3)
        GTEST_SKIP() << "LibreOffice is not installed";
    ASSERT_EQ(code, 0);
    const std::string sheet_name = names[size_t(sheet)];
    // Column titles are grid row 0, so in the sheet they sit on row h.
    for (int c = 0; c < g.columns(); ++c) {
        const std::string want = "cell\treport\t" + sheet_name + "\t" + std::to_string(h) + "\t" +
                                 std::to_string(c) + "\t" + g.cell(0, c) + "\n";
        EXPECT_NE(out.find(want), std::string::npos) << want;
    }
    // At least one Cyrillic letter in a title makes sure the LibreOffice check above really
    // covered Russian text.
    EXPECT_TRUE(QString::fromStdString(g.cell(0, 1)).contains(QRegularExpression(QStringLiteral("[А-Яа-я]"))))
        << "the titles are Russian";
}

TEST_F(FilesTest, WorkbookThatCannotBeWrittenEndsWithAMessage)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    ASSERT_TRUE(w.open_by_name(qs(archive_file(1))));
    const std::vector<unwritable_target> cases = unwritable_targets(dir_, "xls");
    for (const unwritable_target &c : cases) {
        SCOPED_TRACE(c.target);
        files_.messages.clear();
        // Each unwritable target must fail with an error box that names the target and ends in its
        // Russian reason.
        EXPECT_FALSE(w.export_excel(qs(c.target), 0));
        EXPECT_FALSE(w.saved);
        ASSERT_FALSE(files_.messages.empty());
        const shown_message &m = files_.messages.back();
        EXPECT_EQ(m.caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(m.kind, dialog_service::icon::error);
        EXPECT_TRUE(m.text.contains(qs(c.target)));
        EXPECT_TRUE(m.text.endsWith(QString::fromStdString(c.russian_reason))) << m.text.toStdString();
        // After a failure no workbook file may be left open in the writer.
        EXPECT_FALSE(w.XLSWrite1.FileIsOpen());
    }
    // The first target is a folder, and the failed export leaves it a folder.
    EXPECT_TRUE(std::filesystem::is_directory(cases[0].target));

    // Failures of the file system, made to happen at the replacement of the
    // file so that they run for any user: said with their reason, and the
    // older workbook stays.
    const std::string old_book = dir_.file("book.xls");
    const struct {
        t5::file_fault::point point;
        int error;
        const char *message;
    } failures[] = {
        {t5::file_fault::point::create, EACCES, "Не удается создать файл \"%1\": Нет доступа"},
        {t5::file_fault::point::write, ENOSPC, "Не удается записать файл \"%1\": Нет места на диске"},
        {t5::file_fault::point::sync, EIO, "Не удается записать файл \"%1\": Ошибка ввода-вывода"},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.message);
        write_file(old_book, "an older workbook");
        // The fault object is declared inside the loop body. It is destroyed before the next case
        // makes its own, so each case meets only its own fault.
        const t5::file_fault::scoped fault(f.point, f.error);
        files_.messages.clear();
        EXPECT_FALSE(w.export_excel(qs(old_book), 1));  // overwrite: yes
        EXPECT_FALSE(w.saved);
        ASSERT_FALSE(files_.messages.empty());
        EXPECT_EQ(files_.messages.back().caption, QStringLiteral("Ошибка"));
        // The expected text is the template with "%1" replaced by the workbook's path.
        EXPECT_TRUE(files_.messages.back().text.endsWith(QString::fromUtf8(f.message).arg(qs(old_book))))
            << files_.messages.back().text.toStdString();
        // Whatever the failure point, the older workbook keeps its content.
        EXPECT_EQ(read_text(old_book), "an older workbook");
    }
}

// A Russian window says its failures in Russian, caption and text alike;
// the text view, which asks nothing, says its own in the status line.
TEST_F(FilesTest, RussianWindowSaysItsFailuresInRussian)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    ui.ruslang_item->trigger();
    ASSERT_TRUE(w.open_by_name(qs(archive_file(1))));
    const std::string missing = dir_.file("missing");
    const QString book = qs(missing + "/book.xls"), notes = qs(missing + "/notes.txt");
    const struct {
        const char *what;
        std::function<void()> act;
        dialog_service::icon kind;
        QString caption, text;
    } rows[] = {
        {"the meter's folder cannot be made",
         [&] {
             // archive_folder stays at this missing path after this row. The status-line check at
             // the end relies on that.
             w.archive_folder = qs(missing);
             w.serial_number = 4711;
             ui.createdir_button->click();
         },
         dialog_service::icon::warning, QStringLiteral("Предупреждение"), QStringLiteral("Не удается создать папку")},
        {"the workbook cannot be made", [&] { w.export_excel(book, 0); }, dialog_service::icon::error,
         QStringLiteral("Ошибка"), QStringLiteral("Не удается создать файл \"%1\": Нет такого файла или папки").arg(book)},
        {"the text cannot be saved",
         [&] {
             // The save answers are replaced, not appended, so only this answer is used. The file
             // is named inside the missing folder.
             files_.save_answers = {{notes, 1}};
             w.savtxt_buttonClick();
         },
         dialog_service::icon::error, QStringLiteral("Ошибка"),
         QStringLiteral("Не удается создать файл \"%1\": Нет такого файла или папки").arg(notes)},
    };
    // Each row must raise exactly one box, with the caption, text and icon given.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        files_.messages.clear();
        r.act();
        ASSERT_EQ(files_.messages.size(), 1u);
        EXPECT_EQ(files_.messages[0].caption, r.caption);
        EXPECT_EQ(files_.messages[0].text, r.text);
        EXPECT_EQ(files_.messages[0].kind, r.kind);
    }

    // Neither the archive folder nor the cache folder takes the text view's
    // file: no box, and the status line says why in Russian.
    write_file(dir_.file("a_file"), "x");
    ::setenv("XDG_CACHE_HOME", dir_.file("a_file").c_str(), 1);
    // archive_folder still points to the missing folder, and the cache folder is a plain file.
    // Both places for the text view's file therefore fail.
    files_.messages.clear();
    // Choosing display item 1 and running the group handler makes the text view write its file.
    ui.arc_selogr_items[1]->setChecked(true);
    ui.display_view->arc_selogr_grClick();
    ::unsetenv("XDG_CACHE_HOME");
    EXPECT_TRUE(files_.messages.empty());
    const QString status = w.statusBar()->currentMessage();
    // The status line must start in Russian and name the cache path that could not be used.
    EXPECT_TRUE(status.startsWith(QStringLiteral("Не удается ")) && status.contains(qs(dir_.file("a_file"))))
        << status.toStdString();
}

TEST_F(FilesTest, CloseQuestionAndItsLoop)
{
    start_sim();
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    w.askbuttonClick();
    ASSERT_TRUE(w.loaded);
    ASSERT_FALSE(w.saved);
    const std::string older = dir_.file("older.st5");
    struct close_case {
        const char *what;
        // The answers go to the close question and any other question, in the order they are
        // asked.
        std::vector<int> answers;                    // to the questions, in order
        std::vector<std::pair<QString, int>> saves;  // answers of the save dialog
        int asked;
        bool closed;
        bool saved;
    };
    // Stored as int so that the cases' answer lists and the button mask can be compared directly.
    const int yes = dialog_service::yes, no = dialog_service::no, cancel = dialog_service::cancel;
    // The question is counted only by its text ru(302). In "yes, save cancelled, then no", the
    // empty save queue cancels the dialog and the question comes again. In the overwrite case, the
    // library's question takes the middle answer and is not counted.
    const close_case cases[] = {
        {"cancel", {cancel}, {}, 1, false, false},
        {"no", {no}, {}, 1, true, false},
        {"yes, saved", {yes}, {{qs(dir_.file("at_close")), 1}}, 1, true, true},
        {"yes, save cancelled, then no", {yes, no}, {}, 2, true, false},
        {"yes, overwrite declined, then cancel",
         {yes, cancel /* the library's overwrite question */, cancel},
         {{qs(older), 1}},
         2,
         false,
         false},
        {"yes, workbook written", {yes}, {{qs(dir_.file("at_close.xls")), 2}}, 1, true, true},
    };
    // older.st5 holds archive 3 and must still hold it after the declined overwrite.
    std::filesystem::copy_file(archive_file(3), older);
    // Set once for every case; only the last case, with choice 2, reaches the Excel form and
    // exports all.
    files_.on_exec = excel_choice(0);
    for (const close_case &c : cases) {
        SCOPED_TRACE(c.what);
        // The flag is cleared each time, because a case that saves leaves it true and the next
        // case would then not be asked.
        w.saved = false;
        w.show();
        // The recent list file is removed, so its presence after close shows whether this close
        // wrote it.
        std::filesystem::remove(recent_ini().toStdString());
        files_.messages.clear();
        files_.answers.assign(c.answers.begin(), c.answers.end());
        files_.save_answers.assign(c.saves.begin(), c.saves.end());
        w.close();
        int asked = 0;
        for (const shown_message &m : files_.messages)
            if (m.text == ru(302)) {
                ++asked;
                EXPECT_EQ(m.caption, ru(303));
                EXPECT_EQ(m.buttons, yes | no | cancel);
            }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(!w.isVisible(), c.closed);
        EXPECT_EQ(w.closing, c.closed);
        EXPECT_EQ(w.saved, c.saved);
        EXPECT_EQ(std::filesystem::exists(recent_ini().toStdString()), c.closed) << "the list is written at the close";
        // Every queued answer must be used, which proves each expected question was really asked.
        EXPECT_TRUE(files_.answers.empty());
        // Cleared so the next case starts as a window that is not closing.
        w.closing = false;
    }
    EXPECT_EQ(read_text(older), read_text(archive_file(3)));
    // Made by "yes, saved", whose answer had no extension.
    EXPECT_TRUE(std::filesystem::exists(dir_.file("at_close.st5")));

    // After opening a file nothing is asked.
    ASSERT_TRUE(w.open_by_name(qs(dir_.file("at_close.st5"))));
    w.show();
    files_.messages.clear();
    w.close();
    EXPECT_TRUE(files_.messages.empty());
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// The whole way of a downloaded archive: saved, reopened from the recent
// files after a restart, exported to a workbook that LibreOffice reads,
// saved as text and printed to PDF.
TEST_F(FilesTest, DownloadedArchiveSavedReopenedExportedSavedAsTextAndPrinted)
{
    start_sim();
    ASSERT_TRUE(start());
    window().askbuttonClick();
    ASSERT_TRUE(window().loaded);
    const std::string saved = dir_.file("meter");
    files_.save_answers.push_back({qs(saved), 1});
    controls().saveas_item->trigger();
    ASSERT_TRUE(window().saved);
    ASSERT_TRUE(std::filesystem::exists(saved + ".st5"));
    // Closing and dropping the application stand in for a restart. The recent list is written at
    // that close.
    window().close();
    app_.reset();

    // Opened again from the menu, then item 1 after the next start.
    files_.open_answer = qs(saved + ".st5");
    ASSERT_TRUE(start());
    controls().open_item->trigger();
    ASSERT_EQ(window().recent.entry(1), qs(saved + ".st5"));
    window().close();
    app_.reset();
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    // The menu's first recent item shows entry 1, the archive opened before the restart.
    ASSERT_TRUE(ui.recent_items[0]->isVisible());
    ui.recent_items[0]->trigger();
    ASSERT_TRUE(w.loaded);
    ASSERT_EQ(w.current_file, qs(saved + ".st5"));

    // Choice 1 exports only the shown archive.
    files_.on_exec = excel_choice(1);
    files_.save_answers.push_back({qs(dir_.file("book")), 2});
    ui.saveas_item->trigger();
    const std::string csv = dir_.file("csv");
    std::filesystem::create_directories(csv);
    std::string out;
    const int code = testsupport::run_command({python(), script_dir() + "/soffice_csv.py", csv, dir_.file("book.xls")}, &out);
    // A missing LibreOffice (exit code 3) only skips these checks, so the rest of the path still
    // runs.
    if (code != 3) {
        ASSERT_EQ(code, 0);
        const auto &g = w.model().table();
        // Matches the tail of the script's line for the title in column 1 on sheet row h.
        const std::string title = "\t" + std::to_string(w.model().header_line_count()) + "\t1\t" + g.cell(0, 1) + "\n";
        EXPECT_NE(out.find(title), std::string::npos) << g.cell(0, 1);
        EXPECT_NE(out.find(g.cell(1, 0)), std::string::npos);
    }

    // Choice 1 with the name "view": the text lands in view.txt.
    files_.save_answers.push_back({qs(dir_.file("view")), 1});
    ui.text_view->savtxt_button->click();
    QString text = ui.text_view->RichEd->toPlainText();
    // The file is CP1251 with CRLF line ends and a final CRLF. For example, "a\nb" in the view is
    // expected as "a\r\nb\r\n".
    EXPECT_EQ(decoded_cp1251(dir_.file("view.txt")), text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString() + "\r\n");

    const std::string pdf = dir_.file("view.pdf");
    // The print dialog is answered by sending the printer's output to a PDF file and accepting.
    // Any other dialog gets 0.
    files_.on_exec = [&](QDialog &d) {
        auto *dialog = qobject_cast<QPrintDialog *>(&d);
        if (!dialog)
            return 0;
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(qs(pdf));
        return int(QDialog::Accepted);
    };
    ui.text_view->printtxt_button->click();
    EXPECT_EQ(read_text(pdf).substr(0, 4), "%PDF");
    // pdftotext is optional. Spacing is squeezed away before the view's last line is searched for
    // in the PDF's text.
    if (have_tool("pdftotext")) {
        EXPECT_TRUE(squeezed(qs(pdf_text(pdf))).contains(squeezed(ui.text_view->RichEd->document()->lastBlock().text())));
    }
    // Messages were never cleared in this test, so the whole path, from download to print, must
    // have shown no box.
    EXPECT_TRUE(files_.messages.empty()) << files_.texts().join(QStringLiteral(" | ")).toStdString();
}

}  // namespace
}  // namespace shelltest
