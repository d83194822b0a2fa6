// Replacing a file: every way a save can fail, each leaving the old file as
// it was and no temporary file behind, with the step and reason the callers
// turn into their messages; and what a save keeps (links, permissions).
// Failures the file system cannot be asked for (a full device, a failing
// sync or rename) are injected at the call that would report them.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fileio/fault.h"
#include "fileio/fileio.h"
#include "support/child.h"

namespace {
namespace fs = std::filesystem;
using t5::file_step;
using fault = t5::file_fault::point;

// Each test gets a fresh folder from mkdtemp, and helpers write, read and list the files below it.
class FileIo : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "fileio-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        // mkdtemp makes the folder 0700; opening it to 0755 lets the child that switches to
        // another user reach the files of its case.
        dir_ = tmpl;
        ::chmod(dir_.c_str(), 0755);  // another user passes through
    }
    void TearDown() override
    {
        // Folders are opened to 0755 before remove_all, which could not delete the entries of a
        // folder a case left at 0555 such as locked.
        walk(dir_, [](const fs::path &p, bool folder) {
            if (folder)
                ::chmod(p.c_str(), 0755);
        });
        fs::remove_all(dir_);
    }
    // Calls f for everything below dir, links not followed.
    static void walk(const fs::path &dir, const std::function<void(const fs::path &, bool)> &f)
    {
        for (const fs::directory_entry &e : fs::directory_iterator(dir)) {
            // symlink_status keeps links to folders from being entered, so a loop of links cannot
            // recurse and names() lists the link itself.
            const bool folder = fs::is_directory(e.symlink_status());
            f(e.path(), folder);
            // f runs before the descent, so TearDown's chmod takes effect before the folder is
            // listed.
            if (folder)
                walk(e.path(), f);
        }
    }
    std::string path(const std::string &name) const { return (dir_ / name).string(); }
    static void put(const std::string &p, const std::string &content) { std::ofstream(p, std::ios::binary) << content; }
    static std::string get(const std::string &p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Every name below the folder, links and folders included.
    std::set<std::string> names() const
    {
        std::set<std::string> out;
        // Relative names make the sets independent of the random folder name.
        walk(dir_, [&](const fs::path &p, bool) { out.insert(p.lexically_relative(dir_).string()); });
        return out;
    }
    static mode_t mode_of(const std::string &p)
    {
        struct stat st {};
        ::stat(p.c_str(), &st);
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type; a
        // failed stat gives 0.
        return st.st_mode & 07777;
    }
    fs::path dir_;
};

constexpr const char *old_content = "old content\n";

TEST_F(FileIo, EveryFailureKeepsTheOldFileAndLeavesNothingBehind)
{
    // 300000 bytes is three times the 100000-byte RLIMIT_FSIZE of the size-limit case.
    const std::string big(300000, 'x');  // more than one write and than the size limit below
    // These limits are applied only inside the child, so the test process keeps its user and
    // limits.
    struct limits {
        bool other_user = false;  // permissions: as an ordinary user
        rlim_t file_size = 0;     // RLIMIT_FSIZE
    };
    const struct {
        const char *what;
        std::function<std::string()> prepare;  // makes the scene, returns the target
        fault point;
        // The errno the fault point reports; the fault is set only when this is nonzero.
        int injected;  // 0: nothing injected
        limits child;
        file_step step;
        int error;
    } cases[] = {
        {"no permission to the folder",
         [&] {
             fs::create_directory(path("locked"));
             put(path("locked/f"), old_content);
             ::chmod(path("locked/f").c_str(), 0666);  // the file itself could be written
             ::chmod(path("locked").c_str(), 0555);
             return path("locked/f");
         },
         fault::create, 0, {true, 0}, file_step::create, EACCES},
        {"a file made read-only",
         [&] {
             fs::create_directory(path("open"));
             ::chmod(path("open").c_str(), 0777);  // the folder would allow a rename over it
             put(path("open/ro"), old_content);
             ::chmod(path("open/ro").c_str(), 0444);
             return path("open/ro");
         },
         fault::create, 0, {true, 0}, file_step::create, EACCES},
        {"no folder", [&] { return path("none/f"); }, fault::create, 0, {}, file_step::create, ENOENT},
        {"a dangling link into no folder",
         [&] {
             fs::create_symlink("none/f", path("dangling"));
             return path("dangling");
         },
         fault::create, 0, {}, file_step::create, ENOENT},
        {"a loop of links",
         [&] {
             fs::create_symlink("loop2", path("loop1"));
             fs::create_symlink("loop1", path("loop2"));
             return path("loop1");
         },
         fault::create, 0, {}, file_step::create, ELOOP},
        {"a folder",
         [&] {
             fs::create_directory(path("folder"));
             return path("folder");
         },
         fault::create, 0, {}, file_step::write, t5::not_regular_file},
        {"/dev/full", [] { return std::string("/dev/full"); }, fault::create, 0, {}, file_step::write,
         t5::not_regular_file},
        {"a link to /dev/full",
         [&] {
             fs::create_symlink("/dev/full", path("full"));
             return path("full");
         },
         fault::create, 0, {}, file_step::write, t5::not_regular_file},
        {"a file size limit",
         [&] {
             put(path("f"), old_content);
             return path("f");
         },
         fault::create, 0, {false, 100000}, file_step::write, EFBIG},
        {"no temporary file (too many open files)",
         [&] {
             put(path("f"), old_content);
             return path("f");
         },
         fault::create, EMFILE, {}, file_step::create, EMFILE},
        {"a full file system",
         [&] {
             put(path("f"), old_content);
             return path("f");
         },
         fault::write, ENOSPC, {}, file_step::write, ENOSPC},
        {"a failing sync",
         [&] {
             put(path("f"), old_content);
             return path("f");
         },
         fault::sync, EIO, {}, file_step::write, EIO},
        {"a failing close (a network file system)",
         [&] {
             put(path("f"), old_content);
             return path("f");
         },
         fault::close, EDQUOT, {}, file_step::write, EDQUOT},
        {"a refused rename",
         [&] {
             put(path("f"), old_content);
             return path("f");
         },
         fault::rename, EPERM, {}, file_step::replace, EPERM},
    };
    bool skipped_permissions = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = c.prepare();
        std::error_code ec;
        // Only regular files inside the test folder count as an old file, e.g. locked/f does,
        // while /dev/full, dangling and folder do not.
        const bool had_old = target.rfind(dir_.string(), 0) == 0 && fs::is_regular_file(target, ec);
        // Taken after prepare, so the files a case makes are part of what must remain.
        const std::set<std::string> before = names();
        // Each case runs in its own child, so user changes, limits and injected faults end with
        // it; the result comes back as the step and error numbers separated by a space.
        const auto [code, text] = testsupport::in_child_with_text([&](std::string &out) {
            // The group is changed first, because after setuid the process could no longer change
            // it; a non-root user already fails permission checks and runs the case as it is.
            if (c.child.other_user && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                return 77;  // root passes permission checks
            if (c.child.file_size) {
                // With SIGXFSZ ignored, going over the limit makes the write fail with EFBIG
                // instead of killing the child with 128 + SIGXFSZ.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit lim {c.child.file_size, c.child.file_size};
                ::setrlimit(RLIMIT_FSIZE, &lim);
            }
            if (c.injected)
                t5::file_fault::set(c.point, c.injected);
            const t5::file_failure f = t5::replace_file(target, big);
            out = std::to_string(static_cast<int>(f.step)) + " " + std::to_string(f.error);
            return 0;
        });
        // Only the other-user cases return 77; the rest of the loop still runs and the test is
        // skipped at its end.
        if (code == 77) {
            skipped_permissions = true;
            continue;
        }
        // ASSERT ends the whole loop, since a child that crashed leaves the folder in an unknown
        // state.
        ASSERT_EQ(code, 0) << text;
        EXPECT_EQ(text, std::to_string(static_cast<int>(c.step)) + " " + std::to_string(c.error));
        if (had_old)
            EXPECT_EQ(get(target), old_content);
        // An unchanged set shows that no temporary file stayed and the target was not removed.
        EXPECT_EQ(names(), before) << "a file was left behind or taken away";
    }
    if (skipped_permissions)
        GTEST_SKIP() << "cannot become another user here: the permission cases did not run";
}

TEST_F(FileIo, LinksStayAndTheFileTheyNameGetsTheContent)
{
    fs::create_directory(path("sub"));
    put(path("sub/real"), old_content);
    fs::create_symlink("sub/real", path("direct"));
    // A relative link target is resolved in the link's own folder, so chain leads to direct and
    // then to sub/real.
    fs::create_symlink("direct", path("chain"));  // a link to a link, relative to its own folder
    // An absolute link to a missing file: the save must create sub/made rather than replace the
    // link.
    fs::create_symlink(path("sub/made"), path("dangling"));
    const struct {
        std::string link, named;
    } cases[] = {{path("direct"), path("sub/real")}, {path("chain"), path("sub/real")},
                 {path("dangling"), path("sub/made")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        const std::string content = "through " + c.link;
        // replace_file returns a file_failure that tests false when the save succeeded.
        ASSERT_FALSE(t5::replace_file(c.link, content));
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(get(c.named), content);
    }
    // The exact set shows the links are still there and that no temporary file remains.
    EXPECT_EQ(names(), (std::set<std::string> {"chain", "dangling", "direct", "sub", "sub/made", "sub/real"}));
}

TEST_F(FileIo, PermissionsAreKeptOrGiven)
{
    // A known umask makes the mode of a new file predictable: 0666 less 022 is 0644.
    const mode_t old_mask = ::umask(022);
    put(path("kept"), old_content);
    ::chmod(path("kept").c_str(), 0640);
    put(path("private"), old_content);
    ::chmod(path("private").c_str(), 0644);
    // force_mode sets 0600 even on an existing 0644 file, where without it the old mode would be
    // kept.
    t5::replace_options private_file;
    private_file.mode = 0600;
    private_file.force_mode = true;
    const struct {
        std::string target;
        t5::replace_options options;
        mode_t mode;
    } cases[] = {
        {path("kept"), {}, 0640},
        {path("new"), {}, 0644},  // 0666 less the umask
        {path("private"), private_file, 0600},
        {path("new-private"), private_file, 0600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        ASSERT_FALSE(t5::replace_file(c.target, "new", c.options));
        EXPECT_EQ(get(c.target), "new");
        EXPECT_EQ(mode_of(c.target), c.mode);
    }
    ::umask(old_mask);
}

// A write that takes only part of the bytes is continued, and so is one that
// a signal interrupted.
TEST(WriteAll, GoesOnAfterShortWritesAndInterruptions)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // One MiB is far more than a pipe holds, so the child's writes block and come back short.
    const std::string data(1 << 20, 'y');  // far beyond a pipe's buffer: many short writes
    // Buffered output is flushed before fork so the child cannot print it a second time.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        struct sigaction sa {};
        // A lambda without captures converts to the plain function pointer sa_handler needs.
        sa.sa_handler = [](int) {};
        ::sigaction(SIGALRM, &sa, nullptr);  // no SA_RESTART: a blocked write returns early
        // The timer fires every 500 microseconds, so blocked writes are interrupted again and
        // again.
        const itimerval often {{0, 500}, {0, 500}};
        ::setitimer(ITIMER_REAL, &often, nullptr);
        ::_exit(t5::write_all(fds[1], data.data(), data.size()));
    }
    ::close(fds[1]);
    std::string got;
    char buf[4096];
    // Reads until end of file, which comes when the child exits; EINTR is retried, any other error
    // stops the loop.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n > 0)
            got.append(buf, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
        // True just after the total crosses each 64 KiB mark, e.g. at 65536 to 69631 bytes, so the
        // reader pauses about once per 64 KiB and the pipe fills.
        if (got.size() % (64 * 1024) < sizeof buf)
            ::usleep(2000);  // a slow reader: the writer waits and is interrupted
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit status carries write_all's return value, which must be 0.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Comparing sizes first gives a readable message before the megabyte-long comparison.
    EXPECT_EQ(got.size(), data.size());
    EXPECT_EQ(got, data);
}

TEST_F(FileIo, WhatIsWrittenInPlaceAndWhenTheFolderSyncFails)
{
    // A device keeps its node: written in place, and its failure is the write's.
    t5::replace_options in_place;
    in_place.in_place_fallback = true;
    // With the in-place fallback a device is written where it is, so the failure is ENOSPC from
    // the write itself.
    const t5::file_failure full = t5::replace_file("/dev/full", "x", in_place);
    EXPECT_EQ(full.step, file_step::write);
    EXPECT_EQ(full.error, ENOSPC);
    // The node stays a character device and was not replaced by a regular file.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    // A folder that takes no temporary file: written in place, and the file
    // ends where the new content ends.
    put(path("shrinks"), "a much longer old content");
    {
        // The fault holds only until the end of this block.
        t5::file_fault::scoped no_temp(fault::create, EACCES);
        ASSERT_FALSE(t5::replace_file(path("shrinks"), "short", in_place));
    }
    // The old content was longer, so seeing only "short" proves the file was cut to the new
    // length.
    EXPECT_EQ(get(path("shrinks")), "short");

    // After the rename the new content is in place even when the folder
    // cannot be synced, but the save is not safe and says so.
    put(path("f"), old_content);
    {
        // Only the folder sync fails; the rename before it has already put the new content in
        // place.
        t5::file_fault::scoped folder(fault::sync_folder, EIO);
        const t5::file_failure f = t5::replace_file(path("f"), "new");
        EXPECT_EQ(f.step, file_step::replace);
        EXPECT_EQ(f.error, EIO);
    }
    EXPECT_EQ(get(path("f")), "new");
    // No temporary file is left by either save.
    EXPECT_EQ(names(), (std::set<std::string> {"f", "shrinks"}));
}

TEST_F(FileIo, MessagesNameTheStepThePathAndTheReason)
{
    const struct {
        t5::file_failure f;
        const char *message;
    } cases[] = {
        {{file_step::create, EACCES}, "Cannot create file \"/x/a.txt\": Permission denied"},
        {{file_step::write, ENOSPC}, "Cannot write file \"/x/a.txt\": No space left on device"},
        {{file_step::write, t5::not_regular_file}, "Cannot write file \"/x/a.txt\": it is not a regular file"},
        {{file_step::replace, EXDEV}, "Cannot replace file \"/x/a.txt\": Invalid cross-device link"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(t5::file_failure_message(c.f, "/x/a.txt"), c.message);
    // The language argument switches both the step wording and the reason to Russian.
    EXPECT_EQ(t5::file_failure_message({file_step::replace, EROFS}, "/x/a.txt", t5::reason_russian),
              "Не удается заменить файл \"/x/a.txt\": Диск защищён от записи");
    EXPECT_EQ(t5::file_failure_message({file_step::create, t5::not_regular_file}, "/x", t5::reason_russian),
              "Не удается создать файл \"/x\": это не обычный файл");
}

TEST(OsReason, CommonErrorsInBothLanguagesAndAnyOtherWithItsNumber)
{
    const struct {
        int error;
        const char *russian;
        const char *english;
    } cases[] = {
        {ENOENT, "Нет такого файла или папки", "No such file or directory"},
        {EACCES, "Нет доступа", "Permission denied"},
        {EBUSY, "Устройство или ресурс занято", "Device or resource busy"},
        {ENXIO, "Нет такого устройства или адреса", "No such device or address"},
        {ETIMEDOUT, "Время ожидания истекло", "Connection timed out"},
        {EMFILE, "Слишком много открытых файлов", "Too many open files"},
        {ENAMETOOLONG, "Слишком длинное имя файла", "File name too long"},
        {EHOSTDOWN, "Системная ошибка 112: Host is down", "System error 112: Host is down"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(t5::os_reason(c.error, t5::reason_russian), c.russian);
        EXPECT_EQ(t5::os_reason(c.error, t5::reason_english), c.english);
    }
    // The English words are the system's own for every errno the table holds.
    for (int e = 1; e < 134; ++e) {
        const std::string ru = t5::os_reason(e, t5::reason_russian);
        if (ru.rfind("Системная ошибка ", 0) == 0)
            continue;
        EXPECT_EQ(t5::os_reason(e, t5::reason_english), std::strerror(e)) << e;
        EXPECT_NE(ru, t5::os_reason(e, t5::reason_english)) << e;
    }
}

}  // namespace
