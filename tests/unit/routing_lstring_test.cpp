// The list file: reading odd files (junk, long lines, any line ends, no end
// at all), key look-up, saving with CR LF without ever cutting the old file,
// and where the file lives.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lstring/list_file.h"
#include "lstring/lstring.h"

namespace {
namespace fs = std::filesystem;

// Fixture that gives each test its own new temporary folder, so tests never share a list file or
// leave one behind; ini_ is the file path inside it, and each test writes that file itself before
// loading it.
class ListFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing six X characters in place, so the template must be a
        // writable buffer, which tmpl.data() provides.
        std::string tmpl = (fs::temp_directory_path() / "routing-ini-XXXXXX").string();
        // An ASSERT in SetUp ends the test when no folder could be made, so no test body runs with
        // an unset dir_.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        ini_ = (dir_ / "tovracom.ini").string();
    }
    void TearDown() override
    {
        std::error_code ec;
        // Owner permissions are added back before removal because one test leaves the folder at
        // 0555, and remove_all could not delete its entries then; the error_code overloads keep
        // teardown from throwing.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    // Binary mode writes the bytes with no line-end translation; the temporary stream is flushed
    // and closed at the end of the statement, before any list is loaded.
    void write(const std::string &content) { std::ofstream(ini_, std::ios::binary) << content; }
    // Reads the whole file in binary, so the CR LF pairs that save writes are compared byte for
    // byte.
    std::string read() const
    {
        std::ifstream in(ini_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
    std::string ini_;
};

TEST_F(ListFileTest, LinesSplitAtEveryKindOfLineEndAndKeepEveryOtherByte)
{
    // The explicit length 5 keeps the embedded NUL and the "c" after it; without it the
    // constructor would stop at the NUL and give "a=b".
    const std::string nul_line("a=b\0c", 5);
    struct {
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a=1\r\nb=2\r\n", {"a=1", "b=2"}},
        {"a=1\nb=2", {"a=1", "b=2"}},  // no line end after the last line
        {"a=1\rb=2\r", {"a=1", "b=2"}},
        {"a=1\r\n\r\nb=2\n\n", {"a=1", "", "b=2", ""}},
        {"junk without equals\n=no key\n[section]\n", {"junk without equals", "=no key", "[section]"}},
        {nul_line + "\n\xff\xfe=\x80\n", {nul_line, "\xff\xfe=\x80"}},
    };
    // Each case rewrites the same file and loads a new list, so no lines carry over from one case
    // to the next; the content is printed on failure to show which case failed.
    for (const auto &c : cases) {
        write(c.content);
        t5::tlstring f(ini_);
        EXPECT_EQ(f.lines(), c.lines) << c.content;
    }
}

TEST_F(ListFileTest, KeysMatchWithoutLetterCaseAndOnlyBeforeTheFirstEquals)
{
    write("junk line\nprib_0_name\nPRIB_0_NAME=Boiler=2\nprib_0_name=second\nempty=\n=nokey\nprib_1_path= \n");
    t5::tlstring f(ini_);
    struct {
        const char *key;
        int index;
        bool found;
        const char *value;
    } cases[] = {
        {"prib_0_name", 2, true, "Boiler=2"},  // first line with the key; a line without "=" has none
        {"Prib_0_Name", 2, true, "Boiler=2"},
        {"empty", 4, false, ""},                // present but empty counts as not found
        {"", 5, true, "nokey"},
        {"prib_1_path", 6, true, " "},
        {"junk line", -1, false, ""},
        {"prib_0", -1, false, ""},
    };
    for (const auto &c : cases) {
        // v starts as "stale" to show that value() always sets its output, to "" when the key is
        // missing (index -1) or when its value is empty.
        std::string v = "stale";
        EXPECT_EQ(f.find(c.key), c.index) << c.key;
        EXPECT_EQ(f.value(c.key, v), c.found) << c.key;
        EXPECT_EQ(v, c.index >= 0 ? c.value : "") << c.key;
    }
}

TEST_F(ListFileTest, SaveWritesCrLfAfterEveryLineAndAddedLinesCannotSplit)
{
    // The last line has no line end, and the expected output still shows CR LF after it.
    write("first=1\nno newline at end");
    t5::tlstring f(ini_);
    // The value holds CR LF, a bare LF and a would-be "key=value"; the expected text shows each
    // line-end byte turned into a space ("\r\n" gives two spaces), so the entry stays one line and
    // reloading finds no "injected" key.
    f.add("name", "two\r\nlines\ninjected=x");
    // Removing index 0 drops "first=1", so the saved file begins with the line that had no line
    // end.
    f.remove(0);
    f.remove(99);  // outside the list: ignored
    f.remove(-1);
    ASSERT_TRUE(f.save());
    EXPECT_EQ(read(), "no newline at end\r\nname=two  lines injected=x\r\n");
    t5::tlstring again(ini_);
    EXPECT_EQ(again.find("injected"), -1);
}

TEST_F(ListFileTest, VeryLongLinesSurviveALoadAndSave)
{
    // 1 << 20 is 1048576 bytes of 'x', so a line of over a megabyte must come through both the
    // load and the save whole.
    const std::string longvalue(1 << 20, 'x');
    write("big=" + longvalue + "\nsmall=1");
    t5::tlstring f(ini_);
    std::string v;
    ASSERT_TRUE(f.value("big", v));
    EXPECT_EQ(v.size(), longvalue.size());
    ASSERT_TRUE(f.save());
    EXPECT_EQ(read(), "big=" + longvalue + "\r\nsmall=1\r\n");
}

TEST_F(ListFileTest, NumberedKeysGoOnlyInsideTheRangeAndInPlainDecimal)
{
    // Three lines are in range up to 2 with the "_name" suffix: number 0, number 2 in capitals,
    // and the second number-0 line. Number 3 is above the range, "02" is not plain decimal, "x"
    // and an empty number are not numbers, and "_path" is another suffix.
    write("prib_0_name=a\nPRIB_2_NAME=b\nprib_3_name=c\nprib_02_name=d\nprib_x_name=e\nprib_1_path=f\n"
          "prib_0_name=dup\nprib__name=g\n");
    t5::tlstring f(ini_);
    EXPECT_EQ(f.remove_numbered("prib_", "_name", 2), 3);
    EXPECT_EQ(f.lines(), (std::vector<std::string> {"prib_3_name=c", "prib_02_name=d", "prib_x_name=e",
                                                     "prib_1_path=f", "prib__name=g"}));
    // A negative limit leaves no number in range, so nothing is removed; 2147483647, the largest
    // 32-bit int, covers the one "_path" line, number 1.
    EXPECT_EQ(f.remove_numbered("prib_", "_path", -1), 0);
    EXPECT_EQ(f.remove_numbered("prib_", "_path", 2147483647), 1);
}

TEST_F(ListFileTest, AFailedSaveLeavesTheOldFileWhole)
{
    // The fixture's file is written first and read back at the end, to show that the failed saves
    // aimed at other paths leave it untouched.
    write("keep=1\r\n");
    // A list file whose folder is gone: nothing to write into.
    t5::tlstring gone((dir_ / "no-such-folder" / "tovracom.ini").string());
    gone.add("a", "b");
    EXPECT_FALSE(gone.save());

    // A device that is always full: the save fails and says so.
    t5::tlstring full("/dev/full");
    // Reading /dev/full gives no lines, so this list starts empty; any write to that device fails
    // for lack of space.
    EXPECT_TRUE(full.lines().empty());
    full.add("a", "b");
    EXPECT_FALSE(full.save());
    // The path is still a character device after the failed save, so the save did not replace it
    // with a regular file.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(read(), "keep=1\r\n");
}

TEST_F(ListFileTest, AFileOrFolderWithoutWritePermissionIsRespected)
{
    write("keep=1\r\n");
    // The superuser ignores file modes, so the read-only save below would succeed for root and the
    // expectations would not hold.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    ::chmod(ini_.c_str(), 0444);
    t5::tlstring ro(ini_);
    ro.add("new", "2");
    // With mode 0444 on the file, the save must fail and leave its content as it was.
    EXPECT_FALSE(ro.save());
    EXPECT_EQ(read(), "keep=1\r\n");
    ::chmod(ini_.c_str(), 0644);
    ::chmod(dir_.c_str(), 0555);  // folder closed, file writable: written in place
    t5::tlstring f(ini_);
    f.add("new", "2");
    EXPECT_TRUE(f.save());
    // The existing line is written back with CR LF and the added line follows it.
    EXPECT_EQ(read(), "keep=1\r\nnew=2\r\n");
}

TEST_F(ListFileTest, ASymbolicLinkStaysALink)
{
    // The target ends its line with a bare LF; CR LF in the target after the save shows that the
    // save went through the link.
    write("a=1\n");
    const fs::path link = dir_ / "link.ini";
    fs::create_symlink(ini_, link);
    t5::tlstring f(link.string());
    f.add("b", "2");
    ASSERT_TRUE(f.save());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(), "a=1\r\nb=2\r\n");
}

// The environment at load picks the file; it is made, folders and all.
TEST_F(ListFileTest, TheFileIsChosenFromTheEnvironmentAndMadeEmpty)
{
    // getenv returns null when HOME is unset, so an empty string is kept in that case; the
    // environment and the working folder are process-wide, so they are put back at the end for the
    // tests that follow.
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::string saved_cwd = fs::current_path().string();
    struct {
        const char *ini, *xdg, *home;
        std::string expected;
    } cases[] = {
        {"named/x.ini", "", "", "named/x.ini"},
        {"", "/CFG", "/HOME", "/CFG/tovra/tovracom.ini"},
        {"", "", "/HOME", "/HOME/.config/tovra/tovracom.ini"},
        {"", "relative", "/HOME", "/HOME/.config/tovra/tovracom.ini"},  // a relative XDG folder is not used
        {"", "/blocked", "", "here/tovracom.ini"},                     // cannot be made: current folder
        {"", "", "", "here/tovracom.ini"},
    };
    fs::create_directories(dir_ / "named");
    fs::create_directories(dir_ / "here");
    // A regular file named "blocked" stands where the XDG folder would be, so no folders can be
    // made under it and the choice falls back to the current folder.
    std::ofstream(dir_ / "blocked") << "a file where a folder should be";
    fs::current_path(dir_ / "here");
    // Maps an absolute case path such as "/CFG" to the same path under the temporary folder, so no
    // case touches the real root; empty and relative values pass through unchanged.
    auto under = [&](const char *p) { return std::string(*p == '/' ? (dir_.string() + p) : p); };
    for (const auto &c : cases) {
        ::setenv("TOVRACOM_INI", *c.ini ? (dir_ / c.ini).c_str() : "", 1);
        ::setenv("XDG_CONFIG_HOME", under(c.xdg).c_str(), 1);
        ::setenv("HOME", under(c.home).c_str(), 1);
        // Each call reads the three variables again; the chosen file is created empty, together
        // with its folders.
        t5::choose_list_file();
        // relative_path drops the leading "/" of paths such as "/CFG/tovra/tovracom.ini", so
        // joining it to dir_ gives the same place that under() mapped; "here/..." becomes
        // dir_/here/....
        const fs::path expected = dir_ / fs::path(c.expected).relative_path();
        EXPECT_EQ(fs::path(t5::list_file_path()), expected) << c.expected;
        EXPECT_TRUE(fs::is_regular_file(expected)) << c.expected;
        EXPECT_EQ(fs::file_size(expected), 0u);
    }
    fs::current_path(saved_cwd);
    ::setenv("HOME", saved_home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("TOVRACOM_INI");
}

}  // namespace
