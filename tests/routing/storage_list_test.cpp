/*
 * Tests of the storage listing: file_line and header_line turn directory entries and the storage
 * header into text lines in a language's words, and kind_table marks which lines can be
 * downloaded. read_storage asks the storage header first, then each entry in index order through
 * the two callbacks in storage_calls, reporting progress once per entry asked. It stops at the
 * first failed entry and keeps the lines read so far. fake_storage scripts those callbacks and
 * records the indices asked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "storage_list.h"

namespace {

using namespace t5::routing;

// The six texts are, in order, the file count, free memory, byte unit, device, date and type
// captions, as the expected lines use them.
const storage_texts english {"Files in device: ", "Free memory: ", " bytes", "Device: ", "Date: ", "Type: "};
const storage_texts russian {"Файлов в устройстве: ", "Свободной памяти: ", " байт", "Прибор: ", "Дата: ", "Тип: "};

// The type name is stored with a length prefix, so lengths above 255 are cut to 255 bytes before
// the copy.
tsyom_direntry entry(int32_t device, uint16_t day, uint16_t month, double time, uint8_t kind = 55,
                     const std::string &type = "stationary archive with clock")
{
    tsyom_direntry e {};
    e.arc_kind = kind;
    e.device_number = device;
    e.day = day;
    e.month = month;
    e.time_of_day = time;
    e.type_name.len = static_cast<uint8_t>(std::min<std::size_t>(type.size(), 255));
    std::memcpy(e.type_name.text, type.data(), e.type_name.len);
    return e;
}

// Time of day is a fraction of a day, e.g. at(9, 5) is 545 / 1440.
double at(int h, int m) { return (h * 60 + m) / 1440.0; }

TEST(StorageLines, DateAndTimeFormat)
{
    struct row {
        tsyom_direntry e;
        const char *line;
    } rows[] = {
        {entry(1234, 7, 3, at(9, 5)), "Device: 1234; Date: 7.03, 9:05; Type: stationary archive with clock"},
        {entry(5, 31, 12, at(23, 59)), "Device: 5; Date: 31.12, 23:59; Type: stationary archive with clock"},
        {entry(5, 1, 10, at(0, 0)), "Device: 5; Date: 1.10, 0:00; Type: stationary archive with clock"},
        {entry(5, 1, 1, -1.0), "Device: 5; Date: 1.01, 0:00; Type: stationary archive with clock"},
        {entry(16777215, 7, 3, at(12, 30), 99, "unknown"), "Device: 16777215; Date: 7.03, 12:30; Type: unknown"},
    };
    // The day and the hour are not padded; the month and the minutes have two digits, and a
    // negative time shows as 0:00.
    for (const row &r : rows)
        EXPECT_EQ(file_line(english, r.e), r.line);
    EXPECT_EQ(file_line(russian, entry(1234, 7, 3, at(9, 5), 24, "архив стационара без часов")),
              "Прибор: 1234; Дата: 7.03, 9:05; Тип: архив стационара без часов");
    EXPECT_EQ(header_line(english, 10, 2048), "Files in device: 10; Free memory: 2048 bytes");
    EXPECT_EQ(header_line(russian, 0, 0), "Файлов в устройстве: 0; Свободной памяти: 0 байт");
}

TEST(StorageLines, CutTo255CharactersNotBytes)
{
    // The line before the type name is 35 characters: a type name of 250
    // keeps 220 of them.
    const std::string before = "Device: 1; Date: 7.03, 9:05; Type: ";
    ASSERT_EQ(before.size(), 35u);
    // 35 characters before it plus 220 of the type name make the 255-character limit.
    EXPECT_EQ(file_line(english, entry(1, 7, 3, at(9, 5), 55, std::string(250, 'x'))), before + std::string(220, 'x'));
    // 120 Cyrillic letters are 240 bytes but 120 characters: nothing is cut.
    std::string cyr;
    for (int i = 0; i < 120; ++i)
        cyr += "ж";
    EXPECT_EQ(file_line(russian, entry(1, 7, 3, at(9, 5), 55, cyr)), "Прибор: 1; Дата: 7.03, 9:05; Тип: " + cyr);
}

TEST(StorageKinds, OnlyKind55IsDownloadable)
{
    kind_table k;
    k.set(0, 55);
    k.set(1, 24);
    k.set(127, 55);
    k.set(128, 55);  // beyond the table: ignored
    EXPECT_TRUE(k.downloadable(0));
    EXPECT_FALSE(k.downloadable(1));
    EXPECT_FALSE(k.downloadable(2));  // never read
    EXPECT_TRUE(k.downloadable(127));
    EXPECT_FALSE(k.downloadable(128));
    EXPECT_FALSE(k.downloadable(-1));  // no line chosen
}

// A storage of files whose entry fail_at (if any) fails.
struct fake_storage {
    bool head_ok = true;
    uint8_t files = 0;
    int fail_at = -1;
    std::vector<int> asked;

    // The lambdas capture this, so the fake must outlive the calls made with them; a failed header
    // reports 0 files and 0 free bytes.
    storage_calls calls()
    {
        return {[this](uint8_t *n, int32_t *free_bytes, bool *ok) {
                    *n = head_ok ? files : 0;
                    *free_bytes = head_ok ? 4096 : 0;
                    *ok = head_ok;
                },
                [this](uint8_t i, tsyom_direntry *e, bool *ok) {
                    // Every index asked is recorded, the failing one included; a good entry gets
                    // device 100 + i, kind 55 for even i and 24 for odd i.
                    asked.push_back(i);
                    *ok = i != fail_at;
                    if (*ok)
                        *e = entry(100 + i, 7, 3, at(9, 5), i % 2 ? 24 : 55);
                }};
    }
};

TEST(StorageReading, StopsAtTheFirstFailureKeepingTheLinesRead)
{
    struct row {
        const char *what;
        bool head_ok;
        uint8_t files;
        int fail_at;
        bool failed;
        std::size_t lines, asked;
    } rows[] = {
        {"all read", true, 10, -1, false, 10, 10},
        {"failure at file 3 of 10", true, 10, 3, true, 3, 4},
        {"no files", true, 0, -1, false, 0, 0},
        {"header fails", false, 10, -1, true, 0, 0},
        {"more than 128: the first 128", true, 200, -1, false, 128, 128},
    };
    for (const row &r : rows) {
        fake_storage s {r.head_ok, r.files, r.fail_at, {}};
        std::vector<std::size_t> steps;
        const storage_reading got =
            read_storage(s.calls(), english, [&](std::size_t i, std::size_t) { steps.push_back(i); });
        EXPECT_EQ(got.head_ok, r.head_ok) << r.what;
        EXPECT_EQ(got.failed, r.failed) << r.what;
        EXPECT_EQ(got.lines.size(), r.lines) << r.what;
        EXPECT_EQ(s.asked.size(), r.asked) << r.what;
        // Progress is reported once per entry asked, the failed one included.
        EXPECT_EQ(steps.size(), r.asked) << r.what;
        // The listing is cut only when the header reads and more than 128 files are reported.
        EXPECT_EQ(got.cut(), r.files > 128 && r.head_ok) << r.what;
        for (std::size_t i = 0; i < s.asked.size(); ++i)
            EXPECT_EQ(s.asked[i], static_cast<int>(i)) << r.what;
    }

    fake_storage s {true, 10, 3, {}};
    // A null progress callback is allowed.
    const storage_reading got = read_storage(s.calls(), english, nullptr);
    EXPECT_EQ(got.header, "Files in device: 10; Free memory: 4096 bytes");
    // Index 2 yields device 102 with kind 55, the stationary archive with clock.
    EXPECT_EQ(got.lines[2], "Device: 102; Date: 7.03, 9:05; Type: stationary archive with clock");
    EXPECT_TRUE(got.kinds.downloadable(0));
    EXPECT_FALSE(got.kinds.downloadable(1));
    EXPECT_FALSE(got.kinds.downloadable(4));  // not read
}

}  // namespace
