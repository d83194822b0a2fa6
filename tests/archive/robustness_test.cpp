// Data sets a meter or a damaged file can produce: checksum errors, refused
// calls, odd descriptors, the largest archives and arbitrary record bytes.
#include <random>

#include <gtest/gtest.h>

#include "fixture.h"
#include "tablplot.h"
#include "ufloatb.h"

namespace {

using namespace t5::archive;
using fixture::harness;
using fixture::record_builder;

// A day of 1 + k mod 28 and a month of 1 + (k / 28) mod 12 keep every date possible for any k, and
// flow k lets a row be traced back to its record.
std::vector<fixture::record> dated(int n, uint8_t a = 0x84, uint8_t b = 0x01)
{
    std::vector<fixture::record> r;
    for (int k = 0; k < n; ++k)
        r.push_back(record_builder(a, b).flow(float(k)).date(1 + k % 28, 1 + k / 28 % 12).time(k % 24, k % 60).build());
    return r;
}

// Archive index 1 is numbered 2 in store().fetched, so its fetch stops at bad record 3 while
// archives 1 and 3 keep all 10 records; message 313 is counted once.
TEST(DataError, ChecksumErrorStopsOnlyThatArchiveAndKeepsTheViewsClosed)
{
    harness h;
    for (int n = 0; n < 3; ++n) {
        h.set.archives[n].descr = fixture::descr(0x84, 0x01);
        h.set.archives[n].records = dated(10);
    }
    h.set.archives[1].bad_record = 3;
    h.load();
    EXPECT_TRUE(h.model.data_error());
    EXPECT_EQ(h.count_messages(313), 1);
    EXPECT_EQ(h.messages.front().second, "ERROR !");
    EXPECT_EQ(h.model.store().fetched(1), 10);
    EXPECT_EQ(h.model.store().fetched(2), 3);
    EXPECT_EQ(h.model.store().fetched(3), 10);  // archive 3 is still fetched

    // The table build leaves the flag alone: every rebuild stops before the
    // text view.
    EXPECT_TRUE(h.model.text_lines().empty());
    h.model.set_shown_archive(1);
    // rebuild returns false while the error flag is set, and the flag survives it.
    EXPECT_FALSE(h.model.rebuild());
    EXPECT_TRUE(h.model.data_error());
    EXPECT_TRUE(h.model.text_lines().empty());

    // The next load clears it.
    h.set.archives[1].bad_record = -1;
    h.load();
    EXPECT_FALSE(h.model.data_error());
    EXPECT_FALSE(h.model.text_lines().empty());
}

TEST(DataError, RefusedCountsKeepTheTableWithinTheFetchedRecords)
{
    harness h;
    h.set.archives[0].descr = fixture::descr(0x84, 0x01);
    h.set.archives[0].records = dated(5);
    h.set.archives[1].descr = fixture::descr(0x84, 0x01);
    h.set.archives[1].records = dated(8);
    h.load();
    EXPECT_EQ(h.model.record_count(), 8);

    // A data set whose counts are refused: nothing fetched, message 317,
    // and the count left from before is not used to read stale slots.
    h.set.usedrecs_ok = false;
    // Clearing the messages first makes the count below cover only this load. record_count then
    // falls to 0, and the table keeps just its header and one empty row.
    h.messages.clear();
    h.load();
    EXPECT_GE(h.count_messages(317), 2);
    EXPECT_EQ(h.model.store().fetched(2), 0);
    EXPECT_EQ(h.model.record_count(), 0);
    EXPECT_EQ(h.model.table().rows(), 2);
}

// The descriptor allows 8201 records, so a claimed count above that is cut to 8201 and a negative
// one reads as 0. Rows are the header plus one per record, or two for an empty archive, and the
// text view has nine lines more than the table has rows.
TEST(Limits, LargestArchivesAndCountsBeyondTheStore)
{
    const struct {
        int32_t records;
        std::optional<int32_t> claimed;
        int32_t expected;
    } cases[] = {
        {0, {}, 0}, {1, {}, 1}, {7872, {}, 7872}, {8201, {}, 8201}, {8201, 9000, 8201}, {3, -7, 0},
    };
    for (const auto &c : cases) {
        harness h;
        h.set.archives[0].descr = fixture::descr(0x84, 0x01, 60, 8201);
        h.set.archives[0].records = dated(c.records);
        h.set.archives[0].claimed_count = c.claimed;
        h.load();
        EXPECT_EQ(h.model.record_count(), c.expected) << c.records << " " << c.claimed.value_or(-1);
        EXPECT_EQ(h.model.table().rows(), c.expected > 0 ? c.expected + 1 : 2) << c.records;
        EXPECT_EQ(h.model.text_lines().size(), static_cast<size_t>(9 + h.model.table().rows())) << c.records;
        if (c.expected == 1) {
            // One record is both ends of the range.
            const range_bounds &b = h.model.selection().bounds;
            EXPECT_EQ(b.start_day, b.end_day);
            EXPECT_EQ(b.start_hour, b.end_hour);
        }
        graph_view g(h.model);
        g.reset();
        // Only an archive with no records leaves nothing to draw.
        EXPECT_EQ(g.nothing_to_draw(), c.expected == 0);
    }
}

TEST(Limits, RecordLength64AndSelectionsOfNothing)
{
    harness h;
    // The fifth descr argument sets a 64-byte record; only the notes column is offered, and it
    // sits at position 0.
    h.set.archives[0].descr = fixture::descr(0x61, 0xF8, 60, 100, 64);
    h.set.archives[0].records = {record_builder(0x61, 0xF8).notes(0x10).build()};
    h.load();
    EXPECT_TRUE(h.model.archive_list_enabled());
    EXPECT_EQ(h.header(), (std::vector<std::string>{"Примечания"}));
    EXPECT_EQ(h.cell(1, 0), "Вкл. питания");
    EXPECT_EQ(h.model.field(f_notes).position, 0);
}

TEST(Robustness, ArbitraryBytesAlwaysDecodeToText)
{
    // A fixed seed makes every round repeat exactly.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 40; ++round) {
        harness h;
        const auto a = static_cast<uint8_t>(rng()), b = static_cast<uint8_t>(rng());
        // Each round uses up to 299 records of random bytes.
        std::vector<fixture::record> r(static_cast<size_t>(rng() % 300));
        for (auto &rec : r)
            for (auto &byte : rec)
                byte = static_cast<uint8_t>(rng());
        // rng() | 1 makes the record length odd and never zero.
        t5_arcdescr d = fixture::descr(a, b, static_cast<int32_t>(rng()), static_cast<int32_t>(rng()),
                                       static_cast<uint8_t>(rng() | 1));
        h.set.archives[0].descr = d;
        h.set.archives[0].records = r;
        h.set.params.steam = (rng() & 1) != 0;
        h.load();
        const int32_t rows = h.model.table().rows();
        // Every record gets a row whatever its bytes, plus the header, and an empty archive still
        // shows one empty row.
        ASSERT_EQ(rows, r.empty() ? 2 : static_cast<int32_t>(r.size()) + 1);
        for (int32_t row = 1; row < rows; ++row)
            for (int32_t c = 0; c < h.model.table().columns(); ++c) {
                const std::string &cell = h.cell(row, c);
                // Numbers parse back, except the texts of special values.
                const field_index f = [&] {
                    for (field_index fi : table_order)
                        if (h.model.shown(fi) && h.model.field(fi).column == c)
                            return fi;
                    return f_notes;
                }();
                if (f == f_volume_flow || f == f_steam_flow || f == f_total_volume || f == f_steam_temperature) {
                    EXPECT_TRUE(decimal_parse(cell) || cell == "NAN" || cell == "INF" || cell == "-INF") << cell;
                }
            }
        for (int32_t mode : {mode_range, mode_interval}) {
            h.model.set_display_mode(mode);
            h.model.set_range_applied(0);
            // The chosen interval runs from −1 to 2, and the bounds are random, including
            // impossible days and months.
            h.model.set_chosen_interval(static_cast<int32_t>(rng() % 4) - 1);
            range_bounds bounds;
            bounds.start_day = static_cast<uint8_t>(rng()), bounds.start_month = static_cast<uint8_t>(rng());
            bounds.end_hour = static_cast<uint8_t>(rng());
            h.model.set_range_bounds(bounds);
            // rebuild must succeed for any bytes, mode and bounds.
            ASSERT_TRUE(h.model.rebuild());
            // Graph sizes range from 1×1 to 800×400 pixels.
            graph_view g(h.model, 1 + static_cast<int32_t>(rng() % 800), 1 + static_cast<int32_t>(rng() % 400));
            g.reset();
            g.set_scale_percent(1 + static_cast<int32_t>(rng() % 100));
            g.set_position(static_cast<int32_t>(rng() % 400));
            const auto segments = g.segments();
            for (const auto &s : segments)
                ASSERT_LE(s.x1, s.x2);
            // Read-outs and texts are taken only to see that they return.
            for (int x = 0; x < g.width(); x += 37)
                (void)g.readout(x);
            (void)g.window_position_text();
            (void)g.time_marks();
        }
    }
}

}  // namespace
