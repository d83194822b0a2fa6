// Decimal text and parse, rounding, and the clock fields with their
// date-time numbers.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "rtc.h"
#include "ufloatb.h"

namespace {

using namespace t5::archive;

// Each value is written with the given decimals, except nonzero magnitudes up to 0.001, which get
// five. So 0.001 gives "0.00100", but 0.0011 keeps two and shows "0.00". 0.125 and 0.375 are exact
// binary ties, so they round to the even digit.
TEST(DecimalText, FixedPointWithHalvesToEvenAndSmallValuesWithFiveDecimals)
{
    const struct {
        double value;
        int decimals;
        const char *text;
    } cases[] = {
        {1.234, 2, "1.23"},
        {0.125, 2, "0.12"},      // exact tie: even digit
        {0.375, 2, "0.38"},      // exact tie: even digit
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {12340.0, 2, "12340.00"},
        {12345678.9, 1, "12345678.9"},  // no thousands separator
        {0.0, 2, "0.00"},
        {0.0005, 2, "0.00050"},  // magnitude at most 0.001: five decimals
        {0.001, 2, "0.00100"},
        {-0.0005, 1, "-0.00050"},
        {0.0011, 2, "0.00"},
        {-0.004, 2, "0.00"},     // a zero result carries no sign
        {-0.0, 2, "0.00"},
        {-1.5, 1, "-1.5"},
        {static_cast<double>(1.225f), 2, "1.23"},  // the single just above 1.225
        {static_cast<double>(std::numeric_limits<float>::max()), 2, "340282346638528859811704183484516925440.00"},
        {std::nan(""), 2, "NAN"},
        {std::numeric_limits<double>::infinity(), 2, "INF"},
        {-std::numeric_limits<double>::infinity(), 2, "-INF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decimal_text(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
}

// A comma stands in for the point and surrounding spaces are skipped. Units, a colon, a second
// point or a special-value text make the parse fail, so "NAN" written by decimal_text does not
// read back.
TEST(DecimalParse, AcceptsPointOrCommaAndRefusesOtherText)
{
    const struct {
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},      {"1,5", true, 1.5},   {" 2.25 ", true, 2.25}, {"-3", true, -3.0},
        {"12340.00", true, 12340.0}, {"0.00050", true, 0.0005},
        {"", false, 0},          {"Дата неизвестна", false, 0}, {"1.2.3", false, 0}, {"NAN", false, 0},
        {"5 %", false, 0},       {"7:05", false, 0},
    };
    for (const auto &c : cases) {
        const auto v = decimal_parse(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        // The value is compared only when both the parse and the case succeed; a mismatch in
        // success is already reported by the line above.
        if (v && c.ok) {
            EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
        }
    }
}

// round_even sends halves to the even neighbour (2.5 → 2, −1.5 → −2), while trunc_int cuts toward
// zero (−1.5 → −1). Both clamp to the int32 range and give 0 for NaN.
TEST(Rounding, HalvesToEvenAndSaturates)
{
    const struct {
        double value;
        int32_t rounded, truncated;
    } cases[] = {
        {0.5, 0, 0},   {1.5, 2, 1},   {2.5, 2, 2},   {-0.5, 0, 0},  {-1.5, -2, -1}, {59.64, 60, 59},
        {1e12, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
        {-1e12, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()},
        {std::nan(""), 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(round_even(c.value), c.rounded) << c.value;
        EXPECT_EQ(trunc_int(c.value), c.truncated) << c.value;
    }
}

// The day is in the first byte and the month in the second, each read as two decimal digits, so
// 0x31 gives 31. An impossible day or month is replaced by 1 on its own and clears valid: 0x15,
// 0x13 keeps day 15, and 0x3F reads 3 tens and 15 units, 45, which is replaced.
TEST(ClockFields, DateBytesWithSubstitutesForImpossibleValues)
{
    const struct {
        uint8_t b0, b1;
        int day, month;
        bool valid;
    } cases[] = {
        {0x05, 0x03, 5, 3, true},  {0x31, 0x12, 31, 12, true}, {0x29, 0x02, 29, 2, true},
        {0x00, 0x00, 1, 1, false}, {0x32, 0x01, 1, 1, false},  {0x15, 0x13, 15, 1, false},
        {0x3F, 0x05, 1, 5, false},  // 45
        {0xC5, 0xE3, 5, 3, true},  // bits beyond the tens are not part of the fields
        {0x0A, 0x0A, 10, 10, true},  // units above 9 still count
    };
    for (const auto &c : cases) {
        const clock_date d = decode_clock_date(c.b0, c.b1);
        EXPECT_EQ(d.day, c.day) << std::hex << int(c.b0) << " " << int(c.b1);
        EXPECT_EQ(d.month, c.month) << std::hex << int(c.b0) << " " << int(c.b1);
        EXPECT_EQ(d.valid, c.valid) << std::hex << int(c.b0) << " " << int(c.b1);
    }
}

// Minutes are in the first byte and hours in the second. An impossible field becomes 0 and clears
// valid, while the second byte 0xC8 still reads as hour 8.
TEST(ClockFields, TimeBytesWithSubstitutesForImpossibleValues)
{
    const struct {
        uint8_t b0, b1;
        int hours, minutes;
        bool valid;
    } cases[] = {
        {0x05, 0x07, 7, 5, true},   {0x59, 0x23, 23, 59, true}, {0x60, 0x12, 12, 0, false},
        {0x00, 0x24, 0, 0, false},  {0xFF, 0xFF, 0, 0, false},  {0x30, 0xC8, 8, 30, true},
    };
    for (const auto &c : cases) {
        const clock_time t = decode_clock_time(c.b0, c.b1);
        EXPECT_EQ(t.hours, c.hours) << std::hex << int(c.b0) << " " << int(c.b1);
        EXPECT_EQ(t.minutes, c.minutes) << std::hex << int(c.b0) << " " << int(c.b1);
        EXPECT_EQ(t.valid, c.valid) << std::hex << int(c.b0) << " " << int(c.b1);
    }
}

// Day numbers count from 30 December 1899, so 1 January 1900 is day 2. 2000 is a leap year, so 1
// March comes 31 + 29 = 60 days after 1 January.
TEST(DateTimeNumbers, DaysSince30December1899)
{
    EXPECT_EQ(days_since_epoch(1899, 12, 30), 0);
    EXPECT_EQ(days_since_epoch(1900, 1, 1), 2);
    EXPECT_EQ(days_since_epoch(2000, 1, 1), 36526);
    EXPECT_EQ(days_since_epoch(2000, 3, 1), 36586);  // 2000 is a leap year
    EXPECT_DOUBLE_EQ(date_value_2000(1, 1), 36526.0);
    EXPECT_DOUBLE_EQ(date_value_2000(2, 29), 36585.0);
    // Days a month lacks count on into the next month.
    EXPECT_DOUBLE_EQ(date_value_2000(4, 31), date_value_2000(5, 1));
    EXPECT_DOUBLE_EQ(date_value_2000(2, 30), date_value_2000(3, 1));
    EXPECT_DOUBLE_EQ(date_value_2000(2, 31), date_value_2000(3, 2));
    // Out-of-range arguments stay defined.
    EXPECT_DOUBLE_EQ(date_value_2000(13, 0), date_value_2000(1, 1));
    // time_value is the fraction of a day, so 12:00 gives 0.5.
    EXPECT_DOUBLE_EQ(time_value(12, 0), 0.5);
    EXPECT_DOUBLE_EQ(time_value(6, 0) + time_value(0, 0), 0.25);
}

}  // namespace
