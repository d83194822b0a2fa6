// tovra history as a user runs it: downloads of a simulated meter whose
// time passes, archive files added twice, and a history copied into
// PostgreSQL that shows the same rows.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "pg_cluster.h"
#include "support/sim_process.h"

namespace {

using testsupport::run_command;

struct result {
    int status;
    std::string out, err;
};

result tovra(std::vector<std::string> args)
{
    args.insert(args.begin(), {TOVRA_CLI_PATH, "--lang", "en"});
    result r;
    r.status = run_command(args, &r.out, &r.err);
    return r;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The serial number the history lists first.
std::string first_serial(const std::string &db)
{
    const auto lines = lines_of(tovra({"history", "meters", "--db", db}).out);
    return lines.size() > 1 ? lines[1].substr(0, lines[1].find(' ')) : std::string();
}

TEST(HistoryCli, DownloadsAWhileApartMakeOneHistoryWithoutDuplicates)
{
    testsupport::temp_dir dir;
    const std::string db = "sqlite:" + dir.file("history.sqlite");
    testsupport::sim_process sim({"--seed", "3", "--advance", "40"});
    const result first = tovra({"download", "--port", sim.device(), "--keep", "--db", db});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string serial = first_serial(db);
    ASSERT_FALSE(serial.empty());
    const auto before = lines_of(tovra({"history", "show", serial, "--archive", "1", "--format", "csv", "--db", db}).out);

    // The meter wrote 40 records into each of its three archives since.
    const result second = tovra({"download", "--port", sim.device(), "--keep", "--db", db});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("meter " + serial + ", 120 records added"), std::string::npos) << second.err;

    const result shown = tovra({"history", "show", serial, "--archive", "1", "--format", "csv", "--db", db});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const auto after = lines_of(shown.out);
    EXPECT_EQ(after.size(), before.size() + 40);
    // What was held stays as it was; no record comes twice, times never
    // go back. (A meter may write two records of one minute: the power cut
    // and the whole hour.)
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << "line " << i;
    std::set<std::string> rows;
    for (size_t i = 1; i < after.size(); ++i) {
        EXPECT_TRUE(rows.insert(after[i]).second) << "twice: " << after[i];
        if (i > 1) {
            EXPECT_LE(after[i - 1].substr(0, 16), after[i].substr(0, 16));
        }
    }
    const result check = tovra({"history", "check", "--db", db});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("2 downloads, 3 segments"), std::string::npos) << check.out;
}

TEST(HistoryCli, FileAddedTwiceAndCopiedToPostgresqlShowsTheSameRows)
{
    testsupport::temp_dir dir;
    const std::string file = dir.file("meter.st5");
    {
        testsupport::sim_process sim({"--seed", "8", "--dump", file});
    }
    const std::string db = "sqlite:" + dir.file("history.sqlite");
    const result added = tovra({"history", "add", file, "--db", db});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_NE(added.err.find("records added"), std::string::npos) << added.err;
    const result again = tovra({"history", "add", file, "--db", db});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("already in the history"), std::string::npos) << again.err;

    t5::history::testing::pg_cluster server;
    if (!server.running())
        GTEST_SKIP() << server.reason();
    const std::string pg = server.create_database();
    const result copied = tovra({"history", "copy", "--to", pg, "--db", db});
    ASSERT_EQ(copied.status, 0) << copied.err;
    EXPECT_NE(copied.out.find("checksums match"), std::string::npos) << copied.out;

    const std::string serial = first_serial(db);
    ASSERT_FALSE(serial.empty());
    EXPECT_EQ(tovra({"history", "meters", "--db", pg}).out, tovra({"history", "meters", "--db", db}).out);
    for (const char *archive : {"1", "2", "3"}) {
        const result a = tovra({"history", "show", serial, "--archive", archive, "--format", "json", "--db", db});
        const result b = tovra({"history", "show", serial, "--archive", archive, "--format", "json", "--db", pg});
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.out, b.out) << "archive " << archive;
    }
    // A copy goes into an empty history only.
    const result twice = tovra({"history", "copy", "--to", pg, "--db", db});
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.err.find("is not empty"), std::string::npos) << twice.err;
}

}  // namespace
