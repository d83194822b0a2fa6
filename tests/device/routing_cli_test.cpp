// tovra scan, download --path, devices and storage from outside, against
// tovra-sim playing commutator trees and the portable storage. The tool runs
// as a child process, so each case gets its own tovracom.ini through
// TOVRACOM_INI (the library reads it when it loads).
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/sim_process.h"

namespace {

using testsupport::run_command;
using testsupport::sim_process;
using testsupport::temp_dir;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets a fresh temporary folder, and the tool, started as a child, inherits an
// environment that points its settings file into that folder.
class RoutingCli : public ::testing::Test {
protected:
    // dir is a member, so it exists before SetUp runs; overwrite 1 replaces any value left by an
    // earlier test.
    void SetUp() override { ::setenv("TOVRACOM_INI", dir.file("tovracom.ini").c_str(), 1); }
    // Unset so that nothing run later in this process points at the removed folder.
    void TearDown() override { ::unsetenv("TOVRACOM_INI"); }

    // Prepends the tool's path and "--lang en", so every message compared in these tests is the
    // English one; args is taken by value, so the caller's list stays as it is.
    int tovra(std::vector<std::string> args, std::string *out = nullptr, std::string *err = nullptr)
    {
        args.insert(args.begin(), {TOVRA_CLI_PATH, "--lang", "en"});
        return run_command(args, out, err);
    }

    temp_dir dir;
};

// The commutator tree given to the simulator and the device paths a scan
// must print, in the scan's order.
struct scan_case {
    const char *name;
    // The tree as the simulator's --tree reads it: for "c[2=m,5=c[0=m]]" the expected paths are
    // "2" and "5\0", so a channel leads to a meter or to a nested commutator whose channel follows
    // a backslash.
    const char *tree;
    const char *paths;  // one per line
    int rounds;         // scans in a row on the same simulator run
};

class ScanTree : public RoutingCli, public ::testing::WithParamInterface<scan_case> {};

TEST_P(ScanTree, PrintsThePathsFoundAndFindsThemAgainOnASecondScan)
{
    const scan_case &c = GetParam();
    // One simulator serves every round, so later scans meet the state the first one left.
    sim_process sim({"--tree", c.tree});
    // A second scan meets commutators that already have addresses.
    for (int round = 0; round < c.rounds; ++round) {
        std::string out, err;
        // A short answer wait keeps the scans of silent channels quick.
        ASSERT_EQ(tovra({"scan", "--port", sim.device(), "--scan-timeout", "0.1"}, &out, &err), 0) << err;
        // Exact comparison, so the order and a newline after each path both count; standard error
        // is printed on a mismatch.
        EXPECT_EQ(out, c.paths) << "scan " << round + 1 << "\n" << err;
    }
}

// Test names come from each case's name. meter_alone expects empty output, because a lone meter
// gives no path; three_levels fixes the order, with "0\7\4" printed before "6".
INSTANTIATE_TEST_SUITE_P(
    Trees, ScanTree,
    ::testing::Values(scan_case {"two_levels", "c[2=m,5=c[0=m]]", "2\n5\\0\n", 2},
                      scan_case {"meter_alone", "m", "", 2},
                      scan_case {"silent_commutator_hides_its_meter", "c[1=m,3=c:silent[0=m]]", "1\n", 1},
                      scan_case {"three_levels", "c[0=c[7=c[4=m]],6=m]", "0\\7\\4\n6\n", 1}),
    [](const auto &tp) { return std::string(tp.param.name); });

TEST_F(RoutingCli, DownloadAlongAPathGetsTheMeterBehindTwoCommutators)
{
    const std::string dump = dir.file("meter.st5"), got = dir.file("got.st5");
    // The meter of the options sits at 5\0; the one at 2 has other memory.
    sim_process sim({"--seed", "6", "--dump", dump, "--tree", "c[2=m:3,5=c[0=m]]"});
    std::string err;
    // The result must equal, byte for byte, the dump the simulator wrote for the same seed.
    ASSERT_EQ(tovra({"download", "--port", sim.device(), "--speed", "19200", "--path", "5\\0", "-o", got}, nullptr,
                    &err),
              0)
        << err;
    EXPECT_EQ(slurp(got), slurp(dump));
    // The next switching starts at the PC again: path 2 reaches the other meter.
    const std::string other = dir.file("other.st5");
    ASSERT_EQ(tovra({"download", "--port", sim.device(), "--path", "2", "-o", other}, nullptr, &err), 0) << err;
    // The meter at 2 yields a different image of the same length.
    EXPECT_NE(slurp(other), slurp(dump));
    EXPECT_EQ(slurp(other).size(), slurp(dump).size());
}

// A download along a path that cannot be switched fails before it starts.
struct path_case {
    const char *name;
    const char *tree;
    // A std::string rather than a pointer, since hops builds one of the paths at run time.
    std::string path;
    const char *message;  // in the tool's standard error
};

// n single-digit hops: 0\0\...
std::string hops(int n)
{
    // Each further hop adds "\0": hops(3) is "0\0\0", and hops(92) has 92 hops in 183 characters.
    std::string p = "0";
    for (int i = 1; i < n; ++i)
        p += "\\0";
    return p;
}

class BadPath : public RoutingCli, public ::testing::WithParamInterface<path_case> {};

TEST_P(BadPath, FailsWithItsMessageAndDownloadsNothing)
{
    const path_case &c = GetParam();
    sim_process sim({"--tree", c.tree});
    std::string err;
    // Messages are checked as substrings; the cases with an empty message are told apart only by
    // "could not switch".
    EXPECT_NE(tovra({"download", "--port", sim.device(), "--path", c.path}, nullptr, &err), 0);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_NE(err.find("could not switch"), std::string::npos) << err;
    // No "Downloading" on standard error shows that the tool stopped before any transfer.
    EXPECT_EQ(err.find("Downloading"), std::string::npos) << err;
}

// "5\\\\0" in source is 5, two backslashes and 0, an empty hop. The last three paths parse, but
// the tree fails them: a commutator that answers wrongly, one that keeps silent, or none at
// channel 4.
INSTANTIATE_TEST_SUITE_P(
    Paths, BadPath,
    ::testing::Values(path_case {"not_a_number", "c[5=c[0=m]]", "5\\\\0", "Incorrect path of device"},
                      path_case {"leading_separator", "c[5=c[0=m]]", "\\5", "Incorrect path of device"},
                      path_case {"channel_8", "c[5=c[0=m]]", "8", "Illegal chanel number8"},
                      path_case {"too_long", "c[5=c[0=m]]", hops(92), "Too long path of device"},
                      path_case {"wrong_hop_answer", "c[5=c:wrong-hop[0=m]]", "5\\0", ""},
                      path_case {"silent_commutator", "c[5=c:silent[0=m]]", "5\\0", ""},
                      path_case {"no_commutator_there", "c[5=c[0=m]]", "4\\0", ""}),
    [](const auto &tp) { return std::string(tp.param.name); });

TEST_F(RoutingCli, StorageListsItsFilesAndHandsOutTheChosenOne)
{
    const std::string file0 = dir.file("f0.st5");
    {
        // A meter's dump serves as the first file on the storage.
        sim_process meter({"--seed", "9", "--dump", file0});
    }
    // The dumped file plus --storage-files 2 gives the three-file listing below, with the dump at
    // index 0.
    sim_process sim({"--storage-file", file0, "--storage-files", "2", "--seed", "20"});
    std::string out, err;
    ASSERT_EQ(tovra({"storage", "list", "--port", sim.device()}, &out, &err), 0) << err;
    // 4076 pages, three files of 144 pages each.
    EXPECT_EQ(out, "files: 3, free bytes: 932864\n"
                   "0  stationary archive with clock  meter 10001  01.01 08:00  1\n"
                   "1  stationary archive with clock  meter 10002  02.02 09:07  2\n"
                   "2  stationary archive with clock  meter 10003  03.03 10:14  3\n");
    const std::string got0 = dir.file("got0.st5"), got2 = dir.file("got2.st5");
    // File 2 is taken first and at 57600, then file 0 at the default speed; only file 0 must equal
    // the dump.
    ASSERT_EQ(tovra({"storage", "download", "2", "--port", sim.device(), "--speed", "57600", "-o", got2}, nullptr, &err),
              0)
        << err;
    ASSERT_EQ(tovra({"storage", "download", "0", "--port", sim.device(), "-o", got0}, nullptr, &err), 0) << err;
    EXPECT_EQ(slurp(got0), slurp(file0));
    EXPECT_NE(slurp(got2), slurp(file0));

    // A refusal without --yes exits with status 2, apart from the status 1 of a failed exchange in
    // the fault cases.
    EXPECT_EQ(tovra({"storage", "clear", "--port", sim.device()}, nullptr, &err), 2) << "clear without --yes";
    ASSERT_EQ(tovra({"storage", "clear", "--yes", "--port", sim.device()}, nullptr, &err), 0) << err;
    ASSERT_EQ(tovra({"storage", "list", "--port", sim.device()}, &out, &err), 0) << err;
    // Empty storage is 4076 pages of 256 bytes, 1043456 bytes. Each file takes 144 pages, 36864
    // bytes, so three files leave 932864 and one leaves 1006592.
    EXPECT_EQ(out, "files: 0, free bytes: 1043456\n");
}

struct storage_fault_case {
    const char *name;
    const char *fault;
    // Expected exit status of tovra storage list.
    int status;
    const char *out;  // standard output of tovra storage list
};

class StorageFault : public RoutingCli, public ::testing::WithParamInterface<storage_fault_case> {};

TEST_P(StorageFault, EndsInTheExchangeStateOfAReceiveError)
{
    const storage_fault_case &c = GetParam();
    // One file on the storage, with the chosen fault.
    sim_process sim({"--storage-files", "1", "--fault", c.fault});
    std::string out, err;
    EXPECT_EQ(tovra({"storage", "list", "--port", sim.device()}, &out, &err), c.status);
    // Standard output is checked on failure too, showing how far the listing got.
    EXPECT_EQ(out, c.out);
    if (c.status != 0)
        EXPECT_NE(err.find("storage: Error in downloading"), std::string::npos) << err;  // exchange state 9
}

// A bad head checksum prints nothing. A bad entry checksum or index prints the head line and "0
// read error" with status 1. An invalid entry time still succeeds, with "--:--" in place of the
// time.
INSTANTIATE_TEST_SUITE_P(
    Faults, StorageFault,
    ::testing::Values(storage_fault_case {"head_checksum", "storage-head-sum", 1, ""},
                      storage_fault_case {"entry_checksum", "storage-entry-sum", 1,
                                          "files: 1, free bytes: 1006592\n0 read error\n"},
                      storage_fault_case {"entry_index", "storage-entry-index", 1,
                                          "files: 1, free bytes: 1006592\n0 read error\n"},
                      storage_fault_case {"entry_time_invalid", "storage-entry-time", 0,
                                          "files: 1, free bytes: 1006592\n"
                                          "0  stationary archive with clock  meter 10001  01.01 --:--  1\n"}),
    [](const auto &tp) { return std::string(tp.param.name); });

TEST_F(RoutingCli, DeviceListKeepsNamesAndPathsAndOtherKeys)
{
    // The same file TOVRACOM_INI names for this test.
    const std::string ini = dir.file("tovracom.ini");
    {
        // A key of another form, ended by CR LF, written before any devices command; it must come
        // through unchanged.
        std::ofstream f(ini, std::ios::binary);
        f << "prib485t5_0_name=07 Boiler room\r\n";
    }
    std::string out, err;
    ASSERT_EQ(tovra({"devices", "add", "Boiler", "5\\0"}, &out, &err), 0) << err;
    ASSERT_EQ(tovra({"devices", "add", "Pump", "2"}, &out, &err), 0) << err;
    ASSERT_EQ(tovra({"devices", "add", "Hall", "3/1"}, &out, &err), 0) << err;
    ASSERT_EQ(tovra({"devices", "remove", "Pump"}, &out, &err), 0) << err;
    ASSERT_EQ(tovra({"devices", "list"}, &out, &err), 0) << err;
    // Entries are renumbered after the removal, so Hall, added third, is listed as 1; paths come
    // back as given, "/" included.
    EXPECT_EQ(out, "0\tBoiler\t5\\0\n1\tHall\t3/1\n");
    const std::string text = slurp(ini);
    EXPECT_NE(text.find("prib485t5_0_name=07 Boiler room\r\n"), std::string::npos) << text;
    // Only two entries remain, so no key with index 2 may stay in the file.
    EXPECT_EQ(text.find("prib_2_"), std::string::npos) << "a removed entry leaves no key behind:\n" << text;
    // "7" names no listed entry, so the removal fails.
    EXPECT_NE(tovra({"devices", "remove", "7"}, &out, &err), 0);
}

}  // namespace
