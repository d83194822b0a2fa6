#include "com/engine.h"

#include "download/datasets.h"
#include "download/jobs.h"

namespace t5 {
namespace {

constexpr std::array<uint8_t, 9> meter_speed_commands = {12, 11, 10, 13, 14, 15, 16, 17, 18};
constexpr std::array<uint8_t, 9> stat_speed_commands = {0xA0, 0xD0, 0xE8, 0xF4, 0xFA, 0xFD, 0xFD, 0xFD, 0xFD};

const tcom_pribor_envir g_statd2 {
    {}, 4, 1024, 36, 32, 0x37, 0x19, {0x2C, 0x9B, 0x00, 0x13, 0x10, 0x5A, 0x0D}, ".st5", 101,
    meter_speed_commands, 0xE8, erase_dialogue::stat_d2};
const tcom_pribor_envir g_serv {
    {}, 1, 512, 72, 64, 0x71, 0x23, {0x77, 0xD6, 0x07, 0x05, 0x02, 0x50, 0x0B}, ".sc5", 102,
    meter_speed_commands, 0x00, erase_dialogue::serv};
const tcom_pribor_envir g_stat {
    {}, 0, 960, 36, 32, 0x18, 0x24, {0x13, 0x93, 0x39, 0x24, 0xC8, 0x08, 0xE7}, ".tv5", 101,
    stat_speed_commands, 0x00, erase_dialogue::stat};

class tstat_d2_eraser final : public tarc_eraser {
public:
    using tarc_eraser::tarc_eraser;
    void start_erase(data_set &set) const override { start_job(set, job_body::erase_statd2, engine_); }
};
class tservc_eraser final : public tarc_eraser {
public:
    using tarc_eraser::tarc_eraser;
    void start_erase(data_set &set) const override { start_job(set, job_body::erase_serv, engine_); }
};
class tstat1_eraser final : public tarc_eraser {
public:
    using tarc_eraser::tarc_eraser;
    void start_erase(data_set &set) const override { start_job(set, job_body::erase_stat, engine_); }
};

const tstat_d2_eraser g_statd2_eraser {g_statd2};
const tservc_eraser g_serv_eraser {g_serv};
const tstat1_eraser g_stat_eraser {g_stat};

}  // namespace

const tcom_pribor_envir &statd2_engine() { return g_statd2; }
const tcom_pribor_envir &serv_engine() { return g_serv; }
const tcom_pribor_envir &stat_engine() { return g_stat; }

const tarc_eraser &tcom_pribor_envir::eraser() const
{
    switch (erase) {
    case erase_dialogue::stat_d2: return g_statd2_eraser;
    case erase_dialogue::serv: return g_serv_eraser;
    case erase_dialogue::stat: break;
    }
    return g_stat_eraser;
}

const tcom_pribor_envir *engine_for_type(uint8_t type_code)
{
    switch (type_code) {
    case 0: return &g_stat;
    case 1: return &g_serv;
    case 4: return &g_statd2;
    default: return nullptr;
    }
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
