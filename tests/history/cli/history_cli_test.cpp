// tovra history as a user runs it: downloads of a simulated meter whose
// time passes, archive files added twice, and a history copied into
// PostgreSQL that shows the same rows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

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

    // The workbook of the history is the one the file gives.
    const std::string serial0 = first_serial(db);
    const result from_history = tovra({"history", "export", serial0, "-o", dir.file("history.xls"), "--db", db});
    ASSERT_EQ(from_history.status, 0) << from_history.err;
    ASSERT_EQ(tovra({"export", file, "--xls", dir.file("file.xls"), "--all"}).status, 0);
    std::ifstream book_a(dir.file("history.xls"), std::ios::binary), book_b(dir.file("file.xls"), std::ios::binary);
    std::ostringstream sa, sb;
    sa << book_a.rdbuf();
    sb << book_b.rdbuf();
    EXPECT_GT(sa.str().size(), 10000u);
    EXPECT_TRUE(sa.str() == sb.str());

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

namespace {

// tovra run in the background, its standard error in a file.
class background {
public:
    background(std::vector<std::string> args, const std::string &err_file) : err_(err_file)
    {
        args.insert(args.begin(), {TOVRA_CLI_PATH, "--lang", "en"});
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDERR_FILENO);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            std::vector<char *> argv;
            for (auto &a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~background()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    std::string err() const
    {
        std::ifstream in(err_);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Waits until standard error holds the text (at most a minute).
    bool wait_for(const std::string &text) const
    {
        for (int i = 0; i < 600; ++i) {
            if (err().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Sends the signal and gives the exit status; -1 when it was killed by
    // a signal or did not end within a minute.
    int stop(int sig)
    {
        ::kill(pid_, sig);
        for (int i = 0; i < 600; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    }

private:
    std::string err_;
    pid_t pid_ = -1;
};

TEST(HistoryCli, CollectGoesOnPastAMeterThatFails)
{
    testsupport::temp_dir dir;
    const std::string db = "sqlite:" + dir.file("history.sqlite");
    testsupport::sim_process sim({"--seed", "6", "--advance", "10", "--tree", "c[2=m:3,5=c[0=m],7=c:silent[0=m]]"});
    // Paths as words and with --path, each collected.
    const result pass =
        tovra({"collect", "--port", sim.device(), "--speed", "19200", "5\\0", "--path", "7\\0", "--path", "2", "--db", db});
    EXPECT_EQ(pass.status, 1) << pass.err;
    EXPECT_NE(pass.err.find(sim.device() + " 7\\0: could not switch the commutators"), std::string::npos) << pass.err;
    const auto meters = lines_of(tovra({"history", "meters", "--db", db}).out);
    EXPECT_EQ(meters.size(), 3u);  // the header and the meters at 5\0 and 2
    for (const char *path : {" 5\\0: meter ", " 2: meter "})
        EXPECT_NE(pass.err.find(sim.device() + path), std::string::npos) << pass.err;
}

// A server out of reach: the downloads wait in the spool, a SIGTERM ends
// the repetition between passes, and the next run hands them on.
TEST(HistoryCli, CollectSpoolsWhileTheServerIsAway)
{
    testsupport::temp_dir dir;
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    testsupport::sim_process sim({"--seed", "3", "--advance", "10"});
    const std::string away = "postgresql:///history?host=" + dir.file("no-server") + "&user=tovra";
    {
        background collect({"collect", "--port", sim.device(), "--every", "1s", "--db", away}, dir.file("err1"));
        ASSERT_TRUE(collect.wait_for("waits in the spool")) << collect.err();
        ASSERT_TRUE(collect.wait_for("cannot reach the history")) << collect.err();
        EXPECT_EQ(collect.stop(SIGTERM), 0) << collect.err();
    }
    t5::history::testing::pg_cluster server;
    if (!server.running())
        GTEST_SKIP() << server.reason();
    const std::string pg = server.create_database();
    const result next = tovra({"collect", "--port", sim.device(), "--db", pg});
    EXPECT_EQ(next.status, 0) << next.err;
    const size_t from_spool = next.err.find("from the spool: ");
    EXPECT_NE(from_spool, std::string::npos) << next.err;
    const auto meters = lines_of(tovra({"history", "meters", "--db", pg}).out);
    ASSERT_EQ(meters.size(), 2u);
    // Every download of the first run, and this run's, each added once.
    std::istringstream row(meters[1]);
    std::string serial, family, d1, t1, d2, t2;
    long records = 0, segments = 0, gaps = 0, downloads = 0;
    row >> serial >> family >> d1 >> t1 >> d2 >> t2 >> records >> segments >> gaps >> downloads;
    EXPECT_GE(downloads, 2);
    EXPECT_EQ(gaps, 0);
    EXPECT_EQ(tovra({"history", "check", "--db", pg}).status, 0);
    const result again = tovra({"collect", "--port", sim.device(), "--db", pg});
    EXPECT_EQ(again.err.find("from the spool"), std::string::npos) << again.err;
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
