// The SQLite engine: one file, write-ahead log, a busy timeout, statements
// prepared once and reused, one transaction per download.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "engine.h"
#include "schema.h"

namespace t5::history {

namespace {

class sqlite_store;

// A prepared statement, reset and cleared after every use.
class statement {
public:
    // Does not own the store; it finalizes its statement when destroyed, so the store must clear
    // its statements before closing the connection.
    statement(sqlite_store &owner, sqlite3_stmt *s) : owner_(owner), s_(s) {}
    ~statement() { sqlite3_finalize(s_); }
    statement(const statement &) = delete;
    statement &operator=(const statement &) = delete;

    statement &bind(int i, int64_t v) { return check(sqlite3_bind_int64(s_, i, v)); }
    statement &bind(int i, const std::string &v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the string may be destroyed before the
        // step runs.
        return check(sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    statement &bind(int i, const std::vector<uint8_t> &v)
    {
        // SQLITE_STATIC keeps only the pointer, so the vector must stay alive until the step that
        // uses it has run.
        return check(sqlite3_bind_blob(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC));
    }
    statement &bind(int i, std::optional<double> v)
    {
        // An empty optional binds SQL NULL.
        return check(v ? sqlite3_bind_double(s_, i, *v) : sqlite3_bind_null(s_, i));
    }
    statement &bind(int i, std::optional<int> v)
    {
        return check(v ? sqlite3_bind_int(s_, i, *v) : sqlite3_bind_null(s_, i));
    }
    // True while rows come.
    bool step();
    // Steps until SQLITE_DONE and throws away any rows, for statements that are run only for their
    // effect.
    void run()
    {
        while (step()) {
        }
    }
    int64_t integer(int c) { return sqlite3_column_int64(s_, c); }
    std::string text(int c)
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s_, c));
        // A NULL column reads as an empty string.
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s_, c))) : std::string();
    }
    std::vector<uint8_t> blob(int c)
    {
        const auto *p = static_cast<const uint8_t *>(sqlite3_column_blob(s_, c));
        return p ? std::vector<uint8_t>(p, p + sqlite3_column_bytes(s_, c)) : std::vector<uint8_t>();
    }
    // Clears bindings as well, so values left from one use cannot leak into the next; rewind keeps
    // them instead.
    void reset()
    {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    // Ready to run again with the values bound so far.
    void rewind() { sqlite3_reset(s_); }

private:
    statement &check(int rc);
    // Errors go through the owner, which turns a result code into the store's error message.
    sqlite_store &owner_;
    sqlite3_stmt *s_;
};

// Resets a statement when the scope that used it ends, however it ends.
class use {
public:
    // Holds a reference only; the statement stays cached in the store and is reset when the use
    // ends.
    explicit use(statement &s) : s_(s) {}
    ~use() { s_.reset(); }
    statement *operator->() { return &s_; }
    statement &operator*() { return s_; }

private:
    statement &s_;
};

class sqlite_held;

// Reaches every statement through sql(), which caches it by its text. Two uses of the same text at
// once would share one statement, so a nested query must use different text.
class sqlite_store final : public engine_store {
public:
    sqlite_store(const std::string &path, int busy_ms);
    ~sqlite_store() override;

    std::vector<meter_summary> meters() override;
    std::vector<segment_info> segments(int64_t serial, const std::string &family) override;
    std::vector<stored_record> records(int64_t serial, const std::string &family, int archive, int64_t from,
                                       int64_t to) override;
    std::vector<std::string> check() override;
    counts count() override;
    std::string describe() const override { return "sqlite:" + path_; }
    void scan_table(const std::string &table, const row_fn &fn) override;
    void begin_load() override { begin(); }
    void load_rows(const std::string &table, const std::vector<std::vector<cell>> &rows) override;
    void end_load() override { commit(); }
    void abort_load() noexcept override { rollback(); }

    // Also called by statements; it never returns, so callers may treat anything after it as
    // unreachable.
    [[noreturn]] void fail(int rc, const char *what = nullptr) const;
    statement &sql(const char *text);
    void exec(const char *text);
    std::vector<segment_info> segments_of(int64_t meter, int archive);

protected:
    // IMMEDIATE takes the write lock at once, so a busy history fails at the start of an add and
    // not halfway through it.
    void begin() override { exec("BEGIN IMMEDIATE"); }
    void commit() override { exec("COMMIT"); }
    // noexcept and with its result ignored, since it runs while an error is already being thrown.
    void rollback() noexcept override { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }
    int64_t meter_id(int64_t serial, const std::string &family) override;
    std::vector<kept_image> images_with_hash(int64_t meter, int64_t hash) override;
    int64_t insert_download(int64_t meter, const download &d, const kept_image &image) override;
    void insert_descriptor(int64_t download, const archive_in &a) override;
    held_history &held(int64_t meter) override;
    int64_t insert_segment(int64_t meter, int archive, const archive_config &config, placement how,
                           int64_t gap_seconds, int64_t download) override;
    void insert_records(int64_t segment, int64_t download, const std::vector<record_row> &rows) override;
    void set_bounds(int64_t segment, int64_t first_seq, int64_t last_seq, int64_t first_time,
                    int64_t last_time) override;

private:
    void migrate();
    int user_version();
    std::string path_;
    int busy_ms_;
    sqlite3 *db_ = nullptr;
    // Keyed by the SQL text; std::less<> lets find() take a const char * without building a
    // std::string.
    std::map<std::string, std::unique_ptr<statement>, std::less<>> statements_;
    // One instance for the whole store; held() points it at a meter before each use.
    std::unique_ptr<sqlite_held> held_;
};

bool statement::step()
{
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // fail throws on every path, so no return is needed after it.
    owner_.fail(rc);
}

statement &statement::check(int rc)
{
    // Every bind result goes through here; a failed bind throws with "bind" in the message.
    if (rc != SQLITE_OK)
        owner_.fail(rc, "bind");
    return *this;
}

class sqlite_held final : public held_history {
public:
    sqlite_held(sqlite_store &s) : s_(s) {}
    int64_t meter = 0;
    std::vector<segment_info> segments(int archive) override { return s_.segments_of(meter, archive); }
    // Returns raw records of one segment for seq from..to inclusive, and throws when any are
    // missing: from 10 to 14 must give 5 rows.
    raw_records load(int64_t segment, int64_t from, int64_t to) override
    {
        raw_records out;
        use q(s_.sql("SELECT raw FROM records WHERE segment = ?1 AND seq BETWEEN ?2 AND ?3 ORDER BY seq"));
        q->bind(1, segment).bind(2, from).bind(3, to);
        while (q->step())
            out.push_back(q->blob(0));
        if (static_cast<int64_t>(out.size()) != to - from + 1)
            throw error("the history lacks records of segment " + std::to_string(segment) +
                        "; run `tovra history check`");
        return out;
    }
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> timed(int archive, int64_t from, int64_t to) override
    {
        std::vector<std::pair<int64_t, std::vector<uint8_t>>> out;
        // The segment bounds let whole segments outside [from, to] be skipped; ?3 and ?4 appear
        // twice and bind once. Inferred records are left out.
        use q(s_.sql("SELECT r.time, r.raw FROM segments s JOIN records r ON r.segment = s.id "
                     "WHERE s.meter = ?1 AND s.archive = ?2 AND s.last_time >= ?3 AND s.first_time <= ?4 "
                     "AND r.time BETWEEN ?3 AND ?4 AND r.inferred = 0"));
        q->bind(1, meter).bind(2, archive).bind(3, from).bind(4, to);
        while (q->step())
            out.emplace_back(q->integer(0), q->blob(1));
        return out;
    }

private:
    sqlite_store &s_;
};

sqlite_store::sqlite_store(const std::string &path, int busy_ms) : path_(path), busy_ms_(busy_ms)
{
    // One store is used by one thread at a time (its statements are its
    // own), so SQLite need not lock around every call.
    const int rc = sqlite3_open_v2(path.c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A failed open may still leave a handle, which carries a better message than the bare code
    // and must be closed.
    if (rc != SQLITE_OK) {
        const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw error("cannot open the history " + path + ": " + why);
    }
    try {
        // Extended codes carry more detail; fail reduces them to the primary code with & 0xff.
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, busy_ms_);
        // Read before anything is written: a newer schema stays untouched.
        const int v = user_version();
        refuse_newer_schema(path, v);
        if (v == 0) {
            // A version of 0 with tables already in the file means the file was not made by this
            // program, so it is left unchanged.
            use q(sql("SELECT count(*) FROM sqlite_schema"));
            if (q->step() && q->integer(0) != 0)
                throw error(path + " is a database of another program, not a meter history; it was not touched");
        }
        exec("PRAGMA journal_mode = WAL");
        // With the write-ahead log, NORMAL writes every commit to the log
        // before the add returns and syncs at checkpoints: a killed program
        // loses nothing it added and never leaves half an add; a power cut
        // may lose the newest adds, never the history's consistency.
        exec("PRAGMA synchronous = NORMAL");
        // A negative cache size is in KiB, so the page cache may use up to 16 MiB.
        exec("PRAGMA cache_size = -16384");
        // SQLite checks foreign keys only when this is set on each connection.
        exec("PRAGMA foreign_keys = ON");
        migrate();
        held_ = std::make_unique<sqlite_held>(*this);
    } catch (...) {
        // Cached statements are finalized before the close, because sqlite3_close will not close a
        // connection that still has statements open.
        statements_.clear();
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

sqlite_store::~sqlite_store()
{
    // The same order as the constructor's cleanup: statements first, then the connection.
    statements_.clear();
    sqlite3_close(db_);
}

void sqlite_store::fail(int rc, const char *what) const
{
    const std::string detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    // With extended result codes on, the low byte is the primary code: an extended busy code such
    // as SQLITE_BUSY_SNAPSHOT still maps to SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // Locked and busy mean the wait of busy_ms_ ran out; the message reports that wait.
        throw error("the history " + path_ + " is locked by another program (waited " +
                    std::to_string(busy_ms_) + " ms); nothing was changed");
    case SQLITE_NOTADB:
        throw error(path_ + " is not a meter history (" + detail + ")");
    case SQLITE_CORRUPT:
        throw error("the history " + path_ + " is damaged (" + detail + ")");
    case SQLITE_FULL:
        throw error("the disk of the history " + path_ + " is full; nothing of this download was kept");
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        throw error("the history " + path_ + " cannot be written (" + detail + ")");
    case SQLITE_IOERR:
        throw error("cannot read or write the history " + path_ + " (" + detail + ")");
    default:
        throw error(std::string("history ") + path_ + ": " + (what ? what : "") + (what ? ": " : "") + detail);
    }
}

statement &sqlite_store::sql(const char *text)
{
    auto it = statements_.find(text);
    if (it != statements_.end())
        return *it->second;
    sqlite3_stmt *s = nullptr;
    // PERSISTENT tells SQLite the statement will be reused many times, which matches the cache.
    const int rc = sqlite3_prepare_v3(db_, text, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, "prepare");
    // The key copies the text, so the text given here does not need to outlive the cache.
    return *statements_.emplace(text, std::make_unique<statement>(*this, s)).first->second;
}

void sqlite_store::exec(const char *text)
{
    char *msg = nullptr;
    const int rc = sqlite3_exec(db_, text, nullptr, nullptr, &msg);
    // The message is freed right away; fail reads the same error from the connection instead.
    sqlite3_free(msg);
    if (rc != SQLITE_OK)
        fail(rc);
}

int sqlite_store::user_version()
{
    use q(sql("PRAGMA user_version"));
    // A new, empty database reports 0.
    return q->step() ? static_cast<int>(q->integer(0)) : 0;
}

void sqlite_store::migrate()
{
    // Checked first without a lock, so opening an up-to-date history takes no write lock.
    if (user_version() == schema_version)
        return;
    exec("BEGIN IMMEDIATE");
    try {
        // Another program may have migrated while this one waited.
        int v = user_version();
        refuse_newer_schema(path_, v);
        // Runs every step from the file's version up to the current one: a file at version 1, when
        // schema_version is 3, runs entries 1 and 2.
        for (; v < schema_version; ++v)
            exec(sqlite_migrations[v]);
        // The version is written in the same transaction as the steps, so a failed migration
        // leaves both the tables and the version as they were.
        exec(("PRAGMA user_version = " + std::to_string(schema_version)).c_str());
        exec("COMMIT");
    } catch (...) {
        rollback();
        throw;
    }
    // Statements prepared against the old schema are dropped, so later queries are prepared
    // against the migrated tables.
    statements_.clear();
}

int64_t sqlite_store::meter_id(int64_t serial, const std::string &family)
{
    {
        // Insert-if-absent and then look up, so an existing meter gives its id and a new one is
        // made in the same call; the block ends the first statement's use before the second
        // starts.
        use q(sql("INSERT INTO meters (serial, family) VALUES (?1, ?2) ON CONFLICT (serial, family) DO NOTHING"));
        q->bind(1, serial).bind(2, family).run();
    }
    use q(sql(meter_query));
    q->bind(1, serial).bind(2, family);
    if (!q->step())
        throw error("a meter vanished while adding");
    return q->integer(0);
}

std::vector<kept_image> sqlite_store::images_with_hash(int64_t meter, int64_t hash)
{
    std::vector<kept_image> out;
    use q(sql("SELECT image, image_size FROM downloads WHERE meter = ?1 AND image_hash = ?2"));
    q->bind(1, meter).bind(2, hash);
    while (q->step()) {
        kept_image k;
        k.bytes = q->blob(0);
        k.size = q->integer(1);
        k.hash = hash;
        out.push_back(std::move(k));
    }
    return out;
}

int64_t sqlite_store::insert_download(int64_t meter, const download &d, const kept_image &image)
{
    use q(sql("INSERT INTO downloads (meter, taken_at, source, clock, medium, image, image_size, image_hash) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) RETURNING id"));
    q->bind(1, meter).bind(2, d.taken_at).bind(3, d.source).bind(4, clock_text(d.clock));
    q->bind(5, static_cast<int64_t>(d.medium)).bind(6, image.bytes).bind(7, image.size).bind(8, image.hash);
    // RETURNING gives the new id as the first row.
    if (!q->step())
        throw error("no id for a new download");
    const int64_t id = q->integer(0);
    // Steps on to SQLITE_DONE so the insert is finished before use resets the statement.
    q->run();
    return id;
}

void sqlite_store::insert_descriptor(int64_t download, const archive_in &a)
{
    use q(sql("INSERT INTO descriptors (download, archive, period, reccount, reclen, writeindex, datsel1, datsel2, "
              "datsel3, datsel4, startaddr, records) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"));
    const archive_config &c = a.config;
    q->bind(1, download).bind(2, static_cast<int64_t>(a.number)).bind(3, static_cast<int64_t>(c.period));
    q->bind(4, static_cast<int64_t>(c.reccount)).bind(5, static_cast<int64_t>(c.reclen));
    q->bind(6, static_cast<int64_t>(c.writeindex));
    for (int i = 0; i < 4; ++i)
        q->bind(7 + i, static_cast<int64_t>(c.datsel[i]));
    q->bind(11, static_cast<int64_t>(c.startaddr)).bind(12, static_cast<int64_t>(a.records.size()));
    q->run();
}

held_history &sqlite_store::held(int64_t meter)
{
    // Each call changes the shared object's meter, so an earlier reference now reads the new
    // meter.
    held_->meter = meter;
    return *held_;
}

std::vector<segment_info> sqlite_store::segments_of(int64_t meter, int archive)
{
    std::vector<segment_info> out;
    use q(sql(segments_query));
    // Archive 0 selects every archive.
    q->bind(1, meter).bind(2, static_cast<int64_t>(archive));
    while (q->step())
        out.push_back(segment_of_row(*q));
    return out;
}

int64_t sqlite_store::insert_segment(int64_t meter, int archive, const archive_config &c, placement how,
                                     int64_t gap_seconds, int64_t download)
{
    use q(sql("INSERT INTO segments (meter, archive, period, reccount, reclen, datsel1, datsel2, datsel3, datsel4, "
              "started_as, gap_seconds, download, first_seq, last_seq, first_time, last_time) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 0, -1, 0, 0) RETURNING id"));
    q->bind(1, meter).bind(2, static_cast<int64_t>(archive)).bind(3, static_cast<int64_t>(c.period));
    q->bind(4, static_cast<int64_t>(c.reccount)).bind(5, static_cast<int64_t>(c.reclen));
    for (int i = 0; i < 4; ++i)
        q->bind(6 + i, static_cast<int64_t>(c.datsel[i]));
    q->bind(10, std::string(placement_name(how))).bind(11, gap_seconds).bind(12, download);
    if (!q->step())
        throw error("no id for a new segment");
    const int64_t id = q->integer(0);
    q->run();
    return id;
}

void sqlite_store::insert_records(int64_t segment, int64_t download, const std::vector<record_row> &rows)
{
    // An empty batch writes no source row either.
    if (rows.empty())
        return;
    {
        use q(sql("INSERT INTO record_sources (segment, first_seq, last_seq, download) VALUES (?1, ?2, ?3, ?4)"));
        // The source row covers seq from the first row given to the last, in the order they are
        // passed.
        q->bind(1, segment).bind(2, rows.front().seq).bind(3, rows.back().seq).bind(4, download).run();
    }
    // Records go in by blocks of a statement each, which spares the
    // statement's setup per record; the rest goes one by one.
    constexpr int block = 32;
    // Built once: ?1 is the segment shared by all 32 rows, and row k uses ?(2+4k) to ?(5+4k), so
    // row 0 takes ?2..?5 and row 31 takes ?126..?129.
    static const std::string block_text = [] {
        std::string t = "INSERT INTO records (segment, seq, time, inferred, raw) VALUES ";
        for (int k = 0; k < block; ++k) {
            const int p = 2 + 4 * k;
            t += (k ? ", (?1, ?" : "(?1, ?") + std::to_string(p) + ", ?" + std::to_string(p + 1) + ", ?" +
                 std::to_string(p + 2) + ", ?" + std::to_string(p + 3) + ")";
        }
        return t;
    }();
    const auto bind_row = [](statement &q, int k, const record_row &r) {
        const int p = 2 + 4 * k;
        // With k = 0 these are ?2..?5, which also fit the one-row statement below.
        q.bind(p, r.seq).bind(p + 1, r.time).bind(p + 2, static_cast<int64_t>(r.inferred)).bind(p + 3, *r.raw);
    };
    size_t at = 0;
    // For 70 rows, two blocks cover 64 rows and the last 6 go one by one.
    if (rows.size() >= block) {
        statement &q = sql(block_text.c_str());
        use u(q);
        q.bind(1, segment);
        for (; at + block <= rows.size(); at += block) {
            for (int k = 0; k < block; ++k)
                bind_row(q, k, rows[at + static_cast<size_t>(k)]);
            q.run();
            // rewind keeps ?1 bound for the next block; the use resets and clears everything when
            // the scope ends.
            q.rewind();
        }
    }
    if (at < rows.size()) {
        statement &q = sql("INSERT INTO records (segment, seq, time, inferred, raw) VALUES (?1, ?2, ?3, ?4, ?5)");
        use u(q);
        q.bind(1, segment);
        for (; at < rows.size(); ++at) {
            bind_row(q, 0, rows[at]);
            q.run();
            // Each row's bindings are overwritten on the next pass, so rewind is enough here as
            // well.
            q.rewind();
        }
    }
}

void sqlite_store::set_bounds(int64_t segment, int64_t first_seq, int64_t last_seq, int64_t first_time,
                              int64_t last_time)
{
    // Bounds are written once the records are in, replacing the empty range set by insert_segment.
    use q(sql("UPDATE segments SET first_seq = ?2, last_seq = ?3, first_time = ?4, last_time = ?5 WHERE id = ?1"));
    q->bind(1, segment).bind(2, first_seq).bind(3, last_seq).bind(4, first_time).bind(5, last_time).run();
}

std::vector<meter_summary> sqlite_store::meters()
{
    std::vector<meter_summary> out;
    use q(sql(summary_query));
    while (q->step())
        out.push_back(meter_of_row(*q));
    return out;
}

std::vector<segment_info> sqlite_store::segments(int64_t serial, const std::string &family)
{
    use q(sql(meter_query));
    q->bind(1, serial).bind(2, family);
    // An unknown meter gives no segments rather than an error.
    if (!q->step())
        return {};
    const int64_t meter = q->integer(0);
    // Finishes the meter query before the segment query runs; the later reset by use does no harm.
    q->reset();
    return segments_of(meter, 0);
}

std::vector<stored_record> sqlite_store::records(int64_t serial, const std::string &family, int archive,
                                                 int64_t from, int64_t to)
{
    std::vector<stored_record> out;
    use q(sql(records_query));
    q->bind(1, serial).bind(2, family).bind(3, static_cast<int64_t>(archive)).bind(4, from).bind(5, to);
    while (q->step())
        out.push_back(record_of_row(*q));
    by_time(out);
    return out;
}

std::vector<std::string> sqlite_store::check()
{
    std::vector<std::string> faults;
    {
        use q(sql("PRAGMA integrity_check"));
        while (q->step()) {
            const std::string line = q->text(0);
            // integrity_check answers a single "ok" when it finds nothing; any other line is a
            // finding.
            if (line != "ok")
                faults.push_back("sqlite: " + line);
        }
    }
    {
        use q(sql("PRAGMA foreign_key_check"));
        while (q->step())
            faults.push_back("sqlite: a row of " + q->text(0) + " refers to a missing row of " + q->text(2));
    }
    // Runs the shared invariant queries until the nullptr that ends their list.
    for (const char *const *inv = invariant_queries; *inv; ++inv) {
        use q(sql(*inv));
        while (q->step())
            faults.push_back(segment_fault(q->integer(0), q->text(1)));
    }
    return faults;
}

const table_columns &table_named(const std::string &name)
{
    // Only names in copy_tables can reach the SQL that scan_table and load_rows build, since any
    // other throws.
    for (const table_columns &t : copy_tables)
        if (name == t.name)
            return t;
    throw error("no table " + name);
}

void sqlite_store::scan_table(const std::string &table, const row_fn &fn)
{
    const table_columns &t = table_named(table);
    // These statements are built per call and finalized when q ends, not kept in the cache.
    const std::string text = std::string("SELECT ") + t.columns + " FROM " + t.name + " ORDER BY " + t.order;
    sqlite3_stmt *raw = nullptr;
    const int rc = sqlite3_prepare_v2(db_, text.c_str(), -1, &raw, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, "prepare");
    statement q(*this, raw);
    // The column count comes from kinds, so columns and kinds must list the same number of
    // entries.
    const size_t n = std::strlen(t.kinds);
    std::vector<cell> row(n);
    while (q.step()) {
        for (size_t i = 0; i < n; ++i) {
            const int c = static_cast<int>(i);
            // A NULL becomes monostate whatever the column's kind.
            if (sqlite3_column_type(raw, c) == SQLITE_NULL) {
                row[i] = std::monostate {};
                continue;
            }
            switch (t.kinds[i]) {
            case 'i': row[i] = q.integer(c); break;
            case 'r': row[i] = sqlite3_column_double(raw, c); break;
            case 't': row[i] = q.text(c); break;
            // Any kind other than 'i', 'r' or 't' is read as bytes.
            default: row[i] = q.blob(c); break;
            }
        }
        // The same row vector is reused, so fn must copy what it keeps.
        fn(row);
    }
}

void sqlite_store::load_rows(const std::string &table, const std::vector<std::vector<cell>> &rows)
{
    const table_columns &t = table_named(table);
    const size_t n = std::strlen(t.kinds);
    std::string text = std::string("INSERT INTO ") + t.name + " (" + t.columns + ") VALUES (";
    // One ? per kind: three kinds give "VALUES (?, ?, ?)".
    for (size_t i = 0; i < n; ++i)
        text += i ? ", ?" : "?";
    text += ")";
    sqlite3_stmt *raw = nullptr;
    const int rc = sqlite3_prepare_v2(db_, text.c_str(), -1, &raw, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, "prepare");
    statement q(*this, raw);
    for (const std::vector<cell> &row : rows) {
        // use clears the bindings after each row, so a monostate cell, or a column the row is too
        // short to reach, is inserted as NULL.
        use u(q);
        for (size_t i = 0; i < n && i < row.size(); ++i) {
            const int at = static_cast<int>(i) + 1;
            const cell &c = row[i];
            if (const auto *v = std::get_if<int64_t>(&c))
                q.bind(at, *v);
            else if (const auto *d = std::get_if<double>(&c))
                q.bind(at, std::optional<double>(*d));
            else if (const auto *str = std::get_if<std::string>(&c))
                q.bind(at, *str);
            else if (const auto *b = std::get_if<std::vector<uint8_t>>(&c))
                q.bind(at, *b);
        }
        // Each row is its own INSERT; begin_load and end_load put all of them in one transaction.
        q.run();
    }
}

counts sqlite_store::count()
{
    use q(sql(counts_query));
    counts c;
    // Without a row, c stays as default-constructed.
    if (q->step()) {
        c.meters = q->integer(0);
        c.downloads = q->integer(1);
        c.segments = q->integer(2);
        c.records = q->integer(3);
    }
    return c;
}

}  // namespace

std::unique_ptr<store> open_sqlite(const std::string &path, int busy_ms)
{
    return std::make_unique<sqlite_store>(path, busy_ms);
}

}  // namespace t5::history
