// The one line rule of the key=value files, and which files are read at all.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/lines.h"

namespace {
namespace fs = std::filesystem;

TEST(Lines, CrLfLfAndALoneCrEachEndOneLineAndWritingBackKeepsThem)
{
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a=1", {"a=1"}},
        {"a=1\r\nb=2\r\n", {"a=1", "b=2"}},
        {"a=1\nb=2\n", {"a=1", "b=2"}},
        {"a=1\rb=2\r", {"a=1", "b=2"}},
        {"a\r\n\r\nb\n\nc\r\rd", {"a", "", "b", "", "c", "", "d"}},
        {"\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},  // LF CR is two line ends
        {std::string("k=\0\xff", 4) + "\r\n", {std::string("k=\0\xff", 4)}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(t5::split_lines(c.text), c.lines) << testing::PrintToString(c.text);
        // Written back with any line end, the same lines are read again.
        for (const char *end : {"\r\n", "\n", "\r"})
            EXPECT_EQ(t5::split_lines(t5::join_lines(c.lines, end)), c.lines) << testing::PrintToString(c.text);
    }
    EXPECT_EQ(t5::join_lines({"a", "", "b"}, "\r\n"), "a\r\n\r\nb\r\n");
}

TEST(Lines, OnlyARegularFileIsReadAndOnlyAsFarAsAsked)
{
    std::string tmpl = (fs::temp_directory_path() / "lines-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    std::ofstream(dir / "f", std::ios::binary) << "first\r\nsecond\r\n";
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // no writer: must not be waited for

    EXPECT_EQ(t5::read_lines((dir / "f").string()), (std::vector<std::string> {"first", "second"}));
    EXPECT_EQ(t5::read_lines((dir / "f").string(), 7), (std::vector<std::string> {"first"}));
    EXPECT_EQ(t5::read_lines((dir / "f").string(), 3), (std::vector<std::string> {"fir"}));
    EXPECT_EQ(t5::read_lines(dir.string()), std::nullopt);
    EXPECT_EQ(t5::read_lines((dir / "fifo").string()), std::nullopt);
    EXPECT_EQ(t5::read_lines((dir / "missing").string()), std::nullopt);
    EXPECT_EQ(t5::read_lines("/dev/zero"), std::nullopt);
    fs::remove_all(dir);
}

}  // namespace
