// What a simulated device sees of its serial line: bytes from the host, the
// news that the host opened its port afresh, and a way to answer. The
// pseudo-terminal itself is one such line; a device behind commutators gets
// a line that carries only what the switched channels let through.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsim {

class line_port {
public:
    enum class event { byte, timeout, reopened };

    virtual ~line_port() = default;

    // Next thing from the host within timeout_ms (negative: no limit).
    virtual event receive(uint8_t &b, int timeout_ms) = 0;
    virtual void send(const uint8_t *p, std::size_t n) = 0;
    void send(uint8_t b) { send(&b, 1); }

    // The device's own bit rate (used for pacing).
    virtual void set_rate(int bit_rate) = 0;
    // The bit rate the host last set on its port, 0 when unknown.
    virtual int port_rate() const = 0;

    // Holds back everything the host writes from now on: its writes block
    // and time out, as on a line whose device has gone.
    virtual void stop_host_output() = 0;
    // Waits (up to two seconds) until the host has read all that was sent.
    virtual void wait_answer_read() = 0;
};

}  // namespace tsim
