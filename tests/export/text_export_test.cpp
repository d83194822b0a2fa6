// The text file of the text view: Windows-1251 bytes and CR LF line ends as
// Python's own codec reads them back, the older file's permissions kept, and
// files that cannot be written leaving the older file and no temporary one.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "fixture.h"
#include "text_export.h"
#include "support/child.h"
#include "xls_support.h"

namespace {

namespace fs = std::filesystem;
using namespace t5::archive;
using fixture::harness;
using fixture::record_builder;
using xls_test::ReadFileBytes;
using xls_test::TempDir;

// A steam archive in Russian: Cyrillic titles, "°C" and the notes texts.
harness &steam_archive(harness &h)
{
    // Six records ten minutes apart from 10:00: flow rising by 2.5 from 0, volume from 1000, raw
    // temperature from 1513, and notes set on records 0 and 3.
    std::vector<fixture::record> recs;
    for (int i = 0; i < 6; ++i)
        recs.push_back(record_builder(0xFF, 0x01)
                           .flow(2.5f * static_cast<float>(i))
                           .steam(0.75f)
                           .volume(1000 + i)
                           .date(9, 11)
                           .time(10, i * 10)
                           .temperature(static_cast<uint16_t>(1513 + i))
                           .notes(i == 0 ? 0x10 : i == 3 ? 0x50 : 0x00)
                           .abnormal(static_cast<uint8_t>(i))
                           .build());
    h.one_archive(0xFF, 0x01, recs, true);
    return h;
}

// Counts only regular files, so subfolders such as locked are left out.
size_t regular_files(const fs::path &dir)
{
    size_t n = 0;
    for (const auto &e : fs::directory_iterator(dir))
        n += e.is_regular_file();
    return n;
}

TEST(TextFile, WindowsCodePageReadBackByPython)
{
    TempDir dir;
    harness h;
    steam_archive(h);
    // A reference to the model's text view; these lines go to the file.
    const std::vector<std::string> &lines = h.model.text_lines();
    ASSERT_GT(lines.size(), 10u);
    const std::string path = dir / "arc.txt";
    // An older file with a known mode, 0640; the save must keep that mode and leave no other file.
    std::ofstream(path) << "older";
    ::chmod(path.c_str(), 0640);

    const text_save_result r = save_text_file(lines, path);
    ASSERT_TRUE(r.ok) << r.message;
    const std::string bytes = ReadFileBytes(path);
    // "Архив" in Windows-1251, and every line ends with CR LF.
    EXPECT_EQ(bytes.substr(0, 5), "\xC0\xF0\xF5\xE8\xE2");
    // The file ends with CR LF, the last line included.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // The expected Python output: the UTF-8 lines, each ended by CR LF, since the decode keeps
    // line ends.
    std::string joined;
    for (const std::string &l : lines)
        joined += l + "\r\n";
    // "°C" is neither ASCII nor Cyrillic, so the round trip covers another part of the code page.
    EXPECT_NE(joined.find("°C"), std::string::npos) << "the table has the temperature column";

    // Python decodes the file with its cp1251 codec and prints UTF-8; equality with joined means
    // every byte maps back to the model's text.
    const xls_test::RunResult py = xls_test::RunCommand(
        xls_test::Python() + " -c 'import sys; sys.stdout.buffer.write(open(sys.argv[1], \"rb\").read()"
                             ".decode(\"cp1251\").encode(\"utf-8\"))' " + xls_test::Quote(path));
    ASSERT_EQ(py.status, 0);
    EXPECT_EQ(py.out, joined);

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the older file's permissions are kept";
    // arc.txt alone: no temporary file was left beside it.
    EXPECT_EQ(regular_files(dir.path()), 1u);
}


TEST(TextFile, UnwritableFileLeavesTheOlderOne)
{
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    // A read-only folder with an older file inside. Only an unprivileged user is refused there,
    // hence as_nobody.
    const std::string locked = dir / "locked";
    fs::create_directory(locked);
    const std::string denied = locked + "/a.txt";
    std::ofstream(denied) << "older";
    ::chmod(locked.c_str(), 0555);
    const std::string limited = dir / "limited.txt";
    std::ofstream(limited) << "older";
    // A folder stands where the file should be.
    const std::string folder = dir / "folder.txt";
    fs::create_directory(folder);

    // Lines enough for 200 KB.
    std::vector<std::string> lines(4000, std::string(48, 'x') + "Объем");
    // size_limit 0 means no limit. The 4000 lines of 48 x, five Cyrillic letters and CR LF take 55
    // bytes each in Windows-1251, 220000 in all, which is over the 100000-byte limit.
    const struct {
        const char *what;
        std::string path;
        bool as_nobody;
        rlim_t size_limit;
        std::string message;
    } cases[] = {
        {"no permission", denied, true, 0, "Cannot create file \"" + denied + "\": Permission denied"},
        {"file size limit", limited, false, 100000, "Cannot write file \"" + limited + "\": File too large"},
        {"full device", "/dev/full", false, 0, "Cannot write file \"/dev/full\": it is not a regular file"},
        {"a folder", folder, false, 0, "Cannot write file \"" + folder + "\": it is not a regular file"},
        {"no folder", dir / "none/a.txt", false, 0,
         "Cannot create file \"" + (dir / "none/a.txt") + "\": No such file or directory"},
    };
    std::string not_run;  // cases the superuser could not run as nobody
    for (const auto &c : cases) {
        // Each case runs in a child process, so the user switch and the size limit stay out of the
        // test process; the child hands back its exit code and text.
        const auto [code, text] = testsupport::in_child_with_text([&](std::string &out) {
            // Exit 77 marks a superuser who could not become nobody; any other user runs the case
            // as itself.
            if (c.as_nobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                return 77;
            if (c.size_limit) {
                // With SIGXFSZ ignored, a write past the limit fails with EFBIG, "File too large",
                // instead of killing the child.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit lim {c.size_limit, c.size_limit};
                ::setrlimit(RLIMIT_FSIZE, &lim);
            }
            const text_save_result r = save_text_file(lines, c.path);
            out = r.ok ? "written" : r.message;
            return 0;
        });
        if (code == 77) {
            not_run += std::string(not_run.empty() ? "" : ", ") + c.what;
            continue;
        }
        ASSERT_EQ(code, 0) << c.what;
        EXPECT_EQ(text, c.message) << c.what;
    }
    ::chmod(locked.c_str(), 0755);
    // Both older files keep their content after the failed saves.
    EXPECT_EQ(ReadFileBytes(denied), "older");
    EXPECT_EQ(ReadFileBytes(limited), "older");
    // The read-only folder still holds only a.txt.
    EXPECT_EQ(regular_files(locked), 1u);
    EXPECT_EQ(regular_files(dir.path()), 1u) << "no temporary file beside limited.txt";
    struct stat st {};
    // /dev/full is still a character device, so the failed save did not put a regular file there.
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // The skip comes last, so the checks above still count.
    if (!not_run.empty())
        GTEST_SKIP() << "not run, no unprivileged user to switch to: " << not_run;
}

}  // namespace
