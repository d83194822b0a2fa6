// Link core without a device: speed table, timeouts, descriptor block,
// percent rounding, data set bookkeeping and the start rules.
#include <ctime>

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
    EXPECT_EQ(t5::timeout_ms(2.0f), 2000);
    EXPECT_EQ(t5::timeout_ms(0.5f), 500);
    EXPECT_EQ(t5::timeout_ms(0.0025f), 2);   // 2.5 -> 2 (float 0.0025 is a hair above; see next)
    EXPECT_EQ(t5::timeout_ms(0.0f), 0);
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

    // archive 1: period twice, length, count, zeros, selection, zero, address, check
    const uint8_t e1[20] = {0x10, 0x0E, 0x00, 0x10, 0x0E, 0x00, 32, 0xE8, 0x03, 0, 0, 0x0F, 0x03, 0x00, 0, 0x00, 0x01, 0, 0, 0};
    uint8_t expect[20];
    std::copy(e1, e1 + 20, expect);
    expect[17] = static_cast<uint8_t>(0xFF - t5::byte_sum(expect, 17));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(b[i], expect[i]) << "archive 1 byte " << i;
    // archive 2: period cut to 24 bits, count to 16 bits
    EXPECT_EQ(b[20], 0x56);
    EXPECT_EQ(b[22], 0x12);
    EXPECT_EQ(b[27], 0xFF);
    EXPECT_EQ(b[28], 0xFF);
    EXPECT_EQ(b[33], 0x01);  // data-selection byte 3
    EXPECT_EQ(b[36], 0x80);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(t5::byte_sum(&b[a * 20], 18), 0xFF) << "archive " << a + 1;
    EXPECT_EQ(b[58], 0);     // entry byte 18 of archive 3
    // clock: seconds, minutes, hours, day with year mod 4, month
    EXPECT_EQ(b[59], 0x58);
    EXPECT_EQ(b[60], 0x59);
    EXPECT_EQ(b[61], 0x23);
    EXPECT_EQ(b[62], 0x31);
    EXPECT_EQ(b[63], 0x12);

    auto c = t5::descriptor_block(d, date(2003, 3, 9, 7, 5, 0));
    EXPECT_EQ(c[62], 0xC9);
    EXPECT_EQ(c[63], 0x03);
    EXPECT_EQ(c[61], 0x07);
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
