// The cells the history shows of a record are the cells the window's table
// shows of it, for every family whose records the views decode, and such
// records carry their own times.
#include "arcshow.h"
#include "decode.h"
#include "fixture.h"
#include "lang/strings.h"
#include "to_model.h"

namespace historytest {
namespace {

TEST(Decode, HistoryCellsAreTheTableCellsOfEveryDecodedFamily)
{
    // Each family gets a fresh temporary store, and the download built for statd2 is relabelled,
    // so both families decode the same timed_hourly bytes.
    for (const char *family : {"statd2", "serv"}) {
        SCOPED_TRACE(family);
        temp_dir dir;
        auto h = open_store("sqlite:" + dir.file("history.sqlite"));
        // Records 0 to 47 of the hourly stream, one per hour from the stream's start.
        download d = download_of(timed_hourly, 0, 48);
        d.family = family;
        ASSERT_EQ(h->add(d).added(), 48);

        t5::lang::localization &loc = t5::lang::lorvex_localization();
        loc.set_language(t5::lang::english);
        t5::archive::archive_model model(loc);
        // The halved extremes of int64 take in every record time.
        ASSERT_TRUE(load_into_model(*h, d.serial, family, INT64_MIN / 2, INT64_MAX / 2, model).any());
        // Archive 1 is the only archive that download_of fills.
        model.set_shown_archive(1);
        ASSERT_TRUE(model.rebuild());
        const t5::archive::cell_grid &g = model.table();

        const std::vector<segment_info> segs = h->segments(d.serial, family);
        ASSERT_EQ(segs.size(), 1u);
        const record_layout l = layout_of(family, segs[0].config);
        const std::vector<std::string> headers = column_headers(l, segs[0].medium, t5::lang::english);
        // Row 0 of the grid holds the headers, so record k stands in row k + 1; this is why 48
        // records give 49 rows.
        ASSERT_EQ(static_cast<int32_t>(headers.size()), g.columns());
        for (int32_t c = 0; c < g.columns(); ++c)
            EXPECT_EQ(headers[static_cast<size_t>(c)], g.cell(0, c));

        const std::vector<stored_record> recs = h->records(d.serial, family, 1, INT64_MIN / 2, INT64_MAX / 2);
        ASSERT_EQ(recs.size(), 48u);
        ASSERT_EQ(g.rows(), 49);
        for (size_t k = 0; k < recs.size(); ++k) {
            const stored_record &r = recs[k];
            EXPECT_FALSE(r.inferred) << "record " << k;
            // These records are not inferred, and record k must lie k hours after the stream's
            // start.
            EXPECT_EQ(r.time, record_wall(timed_hourly, static_cast<int64_t>(k))) << "record " << k;
            const std::vector<std::string> cells =
                record_cells(l, segs[0].medium, r.raw, r.seq == segs[0].first_seq, t5::lang::english);
            std::vector<std::string> shown;
            for (int32_t c = 0; c < g.columns(); ++c)
                shown.push_back(g.cell(static_cast<int32_t>(k) + 1, c));
            EXPECT_EQ(cells, shown) << "record " << k;
        }
    }
}

}  // namespace
}  // namespace historytest
