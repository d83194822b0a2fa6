// Field positions, decoding of every kind into the table, notes, durations,
// archive names and the archive list.
#include <gtest/gtest.h>

#include "fixture.h"
#include "lang/strings.h"
#include "rtc.h"

namespace {

using namespace t5::archive;
using fixture::harness;
using fixture::record_builder;

// Each case feeds two data-selection bytes and a medium to locate_fields and checks where every
// field sits in the record, how many table columns it gives and the record size. Take 0x94/0x01:
// volume flow at 0 (4 bytes), total volume at 4 (4 bytes), the notes byte at 8, date at 9–10 and
// time at 11–12, so the size is 13. The notes byte is never counted as a column, which leaves 4.
TEST(FieldLayout, PositionsFollowTheSelectedFieldsInRecordOrder)
{
    // position holds one entry per field, in the order of the comment below, with -1 for a field
    // the selection leaves out.
    struct expect {
        uint8_t a, b, medium;
        // volume flow, steam flow, total volume, date, time, temperature, notes, measurement, abnormal
        std::array<int32_t, field_count> position;
        int columns, size;
    };
    // The notes byte is present even when nothing is selected, so the smallest record is 1 byte.
    // With every bit set the temperature leads at 0, and positions match for both mediums. Medium
    // 1 adds the steam flow and temperature columns, turning 5 columns into 7.
    const expect cases[] = {
        {0x94, 0x01, 0, {0, -1, 4, 9, 11, -1, 8, -1, -1}, 4, 13},
        {0x00, 0x00, 0, {-1, -1, -1, -1, -1, -1, 0, -1, -1}, 0, 1},
        {0x61, 0xF8, 1, {-1, -1, -1, -1, -1, -1, 0, -1, -1}, 0, 1},  // bits that select nothing
        {0xFF, 0xFF, 0, {2, 6, 10, 15, 17, 0, 14, 19, 20}, 5, 21},
        {0xFF, 0xFF, 1, {2, 6, 10, 15, 17, 0, 14, 19, 20}, 7, 21},
        {0x0A, 0x06, 0, {-1, 2, -1, -1, -1, 0, 6, 7, 8}, 1, 9},  // steam fields without steam: no columns
        {0x00, 0x02, 1, {-1, -1, -1, -1, -1, -1, 0, 1, -1}, 0, 2},  // measurement number never counts
    };
    for (const expect &c : cases) {
        // The third argument is the medium; 0 is the water case, where steam fields keep their
        // bytes but get no column.
        const field_layout l = locate_fields(c.a, c.b, c.medium);
        EXPECT_EQ(l.position, c.position) << std::hex << int(c.a) << " " << int(c.b);
        EXPECT_EQ(l.column_count, c.columns) << std::hex << int(c.a) << " " << int(c.b);
        EXPECT_EQ(l.size, c.size) << std::hex << int(c.a) << " " << int(c.b);
    }
}

// The pool texts the fields name: every column header and every unit but
// the empty one (954, for fields without a unit) exists in both languages.
TEST(FieldTexts, EveryCaptionAndUnitIsInThePool)
{
    // The pool is searched linearly; a missing id yields nullptr, and the assert stops the test at
    // the first one.
    const auto pool = t5::lang::lorvex_pool();
    auto entry = [&](int32_t id) -> const t5::lang::pool_entry * {
        for (const t5::lang::pool_entry &e : pool)
            if (e.id == id)
                return &e;
        return nullptr;
    };
    // Both the caption id and the unit id of every initial field must be in the pool. Id 954 only
    // has to exist, since its texts may be empty.
    for (const tarcdatinf &f : initial_fields())
        for (int32_t id : {f.caption_id, f.unit_id}) {
            const t5::lang::pool_entry *e = entry(id);
            ASSERT_NE(e, nullptr) << id;
            if (id == 954)
                continue;
            EXPECT_NE(std::string(e->russian), "") << id;
            EXPECT_NE(std::string(e->english), "") << id;
        }
}

// decode_notes takes the notes byte and whether the record is the first. The cases show that some
// bytes give a text only on the first record (0x40, 0x00's interval start), and that 0x20 starts
// an interval only on the first record.
TEST(Notes, TextAndIntervalStartForEveryCombination)
{
    const struct {
        uint8_t b;
        bool first;
        const char *text;
        bool starts;
    } cases[] = {
        {0x00, true, "", true},
        {0x00, false, "", false},
        {0x10, false, "Вкл. питания", true},
        {0x14, false, "Вкл. питания", true},  // exponent bits do not matter
        {0x50, false, "Выкл. питания", false},
        {0x40, false, "", false},
        {0x40, true, "Выкл. питания", false},
        {0x30, false, "Вкл. питания,Счит. данных", true},
        {0x70, false, "Выкл. питания,Счит. данных", false},
        {0x20, false, "Счит. данных", false},
        {0x20, true, "Счит. данных", true},
        {0x90, false, "Датчики подключены", false},
        {0xD0, false, "Датчики отключены", false},
        {0xC0, true, "Датчики отключены", false},
        {0xA0, false, "", false},  // read data is not told beside sensor events
        {0x80, true, "", false},
    };
    // notes_text's second argument picks the language: 0 gives the Russian texts, and 1 gives the
    // English ones checked below.
    for (const auto &c : cases) {
        const notes_info n = decode_notes(c.b, c.first);
        EXPECT_EQ(notes_text(n, 0), c.text) << std::hex << int(c.b) << " first " << c.first;
        EXPECT_EQ(n.starts_interval, c.starts) << std::hex << int(c.b) << " first " << c.first;
    }
    EXPECT_EQ(notes_text(decode_notes(0x30, false), 1), "Power on,Read data");
    EXPECT_EQ(notes_text(decode_notes(0xD0, false), 1), "Sensors are unplugged");
}

// Zero or negative seconds give an empty text, and seconds appear only when the total is under a
// minute. For 3725 s = 1 h 2 min 5 s and for 86401 s = 1 day 1 s, the seconds are dropped.
TEST(Durations, DaysHoursMinutesAndSecondsOnlyAlone)
{
    const struct {
        int64_t seconds;
        uint8_t lang;
        const char *text;
    } cases[] = {
        {0, 0, ""},
        {59, 0, "59 секунд "},
        {60, 0, "1 минут "},
        {3725, 0, "1 часов 2 минут "},
        {86401, 0, "1 суток "},
        {90061, 0, "1 суток 1 часов 1 минут "},
        {30000, 0, "8 часов 20 минут "},
        {3725, 1, "1 hours 2 minutes "},
        {-5, 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(duration_text(c.seconds, c.lang), c.text) << c.seconds;
}

// The interval shows seconds, while the length (period × slots) drops them altogether: 20 s × 2 =
// 40 s leaves "Срок: " empty. 3600 × 1000 = 3600000 s = 41 days 16 hours. The last case needs
// 64-bit arithmetic: 2147483647 × 8201 = 17611513389047 s = 203836960 days 12 h 30 min 47 s.
TEST(ArchiveNames, PeriodWithSecondsAndLengthWithout)
{
    const struct {
        int n;
        int32_t period, slots;
        uint8_t reclen, lang;
        const char *name;
    } cases[] = {
        {1, 3600, 1000, 8, 0, "Архив № 1. Интервал: 1 часов .  Срок: 41 суток 16 часов "},
        {2, 90, 10, 4, 0, "Архив № 2. Интервал: 1 минут 30 секунд .  Срок: 15 минут "},
        {3, 86401, 2, 4, 0, "Архив № 3. Интервал: 1 суток 1 секунд .  Срок: 2 суток "},
        {1, 20, 2, 4, 0, "Архив № 1. Интервал: 20 секунд .  Срок: "},
        {1, 3600, 1000, 8, 1, "Archive № 1. Interval: 1 hours .  Length: 41 days 16 hours "},
        {2, 3600, 1000, 0, 0, ""},  // switched off: no data, no name
        {1, 2147483647, 8201, 4, 0,
         "Архив № 1. Интервал: 24855 суток 3 часов 14 минут 7 секунд .  Срок: 203836960 суток 12 часов 30 минут "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(archive_name(c.n, fixture::descr(0x80, 0, c.period, c.slots, c.reclen), c.lang), c.name)
            << c.n << " " << c.period;
}

// Archives 1 and 3 have data and archive 2 has reclen 0. The list names only the archives with
// data and shows the last of them. 60 s × 100 = 1 h 40 min, and 3600 s × 10 = 10 h.
TEST(ArchiveList, NamesTheArchivesWithDataAndShowsTheLast)
{
    harness h;
    h.set.archives[0].descr = fixture::descr(0x84, 0, 60, 100, 8);
    h.set.archives[2].descr = fixture::descr(0x80, 0, 3600, 10, 4);
    h.set.archives[0].records = {record_builder(0x84, 0).flow(1.0f).date(1, 2).build()};
    h.set.archives[2].records = {record_builder(0x80, 0).date(3, 4).build(), record_builder(0x80, 0).date(4, 4).build()};
    h.load();
    EXPECT_TRUE(h.model.archive_list_enabled());
    EXPECT_EQ(h.model.shown_archive(), 3);
    EXPECT_EQ(h.model.archive_list_items(),
              (std::vector<std::string>{"Архив № 1. Интервал: 1 минут .  Срок: 1 часов 40 минут ",
                                        "Архив № 3. Интервал: 1 часов .  Срок: 10 часов "}));
    EXPECT_EQ(h.model.record_count(), 2);
    // Dates print as day and two-digit month: day 3, month 4 becomes "3.04".
    EXPECT_EQ(h.column(f_date), (std::vector<std::string>{"3.04", "4.04"}));

    // A name is chosen only on an exact match. A prefix or an empty string returns false and
    // leaves the shown archive alone.
    EXPECT_TRUE(h.model.choose_archive_by_name(h.model.archive_name(1)));
    EXPECT_EQ(h.model.shown_archive(), 1);
    EXPECT_FALSE(h.model.choose_archive_by_name("Архив № 2"));
    EXPECT_FALSE(h.model.choose_archive_by_name(""));
    EXPECT_EQ(h.model.shown_archive(), 1);

    // A later data set without archive 3 forgets its name.
    h.set.archives[2].descr.reclen = 0;
    // After the reload archive 1 is the only one with data, so the name of archive 3 is gone and
    // the list holds one item.
    h.load();
    EXPECT_EQ(h.model.shown_archive(), 1);
    EXPECT_EQ(h.model.archive_name(3), "");
    EXPECT_EQ(h.model.archive_list_items().size(), 1u);

    // No archive with data: the list stays disabled and nothing is built.
    harness none;
    // Every descriptor of this harness is zero-initialised, so reclen is 0 everywhere.
    none.load();
    EXPECT_FALSE(none.model.archive_list_enabled());
    EXPECT_EQ(none.model.table().rows(), 0);
    EXPECT_TRUE(none.model.text_lines().empty());
}

// The table has a header row plus two records, so it has 3 rows. The header has 8 columns, but
// column_count is 7 because notes do not count. The worked values are: 12.345 becomes "12.35";
// temperature 1505 tenths becomes "150.5"; abnormal 42 becomes "42 %"; the volume mantissa 1234
// with notes 0x14 becomes 12340.
TEST(TableDecoding, EveryKindIntoItsColumn)
{
    harness h;
    // All fields, steam meter.
    h.one_archive(0xFF, 0x07,
                  {record_builder(0xFF, 0x07)
                       .flow(12.345f)
                       .steam(0.0004f)
                       .volume(1234)
                       .notes(0x14)
                       .date(5, 3)
                       .time(7, 5)
                       .temperature(1505)
                       .measurement(9)
                       .abnormal(42)
                       .build(),
                   record_builder(0xFF, 0x07).flow(-1.0f).volume(-500).notes(0x00).date(31, 12).time(23, 59).build()},
                  true);
    EXPECT_EQ(h.header(), (std::vector<std::string>{"Расход (м3/час)", "Расход (тонн/час)", "Объем (м3)", "Дата", "Время",
                                                    "Температура пара (°C)", "Нештатная ситуация", "Примечания"}));
    EXPECT_EQ(h.model.table().rows(), 3);
    const std::vector<std::string> row1 = {"12.35", "0.00040", "12340.00", "5.03", "7:05", "150.5", "42 %", "Вкл. питания"};
    const std::vector<std::string> row2 = {"-1.00", "0.00", "-0.50", "31.12", "23:59", "0.0", "0 %", ""};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(h.cell(1, c), row1[c]) << c;
        EXPECT_EQ(h.cell(2, c), row2[c]) << c;
    }
    EXPECT_EQ(h.model.column_count(), 7);
    EXPECT_FALSE(h.model.realtime_error());
    // The record datetime of the last record: 31 December 2000, 23:59.
    EXPECT_DOUBLE_EQ(h.model.record_datetime(), 36891.0 + (23 * 60 + 59) / 1440.0);
}

// The low three bits e of the notes byte scale the mantissa by 10^(e−3). With 1234 and e = 0 the
// volume is 1.234 and prints as "1.23". With e = 3 it is 1234; with e = 4 (0x14) it is 12340; with
// e = 7 it is 12340000.
TEST(TableDecoding, TotalVolumeExponentFromTheNotesByte)
{
    const struct {
        int32_t mantissa;
        uint8_t notes;
        const char *volume, *note;
    } cases[] = {
        {1234, 0x00, "1.23", ""},           {1234, 0x14, "12340.00", "Вкл. питания"},
        {1234, 0x03, "1234.00", ""},        {1234, 0x07, "12340000.00", ""},
        {16777217, 0x03, "16777216.00", ""},  // single precision
        {-1, 0x01, "-0.01", ""},           {-2147483647 - 1, 0x07, "-21474836480000.00", ""},
    };
    for (const auto &c : cases) {
        // Selection 0x10/0x00 puts the volume in column 0 and the notes in column 1. The record
        // under test is row 2, so it is decoded as a later record, not the first.
        harness h;
        // A first record with a sensor note, then the record under test.
        h.one_archive(0x10, 0x00,
                      {record_builder(0x10, 0).volume(0).notes(0x80).build(),
                       record_builder(0x10, 0).volume(c.mantissa).notes(c.notes).build()});
        EXPECT_EQ(h.cell(2, 0), c.volume) << c.mantissa << " " << int(c.notes);
        EXPECT_EQ(h.cell(2, 1), c.note) << c.mantissa << " " << int(c.notes);
    }
}

// 0x0E selects temperature, flow and steam flow. In a water archive the steam fields lose their
// columns, yet the flow is still read at its position after the temperature bytes, so "2.50" comes
// out right. 1800 tenths is "180.0".
TEST(TableDecoding, SteamFieldsDroppedWithWaterButStillTakeTheirBytes)
{
    const std::vector<fixture::record> records = {
        record_builder(0x0E, 0).temperature(1800).flow(2.5f).steam(7.25f).notes(0x10).build()};
    harness water;
    water.one_archive(0x0E, 0x00, records, false);
    EXPECT_EQ(water.header(), (std::vector<std::string>{"Расход (м3/час)", "Примечания"}));
    EXPECT_EQ(water.cell(1, 0), "2.50");
    EXPECT_EQ(water.model.column_count(), 1);

    harness steam;
    steam.one_archive(0x0E, 0x00, records, true);
    EXPECT_EQ(steam.header(),
              (std::vector<std::string>{"Расход (м3/час)", "Расход (тонн/час)", "Температура пара (°C)", "Примечания"}));
    EXPECT_EQ(steam.cell(1, 0), "2.50");
    EXPECT_EQ(steam.cell(1, 1), "7.25");
    EXPECT_EQ(steam.cell(1, 2), "180.0");
}

// Date bytes 0x00 0x00 and month byte 0x13 are not valid BCD dates, and a minutes byte of 0x60 is
// not a valid time. Each gives its "unknown" text, while message 324 is sent only once per build,
// with the caption "Warning".
TEST(TableDecoding, UnknownDateAndTimeWarnOncePerBuildWhenAsked)
{
    harness h;
    const uint8_t a = 0x84, b = 0x01;
    h.one_archive(a, b,
                  {record_builder(a, b).flow(1).date_bytes(0x00, 0x00).time_bytes(0x60, 0x12).build(),
                   record_builder(a, b).flow(2).date(2, 1).time(0, 1).build(),
                   record_builder(a, b).flow(3).date_bytes(0x15, 0x13).time(1, 0).build()});
    EXPECT_EQ(h.column(f_date), (std::vector<std::string>{"Дата неизвестна", "2.01", "Дата неизвестна"}));
    EXPECT_EQ(h.column(f_time), (std::vector<std::string>{"Время неизвестно", "0:01", "1:00"}));
    EXPECT_TRUE(h.model.realtime_error());
    EXPECT_EQ(h.count_messages(324), 1);
    EXPECT_EQ(h.messages.back().second, "Warning");
    // Substitutes in the record datetime (last record: month 13 taken as 1).
    EXPECT_DOUBLE_EQ(h.model.record_datetime(), date_value_2000(1, 15) + time_value(1, 0));
    // The first record's substitutes (1 January, 12:00) reach the range bounds.
    EXPECT_EQ(h.model.selection().bounds.start_day, 1);
    // The month bound counts from 0, so January is 0.
    EXPECT_EQ(h.model.selection().bounds.start_month, 0);
    EXPECT_EQ(h.model.selection().bounds.start_hour, 12);

    // With warnings off a rebuild still sets the clock-error flag but sends no new message, so the
    // count stays at 1.
    h.model.set_warn_clock_errors(false);
    h.model.rebuild();
    EXPECT_TRUE(h.model.realtime_error());
    EXPECT_EQ(h.count_messages(324), 1);

    // A build without clock errors clears the flag.
    harness good;
    good.one_archive(a, b, {record_builder(a, b).date(2, 1).time(0, 1).build()});
    EXPECT_FALSE(good.model.realtime_error());
    EXPECT_EQ(good.count_messages(324), 0);
}

// A serial of 0, or a serial read that reports failure, shows "неизвестен" both in the label and
// in the edit.
TEST(TableDecoding, SerialNumberLabel)
{
    const struct {
        int32_t serial;
        bool ok;
        const char *label, *edit;
    } cases[] = {
        {1234, true, "Серийный номер прибора: 1234", "1234"},
        {0, true, "Серийный номер прибора: неизвестен", "неизвестен"},
        {555, false, "Серийный номер прибора: неизвестен", "неизвестен"},
    };
    for (const auto &c : cases) {
        harness h;
        h.set.serial = c.serial;
        h.set.serial_ok = c.ok;
        h.one_archive(0x80, 0, {record_builder(0x80, 0).date(1, 1).build()});
        EXPECT_EQ(h.model.serial_label_text(), c.label);
        EXPECT_EQ(h.model.serial_edit_text(), c.edit);
    }
}

}  // namespace
