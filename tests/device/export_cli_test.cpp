// tovra export and tovra show from outside, on an archive file the meter
// simulator dumps: every sheet of the workbook holds the text view's header
// lines and exactly the cells of the table that `show --format csv` gives,
// the CSV reads back through Python's csv reader and the JSON through its
// json reader, with numbers as numbers that equal the table's texts.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/reader_lines.h"
#include "support/sim_process.h"

namespace {

using testsupport::run_command;
using fields = std::vector<std::string>;

// Root folder of the Python reader scripts, fixed at build time; the workbook reader and the
// reader for show's CSV and JSON are found below it.
const std::string scripts = TOVRA_TESTS_DIR;

// Uses /usr/bin/python3 when that file can be opened, otherwise the bare name python3, which
// run_command is left to resolve.
std::string python() { return std::ifstream("/usr/bin/python3").good() ? "/usr/bin/python3" : "python3"; }

// Runs a reader script and splits its standard output with reader_lines into one field list per
// line, the first field naming the kind of line. A nonzero exit is a non-fatal failure, so the
// caller still gets whatever lines were printed.
std::vector<fields> run_python(const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {python()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out, err;
    EXPECT_EQ(run_command(argv, &out, &err), 0) << err;
    return testsupport::reader_lines(out);
}

// Binary mode keeps the bytes of show's output unchanged, and returning the path lets the call sit
// inside a script's argument list.
std::string write_file(const std::string &path, const std::string &content)
{
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

using cells = std::map<std::tuple<int, int, int>, std::string>;

TEST(ExportCommand, WorkbookCellsEqualTheTableOfShow)
{
    testsupport::temp_dir dir;
    // The braces on the next line limit the simulator to that one statement, so it is destroyed
    // before any command reads the image it dumped.
    const std::string image = dir.file("meter.st5");
    { testsupport::sim_process sim({"--seed", "5", "--dump", image}); }

    std::string out, err;
    // The export is given the name "book", and the workbook is then read as book.xls.
    ASSERT_EQ(run_command({TOVRA_CLI_PATH, "--lang", "ru", "export", image, "--xls", dir.file("book")}, &out, &err), 0)
        << err;
    cells book;
    std::vector<std::string> sheet_names;
    // The workbook reader prints "sheet" lines of five fields with the name third, and "cell"
    // lines of seven fields: sheet, row and column in fields 1 to 3 and the text last. Lines of
    // any other shape are passed over.
    for (const fields &f : run_python({scripts + "/xls/read_xls.py", dir.file("book.xls")})) {
        if (f[0] == "sheet" && f.size() == 5)
            sheet_names.push_back(f[2]);
        if (f[0] == "cell" && f.size() == 7)
            book[{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3])}] = f[6];
    }

    cells expect;
    std::vector<std::string> names;
    // sheet counts only archives that have data, so an empty archive takes no sheet and the next
    // one moves up: with archive 2 empty, archives 1 and 3 fill sheets 0 and 1.
    int sheet = 0, archives_seen = 0;
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("archive " + std::to_string(n));
        const std::string base = "show" + std::to_string(n);
        std::string csv, text, json;
        const std::string a = std::to_string(n);
        // The CSV call comes first and decides: a nonzero exit must carry the no-data message, and
        // the archive is then skipped.
        if (run_command({TOVRA_CLI_PATH, "--lang", "ru", "show", image, "--archive", a, "--format", "csv"}, &csv, &err)) {
            // The one reason to pass an archive by: it holds no data.
            EXPECT_NE(err.find("в архиве " + a + " нет данных"), std::string::npos) << err;
            continue;
        }
        ++archives_seen;
        ASSERT_EQ(run_command({TOVRA_CLI_PATH, "--lang", "ru", "show", image, "--archive", a}, &text, &err), 0);
        ASSERT_EQ(run_command({TOVRA_CLI_PATH, "--lang", "ru", "show", image, "--archive", a, "--format", "json"},
                              &json, &err),
                  0);
        names.push_back("Archive " + a);

        // The CSV through Python's reader: a header row and one row per record.
        std::map<std::pair<int, int>, std::string> table;
        int rows = 0;
        size_t width = 0;
        // The CSV reader prints a "row" line with the row index and its field count, and a "cell"
        // line with row, column and text; row 0 holds the titles.
        for (const fields &f : run_python({scripts + "/device/read_tables.py", "csv", write_file(dir.file(base + ".csv"), csv)})) {
            if (f[0] == "row") {
                ++rows;
                // The first row fixes the width and every row must match it, so a row with a stray
                // or lost separator fails.
                if (width == 0)
                    width = std::stoul(f[2]);
                EXPECT_EQ(std::stoul(f[2]), width) << "row " << f[1];
            } else if (f[0] == "cell") {
                table[{std::stoi(f[1]), std::stoi(f[2])}] = f[3];
            }
        }
        // The titles plus at least one record.
        ASSERT_GT(rows, 1);
        const std::vector<std::string> text_lines = [&] {
            std::vector<std::string> v;
            std::istringstream in(text);
            std::string l;
            while (std::getline(in, l))
                v.push_back(l);
            return v;
        }();
        // The text view is the header lines followed by one line per CSV row, so the difference is
        // the header: 40 text lines against 31 rows leave 9.
        const int h = static_cast<int>(text_lines.size()) - rows;
        EXPECT_EQ(h, 9) << "header lines of the whole archive";
        // Empty header lines get no expected cell; each other one goes to column 0 of its own row.
        for (int i = 0; i < h; ++i)
            if (!text_lines[static_cast<size_t>(i)].empty())
                expect[{sheet, i, 0}] = text_lines[static_cast<size_t>(i)];
        // The table starts right under the header, so with 9 header lines its title row is sheet
        // row 9.
        for (const auto &[rc, t] : table)
            expect[{sheet, h + rc.first, rc.second}] = t;

        // The JSON: one record per table row, numbers typed and equal to the
        // cells, texts equal to the cells.
        std::map<std::string, int> column;
        // Column index of each title, read from row 0 of the CSV.
        for (const auto &[rc, t] : table)
            if (rc.first == 0)
                column[t] = rc.second;
        // Each JSON key beside the CSV column title that holds the same value; a text title absent
        // from this archive's table is not checked.
        const struct {
            const char *key, *title;
        } numbers[] = {{"volume_flow", "Расход (м3/час)"}, {"steam_flow", "Расход (тонн/час)"},
                       {"total_volume", "Объем (м3)"}, {"steam_temperature", "Температура пара (°C)"}},
          texts[] = {{"date", "Дата"}, {"time", "Время"}, {"notes", "Примечания"}};
        // Rows are given out in order of first appearance, starting at 1, since row 0 holds the
        // titles.
        std::map<int, int> row_of;  // record index -> table row
        // records stays -1 unless the JSON has an "archive" line, whose count must then equal the
        // data rows.
        int records = -1, checked_numbers = 0;
        for (const fields &f : run_python({scripts + "/device/read_tables.py", "json", write_file(dir.file(base + ".json"), json)})) {
            if (f[0] == "archive") {
                EXPECT_EQ(f[1], a);
                records = std::stoi(f[2]);
                continue;
            }
            // Every other line carries the record index in field 1, the key in field 2 and the
            // value after it; "value" lines give the Python type in field 3 and the number in
            // field 4.
            const int index = std::stoi(f[1]);
            if (!row_of.count(index))
                row_of[index] = static_cast<int>(row_of.size()) + 1;
            const int r = row_of[index];
            for (const auto &t : texts)
                if (f[0] == "text" && f[2] == t.key && column.count(t.title)) {
                    // A record whose cell the CSV leaves out must have an empty text.
                    const auto it = table.find({r, column[t.title]});
                    EXPECT_EQ(f[3], it == table.end() ? "" : it->second) << t.key << " of record " << index;
                }
            for (const auto &nf : numbers)
                if (f[0] == "value" && f[2] == nf.key) {
                    ASSERT_TRUE(column.count(nf.title)) << nf.key;
                    EXPECT_TRUE(f[3] == "float" || f[3] == "int") << nf.key << " is " << f[3];
                    // Both sides go through stod, so "12.50" in the CSV and 12.5 in the JSON
                    // compare equal.
                    EXPECT_DOUBLE_EQ(std::stod(f[4]), std::stod(table[{r, column[nf.title]}])) << nf.key;
                    ++checked_numbers;
                }
        }
        EXPECT_EQ(records, rows - 1);
        // Keeps a JSON with no numeric keys from passing the loop unchecked.
        EXPECT_GT(checked_numbers, 0);
        ++sheet;
    }
    // For seed 5, at least two of the three archives must have data.
    ASSERT_GE(archives_seen, 2);
    // Sheets no archive was written to keep the names of their places: with archives 1 and 3
    // written, the list becomes Archive 1, Archive 3, Sheet3.
    while (names.size() < 3)
        names.push_back("Sheet" + std::to_string(names.size() + 1));
    EXPECT_EQ(sheet_names, names);
    // Comparing the whole maps fails on a missing cell and on any extra one.
    EXPECT_EQ(book, expect);
}

TEST(ExportCommand, TextFileIsTheTextViewInWindows1251)
{
    testsupport::temp_dir dir;
    const std::string image = dir.file("meter.st5");
    { testsupport::sim_process sim({"--seed", "5", "--dump", image}); }
    std::string text, out, err;
    // The text view of archive 1 on standard output is the reference for the file.
    ASSERT_EQ(run_command({TOVRA_CLI_PATH, "--lang", "ru", "show", image, "--archive", "1"}, &text, &err), 0);
    // Given "arc", the export writes arc.txt.
    ASSERT_EQ(run_command({TOVRA_CLI_PATH, "--lang", "ru", "export", image, "--archive", "1", "--text", dir.file("arc")},
                          &out, &err),
              0)
        << err;
    std::string decoded;
    // Python decodes the file as Windows-1251, turns CR LF into LF and re-encodes it as UTF-8, so
    // the result must equal show's output byte for byte.
    ASSERT_EQ(run_command({python(), "-c",
                           "import sys; sys.stdout.buffer.write(open(sys.argv[1], 'rb').read().decode('cp1251')"
                           ".replace('\\r\\n', '\\n').encode())",
                           dir.file("arc.txt")},
                          &decoded, &err),
              0)
        << err;
    EXPECT_EQ(decoded, text);
    // Makes sure the compared text holds a Cyrillic header line and is not empty on both sides.
    EXPECT_NE(text.find("Серийный номер прибора"), std::string::npos);

    // Bad choices end with a message and write nothing.
    const std::vector<std::vector<std::string>> refused = {
        {"export", image, "--text", dir.file("x"), "--all"},
        {"export", image, "--xls", dir.file("x"), "--text", dir.file("y")},
        {"export", image, "--xls", dir.file("x"), "--range", "5.03", "7.03", "--interval", "1"},
        {"export", dir.file("missing.st5"), "--xls", dir.file("x")},
    };
    // Each refused call runs without --lang; the fourth argument labels a failure.
    for (const auto &args : refused) {
        std::vector<std::string> argv = {TOVRA_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_NE(run_command(argv, &out, &err), 0) << args[3];
        EXPECT_FALSE(err.empty());
    }
    // Every refused call aimed at x, so neither x.xls nor x.txt may exist.
    EXPECT_FALSE(std::ifstream(dir.file("x.xls")).good());
    EXPECT_FALSE(std::ifstream(dir.file("x.txt")).good());
}

}  // namespace
