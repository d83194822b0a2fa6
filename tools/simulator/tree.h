// A tree of commutators between the PC and its devices. A commutator is a
// line switch with eight output channels; it joins the line to one of them
// and from then on passes the bytes on and the answers back, while it keeps
// listening for what is meant for itself:
//
//   discovery (address A)  A0 -> 5F, A0 -> 55, A -> ~A
//   switch (address A, C)  99 99 99 A C, no answer
//   hop (channel C)        A0+C -> ~(A0+C), AA -> 55, C*16+0A -> its complement
//
// How the commutators behave (the host's scan and switching rely on it):
// - A commutator starts without an address and with no channel joined.
// - The commutators that hear the line are those from the PC outwards along
//   the joined channels, up to the first one that has no channel joined.
// - An exchange that opens with A0..A7 after a pause of the line (150 ms or
//   more) or after the host opened its port is caught by the commutators
//   that hear it: they answer its first two bytes together (the same bytes,
//   so the answers coincide) and do not pass it on. Without the pause such
//   bytes are data (a check byte echoed during a download, say) and pass.
// - Discovery: the nearest hearing commutator that has no address, or one
//   not below A, takes address A, drops its channel and answers. A scan
//   numbers the commutators in the order it meets them, so a second scan of
//   the same tree meets each commutator again at or below its old address
//   and gets its answer; nearer commutators, numbered lower in this scan,
//   keep passing the line on.
// - Switch: the hearing commutator with address A joins channel C.
// - Hop: the nearest hearing commutator not yet switched by a hop joins the
//   line to C and counts as switched until the line carries anything other
//   than hop exchanges, or falls silent for a second. So a switching along
//   a path runs hop by hop from the PC outwards, and the next switching
//   starts again at the PC.
// - Faults: a silent commutator never answers nor joins; one with a wrong
//   hop answer answers the last hop byte with the wrong byte and stays put.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "line_port.h"
#include "pty_line.h"
#include "event_log.h"

namespace tsim {

struct tree_node {
    enum class kind { commutator, meter, storage } what = kind::meter;
    std::string path;  // device path from the PC: "", "5", "5\0"

    // commutator
    enum class fault { none, silent, wrong_hop } fault = fault::none;
    std::array<std::unique_ptr<tree_node>, 8> channels;
    std::optional<uint8_t> address;
    std::optional<int> joined;
    bool hop_switched = false;

    // meter
    std::optional<uint64_t> seed;  // m:N; otherwise the meter of the options

    // meter or storage: its line
    line_port *line = nullptr;
};

// Reads a tree given as
//   node  := "c" [":silent" | ":wrong-hop"] "[" [slot {"," slot}] "]"
//          | "m" [":" seed] | "s"
//   slot  := channel digit 0..7 "=" node
// e.g. c[2=m,5=c[0=m]]. False with a reason in error.
std::unique_ptr<tree_node> parse_tree(const std::string &text, std::string &error);

// Calls f for every node, parents first.
template <typename F>
void for_each_node(tree_node &n, F &&f)
{
    f(n);
    for (auto &c : n.channels)
        if (c)
            for_each_node(*c, f);
}

class branch_line;

// Serves the host's line for the whole tree: the commutators' part on the
// calling thread, each device on a thread of its own behind a branch_line.
class line_router {
public:
    line_router(pty_line &pty, tree_node &root, event_log &log);

    // A line for the device at this node (meter or storage).
    std::unique_ptr<line_port> line_for(tree_node &device);

    [[noreturn]] void serve();

    // Silence that lets A0..A7 open a commutator exchange.
    static constexpr int64_t frame_gap_ns = 150'000'000;
    // Silence that ends a switching by hops.
    static constexpr int64_t hop_session_ns = 1'000'000'000;

private:
    friend class branch_line;
    void device_send(const tree_node &device, const uint8_t *p, std::size_t n);
    void device_rate(const tree_node &device, int rate);
    bool connected(const tree_node &device) const;  // state_mutex_ held

    std::vector<tree_node *> hearing() const;  // state_mutex_ held
    tree_node *line_end() const;                // the device the line reaches
    void reply(uint8_t b);
    void note(const tree_node &n, const std::string &what);
    void plain_byte(uint8_t b);
    void exchange_byte(uint8_t b);
    void end_hop_session();

    pty_line &pty_;
    tree_node &root_;
    event_log &log_;
    mutable std::mutex state_mutex_;  // the commutators' state
    std::atomic<int64_t> last_activity_ {0};  // when a byte last went either way

    // router thread only
    bool after_reopen_ = true;
    int exchange_step_ = 0;  // bytes of a commutator exchange taken so far
    uint8_t exchange_first_ = 0;
    bool exchange_is_hop_ = false;
    int switch_step_ = 0;  // 0..2: 99 hex bytes seen; 3: all three; 4: address seen
    uint8_t switch_address_ = 0;
};

}  // namespace tsim
