// Erase jobs, the descriptor write and the type query against tovra-sim.
#include <cstdio>
#include <set>

#include "com/protocol.h"
#include "download/datasets.h"
#include "link_fixture.h"

namespace {

using devtest::LinkTest;
using devtest::wait_job;

struct erase_case;
void PrintTo(const erase_case &c, std::ostream *os);

// type is the code passed to t5_erase_arc. The type query test below reports 4, 1 and 0 for the
// statd2, serv and stat families.
struct erase_case {
    const char *name;
    const char *family;
    uint8_t type;
    std::vector<std::string> faults;
    bool ok;
    uint8_t state;
    const char *logged;  // what the meter must have seen, "" for nothing in particular
};

void PrintTo(const erase_case &c, std::ostream *os) { *os << c.name; }

class Erase : public LinkTest, public ::testing::WithParamInterface<erase_case> {};

TEST_P(Erase, EndsInItsState)
{
    const erase_case &c = GetParam();
    std::vector<std::string> args = {"--family", c.family};
    args.insert(args.end(), c.faults.begin(), c.faults.end());
    auto &sim = start_sim(args);
    uint8_t h = 200;
    ASSERT_EQ(t5_erase_arc(c.type, &h), T5_START_OK);
    ASSERT_TRUE(wait_job());
    // Success and failure are checked separately from the state, because several failures share
    // the start-phase states.
    EXPECT_EQ(t5_comwork_ok(), c.ok);
    EXPECT_EQ(t5_svaz_state(), c.state);
    // Progress reaches 100 only on success. After a failure it is left unchecked.
    if (c.ok)
        EXPECT_EQ(t5_processed(), 100);
    // Even a successful erase leaves the data set's image empty.
    EXPECT_TRUE(t5::data_set_at(h)->image.empty()) << "an erase allocates nothing";
    const std::string log = devtest::log_with(sim, c.logged);
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
}

// A success ends in 10. A stalled erase ends in 12. Wrong answers end in 3, silence in 2, and no
// memory in 4. Each case names what the meter must have logged.
INSTANTIATE_TEST_SUITE_P(
    Families, Erase,
    ::testing::Values(
        erase_case {"statd2", "statd2", 4, {}, true, 10, "erase-go 64"},
        erase_case {"statd2_stalls", "statd2", 4, {"--fault", "erase-stall:3"}, false, 12, "erase-go 64"},
        erase_case {"statd2_wrong", "statd2", 4, {"--fault", "wrong-answer"}, false, 3, "erase-request 46"},
        erase_case {"statd2_silent", "statd2", 4, {"--fault", "no-answer"}, false, 2, ""},
        erase_case {"serv", "serv", 1, {}, true, 10, "erase-go 56"},
        erase_case {"serv_no_memory", "serv", 1, {"--fault", "connect41"}, false, 4, "connect"},
        erase_case {"serv_wrong_echo", "serv", 1, {"--fault", "serv-erase-wrong"}, false, 3, "erase-request 65"},
        erase_case {"stat", "stat", 0, {}, true, 10, "erase-go 64"},
        erase_case {"stat_stalls", "stat", 0, {"--fault", "erase-stall:2"}, false, 12, "erase-go 64"}),
    [](const auto &tp) { return std::string(tp.param.name); });

TEST_F(LinkTest, BreakDuringEraseStopsAtTheNextProgressByteWithoutWaiting)
{
    // A minute-long erase: the job must end on a progress byte long before
    // the meter is done, and go straight to state 0 (no state 8 and its pause
    // as a broken download has). No wall-clock limit: only the order of events.
    start_sim({"--family", "statd2", "--erase-ms", "60000"});
    // The erase runs for a minute in the simulator, so state 13 is sure to be seen before the job
    // ends.
    uint8_t h = 200;
    ASSERT_EQ(t5_erase_arc(T5_TYPE_STATD2, &h), T5_START_OK);
    while (t5_svaz_state() != 13 && !t5_comwork_finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(t5_svaz_state(), 13);
    t5_break_obmen();
    // Every state seen while polling every 2 ms is collected to show that 8 never appears. A state
    // shorter than one poll could still be missed.
    std::set<int> states;
    while (!t5_comwork_finished()) {
        states.insert(t5_svaz_state());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(states.count(8), 0u) << "the erase does not pause like a broken download";
    EXPECT_FALSE(t5_comwork_ok());
    EXPECT_EQ(t5_svaz_state(), 0);
    // Progress below 100 shows the job stopped on a progress byte before the meter finished.
    EXPECT_LT(t5_processed(), 100) << "ended before the meter finished erasing";
    EXPECT_FALSE(t5::status().break_request.load()) << "the job clears the request it honoured";
}

TEST_F(LinkTest, DescriptorWriteAfterEraseSendsTheBlock)
{
    auto &sim = start_sim({"--family", "statd2"});
    uint8_t h = 200;
    ASSERT_EQ(t5_erase_arc(T5_TYPE_STATD2, &h), T5_START_OK);
    ASSERT_TRUE(wait_job());
    ASSERT_TRUE(t5_comwork_ok());

    t5_arcdescr d[3] = {};
    // Each entry gives the period, record count, record length, selection bytes and start address,
    // as the comments on the expected log entries spell out.
    d[0] = {3600, 1000, 16, 0, 0x0F, 0x01, 0, 0, 256};
    d[1] = {86400, 500, 24, 0, 0x3F, 0x01, 0, 0, 16256};
    d[2] = {60, 340, 8, 0, 0x05, 0x00, 0, 0, 28288};
    bool ok = false;
    // Both ends of the write are recorded, because the clock bytes sent come from the PC's time
    // during it.
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(t5_write_arcdescr(h, d, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(t5_svaz_state(), 10);
    // The write runs on the calling thread and returns its result directly. The job guard stays in
    // its finished state.
    EXPECT_TRUE(t5_comwork_finished()) << "the descriptor write does not touch the job guard";

    const std::time_t after = std::time(nullptr);

    // Worked out by hand as in the unit test of the block: sums of bytes
    // 0..16 are 328, 944 and 456, so the checks are 255 - 72, 255 - 176 and
    // 255 - 200.
    const std::string entries =
        "100e00100e00" "10e803" "0000" "0f0100" "00" "0001" "b7" "0000"  // 3600 s, 1000 x 16 bytes at 256
        "805101805101" "18f401" "0000" "3f0100" "00" "803f" "4f" "0000"  // 86400 s, 500 x 24 at 16256
        "3c00003c0000" "085401" "0000" "050000" "00" "806e" "37" "00";   // 60 s, 340 x 8 at 28288
    const std::string log = devtest::log_with(sim, "descr ");
    const auto at = log.find("descr ");
    ASSERT_NE(at, std::string::npos) << log;
    // The 6 skips "descr ", and the 59 entry bytes appear as 118 hex digits.
    EXPECT_EQ(log.substr(at + 6, 59 * 2), entries) << "archive entries";
    // The clock is the PC's: minutes and hours in packed decimal read as
    // their decimal digits, at the start or at the end of the write.
    auto minutes_hours = [](std::time_t t) {
        std::tm tm {};
        localtime_r(&t, &tm);
        char s[16];
        std::snprintf(s, sizeof s, "%02d%02d", tm.tm_min, tm.tm_hour);
        return std::string(s);
    };
    // 6 + 60 × 2 skips the prefix, the 59 entry bytes and one more byte. The next 4 hex digits are
    // the minute and hour bytes.
    const std::string sent = log.substr(at + 6 + 60 * 2, 4);
    // The minute can roll over during the write, so either end's time is accepted.
    EXPECT_TRUE(sent == minutes_hours(before) || sent == minutes_hours(after)) << sent;
}

// After an erase and a write, the next download holds the written
// configuration with empty rings, and the meter's log says what it took.
TEST_F(LinkTest, WrittenConfigurationIsWhatTheNextDownloadHolds)
{
    // The erase, the write and the download all talk to the same simulator, which keeps the
    // written configuration between them.
    auto &sim = start_sim({"--family", "statd2", "--seed", "2"});
    uint8_t h = 200;
    ASSERT_EQ(t5_erase_arc(T5_TYPE_STATD2, &h), T5_START_OK);
    ASSERT_TRUE(wait_job());
    ASSERT_TRUE(t5_comwork_ok());
    t5_arcdescr d[3] = {};
    // The third archive has period, count and length all zero, which exercises an empty archive.
    d[0] = {7200, 736, 32, 0, 0x9E, 0x05, 0, 0, 256};
    d[1] = {86400, 98, 16, 0, 0x90, 0x05, 0, 0, 23808};
    d[2] = {0, 0, 0, 0, 0x00, 0x04, 0, 0, 25408};
    bool ok = false;
    ASSERT_TRUE(t5_write_arcdescr(h, d, &ok));
    ASSERT_TRUE(ok);
    t5_free_data(h);
    // The simulator logs each archive it accepted, with its fields and "check ok" for a correct
    // check byte.
    const std::string log = devtest::log_with(sim, "descr-clock");
    for (const char *line : {"descr-arc 1 period 7200 reclen 32 count 736 datsel 9e 05 00 start 256 check ok\n",
                             "descr-arc 2 period 86400 reclen 16 count 98 datsel 90 05 00 start 23808 check ok\n",
                             "descr-arc 3 period 0 reclen 0 count 0 datsel 00 04 00 start 25408 check ok\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;

    ASSERT_EQ(t5_download_arc(T5_TYPE_STATD2, &h), T5_START_OK);
    ASSERT_TRUE(wait_job());
    ASSERT_TRUE(t5_comwork_ok());
    // Archives are numbered from 1, so archive n compares against d[n - 1].
    for (uint8_t arc = 1; arc <= 3; ++arc) {
        t5_arcdescr got {};
        ASSERT_TRUE(t5statd2_getarcdescr(h, &got, arc, &ok));
        ASSERT_TRUE(ok) << int(arc);
        const t5_arcdescr &want = d[arc - 1];
        EXPECT_EQ(got.period, want.period) << int(arc);
        EXPECT_EQ(got.reccount, want.reccount) << int(arc);
        EXPECT_EQ(got.reclen, want.reclen) << int(arc);
        EXPECT_EQ(got.datsel1, want.datsel1) << int(arc);
        EXPECT_EQ(got.datsel2, want.datsel2) << int(arc);
        EXPECT_EQ(got.startaddr, want.startaddr) << int(arc);
        // Right after an erase and a write, each ring is empty: the write index is 0 and no
        // records are used.
        EXPECT_EQ(got.writeindex, 0) << int(arc);
        int32_t used = -1;
        ASSERT_TRUE(t5statd2_getusedrecs(h, &used, arc));
        EXPECT_EQ(used, 0) << int(arc);
    }
    t5_free_data(h);
}

TEST_F(LinkTest, DescriptorWriteFailures)
{
    t5_arcdescr d[3] = {};
    {
        // With descr-wrong:17, the write runs and returns true, but ok turns false and the state
        // becomes 3.
        auto &sim = start_sim({"--family", "statd2", "--fault", "descr-wrong:17"});
        uint8_t h = 200;
        ASSERT_EQ(t5_erase_arc(T5_TYPE_STATD2, &h), T5_START_OK);
        ASSERT_TRUE(wait_job());
        bool ok = true;
        // An all-zero descriptor set is enough here. The failure comes from the simulator, not
        // from the entries.
        ASSERT_TRUE(t5_write_arcdescr(h, d, &ok));
        EXPECT_FALSE(ok);
        EXPECT_EQ(t5_svaz_state(), 3);
        (void)sim;
        t5_free_data(h);
    }
    {
        // the handle of an archive download is refused before any exchange
        auto &sim = start_sim({"--family", "statd2"});
        uint8_t h = 200;
        ASSERT_EQ(t5_download_arc(T5_TYPE_STATD2, &h), T5_START_OK);
        ASSERT_TRUE(wait_job());
        bool ok = true;
        // An archive-download handle is refused with a false return. ok keeps the value it had,
        // and the meter never sees a descr line.
        EXPECT_FALSE(t5_write_arcdescr(h, d, &ok));
        EXPECT_TRUE(ok) << "untouched";
        EXPECT_EQ(sim.log().find("descr"), std::string::npos);
    }
}

TEST_F(LinkTest, TypeQueryNamesTheFamily)
{
    // connect41 still reports the statd2 code, while no answer and a wrong answer fail the query.
    struct { std::vector<std::string> args; bool ok; uint8_t code; } cases[] = {
        {{"--family", "statd2"}, true, 4},
        {{"--family", "serv"}, true, 1},
        {{"--family", "stat"}, true, 0},
        {{"--family", "statd2", "--fault", "connect41"}, true, 4},  // no memory is still a meter
        {{"--family", "statd2", "--fault", "no-answer"}, false, 0},
        {{"--family", "statd2", "--fault", "wrong-answer"}, false, 0},
    };
    for (auto &c : cases) {
        auto &sim = start_sim(c.args);
        // ok starts as the opposite of the expected value, so a query that never sets it fails the
        // check.
        bool ok = !c.ok;
        const uint8_t code = t5_get_type(&ok);
        EXPECT_EQ(ok, c.ok) << c.args.back();
        if (c.ok) {
            EXPECT_EQ(code, c.code) << c.args.back();
            const std::string log = devtest::log_with(sim, "type");
            EXPECT_NE(log.find("type"), std::string::npos) << "acknowledged: " << log;
        }
        // Each query, passed or failed, leaves the link in state 1.
        EXPECT_EQ(t5_svaz_state(), 1);
    }
}

TEST_F(LinkTest, NetworkModeAddressesOneMeter)
{
    // The simulator answers only at address 31. The address it logged is checked below as "address
    // 32".
    auto &sim = start_sim({"--family", "statd2", "--address", "31"});
    t5_set_network_adr(31);
    t5_activate_tovra_network();
    bool ok = false;
    EXPECT_EQ(t5_get_type(&ok), 4);
    EXPECT_TRUE(ok);
    EXPECT_NE(devtest::log_with(sim, "address 32").find("address 32"), std::string::npos) << sim.log();

    uint8_t h = 200;
    ASSERT_EQ(t5_download_curvals(T5_TYPE_STATD2, &h), T5_START_OK);
    ASSERT_TRUE(wait_job());
    EXPECT_TRUE(t5_comwork_ok());

    // A request to address 30 gets no answer, so the download fails in state 2 like a silent
    // meter.
    t5_set_network_adr(30);  // another meter's address: nobody answers
    ASSERT_EQ(t5_download_arc(T5_TYPE_STATD2, &h), T5_START_OK);
    ASSERT_TRUE(wait_job());
    EXPECT_FALSE(t5_comwork_ok());
    EXPECT_EQ(t5_svaz_state(), 2);

    // With network mode off, the same simulator answers again, without the addressing handshake.
    t5_deactivate_tovra_network();
    ASSERT_EQ(t5_download_curvals(T5_TYPE_STATD2, &h), T5_START_OK);
    ASSERT_TRUE(wait_job());
    EXPECT_TRUE(t5_comwork_ok()) << "without the handshake the meter answers at once";
}

}  // namespace
