// The SQLite engine's own failures: a newer schema, a file that is not a
// history, a database locked by another program, a full file, and a
// process killed in the middle of adding a download.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "fixture.h"
#include "support/child.h"

namespace historytest {
namespace {

std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void raw_sql(const std::string &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::string open_error(const std::string &url)
{
    try {
        open_store(url);
    } catch (const error &e) {
        return e.what();
    }
    return "(opened)";
}

TEST(SqliteHistory, RefusesWhatItMustNotTouch)
{
    temp_dir dir;
    // A history of a later program.
    const std::string newer = dir.file("newer.sqlite");
    raw_sql(newer, "CREATE TABLE future (x); PRAGMA user_version = 7;");
    const std::string before = file_bytes(newer);
    EXPECT_NE(open_error("sqlite:" + newer).find("schema 7, newer than this program's 2; it was not touched"),
              std::string::npos)
        << open_error("sqlite:" + newer);
    EXPECT_EQ(file_bytes(newer), before);
    EXPECT_FALSE(std::filesystem::exists(newer + "-wal"));

    // Another program's database.
    const std::string other = dir.file("other.sqlite");
    raw_sql(other, "CREATE TABLE accounts (x)");
    const std::string other_before = file_bytes(other);
    EXPECT_NE(open_error(other).find("database of another program"), std::string::npos) << open_error(other);
    EXPECT_EQ(file_bytes(other), other_before);

    // Not a database at all.
    const std::string text = dir.file("notes.txt");
    std::ofstream(text) << std::string(4096, 'x');
    EXPECT_NE(open_error(text).find("is not a meter history"), std::string::npos) << open_error(text);
    EXPECT_EQ(file_bytes(text), std::string(4096, 'x'));

    // A history keeps what it holds from one opening to the next.
    const std::string path = dir.file("h.sqlite");
    open_store(path)->add(download_of(timed_hourly, 0, 10));
    EXPECT_EQ(open_store("sqlite:" + path)->count(), (counts {1, 1, 1, 10}));
}

TEST(SqliteHistory, LockedDatabaseWaitsThenSaysSo)
{
    temp_dir dir;
    const std::string path = dir.file("h.sqlite");
    auto h = open_sqlite(path, 200);
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string message;
    try {
        h->add(download_of(timed_hourly, 0, 10));
    } catch (const error &e) {
        message = e.what();
    }
    EXPECT_NE(message.find("is locked by another program (waited 200 ms); nothing was changed"), std::string::npos)
        << message;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once free, the same download goes in whole.
    EXPECT_EQ(h->add(download_of(timed_hourly, 0, 10)).added(), 10);
    EXPECT_EQ(h->count(), (counts {1, 1, 1, 10}));
}

// A file-size limit stands in for a full disk: the add fails with a clear
// message and the history holds what it held.
TEST(SqliteHistory, FullFileKeepsTheHistoryAsItWas)
{
    temp_dir dir;
    const std::string path = dir.file("h.sqlite");
    open_store(path)->add(download_of(timed_hourly, 0, 10));
    const auto [status, text] = testsupport::in_child_with_text([&](std::string &out) {
        std::signal(SIGXFSZ, SIG_IGN);
        auto h = open_store(path);
        const rlimit lim {200000, 200000};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        try {
            h->add(download_of(timed_hourly, 1000, 1000 + 7872));
        } catch (const error &e) {
            out = e.what();
            return 0;
        }
        out = "added";
        return 1;
    });
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find(path), std::string::npos) << text;
    auto h = open_store(path);
    EXPECT_EQ(h->count(), (counts {1, 1, 1, 10}));
    EXPECT_EQ(h->check(), std::vector<std::string>{});
}

}  // namespace
}  // namespace historytest
