// The meter's side of the byte dialogue: it waits for a command byte, runs
// the exchange that byte starts, and comes back to wait for the next one.
// A byte that does not fit the exchange ends it; when that byte is itself a
// command (the host has started over) it starts the next exchange.
#pragma once

#include <array>
#include <functional>
#include <optional>

#include "event_log.h"
#include "faults.h"
#include "meter_image.h"
#include "line_port.h"

namespace tsim {

struct dialogue_settings {
    int address = 0;        // network address 0..31
    bool no_memory = false; // answers the connect request with 29 hex
    int curvals_length = 26;
    int erase_ms = 40;      // how long an erase takes
    int advance = 0;        // records every archive gains before each download
};

class meter_dialogue {
public:
    meter_dialogue(line_port &line, meter_image &img, const fault_set &faults, event_log &log,
                   const dialogue_settings &settings, void (*vanish)());

    // A device that is a meter and more (the portable storage) sees each
    // command byte first: the handler returns true when it was its own.
    void set_other_commands(std::function<bool(uint8_t)> handler) { other_ = std::move(handler); }

    // Serves the host until the process is stopped.
    [[noreturn]] void serve();

    // How long the meter waits for the host's next byte inside an exchange
    // before it gives the exchange up.
    static constexpr int give_up_ms = 5000;
    // How long a byte that may be a speed command or a new request waits
    // for the transfer start that would make it a speed command.
    static constexpr int speed_or_command_ms = 500;

private:
    bool is_command(uint8_t b) const;
    void command(uint8_t b);
    void silent_command(uint8_t b);
    // Next byte of the exchange; false when the exchange is over (the host
    // fell silent or opened the port afresh where it should not).
    bool next(uint8_t &b, bool reopen_allowed = false);
    bool next_within(uint8_t &b, int ms);  // reopenings are passed over
    void unexpected(uint8_t b);

    void address(uint8_t b);
    void connect();
    void type_query();
    void transfer();
    void current_values();
    void erase_request();
    void serv_erase();
    void erase_progress();
    void descriptor_write();

    line_port &line_;
    meter_image &img_;
    const fault_set &faults_;
    event_log &log_;
    dialogue_settings settings_;
    void (*vanish_)();
    std::optional<uint8_t> carry_;
    std::function<bool(uint8_t)> other_;
};

}  // namespace tsim
