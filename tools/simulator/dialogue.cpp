#include "dialogue.h"

#include <algorithm>
#include <string>

#include <unistd.h>

#include "advance.h"
#include "meter_model.h"
#include "pty_line.h"

namespace tsim {
namespace {

constexpr uint8_t cmd_connect = 0x12;
constexpr uint8_t ans_memory = 0xC6;
constexpr uint8_t ans_no_memory = 0x29;
constexpr uint8_t cmd_type = 0x00;
constexpr uint8_t cmd_transfer = 0x71;
constexpr uint8_t cmd_curvals = 0x11;
constexpr uint8_t ans_curvals = 0xE8;
constexpr uint8_t cmd_erase = 0x46;
constexpr uint8_t cmd_erase_go = 0x64;
constexpr uint8_t ans_erase = 0xAA;
constexpr uint8_t cmd_serv_erase = 0x65;
constexpr uint8_t cmd_serv_erase_go = 0x56;
constexpr uint8_t cmd_descr = 0x28;
constexpr uint8_t ans_descr = 0xAA;
constexpr uint8_t wrong = 0x5A;
constexpr uint8_t address_first = 19, address_last = 50;

uint8_t swap_nibbles(uint8_t b) { return static_cast<uint8_t>((b << 4) | (b >> 4)); }

}  // namespace

meter_dialogue::meter_dialogue(line_port &line, meter_image &img, const fault_set &faults, event_log &log,
                               const dialogue_settings &settings, void (*vanish)())
    : line_(line), img_(img), faults_(faults), log_(log), settings_(settings), vanish_(vanish)
{
}

void meter_dialogue::serve()
{
    for (;;) {
        line_.set_rate(base_rate);
        uint8_t b = 0;
        if (carry_) {
            b = *carry_;
            carry_.reset();
        } else if (line_.receive(b, -1) != line_port::event::byte) {
            continue;  // the host opening the port between exchanges
        }
        if (faults_.no_answer)
            silent_command(b);
        else
            command(b);
    }
}

bool meter_dialogue::is_command(uint8_t b) const
{
    if (b == cmd_connect || b == cmd_curvals || b == cmd_descr)
        return true;
    if (b == cmd_erase && img_.fam().erase == erase_kind::request_go)
        return true;
    return b >= address_first && b <= address_last;
}

void meter_dialogue::command(uint8_t b)
{
    // 28 hex is both the configuration write and the handshake byte of
    // address 21; a meter with that address takes it as its handshake.
    const bool own_address = b == settings_.address + address_first;
    if (other_ && other_(b))
        return;  // the device's own exchange (its bytes may be address bytes too)
    if (b == cmd_connect)
        connect();
    else if (b == cmd_curvals)
        current_values();
    else if (b == cmd_erase && img_.fam().erase == erase_kind::request_go)
        erase_request();
    else if (b == cmd_descr && !own_address)
        descriptor_write();
    else if (b >= address_first && b <= address_last)
        address(b);
    else
        log_.line("unexpected", b);
}

// A meter that never answers still hears what the host sends.
void meter_dialogue::silent_command(uint8_t b)
{
    if (b == cmd_connect)
        log_.line("connect");
    else if (b == cmd_erase && img_.fam().erase == erase_kind::request_go)
        log_.line("erase-request", b);
    else if (b >= address_first && b <= address_last && b != cmd_descr)
        log_.line("address", b);
    else if (b != cmd_curvals && b != cmd_descr)
        log_.line("unexpected", b);
}

bool meter_dialogue::next(uint8_t &b, bool reopen_allowed)
{
    for (;;) {
        switch (line_.receive(b, give_up_ms)) {
        case line_port::event::byte: return true;
        case line_port::event::timeout: return false;
        case line_port::event::reopened:
            if (!reopen_allowed)
                return false;
            break;
        }
    }
}

bool meter_dialogue::next_within(uint8_t &b, int ms)
{
    for (;;) {
        switch (line_.receive(b, ms)) {
        case line_port::event::byte: return true;
        case line_port::event::timeout: return false;
        case line_port::event::reopened: break;
        }
    }
}

void meter_dialogue::unexpected(uint8_t b)
{
    log_.line("unexpected", b);
    if (is_command(b))
        carry_ = b;
}

void meter_dialogue::address(uint8_t b)
{
    log_.line("address", b);
    if (b == settings_.address + address_first)
        line_.send(swap_nibbles(b));
    // a handshake for another meter on the line: keep quiet
}

void meter_dialogue::connect()
{
    log_.line("connect");
    if (faults_.wrong_answer) {
        line_.send(wrong);
        return;
    }
    const bool memory = !settings_.no_memory && !faults_.connect41;
    if (faults_.exit_after_connect) {
        // The host's next write (the speed command) must fail however
        // quickly it comes: its output is held before the answer goes out,
        // and the device is gone once the answer has been read.
        line_.stop_host_output();
        line_.send(ans_memory);
        line_.wait_answer_read();
        vanish_();
    }
    line_.send(memory ? ans_memory : ans_no_memory);

    uint8_t b = 0;
    bool reopened = false;
    for (;;) {
        const line_port::event ev = line_.receive(b, give_up_ms);
        if (ev == line_port::event::timeout)
            return;
        if (ev == line_port::event::byte)
            break;
        reopened = true;
    }
    if (b == cmd_type) {
        type_query();
        return;
    }
    if (!memory) {
        // without archive memory there is nothing to transfer or erase
        unexpected(b);
        return;
    }
    if (b == cmd_transfer && reopened) {
        // On a pseudo-terminal a flush when the host reopens the port can
        // swallow the speed command it wrote just before closing; the speed
        // it reopened at says which one it was.
        log_.line("speed-lost");
        if (const int rate = line_.port_rate())
            line_.set_rate(rate);
        log_.line("transfer");
        transfer();
        return;
    }
    if (b == cmd_serv_erase && img_.fam().erase == erase_kind::after_connect) {
        serv_erase();
        return;
    }
    const int rate = rate_of_speed_command(img_.fam(), b);
    if (rate == 0) {
        unexpected(b);
        return;
    }
    // The host reopens its port at the new speed before it sends the start.
    line_.set_rate(rate);
    if (reopened && is_command(b)) {
        // 11 and 12 hex are speed commands and also the first bytes of the
        // current-values and connect requests. After the host has reopened
        // the port, the byte is a speed command only when the transfer
        // start follows; a host that starts a new exchange waits for an
        // answer instead.
        uint8_t start = 0;
        if (!next_within(start, speed_or_command_ms) || start != cmd_transfer) {
            carry_ = b;
            return;
        }
        log_.line("speed", b);
        log_.line("transfer");
        transfer();
        return;
    }
    log_.line("speed", b);
    if (!next(b, true))
        return;
    if (b != cmd_transfer) {
        unexpected(b);
        return;
    }
    log_.line("transfer");
    transfer();
}

void meter_dialogue::type_query()
{
    line_.send(img_.fam().type_byte);
    uint8_t ack = 0;
    if (next(ack))
        log_.line("type", ack);
}

void meter_dialogue::transfer()
{
    if (settings_.advance > 0) {
        advance_archives(img_, settings_.advance);
        log_.line("advance " + std::to_string(settings_.advance));
    }
    const family &f = img_.fam();
    const auto len = static_cast<std::size_t>(f.block_length);
    std::vector<uint8_t> blk(len);
    int echoes = 0;
    for (int k = 0; k < f.block_count; ++k) {
        if (faults_.silent_from && k >= *faults_.silent_from)
            break;
        std::copy(img_.block(k), img_.block(k) + len, blk.begin());
        if (faults_.bad_marker == k) {
            blk[0] = static_cast<uint8_t>(blk[0] + 1);
            blk[len - 1] = static_cast<uint8_t>(blk[len - 1] - 1);  // the sum stays right
        }
        if (faults_.bad_sum == k)
            blk[len - 1] = static_cast<uint8_t>(blk[len - 1] - 1);
        if (faults_.exit_at == k) {
            line_.send(blk.data(), len / 2);
            log_.line("echo-count " + std::to_string(echoes));
            vanish_();
        }
        line_.send(blk.data(), len);
        uint8_t echo = 0;
        if (!next(echo))
            break;
        if (echo != blk[len - 1]) {
            log_.line("echo-count " + std::to_string(echoes));
            unexpected(echo);
            return;
        }
        ++echoes;
    }
    log_.line("echo-count " + std::to_string(echoes));
}

void meter_dialogue::current_values()
{
    if (faults_.wrong_answer) {
        line_.send(wrong);
        return;
    }
    line_.send(ans_curvals);
    uint8_t request = 0;
    if (!next(request))
        return;
    log_.line("curvals", request);
    if (request != img_.fam().curvals_request) {
        unexpected(request);
        return;
    }
    const std::vector<uint8_t> answer = curvals_answer(img_, settings_.curvals_length);
    for (std::size_t i = 0; i < answer.size(); ++i) {
        if (faults_.curvals_silent && static_cast<int>(i) >= *faults_.curvals_silent)
            return;
        line_.send(answer[i]);
        uint8_t echo = 0;
        if (!next(echo))
            return;
        if (echo != answer[i]) {
            unexpected(echo);
            return;
        }
    }
}

void meter_dialogue::erase_request()
{
    log_.line("erase-request", cmd_erase);
    if (faults_.wrong_answer) {
        line_.send(wrong);
        return;
    }
    line_.send(ans_erase);
    uint8_t go = 0;
    if (!next(go))
        return;
    if (go != cmd_erase_go) {
        unexpected(go);
        return;
    }
    log_.line("erase-go", go);
    erase_progress();
}

void meter_dialogue::serv_erase()
{
    log_.line("erase-request", cmd_serv_erase);
    if (faults_.serv_erase_wrong) {
        line_.send(wrong);
        return;
    }
    line_.send(cmd_serv_erase);
    uint8_t go = 0;
    if (!next(go))
        return;
    if (go != cmd_serv_erase_go) {
        unexpected(go);
        return;
    }
    log_.line("erase-go", go);
    erase_progress();
}

// Progress bytes spread over the erase time, rising to the family's last
// one, no two further apart than half a second. The memory is empty before
// the last byte goes out.
void meter_dialogue::erase_progress()
{
    const int done = img_.fam().erase_done;
    const int ms = std::max(settings_.erase_ms, 0);
    const int count = std::clamp(ms / 500, 8, done);
    const int64_t start = monotonic_ns();
    for (int i = 1; i <= count; ++i) {
        if (faults_.erase_stall && i > *faults_.erase_stall)
            return;
        sleep_until_ns(start + int64_t{ms} * 1'000'000 * i / count);
        if (i == count)
            erase_archives(img_);
        line_.send(static_cast<uint8_t>((done * i + count / 2) / count));
    }
}

void meter_dialogue::descriptor_write()
{
    if (faults_.wrong_answer) {
        line_.send(wrong);
        return;
    }
    line_.send(ans_descr);
    std::array<uint8_t, 64> block {};
    for (int i = 0; i < 64; ++i) {
        uint8_t b = 0;
        if (!next(b))
            return;
        block[static_cast<std::size_t>(i)] = b;
        uint8_t answer = static_cast<uint8_t>(b ^ i);
        if (faults_.descr_wrong == i) {
            line_.send(static_cast<uint8_t>(answer ^ 0xFF));
            return;
        }
        if (i == 63) {
            std::string text = "descr ";
            for (uint8_t x : block)
                text += hex_byte(x);
            log_.line(text);
            for (const std::string &l : describe_descriptor_block(block))
                log_.line(l);
        }
        line_.send(answer);
    }
    apply_descriptor_block(img_, block);
}

}  // namespace tsim
