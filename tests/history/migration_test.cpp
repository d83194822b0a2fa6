// A history of schema 1, made by the program of that schema, brought to the
// current schema by either engine: every record and the download it came
// from survive, the checks pass, and adding goes on where it stood.
//
// data/history-schema1.sqlite holds, as that program added them:
// timed_hourly 100..200, 50..250 (records before and after the held ones),
// 240..300, 1000..1100 (after a gap), and untimed_same 0..20 of meter 4712.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <tuple>

#include "engines.h"
#include "fixture.h"
#include "schema.h"

namespace historytest {
namespace {

const std::string schema1_file = std::string(HISTORY_TEST_DATA) + "/history-schema1.sqlite";

// A record as schema 1 kept it, less the decoded values.
struct old_record {
    int64_t segment, seq, time, inferred;
    std::vector<uint8_t> raw;
    int64_t download;
};

// Reads a copy of the fixture: even a reading connection leaves the files
// of the write-ahead log beside a database.
class fixture_reader {
public:
    fixture_reader()
    {
        const std::string copy = dir_.file("schema1.sqlite");
        std::filesystem::copy_file(schema1_file, copy);
        if (sqlite3_open_v2(copy.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + copy);
    }
    ~fixture_reader() { sqlite3_close(db_); }
    // Every row of a query, each cell as text (NULL as nullopt) or, for
    // bytes, in PostgreSQL's hex form.
    std::vector<std::vector<std::optional<std::string>>> rows(const std::string &sql) const
    {
        std::vector<std::vector<std::optional<std::string>>> out;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::optional<std::string>> row;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                switch (sqlite3_column_type(s, c)) {
                case SQLITE_NULL: row.emplace_back(); break;
                case SQLITE_BLOB: {
                    static const char digits[] = "0123456789abcdef";
                    const auto *p = static_cast<const uint8_t *>(sqlite3_column_blob(s, c));
                    std::string hex = "\\x";
                    for (int i = 0; i < sqlite3_column_bytes(s, c); ++i) {
                        hex += digits[p[i] >> 4];
                        hex += digits[p[i] & 15];
                    }
                    row.emplace_back(hex);
                    break;
                }
                default: row.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(s, c)));
                }
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(s);
        return out;
    }
    std::vector<old_record> records() const
    {
        std::vector<old_record> out;
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db_, "SELECT segment, seq, time, inferred, raw, download FROM records ORDER BY segment, seq",
                           -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto *p = static_cast<const uint8_t *>(sqlite3_column_blob(s, 4));
            out.push_back({sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2),
                           sqlite3_column_int64(s, 3), std::vector<uint8_t>(p, p + sqlite3_column_bytes(s, 4)),
                           sqlite3_column_int64(s, 5)});
        }
        sqlite3_finalize(s);
        return out;
    }
    counts count() const
    {
        const auto n = [this](const char *table) {
            return std::stoll(*rows(std::string("SELECT count(*) FROM ") + table)[0][0]);
        };
        return {n("meters"), n("downloads"), n("segments"), n("records")};
    }

private:
    temp_dir dir_;
    sqlite3 *db_ = nullptr;
};

void pg_exec(PGconn *c, const std::string &sql)
{
    PGresult *r = PQexec(c, sql.c_str());
    const ExecStatusType st = PQresultStatus(r);
    PQclear(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw std::runtime_error(sql.substr(0, 60) + ": " + PQerrorMessage(c));
}

// Makes the schema-1 tables in an empty PostgreSQL database with the text
// that program ran, and fills them with the fixture's rows.
void load_schema1(const std::string &url, const fixture_reader &fixture)
{
    PGconn *c = PQconnectdb(url.c_str());
    try {
        pg_exec(c, "SET client_min_messages = warning");
        pg_exec(c, "CREATE TABLE tovra_schema (version INTEGER NOT NULL)");
        pg_exec(c, t5::history::postgresql_migrations[0]);
        pg_exec(c, "INSERT INTO tovra_schema VALUES (1)");
        for (const char *table : {"meters", "downloads", "descriptors", "segments", "records"}) {
            for (const auto &row : fixture.rows(std::string("SELECT * FROM ") + table)) {
                std::string sql = std::string("INSERT INTO ") + table + " OVERRIDING SYSTEM VALUE VALUES (";
                std::vector<const char *> values;
                for (size_t i = 0; i < row.size(); ++i) {
                    sql += (i ? ", $" : "$") + std::to_string(i + 1);
                    values.push_back(row[i] ? row[i]->c_str() : nullptr);
                }
                sql += ")";
                PGresult *r = PQexecParams(c, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                           nullptr, nullptr, 0);
                const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
                PQclear(r);
                if (!ok)
                    throw std::runtime_error(std::string(table) + ": " + PQerrorMessage(c));
            }
        }
        for (const char *table : {"meters", "downloads", "segments"})
            pg_exec(c, std::string("SELECT setval(pg_get_serial_sequence('") + table + "', 'id'), max(id)) FROM " +
                           table);
    } catch (...) {
        PQfinish(c);
        throw;
    }
    PQfinish(c);
}

class Migration : public ::testing::TestWithParam<std::string> {};

TEST_P(Migration, SchemaOneHistoryKeepsEveryRecordAndItsDownload)
{
    engine_instance db(GetParam());
    if (!db.store)
        GTEST_SKIP() << db.skip_reason;
    db.store.reset();
    const fixture_reader fixture;
    std::string url = db.url;
    if (GetParam() == "sqlite") {
        const std::string path = url.substr(7);
        std::filesystem::remove(path);
        std::filesystem::remove(path + "-wal");
        std::filesystem::remove(path + "-shm");
        std::filesystem::copy_file(schema1_file, path);
    } else {
        // The empty history made above is dropped for one of schema 1.
        PGconn *c = PQconnectdb(url.c_str());
        pg_exec(c, "DROP TABLE record_sources, records, segments, descriptors, downloads, meters, tovra_schema");
        PQfinish(c);
        load_schema1(url, fixture);
    }
    const std::vector<old_record> old = fixture.records();
    ASSERT_GT(old.size(), 300u);

    auto h = open_store(url);
    EXPECT_EQ(h->count(), fixture.count());
    EXPECT_EQ(h->check(), std::vector<std::string> {});

    // Every record as it was, in the order of its key.
    std::vector<std::tuple<int64_t, int64_t, int64_t, int64_t, std::vector<uint8_t>>> now, before;
    h->scan_table("records", [&](const std::vector<cell> &row) {
        now.emplace_back(std::get<int64_t>(row[0]), std::get<int64_t>(row[1]), std::get<int64_t>(row[2]),
                         std::get<int64_t>(row[3]), std::get<std::vector<uint8_t>>(row[4]));
    });
    for (const old_record &r : old)
        before.emplace_back(r.segment, r.seq, r.time, r.inferred, r.raw);
    EXPECT_TRUE(now == before);

    // Each record is named for the download that brought it, once.
    std::map<std::pair<int64_t, int64_t>, int64_t> source;  // (segment, place) -> download
    h->scan_table("record_sources", [&](const std::vector<cell> &row) {
        const int64_t segment = std::get<int64_t>(row[0]);
        for (int64_t seq = std::get<int64_t>(row[1]); seq <= std::get<int64_t>(row[2]); ++seq)
            EXPECT_TRUE(source.emplace(std::make_pair(segment, seq), std::get<int64_t>(row[3])).second)
                << "place " << seq << " of segment " << segment << " named twice";
    });
    EXPECT_EQ(source.size(), old.size());
    for (const old_record &r : old)
        EXPECT_EQ(source[std::make_pair(r.segment, r.seq)], r.download) << "segment " << r.segment << " place " << r.seq;

    // Adding goes on: what was held is recognised, what is new is appended.
    EXPECT_TRUE(h->add(download_of(timed_hourly, 50, 250)).duplicate);
    const add_result later = h->add(download_of(timed_hourly, 290, 320));
    ASSERT_EQ(later.archives.size(), 1u);
    EXPECT_EQ(later.archives[0].how, placement::appended);
    EXPECT_EQ(later.added(), 20);
    EXPECT_EQ(h->check(), std::vector<std::string> {});
    const auto recs = h->records(4711, "statd2", 1, record_wall(timed_hourly, 0), record_wall(timed_hourly, 400));
    ASSERT_EQ(recs.size(), 320u - 50u);
    for (size_t i = 0; i < recs.size(); ++i)
        EXPECT_EQ(recs[i].raw, record_of(timed_hourly, 50 + static_cast<int64_t>(i))) << i;

    // A second opening finds the current schema and changes nothing.
    h.reset();
    EXPECT_EQ(open_store(url)->count().records, fixture.count().records + 20);
}

INSTANTIATE_TEST_SUITE_P(Engines, Migration, ::testing::ValuesIn(engine_names()),
                         [](const ::testing::TestParamInfo<std::string> &p) { return p.param; });

}  // namespace
}  // namespace historytest
