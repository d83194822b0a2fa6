// The PostgreSQL engine's refusals, and passwords kept out of every text.
#include <libpq-fe.h>

#include "engines.h"
#include "fixture.h"

namespace historytest {
namespace {

std::string open_error(const std::string &url)
{
    try {
        open_store(url);
    } catch (const error &e) {
        return e.what();
    }
    return "(opened)";
}

std::string one_value(const std::string &url, const char *sql)
{
    // libpq takes the URL as the store got it, less the scheme's "sqlite".
    PGconn *c = PQconnectdb(url.c_str());
    PGresult *r = PQexec(c, sql);
    std::string v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0)
                                                                              : std::string("error: ") + PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    return v;
}

TEST(PostgresqlHistory, NewerSchemaAndForeignTablesAreNotTouched)
{
    engine_instance db("postgresql");
    if (!db.store)
        GTEST_SKIP() << db.skip_reason;
    db.store->add(download_of(timed_hourly, 0, 10));
    db.store.reset();
    one_value(db.url, "UPDATE tovra_schema SET version = 7");
    EXPECT_NE(open_error(db.url).find("has schema 7, newer than this program's 2; it was not touched"),
              std::string::npos)
        << open_error(db.url);
    EXPECT_EQ(one_value(db.url, "SELECT version FROM tovra_schema"), "7");
    EXPECT_EQ(one_value(db.url, "SELECT count(*) FROM records"), "10");

    one_value(db.url, "DROP TABLE tovra_schema");
    EXPECT_NE(open_error(db.url).find("holds tables of another program"), std::string::npos) << open_error(db.url);
    EXPECT_EQ(one_value(db.url, "SELECT to_regclass('tovra_schema') IS NULL"), "t");
}

TEST(PostgresqlHistory, UnreachableServerNamesNoPassword)
{
    const std::string message = open_error("postgresql://meter:s3cret@/history?host=/nonexistent-tovra-socket");
    EXPECT_NE(message.find("cannot reach the history postgresql://meter:***@/history"), std::string::npos)
        << message;
    EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
}

TEST(HistoryPlaces, PasswordsAreHidden)
{
    const struct {
        const char *url, *shown;
    } cases[] = {
        {"postgresql://meter:s3cret@db.example/history", "postgresql://meter:***@db.example/history"},
        {"postgresql://meter@db.example/history", "postgresql://meter@db.example/history"},
        {"postgres://m:p%40ss@h:5433/d?sslmode=require", "postgres://m:***@h:5433/d?sslmode=require"},
        {"postgresql:///history?host=/run/pg&password=s3cret&user=m",
         "postgresql:///history?host=/run/pg&password=***&user=m"},
        {"sqlite:/home/op/h.sqlite", "sqlite:/home/op/h.sqlite"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(without_password(c.url), c.shown) << c.url;
}

}  // namespace
}  // namespace historytest
