// tovra info and tovra show --beyond-damage on an archive file whose archive
// has one damaged record in the middle: the valid records end just after it,
// and the older records it hides come back, decoded as before the damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/damaged_record.h"
#include "support/sim_process.h"

namespace {

using testsupport::run_command;

// Runs the tovra command line on an archive file with one damaged record in archive 3. The fixture
// dumps a simulated meter to whole.st5, keeps archive 3 as CSV rows, copies the file and damages
// the copy so that kept valid records follow the damage. The tests compare show and info on the
// damaged copy with that reference table. lines_of splits output into lines without carriage
// returns, and tovra runs the tool and collects its status, standard output and standard error.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // A trailing carriage return is dropped, so lines compare equal whether the tool ends them
        // with CRLF or LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

struct run_result {
    int status;
    std::string out, err;
};

run_result tovra(const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {TOVRA_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    run_result r;
    r.status = run_command(argv, &r.out, &r.err);
    return r;
}

class BeyondDamage : public ::testing::Test {
protected:
    // The simulator lives only inside the inner block; built with --dump it writes whole.st5, and
    // the block ends its lifetime before the file is read.
    void SetUp() override
    {
        { testsupport::sim_process sim({"--seed", "5", "--dump", whole}); }
        const run_result r = tovra({"--lang", "en", "show", whole, "--archive", "3", "--format", "csv"});
        ASSERT_EQ(r.status, 0) << r.err;
        rows = lines_of(r.out);
        // Needs enough rows that records remain on both sides of the damage, with a margin beyond
        // kept.
        ASSERT_GT(rows.size(), static_cast<size_t>(kept + 10));
        std::filesystem::copy_file(whole, damaged);
        // Damages archive 3 so that exactly kept valid records follow the damaged one.
        ASSERT_TRUE(testsupport::damage_record(damaged, 3, kept));
    }

    testsupport::temp_dir dir;
    const std::string whole = dir.file("whole.st5"), damaged = dir.file("damaged.st5");
    static constexpr int kept = 200;  // valid records after the damage
    std::vector<std::string> rows;    // the table of archive 3 before the damage, header first
};

TEST_F(BeyondDamage, ShowGivesTheValidRecordsOrTheOlderOnesAsBeforeTheDamage)
{
    // records drops the CSV header; beyond also drops the kept records and the damaged one, e.g.
    // 500 lines give 499 records and 499 - 200 - 1 = 298 older ones.
    const size_t records = rows.size() - 1, beyond = records - kept - 1;
    const std::vector<std::string> header(rows.begin(), rows.begin() + 1);
    std::vector<std::string> newest = header, older = header;
    // Valid records are the last kept rows of the reference table and the hidden older ones are
    // its first beyond rows.
    newest.insert(newest.end(), rows.end() - kept, rows.end());
    older.insert(older.end(), rows.begin() + 1, rows.begin() + 1 + static_cast<std::ptrdiff_t>(beyond));

    const struct {
        std::vector<std::string> args;
        const std::vector<std::string> &expect;
    } cases[] = {
        {{"--archive", "3"}, newest},
        {{"--beyond-damage"}, older},  // archive 3 is the last that has them
        {{"--beyond-damage", "--archive", "3"}, older},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"--lang", "en", "show", damaged, "--format", "csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const run_result r = tovra(args);
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lines_of(r.out), c.expect);
    }

    // the text view of them: the table's first row as the whole archive's text shows it
    const run_result whole_text = tovra({"--lang", "en", "show", whole, "--archive", "3"});
    const run_result text = tovra({"--lang", "en", "show", damaged, "--beyond-damage"});
    ASSERT_EQ(text.status, 0) << text.err;
    const auto a = lines_of(whole_text.out), b = lines_of(text.out);
    // The text of the older records is shorter than the whole archive's by the kept records plus
    // the damaged one, with the same header.
    ASSERT_EQ(b.size(), a.size() - kept - 1);
    // The column-title line is found by its English start; that line and the first record after it
    // must match in both texts.
    const auto columns = std::find_if(a.begin(), a.end(), [](const std::string &l) { return l.starts_with("Volume flow"); });
    ASSERT_NE(columns, a.end());
    const auto k = static_cast<size_t>(columns - a.begin());
    EXPECT_EQ(b[k], a[k]);
    EXPECT_EQ(b[k + 1], a[k + 1]);
}

TEST_F(BeyondDamage, InfoSaysHowManyOlderRecordsLieBeyondTheDamage)
{
    // info must print the same beyond count derived from the reference table.
    const std::string beyond = std::to_string(rows.size() - 1 - kept - 1);
    const struct {
        const char *lang, *line;
    } cases[] = {
        {"en", "  older records beyond a damaged record: "},
        {"ru", "  за поврежденной записью еще более старых записей: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lang);
        const run_result r = tovra({"--lang", c.lang, "info", damaged});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto lines = lines_of(r.out);
        // right under archive 3's line, which counts the records after the damage
        const auto at = std::find(lines.begin(), lines.end(), c.line + beyond + " (tovra show --beyond-damage)");
        ASSERT_NE(at, lines.end()) << r.out;
        // The line just above must be archive 3's, and its count must be kept, the valid records
        // after the damage.
        EXPECT_NE((at - 1)->find(" " + std::to_string(kept) + " ("), std::string::npos) << *(at - 1);
        EXPECT_EQ((at - 1)->rfind(c.lang == std::string("en") ? "archive 3:" : "архив 3:", 0), 0u) << *(at - 1);

        // The undamaged file must not mention records beyond damage in either language.
        const run_result clean = tovra({"--lang", c.lang, "info", whole});
        EXPECT_EQ(clean.out.find(c.line), std::string::npos) << clean.out;
    }
}

TEST_F(BeyondDamage, ShowRefusesAnArchiveWithNothingBeyond)
{
    // Asking for records beyond damage where there are none fails with a non-zero status, an empty
    // standard output and the reason on standard error, for one archive of the damaged file or for
    // the whole undamaged file.
    const struct {
        std::string file;
        std::vector<std::string> more;
        const char *message;
    } cases[] = {
        {damaged, {"--archive", "1"}, "archive 1 holds no records beyond a damaged record"},
        {whole, {}, "no archive holds records beyond a damaged record"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"--lang", "en", "show", c.file, "--beyond-damage"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const run_result r = tovra(args);
        EXPECT_NE(r.status, 0) << c.message;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
