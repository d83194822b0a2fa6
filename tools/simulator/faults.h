// Faults the simulated meter commits on request (--fault NAME[:ARG]).
#pragma once

#include <optional>
#include <string>

namespace tsim {

struct fault_set {
    bool no_answer = false;         // never answers anything
    bool connect41 = false;         // answers the connect request with 29 hex
    bool wrong_answer = false;      // answers 5A hex to every first request
    bool serv_erase_wrong = false;  // answers a wrong byte to 65 hex
    bool exit_after_connect = false;  // answers the connect request, then vanishes
    // The portable storage device:
    bool storage_head_sum = false;     // header checksum off by one
    bool storage_entry_sum = false;    // directory entry checksum off by one
    bool storage_entry_index = false;  // directory entry names the next file
    bool storage_entry_time = false;   // directory entry time 24:60
    std::optional<int> bad_marker;      // block K: wrong marker, right sum
    std::optional<int> bad_sum;         // block K sums to 254
    std::optional<int> silent_from;     // blocks from K on are not sent
    std::optional<int> erase_stall;     // K progress bytes, then nothing
    std::optional<int> descr_wrong;     // wrong answer to descriptor byte I
    std::optional<int> exit_at;         // the process ends while sending block K
    std::optional<int> curvals_silent;  // the answer stops after K bytes

    // Adds one fault given as NAME or NAME:ARG; false with a reason when the
    // text names no fault or its argument is missing or not a number.
    bool add(const std::string &text, std::string &error);
};

}  // namespace tsim
