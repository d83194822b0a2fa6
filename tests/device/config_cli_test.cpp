// tovra config show and write against tovra-sim: what is written is what the
// meter logs and what the next download shows, and nothing reaches the
// meter without consent or from a malformed command line.
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/sim_process.h"

namespace {

using testsupport::run_command;
using testsupport::sim_process;
using testsupport::temp_dir;

// Runs the tovra config commands against tovra-sim and checks what the simulated meter logs. The
// first test compares config show from the meter and from a dump, writes two --arc specs with
// --yes, and checks the descriptors, the erase before them and a clock set within the run's
// wall-clock window; it then shows the configuration again. The second feeds malformed specs and a
// write without --yes, expecting status 2 and an empty meter log. The third injects faults and
// expects status 1 with no descriptors logged. tovra prepends the tool path and --lang en, so
// messages are compared in English.
int tovra(std::vector<std::string> args, std::string *out = nullptr, std::string *err = nullptr)
{
    args.insert(args.begin(), {TOVRA_CLI_PATH, "--lang", "en"});
    return run_command(args, out, err);
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// Formats a time in local time the way the log line is matched, with the year taken modulo 4; the
// test tries every second between before and after, since the exact second the tool read is
// unknown.
std::string clock_line(std::time_t t)
{
    std::tm tm {};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "descr-clock %02d:%02d:%02d %02d.%02d year-mod-4 %d", tm.tm_hour, tm.tm_min,
                  tm.tm_sec, tm.tm_mday, tm.tm_mon + 1, (tm.tm_year + 1900) % 4);
    return buf;
}

TEST(ConfigCli, WrittenConfigurationIsWhatTheNextDownloadShows)
{
    temp_dir dir;
    const std::string dump = dir.file("before.st5");
    sim_process sim({"--seed", "3", "--dump", dump});
    std::string from_meter, from_file, err;
    ASSERT_EQ(tovra({"config", "show", "--port", sim.device(), "--speed", "19200"}, &from_meter, &err), 0) << err;
    ASSERT_EQ(tovra({"config", "show", dump}, &from_file, &err), 0) << err;
    // Showing the configuration from the meter and from the dump file must print identical text.
    EXPECT_EQ(from_meter, from_file);

    // From the defaults (46, 446 and 0 units): archive 1 takes 300 units,
    // 254 of them from archive 2; archive 3 then takes 20 from archive 1.
    std::string written;
    const std::time_t before = std::time(nullptr);
    // Two spec forms appear: archive:h:mm:ss:units:fields and archive:seconds:units:fields;
    // 2:00:00 is logged as period 7200 and 45 as period 45.
    ASSERT_EQ(tovra({"config", "write", "--port", sim.device(), "--arc", "1:2:00:00:300:flow,date,time", "--arc",
                     "3:45:20:temp,steam", "--yes"},
                    &written, &err),
              0)
        << err;
    const std::time_t after = std::time(nullptr);
    // The warning about erasing goes to standard error even when --yes is given.
    EXPECT_NE(err.find("erasing every archive of the meter"), std::string::npos) << err;

    const std::string log = sim.log();
    // Start addresses follow one another by count times record length: 256 + 1120*16 = 18176, and
    // 18176 + 768*16 = 30464.
    const std::vector<std::string> expected = {
        "descr-arc 1 period 7200 reclen 16 count 1120 datsel 84 05 00 start 256 check ok",
        "descr-arc 2 period 3600 reclen 16 count 768 datsel 90 05 00 start 18176 check ok",
        "descr-arc 3 period 45 reclen 16 count 80 datsel 0a 04 00 start 30464 check ok",
    };
    for (const std::string &l : expected)
        EXPECT_NE(log.find(l + "\n"), std::string::npos) << l << "\n" << log;
    // The erase must appear in the log before any descriptor.
    EXPECT_LT(log.find("erase-go 64"), log.find("descr ")) << log;
    bool clock_seen = false;
    // The loop stops at the first second whose clock line is in the log.
    for (std::time_t t = before; t <= after && !clock_seen; ++t)
        clock_seen = log.find(clock_line(t)) != std::string::npos;
    EXPECT_TRUE(clock_seen) << "the PC clock between " << clock_line(before) << " and " << clock_line(after) << "\n"
                            << log;

    const std::vector<std::string> shown = lines_of(written);
    // The last nine output lines are archive 3's block; the share is 20 of the 46+446+0 = 492
    // units, 4.07 %, and the printed --arc uses the h:mm:ss period with fields sorted.
    const std::vector<std::string> archive3(shown.end() - 9, shown.end());
    EXPECT_EQ(archive3, (std::vector<std::string> {
                            "archive 3",
                            "  period: 0:00:45",
                            "  share: 20 units, 4.07 %",
                            "  fields: steam,temp",
                            "  record length: 16",
                            "  records: 80",
                            "  start address: 30464",
                            "  Archive for 1 hours 0 minutes ",
                            "  --arc 3:0:00:45:20:steam,temp",
                        }));

    std::string after_write;
    ASSERT_EQ(tovra({"config", "show", "--port", sim.device()}, &after_write, &err), 0) << err;
    // A fresh show from the meter after the write prints exactly what the write printed.
    EXPECT_EQ(after_write, written);
}

TEST(ConfigCli, NothingIsSentWithoutConsentOrFromAMalformedArc)
{
    sim_process sim;
    // Each spec is malformed in one way; 493 units is one more than the 492 that the default
    // shares add up to.
    const char *bad[] = {
        "4:60:10:flow",           // no archive 4
        "0:60:10:flow",
        "1:0:10:flow",            // period 0
        "1:0:00:00:10:flow",
        "1:90000:10:flow",        // beyond 24:59:59
        "1:25:00:00:10:flow",
        "1:1:60:00:10:flow",
        "1:60:493:flow",          // more than the memory
        "1:60:-1:flow",
        "1:60:10:flow,heat",      // unknown field
        "1:60:10:flow,",
        "1:60:10",                // a part missing
        "1:1:00:10:flow",
    };
    for (const char *spec : bad) {
        std::string out, err;
        // A valid --arc 2 comes first, so only the bad spec causes the refusal; each must give
        // status 2, no output and one error line that quotes the spec.
        EXPECT_EQ(tovra({"config", "write", "--port", sim.device(), "--arc", "2:60:10:", "--arc", spec, "--yes"}, &out,
                        &err),
                  2)
            << spec;
        EXPECT_EQ(out, "") << spec;
        const std::vector<std::string> lines = lines_of(err);
        ASSERT_EQ(lines.size(), 1u) << spec << ": " << err;
        EXPECT_EQ(lines[0].rfind(std::string("tovra: --arc \"") + spec + "\": ", 0), 0u) << lines[0];
    }

    // Without --yes the result is printed and nothing is written.
    std::string out, err;
    // Without --yes the resulting configuration is printed, but the tool exits with 2 and names
    // --yes on standard error.
    EXPECT_EQ(tovra({"config", "write", "--port", sim.device(), "--arc", "2:60:10:"}, &out, &err), 2);
    EXPECT_NE(out.find("archive 3"), std::string::npos) << out;
    EXPECT_NE(err.find("--yes"), std::string::npos) << err;
    // Checked after all the runs: none of them, malformed or unconfirmed, reached the meter.
    EXPECT_EQ(sim.log(), "") << "the meter heard something";
}

// A failing erase writes nothing; a refused write says so. The exit status
// is 0 only when the meter took the descriptors and the clock.
TEST(ConfigCli, FailuresOfTheEraseAndTheWrite)
{
    // Faults are injected into the simulator; erased marks the fault that strikes at the
    // descriptor write, after the erase went through.
    const struct {
        const char *fault;
        const char *message;
        bool erased;  // the erase went through before the write failed
    } cases[] = {
        {"erase-stall:2", "Can not erase archive - no communication with the device", false},
        {"no-answer", "Can not erase archive - no communication with the device", false},
        {"descr-wrong:30", "Can not write adjustments and time into the device", true},
    };
    for (const auto &c : cases) {
        sim_process sim({"--fault", c.fault});
        std::string out, err;
        // Every fault must end with status 1 and its reason as the last line on standard error.
        EXPECT_EQ(tovra({"config", "write", "--port", sim.device(), "--yes"}, &out, &err), 1) << c.fault;
        const std::vector<std::string> lines = lines_of(err);
        ASSERT_FALSE(lines.empty()) << c.fault;
        EXPECT_EQ(lines.back().rfind(std::string("tovra: ") + c.message, 0), 0u) << c.fault << ": " << err;
        // In no fault case does a descriptor reach the meter's log.
        EXPECT_EQ(sim.log().find("descr-arc") != std::string::npos, false) << c.fault;
        if (c.erased)
            EXPECT_NE(sim.log().find("erase-go"), std::string::npos) << c.fault;
    }
}

}  // namespace
