// Serial port layer: port settings kept for the whole library, and one open
// port per exchange with the meter's line set-up and read/write deadlines.
#pragma once

#include <cstdint>
#include <string>

#include "port/speeds.h"

namespace t5 {

inline constexpr int32_t base_rate = 2400;

// Settings shared by every exchange. Written by the caller's thread, read by
// a job only when it opens the port.
struct port_settings {
    uint8_t port_index = 0;
    int32_t speed_index = 0;
    float response_timeout = 2.0f;
};

port_settings current_port_settings();
void set_port(uint8_t port_index, uint16_t divisor);
void set_response_timeout(float seconds);
void set_port_device(uint8_t port_index, const char *path);
std::string port_device_path(uint8_t port_index);  // "" for an index that names no port
std::string last_port_error();                     // "" when the last opening worked

// Response timeout in whole milliseconds, rounded half to even. The value is
// stored without a range check, so: a negative timeout or one that is not a
// number waits no time (0), and one beyond 2e9 ms waits 2e9 ms.
int32_t timeout_ms(float seconds);

// One opening of the serial port. Opening never reports: a port that cannot
// be opened fails its first write or read, as the exchanges expect.
class serial_port {
public:
    serial_port() = default;
    ~serial_port() { close(); }
    serial_port(const serial_port &) = delete;
    serial_port &operator=(const serial_port &) = delete;

    // Opens the port named by the settings at the given bit rate.
    void open(int32_t bit_rate);
    // The same with another timeout in place of the response timeout (the
    // commutator exchanges use their own).
    void open(int32_t bit_rate, float timeout_seconds);
    void close();
    bool is_open() const { return fd_ >= 0; }

    bool write_byte(uint8_t value);
    bool read_byte(uint8_t &value);
    // Reads exactly count bytes; false on timeout (the buffer keeps what came).
    bool read_block(uint8_t *buffer, int32_t count);

private:
    int fd_ = -1;
    int32_t interval_ms_ = 2000;  // T: longest gap between two bytes of a read
    int32_t write_ms_ = 2000;     // T for the write deadline (T x bytes + T)
};

}  // namespace t5
