// The simulator's end of the serial line: a pseudo-terminal whose other side
// the host opens as its serial port. With pacing on, every byte takes the
// time ten bits take at the current bit rate, in both directions, on one
// running line-time cursor.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "line_port.h"

namespace tsim {

int64_t monotonic_ns();
void sleep_until_ns(int64_t deadline);

class pty_line final : public line_port {
public:
    pty_line() = default;
    ~pty_line();
    pty_line(const pty_line &) = delete;
    pty_line &operator=(const pty_line &) = delete;

    // Creates the pseudo-terminal, puts its port side in raw mode and keeps
    // that side open, so the host may close and reopen it at will.
    bool open(std::string &error);
    const std::string &device() const { return device_; }

    void set_pacing(bool on) { pace_ = on; }
    bool pacing() const { return pace_; }
    void set_rate(int bit_rate) override;
    // The bit rate the host last set on its port, 0 when unknown.
    int port_rate() const override;
    void stop_host_output() override;
    void wait_answer_read() override;

    // Next thing from the host within timeout_ms (negative: no limit): a
    // byte, or the news that the host opened the port afresh (it flushes its
    // queues then). When pacing, the byte's ten bits hold the line: nothing
    // is sent back before they are through.
    event receive(uint8_t &b, int timeout_ms) override;

    // Sends bytes; paced, each leaves when its ten bits are through,
    // otherwise all go in as few writes as possible.
    // Safe to call from several threads: sends go out one after another.
    void send(const uint8_t *p, std::size_t n) override;
    using line_port::send;

private:
    struct item {
        bool reopen;
        uint8_t value;
        int64_t arrival;
    };
    bool fill(int timeout_ms);
    void write_all(const uint8_t *p, std::size_t n);
    int64_t byte_ns() const { return 10'000'000'000LL / rate_; }

    int master_ = -1;
    int port_side_ = -1;
    std::string device_;
    bool pace_ = false;
    int rate_ = 2400;
    int64_t cursor_ = 0;        // the line is busy until this time
    int64_t wake_latency_ = 0;  // how late timed sleeps wake, on average
    std::deque<item> pending_;
    // Guards the line-time cursor, the rate and the latency estimate: the
    // devices of a tree answer from threads of their own.
    std::mutex mutex_;
};

}  // namespace tsim
