// Link core without a device: speed table, timeouts, descriptor block,
// percent rounding, data set bookkeeping and the start rules.
#include <ctime>
#include <limits>

#include <gtest/gtest.h>

#include "com/engine.h"
#include "com/protocol.h"
#include "com/serial_port.h"
#include "download/datasets.h"
#include "tovracom.h"

namespace {

TEST(SpeedTable, DivisorKeysSelectRowsAndUnknownKeysKeepTheRow)
{
    struct { uint16_t key; int32_t row; } cases[] = {
        {2, 7}, {3, 6}, {5, 6} /* unknown: keeps 38400 */, {192, 0}, {1, 8}, {48, 2}, {0, 2}, {12, 4},
    };
    for (auto c : cases) {
        t5_set_port(1, c.key);
        EXPECT_EQ(t5::current_port_settings().speed_index, c.row) << "key " << c.key;
        EXPECT_EQ(t5::current_port_settings().port_index, 1);
    }
    t5_set_port(7, 48);  // stored without a range check
    EXPECT_EQ(t5::current_port_settings().port_index, 7);
    EXPECT_EQ(t5::port_device_path(7), "");
    t5_set_port(0, 48);
}

TEST(Timeouts, MillisecondsRoundHalfToEven)
{
    // Sixteenths of a second are exact in a float and end in .5 ms, so they
    // tell rounding to even from truncation (62, 187, 312, 437) and from
    // rounding halves up (63, 188, 313, 438).
    struct { float seconds; int32_t ms; } cases[] = {
        {2.0f, 2000}, {0.5f, 500}, {0.0f, 0},
        {0.0625f, 62},     // 62.5
        {0.1875f, 188},    // 187.5
        {0.3125f, 312},    // 312.5
        {4.4375f, 4438},   // 4437.5
        {0.0025f, 2},      // the float is 0.00249999994: 2.49999994
        {0.0024999f, 2},   // 2.4999
        {0.0025001f, 3},   // 2.5001
        {0.0029f, 3},      // 2.9: rounding, not truncation
        // A negative timeout waits no time at all.
        {-0.0625f, 0}, {-2.0f, 0}, {-1e10f, 0},
        // Beyond what a millisecond count holds: the longest wait, 2e9 ms.
        {2e6f, 2000000000}, {1e7f, 2000000000}, {std::numeric_limits<float>::infinity(), 2000000000},
        {-std::numeric_limits<float>::infinity(), 0},
        // Not a number: no wait (and no undefined conversion).
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (auto c : cases)
        EXPECT_EQ(t5::timeout_ms(c.seconds), c.ms) << c.seconds;
}

TEST(Percent, RoundsHalvesToEven)
{
    EXPECT_EQ(t5::percent(0, 1024), 0);
    EXPECT_EQ(t5::percent(1023, 1024), 100);  // 99.90 -> 100
    EXPECT_EQ(t5::percent(5, 1000), 0);       // 0.5 -> 0
    EXPECT_EQ(t5::percent(15, 1000), 2);      // 1.5 -> 2
    EXPECT_EQ(t5::percent(64, 128), 50);
    EXPECT_EQ(t5::percent(121, 121), 100);
}

TEST(TypeQuery, TypeBytesMapToFamilyCodes)
{
    struct { uint8_t byte, code; } cases[] = {{24, 0}, {113, 1}, {23, 2}, {39, 3}, {55, 4}, {0, 255}, {56, 255}};
    for (auto c : cases)
        EXPECT_EQ(t5::type_code_of(c.byte), c.code) << int(c.byte);
}

std::tm date(int y, int mon, int d, int h, int mi, int s)
{
    std::tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return t;
}

TEST(DescriptorBlock, EntriesChecksAndClockBytes)
{
    t5_arcdescr d[3] = {};
    d[0] = {3600, 1000, 32, 0, 0x0F, 0x03, 0x00, 0x00, 256};
    d[1] = {0x123456, 0x1FFFF, 12, 0, 0xAA, 0x55, 0x01, 0x00, 0x8000};
    d[2] = {60, 8201, 64, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFFC0};
    auto b = t5::descriptor_block(d, date(2004, 12, 31, 23, 59, 58));
    ASSERT_EQ(b.size(), 64u);

    // Worked out by hand: period twice (low 24 bits), length, count (low 16
    // bits), two zeros, selection bytes 1..3, zero, start address, check byte
    // (255 minus the 8-bit sum of bytes 0..16), two zeros; archive 3 loses its
    // last zero to the seconds. Sums of bytes 0..16: 346, 1218 and 1437, so
    // the checks are 255 - 90, 255 - 194 and 255 - 157.
    const uint8_t expect[64] = {
        0x10, 0x0E, 0x00, 0x10, 0x0E, 0x00, 0x20, 0xE8, 0x03, 0x00,  // archive 1
        0x00, 0x0F, 0x03, 0x00, 0x00, 0x00, 0x01, 0xA5, 0x00, 0x00,
        0x56, 0x34, 0x12, 0x56, 0x34, 0x12, 0x0C, 0xFF, 0xFF, 0x00,  // archive 2
        0x00, 0xAA, 0x55, 0x01, 0x00, 0x00, 0x80, 0x3D, 0x00, 0x00,
        0x3C, 0x00, 0x00, 0x3C, 0x00, 0x00, 0x40, 0x09, 0x20, 0x00,  // archive 3
        0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xFF, 0x62, 0x00,
        0x58, 0x59, 0x23, 0x31, 0x12,  // 58 s, 59 min, 23 h, day 31 of a leap year, December
    };
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(b[i], expect[i]) << "byte " << i;

    // 9 March 2003, 07:05:00: year mod 4 is 3, so the day byte is C0 + 09.
    auto c = t5::descriptor_block(d, date(2003, 3, 9, 7, 5, 0));
    const uint8_t clock[5] = {0x00, 0x05, 0x07, 0xC9, 0x03};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c[59 + i], clock[i]) << "clock byte " << i;
}

TEST(Engines, FamilyTablesAndAddressing)
{
    const auto &d2 = t5::statd2_engine();
    EXPECT_EQ(d2.image_size(), 36864);
    EXPECT_EQ(t5::serv_engine().image_size(), 36864);
    EXPECT_EQ(t5::stat_engine().image_size(), 960 * 36);
    EXPECT_EQ(d2.image_offset(0), 3u);
    EXPECT_EQ(d2.image_offset(33), 36u + 1 + 3);
    EXPECT_EQ(t5::serv_engine().image_offset(65), 72u + 1 + 3);
    EXPECT_EQ(t5::engine_for_type(2), nullptr);
    EXPECT_EQ(t5::engine_for_type(4), &d2);

    std::vector<uint8_t> img(static_cast<size_t>(d2.image_size()), 0);
    img[36 * 3 + 35] = 0xFF;  // block 3 sums to 255
    EXPECT_TRUE(t5::block_ok(d2, img.data(), img.size(), 3));
    EXPECT_FALSE(t5::block_ok(d2, img.data(), img.size(), 2));
    EXPECT_FALSE(t5::block_ok(d2, img.data(), img.size(), -1));
    EXPECT_FALSE(t5::block_ok(d2, img.data(), img.size(), 1024));
    EXPECT_FALSE(t5::block_ok(d2, img.data(), 36 * 3, 3));  // beyond a short image
}

TEST(StartRules, UnknownFamiliesAndBadHandles)
{
    uint8_t h = 77;
    for (uint8_t code : {2, 3, 5, 255}) {
        EXPECT_EQ(t5_download_arc(code, &h), T5_START_NO_ENGINE);
        EXPECT_EQ(t5_erase_arc(code, &h), T5_START_NO_ENGINE);
        EXPECT_EQ(t5_download_curvals(code, &h), T5_START_NO_ENGINE);
    }
    EXPECT_EQ(h, 77);
    EXPECT_TRUE(t5_comwork_finished());

    t5_arcdescr d[3] = {};
    bool ok = true;
    EXPECT_FALSE(t5_write_arcdescr(101, d, &ok));
    EXPECT_FALSE(t5_write_arcdescr(0, d, &ok));  // free data set
    EXPECT_TRUE(ok);
    t5_free_data(200);  // names none: nothing happens
    t5_free_data(0);    // already free
    EXPECT_TRUE(t5::data_set_at(0)->is_free());
}

TEST(NetworkAddress, StoredModulo32)
{
    t5_set_network_adr(37);
    EXPECT_EQ(t5::status().network_address.load(), 5);
    t5_set_network_adr(0);
}

TEST(Ordinals, EveryLinkExportAnswersItsNumber)
{
    struct { uint16_t ordinal; const void *fn; } cases[] = {
        {1, reinterpret_cast<const void *>(&t5_set_port)},
        {50, reinterpret_cast<const void *>(&t5_comwork_finished)},
        {51, reinterpret_cast<const void *>(&t5_comwork_ok)},
        {52, reinterpret_cast<const void *>(&t5_processed)},
        {53, reinterpret_cast<const void *>(&t5_svaz_state)},
        {54, reinterpret_cast<const void *>(&t5_timeout)},
        {55, reinterpret_cast<const void *>(&t5_break_obmen)},
        {56, reinterpret_cast<const void *>(&t5_get_type)},
        {57, reinterpret_cast<const void *>(&t5_set_network_adr)},
        {58, reinterpret_cast<const void *>(&t5_activate_tovra_network)},
        {59, reinterpret_cast<const void *>(&t5_deactivate_tovra_network)},
        {100, reinterpret_cast<const void *>(&t5_download_arc)},
        {101, reinterpret_cast<const void *>(&t5_erase_arc)},
        {104, reinterpret_cast<const void *>(&t5_write_arcdescr)},
        {105, reinterpret_cast<const void *>(&t5_download_curvals)},
        {200, reinterpret_cast<const void *>(&t5_free_data)},
    };
    for (auto c : cases)
        EXPECT_EQ(t5_export_by_ordinal(c.ordinal), c.fn) << c.ordinal;
    for (uint16_t none : {0, 3, 49, 99, 199, 201, 999, 65535})
        EXPECT_EQ(t5_export_by_ordinal(none), nullptr) << none;
}

}  // namespace
