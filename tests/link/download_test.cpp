// Archive and current-values downloads through a pseudo-terminal against
// tovra-sim: success at several speeds, every failure state, break.
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "com/engine.h"
#include "download/datasets.h"
#include "link_fixture.h"

namespace {

using devtest::LinkTest;
using devtest::wait_job;

// Returns the stored image by reference, so the caller sees the bytes the data set holds when it
// reads them. The handle must name a set in the table, because the pointer from data_set_at is
// used without a check.
const std::vector<uint8_t> &image_of(uint8_t handle) { return t5::data_set_at(handle)->image; }

// The memory image the simulator plays, from its dump (a header record of
// one block, then the image).
std::vector<uint8_t> dumped_image(const std::string &path, size_t block_length, size_t image_size)
{
    // Polls up to 500 times, 10 ms apart (about five seconds), because the simulator writes its
    // dump on its own schedule. On timeout it returns an empty vector, so the comparison with a
    // full image fails instead of hanging.
    for (int i = 0; i < 500; ++i) {
        auto bytes = devtest::read_file(path);
        // Example: a statd2 dump has a 36-byte header and a 36864-byte image. The file must hold
        // at least 36900 bytes, and bytes 36 to 36899 are returned.
        if (bytes.size() >= block_length + image_size)
            return {bytes.begin() + static_cast<long>(block_length),
                    bytes.begin() + static_cast<long>(block_length + image_size)};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

// divisor goes to start_sim as the link speed setting. speed_command is the text the simulator
// logs after "speed " for that setting.
struct speed_case {
    uint16_t divisor;
    const char *speed_command;  // as the simulator logs it
};

// Names each parameterised run in test output by its divisor alone.
void PrintTo(const speed_case &c, std::ostream *os) { *os << "divisor " << c.divisor; }

class DownloadAtSpeed : public LinkTest, public ::testing::WithParamInterface<speed_case> {};

// A successful job ends in state 10 with progress 100. The image is 1024 blocks of 36 bytes, and
// each block passes block_ok. The simulator logs one echo per block.
TEST_P(DownloadAtSpeed, WholeImageArrivesAndMatchesTheMeter)
{
    testsupport::temp_dir dir;
    const std::string dump = dir.file("meter.st5");
    auto &sim = start_sim({"--family", "statd2", "--seed", "7", "--dump", dump}, GetParam().divisor);

    // 200 is outside the handles 0 to 100 the table hands out, so an unchanged handle shows that
    // no set was assigned.
    uint8_t h = 200;
    ASSERT_EQ(t5_download_arc(T5_TYPE_STATD2, &h), T5_START_OK);
    // The start call returns while the job is still running in the background, so the job cannot
    // have finished yet.
    EXPECT_FALSE(t5_comwork_finished());
    ASSERT_TRUE(wait_job());
    EXPECT_TRUE(t5_comwork_ok());
    EXPECT_EQ(t5_svaz_state(), 10);
    EXPECT_EQ(t5_processed(), 100);

    const auto &img = image_of(h);
    // 36864 = 1024 blocks × 36 bytes.
    ASSERT_EQ(img.size(), 36864u);
    // The statd2 dump starts with a header record of one 36-byte block.
    EXPECT_EQ(img, dumped_image(dump, 36, 36864));
    for (int32_t k = 0; k < 1024; ++k)
        ASSERT_TRUE(t5::block_ok(t5::statd2_engine(), img.data(), img.size(), k)) << "block " << k;

    const std::string log = devtest::log_with(sim, "echo-count");
    EXPECT_NE(log.find("connect"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("speed ") + GetParam().speed_command), std::string::npos) << log;
    // One echo per block: 1024 echoes for the 1024 blocks checked above.
    EXPECT_NE(log.find("echo-count 1024"), std::string::npos) << log;
}

// Four divisors, each paired with the speed text the simulator must log for it.
INSTANTIATE_TEST_SUITE_P(Speeds, DownloadAtSpeed,
                         ::testing::Values(speed_case {48, "0a"}, speed_case {6, "0f"}, speed_case {2, "11"},
                                           speed_case {1, "12"}));

// Serv archives use a different dump layout: the header record is 72 bytes, with the same
// 36864-byte image. The data set also records the serv type code.
TEST_F(LinkTest, ServDownloadUsesItsBlockLayout)
{
    testsupport::temp_dir dir;
    const std::string dump = dir.file("meter.sc5");
    start_sim({"--family", "serv", "--seed", "3", "--dump", dump});
    uint8_t h = 200;
    ASSERT_EQ(t5_download_arc(T5_TYPE_SERV, &h), T5_START_OK);
    ASSERT_TRUE(wait_job());
    EXPECT_TRUE(t5_comwork_ok());
    EXPECT_EQ(image_of(h), dumped_image(dump, 72, 36864));
    EXPECT_EQ(t5::data_set_at(h)->type_code, T5_TYPE_SERV);
}

// state is the link state the job must end in. When good_blocks is -1, the fault comes before any
// data, and the image must stay empty.
struct fault_case {
    const char *name;
    std::vector<std::string> sim_args;
    uint8_t state;
    int32_t good_blocks;   // blocks that must be in the image, -1: no image
    int32_t copied_block;  // a bad block that is still copied, -1: none
};

void PrintTo(const fault_case &c, std::ostream *os) { *os << c.name; }

class DownloadFault : public LinkTest, public ::testing::WithParamInterface<fault_case> {};

TEST_P(DownloadFault, EndsInItsStateAndKeepsTheBlocksReceived)
{
    const fault_case &c = GetParam();
    // A fixed seed makes the simulated meter's memory the same on every run.
    std::vector<std::string> args = {"--family", "statd2", "--seed", "11"};
    args.insert(args.end(), c.sim_args.begin(), c.sim_args.end());
    start_sim(args);
    // The descriptor count is taken before the job starts. The check after it shows that a failing
    // job leaves the number of open descriptors unchanged.
    const int fds = testsupport::open_fd_count();

    uint8_t h = 200;
    ASSERT_EQ(t5_download_arc(T5_TYPE_STATD2, &h), T5_START_OK);
    ASSERT_TRUE(wait_job());
    EXPECT_FALSE(t5_comwork_ok());
    EXPECT_EQ(t5_svaz_state(), c.state);
    EXPECT_EQ(testsupport::open_fd_count(), fds) << "the port stays open";

    const auto &img = image_of(h);
    // Faults before the data phase (states 2, 3, 4 and 6 in the table below) allocate no image at
    // all.
    if (c.good_blocks < 0) {
        EXPECT_TRUE(img.empty());
        return;
    }
    // Faults in mid-transfer still leave a full-size image, with zeros where no block arrived.
    ASSERT_EQ(img.size(), 36864u);
    for (int32_t k = 0; k < c.good_blocks; ++k)
        ASSERT_TRUE(t5::block_ok(t5::statd2_engine(), img.data(), img.size(), k)) << "block " << k;
    // The bad block's first byte, at offset block × 36, must hold the value the simulator sends,
    // which shows the block was stored even though its check failed.
    if (c.copied_block >= 0)
        EXPECT_EQ(img[static_cast<size_t>(c.copied_block) * 36], 0x37) << "the bad block was copied";
    // Example: bad-sum:7 has good 7 and copied 7, so the first missing byte is (7 + 1) × 36 = 288.
    // bad-marker:5 gives 5 × 36 = 180. silent:300 gives 10800.
    const size_t first_missing = static_cast<size_t>(c.good_blocks + (c.copied_block >= 0 ? 1 : 0)) * 36;
    // Guards against a fault on the last block, where the offset would be 36864 and fall outside
    // the image.
    if (first_missing < img.size())
        EXPECT_EQ(img[first_missing], 0) << "nothing past the fault";
}

// Faults before the data phase end in states 2, 3, 4 or 6. Faults during the blocks all end in
// state 9. The name generator turns each case name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Faults, DownloadFault,
    ::testing::Values(fault_case {"no_answer", {"--fault", "no-answer"}, 2, -1, -1},
                      fault_case {"no_memory", {"--fault", "connect41"}, 4, -1, -1},
                      fault_case {"wrong_answer", {"--fault", "wrong-answer"}, 3, -1, -1},
                      fault_case {"bad_marker", {"--fault", "bad-marker:5"}, 9, 5, -1},
                      fault_case {"bad_sum", {"--fault", "bad-sum:7"}, 9, 7, 7},
                      fault_case {"silence", {"--fault", "silent:300"}, 9, 300, -1},
                      fault_case {"device_vanishes", {"--fault", "exit-at:40"}, 9, 40, -1},
                      fault_case {"speed_error", {"--fault", "exit-after-connect"}, 6, -1, -1}),
    [](const auto &tp) { return std::string(tp.param.name); });

// With a device path that cannot be opened, the archive download ends in state 3, and the
// current-values download and the erase end in state 2. Afterwards the port error text names the
// device.
TEST_F(LinkTest, PortThatCannotBeOpenedFailsAtTheFirstWriteAndSaysWhy)
{
    t5_set_port_device(0, "/dev/tovra-no-such-port");
    t5_set_port(0, 2);
    // Each case pairs a job starter with the state its failure must reach. The start itself still
    // succeeds, because opening the port happens inside the job.
    struct { int32_t (*start)(uint8_t, uint8_t *); uint8_t state; } cases[] = {
        {&t5_download_arc, 3}, {&t5_download_curvals, 2}, {&t5_erase_arc, 2}};
    for (auto c : cases) {
        uint8_t h = 200;
        ASSERT_EQ(c.start(T5_TYPE_STATD2, &h), T5_START_OK);
        ASSERT_TRUE(wait_job());
        EXPECT_FALSE(t5_comwork_ok());
        EXPECT_EQ(t5_svaz_state(), c.state);
    }
    char why[512];
    // A positive return means an error text is stored.
    EXPECT_GT(t5_port_error(why, sizeof why), 0);
    EXPECT_NE(std::string(why).find("/dev/tovra-no-such-port"), std::string::npos) << why;
    // a small buffer gets a terminated prefix
    char small[8];
    t5_port_error(small, sizeof small);
    // An 8-byte buffer receives 7 characters and the terminator.
    EXPECT_EQ(std::strlen(small), 7u);

    bool ok = true;
    // The type query fails on the same unopenable port and reports this through ok.
    t5_get_type(&ok);
    EXPECT_FALSE(ok);
}

TEST_F(LinkTest, PermissionProblemIsExplained)
{
    // Root ignores permission bits, so the open would succeed and the test would have nothing to
    // check.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root opens any device";
    testsupport::temp_dir dir;
    const std::string dev = dir.file("tty");
    // A one-byte regular file with every permission removed makes the open fail with a permission
    // error rather than a missing-device error.
    std::ofstream(dev).put('x');
    std::filesystem::permissions(dev, std::filesystem::perms::none);
    t5_set_port_device(0, dev.c_str());
    bool ok = true;
    t5_get_type(&ok);
    EXPECT_FALSE(ok);
    char why[512];
    t5_port_error(why, sizeof why);
    // In either language: the way out and the owning group's number.
    struct stat st {};
    // The error text must quote the file's real owning group, so that group is read back from the
    // file itself.
    ASSERT_EQ(::stat(dev.c_str(), &st), 0);
    const std::string text(why);
    EXPECT_NE(text.find("usermod -aG dialout"), std::string::npos) << why;
    // The group number is looked for followed by ")", which matches it only where the message
    // closes it.
    EXPECT_NE(text.find(std::to_string(st.st_gid) + ")"), std::string::npos) << why;
}

TEST_F(LinkTest, BreakDuringDownloadHangsUpAfterThreeSeconds)
{
    // The --pace flag and divisor 192 (600 bit/s) make the transfer slow enough that state 7 can
    // be caught before the job ends.
    start_sim({"--family", "statd2", "--pace"}, 192);  // 600 bit/s: slow enough to break
    uint8_t h = 200;
    ASSERT_EQ(t5_download_arc(T5_TYPE_STATD2, &h), T5_START_OK);
    // No time limits on the way: the job ends by itself, and state 8 lasts
    // the three seconds of the hang-up.
    while (t5_svaz_state() != 7 && !t5_comwork_finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The break is only meaningful during the transfer, so the test stops here if the job ended
    // first.
    ASSERT_EQ(t5_svaz_state(), 7);
    t5_break_obmen();
    // The timer starts after the break call, so the wait measured covers the break handling and
    // the hang-up.
    const auto t0 = std::chrono::steady_clock::now();
    while (t5_svaz_state() != 8 && !t5_comwork_finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(t5_svaz_state(), 8);
    ASSERT_TRUE(wait_job());
    const auto waited = std::chrono::steady_clock::now() - t0;
    // The whole wait from the break to the job's end must last at least 2.9 seconds.
    EXPECT_GE(waited, std::chrono::milliseconds(2900));
    EXPECT_FALSE(t5_comwork_ok());
    // After the hang-up the state returns to 0, not to a failure state.
    EXPECT_EQ(t5_svaz_state(), 0);
    EXPECT_FALSE(t5::status().break_request.load()) << "the job clears the request it honoured";
}

// The current-values buffer is always 100 bytes. Its first byte carries the answer's own length,
// and the bytes past that length stay zero.
TEST_F(LinkTest, CurrentValuesFollowTheAnswersOwnLength)
{
    struct { const char *len; size_t expect; } cases[] = {{"22", 22}, {"26", 26}};
    for (auto c : cases) {
        auto &sim = start_sim({"--family", "statd2", "--curvals-len", c.len});
        uint8_t h = 200;
        ASSERT_EQ(t5_download_curvals(T5_TYPE_STATD2, &h), T5_START_OK);
        ASSERT_TRUE(wait_job());
        EXPECT_TRUE(t5_comwork_ok());
        EXPECT_EQ(t5_svaz_state(), 10);
        const auto &answer = image_of(h);
        ASSERT_EQ(answer.size(), 100u);
        // The first byte must equal the length the simulator was told to use: 22 or 26.
        EXPECT_EQ(answer[0], c.expect);
        EXPECT_EQ(answer[1], 25);
        // The first 22 bytes must sum to 0xFF, as byte_sum computes it, whatever the answer
        // length.
        EXPECT_EQ(t5::byte_sum(answer.data(), 22), 0xFF);
        // Example: a 22-byte answer leaves bytes 22 to 99 (78 bytes) at zero. A 26-byte answer
        // leaves 74.
        for (size_t i = c.expect; i < answer.size(); ++i)
            ASSERT_EQ(answer[i], 0) << "byte " << i << " read past the answer";
        // The statd2 request byte is logged as e8. Serv sends 00, as tested below.
        EXPECT_NE(devtest::log_with(sim, "curvals e8").find("curvals e8"), std::string::npos) << sim.log();
        t5_free_data(h);
    }
}

TEST_F(LinkTest, CurrentValuesFailures)
{
    // No answer ends in state 2, a wrong answer in 3, and silence during the answer in 9, the same
    // states the archive download uses.
    struct { std::vector<std::string> args; uint8_t state; } cases[] = {
        {{"--fault", "no-answer"}, 2}, {{"--fault", "wrong-answer"}, 3}, {{"--fault", "curvals-silent:5"}, 9}};
    for (auto &c : cases) {
        std::vector<std::string> args = {"--family", "statd2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        start_sim(args);
        uint8_t h = 200;
        ASSERT_EQ(t5_download_curvals(T5_TYPE_STATD2, &h), T5_START_OK);
        ASSERT_TRUE(wait_job());
        EXPECT_FALSE(t5_comwork_ok());
        // c.args[1] is the fault name, which labels the failing case.
        EXPECT_EQ(t5_svaz_state(), c.state) << c.args[1];
        t5_free_data(h);
    }
}

// Serv meters take a current-values request whose byte is zero, and the simulator logs it as
// "curvals 00".
TEST_F(LinkTest, ServCurrentValuesSendRequestByteZero)
{
    auto &sim = start_sim({"--family", "serv"});
    uint8_t h = 200;
    ASSERT_EQ(t5_download_curvals(T5_TYPE_SERV, &h), T5_START_OK);
    ASSERT_TRUE(wait_job());
    EXPECT_NE(devtest::log_with(sim, "curvals 00").find("curvals 00"), std::string::npos) << sim.log();
}

}  // namespace
