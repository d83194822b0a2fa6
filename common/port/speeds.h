// The bit rates of the meters' serial line, by speed index, with the divisor
// (115200 / rate) by which the library interface names each. The library,
// the window program and the command-line tool all take them from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace t5 {

struct line_speed {
    int32_t rate;      // bit/s
    uint16_t divisor;  // 115200 / rate
};

inline constexpr std::array<line_speed, 9> line_speeds = {{
    {600, 192}, {1200, 96}, {2400, 48}, {4800, 24}, {9600, 12}, {19200, 6}, {38400, 3}, {57600, 2}, {115200, 1},
}};

// The same columns on their own, by speed index.
inline constexpr std::array<int32_t, line_speeds.size()> speed_rates = [] {
    std::array<int32_t, line_speeds.size()> r {};
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = line_speeds[i].rate;
    return r;
}();
inline constexpr std::array<uint16_t, line_speeds.size()> speed_divisors = [] {
    std::array<uint16_t, line_speeds.size()> d {};
    for (std::size_t i = 0; i < d.size(); ++i)
        d[i] = line_speeds[i].divisor;
    return d;
}();

static_assert([] {
    for (const line_speed &s : line_speeds)
        if (s.rate * s.divisor != 115200)
            return false;
    return true;
}());

}  // namespace t5
