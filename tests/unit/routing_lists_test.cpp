// The device lists in tovracom.ini (commutator list and RS-485 list), the
// scan results, and every list export with odd "last" indexes: nothing is
// written outside list[0..last], nothing read past the scan table.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commut/commut_link.h"
#include "lstring/list_file.h"
#include "routing_pty_peer.h"
#include "t5net485/net485_list.h"
#include "tovracom.h"

namespace {
namespace fs = std::filesystem;
using routing_test::ss;
using routing_test::str;

// Each test gets its own temporary directory, with the list file pointed at tovracom.ini inside
// it; the directory is removed afterwards.
class DeviceLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "routing-lists-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, hence the writable string.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        ini_ = (dir_ / "tovracom.ini").string();
        t5::set_list_file_path(ini_);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Binary mode keeps the \r\n line ends the checks compare.
    void write(const std::string &content) { std::ofstream(ini_, std::ios::binary) << content; }
    std::string read() const
    {
        std::ifstream in(ini_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Builds a record from name and path as short strings, with every other field zeroed.
    static tprib_rec rec(const std::string &name, const std::string &path)
    {
        tprib_rec r {};
        r.name = ss(name);
        r.path = ss(path);
        return r;
    }
    static tprib485_rec rec485(const std::string &name, int32_t address)
    {
        tprib485_rec r {};
        r.name = ss(name);
        r.address = address;
        return r;
    }
    fs::path dir_;
    std::string ini_;
};

TEST_F(DeviceLists, TheFileIsMadeEmptyWhenMissing)
{
    const std::string other = (dir_ / "sub" / "other.ini").string();
    // Pointing at a file in a missing directory creates both, the file empty.
    t5::set_list_file_path(other);
    EXPECT_TRUE(fs::is_regular_file(other));
    tprib_rec out[2] = {rec("x", "1"), rec("y", "2")};
    // An empty file loads as empty strings for every entry 0..last.
    t5commut_loadlist(out, 1);
    EXPECT_EQ(str(out[0].name) + str(out[0].path) + str(out[1].name) + str(out[1].path), "");
}

TEST_F(DeviceLists, CommutatorListSavesUpToTheFirstEmptyPathAndKeepsOtherLines)
{
    // The save drops both prib_0_name lines. The RS-485 line, the keys beyond last, the foreign
    // key and the junk line stay in order, and the junk line gains a line end.
    write("prib_0_name=old first line\r\nprib485t5_0_name=07 Boiler\r\nprib_0_name=stale duplicate\r\n"
          "prib_5_name=beyond last\r\nprib_5_path=4\r\nmykey=mine\r\njunk line");
    // Entry 1 has no name and is saved under its path. Entry 2 has no path, so saving stops there
    // and entries 3 and 4 are never written.
    tprib_rec list[5] = {rec("Boiler", "3\\5"), rec("", "2"), rec("Pump", ""), rec("After the gap", "1"), rec("", "")};
    t5commut_savelist(list, 4);
    EXPECT_EQ(read(),
              "prib485t5_0_name=07 Boiler\r\nprib_5_name=beyond last\r\nprib_5_path=4\r\nmykey=mine\r\njunk line\r\n"
              "prib_0_name=Boiler\r\nprib_0_path=3\\5\r\nprib_1_name=2\r\nprib_1_path=2\r\n");

    tprib_rec back[7];
    std::memset(back, 0x5A, sizeof back);
    // Loads 0..5: keys 2..4 are gone, and key 5 survives from the file as it was.
    t5commut_loadlist(back, 5);
    const char *expected[6][2] = {{"Boiler", "3\\5"}, {"2", "2"}, {"", ""}, {"", ""}, {"", ""}, {"beyond last", "4"}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(str(back[i].name), expected[i][0]) << i;
        EXPECT_EQ(str(back[i].path), expected[i][1]) << i;
    }
    EXPECT_EQ(back[6].name.len, 0x5A) << "entry past last untouched";

    // A smaller last leaves the keys above it; a negative last only rewrites.
    tprib_rec one[1] = {rec("New", "7")};
    // Rewrites only prib_0; prib_1 stays, as the load shows.
    t5commut_savelist(one, 0);
    t5commut_loadlist(back, 1);
    EXPECT_EQ(str(back[0].name), "New");
    EXPECT_EQ(str(back[1].path), "2");
    const std::string before = read();
    // Neither a negative last nor a null array changes the file.
    t5commut_savelist(one, -1);
    t5commut_savelist(nullptr, 3);
    EXPECT_EQ(read(), before);
}

TEST_F(DeviceLists, AnEntryLackingNameOrPathLoadsEmptyAndValuesAreCut)
{
    const std::string long_name(300, 'n');
    const std::string cyr = "Котельная";  // two bytes a letter: cut between letters
    std::string long_cyr;
    while (long_cyr.size() < 300)
        long_cyr += cyr;
    // Entry 0 lacks a path, entry 1 a name, and entry 4 has an empty name, so each loads empty.
    // Keys match in any case, as PRIB_3_PATH shows.
    write("prib_0_name=Only name\r\nprib_1_path=5\r\nprib_2_name=" + long_name + "\r\nprib_2_path=1\r\nprib_3_name=" +
          long_cyr + "\r\nPRIB_3_PATH=0\r\nprib_4_name=\r\nprib_4_path=6\r\n");
    tprib_rec back[5];
    std::memset(back, 0x5A, sizeof back);
    t5commut_loadlist(back, 4);
    EXPECT_EQ(str(back[0].name) + str(back[0].path), "");
    EXPECT_EQ(str(back[1].name) + str(back[1].path), "");
    // Values are cut to 255 bytes; the Cyrillic name is cut at 254 because 255 would split a
    // two-byte letter.
    EXPECT_EQ(str(back[2].name), long_name.substr(0, 255));
    EXPECT_EQ(back[3].name.len, 254);
    EXPECT_EQ(str(back[3].name), long_cyr.substr(0, 254));
    EXPECT_EQ(str(back[3].path), "0");
    EXPECT_EQ(str(back[4].name) + str(back[4].path), "");
}

TEST_F(DeviceLists, Net485AddressesComeFromTheNameOnly)
{
    // Two leading digits, or one digit followed by a colon, give the address. Only the first two
    // digits count, so 123 gives 12; a lone digit, a digit followed by a letter, or a leading
    // colon give -1.
    struct {
        const char *name;
        int32_t address;
    } cases[] = {{"07 Boiler room", 7}, {"7:Pump", 7}, {"7Pump", -1}, {"Pump", -1}, {"7", -1},
                 {"123", 12},           {"99", 99},    {"", -1},      {":7", -1},   {"0:", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(t5::address_from_name(c.name), c.address) << c.name;
}

TEST_F(DeviceLists, Net485ListSkipsEntriesWithoutAddressAndKeepsTheCommutatorList)
{
    // The old RS-485 lines, the duplicate included, are replaced; the commutator lines stay ahead
    // of the new ones.
    write("prib485t5_1_name=first line\r\nprib_0_name=Boiler\r\nprib_0_path=3\r\nprib485t5_1_name=dup\r\n");
    // Entry 1 has address -1 and is skipped, yet entry 2 keeps its index 2.
    tprib485_rec list[3] = {rec485("05 Boiler", 5), rec485("ignored", -1), rec485("Pump", 9)};
    t5net485_savelist(list, 2);
    EXPECT_EQ(read(), "prib_0_name=Boiler\r\nprib_0_path=3\r\nprib485t5_0_name=05 Boiler\r\nprib485t5_2_name=Pump\r\n");

    tprib485_rec back[4];
    std::memset(back, 0x5A, sizeof back);
    // Load takes the address from the name alone, so Pump gets -1 whatever was saved.
    t5net485_loadlist(back, 2);
    EXPECT_EQ(str(back[0].name), "05 Boiler");
    EXPECT_EQ(back[0].address, 5);
    EXPECT_EQ(str(back[1].name), "");
    EXPECT_EQ(back[1].address, -1);
    EXPECT_EQ(str(back[2].name), "Pump");  // saved with address 9, the name carries none
    EXPECT_EQ(back[2].address, -1);
    EXPECT_EQ(back[3].address, 0x5A5A5A5A) << "entry past last untouched";

    // And the other way round: the commutator list keeps the RS-485 lines.
    tprib_rec c[1] = {rec("Tank", "1\\2")};
    t5commut_savelist(c, 0);
    EXPECT_EQ(read(), "prib485t5_0_name=05 Boiler\r\nprib485t5_2_name=Pump\r\nprib_0_name=Tank\r\nprib_0_path=1\\2\r\n");
}

TEST_F(DeviceLists, OddLastIndexesStayInsideTheArrays)
{
    write("prib_0_name=a\r\nprib_0_path=1\r\nprib485t5_0_name=01 a\r\n");
    tprib_rec guard[3];
    tprib485_rec guard485[3];
    // Negative values down to the lowest int32_t must leave both arrays and the file untouched,
    // for loads, scan results and saves alike.
    for (int32_t last : {-1, -7, -2147483647 - 1}) {
        std::memset(guard, 0x5A, sizeof guard);
        std::memset(guard485, 0x5A, sizeof guard485);
        t5commut_loadlist(guard, last);
        t5commut_scanres(guard, last);
        t5net485_loadlist(guard485, last);
        t5commut_savelist(guard, last);
        t5net485_savelist(guard485, last);
        EXPECT_EQ(guard[0].name.len, 0x5A) << last;
        EXPECT_EQ(guard485[0].address, 0x5A5A5A5A) << last;
    }
    EXPECT_EQ(read(), "prib_0_name=a\r\nprib_0_path=1\r\nprib485t5_0_name=01 a\r\n");
    // Null arrays are ignored whatever last says.
    t5commut_loadlist(nullptr, 1000);
    t5commut_scanres(nullptr, 1000);
    t5net485_loadlist(nullptr, 1000);
    t5net485_savelist(nullptr, 1000);
}

TEST(ScanTable, FindsBeyondTheLimitLandInTheLastEntryAndResultsStopThere)
{
    t5::scan_table &t = t5::the_scan_table();
    t.clear();
    // 250 finds go into a table of 200: entries 0..199 keep the first 200, and slot 200 holds the
    // latest find beyond them, here i = 249 giving 1\249. count still says 200.
    for (int i = 0; i < 250; ++i)
        t.store(std::to_string(i % 8) + "\\" + std::to_string(i));
    EXPECT_EQ(t.count(), 200);
    EXPECT_EQ(t.entry(199), "7\\199");
    EXPECT_EQ(t.entry(200), "1\\249");
    EXPECT_EQ(t.entry(201), "");
    EXPECT_EQ(t.entry(-1), "");

    std::vector<tprib_rec> out(260);
    std::memset(out.data(), 0x5A, out.size() * sizeof(tprib_rec));
    // scanres copies through slot 200 and empties 201..last; entry 256, past last, keeps its fill.
    t5commut_scanres(out.data(), 255);
    EXPECT_EQ(str(out[0].name), "0\\0");
    EXPECT_EQ(str(out[0].path), "0\\0");
    EXPECT_EQ(str(out[200].path), "1\\249");
    for (int i = 201; i <= 255; ++i)
        EXPECT_EQ(str(out[i].name) + str(out[i].path), "") << i;
    EXPECT_EQ(out[256].name.len, 0x5A);

    t.clear();
    t.store("");  // a meter on the PC's own line
    // A 300-character path is cut to 255 when handed out.
    t.store(std::string(300, '1'));
    std::memset(out.data(), 0x5A, out.size() * sizeof(tprib_rec));
    t5commut_scanres(out.data(), 2);
    EXPECT_EQ(str(out[0].path), "");
    EXPECT_EQ(str(out[1].path).size(), 255u);
    EXPECT_EQ(str(out[2].path), "");
    EXPECT_EQ(out[3].name.len, 0x5A);
}

TEST(RoutingExports, OrdinalsNameTheRoutingFunctions)
{
    struct {
        uint16_t ordinal;
        const void *function;
    } cases[] = {
        {1000, reinterpret_cast<const void *>(&t5commut_scan)},
        {1001, reinterpret_cast<const void *>(&t5commut_scantimeout)},
        {1002, reinterpret_cast<const void *>(&t5commut_savelist)},
        {1003, reinterpret_cast<const void *>(&t5commut_loadlist)},
        {1004, reinterpret_cast<const void *>(&t5commut_setcommutation)},
        {1005, reinterpret_cast<const void *>(&t5commut_commutate)},
        {1006, reinterpret_cast<const void *>(&t5commut_scanres)},
        {60, reinterpret_cast<const void *>(&t5net485_savelist)},
        {61, reinterpret_cast<const void *>(&t5net485_loadlist)},
        {1100, reinterpret_cast<const void *>(&t5_syom_gethead)},
        {1101, reinterpret_cast<const void *>(&t5_syom_getdirentry)},
        {1102, reinterpret_cast<const void *>(&t5_syom_format)},
    };
    // Each export ordinal resolves to its routing function; the ordinal just past each range, 1007
    // and 1103, resolves to none.
    for (const auto &c : cases)
        EXPECT_EQ(t5_export_by_ordinal(c.ordinal), c.function) << c.ordinal;
    EXPECT_EQ(t5_export_by_ordinal(1007), nullptr);
    EXPECT_EQ(t5_export_by_ordinal(1103), nullptr);
}

TEST(RoutingExports, ScanTimeoutTakesOnlyTenthsToNineTenths)
{
    struct {
        float value;
        // Only values from 0.1 to 0.9 are taken; anything else, NaN included, leaves the previous
        // value, e.g. 0.91 after 0.3 leaves 0.3.
        float after;
    } cases[] = {{0.05f, 0.4f}, {1.0f, 0.4f}, {0.1f, 0.1f}, {0.9f, 0.9f}, {-0.5f, 0.9f},
                 {std::nanf(""), 0.9f}, {0.3f, 0.3f}, {0.91f, 0.3f}};
    // Starts and ends at 0.4, so the cases and later tests begin from a known timeout.
    t5::set_scan_timeout(0.4f);
    for (const auto &c : cases) {
        t5commut_scantimeout(c.value);
        EXPECT_EQ(t5::scan_timeout(), c.after) << c.value;
    }
    t5::set_scan_timeout(0.4f);
}

}  // namespace
