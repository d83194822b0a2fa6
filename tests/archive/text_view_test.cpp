// The text view: header lines per display mode, column starts and lines.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using namespace t5::archive;
using fixture::harness;
using fixture::record_builder;

// Tests how the archive model turns records into plain text: a header block whose lines depend on
// the display mode and the chosen interval, a column-title line, and one padded line per record.
// Each test fills a harness with one archive built by record_builder, then reads text_lines() and
// header_line_count() from h.model. Column widths are counted in characters, not bytes, so each
// Cyrillic title counts as its letters. After the language is changed through h.loc, refreshing
// the archive list rebuilds the same text with English titles.
constexpr uint8_t A = 0x84, B = 0x01;

// Shorthand for one record under the fixed pair A, B with a day, month, clock time, notes byte and
// flow, so the cases below read as a timeline.
fixture::record at(int day, int month, int hour, int minute, uint8_t notes, float flow)
{
    return record_builder(A, B).flow(flow).date(day, month).time(hour, minute).notes(notes).build();
}

TEST(TextView, ColumnStartsFollowTheLongestTextInCharacters)
{
    // Headers of 15, 4 and 10 characters (Cyrillic), shorter cells.
    harness h;
    // Two records under 0x84, 0x00: the expected text has a date column but no time column, and
    // the notes cells stay blank for these notes bytes.
    h.one_archive(0x84, 0x00,
                  {record_builder(0x84, 0).flow(1.5f).date(5, 3).notes(0x80).build(),
                   record_builder(0x84, 0).flow(22.0f).date(6, 3).notes(0x00).build()});
    // longest_text(i) is the widest text of column i in characters; here every header is longer
    // than its cells, so the header sets each width.
    EXPECT_EQ(h.model.longest_text(0), 15);
    EXPECT_EQ(h.model.longest_text(1), 4);
    EXPECT_EQ(h.model.longest_text(2), 10);
    const auto &lines = h.model.text_lines();
    const size_t header = static_cast<size_t>(h.model.header_line_count());
    // Header block, then the column-title line, then one line per record, so two records give
    // header + 3.
    ASSERT_EQ(lines.size(), header + 3);
    // Each column is padded to its width plus two spaces: the 15-character flow title plus 2
    // spaces puts the date title at character 17.
    EXPECT_EQ(lines[header], "Расход (м3/час)  Дата  Примечания");
    // Flow is printed with two decimals; "1.50" gets 13 spaces to reach character 17, and the
    // empty notes cell adds nothing after the date's two spaces.
    EXPECT_EQ(lines[header + 1], "1.50             5.03  ");
    EXPECT_EQ(lines[header + 2], "22.00            6.03  ");
}

TEST(TextView, HeaderLinesPerDisplayMode)
{
    harness h;
    // Three records from 5.03 7:05 to 6.03 23:50; the expected interval with index 1 covers only
    // the third record.
    h.one_archive(A, B, {at(5, 3, 7, 5, 0x10, 1), at(5, 3, 8, 0, 0x50, 2), at(6, 3, 23, 50, 0x10, 3)});
    const std::string name = "Архив № 1. Интервал: 1 минут .  Срок: 16 часов 40 минут ";
    const std::string serial = "Серийный номер прибора: 1234";
    const std::string title = "Архив стационарного расходомера \"Товра-5\"";

    // Whole and range modes add a range line with the first and last record times; interval mode
    // without a chosen interval (-1) drops it, and a chosen interval is shown one-based, so index
    // 1 prints as No 2.
    const struct {
        int32_t mode, chosen;
        std::vector<std::string> header;
    } cases[] = {
        {mode_whole, 0,
         {title, "", name, "", "Файл содержит все данные архива", "Интервал : 5.03, 7:05 до 6.03, 23:50", "", serial,
          ""}},
        {mode_range, 0,
         {title, "", name, "", "Файл содержит данные в выбранном интервале времени",
          "Интервал : 5.03, 7:05 до 6.03, 23:50", "", serial, ""}},
        {mode_interval, -1,
         {title, "", name, "", "Файл содержит данные в выбранном интервале работы без выключений", "", serial, ""}},
        {mode_interval, 1,
         {title, "", name, "", "Файл содержит данные в выбранном интервале работы без выключений",
          "Интервал № 2: 6.03, 23:50 до 6.03, 23:50", "", serial, ""}},
    };
    // Each case first clears the applied range and the chosen interval, so the previous case's
    // selection cannot leak in.
    for (const auto &c : cases) {
        h.model.set_display_mode(c.mode);
        h.model.set_range_applied(-1);
        h.model.set_chosen_interval(-1);
        h.model.rebuild();  // fills the interval list
        // The interval is chosen only after the first rebuild, because the list it indexes is
        // filled there.
        h.model.set_chosen_interval(c.chosen);
        h.model.rebuild();
        const std::vector<std::string> first = h.model.text_lines();
        // Nine header lines with a range line, eight without it.
        EXPECT_EQ(h.model.header_line_count(), static_cast<int32_t>(c.header.size())) << c.mode << " " << c.chosen;
        EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + c.header.size()), c.header)
            << c.mode << " " << c.chosen;
        // A rebuild with unchanged settings must give identical text, so lines are replaced rather
        // than appended.
        h.model.rebuild();
        EXPECT_EQ(h.model.text_lines(), first) << "a second build gives the same text";
    }
}

TEST(TextView, RangeLineWithOnlyOneClockField)
{
    // The byte pairs give records with only a date, only a clock time, or neither; the range line
    // carries only what the records have, and with neither only the bare separators remain.
    const struct {
        uint8_t a, b;
        const char *line;
    } cases[] = {
        {0x80, 0x00, "Интервал : 5.03 до 6.03"},
        {0x00, 0x01, "Интервал : 7:05 до 23:50"},
        {0x04, 0x00, "Интервал :  до "},
    };
    for (const auto &c : cases) {
        harness h;
        h.one_archive(c.a, c.b,
                      {record_builder(c.a, c.b).date(5, 3).time(7, 5).build(),
                       record_builder(c.a, c.b).date(6, 3).time(23, 50).build()});
        // Index 5 is the range line, after the title, a blank, the archive name, a blank and the
        // scope text.
        EXPECT_EQ(h.model.text_lines().at(5), c.line) << std::hex << int(c.a);
    }
}

TEST(TextView, EmptySelectionGivesTheHeaderRowAndAFillerLine)
{
    harness h;
    h.one_archive(A, B, {});
    // With no records the table still has two rows: the column titles and one filler row.
    EXPECT_EQ(h.model.table().rows(), 2);
    const auto &lines = h.model.text_lines();
    // Nine header lines plus the column-title line and the filler line.
    ASSERT_EQ(lines.size(), 9u + 2u);
    EXPECT_EQ(lines[9], "Расход (м3/час)  Дата  Время  Примечания");
    // The filler is spaces as wide as the padded columns: 15+2 for flow, 4+2 for date and 5+2 for
    // time, 30 in all; the last column adds nothing.
    EXPECT_EQ(lines[10], std::string(15 + 2 + 4 + 2 + 5 + 2, ' '));

    // English texts throughout.
    h.loc.set_language(1);
    // The archive list is refreshed after the language change so the text is rebuilt with English
    // titles.
    h.model.refresh_archive_list();
    EXPECT_EQ(h.model.text_lines()[0], "Archiver of stationary flow meter \"Tovra-5\"");
    EXPECT_EQ(h.model.text_lines()[9], "Volume flow (m3/hour)  Date  Time  Notes");
}

}  // namespace
