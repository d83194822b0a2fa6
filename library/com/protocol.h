// The meter's byte protocol: every exchange is a fixed dialogue of single
// bytes over one opening of the port. Each exchange sets the exchange state
// as it goes and leaves it at its final code.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "com/engine.h"
#include "com/link_status.h"
#include "tovracom.h"

namespace t5 {

// Exchange state codes.
enum link_state : uint8_t {
    st_idle = 0,
    st_requesting = 1,
    st_no_answer = 2,
    st_connect_error = 3,
    st_no_flash = 4,
    st_setting_speed = 5,
    st_speed_error = 6,
    st_downloading = 7,
    st_breaking = 8,
    st_receive_error = 9,
    st_done = 10,
    st_erase_request = 11,
    st_erase_error = 12,
    st_erasing = 13,
};

// Command bytes.
inline constexpr uint8_t cmd_connect = 0x12;
inline constexpr uint8_t ans_connect_memory = 0xC6;
inline constexpr uint8_t ans_connect_no_memory = 0x29;
inline constexpr uint8_t cmd_type = 0x00;
inline constexpr uint8_t cmd_transfer = 0x71;
inline constexpr uint8_t cmd_curvals = 0x11;
inline constexpr uint8_t ans_curvals = 0xE8;
inline constexpr uint8_t cmd_descr = 0x28;
inline constexpr uint8_t ans_descr = 0xAA;
inline constexpr uint8_t address_base = 19;

inline constexpr int32_t curvals_buffer = 100;
inline constexpr int break_pause_ms = 3000;

// Percent, rounded to nearest with halves to even.
uint8_t percent(int64_t part, int64_t whole);

// The 64-byte descriptor block for three descriptors and a local time.
std::vector<uint8_t> descriptor_block(const t5_arcdescr descr[3], const std::tm &now);

// Synchronous exchanges.
uint8_t type_query(bool &ok);
bool descriptor_write(const t5_arcdescr descr[3]);

// The exchanges jobs run: true when the exchange completed (state 10).
// The downloads fill image (a fresh one, once the meter has taken the
// speed command or the request).
bool run_download_arc(const tcom_pribor_envir &engine, std::vector<uint8_t> &image);
bool run_download_curvals(const tcom_pribor_envir &engine, std::vector<uint8_t> &image);
// The two erase dialogues, each with its engine's erase bytes: a request
// answered, then the go byte; or the connect request first, then a request
// the meter echoes, then the go byte. Progress runs up to the done byte.
bool erase_by_request(const tcom_pribor_envir &engine);
bool erase_after_connect(const tcom_pribor_envir &engine);

}  // namespace t5
