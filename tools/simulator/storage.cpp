/*
 * Plays the portable storage device: a list of stored files, each a meter image with directory
 * data, served over the line. The constructor hands command bytes the meter dialogue does not take
 * to command, which answers the header, directory-entry and clear requests. Other traffic stays
 * with the dialogue. header also follows the host's speed change, and entry switches current_ to
 * the chosen file. Waits give up after meter_dialogue::give_up_ms.
 */
#include "storage.h"

#include <string>

namespace tsim {
namespace {

// Each request byte pairs with the answer byte sent back; clearing takes three request/answer
// pairs in sequence.
constexpr uint8_t cmd_head = 0x13, ans_head = 0xC7;
constexpr uint8_t cmd_entry = 0x14, ans_entry = 0xC8;
constexpr uint8_t cmd_clear = 0x15, ans_clear = 0xC9;
constexpr uint8_t clear_2 = 0x51, ans_clear_2 = 0x9C;
constexpr uint8_t clear_3 = 0x97, ans_clear_3 = 0x79;
constexpr uint8_t cmd_transfer = 0x71;

// Packed decimal for 0..99: 37 becomes 0x37.
uint8_t bcd(int v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); }

uint8_t sum_of(const uint8_t *p, int from, int to)  // [from, to]
{
    // Both ends are included, and the sum is kept modulo 256.
    unsigned s = 0;
    for (int i = from; i <= to; ++i)
        s += p[i];
    return static_cast<uint8_t>(s);
}

// Low byte first.
void put24(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}

}  // namespace

// Whole 256-byte pages, rounded up: 257 bytes take 2.
int pages_of(const meter_image &img) { return (img.fam().image_size() + 255) / 256; }

std::array<uint8_t, storage_head_size> storage_header(const std::vector<stored_file> &files)
{
    std::array<uint8_t, storage_head_size> h {};
    // used counts the pages of all files and is stored as 16 bits at 3-4.
    int used = 0;
    for (const stored_file &f : files)
        used += pages_of(f.image);
    h[0] = storage_size_code;
    h[1] = 0x01;
    h[2] = static_cast<uint8_t>(files.size());
    h[3] = static_cast<uint8_t>(used);
    h[4] = static_cast<uint8_t>(used >> 8);
    // The check covers bytes 1-6 only, so the size code at 0 and the echo byte at 15 fall outside
    // it.
    h[7] = check_for(sum_of(h.data(), 1, 6));
    h[15] = storage_echo_byte;
    return h;
}

std::array<uint8_t, storage_entry_size> storage_entry(const stored_file &file, uint8_t index)
{
    std::array<uint8_t, storage_entry_size> e {};
    e[0] = index;
    e[1] = file.image.fam().marker;
    // 24-bit little-endian numbers at 5-7 and 8-10.
    put24(&e[5], file.first_number);
    put24(&e[8], file.device_number);
    e[11] = bcd(file.minute);
    e[12] = bcd(file.hour);
    e[13] = bcd(file.day);
    e[14] = bcd(file.month);
    // Byte 0, the index, is outside the check, so the storage-entry-index fault can change it
    // without breaking the sum.
    e[16] = check_for(sum_of(e.data(), 1, 15));
    return e;
}

stored_file file_from_image(meter_image img, int index)
{
    // The directory data comes from the index alone: index 3 gives 10004, 4, and then 11, 21, 4
    // and 4 for the last four fields.
    return stored_file {std::move(img), static_cast<uint32_t>(10001 + index), static_cast<uint32_t>(index + 1),
                        (8 + index) % 24, (index * 7) % 60, 1 + index % 28, 1 + index % 12};
}

std::vector<stored_file> generated_files(int count, uint64_t seed)
{
    std::vector<stored_file> files;
    for (int i = 0; i < count; ++i)
        files.push_back(file_from_image(generate_image(statd2_family, {seed + static_cast<uint64_t>(i), -1}), i));
    return files;
}

// current_ starts as the first file's image, or as an empty statd2 image when there are no files.
storage_device::storage_device(line_port &line, std::vector<stored_file> files, const fault_set &faults,
                               event_log &log, const dialogue_settings &settings, void (*vanish)())
    : line_(line),
      files_(std::move(files)),
      faults_(faults),
      log_(log),
      current_(files_.empty() ? meter_image(statd2_family) : files_.front().image),
      dialogue_(line, current_, faults, log, settings, vanish)
{
    dialogue_.set_other_commands([this](uint8_t b) { return command(b); });
}

// Returns false for any byte it does not take, leaving that byte to the dialogue.
bool storage_device::command(uint8_t b)
{
    switch (b) {
    case cmd_head: header(); return true;
    case cmd_entry: entry(); return true;
    case cmd_clear: clear(); return true;
    default: return false;
    }
}

// Reopenings are skipped; the result is false only on a timeout.
bool storage_device::next(uint8_t &b)
{
    for (;;) {
        switch (line_.receive(b, meter_dialogue::give_up_ms)) {
        case line_port::event::byte: return true;
        case line_port::event::timeout: return false;
        case line_port::event::reopened: break;
        }
    }
}

void storage_device::header()
{
    log_.line("storage-head");
    line_.send(ans_head);
    // The speed command, then the host reopens its port at that speed. The
    // reopening can swallow the command on a pseudo-terminal; then the
    // speed the host opened at tells it.
    uint8_t b = 0;
    // reopened notes whether the port was reopened before the first byte came.
    bool reopened = false;
    for (;;) {
        const line_port::event ev = line_.receive(b, meter_dialogue::give_up_ms);
        if (ev == line_port::event::timeout)
            return;
        if (ev == line_port::event::byte)
            break;
        reopened = true;
    }
    // A transfer byte right after a reopening means the speed command was lost, so the rate is
    // taken from the port. It is left unchanged when the port rate is unknown (0). A transfer byte
    // without a reopening goes to the else branch as if it were a speed command.
    if (b == cmd_transfer && reopened) {
        log_.line("speed-lost");
        if (const int rate = line_.port_rate())
            line_.set_rate(rate);
    } else {
        const int rate = rate_of_speed_command(statd2_family, b);
        // 0 means b is not a speed command.
        if (rate == 0) {
            log_.line("unexpected", b);
            return;
        }
        log_.line("speed", b);
        line_.set_rate(rate);
        if (!next(b))
            return;
        if (b != cmd_transfer) {
            log_.line("unexpected", b);
            return;
        }
    }
    std::array<uint8_t, storage_head_size> h = storage_header(files_);
    // The fault is applied after the check is computed, so the sum is off by exactly one.
    if (faults_.storage_head_sum)
        ++h[7];
    line_.send(h.data(), h.size());
    // The host is to echo byte 15; a different byte is only logged.
    if (next(b) && b != h[15])
        log_.line("unexpected", b);
}

void storage_device::entry()
{
    line_.send(ans_entry);
    uint8_t index = 0;
    if (!next(index))
        return;
    log_.line("storage-entry", index);
    if (index >= files_.size())
        return;  // no such file: nothing follows
    const stored_file &file = files_[index];
    // The chosen file becomes the current image before its entry is sent.
    current_ = file.image;
    std::array<uint8_t, storage_entry_size> e = storage_entry(file, index);
    // The time bytes are replaced and the check redone, so only the time is wrong. The sum and
    // index faults come after this and spoil the entry further.
    if (faults_.storage_entry_time) {
        e[11] = 0x60;
        e[12] = 0x24;
        e[16] = check_for(sum_of(e.data(), 1, 15));
    }
    if (faults_.storage_entry_sum)
        ++e[16];
    if (faults_.storage_entry_index)
        ++e[0];
    // Bytes go one at a time, each waiting for its echo; a timeout or a wrong echo stops the entry
    // there.
    for (uint8_t x : e) {
        line_.send(x);
        uint8_t echo = 0;
        if (!next(echo))
            return;
        if (echo != x) {
            log_.line("unexpected", echo);
            return;
        }
    }
}

void storage_device::clear()
{
    log_.line("storage-clear-request");
    line_.send(ans_clear);
    uint8_t b = 0;
    if (!next(b))
        return;
    // Any wrong byte in the handshake aborts the clear before anything is erased.
    if (b != clear_2) {
        log_.line("unexpected", b);
        return;
    }
    line_.send(ans_clear_2);
    if (!next(b))
        return;
    if (b != clear_3) {
        log_.line("unexpected", b);
        return;
    }
    // Files are dropped only after the third request byte, and current_ becomes an empty statd2
    // image, as in the constructor with no files.
    files_.clear();
    current_ = meter_image(statd2_family);
    log_.line("storage-clear");
    line_.send(ans_clear_3);
}

}  // namespace tsim
