// The Excel export of archive models: sheet names across exports, the file
// name rule, fonts by language, the overwrite question, and workbooks read
// back by xlrd and LibreOffice whose cells must equal the text view's header
// lines and the table's texts.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "fixture.h"
#include "text_export.h"
#include "xls_export.h"
#include "support/child.h"
#include "xls_support.h"

namespace {

namespace fs = std::filesystem;
using namespace t5::archive;
using fixture::harness;
using fixture::record_builder;
using xls_test::Cells;
using xls_test::ReadBack;
using xls_test::ReadWorkbook;
using xls_test::TempDir;

constexpr uint8_t A = 0x84, B = 0x81;  // volume flow, date, time, notes, abnormal situation

// A record of A and B, with the month fixed at 3.
fixture::record rec(int day, int hour, int minute, uint8_t notes, float flow, uint8_t abnormal = 0)
{
    return record_builder(A, B).flow(flow).date(day, 3).time(hour, minute).notes(notes).abnormal(abnormal).build();
}

// Record i falls on day day + i/24, at hour i%24 and minute i*7%60; notes are 0x10 on the first
// record and 0x50 on every fifth, and abnormal cycles 0, 1, 2. For i = 25 and day 3: day 4, 1:55,
// notes 0x50, flow 32.5, abnormal 1.
std::vector<fixture::record> records(int count, int day)
{
    std::vector<fixture::record> v;
    for (int i = 0; i < count; ++i)
        v.push_back(rec(day + i / 24, i % 24, (i * 7) % 60, i == 0 ? 0x10 : (i % 5 == 0 ? 0x50 : 0x00),
                        1.25f * static_cast<float>(i + 1), static_cast<uint8_t>(i % 3)));
    return v;
}

// Archives 1..3 with the given record counts; 0 leaves an archive without
// data.
void load_archives(harness &h, std::array<int, 3> counts)
{
    // Archive i starts on day 3, 8 or 13, with 3600, 7200 or 10800 as the descriptor's third
    // value; h.load runs once, after all three are set.
    for (size_t i = 0; i < 3; ++i) {
        if (counts[i] == 0)
            continue;
        h.set.archives[i].descr = fixture::descr(A, B, 3600 * static_cast<int32_t>(i + 1));
        h.set.archives[i].records = records(counts[i], 3 + static_cast<int>(i) * 5);
    }
    h.load();
}

// The cells a sheet must hold for the model's present view.
void expect_view(const archive_model &m, int sheet, Cells &cells)
{
    // Header lines go to column 0 of rows 0 to hl-1, and the table from row hl on. Empty lines and
    // cells get no entry, since the workbook holds none for them.
    const int32_t hl = m.header_line_count();
    for (int32_t i = 0; i < hl; ++i)
        if (!m.text_lines()[static_cast<size_t>(i)].empty())
            cells[{sheet, i, 0}] = m.text_lines()[static_cast<size_t>(i)];
    for (int32_t r = 0; r < m.table().rows(); ++r)
        for (int32_t c = 0; c < m.table().columns(); ++c)
            if (!m.table().cell(r, c).empty())
                cells[{sheet, hl + r, c}] = m.table().cell(r, c);
}

// Drops the format index each read-back cell carries and keeps its text.
Cells cells_of(const ReadBack &b)
{
    Cells out;
    for (const auto &[key, value] : b.cells)
        out[key] = value.first;
    return out;
}

// No confirm_overwrite is set on this request.
export_outcome run_export(harness &h, xls::TXLSWrite &w, const std::string &file, excel_choice choice)
{
    excel_export_request req;
    req.chosen_name = file;
    req.choice = choice;
    return export_to_excel(h.model, w, req);
}

TEST(ExcelExport, SheetNamesAcrossExports)
{
    using names = std::vector<std::string>;
    // written says which of archives 1 to 3 had data; each case gives the sheet names before and
    // after.
    const struct {
        names before;
        std::array<bool, 3> written;
        names after;
    } cases[] = {
        {{"Sheet1", "Sheet2", "Sheet3"}, {true, true, true}, {"Archive 1", "Archive 2", "Archive 3"}},
        {{"Sheet1", "Sheet2", "Sheet3"}, {true, false, true}, {"Archive 1", "Archive 3", "Sheet3"}},
        {{"Sheet1", "Sheet2", "Sheet3"}, {false, false, false}, {"Sheet1", "Sheet2", "Sheet3"}},
        // Kept names stay unless they repeat a name before them.
        {{"Archive 1", "Archive 2", "Archive 3"}, {true, false, false}, {"Archive 1", "Archive 2", "Archive 3"}},
        {{"Archive 1", "Archive 2", "Archive 3"}, {false, true, false}, {"Archive 2", "Sheet2", "Archive 3"}},
        {{"Archive 1", "Archive 3", "Sheet3"}, {false, false, true}, {"Archive 3", "Sheet2", "Sheet3"}},
        {{"Archive 1", "Archive 2", "Archive 3"}, {false, true, true}, {"Archive 2", "Archive 3", "Sheet3"}},
        // The spreadsheet ignores the case of letters; the design-time name
        // may itself be taken.
        {{"Sheet1", "archive 1", "x"}, {true, false, false}, {"Archive 1", "Sheet2", "x"}},
        {{"x", "Sheet3", "sheet3"}, {false, false, false}, {"x", "Sheet3", "Sheet3 (2)"}},
    };
    // Written archives take the first sheets in order as "Archive n". The other sheets keep their
    // names unless one repeats an earlier name; it then falls back to "SheetK" of its place, or to
    // "SheetK (2)" when that is taken too. From Archive 1, 2, 3 with only archive 2 written: sheet
    // 0 becomes Archive 2, sheet 1's "Archive 2" repeats it and becomes Sheet2, and Archive 3
    // stays.
    for (const auto &c : cases) {
        names sheets = c.before;
        name_export_sheets(sheets, c.written);
        EXPECT_EQ(sheets, c.after) << testing::PrintToString(c.before) << " " << c.written[0] << c.written[1]
                                   << c.written[2];
    }
}

TEST(ExcelExport, FileNameRules)
{
    const struct {
        const char *chosen, *xls, *txt;
    } cases[] = {
        {"report", "report.xls", "report.txt"},
        {"report.old", "report.old", "report.old"},
        {"/data/meter.7/report", "/data/meter.7/report.xls", "/data/meter.7/report.txt"},
        {"C:\\arc.d\\r", "C:\\arc.d\\r.xls", "C:\\arc.d\\r.txt"},
        {"/data/.hidden", "/data/.hidden", "/data/.hidden"},
    };
    for (const auto &c : cases) {
        // ".xls" or ".txt" is added only when the last part of the path has no dot. A dot in a
        // folder such as "meter.7" does not count, a backslash parts a path too, and a leading
        // dot, as in ".hidden", counts as an extension.
        EXPECT_EQ(excel_file_name(c.chosen), c.xls);
        EXPECT_EQ(text_file_name(c.chosen), c.txt);
    }
}

class ExcelExportFiles : public ::testing::Test {
protected:
    TempDir dir;
};

// All archives with archive 2 empty, in Russian: sheets "Archive 1",
// "Archive 3" and an empty "Sheet3"; each sheet the header lines and the
// whole table of its archive; titles bold; afterwards the last archive is
// shown whole.
TEST_F(ExcelExportFiles, AllArchivesWithTheSecondEmpty)
{
    harness h;
    load_archives(h, {30, 0, 12});
    // The model starts on archive 1 in range mode with no range applied.
    h.model.set_shown_archive(1);
    h.model.set_display_mode(mode_range);  // the export shows every archive whole
    h.model.set_range_applied(-1);
    h.model.rebuild();
    xls::TXLSWrite w;
    xls::SetupMainWindowWriter(w);
    const std::string file = dir / "all";
    const export_outcome out = run_export(h, w, file, excel_choice::all_archives);
    ASSERT_EQ(out.status, export_status::written) << out.message;
    // The name rule appended ".xls".
    EXPECT_EQ(out.file, file + ".xls");
    // Afterwards the model shows archive 3, the last one written, whole.
    EXPECT_EQ(h.model.shown_archive(), 3);
    EXPECT_EQ(h.model.selection().mode, mode_whole);

    Cells expect;
    // Archive 1 goes to sheet 0 and archive 3 to sheet 1; archive 2 takes no sheet.
    for (const auto &[n, sheet] : {std::pair{1, 0}, std::pair{3, 1}}) {
        show_whole_archive(h.model, n);
        // A title row plus 30 or 12 records.
        EXPECT_EQ(h.model.table().rows(), n == 1 ? 31 : 13);
        expect_view(h.model, sheet, expect);
    }
    const ReadBack b = ReadWorkbook(out.file);
    EXPECT_EQ(b.sheet_names, (std::vector<std::string>{"Archive 1", "Archive 3", "Sheet3"}));
    EXPECT_EQ(cells_of(b), expect);
    EXPECT_EQ(b.cells.at({0, 0, 0}).first, "Архив стационарного расходомера \"Товра-5\"");
    // Column titles in format 1 (XF 17, bold), everything else format 0.
    const int32_t hl = 9;
    for (const auto &[key, value] : b.cells)
        EXPECT_EQ(value.second, std::get<1>(key) == hl ? 17 : 16) << std::get<0>(key) << "," << std::get<1>(key);
    ASSERT_TRUE(b.xfs.count(17) && b.xfs.count(16));
    // An XF's first value indexes the font list; a font's field 0 is its name and field 2 its bold
    // flag.
    const auto font = [&](int xf) { return b.fonts.at(b.xfs.at(xf).first); };
    EXPECT_EQ(font(16)[0], "Arial Cyr");
    EXPECT_EQ(font(17)[0], "Arial Cyr");
    EXPECT_EQ(font(17)[2], "1") << "titles bold";
    EXPECT_EQ(font(16)[2], "0");
    EXPECT_EQ(b.fonts.at(0)[0], "Arial Cyr") << "default font";
}

// One archive in English after an export of all three with the same writer:
// the selected archive with its range selection goes to the first sheet,
// the kept names stay unique, the fonts are "Arial", and the display stays.
TEST_F(ExcelExportFiles, SelectedArchiveAfterAllThree)
{
    harness h;
    h.loc.set_language(t5::lang::english);
    load_archives(h, {20, 15, 10});
    xls::TXLSWrite w;
    xls::SetupMainWindowWriter(w);
    // A name that already ends in ".xls" is used as given.
    ASSERT_EQ(run_export(h, w, dir / "three.xls", excel_choice::all_archives).status, export_status::written);
    EXPECT_EQ(ReadWorkbook(dir / "three.xls").sheet_names,
              (std::vector<std::string>{"Archive 1", "Archive 2", "Archive 3"}));

    h.model.set_shown_archive(2);
    h.model.set_display_mode(mode_range);
    h.model.set_range_applied(-1);
    h.model.rebuild();
    // The selection's bounds are copied and narrowed to 3:00 to 9:00 on one day, then applied and
    // rebuilt.
    range_bounds bounds = h.model.selection().bounds;
    bounds.start_day = 8, bounds.start_month = 2, bounds.start_hour = 3, bounds.start_minute = 0;
    bounds.end_day = 8, bounds.end_month = 2, bounds.end_hour = 9, bounds.end_minute = 0;
    h.model.set_range_bounds(bounds);
    h.model.set_range_applied(0);
    h.model.rebuild();
    ASSERT_EQ(h.model.table().rows(), 1 + 6) << "records of 3:00 .. 8:59 on 8.03";
    Cells expect;
    expect_view(h.model, 0, expect);
    // Kept to show below that the export leaves the display untouched.
    const std::vector<std::string> lines_before = h.model.text_lines();

    const export_outcome out = run_export(h, w, dir / "one.xls", excel_choice::selected_archive);
    ASSERT_EQ(out.status, export_status::written) << out.message;
    EXPECT_EQ(h.model.shown_archive(), 2);
    EXPECT_EQ(h.model.selection().mode, mode_range);
    EXPECT_EQ(h.model.text_lines(), lines_before);

    const ReadBack b = ReadWorkbook(out.file);
    // The writer keeps the sheet names of three.xls, so the rule gives the same result as archive
    // 2 alone in the name test: Archive 2, Sheet2, Archive 3.
    EXPECT_EQ(b.sheet_names, (std::vector<std::string>{"Archive 2", "Sheet2", "Archive 3"}));
    // Only sheet 0 is expected to hold cells, so the two sheets with kept names must be empty in
    // this workbook.
    EXPECT_EQ(cells_of(b), expect);
    EXPECT_EQ(b.cells.at({0, 0, 0}).first, "Archiver of stationary flow meter \"Tovra-5\"");
    EXPECT_EQ(b.fonts.at(b.xfs.at(16).first)[0], "Arial");
    EXPECT_EQ(b.fonts.at(b.xfs.at(17).first)[0], "Arial");
    EXPECT_EQ(b.fonts.at(0)[0], "Arial");

    // LibreOffice sees the same cells in every sheet of both workbooks.
    Cells three;
    // Each archive, shown whole in turn, gives the expected cells of its sheet in three.xls.
    for (int n = 1; n <= 3; ++n) {
        show_whole_archive(h.model, n);
        expect_view(h.model, n - 1, three);
    }
    // The script converts each sheet of both workbooks through LibreOffice into the csv folder;
    // exit status 3 means LibreOffice is absent.
    const xls_test::RunResult r =
        xls_test::RunCommand(xls_test::Python() + " " + xls_test::Quote(xls_test::ScriptPath("soffice_csv.py")) + " " +
                             xls_test::Quote(dir / "csv") + " " + xls_test::Quote(dir / "three.xls") + " " +
                             xls_test::Quote(out.file));
    if (r.status == 3)
        GTEST_SKIP() << "LibreOffice is not installed";
    ASSERT_EQ(r.status, 0);
    std::map<std::string, std::vector<std::string>> sheets;
    std::map<std::string, Cells> seen;
    // one.xls is compared by sheet name: Archive 2 is sheet 0, while Sheet2 and Archive 3 map to
    // indexes that hold no expected cells, so any cell there fails the comparison.
    const std::map<std::string, int> index = {{"Archive 1", 0}, {"Archive 2", 0}, {"Archive 3", 2}, {"Sheet2", 1}};
    for (const xls_test::Fields &f : xls_test::ParseLines(r.out)) {
        if (f[0] == "sheet" && f.size() == 3)
            sheets[f[1]].push_back(f[2]);
        if (f[0] == "cell" && f.size() == 6) {
            // For three.xls the index is the number after the 8 characters of "Archive ": "Archive
            // 3" gives 2.
            const int sheet = f[1] == "three" ? std::stoi(f[2].substr(8)) - 1 : index.at(f[2]);
            seen[f[1]][{sheet, std::stoi(f[3]), std::stoi(f[4])}] = f[5];
        }
    }
    EXPECT_EQ(sheets["three"], (std::vector<std::string>{"Archive 1", "Archive 2", "Archive 3"}));
    EXPECT_EQ(sheets["one"], (std::vector<std::string>{"Archive 2", "Archive 3", "Sheet2"}));
    EXPECT_EQ(seen["three"], three);
    EXPECT_EQ(seen["one"], expect);
}

// The overwrite question is asked only for an existing file, with the name
// after the name rule; declining writes nothing.
TEST_F(ExcelExportFiles, OverwriteQuestion)
{
    harness h;
    // Only archive 1 has data, yet the workbook read back still holds three sheets.
    load_archives(h, {5, 0, 0});
    xls::TXLSWrite w;
    xls::SetupMainWindowWriter(w);
    const std::string file = dir / "r.xls";
    const struct {
        bool exists, answer;
        int asked;
        export_status status;
    } cases[] = {
        {false, false, 0, export_status::written},
        {true, false, 1, export_status::declined},
        {true, true, 1, export_status::written},
    };
    for (const auto &c : cases) {
        // Each case starts without the file and creates it only where it should exist.
        std::remove(file.c_str());
        if (c.exists)
            std::ofstream(file) << "older";
        int asked = 0;
        excel_export_request req;
        // The name is chosen without an extension, so the callback must receive the name after the
        // rule, r.xls.
        req.chosen_name = dir / "r";
        req.choice = excel_choice::all_archives;
        req.confirm_overwrite = [&](const std::string &name) {
            ++asked;
            EXPECT_EQ(name, file);
            return c.answer;
        };
        const export_outcome out = export_to_excel(h.model, w, req);
        EXPECT_EQ(out.status, c.status) << c.exists << c.answer;
        EXPECT_EQ(asked, c.asked);
        // Declining must leave the older bytes; otherwise the file is a workbook of three sheets.
        if (c.status == export_status::declined)
            EXPECT_EQ(xls_test::ReadFileBytes(file), "older");
        else
            EXPECT_EQ(ReadWorkbook(file).sheet_names.size(), 3u);
    }
}


// A workbook that cannot be written: the export says why, leaves the older
// file and no temporary file, and the writer serves the next export.
TEST_F(ExcelExportFiles, UnwritableWorkbookLeavesTheOlderFile)
{
    ::chmod(dir.path().c_str(), 0755);
    const std::string locked = dir / "locked";
    fs::create_directory(locked);
    const std::string target = locked + "/book.xls";
    // An older workbook inside a folder that is made read-only next.
    std::ofstream(target) << "older";
    ::chmod(locked.c_str(), 0555);
    const std::string limited = dir / "limited.xls";
    std::ofstream(limited) << "older";
    const std::string folder = dir / "folder.xls";
    fs::create_directory(folder);

    // size_limit 0 means no limit; the 1200 records written in each child must exceed the
    // 40000-byte limit.
    const struct {
        const char *what;
        std::string file;
        bool as_nobody;
        rlim_t size_limit;
        std::string message;
    } cases[] = {
        // In the model's language, Russian.
        {"no permission", target, true, 0, "Не удается создать файл \"" + target + "\": Нет доступа"},
        {"file size limit", limited, false, 40000, "Не удается записать файл \"" + limited + "\": Файл слишком велик"},
        {"a folder", folder, false, 0, "Не удается записать файл \"" + folder + "\": это не обычный файл"},
    };
    std::string not_run;  // cases the superuser could not run as nobody
    for (const auto &c : cases) {
        // As in the text test, the user switch and the limit stay in a child process, and each
        // case builds its own model and writer there.
        const auto [code, text] = testsupport::in_child_with_text([&](std::string &out) {
            if (c.as_nobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                return 77;
            if (c.size_limit) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit lim {c.size_limit, c.size_limit};
                ::setrlimit(RLIMIT_FSIZE, &lim);
            }
            harness h;
            load_archives(h, {400, 400, 400});
            xls::TXLSWrite w;
            xls::SetupMainWindowWriter(w);
            const export_outcome o = run_export(h, w, c.file, excel_choice::all_archives);
            out = o.status == export_status::failed ? o.message : "written";
            // A writer left open after a failure is added to the text, so it fails the comparison.
            if (w.FileIsOpen())
                out += " | writer still open";
            return 0;
        });
        if (code == 77) {
            not_run += std::string(not_run.empty() ? "" : ", ") + c.what;
            continue;
        }
        ASSERT_EQ(code, 0) << c.what;
        EXPECT_EQ(text, c.message) << c.what;
    }
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(xls_test::ReadFileBytes(target), "older");
    EXPECT_EQ(xls_test::ReadFileBytes(limited), "older");
    // Only book.xls remains in the locked folder.
    size_t files = 0;
    for (const auto &e : fs::directory_iterator(locked))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
    files = 0;
    for (const auto &e : fs::directory_iterator(dir.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file beside limited.xls";

    // After a failure the same writer writes the next workbook.
    harness h;
    load_archives(h, {3, 0, 0});
    xls::TXLSWrite w;
    xls::SetupMainWindowWriter(w);
    // A folder name is used as given and fails; the same writer must then write next.xls.
    EXPECT_EQ(run_export(h, w, folder, excel_choice::all_archives).status, export_status::failed);
    const export_outcome next = run_export(h, w, dir / "next", excel_choice::all_archives);
    ASSERT_EQ(next.status, export_status::written) << next.message;
    Cells expect;
    // The model's view after the export; only sheet 0 must hold cells.
    expect_view(h.model, 0, expect);
    EXPECT_EQ(cells_of(ReadWorkbook(next.file)), expect);
    if (!not_run.empty())
        GTEST_SKIP() << "not run, no unprivileged user to switch to: " << not_run;
}

}  // namespace
