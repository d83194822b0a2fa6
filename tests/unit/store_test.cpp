// Archive files: the file forms and sizes, the checks before reading and
// before overwriting with their messages, the name rule, the extended part,
// and saves that never destroy the old file when they fail.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "com/engine.h"
#include "download/datasets.h"
#include "text/cp1251.h"
#include "store/arcfile.h"
#include "tovracom.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// One call to the message handler, as record_message saw it.
struct seen_message {
    std::string text, caption;
    int32_t kind;
};
// Messages in call order. SetUp clears the list, and tests clear it again before each case they
// count.
std::vector<seen_message> g_seen;
// The value record_message hands back to the caller. The overwrite test sets 1 for OK and 0 for
// Cancel.
int32_t g_answer = 1;

int32_t record_message(const char *text, const char *caption, int32_t kind)
{
    g_seen.push_back({text, caption, kind});
    return g_answer;
}

t5_shortstring ss(const std::string &s)
{
    // len takes the byte size of s, so UTF-8 Cyrillic counts two bytes a letter and '№' three.
    t5_shortstring r {};
    r.len = static_cast<uint8_t>(s.size());
    std::memcpy(r.text, s.data(), s.size());
    return r;
}
// Reads back exactly len bytes of text, so a short string holding a zero byte keeps it.
std::string str(const t5_shortstring &s) { return std::string(s.text, s.len); }

bytes_t read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return bytes_t(std::istreambuf_iterator<char>(f), {});
}
void write_file(const std::string &path, const bytes_t &b)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}
bool exists(const std::string &path)
{
    struct stat st {};
    // lstat, not stat, so a symbolic link counts as existing even when its target does not.
    return ::lstat(path.c_str(), &st) == 0;
}

// A memory image whose bytes differ from block to block and family to family.
bytes_t make_image(const t5::tcom_pribor_envir &e, unsigned seed)
{
    // image_size() is the family's memory image length. i/251 shifts the pattern by one every 251
    // bytes, and seeds that differ by less than 256 give images that differ at every byte.
    bytes_t img(static_cast<size_t>(e.image_size()));
    for (size_t i = 0; i < img.size(); ++i)
        img[i] = static_cast<uint8_t>(i * 7 + i / 251 + seed);
    return img;
}

// The bytes of an archive file: header record, image, extra bytes.
bytes_t file_bytes(const t5::tcom_pribor_envir &e, const bytes_t &image, size_t extra_bytes = 0)
{
    // The header record is block_length bytes: the family signature, then zeros. extra_bytes
    // appends zeros after the image, for the extended part or for size tests.
    bytes_t b(static_cast<size_t>(e.block_length), 0);
    std::copy(e.file_signature.begin(), e.file_signature.end(), b.begin());
    b.insert(b.end(), image.begin(), image.end());
    b.resize(b.size() + extra_bytes, 0);
    return b;
}

class ArchiveFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces XXXXXX in place, so tmpl holds the new folder's path afterwards.
        char tmpl[] = "/tmp/tovra_store_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        g_seen.clear();
        g_answer = 1;
        // All messages go to record_message, and language 0 gives the Russian texts the tests
        // compare against.
        t5_set_message_handler(&record_message);
        t5_change_language(0);
    }
    void TearDown() override
    {
        for (uint8_t h : handles_)
            t5_free_data(h);
        t5_set_message_handler(nullptr);
        t5_change_language(0);
        // u+rwx comes first because some tests leave a folder unwritable or a file unreadable,
        // which rm -rf alone could not clear.
        std::string cmd = "chmod -R u+rwx '" + dir_ + "' && rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }

    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    // An archive data set holding image, as a download leaves it.
    uint8_t image_set(const t5::tcom_pribor_envir &e, bytes_t image)
    {
        // take_free_set returns a negative value when no set is free. The handle is recorded so
        // TearDown frees it.
        const int h = t5::take_free_set(t5::kind_archive, e);
        EXPECT_GE(h, 0);
        handles_.push_back(static_cast<uint8_t>(h));
        t5::data_set_at(static_cast<uint8_t>(h))->replace_image(std::move(image));
        return static_cast<uint8_t>(h);
    }

    struct load_result {
        int32_t code;
        bool ok;
        uint8_t handle;
        std::string loaded;
        std::string comment;
        double stamp1, stamp2;
    };
    load_result load(const std::string &name, uint8_t type, bool adv = false, int32_t max_comment = 255)
    {
        t5_shortstring n = ss(name), loaded, comment;
        loaded.len = 99;
        comment.len = 99;
        load_result r {};
        // Handle 222 and stamps -7 mark values the call never wrote. loaded and comment are read
        // back only after T5_START_OK, and only then is the handle kept for TearDown.
        r.handle = 222;
        r.ok = !adv;  // whatever it held, the call must set it
        r.stamp1 = r.stamp2 = -7.0;
        r.code = adv ? t5_load_arc_adv(&n, &comment, max_comment, &r.stamp1, &r.stamp2, &loaded, 255, &r.ok, type,
                                       &r.handle)
                     : t5_load_arc(&n, &loaded, 255, &r.ok, type, &r.handle);
        if (r.code == T5_START_OK) {
            handles_.push_back(r.handle);
            r.loaded = str(loaded);
            if (adv)
                r.comment = str(comment);
        }
        return r;
    }
    const bytes_t &image_of(uint8_t handle) { return t5::data_set_at(handle)->image; }

    bool save(uint8_t handle, const std::string &name, bool &ok, std::string *saved = nullptr)
    {
        t5_shortstring n = ss(name), out;
        out.len = 99;
        // The return value says whether the call accepted the set; ok says whether a file was
        // written.
        const bool r = t5_save_arc(handle, &n, &out, 255, &ok);
        if (saved)
            *saved = str(out);
        return r;
    }
    bool save_adv(uint8_t handle, const std::string &name, const std::string &comment, double s1, double s2, bool &ok)
    {
        t5_shortstring n = ss(name), c = ss(comment), out;
        return t5_save_arc_adv(handle, &n, &c, s1, s2, &out, 255, &ok);
    }

    std::vector<std::string> files_in_dir() const
    {
        std::vector<std::string> names;
        // Sorted names without "." and "..", used to show that a save leaves no temporary file
        // behind.
        if (DIR *d = ::opendir(dir_.c_str())) {
            while (dirent *e = ::readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    names.push_back(e->d_name);
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir_;
    std::vector<uint8_t> handles_;
};

const t5::tcom_pribor_envir &statd2() { return t5::statd2_engine(); }
const t5::tcom_pribor_envir &serv() { return t5::serv_engine(); }

TEST_F(ArchiveFiles, SaveAndLoadGiveBackTheImageByteForByte)
{
    // Sizes follow block_length*(block_count+1) for header and image, plus 32 records for the
    // extended part. statd2 is 36*1025 = 36900 and 36900 + 32*36 = 38052. serv is 72*513 = 36936
    // and 36936 + 32*72 = 39240. The third family is 36*961 = 34596, plus 1152.
    struct {
        const t5::tcom_pribor_envir &engine;
        bool extended;
        size_t size;
        const char *ext;
    } cases[] = {
        {statd2(), false, 36900, ".st5"},
        {statd2(), true, 38052, ".st5"},
        {serv(), false, 36936, ".sc5"},
        {serv(), true, 39240, ".sc5"},
        {t5::stat_engine(), false, 34596, ".tv5"},
        {t5::stat_engine(), true, 35748, ".tv5"},
    };
    unsigned seed = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.ext) + (c.extended ? " extended" : " plain"));
        const bytes_t image = make_image(c.engine, seed);
        const uint8_t h = image_set(c.engine, image);
        const std::string name = path("arc" + std::to_string(seed++));
        bool ok = false;
        std::string saved;
        // The comment holds Cyrillic and '№' in UTF-8. Saving converts it, and loading must give
        // the same UTF-8 text back.
        ASSERT_TRUE(c.extended ? save_adv(h, name, "Котельная №2", 45000.25, -1.5, ok) : save(h, name, ok, &saved));
        ASSERT_TRUE(ok);
        if (!c.extended)
            EXPECT_EQ(saved, name);  // as given, without the extension
        const bytes_t file = read_file(name + c.ext);
        ASSERT_EQ(file.size(), c.size);
        EXPECT_TRUE(std::equal(c.engine.file_signature.begin(), c.engine.file_signature.end(), file.begin()));
        // After the signature the header record is zero up to block_length, and the image follows
        // it unchanged.
        EXPECT_TRUE(std::all_of(file.begin() + 7, file.begin() + c.engine.block_length, [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin() + c.engine.block_length));

        const load_result r = load(name, c.engine.type_code, true);
        ASSERT_EQ(r.code, T5_START_OK);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.loaded, name);
        EXPECT_EQ(image_of(r.handle), image);
        EXPECT_EQ(t5::data_set_at(r.handle)->type_code, c.engine.type_code);
        // A plain file has no extended part, so the extended load reports the default comment and
        // zero stamps.
        EXPECT_EQ(r.comment, c.extended ? "Котельная №2" : "Товра-5");
        EXPECT_EQ(r.stamp1, c.extended ? 45000.25 : 0.0);
        EXPECT_EQ(r.stamp2, c.extended ? -1.5 : 0.0);

        // Saved again from the loaded set, the file is the same file.
        ASSERT_TRUE(c.extended ? save_adv(r.handle, name + "_again", r.comment, r.stamp1, r.stamp2, ok)
                               : save(r.handle, name + "_again", ok));
        ASSERT_TRUE(ok);
        EXPECT_EQ(read_file(name + "_again" + c.ext), file);
    }
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(ArchiveFiles, FileSizeDecidesWhetherAStatd2FileLoads)
{
    const bytes_t image = make_image(statd2(), 3);
    const bytes_t plain = file_bytes(statd2(), image);
    struct { size_t size; bool loads; } cases[] = {
        {36899, false},  // one byte short of the image
        {36900, true},
        {36935, true},   // trailing bytes shorter than a record are ignored
        {36936, false},  // one record too many
        {38051, false},
        {38052, true},   // extended form
        {38087, true},
        {38088, false},
        {36, false},     // header record only
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        // A good plain file is cut or padded to each size. A size loads only when the trailing
        // bytes past the plain or extended form are shorter than one 36-byte record.
        bytes_t b = plain;
        b.resize(c.size, 0);
        const std::string name = path("size" + std::to_string(c.size) + ".st5");
        write_file(name, b);
        g_seen.clear();
        // Type 4 is the statd2 family code throughout this file. Even a refused file gives
        // T5_START_OK, with the failure carried by ok and by one message of kind 0.
        const load_result r = load(name, 4);
        ASSERT_EQ(r.code, T5_START_OK);
        EXPECT_EQ(r.ok, c.loads);
        if (c.loads) {
            EXPECT_EQ(image_of(r.handle), image);
            EXPECT_EQ(r.loaded, name);
            EXPECT_TRUE(g_seen.empty());
        } else {
            // The data set stays taken, without an image, until freed.
            EXPECT_EQ(t5::data_set_at(r.handle)->kind, t5::kind_archive);
            EXPECT_TRUE(image_of(r.handle).empty());
            EXPECT_EQ(r.loaded, "");
            ASSERT_EQ(g_seen.size(), 1u);
            EXPECT_EQ(g_seen[0].text, "Неверный размер файла");
            EXPECT_EQ(g_seen[0].caption, "Ошибка чтения");
            EXPECT_EQ(g_seen[0].kind, 0);
        }
    }
}

TEST_F(ArchiveFiles, FilesThatAreNotArchivesOfTheFamilyAreRefusedWithTheirMessage)
{
    // The expected text keeps its double space and \r\n line break, since messages are compared
    // byte for byte.
    const std::string not_statd2 = "Файл не является\r\nфайлом  архива стационара TOVRA-5.";
    write_file(path("serv.sc5"), file_bytes(serv(), make_image(serv(), 4)));
    write_file(path("empty"), {});
    write_file(path("short"), {0x2C, 0x9B, 0x00});
    bytes_t text(36900, 'x');
    write_file(path("text.txt"), text);
    ASSERT_EQ(::mkdir(path("folder.st5").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(path("pipe.st5").c_str(), 0644), 0);

    struct { std::string name; std::string text; std::string caption; } cases[] = {
        {path("serv.sc5"), not_statd2, "Ошибка чтения"},
        {path("empty"), "", ""},  // filled below: the name gets ".st5"
        {path("short.x"), "", ""},
        {path("text.txt"), not_statd2, "Ошибка чтения"},
        {path("missing.st5"), "Файл " + path("missing.st5") + " не найден", "Ошибка чтения"},
        {path("missing"), "Файл " + path("missing.st5") + " не найден", "Ошибка чтения"},
        {path("folder.st5"), "Ошибка чтения\r\n" + path("folder.st5") + "\r\nЭто папка, а не файл", "Ошибка чтения"},
        {path("pipe.st5"), "Ошибка чтения\r\n" + path("pipe.st5") + "\r\nЭто не обычный файл", "Ошибка чтения"},
    };
    // "empty" has no dot, so the load opens empty.st5, which is written here empty. "short.x" has
    // a dot and is opened as given. Both get the not-a-statd2-archive message.
    write_file(path("empty.st5"), {});
    cases[1].text = not_statd2, cases[1].caption = "Ошибка чтения";
    write_file(path("short.x"), {0x2C, 0x9B, 0x00});
    cases[2].text = not_statd2, cases[2].caption = "Ошибка чтения";

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        g_seen.clear();
        const load_result r = load(c.name, 4, true);
        ASSERT_EQ(r.code, T5_START_OK);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.loaded, "");
        EXPECT_TRUE(image_of(r.handle).empty());
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].text, c.text);
        EXPECT_EQ(g_seen[0].caption, c.caption);
        EXPECT_EQ(g_seen[0].kind, 0);
    }

    // The serv file is a good file of its own family; English messages.
    t5_change_language(1);
    g_seen.clear();
    EXPECT_TRUE(load(path("serv.sc5"), 1).ok);
    EXPECT_FALSE(load(path("serv.sc5"), 0).ok);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].text, "This file is not\r\nfile  of archive of stationar TOVRA-5.");
    EXPECT_EQ(g_seen[0].caption, "Error of read");
}

TEST(ArchiveFileExports, OrdinalsNameTheirFunctions)
{
    struct { uint16_t ordinal; const void *function; } cases[] = {
        {2, reinterpret_cast<const void *>(&t5_change_language)},
        {102, reinterpret_cast<const void *>(&t5_load_arc)},
        {103, reinterpret_cast<const void *>(&t5_save_arc)},
        {106, reinterpret_cast<const void *>(&t5_save_arc_adv)},
        {107, reinterpret_cast<const void *>(&t5_load_arc_adv)},
    };
    for (auto c : cases)
        EXPECT_EQ(t5_export_by_ordinal(c.ordinal), c.function) << c.ordinal;
}

TEST_F(ArchiveFiles, LoadStartCodes)
{
    t5_shortstring n = ss(path("none"));
    t5_shortstring loaded;
    bool ok = true;
    uint8_t h = 77;
    // Types 2, 3, 5 and 255 give start code 3 before any file work, and the handle is left as it
    // was.
    struct { uint8_t type; int32_t code; } codes[] = {{2, 3}, {3, 3}, {5, 3}, {255, 3}};
    for (auto c : codes) {
        EXPECT_EQ(t5_load_arc(&n, &loaded, 255, &ok, c.type, &h), c.code) << int(c.type);
        EXPECT_EQ(h, 77);
    }
    // job_guard false stands for a running job, so load answers T5_START_BUSY. It is set back to
    // true before anything else runs.
    t5::status().job_guard.store(false);
    EXPECT_EQ(t5_load_arc(&n, &loaded, 255, &ok, 4, &h), T5_START_BUSY);
    t5::status().job_guard.store(true);
    EXPECT_EQ(h, 77);

    std::vector<uint8_t> taken;
    // Taking every free set as a current-values set leaves none for the load, which answers
    // T5_START_NO_SET. The sets are freed right after.
    for (int k; (k = t5::take_free_set(t5::kind_curvals, statd2())) >= 0;)
        taken.push_back(static_cast<uint8_t>(k));
    EXPECT_EQ(t5_load_arc(&n, &loaded, 255, &ok, 4, &h), T5_START_NO_SET);
    for (uint8_t k : taken)
        t5_free_data(k);
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(ArchiveFiles, NameWithoutAnyDotGetsTheFamilyExtension)
{
    ASSERT_EQ(::mkdir(path("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(path("a.b").c_str(), 0755), 0);
    const uint8_t h = image_set(statd2(), make_image(statd2(), 5));
    // The family extension is added only when the whole path has no dot. "a.b/arch" keeps its name
    // because of the folder's dot, and "arch." keeps its trailing dot. The saved name is always
    // the name given, and loading with it finds the file.
    struct { std::string given; std::string created; } cases[] = {
        {path("a/arch"), path("a/arch.st5")},
        {path("a.b/arch"), path("a.b/arch")},  // the dot of the folder counts
        {path("a/arch.dat"), path("a/arch.dat")},
        {path("a/arch."), path("a/arch.")},
    };
    for (const auto &c : cases) {
        bool ok = false;
        std::string saved;
        ASSERT_TRUE(save(h, c.given, ok, &saved));
        EXPECT_TRUE(ok) << c.given;
        EXPECT_EQ(saved, c.given);
        EXPECT_EQ(read_file(c.created).size(), 36900u) << c.created;
        const load_result r = load(c.given, 4);
        EXPECT_TRUE(r.ok) << c.given;
        EXPECT_EQ(r.loaded, c.given);
    }
    EXPECT_FALSE(exists(path("a.b/arch.st5")));
}

TEST_F(ArchiveFiles, OverwritingAsksForArchivesOfTheFamilyAndRefusesAnythingElse)
{
    const bytes_t old_statd2 = file_bytes(statd2(), make_image(statd2(), 6));
    const bytes_t serv_file = file_bytes(serv(), make_image(serv(), 7));
    const bytes_t new_image = make_image(statd2(), 8);
    const std::string question = "Файл уже существует.\r\nЗаписать поверх старого?";
    const std::string refusal =
        "Файл уже существует и не является\r\nфайлом архива.\r\nЗапись невозможна.";
    // Only a file of the same family raises the question (kind 1, caption WARNING !!!), and the
    // handler's answer decides. Any other existing file, even an empty one or another family's
    // archive, is refused with kind 0 and left as it was.
    struct {
        const char *what;
        bytes_t existing;
        int32_t answer;
        std::string text, caption;
        int32_t kind;
        bool replaced;
    } cases[] = {
        {"same family, OK", old_statd2, 1, question, "WARNING !!!", 1, true},
        {"same family, Cancel", old_statd2, 0, question, "WARNING !!!", 1, false},
        {"serv archive", serv_file, 1, refusal, "Ошибка записи", 0, false},
        {"text file", bytes_t(100, 'a'), 1, refusal, "Ошибка записи", 0, false},
        {"empty file", {}, 1, refusal, "Ошибка записи", 0, false},
    };
    const uint8_t h = image_set(statd2(), new_image);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = path("target.st5");
        write_file(name, c.existing);
        g_seen.clear();
        g_answer = c.answer;
        // ok and saved start at values opposite to the expected outcome. saved is emptied whenever
        // nothing is written.
        bool ok = !c.replaced;
        std::string saved = "x";
        EXPECT_TRUE(save(h, name, ok, &saved));
        EXPECT_EQ(ok, c.replaced);
        EXPECT_EQ(saved, c.replaced ? name : "");
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].text, c.text);
        EXPECT_EQ(g_seen[0].caption, c.caption);
        EXPECT_EQ(g_seen[0].kind, c.kind);
        EXPECT_EQ(read_file(name), c.replaced ? file_bytes(statd2(), new_image) : c.existing);
        EXPECT_EQ(files_in_dir(), std::vector<std::string> {"target.st5"});  // no temporary file left
    }

    // Without a handler the question is answered Cancel.
    write_file(path("target.st5"), old_statd2);
    // With no handler the message goes to stderr and the question counts as Cancel, so the old
    // file must stay as it was.
    t5_set_message_handler(nullptr);
    testing::internal::CaptureStderr();
    bool ok = true;
    EXPECT_TRUE(save(h, path("target.st5"), ok));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    EXPECT_NE(err.find("WARNING !!!"), std::string::npos);
    EXPECT_EQ(read_file(path("target.st5")), old_statd2);
}

TEST_F(ArchiveFiles, ExtendedFormComment)
{
    std::string hundred;
    for (int i = 0; i < 50; ++i)
        hundred += i % 2 ? "Ж" : "q";  // 50 characters, 75 bytes
    for (int i = 0; i < 50; ++i)
        hundred += "№";                 // 100 characters in all
    // 75 bytes cover the first 50 characters, and 13 '№' of 3 UTF-8 bytes each add 39: 63
    // characters in all, the most a comment keeps.
    const std::string first63 = hundred.substr(0, 25 * 3 + 13 * 3);  // 50 + 13 characters

    struct {
        const t5::tcom_pribor_envir &engine;
        std::string comment;
        std::string expect;
        size_t stamp_record;  // record of the extended part that holds the stamps
    } cases[] = {
        {statd2(), hundred, first63, 2},
        {statd2(), "", "", 1},
        {statd2(), std::string(35, 'a'), std::string(35, 'a'), 1},
        {statd2(), std::string(36, 'a'), std::string(36, 'a'), 2},  // zero byte opens record 1
        {serv(), hundred, first63, 1},
        {statd2(), "ok\xD0", "ok?", 1},                   // malformed UTF-8
        {statd2(), "ñ日x", "??x", 1},                       // outside the code page
        {statd2(), std::string("ab\0cd", 5), "ab", 1},     // a zero byte ends a comment
    };
    // The stamps go into the record after the one holding the comment's zero byte. With statd2's
    // 36-byte records, 63 characters put the zero at byte 63, in record 1, so the stamps go in
    // record 2. 35 'a' put it at byte 35, so record 1. serv's 72-byte records keep byte 63 in
    // record 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expect);
        const uint8_t h = image_set(c.engine, make_image(c.engine, 9));
        const std::string name = path("ext");
        // Each family's file is removed before saving so no overwrite question arises. The other
        // family's file stays, and the last load below relies on it.
        std::remove((name + std::string(c.engine.file_extension)).c_str());
        bool ok = false;
        ASSERT_TRUE(save_adv(h, name, c.comment, 1.25, 2.5, ok));
        ASSERT_TRUE(ok);
        const bytes_t file = read_file(name + std::string(c.engine.file_extension));
        const size_t bl = static_cast<size_t>(c.engine.block_length);
        // ext is where the extended part starts, right after the header and image records.
        const size_t ext = bl * static_cast<size_t>(c.engine.block_count + 1);
        ASSERT_EQ(file.size(), ext + 32 * bl);
        // The comment in the file is Windows-1251, ended by a zero byte.
        size_t zero = 0;
        while (file[ext + zero] != 0)
            ++zero;
        EXPECT_LE(zero, 63u);
        EXPECT_EQ(file[ext + zero], 0);
        EXPECT_EQ(std::string(file.begin() + static_cast<long>(ext), file.begin() + static_cast<long>(ext + zero)),
                  t5::utf8_to_cp1251(c.expect));
        // The stamp record: two doubles, zeros after them and up to the end.
        const size_t stamps = ext + c.stamp_record * bl;
        double s1, s2;
        std::memcpy(&s1, &file[stamps], 8);
        std::memcpy(&s2, &file[stamps + 8], 8);
        EXPECT_EQ(s1, 1.25);
        EXPECT_EQ(s2, 2.5);
        EXPECT_TRUE(std::all_of(file.begin() + static_cast<long>(stamps + 16), file.end(), [](uint8_t b) { return b == 0; }));

        const load_result r = load(name, c.engine.type_code, true);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.comment, c.expect);
        EXPECT_EQ(r.stamp1, 1.25);
        EXPECT_EQ(r.stamp2, 2.5);
    }

    // A Cyrillic comment cut to a small room keeps whole letters.
    const load_result small = load(path("ext"), 1, true, 8);
    ASSERT_TRUE(small.ok);
    EXPECT_EQ(small.comment, "qЖqЖq");  // the next letter would need bytes 8 and 9
}

TEST_F(ArchiveFiles, ExtendedFilesFromTheFieldReadTheSame)
{
    // Written by hand: "№5 Котельная" in Windows-1251, its zero byte, and
    // the stamps in the record after the one that holds the zero.
    const std::string cp = "\xB9" "5 \xCA\xEE\xF2\xE5\xEB\xFC\xED\xE0\xFF";
    struct { std::string comment_bytes; size_t stamp_record; std::string expect; } cases[] = {
        {cp, 1, "№5 Котельная"},
        {std::string(64, 'A'), 2, std::string(64, 'A')},  // no zero among the first 64 bytes
        {std::string(40, 'B'), 2, std::string(40, 'B')},
    };
    const bytes_t image = make_image(statd2(), 10);
    for (const auto &c : cases) {
        // 32*36 zero bytes form the extended part, so a comment shorter than 64 bytes is ended by
        // the zero that follows it.
        bytes_t b = file_bytes(statd2(), image, 32 * 36);
        // 1025 records of 36 bytes: the header plus the statd2 image.
        const size_t ext = 1025 * 36;
        std::memcpy(&b[ext], c.comment_bytes.data(), c.comment_bytes.size());
        const double s1 = 36526.5, s2 = 40000.0;
        std::memcpy(&b[ext + c.stamp_record * 36], &s1, 8);
        std::memcpy(&b[ext + c.stamp_record * 36 + 8], &s2, 8);
        write_file(path("field.st5"), b);
        const load_result r = load(path("field.st5"), 4, true);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.comment, c.expect);
        EXPECT_EQ(r.stamp1, s1);
        EXPECT_EQ(r.stamp2, s2);
        EXPECT_EQ(image_of(r.handle), image);
    }
}

TEST_F(ArchiveFiles, SaveRefusesDataSetsThatHoldNoArchive)
{
    const int curvals = t5::take_free_set(t5::kind_curvals, statd2());
    ASSERT_GE(curvals, 0);
    handles_.push_back(static_cast<uint8_t>(curvals));
    const uint8_t empty = image_set(statd2(), {});
    const uint8_t good = image_set(statd2(), make_image(statd2(), 11));
    uint8_t free_handle = 0;
    // Scans from handle 0 for the first free set. The sets taken above are not free.
    while (!t5::data_set_at(free_handle)->is_free())
        ++free_handle;
    struct { uint8_t handle; bool result; } cases[] = {
        {101, false}, {200, false}, {free_handle, false}, {static_cast<uint8_t>(curvals), false},
        {empty, true},  // accepted, nothing to write: ok false
    };
    for (auto c : cases) {
        bool ok = true;
        EXPECT_EQ(save(c.handle, path("refused"), ok), c.result) << int(c.handle);
        if (c.result)
            EXPECT_FALSE(ok);
        bool ok2 = true;
        EXPECT_EQ(save_adv(c.handle, path("refused"), "c", 0, 0, ok2), c.result) << int(c.handle);
    }
    // The image of a running download belongs to its job.
    t5::status().job_guard.store(false);
    // current_handle names good as the running job's set, so save refuses it and no file appears.
    t5::status().current_handle.store(good);
    bool ok = false;
    EXPECT_FALSE(save(good, path("refused"), ok));
    t5::status().job_guard.store(true);
    EXPECT_TRUE(files_in_dir().empty());
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(ArchiveFiles, FailedSavesLeaveTheOldFileAndSayWhy)
{
    const bytes_t old_file = file_bytes(statd2(), make_image(statd2(), 12));
    const uint8_t h = image_set(statd2(), make_image(statd2(), 13));
    ASSERT_EQ(::mkdir(path("folder.st5").c_str(), 0755), 0);
    // Each name fails before any file is written. The message starts with the caption text and a
    // line break and names the reason.
    struct { std::string name; std::string reason; } cases[] = {
        {path("folder.st5"), "Это папка, а не файл"},
        {path("no/such/dir/arc"), "Папка не найдена"},
        {path("folder.st5/x/arc"), "Папка не найдена"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        g_seen.clear();
        bool ok = true;
        EXPECT_TRUE(save(h, c.name, ok));
        EXPECT_FALSE(ok);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].caption, "Ошибка записи");
        EXPECT_EQ(g_seen[0].text.rfind("Ошибка записи\r\n", 0), 0u) << g_seen[0].text;
        EXPECT_NE(g_seen[0].text.find(c.reason), std::string::npos) << g_seen[0].text;
    }

    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    // A folder where no new file may be created: the old file is kept whole.
    ASSERT_EQ(::mkdir(path("ro").c_str(), 0755), 0);
    write_file(path("ro/arc.st5"), old_file);
    // With mode 0555 the old file can still be read and checked, so the question is asked, but no
    // new file can be created in the folder. The save fails with a second message and the old file
    // stays whole.
    ASSERT_EQ(::chmod(path("ro").c_str(), 0555), 0);
    g_seen.clear();
    bool ok = true;
    EXPECT_TRUE(save(h, path("ro/arc"), ok));
    EXPECT_FALSE(ok);
    ASSERT_EQ(g_seen.size(), 2u);  // the question, then the failure
    EXPECT_EQ(g_seen[1].text, "Ошибка записи\r\n" + path("ro/arc.st5") + "\r\nНет доступа");
    EXPECT_EQ(read_file(path("ro/arc.st5")), old_file);

    // An unreadable existing file cannot be checked: not overwritten.
    ASSERT_EQ(::chmod(path("ro").c_str(), 0755), 0);
    // Mode 0200 makes the file write-only, so its family cannot be checked. save refuses with "Нет
    // доступа", and load fails with the same reason.
    ASSERT_EQ(::chmod(path("ro/arc.st5").c_str(), 0200), 0);
    g_seen.clear();
    EXPECT_TRUE(save(h, path("ro/arc"), ok));
    EXPECT_FALSE(ok);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_NE(g_seen[0].text.find("Нет доступа"), std::string::npos);
    const load_result r = load(path("ro/arc"), 4);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(g_seen.back().text, "Ошибка чтения\r\n" + path("ro/arc.st5") + "\r\nНет доступа");
}

TEST_F(ArchiveFiles, ReplacedFileKeepsItsLinkAndPermissions)
{
    write_file(path("real.st5"), file_bytes(statd2(), make_image(statd2(), 14)));
    ASSERT_EQ(::chmod(path("real.st5").c_str(), 0640), 0);
    // The save goes through link.st5. Afterwards link.st5 must still be a symbolic link, and
    // real.st5 must hold the new bytes with mode 0640, with no other file left in the folder.
    ASSERT_EQ(::symlink("real.st5", path("link.st5").c_str()), 0);
    const bytes_t image = make_image(statd2(), 15);
    const uint8_t h = image_set(statd2(), image);
    bool ok = false;
    ASSERT_TRUE(save(h, path("link.st5"), ok));
    ASSERT_TRUE(ok);
    struct stat st {};
    ASSERT_EQ(::lstat(path("link.st5").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(path("real.st5").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(read_file(path("real.st5")), file_bytes(statd2(), image));
    EXPECT_EQ(files_in_dir(), (std::vector<std::string> {"link.st5", "real.st5"}));
}

}  // namespace
