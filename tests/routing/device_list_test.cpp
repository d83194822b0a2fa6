/*
 * Tests of the routing device list, a fixed table of list_size name and path slots. Its shown
 * names stop at the first empty name, lookups by path scan every slot, annotate gives scan finds
 * the operator's names, take replaces the table, and merge appends new paths after the kept
 * entries. Helpers build tables through the same setters the list uses, so texts are cut as in
 * use, and contents reads a list back as its non-empty slots in index order. A last test checks
 * the key filter of the path field.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "device_list.h"

namespace {

using t5::routing::device_array;
using t5::routing::device_list;
using t5::routing::list_size;
using entries = std::vector<std::pair<std::string, std::string>>;  // name, path

// Entries past e.size() stay empty, and texts pass through set_name and set_path, so they are cut
// as the list would cut them.
device_array array_of(const entries &e)
{
    device_list l;
    for (std::size_t i = 0; i < e.size(); ++i) {
        l.set_name(i, e[i].first);
        l.set_path(i, e[i].second);
    }
    return l.entries();
}

device_list list_of(const entries &e)
{
    device_list l;
    // Assigning through the reference that entries() returns puts the table in as it is, without
    // the rules of take or merge.
    l.entries() = array_of(e);
    return l;
}

// A slot counts when its name or its path is set, so entries hidden behind a gap still show here.
entries contents(const device_list &l)
{
    entries out;
    for (std::size_t i = 0; i < list_size; ++i)
        if (!l.path(i).empty() || !l.name(i).empty())
            out.emplace_back(l.name(i), l.path(i));
    return out;
}

entries full_list()
{
    entries e;
    // Paths are the channel i % 8, a backslash and i / 8, e.g. i = 13 gives "5\1", so every path
    // is distinct and uses only channel digits 0 to 7.
    for (std::size_t i = 0; i < list_size; ++i)
        e.emplace_back("meter " + std::to_string(i), "0\\" + std::to_string(i % 8) + "\\" + std::to_string(i / 8));
    return e;
}

TEST(DeviceList, ViewStopsAtFirstEmptyNameWalksAtFirstEmptyPath)
{
    device_list l = list_of({{"Boiler", "2"}, {"Pump", "5\\0"}});
    // An entry behind a gap, as a list file with a missing key loads it.
    l.set_name(3, "Hidden");
    l.set_path(3, "7");
    EXPECT_EQ(l.view_names(), (std::vector<std::string> {"Boiler", "Pump"}));
    // The entry at slot 3 is counted neither by used nor by the view.
    EXPECT_EQ(l.used(), 2u);
    EXPECT_EQ(l.find_path("7"), 3);       // the lookup of a known name sees all 101
    EXPECT_EQ(l.find_path("5\\0"), 1);
    EXPECT_EQ(l.find_path("5"), -1);      // exact comparison, no prefix match

    device_list full = list_of(full_list());
    EXPECT_EQ(full.view_names().size(), list_size);
    EXPECT_EQ(full.used(), list_size);
}

TEST(DeviceList, TextsAreCutTo255BytesWithoutSplittingACharacter)
{
    device_list l;
    l.set_name(0, std::string(300, 'a'));
    EXPECT_EQ(l.name(0), std::string(255, 'a'));
    // 128 two-byte letters are 256 bytes: the last one does not fit whole.
    std::string cyr;
    for (int i = 0; i < 128; ++i)
        cyr += "Ж";
    l.set_name(1, cyr);
    // A 255-byte cut would end on the first byte of letter 128, so the cut steps back to 254
    // bytes, which is 127 whole letters.
    EXPECT_EQ(l.name(1).size(), 254u);
    EXPECT_EQ(l.name(1), cyr.substr(0, 254));
}

TEST(DeviceList, ScanFindsCarryTheOperatorsNamesForKnownPaths)
{
    const device_list l = list_of({{"Boiler room", "2"}, {"Pump", "5\\1"}});
    device_array scan = array_of({{"2", "2"}, {"5\\0", "5\\0"}});
    // "2" is known, so its find carries the list name and the path in brackets; "5\0" is not
    // "5\1", so its find shows the bare path.
    const auto finds = l.annotate(scan);
    ASSERT_EQ(finds.size(), 2u);
    EXPECT_EQ(finds[0].line(), "Boiler room (2)");
    EXPECT_EQ(finds[1].line(), "5\\0");
    EXPECT_EQ(t5::routing::text_of(scan[0].name), "Boiler room");  // taken into the buffer
    EXPECT_EQ(t5::routing::text_of(scan[1].name), "5\\0");

    device_array none = array_of({});
    EXPECT_TRUE(l.annotate(none).empty());
}

TEST(DeviceList, NewListReplacesEverything)
{
    device_list l = list_of(full_list());
    l.take(array_of({{"Boiler room", "2"}, {"5\\0", "5\\0"}}));
    EXPECT_EQ(contents(l), (entries {{"Boiler room", "2"}, {"5\\0", "5\\0"}}));
    l.take(array_of({}));
    EXPECT_TRUE(contents(l).empty());
}

TEST(DeviceList, MergeRule)
{
    const entries full = full_list();
    entries full_plus_new = full;
    // A full list has no free slot, so the new find overwrites the last one; the next row shows
    // that a second new path overwrites that same slot.
    full_plus_new.back() = {"6\\6", "6\\6"};
    entries full_plus_two = full;
    full_plus_two.back() = {"6\\7", "6\\7"};

    struct row {
        const char *what;
        entries list, scan, merged;
    } rows[] = {
        {"old entries first, then the new finds in scan order",
         {{"Boiler", "2"}, {"Pump", "3"}},
         {{"Boiler", "2"}, {"4", "4"}, {"1", "1"}},
         {{"Boiler", "2"}, {"Pump", "3"}, {"4", "4"}, {"1", "1"}}},
        {"nothing found keeps the list", {{"Boiler", "2"}}, {}, {{"Boiler", "2"}}},
        {"an empty list takes the finds", {}, {{"2", "2"}, {"5\\0", "5\\0"}}, {{"2", "2"}, {"5\\0", "5\\0"}}},
        {"a full list with one new path ends with it", full, {{"1", "1"}, {"6\\6", "6\\6"}}, full_plus_new},
        {"each further new path replaces the last", full, {{"6\\6", "6\\6"}, {"6\\7", "6\\7"}}, full_plus_two},
        {"a path known in the list is not added again", full, {{full[50].second, full[50].second}}, full},
    };
    for (const row &r : rows) {
        device_list l = list_of(r.list);
        l.merge(array_of(r.scan));
        EXPECT_EQ(contents(l), r.merged) << r.what;
    }
}

TEST(DeviceList, MergeAfterNewListHoldsOnlyTheCurrentEntriesAndTheNewFinds)
{
    device_list l = list_of({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}});
    l.take(array_of({{"x", "6"}}));
    // After take only "6" is known, so "3" counts as new, while "6" is not added again.
    l.merge(array_of({{"3", "3"}, {"6", "6"}}));
    EXPECT_EQ(contents(l), (entries {{"x", "6"}, {"3", "3"}}));
}

TEST(DeviceList, MergeKeepsAMeterFoundWhereAHiddenEntryStood)
{
    // Entry 1 is missing in the list file, so entry 2 is neither shown nor
    // kept; the meter found at its path must not vanish from the list.
    device_list l = list_of({{"Boiler", "2"}});
    l.set_name(2, "Hidden");
    l.set_path(2, "7");
    // The hidden entry is dropped, and the find at its path follows Boiler in slot 1.
    l.merge(array_of({{"7", "7"}}));
    EXPECT_EQ(contents(l), (entries {{"Boiler", "2"}, {"7", "7"}}));
}

TEST(PathField, TakesOnlyChannelDigitsBackslashAndBackspace)
{
    // Only the digits 0 to 7 name channels, so 8 and 9 are refused.
    for (char32_t k : {U'0', U'3', U'7', U'\\', U'\b'})
        EXPECT_TRUE(t5::routing::path_key_accepted(k)) << static_cast<unsigned>(k);
    for (char32_t k : {U'8', U'9', U'a', U'/', U'\r', U'\n', U' ', U'-', U'Ж'})
        EXPECT_FALSE(t5::routing::path_key_accepted(k)) << static_cast<unsigned>(k);
}

}  // namespace
