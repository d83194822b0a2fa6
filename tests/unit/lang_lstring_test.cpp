// The language file: key=value lookup, creation when missing, rewriting, and
// a defined language for odd or unreadable files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lang/lstring.h"

namespace {
namespace fs = std::filesystem;

class LangFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "lang-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        ini_ = (dir_ / "lang.ini").string();
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    void write(const std::string &content)
    {
        std::ofstream(ini_, std::ios::binary) << content;
    }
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

TEST_F(LangFile, MissingFileIsCreatedWithRussian)
{
    t5::lang::tlangstring ls(ini_);
    EXPECT_TRUE(ls.load());
    EXPECT_EQ(read(), "langid=0\n");
    EXPECT_EQ(ls.int_value("langid"), 0);
    EXPECT_EQ(ls.language(), 0);
}

TEST_F(LangFile, ContentsGiveADefinedLanguage)
{
    struct { const char *content; int32_t langid; uint8_t language; } cases[] = {
        {"langid=0\n", 0, 0},
        {"langid=1\n", 1, 1},
        {"langid=1", 1, 1},                    // no final line break
        {"langid=0\r\n", 0, 0},                // CR LF lines
        {"LangID=1\r\n", 1, 1},                // keys compare without letter case
        {"langid=\n", -1, 1},                  // empty value counts as absent
        {"", -1, 1},                           // empty file: no key
        {"lang=0\nid=0\n", -1, 1},             // no such key
        {"langid\n", -1, 1},                   // no "="
        {"langid=abc\n", -1, 1},               // not a number
        {"langid=1x\n", -1, 1},
        {"langid=1=2\n", -1, 1},               // the value is "1=2"
        {"langid=99999999999\n", -1, 1},       // beyond 32 bits
        {"langid=+-5\n", -1, 1},
        {"langid= 0 \n", 0, 0},                // blanks around the number
        {"langid=+1\n", 1, 1},
        {"langid=256\n", 256, 0},              // low byte 0
        {"langid=-1\n", -1, 1},
        {"x=1\nlangid=0\nlangid=1\n", 0, 0},   // the first line with the key wins
        {"\x01\x02\xff\xfe=\n\n==\n", -1, 1},  // binary junk
    };
    for (const auto &c : cases) {
        write(c.content);
        t5::lang::tlangstring ls(ini_);
        EXPECT_TRUE(ls.load()) << c.content;
        EXPECT_EQ(ls.int_value("langid"), c.langid) << c.content;
        EXPECT_EQ(ls.language(), c.language) << c.content;
        EXPECT_EQ(read(), c.content);  // an existing file is never rewritten by loading
    }
}

TEST_F(LangFile, ValueIsTheTextAfterTheFirstEqualsSign)
{
    write("a=one=two\nb=\nc= spaced \nnoequals\n=nokey\n");
    t5::lang::tlstring ls(ini_);
    ASSERT_TRUE(ls.load());
    EXPECT_EQ(ls.lines().size(), 5u);
    struct { const char *key; bool found; const char *value; } cases[] = {
        {"a", true, "one=two"}, {"A", true, "one=two"}, {"b", false, ""}, {"c", true, " spaced "},
        {"noequals", false, ""}, {"", true, "nokey"}, {"d", false, ""},
    };
    for (const auto &c : cases) {
        std::string v = "stale";
        EXPECT_EQ(ls.value(c.key, v), c.found) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
}

TEST_F(LangFile, SaveRewritesTheWholeFile)
{
    write("langid=0\nother=keep?\n");
    t5::lang::tlangstring ls(ini_);
    ASSERT_TRUE(ls.load());
    EXPECT_TRUE(ls.save_language(1));
    EXPECT_EQ(read(), "langid=1\n");
    t5::lang::tlangstring again(ini_);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.language(), 1);
}

TEST_F(LangFile, UnreadableFilesGiveEnglishWithoutTouchingThem)
{
    // A folder where the file should be: exists, so it is not created; cannot be read.
    fs::create_directory(ini_);
    t5::lang::tlangstring in_the_way(ini_);
    EXPECT_FALSE(in_the_way.load());
    EXPECT_TRUE(in_the_way.lines().empty());
    EXPECT_EQ(in_the_way.language(), 1);
    EXPECT_TRUE(fs::is_directory(ini_));
    EXPECT_FALSE(in_the_way.save_language(0));

    // A folder that does not exist: the file can be neither created nor read.
    t5::lang::tlangstring nowhere((dir_ / "missing" / "lang.ini").string());
    EXPECT_FALSE(nowhere.load());
    EXPECT_EQ(nowhere.language(), 1);
}

TEST_F(LangFile, FileWithoutReadPermissionGivesEnglish)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    write("langid=0\n");
    ::chmod(ini_.c_str(), 0);
    t5::lang::tlangstring ls(ini_);
    EXPECT_FALSE(ls.load());
    EXPECT_EQ(ls.language(), 1);
}

}  // namespace
