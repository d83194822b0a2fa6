// The spool of downloads.
#include "spool.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

namespace t5::history {

namespace {

// Collects bytes in memory: every integer is written as 8 little-endian bytes, so u64(258) appends
// 02 01 00 00 00 00 00 00, and signed values cast to uint64_t come back whole when cast back.
class writer {
public:
    void u64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void bytes(const void *p, size_t n)
    {
        // The length goes first, so a reader knows how many bytes follow; an empty string writes
        // only its 8-byte length of zero.
        u64(n);
        const auto *b = static_cast<const uint8_t *>(p);
        out.insert(out.end(), b, b + n);
    }
    void text(const std::string &s) { bytes(s.data(), s.size()); }
    std::vector<uint8_t> out;
};

// Reads what writer wrote, in the same order, from a buffer it refers to but does not own; the
// buffer must outlive the reader.
class reader {
public:
    explicit reader(const std::vector<uint8_t> &b) : b_(b) {}
    uint64_t u64()
    {
        // Every read is bounds-checked first, so a truncated or damaged buffer throws error
        // instead of reading past its end.
        need(8);
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(b_[at_ + static_cast<size_t>(i)]) << (8 * i);
        at_ += 8;
        return v;
    }
    std::vector<uint8_t> bytes()
    {
        const uint64_t n = u64();
        // A damaged length, such as one near 2^64, fails here before any copy is tried.
        need(n);
        std::vector<uint8_t> v(b_.begin() + static_cast<std::ptrdiff_t>(at_),
                               b_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        return v;
    }
    std::string text()
    {
        const std::vector<uint8_t> v = bytes();
        return std::string(v.begin(), v.end());
    }
    // Lets deserialize refuse bytes left over after the last field.
    bool done() const { return at_ == b_.size(); }

private:
    void need(uint64_t n) const
    {
        // at_ never exceeds the buffer size, so the subtraction cannot wrap around.
        if (n > b_.size() - at_)
            throw error("a spooled download is damaged");
    }
    const std::vector<uint8_t> &b_;
    size_t at_ = 0;
};

// The first field of every serialized download; deserialize refuses any other value.
constexpr uint64_t format = 1;

}  // namespace

// Field order here must match deserialize exactly, since neither the field names nor their kinds
// are stored.
std::vector<uint8_t> serialize(const download &d)
{
    writer w;
    w.u64(format);
    w.u64(static_cast<uint64_t>(d.serial));
    w.text(d.family);
    w.u64(static_cast<uint64_t>(d.taken_at));
    w.text(d.source);
    w.bytes(d.image.data(), d.image.size());
    w.u64(d.clock.valid);
    for (int v : {d.clock.month, d.clock.day, d.clock.hour, d.clock.minute})
        w.u64(static_cast<uint64_t>(v));
    w.u64(d.medium);
    w.u64(d.archives.size());
    for (const archive_in &a : d.archives) {
        w.u64(static_cast<uint64_t>(a.number));
        const archive_config &c = a.config;
        // The nine configuration fields are widened to int64_t, so each one writes the same 8
        // bytes whatever its own width.
        for (int64_t v : {int64_t {c.period}, int64_t {c.reccount}, int64_t {c.reclen}, int64_t {c.writeindex},
                          int64_t {c.datsel[0]}, int64_t {c.datsel[1]}, int64_t {c.datsel[2]}, int64_t {c.datsel[3]},
                          int64_t {c.startaddr}})
            w.u64(static_cast<uint64_t>(v));
        w.u64(a.records.size());
        for (const auto &r : a.records)
            w.bytes(r.data(), r.size());
    }
    return std::move(w.out);
}

// Reads the fields in the order serialize writes them, narrowing each back to its field's type;
// the count checks on archives and records keep a damaged count from driving a huge loop.
download deserialize(const std::vector<uint8_t> &bytes)
{
    reader r(bytes);
    if (r.u64() != format)
        throw error("a spooled download is of an unknown form");
    download d;
    d.serial = static_cast<int64_t>(r.u64());
    d.family = r.text();
    d.taken_at = static_cast<int64_t>(r.u64());
    d.source = r.text();
    d.image = r.bytes();
    d.clock.valid = r.u64() != 0;
    d.clock.month = static_cast<int>(r.u64());
    d.clock.day = static_cast<int>(r.u64());
    d.clock.hour = static_cast<int>(r.u64());
    d.clock.minute = static_cast<int>(r.u64());
    d.medium = static_cast<uint8_t>(r.u64());
    const uint64_t archives = r.u64();
    // Limits the archive count to three before anything is read for them.
    if (archives > 3)
        throw error("a spooled download is damaged");
    for (uint64_t i = 0; i < archives; ++i) {
        archive_in a;
        a.number = static_cast<int>(r.u64());
        archive_config &c = a.config;
        c.period = static_cast<int32_t>(r.u64());
        c.reccount = static_cast<int32_t>(r.u64());
        c.reclen = static_cast<uint8_t>(r.u64());
        c.writeindex = static_cast<int16_t>(r.u64());
        for (uint8_t &x : c.datsel)
            x = static_cast<uint8_t>(r.u64());
        c.startaddr = static_cast<uint16_t>(r.u64());
        const uint64_t n = r.u64();
        // Limits the record count per archive to 65536 before reading them.
        if (n > 65536)
            throw error("a spooled download is damaged");
        for (uint64_t k = 0; k < n; ++k)
            a.records.push_back(r.bytes());
        d.archives.push_back(std::move(a));
    }
    // Bytes left after the last archive count as damage, just like bytes that are missing.
    if (!r.done())
        throw error("a spooled download is damaged");
    return d;
}

// Owns the spool's connection; the destructor closes it even when opening failed and left a partly
// made handle.
struct spool::db {
    sqlite3 *h = nullptr;
    ~db() { sqlite3_close(h); }
};

namespace {

// SQLITE_DONE and SQLITE_ROW are results of a step, not failures, so one check serves prepare,
// exec and step alike.
void check(sqlite3 *h, int rc, const std::string &path)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw error("the spool " + path + ": " + sqlite3_errmsg(h));
}

}  // namespace

spool::spool(const std::string &path) : path_(path), db_(std::make_unique<db>())
{
    make_parent_folders(path);
    // sqlite3_open_v2 may give back a handle even when it fails, so the error message is read from
    // that handle and db's destructor closes it.
    check(db_->h, sqlite3_open_v2(path.c_str(), &db_->h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), path);
    // Another program holding the file makes calls wait up to 5000 ms before they fail as busy.
    sqlite3_busy_timeout(db_->h, 5000);
    check(db_->h,
          sqlite3_exec(db_->h,
                       "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; "
                       "CREATE TABLE IF NOT EXISTS waiting (id INTEGER PRIMARY KEY, download BLOB NOT NULL)",
                       nullptr, nullptr, nullptr),
          path);
}

spool::~spool() = default;

void spool::put(const download &d)
{
    const std::vector<uint8_t> bytes = serialize(d);
    sqlite3_stmt *s = nullptr;
    // The whole serialized download goes into one row by one INSERT, so a row is either all there
    // or absent.
    check(db_->h, sqlite3_prepare_v2(db_->h, "INSERT INTO waiting (download) VALUES (?1)", -1, &s, nullptr), path_);
    // SQLITE_STATIC is enough because `bytes` stays alive until the step below has run.
    sqlite3_bind_blob(s, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(s);
    // The statement is finalized before its result is checked, so a failure does not leave it
    // open.
    sqlite3_finalize(s);
    check(db_->h, rc, path_);
}

int64_t spool::waiting()
{
    sqlite3_stmt *s = nullptr;
    check(db_->h, sqlite3_prepare_v2(db_->h, "SELECT count(*) FROM waiting", -1, &s, nullptr), path_);
    int64_t n = 0;
    // No row leaves the count at 0.
    if (sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return n;
}

// One row per pass: read the oldest, hand it on, then delete it. If add or `each` throws, the
// delete never runs and the download stays spooled for a later call.
int spool::forward(store &to, const std::function<void(const download &, const add_result &)> &each)
{
    int handed = 0;
    for (;;) {
        sqlite3_stmt *s = nullptr;
        check(db_->h, sqlite3_prepare_v2(db_->h, "SELECT id, download FROM waiting ORDER BY id LIMIT 1", -1, &s, nullptr),
              path_);
        if (sqlite3_step(s) != SQLITE_ROW) {
            sqlite3_finalize(s);
            return handed;
        }
        const int64_t id = sqlite3_column_int64(s, 0);
        // The blob's pointer is valid only until the statement is finalized, so the bytes are
        // copied into a vector first.
        const auto *p = static_cast<const uint8_t *>(sqlite3_column_blob(s, 1));
        const std::vector<uint8_t> bytes(p, p + sqlite3_column_bytes(s, 1));
        sqlite3_finalize(s);
        // A damaged row throws here and stays in the spool, which stops the loop at that row.
        const download d = deserialize(bytes);
        const add_result r = to.add(d);
        if (each)
            each(d, r);
        // The delete comes after the history took the download; a stop between the two steps
        // leaves the row to be handed on again.
        check(db_->h, sqlite3_prepare_v2(db_->h, "DELETE FROM waiting WHERE id = ?1", -1, &s, nullptr), path_);
        sqlite3_bind_int64(s, 1, id);
        const int rc = sqlite3_step(s);
        sqlite3_finalize(s);
        check(db_->h, rc, path_);
        ++handed;
    }
}

std::string default_spool_location()
{
    std::string base;
    // An empty XDG_DATA_HOME counts as unset; with neither variable set the spool goes under the
    // current directory.
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        base = ".";
    return base + "/tovra/spool.sqlite";
}

}  // namespace t5::history
