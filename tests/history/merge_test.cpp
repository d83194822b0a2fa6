// One table of alignment cases, run against every engine: downloads cut
// from known record streams go in, and the history must hold each record of
// the streams exactly once (twice where it was rightly kept apart), with
// the placements and gaps reported.
#include <map>

#include "engines.h"
#include "fixture.h"

namespace historytest {
namespace {

struct step {
    stream_kind stream;
    int64_t from, to;
    int clock_shift = 0;
};

struct outcome {
    placement how;
    int64_t added;
    int64_t gap_seconds = 0;
    bool duplicate = false;
};

struct merge_case {
    const char *name;
    std::vector<step> steps;
    std::vector<outcome> expected;
    int64_t segments;
    // Extra copies of records rightly kept apart (ambiguous, conflicting).
    bool kept_apart = false;
    // Times of the oldest and newest record, when the case checks them.
    const char *first_time = nullptr;
    const char *last_time = nullptr;
};

const merge_case cases[] = {
    {"overlap_in_the_middle",
     {{timed_hourly, 0, 100}, {timed_hourly, 50, 150}},
     {{placement::first, 100}, {placement::appended, 50}},
     1},
    {"no_overlap",
     {{timed_hourly, 0, 100}, {timed_hourly, 200, 300}},
     {{placement::first, 100}, {placement::gap, 100, 100 * 3600}},
     2},
    {"same_download_twice",
     {{timed_hourly, 0, 100}, {timed_hourly, 0, 100}},
     {{placement::first, 100}, {placement::empty, 0, 0, true}},
     1},
    {"older_file_after_newer",
     {{timed_hourly, 50, 150}, {timed_hourly, 0, 100}, {timed_hourly, 20, 60}},
     {{placement::first, 100}, {placement::appended, 50}, {placement::appended, 0}},
     1},
    {"across_the_new_year",
     {{timed_new_year, 0, 10}, {timed_new_year, 5, 20}},
     {{placement::first, 10}, {placement::appended, 10}},
     1, false, "2026-12-31 18:00", "2027-01-01 13:00"},
    {"without_date_or_time",
     {{untimed_same, 0, 100}, {untimed_same, 60, 160}},
     {{placement::first, 100}, {placement::appended, 60}},
     1},
    {"without_date_or_time_no_overlap",
     {{untimed_same, 0, 100}, {untimed_same, 300, 400}},
     {{placement::first, 100}, {placement::gap, 100, 200 * 600}},
     2},
    // Every other record alike and a clock one period ahead: the times
    // fall between two offsets that the content allows.
    {"ambiguous_kept_apart",
     {{untimed_alternate, 0, 100}, {untimed_alternate, 50, 150, 1}},
     {{placement::first, 100}, {placement::ambiguous, 100}},
     2, true},
    {"configuration_change",
     {{timed_hourly, 0, 100}, {timed_half_hourly, 100, 150}},
     {{placement::first, 100}, {placement::config, 50}},
     2},
    {"conflicting_records",
     {{timed_hourly, 0, 100}, {timed_other_bytes, 50, 100}},
     {{placement::first, 100}, {placement::conflict, 50}},
     2, true},
};

std::string wall_text(int64_t t)
{
    const civil c = civil_of(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, c.hour, c.minute);
    return buf;
}

class Merge : public ::testing::TestWithParam<std::string> {};

TEST_P(Merge, EveryCaseOfTheTable)
{
    for (const merge_case &mc : cases) {
        SCOPED_TRACE(mc.name);
        engine_instance db(GetParam());
        if (!db.store)
            GTEST_SKIP() << db.skip_reason;
        store &h = *db.store;

        // What the history must hold afterwards: every record of the
        // steps once, or, where a step was kept apart, once per step.
        std::multiset<std::vector<uint8_t>> want;
        std::set<std::pair<int, int64_t>> seen;
        for (size_t i = 0; i < mc.steps.size(); ++i) {
            const step &s = mc.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            const add_result r = h.add(download_of(s.stream, s.from, s.to, s.clock_shift));
            const outcome &e = mc.expected[i];
            EXPECT_EQ(r.duplicate, e.duplicate);
            EXPECT_EQ(r.added(), e.added);
            if (!e.duplicate) {
                ASSERT_EQ(r.archives.size(), 1u);
                EXPECT_STREQ(placement_name(r.archives[0].how), placement_name(e.how));
                EXPECT_EQ(r.archives[0].gap_seconds, e.gap_seconds);
            }
            for (int64_t k = s.from; k < s.to; ++k)
                if (seen.insert({s.stream, k}).second || mc.kept_apart)
                    want.insert(record_of(s.stream, k));
        }

        const std::vector<stored_record> got = h.records(4711, "statd2", 1, INT64_MIN / 2, INT64_MAX / 2);
        std::multiset<std::vector<uint8_t>> have;
        for (const stored_record &r : got)
            have.insert(r.raw);
        EXPECT_EQ(have, want);
        EXPECT_EQ(h.count().segments, mc.segments);
        EXPECT_EQ(h.count().records, static_cast<int64_t>(want.size()));
        EXPECT_EQ(h.check(), std::vector<std::string>{});

        // Within a segment, the records stand in the stream's order.
        std::map<int64_t, std::vector<const stored_record *>> by_segment;
        for (const stored_record &r : got)
            by_segment[r.segment].push_back(&r);
        for (auto &[id, recs] : by_segment) {
            std::sort(recs.begin(), recs.end(), [](auto *a, auto *b) { return a->seq < b->seq; });
            for (size_t i = 1; i < recs.size(); ++i)
                EXPECT_EQ(recs[i]->seq, recs[i - 1]->seq + 1) << "segment " << id;
        }
        if (mc.first_time) {
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(wall_text(got.front().time), mc.first_time);
            EXPECT_EQ(wall_text(got.back().time), mc.last_time);
            for (const stored_record &r : got)
                EXPECT_FALSE(r.inferred);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Merge, ::testing::ValuesIn(engine_names()),
                         [](const ::testing::TestParamInfo<std::string> &p) { return p.param; });

}  // namespace
}  // namespace historytest
