// One line per thing the host did, appended and flushed at once, so that a
// test can read what the host sent while the simulator runs on.
#pragma once

#include <cstdint>
#include <string>

namespace tsim {

class event_log {
public:
    event_log() = default;
    ~event_log();
    event_log(const event_log &) = delete;
    event_log &operator=(const event_log &) = delete;

    bool open(const std::string &path, std::string &error);
    void line(const std::string &text);
    void line(const char *what, uint8_t value);  // "what hh"

private:
    int fd_ = -1;
};

std::string hex_byte(uint8_t b);

}  // namespace tsim
