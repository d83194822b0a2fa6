// Graph geometry: value scale, window width, time marks, the step line and
// the read-out.
#include <gtest/gtest.h>

#include "fixture.h"
#include "tablplot.h"
#include "ufloatb.h"

namespace {

using namespace t5::archive;
using fixture::harness;
using fixture::record_builder;

// The scale runs from 90% of the smallest value to 110% of the largest, so temperatures of 150 and
// 200 give 135 and 220, and label 5 sits midway at 177.5.
TEST(GraphScale, FlowsAllZeroAndTemperaturesFrom150To200)
{
    harness flows;
    // Both flows are 0, yet the scale spans 0 to 1, so its 11 labels step by 0.10 and label 5
    // reads 0.50.
    flows.one_archive(0x04, 0, {record_builder(0x04, 0).flow(0).build(), record_builder(0x04, 0).flow(0).build()});
    graph_view g(flows.model);
    g.reset();
    EXPECT_FALSE(g.nothing_to_draw());
    EXPECT_EQ(g.scale_minimum(), 0.0f);
    EXPECT_EQ(g.scale_maximum(), 1.0f);
    EXPECT_EQ(g.scale_labels()[0], "0.00 м3/час");
    EXPECT_EQ(g.scale_labels()[5], "0.50 м3/час");
    EXPECT_EQ(g.scale_labels()[10], "1.00 м3/час");

    harness steam;
    // A raw temperature of 1500 is shown as 150 °C, a tenth of the stored value.
    steam.one_archive(0x02, 0,
                      {record_builder(0x02, 0).temperature(1500).build(), record_builder(0x02, 0).temperature(1750).build(),
                       record_builder(0x02, 0).temperature(2000).build()},
                      true);
    graph_view t(steam.model);
    t.reset();
    EXPECT_EQ(t.parameter_items(), (std::vector<std::string>{"Температура пара (°C)"}));
    EXPECT_FLOAT_EQ(t.scale_minimum(), 135.0f);
    EXPECT_FLOAT_EQ(t.scale_maximum(), 220.0f);
    EXPECT_EQ(t.scale_labels()[0], "135.0 °C");
    EXPECT_EQ(t.scale_labels()[5], "177.5 °C");
    EXPECT_EQ(t.scale_labels()[10], "220.0 °C");
}

// The full window is the two trailing fixture numbers multiplied together, 60 × 1000 = 60000 s,
// and a scale of 50% halves it.
TEST(GraphWindow, WidthAtHalfOfTheRingAndHourMarks)
{
    harness h;
    h.one_archive(0x04, 0, {record_builder(0x04, 0).flow(1).build()}, false, 60, 1000);
    graph_view g(h.model);
    g.reset();
    EXPECT_EQ(g.window_width(), 60000);
    g.set_scale_percent(50);
    EXPECT_EQ(g.window_width(), 30000);
    // 30000 s is 8 h (28800 s) plus 1200 s, which is 20 min, and the text ends with a space. Hour
    // marks then fall at k × 59.64 rounded, so 178.92 gives 179, and a ninth mark at 536.76 would
    // lie past 497.
    EXPECT_EQ(g.window_width_text(), "Ширина окна: 8 часов 20 минут ");
    // 497 pixels over 30000 s: an hour every 59.64 pixels.
    EXPECT_EQ(g.time_marks(), (std::vector<int32_t>{0, 60, 119, 179, 239, 298, 358, 417, 477}));
    // A day is longer than the 30000 s window, so only the mark at 0 remains.
    g.set_mark_kind_by_text("Сутки");
    EXPECT_EQ(g.mark_kind(), marks_day);
    EXPECT_EQ(g.time_marks(), (std::vector<int32_t>{0}));
    // Unrecognised text leaves the mark kind as it was.
    g.set_mark_kind_by_text("nothing");
    EXPECT_EQ(g.mark_kind(), marks_day);
    // Minute marks would be closer than a pixel: one per pixel.
    g.set_mark_kind(marks_minute);
    // 60 s spans 60 × 497 / 30000 = 0.994 pixels, so there is one mark per pixel, 497 in all.
    EXPECT_EQ(g.time_marks().size(), 497u);
    // Level lines are k × 257 / 10 rounded half to even: 25.7 gives 26, and 128.5 gives 128.
    EXPECT_EQ(g.level_lines(), (std::array<int32_t, 11>{0, 26, 51, 77, 103, 128, 154, 180, 206, 231, 257}));
    // The expected label tops fit 257 − 25·k − 12, so the top label (k = 10) lies at −5, above the
    // drawing area.
    EXPECT_EQ(g.label_top(0), 245);
    EXPECT_EQ(g.label_top(10), 257 - 250 - 12);
}

// Flows 0..3 give a scale of 0 to 3.3. Flow 1 sits at 100 − 100/3.3 ≈ 69.7, which rounds to 70;
// flow 2 sits at 39 and flow 3 at 9. Four 25-pixel horizontals and three verticals make seven
// segments.
TEST(GraphSteps, OneStepPerRecordJoinedInTheNextRecordsColour)
{
    harness h;
    std::vector<fixture::record> r;
    for (int i = 0; i < 4; ++i)
        r.push_back(record_builder(0x84, 0x01).flow(float(i)).date(1, 1).time(0, i).build());
    h.one_archive(0x84, 0x01, r, false, 10, 4);
    graph_view g(h.model, 100, 100);
    g.reset();
    // 100 pixels over 4 records.
    EXPECT_FLOAT_EQ(g.step(), 25.0f);
    const std::vector<graph_segment> s = g.segments();
    const std::vector<std::array<int32_t, 4>> expected = {{0, 100, 25, 100}, {25, 100, 25, 70}, {25, 70, 50, 70},
                                                          {50, 70, 50, 39},  {50, 39, 75, 39},  {75, 39, 75, 9},
                                                          {75, 9, 100, 9}};
    ASSERT_EQ(s.size(), expected.size());
    for (size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ((std::array<int32_t, 4>{s[i].x1, s[i].y1, s[i].x2, s[i].y2}), expected[i]) << i;
        EXPECT_TRUE(s[i].selected);
    }
    // x = 30 falls in the second 25-pixel step, which is record 1; x = 99 falls in the fourth,
    // record 3.
    EXPECT_EQ(g.readout(30), "Расход (м3/час): 1.00; Дата: 1.01; Время: 0:01; ");
    EXPECT_EQ(g.readout(99), "Расход (м3/час): 3.00; Дата: 1.01; Время: 0:03; ");
    EXPECT_EQ(g.readout(100), "Нет данных");  // past the last record
    // Position 2 shifts the window so that x = 0 reads record 2.
    g.set_position(2);
    EXPECT_EQ(g.window_position_text(), "Позиция окна: 1.01  0:02");
    EXPECT_EQ(g.readout(0), "Расход (м3/час): 2.00; Дата: 1.01; Время: 0:02; ");
}

// A width of 60 over six records gives 10-pixel steps. The scale covers every record, 6 × 1.1 =
// 6.6, and its minimum stays at 0 because the parameter is a flow.
TEST(GraphSteps, RecordsOutsideTheSelectionLieFlatAtTheBottom)
{
    harness h;
    std::vector<fixture::record> r;
    for (int k = 0; k < 6; ++k)
        r.push_back(record_builder(0x84, 0x01).flow(float(k + 1)).date(1, 1).time(0, k).notes(k == 3 ? 0x10 : 0).build());
    h.one_archive(0x84, 0x01, r, false, 10, 6);
    h.model.set_display_mode(mode_interval);
    h.model.set_chosen_interval(1);  // records 3..5
    h.model.rebuild();
    graph_view g(h.model, 60, 100);
    g.reset();
    EXPECT_EQ(h.model.selection().first, 3);
    EXPECT_FLOAT_EQ(g.scale_minimum(), 0.0f);
    EXPECT_FLOAT_EQ(g.scale_maximum(), 6.6f);
    const std::vector<graph_segment> s = g.segments();
    // Six horizontals and five joining verticals; records 0..2 give segments 0..4.
    ASSERT_EQ(s.size(), 11u);
    for (int seg : {0, 1, 2, 3, 4})  // records 0..2: black at the bottom
        EXPECT_FALSE(s[seg].selected) << seg;
    EXPECT_EQ(s[0].y1, 100);
    EXPECT_EQ(s[4].y1, 100);
    EXPECT_TRUE(s[5].selected);  // the rise to record 3 takes its colour
    EXPECT_EQ(s[5].y2, round_even((6.6f - 4.0) * 100 / 6.6f));
    // x = 5 is record 0, outside the selection; x = 35 is record 3.
    EXPECT_EQ(g.readout(5), "Нет данных");
    EXPECT_EQ(g.readout(35), "Расход (м3/час): 4.00; Дата: 1.01; Время: 0:03; ");
    // A position outside the selection still names its record.
    g.set_position(1);
    EXPECT_EQ(g.window_position_text(), "Позиция окна: 1.01  0:01");
}

TEST(GraphReset, NothingToDrawWithoutRecordsOrParameter)
{
    harness empty;
    empty.one_archive(0x04, 0, {});
    graph_view g(empty.model);
    g.reset();
    EXPECT_TRUE(g.nothing_to_draw());
    EXPECT_TRUE(g.parameter_items().empty());
    EXPECT_TRUE(g.segments().empty());
    EXPECT_EQ(g.readout(10), "");

    harness clock_only;
    // Only date and time fields are present, so no parameter can be drawn and it stays −1.
    clock_only.one_archive(0x80, 0x01, {record_builder(0x80, 0x01).date(1, 1).time(1, 1).build()});
    graph_view c(clock_only.model);
    c.reset();
    EXPECT_EQ(c.parameter(), -1);
    EXPECT_TRUE(c.nothing_to_draw());
    EXPECT_TRUE(c.segments().empty());

    // A position label without clock fields tells the duration.
    harness plain;
    // Position 1 is 3725 s, that is 1 h 2 min 5 s, and the seconds are dropped from the text.
    plain.one_archive(0x04, 0, {record_builder(0x04, 0).flow(1).build(), record_builder(0x04, 0).flow(2).build()}, false,
                      3725, 10);
    graph_view p(plain.model);
    p.reset();
    EXPECT_EQ(p.window_position_text(), "Позиция окна: 0");
    p.set_position(1);
    EXPECT_EQ(p.window_position_text(), "Позиция окна: 1 часов 2 минут ");
}

TEST(GraphParameter, ChosenByCaptionAmongTheOfferedFields)
{
    harness h;
    h.one_archive(0x1C, 0, {record_builder(0x1C, 0).flow(1).steam(2).volume(3000).notes(0x03).build()}, true);
    graph_view g(h.model);
    g.reset();
    EXPECT_EQ(g.parameter_items(),
              (std::vector<std::string>{"Расход (м3/час)", "Расход (тонн/час)", "Объем (м3)"}));
    // After reset the first offered caption is the parameter.
    EXPECT_EQ(g.parameter(), f_volume_flow);
    EXPECT_TRUE(g.choose_parameter("Объем (м3)"));
    EXPECT_EQ(g.parameter(), f_total_volume);
    EXPECT_FLOAT_EQ(g.scale_minimum(), 2700.0f);  // not a flow: the minimum is not lowered to 0
    // choose_parameter returns true even when the caption names no candidate, and the parameter
    // then stays as it was.
    EXPECT_TRUE(g.choose_parameter("Дата"));       // a field the records lack is no candidate
    EXPECT_EQ(g.parameter(), f_total_volume);
    EXPECT_TRUE(g.choose_parameter(""));
    EXPECT_EQ(g.parameter(), f_total_volume);
}

}  // namespace
