// A meter's memory survives download, save and load byte for byte, for
// every family; and the command-line tool does the same from outside.
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/sim_process.h"
#include "tovracom.h"

namespace {

t5_shortstring ss(const std::string &s)
{
    t5_shortstring out {};
    out.len = static_cast<uint8_t>(std::min<size_t>(s.size(), 255));
    std::memcpy(out.text, s.data(), out.len);
    return out;
}

std::vector<uint8_t> image(uint8_t h)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(t5_data_image(h, nullptr, 0), 0)));
    t5_data_image(h, bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

std::vector<uint8_t> file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int32_t answer_ok(const char *, const char *, int32_t) { return 1; }

struct family_case {
    const char *family;
    uint8_t type;
    const char *ext;
    size_t block_length;
};

class RoundTrip : public ::testing::TestWithParam<family_case> {};

TEST_P(RoundTrip, DownloadSaveLoadKeepsEveryByte)
{
    const family_case &c = GetParam();
    testsupport::temp_dir dir;
    testsupport::sim_process sim({"--family", c.family, "--seed", "21"});
    t5_set_port_device(0, sim.device().c_str());
    t5_set_port(0, 2);
    t5_set_message_handler(&answer_ok);

    uint8_t h = 200;
    ASSERT_EQ(t5_download_arc(c.type, &h), T5_START_OK);
    while (!t5_comwork_finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(t5_comwork_ok()) << "state " << int(t5_svaz_state());
    const std::vector<uint8_t> downloaded = image(h);

    const std::string base = dir.file("meter");  // no dot: the family's extension is added
    const t5_shortstring name = ss(base);
    t5_shortstring saved {};
    bool ok = false;
    ASSERT_TRUE(t5_save_arc(h, &name, &saved, 255, &ok));
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::string(saved.text, saved.len), base);
    const auto file = file_bytes(base + c.ext);
    ASSERT_EQ(file.size(), downloaded.size() + c.block_length);
    EXPECT_TRUE(std::equal(downloaded.begin(), downloaded.end(), file.begin() + static_cast<long>(c.block_length)));

    uint8_t h2 = 200;
    t5_shortstring loaded {};
    const t5_shortstring load_name = ss(base + c.ext);
    ASSERT_EQ(t5_load_arc(&load_name, &loaded, 255, &ok, c.type, &h2), T5_START_OK);
    ASSERT_TRUE(ok);
    EXPECT_NE(h2, h);
    EXPECT_EQ(image(h2), downloaded);
    t5_free_data(h);
    t5_free_data(h2);
    t5_set_port_device(0, nullptr);
    t5_set_message_handler(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Families, RoundTrip,
                         ::testing::Values(family_case {"statd2", 4, ".st5", 36}, family_case {"serv", 1, ".sc5", 72},
                                           family_case {"stat", 0, ".tv5", 36}),
                         [](const auto &tp) { return std::string(tp.param.family); });

TEST(Cli, DownloadSavesAndInfoReadsTheFile)
{
    testsupport::temp_dir dir;
    testsupport::sim_process sim({"--family", "statd2", "--seed", "4"});
    const std::string out = dir.file("m.st5");
    std::string so, se;
    ASSERT_EQ(testsupport::run_command({TOVRA_CLI_PATH, "--lang", "en", "download", "--port", sim.device(), "--speed",
                                        "57600", "-o", out},
                                       &so, &se),
              0)
        << se;
    EXPECT_NE(so.find("with good checksums: 1024"), std::string::npos) << so;
    EXPECT_EQ(file_bytes(out).size(), 36900u);

    ASSERT_EQ(testsupport::run_command({TOVRA_CLI_PATH, "--lang", "en", "info", out}, &so, &se), 0) << se;
    EXPECT_NE(so.find("archive 1:"), std::string::npos) << so;
    EXPECT_NE(so.find("valid records"), std::string::npos) << so;
    EXPECT_NE(so.find("serial number"), std::string::npos) << so;

    // The same in Russian.
    ASSERT_EQ(testsupport::run_command({TOVRA_CLI_PATH, "--lang", "ru", "info", out}, &so, &se), 0) << se;
    EXPECT_NE(so.find("архив 1:"), std::string::npos) << so;
}

// Every command tovra --help lists is one it runs, and --help or -h anywhere
// among a command's words shows that command's usage on standard output.
TEST(Cli, EveryCommandListedAnswersHelp)
{
    std::string so, se;
    ASSERT_EQ(testsupport::run_command({TOVRA_CLI_PATH, "--lang", "en", "--help"}, &so, &se), 0) << se;
    std::vector<std::string> names;
    std::istringstream lines(so);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ')
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
    EXPECT_EQ(names.size(), 15u) << so;
    for (const std::string &name : names)
        for (const char *help : {"--help", "-h"}) {
            SCOPED_TRACE(name + " " + help);
            std::string out, err;
            EXPECT_EQ(testsupport::run_command({TOVRA_CLI_PATH, "--lang", "en", name, "x", help}, &out, &err), 0);
            EXPECT_EQ(out.rfind("Usage: tovra " + name + " ", 0), 0u) << out;
            EXPECT_EQ(err, "");
        }
}

// The last line of a text without its line end; empty unless the text ends
// in a line end.
std::string last_line(const std::string &text)
{
    if (text.empty() || text.back() != '\n')
        return {};
    const size_t end = text.size() - 1;
    const size_t before = text.rfind('\n', end - 1);
    const size_t start = before == std::string::npos || end == 0 ? 0 : before + 1;
    return text.substr(start, end - start);
}

// A failure ends in a non-zero status (2 for a command line that cannot be
// run, 1 for work that failed) and a last line on standard error that names
// the reason; standard output carries no data.
TEST(Cli, FailuresEndInALineNamingTheReasonAndANonZeroStatus)
{
    testsupport::temp_dir dir;
    const std::string missing = dir.file("missing.st5");
    testsupport::sim_process no_memory({"--family", "statd2", "--fault", "connect41"});
    struct failure {
        std::vector<std::string> args;
        int status;
        std::string last_line_starts;  // the reason
        const char *earlier = "";      // what the library said before it
    } cases[] = {
        {{"download", "--port", "/dev/tovra-none"}, 1, "tovra: Error of connection (cannot open /dev/tovra-none"},
        // The meter answers "no memory": the state text is the reason.
        {{"download", "--port", no_memory.device()}, 1, "tovra: No FLASH memory"},
        {{"download", "--speed", "1234"}, 2, "tovra: unsupported speed 1234"},
        {{"erase"}, 2, "tovra: erasing destroys the meter's archives; confirm with --yes"},
        {{"info", missing}, 1, "tovra: the file was not loaded: " + missing, "not found"},
        {{"bogus"}, 2, "tovra: unknown command bogus"},
    };
    for (const failure &c : cases) {
        std::vector<std::string> argv = {TOVRA_CLI_PATH, "--lang", "en"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        std::string so, se;
        EXPECT_EQ(testsupport::run_command(argv, &so, &se), c.status);
        EXPECT_EQ(last_line(se).rfind(c.last_line_starts, 0), 0u) << se;
        EXPECT_NE(se.find(c.earlier), std::string::npos) << se;
        EXPECT_EQ(so, "");
    }
}

}  // namespace
