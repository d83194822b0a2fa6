/*
 * Carries out the meter exchanges declared in protocol.h over a serial_port that lives for one
 * exchange and closes when it goes out of scope. Most exchanges open at base_rate, run the
 * nibble-swap handshake in network mode, then follow a fixed dialogue of single bytes, storing the
 * exchange state and progress in status() as they go. Every failure goes through fail(), which
 * leaves its code in the state. The downloads check the break request before each block or byte.
 * The two erase dialogues differ only in their opening and share erase_progress for the final
 * loop.
 */
#include "com/protocol.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <thread>

#include "com/serial_port.h"

namespace t5 {
namespace {

void set_state(uint8_t s) { status().state.store(s); }

// Ends an exchange with a failure code; the port closes with its owner.
bool fail(uint8_t s)
{
    // Returns false so a caller can end with `return fail(code)`.
    set_state(s);
    return false;
}

bool handshake(serial_port &port)
{
    // The address byte wraps at eight bits. The meter must answer with its nibbles swapped:
    // address 5 sends 24 (0x18), and the answer 0x81 swaps back to 0x18, which matches.
    const uint8_t sent = static_cast<uint8_t>(status().network_address.load() + address_base);
    uint8_t r = 0;
    if (!port.write_byte(sent) || !port.read_byte(r))
        return false;
    return static_cast<uint8_t>((r << 4) | (r >> 4)) == sent;
}

// Opens at the base speed and runs the handshake when the network mode is on.
bool begin_exchange(serial_port &port)
{
    // open reports nothing, so a port that failed to open shows up as a failed first write or
    // read.
    port.open(base_rate);
    set_state(st_requesting);
    // Without network mode there is no handshake, and the exchange starts directly with its first
    // command.
    if (status().network_mode.load() && !handshake(port))
        return fail(st_no_answer);
    return true;
}

// A pending break request, cleared as it is honoured.
bool take_break() { return status().break_request.exchange(false); }

// The downloads hold the breaking state (8) for 3000 ms before they drop to idle.
void break_pause() { std::this_thread::sleep_for(std::chrono::milliseconds(break_pause_ms)); }

// Connect request: 198 continues, 41 means no archive memory.
bool connect(serial_port &port, uint8_t write_fail_state)
{
    uint8_t r = 0;
    // The callers pick the code for a failed write: the arc download uses 3, and
    // erase_after_connect uses 2.
    if (!port.write_byte(cmd_connect))
        return fail(write_fail_state);
    if (!port.read_byte(r))
        return fail(st_no_answer);
    if (r == ans_connect_no_memory)
        return fail(st_no_flash);
    if (r != ans_connect_memory)
        return fail(st_connect_error);
    return true;
}

// Progress bytes of an erase until the completion byte.
bool erase_progress(serial_port &port, uint8_t done_byte)
{
    // No limit of its own. The loop ends on the done byte, on a read that times out (12), or on a
    // break (0, without the pause the downloads make). A break takes effect only after the next
    // progress byte arrives.
    for (;;) {
        uint8_t p = 0;
        if (!port.read_byte(p))
            return fail(st_erase_error);
        if (take_break())
            return fail(st_idle);
        // With done byte 200, progress byte 50 stores 25.
        status().progress.store(percent(p, done_byte));
        if (p == done_byte) {
            port.close();
            set_state(st_done);
            return true;
        }
    }
}

// Packs two decimal digits into nibbles, for example 47 becomes 0x47. It holds only for values
// 0..99.
uint8_t bcd(int v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); }

}  // namespace

// nearbyint uses the default rounding mode, so 1 of 8 (12.5) gives 12 and 3 of 8 (37.5) gives 38.
// A whole of zero or less gives 0.
uint8_t percent(int64_t part, int64_t whole)
{
    if (whole <= 0)
        return 0;
    return static_cast<uint8_t>(std::nearbyint(static_cast<double>(part) * 100.0 / static_cast<double>(whole)));
}

// Three 20-byte entries start at offsets 0, 20 and 40. The time fills bytes 59..63.
std::vector<uint8_t> descriptor_block(const t5_arcdescr descr[3], const std::tm &now)
{
    std::vector<uint8_t> b(64, 0);
    for (int a = 0; a < 3; ++a) {
        uint8_t e[20] = {};
        const uint32_t period = static_cast<uint32_t>(descr[a].period);
        for (int i = 0; i < 3; ++i) {
            // The low three bytes of the period go in little-endian order and are then repeated:
            // period 0x012345 gives 45 23 01 45 23 01.
            e[i] = static_cast<uint8_t>(period >> (8 * i));
            e[3 + i] = e[i];
        }
        e[6] = descr[a].reclen;
        // Record count, low byte first. Bytes 9, 10, 14, 18 and 19 stay zero.
        e[7] = static_cast<uint8_t>(descr[a].reccount);
        e[8] = static_cast<uint8_t>(descr[a].reccount >> 8);
        e[11] = descr[a].datsel1;
        e[12] = descr[a].datsel2;
        e[13] = descr[a].datsel3;
        e[15] = static_cast<uint8_t>(descr[a].startaddr);
        e[16] = static_cast<uint8_t>(descr[a].startaddr >> 8);
        // Makes bytes 0..17 sum to 255, as group_ok requires. If the first 17 bytes sum to 0x40,
        // e[17] is 0xBF.
        e[17] = static_cast<uint8_t>(0xFF - byte_sum(e, 17));
        // The third entry stops at byte 58 so that byte 59 can carry the seconds. Its byte 19 is
        // zero anyway.
        const int len = a < 2 ? 20 : 19;
        for (int i = 0; i < len; ++i)
            b[a * 20 + i] = e[i];
    }
    // The modulo folds a leap second (60) to 0.
    b[59] = bcd(now.tm_sec % 60);
    b[60] = bcd(now.tm_min);
    b[61] = bcd(now.tm_hour);
    const int year = now.tm_year + 1900;
    // The low six bits hold the day in BCD and the top two hold the year mod 4. For day 25, year
    // 2024 gives 0x25 and year 2025 gives 0x65.
    b[62] = static_cast<uint8_t>((now.tm_mday % 10) | ((now.tm_mday / 10) << 4) | ((year % 4) << 6));
    b[63] = bcd(now.tm_mon + 1);
    return b;
}

// Takes either connect answer as a live meter, then sends the type command and acknowledges the
// type byte t with t + 1. Any failure returns 255 with ok false. Success sets ok true even when
// type_code_of maps an unknown byte to 255. No final state code is written.
uint8_t type_query(bool &ok)
{
    serial_port port;
    port.open(base_rate);
    set_state(st_requesting);
    ok = false;
    if (status().network_mode.load() && !handshake(port))
        return 255;
    uint8_t r = 0, t = 0;
    if (!port.write_byte(cmd_connect) || !port.read_byte(r))
        return 255;
    if (r != ans_connect_memory && r != ans_connect_no_memory)
        return 255;
    if (!port.write_byte(cmd_type) || !port.read_byte(t) || !port.write_byte(static_cast<uint8_t>(t + 1)))
        return 255;
    ok = true;
    return type_code_of(t);
}

// No network handshake is run here. The meter echoes each byte XORed with its index, so 0x3C at
// index 5 must come back as 0x39.
bool descriptor_write(const t5_arcdescr descr[3])
{
    const std::time_t clock_now = std::time(nullptr);
    std::tm now {};
    localtime_r(&clock_now, &now);
    const std::vector<uint8_t> block = descriptor_block(descr, now);

    serial_port port;
    port.open(base_rate);
    set_state(st_requesting);
    uint8_t r = 0;
    if (!port.write_byte(cmd_descr) || !port.read_byte(r))
        return fail(st_no_answer);
    if (r != ans_descr)
        return fail(st_connect_error);
    for (int i = 0; i < 64; ++i) {
        if (!port.write_byte(block[i]))
            return fail(st_erase_error);
        if (!port.read_byte(r))
            return fail(st_no_answer);
        if (r != static_cast<uint8_t>(block[i] ^ i))
            return fail(st_connect_error);
        set_state(st_erase_request);
    }
    port.close();
    set_state(st_done);
    return true;
}

// Connects first, then sends the speed command at 2400 bit/s and reopens the port at the chosen
// rate. The reopening flushes only input, so the speed byte is not lost. The transfer command's
// write result is not checked.
bool run_download_arc(const tcom_pribor_envir &engine, std::vector<uint8_t> &image)
{
    serial_port port;
    if (!begin_exchange(port))
        return false;
    if (!connect(port, st_connect_error))
        return false;
    set_state(st_setting_speed);
    // Taken when the exchange runs, not when the job was queued.
    const int32_t speed_index = current_port_settings().speed_index;
    if (!port.write_byte(engine.speed_commands[static_cast<std::size_t>(speed_index)]))
        return fail(st_speed_error);
    port.close();
    port.open(speed_rates[speed_index]);
    port.write_byte(cmd_transfer);

    const int32_t len = engine.block_length;
    // The image is replaced only now, after the meter has taken the speed command. An earlier
    // failure leaves the caller's image untouched.
    image.assign(static_cast<std::size_t>(engine.image_size()), 0);
    set_state(st_downloading);
    std::vector<uint8_t> block(static_cast<std::size_t>(len));
    for (int32_t k = 0; k < engine.block_count; ++k) {
        // Progress is stored before each block, so it never reaches 100 here: with 16 blocks the
        // last value is 94.
        status().progress.store(percent(k, engine.block_count));
        if (take_break()) {
            set_state(st_breaking);
            break_pause();
            return fail(st_idle);
        }
        if (!port.read_block(block.data(), len))
            return fail(st_receive_error);
        if (block[0] != engine.block_marker)
            return fail(st_receive_error);
        // The block is copied before its checksum test, so a bad block stays in the image.
        std::copy(block.begin(), block.end(), image.begin() + static_cast<std::ptrdiff_t>(k) * len);
        if (!group_ok(block.data(), block.size()))
            return fail(st_receive_error);
        // Each good block is acknowledged by echoing its last byte.
        if (!port.write_byte(block.back()))
            return fail(st_receive_error);
    }
    port.close();
    set_state(st_done);
    return true;
}

// There is no connect request: cmd_curvals must be answered with 0xE8, then the engine's request
// byte follows. Each byte read is echoed back. If the first byte is 40, bytes 0..39 are read and
// 40..99 stay zero. If the first byte is 0, only that byte is read.
bool run_download_curvals(const tcom_pribor_envir &engine, std::vector<uint8_t> &image)
{
    serial_port port;
    if (!begin_exchange(port))
        return false;
    uint8_t r = 0;
    if (!port.write_byte(cmd_curvals) || !port.read_byte(r))
        return fail(st_no_answer);
    if (r != ans_curvals)
        return fail(st_connect_error);
    set_state(st_setting_speed);
    if (!port.write_byte(engine.curvals_request))
        return fail(st_speed_error);

    image.assign(curvals_buffer, 0);
    set_state(st_downloading);
    int32_t length = curvals_buffer;
    for (int32_t i = 0; i < length; ++i) {
        status().progress.store(percent(i, length));
        if (take_break()) {
            set_state(st_breaking);
            break_pause();
            return fail(st_idle);
        }
        uint8_t b = 0;
        if (!port.read_byte(b))
            return fail(st_receive_error);
        image[static_cast<std::size_t>(i)] = b;
        if (!port.write_byte(b))
            return fail(st_receive_error);
        if (i == 0)
            length = std::min<int32_t>(b, curvals_buffer);  // the answer's own length
    }
    port.close();
    set_state(st_done);
    return true;
}

// No connect request is sent. The state goes to 11 after the answer, and to 13 only for families
// whose erase facts ask for it.
bool erase_by_request(const tcom_pribor_envir &engine)
{
    const erase_facts &e = engine.erase;
    serial_port port;
    if (!begin_exchange(port))
        return false;
    uint8_t r = 0;
    if (!port.write_byte(e.request) || !port.read_byte(r))
        return fail(st_no_answer);
    if (r != e.answer)
        return fail(st_connect_error);
    set_state(st_erase_request);
    if (!port.write_byte(e.go))
        return fail(st_no_answer);
    if (e.erasing_state)
        set_state(st_erasing);
    return erase_progress(port, e.done);
}

// The connect's write failure gives 2 here, while a failed write of the request or go byte gives
// 12.
bool erase_after_connect(const tcom_pribor_envir &engine)
{
    const erase_facts &e = engine.erase;
    serial_port port;
    if (!begin_exchange(port))
        return false;
    if (!connect(port, st_no_answer))
        return false;
    uint8_t r = 0;
    set_state(st_erase_request);
    if (!port.write_byte(e.request))
        return fail(st_erase_error);
    if (!port.read_byte(r))
        return fail(st_no_answer);
    if (r != e.answer)
        return fail(st_connect_error);
    set_state(st_erase_request);
    if (!port.write_byte(e.go))
        return fail(st_erase_error);
    if (e.erasing_state)
        set_state(st_erasing);
    return erase_progress(port, e.done);
}

}  // namespace t5
