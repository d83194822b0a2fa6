// Aligning the records of a new download with what the history holds for
// the same meter and archive: by content first, by time where content
// alone cannot tell.
#pragma once

#include <cstdint>
#include <vector>

#include "history.h"
#include "times.h"

namespace t5::history {

using raw_records = std::vector<std::vector<uint8_t>>;

// An offset at which the incoming records agree with held ones: incoming
// record i is held record offset + i, for every i where both exist.
struct overlap {
    int64_t offset = 0;
    int64_t length = 0;  // records in common
};

// Every offset at which the incoming records agree with a window of held
// records (the window's first record has place first_seq) on at least one
// record. Linear in the sizes of both.
std::vector<overlap> overlaps(const raw_records &window, int64_t first_seq, const raw_records &incoming);

// Where the times expect the incoming records to sit in a segment: the
// offset of incoming record 0, from the segment's newest time and place,
// the incoming newest time and the period.
double expected_offset(const segment_info &segment, int64_t incoming_newest_time, int64_t incoming_count);

enum class verdict { none, one, ambiguous };
struct decision {
    verdict what = verdict::none;
    overlap chosen;
};

// Chooses among the offsets at which content agrees. Records that carry
// their own date and time decide alone when only one offset agrees;
// otherwise the offset nearest to the expected one wins when it is the
// only one within 0.75 records of it. No offset near the expected one: no
// overlap when the times expect none, else ambiguous.
decision choose(const std::vector<overlap> &candidates, double expected, bool self_timed,
                const segment_info &segment, int64_t incoming_count);

// What the planner reads of the history of one meter and archive.
class held_history {
public:
    virtual ~held_history() = default;
    // Segments of the archive, oldest first.
    virtual std::vector<segment_info> segments(int archive) = 0;
    // Raw records of a segment with places from..to (inclusive, within it).
    virtual raw_records load(int64_t segment, int64_t from, int64_t to) = 0;
    // Times and raw bytes of records with their own times in [from, to].
    virtual std::vector<std::pair<int64_t, std::vector<uint8_t>>> timed(int archive, int64_t from, int64_t to) = 0;
};

// How one archive of a download goes in.
struct plan {
    placement how = placement::empty;
    int64_t segment = 0;  // the segment to add to (appended), 0: a new one
    int64_t offset = 0;   // place of incoming record 0 in that segment
    int64_t gap_seconds = 0;
    // Incoming records [0, before) go before the segment's first, records
    // [after, n) after its last (for a new segment: before 0, after 0).
    int64_t before = 0, after = 0;
};

plan plan_archive(held_history &held, const archive_in &in, const std::vector<record_time> &times, bool self_timed);

}  // namespace t5::history
