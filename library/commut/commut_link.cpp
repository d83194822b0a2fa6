/*
 * Finds and switches a tree of commutators on the serial line. A scan runs as a job on its own
 * thread held by scan_holder and walks the tree depth first. Each commutator that answers
 * discovery takes the next free address, and each of its channels is switched and explored. A node
 * where no commutator answers but a meter does is stored in the scan table under its channel path.
 * commutate parses the stored path and replays the hop exchanges on the caller's thread through
 * run_job_here. The table and the path sit behind mutexes because the caller reads them while a
 * scan runs.
 */
#include "commut/commut_link.h"

#include <chrono>
#include <memory>
#include <thread>

#include "com/protocol.h"
#include "commut/device_path.h"
#include "job/job_runner.h"
#include "sconst/sconst.h"

namespace t5 {
namespace {

inline constexpr uint8_t cmd_discovery = 0xA0;
inline constexpr uint8_t ans_second = 0x55;
inline constexpr uint8_t cmd_hop_second = 0xAA;
inline constexpr uint8_t cmd_switch = 0x99;
inline constexpr uint8_t base_divisor = 48;  // 2400 bit/s

std::atomic<float> g_scan_timeout {default_scan_timeout};

// One byte out, one byte back, which must be `expected`.
bool ask(serial_port &port, uint8_t sent, uint8_t expected)
{
    uint8_t r = 0;
    return port.write_byte(sent) && port.read_byte(r) && r == expected;
}

// For example, 0xA0 becomes 0x5F.
uint8_t complement(uint8_t b) { return static_cast<uint8_t>(~b); }

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The state of one scan. next_address counts across the whole tree, so no two commutators are
// given the same address.
struct walk {
    commut_line &line;
    scan_table &table;
    const std::atomic<bool> &stop;
    int next_address = 0;
};

void scan_node(walk &w, const std::string &path)
{
    // Children of this node would need a path longer than can be written.
    const bool room_below = path.size() + 2 <= max_path_chars;
    // Once every address is used, or the path is too long, a node is only tested for a meter.
    if (room_below && w.next_address < address_count) {
        const uint8_t address = static_cast<uint8_t>(w.next_address);
        if (w.line.discover(address)) {
            ++w.next_address;
            // The stop flag is checked before each channel, so a break ends the walk without
            // switching further channels.
            for (int c = 0; c < commutator_channels && !w.stop.load(); ++c) {
                w.line.switch_channel(address, static_cast<uint8_t>(c));
                scan_node(w, child_path(path, c));
            }
            // A node with a commutator is never stored as a meter.
            return;
        }
    }
    // Either connect answer counts as a meter.
    if (w.line.meter_answers())
        w.table.store(path);
}

// The scan and the switching touch neither the exchange state nor the job
// result.
constexpr job_traits line_job {.resets_state = false, .resets_progress = false, .stores_result = false};

// Clears the old results first, then selects the port at divisor 48 and opens it with the scan
// timeout instead of the response timeout. It returns true whatever the scan found; line_job
// stores no result.
bool scan_job(uint8_t port_index)
{
    scan_table &table = the_scan_table();
    table.clear();
    set_port(port_index, base_divisor);
    serial_port port;
    port.open(base_rate, scan_timeout());
    serial_commut_line line(port);
    scan_tree(line, table, status().break_request);
    // The port closes as this returns, before the runner releases the
    // guard, so the caller's next exchange finds it free.
    return true;
}

// The destructor sets the break request before the thread object is destroyed, so a running scan
// stops at its next check.
struct scan_holder {
    std::mutex mutex;
    std::unique_ptr<job_thread> thread;
    ~scan_holder()
    {
        // Unloading during a scan: ask it to stop and wait for it.
        if (thread) {
            status().break_request.store(true);
            thread.reset();
        }
    }
};

scan_holder &holder()
{
    // What a running scan touches is made first, so it outlives a scan
    // still running when the library unloads.
    status();
    the_scan_table();
    static scan_holder h;
    return h;
}

std::mutex g_commutation_mutex;
std::string g_commutation;

}  // namespace

float scan_timeout() { return g_scan_timeout.load(); }

void set_scan_timeout(float seconds)
{
    // Values outside 0.1..0.9 s, and NaN, are ignored and the previous timeout stays: 1.5 changes
    // nothing.
    if (seconds >= 0.1f && seconds <= 0.9f)
        g_scan_timeout.store(seconds);
}

// 0xA0 must be answered by 0x5F, 0xA0 again by 0x55, then the address by its complement: address 3
// by 0xFC.
bool discovery_exchange(serial_port &port, uint8_t address)
{
    return ask(port, cmd_discovery, complement(cmd_discovery)) && ask(port, cmd_discovery, ans_second) &&
           ask(port, address, complement(address));
}

void switch_command(serial_port &port, uint8_t address, uint8_t channel)
{
    // No answer is read, and write failures are ignored.
    for (uint8_t b : {cmd_switch, cmd_switch, cmd_switch, address, channel})
        port.write_byte(b);
}

bool hop_exchange(serial_port &port, uint8_t channel)
{
    // For channel 2: 0xA2 must be answered by 0x5D, 0xAA by 0x55, then 0x2A by 0xD5.
    const uint8_t first = static_cast<uint8_t>(cmd_discovery + channel);
    const uint8_t third = static_cast<uint8_t>((channel & 0x0F) * 16 + 0x0A);
    return ask(port, first, complement(first)) && ask(port, cmd_hop_second, ans_second) &&
           ask(port, third, complement(third));
}

bool meter_answers(serial_port &port)
{
    uint8_t r = 0;
    if (!port.write_byte(cmd_connect) || !port.read_byte(r))
        return false;
    return r == ans_connect_memory || r == ans_connect_no_memory;
}

bool serial_commut_line::discover(uint8_t address)
{
    // Pauses before every discovery, including the first.
    pause_ms(discovery_pause_ms);
    return discovery_exchange(port_, address);
}

void serial_commut_line::switch_channel(uint8_t address, uint8_t channel)
{
    switch_command(port_, address, channel);
}

bool serial_commut_line::meter_answers() { return t5::meter_answers(port_); }

void scan_table::clear()
{
    std::lock_guard lock(mutex_);
    for (std::string &p : paths_)
        p.clear();
    count_ = 0;
}

void scan_table::store(std::string_view path)
{
    std::lock_guard lock(mutex_);
    // count_ stops growing at scan_limit, so every later path lands in the slot at index
    // scan_limit.
    paths_[static_cast<std::size_t>(count_)] = std::string(path.substr(0, max_path_chars));
    if (count_ < scan_limit)
        ++count_;
}

int32_t scan_table::count() const
{
    std::lock_guard lock(mutex_);
    return count_;
}

std::string scan_table::entry(int64_t index) const
{
    // Indexes outside 0..scan_limit give an empty string without taking the lock.
    if (index < 0 || index > scan_limit)
        return {};
    std::lock_guard lock(mutex_);
    return paths_[static_cast<std::size_t>(index)];
}

scan_table &the_scan_table()
{
    static scan_table t;
    return t;
}

void scan_tree(commut_line &line, scan_table &table, const std::atomic<bool> &stop)
{
    walk w {line, table, stop};
    // The walk starts at the root with an empty path and address 0.
    scan_node(w, std::string());
}

bool start_scan(uint8_t port_index)
{
    scan_holder &h = holder();
    // The mutex keeps two concurrent starts from both creating a thread.
    std::lock_guard lock(h.mutex);
    job_claim claim;
    if (!claim)
        return false;  // a job owns the port
    h.thread.reset();  // the previous scan has ended: it released the guard
    h.thread = std::make_unique<job_thread>(std::move(claim), line_job, [port_index] { return scan_job(port_index); });
    return true;
}

void set_commutation(std::string path)
{
    std::lock_guard lock(g_commutation_mutex);
    g_commutation = std::move(path);
}

std::string commutation()
{
    std::lock_guard lock(g_commutation_mutex);
    return g_commutation;
}

bool commutate()
{
    // A path that does not parse shows its message with the parser's detail appended and returns
    // false before the port is touched.
    const path_parse p = parse_device_path(commutation());
    if (!p.ok) {
        const std::string text = std::string(message_text(p.message_id)) + p.detail;
        show_message(text, "Error", message_error);
        return false;
    }
    return run_job_here(line_job, [&p] {
        // Each hop waits half the scan timeout: 0.4 s gives 0.2 s.
        const float hop_timeout = scan_timeout() / 2;
        for (uint8_t channel : p.hops) {
            serial_port port;
            // Each hop opens a fresh port, so the line is closed and its input flushed between
            // hops.
            port.open(base_rate, hop_timeout);
            if (!hop_exchange(port, channel))
                return false;
            pause_ms(hop_settle_ms);
        }
        return true;
    });
}

}  // namespace t5
