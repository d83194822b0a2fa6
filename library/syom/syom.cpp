/*
 * Talks to a storage device over the serial port: reading its header with the file count and free
 * memory, reading one directory entry, or clearing it. Each exchange runs as a job on the caller's
 * thread through run_job_here, opens the port at the base speed and sends a command byte whose
 * one-byte answer must match. The shared link status state follows each step and ends in st_done
 * or a failure state. The check and decode functions work only on received bytes and are used by
 * the exchanges after reception.
 */
#include "syom/syom.h"

#include "com/protocol.h"
#include "com/serial_port.h"
#include "image/clock.h"
#include "job/job_runner.h"
#include "sconst/sconst.h"
#include "sconst/shortstring.h"

namespace t5 {
namespace {

inline constexpr uint8_t cmd_head = 0x13;
inline constexpr uint8_t ans_head = 0xC7;
inline constexpr uint8_t cmd_entry = 0x14;
inline constexpr uint8_t ans_entry = 0xC8;
inline constexpr uint8_t cmd_clear[3] = {0x15, 0x51, 0x97};
inline constexpr uint8_t ans_clear[3] = {0xC9, 0x9C, 0x79};
// Header byte 15 is sent back once the header is received.
inline constexpr int head_echo_offset = 15;

// Memory sizes in pages of 256 bytes, by memory size code.
inline constexpr int32_t memory_pages[5] = {4076, 8172, 16364, 2028, 1004};

// The exchanges run as jobs on the caller's thread: the job runner stores
// the result and releases the guard after the port has closed.
constexpr job_traits storage_job {.resets_state = false, .resets_progress = false, .stores_result = true};

void set_state(uint8_t s) { status().state.store(s); }

// Sets the state and yields false, so a job body can return it directly.
bool fail(uint8_t state)
{
    set_state(state);
    return false;
}

bool done()
{
    set_state(st_done);
    return true;
}

// Three bytes, low byte first.
uint32_t le24(const uint8_t *p) { return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16); }

// Opens the port for an exchange at the base speed.
void open_port(serial_port &port)
{
    port.open(base_rate);
    set_state(st_requesting);
}

// Command byte out, one byte back: 0 good, else the failure state.
uint8_t request(serial_port &port, uint8_t cmd, uint8_t expected)
{
    uint8_t r = 0;
    // A failed write or read gives st_no_answer; a wrong answer byte gives st_connect_error.
    if (!port.write_byte(cmd) || !port.read_byte(r))
        return st_no_answer;
    return r == expected ? 0 : st_connect_error;
}

}  // namespace

int32_t syom_free_memory(uint8_t size_byte, uint32_t used_pages)
{
    const uint8_t code = size_byte & 0x0F;
    if (code >= std::size(memory_pages))
        return 0;
    // Code 3 with 28 used pages gives 2000 pages, 512000 bytes. Signed 64-bit arithmetic keeps
    // used pages above the total from wrapping; they give 0.
    const int64_t free_pages = int64_t {memory_pages[code]} - used_pages;
    return free_pages > 0 ? static_cast<int32_t>(free_pages * 256) : 0;
}

// Only bytes 1..7 are checked; byte 0 is outside the group.
bool syom_head_ok(const uint8_t (&head)[syom_head_size]) { return group_ok(head + 1, 7); }

bool syom_entry_ok(const uint8_t (&entry)[syom_entry_size], uint8_t index)
{
    // Byte 0 must echo the requested index; bytes 1..16 form the checked group.
    return entry[0] == index && group_ok(entry + 1, 16);
}

void syom_decode_entry(const uint8_t (&e)[syom_entry_size], tsyom_direntry &out)
{
    out.file_index = e[0];
    out.arc_kind = e[1];
    // Kinds other than stat and stat_d2 share the unknown-kind text.
    const uint32_t id = e[1] == syom_kind_stat ? msg_stat_archive : e[1] == syom_kind_statd2 ? msg_statd2_archive : msg_unknown;
    to_shortstring(&out.type_name, message_text(id));
    // Bytes 5..7 hold the first number, 8..10 the device number, 11..14 the clock.
    out.first_number = static_cast<int32_t>(le24(e + 5));
    out.device_number = static_cast<int32_t>(le24(e + 8));
    const clock_fields c = decode_clock(e[11], e[12], e[13], e[14]);
    out.time_of_day = c.time_of_day;
    out.day = c.day;
    out.month = c.month;
}

bool syom_gethead(uint8_t &files, int32_t &free_bytes)
{
    files = 0;
    free_bytes = 0;
    return run_job_here(storage_job, [&] {
        const port_settings s = current_port_settings();
        serial_port port;
        open_port(port);
        if (const uint8_t failed = request(port, cmd_head, ans_head))
            return fail(failed);
        set_state(st_setting_speed);
        // A speed index outside 0..8 falls back to row 2.
        const int32_t row = (s.speed_index >= 0 && s.speed_index < 9) ? s.speed_index : 2;
        if (!port.write_byte(statd2_engine().speed_commands[static_cast<std::size_t>(row)]))
            return fail(st_speed_error);
        port.close();
        // The port is reopened at the chosen speed only after the speed command was sent at the
        // base speed.
        port.open(speed_rates[row]);
        port.write_byte(cmd_transfer);  // a lost byte shows as a missing header
        uint8_t head[syom_head_size] = {};
        // The echo byte is sent before the check, so a header failing its check is still
        // acknowledged before the receive error.
        if (!port.read_block(head, syom_head_size) || !port.write_byte(head[head_echo_offset]) || !syom_head_ok(head))
            return fail(st_receive_error);
        port.close();
        files = head[2];
        // Byte 0 gives the size code, bytes 3..4 the used pages, low byte first.
        free_bytes = syom_free_memory(head[0], head[3] | (head[4] << 8));
        return done();
    });
}

bool syom_getdirentry(uint8_t index, tsyom_direntry &entry)
{
    return run_job_here(storage_job, [&] {
        serial_port port;
        open_port(port);
        if (const uint8_t failed = request(port, cmd_entry, ans_entry))
            return fail(failed);
        set_state(st_setting_speed);
        // A failure to send the index is reported as st_speed_error.
        if (!port.write_byte(index))
            return fail(st_speed_error);
        uint8_t e[syom_entry_size] = {};
        // Each byte is echoed back before the next one is read; any failure stops the entry.
        for (uint8_t &b : e)
            if (!port.read_byte(b) || !port.write_byte(b))
                return fail(st_receive_error);
        if (!syom_entry_ok(e, index))
            return fail(st_receive_error);
        port.close();
        syom_decode_entry(e, entry);
        return done();
    });
}

bool syom_format()
{
    return run_job_here(storage_job, [] {
        serial_port port;
        open_port(port);
        // Three command and answer pairs in order; the first mismatch stops the clearing with its
        // failure state.
        for (int step = 0; step < 3; ++step)
            if (const uint8_t failed = request(port, cmd_clear[step], ans_clear[step]))
                return fail(failed);
        port.close();
        return done();
    });
}

}  // namespace t5
