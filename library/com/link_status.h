// The status items shared between the caller's thread and the job thread:
// single values, each written by one side and read by the other.
#pragma once

#include <atomic>
#include <cstdint>

namespace t5 {

struct link_status {
    std::atomic<bool> job_guard {true};
    std::atomic<bool> job_result {true};
    std::atomic<uint8_t> progress {0};
    std::atomic<uint8_t> state {0};
    std::atomic<bool> break_request {false};
    std::atomic<uint8_t> current_handle {0};
    std::atomic<bool> network_mode {false};
    std::atomic<uint8_t> network_address {0};
};

// The library's one set of status items, made on first use.
link_status &status();

}  // namespace t5
