// Commutators: line switches with eight output channels, cascaded into a
// tree between the PC and the meters. All talk to them runs at 2400 bit/s,
// one byte written and (mostly) one byte read back.
//
// The byte dialogues:
//   discovery (address A)   A0 -> 5F, A0 -> 55, A -> ~A   an unaddressed
//                           commutator takes address A
//   switch (address A, C)   99 99 99 A C, nothing read    commutator A joins
//                           the line to its channel C
//   hop (channel C)         A0+C -> ~(A0+C), AA -> 55, C*16+0A -> ~(C*16+0A)
//                           the next commutator of the line joins it to C
//   meter test              12 -> C6 or 29 (the meter's connect request)
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "com/serial_port.h"

namespace t5 {

// A commutator's relays and the line behind them need a moment after a hop
// before the next byte can pass: 50 ms covers relay bounce (a few ms) and
// the turn-around of the line drivers with a wide margin.
inline constexpr int hop_settle_ms = 50;
// Pause before every discovery, so that the commutator switched last is
// ready to pass the bytes on.
inline constexpr int discovery_pause_ms = 200;

// Scan timeout: longest gap between two bytes of an answer, seconds.
inline constexpr float default_scan_timeout = 0.4f;
float scan_timeout();
// Takes 0.1 <= seconds <= 0.9; anything else is ignored.
void set_scan_timeout(float seconds);

// The exchanges, over an open port.
bool discovery_exchange(serial_port &port, uint8_t address);
void switch_command(serial_port &port, uint8_t address, uint8_t channel);
bool hop_exchange(serial_port &port, uint8_t channel);
// True when a meter answers the connect request (with or without archive
// memory).
bool meter_answers(serial_port &port);

// What the scan needs of the line; the serial line below, a model in tests.
class commut_line {
public:
    virtual ~commut_line() = default;
    virtual bool discover(uint8_t address) = 0;
    virtual void switch_channel(uint8_t address, uint8_t channel) = 0;
    virtual bool meter_answers() = 0;
};

class serial_commut_line final : public commut_line {
public:
    explicit serial_commut_line(serial_port &port) : port_(port) {}
    bool discover(uint8_t address) override;  // pauses first
    void switch_channel(uint8_t address, uint8_t channel) override;
    bool meter_answers() override;

private:
    serial_port &port_;
};

// The paths at which the last scan found meters. Entries 0..200; the 201st
// and later finds all land in entry 200.
inline constexpr int scan_limit = 200;
class scan_table {
public:
    void clear();
    void store(std::string_view path);
    int32_t count() const;
    std::string entry(int64_t index) const;  // "" outside 0..200

private:
    mutable std::mutex mutex_;
    std::array<std::string, scan_limit + 1> paths_;
    int32_t count_ = 0;
};
scan_table &the_scan_table();

// Commutator addresses are one byte: at most 256 commutators get one.
inline constexpr int address_count = 256;
// Longest device path, in characters.
inline constexpr std::size_t max_path_chars = 255;

// Walks the tree from the PC's line: every commutator found gets the next
// address and has its eight channels scanned in turn, while stop is clear;
// every node where a meter answers is stored. The walk never goes deeper
// than a device path can be written, and stops looking for commutators once
// every address is given, so a faulty device that answers every discovery
// cannot make it endless.
void scan_tree(commut_line &line, scan_table &table, const std::atomic<bool> &stop);

// Starts the scan job unless a job runs; false when refused. The job
// selects the port at 2400 bit/s, opens it with the scan timeout, walks the
// tree and closes the port before the job guard is set again; it leaves the
// exchange state and the job result alone.
bool start_scan(uint8_t port_index);

// The commutation path and the switching along it.
void set_commutation(std::string path);
std::string commutation();
// Switches the line hop by hop along the commutation path. A malformed path
// is shown to the user (library messages 113 to 115) and fails; a hop that
// is not answered fails silently. Refused (false) while a job runs.
bool commutate();

}  // namespace t5
