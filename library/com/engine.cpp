#include "com/engine.h"

#include "com/protocol.h"

namespace t5 {
namespace {

constexpr std::array<uint8_t, 9> meter_speed_commands = {12, 11, 10, 13, 14, 15, 16, 17, 18};
constexpr std::array<uint8_t, 9> stat_speed_commands = {0xA0, 0xD0, 0xE8, 0xF4, 0xFA, 0xFD, 0xFD, 0xFD, 0xFD};

// The erasers run the two erase dialogues with their engine's facts.
extern const tcom_pribor_envir g_statd2;
extern const tcom_pribor_envir g_serv;
extern const tcom_pribor_envir g_stat;

class tstat_d2_eraser final : public tarc_eraser {
public:
    using tarc_eraser::tarc_eraser;
    bool erase() const override { return erase_by_request(engine_); }
};
class tservc_eraser final : public tarc_eraser {
public:
    using tarc_eraser::tarc_eraser;
    bool erase() const override { return erase_after_connect(engine_); }
};
class tstat1_eraser final : public tarc_eraser {
public:
    using tarc_eraser::tarc_eraser;
    bool erase() const override { return erase_by_request(engine_); }
};

const tstat_d2_eraser g_statd2_eraser {g_statd2};
const tservc_eraser g_serv_eraser {g_serv};
const tstat1_eraser g_stat_eraser {g_stat};

// One row per family. Columns:
//   type code, type byte (the type query's answer),
//   block count, block length (as transmitted), data bytes per block, block marker,
//   current-values identifier (answer byte 1), current-values request byte,
//   file signature, file extension, type message id,
//   speed commands (by speed index),
//   erase: {request byte, its answer, go byte, done byte, "erasing" state shown},
//   eraser
const tcom_pribor_envir g_statd2 {{},
    4, 0x37,
    1024, 36, 32, 0x37,
    0x19, 0xE8,
    {0x2C, 0x9B, 0x00, 0x13, 0x10, 0x5A, 0x0D}, ".st5", 101,
    meter_speed_commands,
    {0x46, 0xAA, 0x64, 128, true},
    &g_statd2_eraser};
const tcom_pribor_envir g_serv {{},
    1, 0x71,
    512, 72, 64, 0x71,
    0x23, 0x00,
    {0x77, 0xD6, 0x07, 0x05, 0x02, 0x50, 0x0B}, ".sc5", 102,
    meter_speed_commands,
    {0x65, 0x65, 0x56, 128, true},  // the meter echoes the request
    &g_serv_eraser};
const tcom_pribor_envir g_stat {{},
    0, 0x18,
    960, 36, 32, 0x18,
    0x24, 0x00,
    {0x13, 0x93, 0x39, 0x24, 0xC8, 0x08, 0xE7}, ".tv5", 101,
    stat_speed_commands,
    {0x46, 0xAA, 0x64, 121, false},
    &g_stat_eraser};

const tcom_pribor_envir *const g_engines[] = {&g_statd2, &g_serv, &g_stat};

// Families the type query names that no engine serves:
//   type code, type byte
struct type_without_engine {
    uint8_t type_code;
    uint8_t type_byte;
};
constexpr type_without_engine g_types_without_engine[] = {{2, 23}, {3, 39}};

}  // namespace

const tcom_pribor_envir &statd2_engine() { return g_statd2; }
const tcom_pribor_envir &serv_engine() { return g_serv; }
const tcom_pribor_envir &stat_engine() { return g_stat; }

const tcom_pribor_envir *engine_for_type(uint8_t type_code)
{
    for (const tcom_pribor_envir *e : g_engines)
        if (e->type_code == type_code)
            return e;
    return nullptr;
}

uint8_t type_code_of(uint8_t type_byte)
{
    for (const tcom_pribor_envir *e : g_engines)
        if (e->type_byte == type_byte)
            return e->type_code;
    for (const type_without_engine &t : g_types_without_engine)
        if (t.type_byte == type_byte)
            return t.type_code;
    return 255;
}

bool block_ok(const tcom_pribor_envir &engine, const uint8_t *image, std::size_t image_size, int32_t n)
{
    if (!image || n < 0 || n >= engine.block_count)
        return false;
    const std::size_t off = static_cast<std::size_t>(n) * engine.block_length;
    if (off + engine.block_length > image_size)
        return false;
    return group_ok(image + off, engine.block_length);
}

}  // namespace t5
