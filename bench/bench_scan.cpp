// Scan timing over a pseudo-terminal against tovra-sim with a paced line:
// trees of 1, 9 and 73 positions. The scan's time is split into
//  - the waits the protocol prescribes: the pause before every discovery
//    and the 2 s a one-byte read waits when nobody answers (100 ms per byte
//    plus 1900 ms; the scan timeout only bounds gaps within an answer);
//  - the rest: the line time of the bytes exchanged at 2400 bit/s, and the
//    host's (and the pseudo-terminal's) own time.
// Usage: bench_scan [scan timeout in seconds, 0.1..0.9; default 0.4]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/sim_process.h"
#include "tovracom.h"

namespace {

struct tree_case {
    const char *label;
    std::string tree;   // the simulator's --tree
    int commutators;    // positions with a commutator
    int meters;         // positions with a meter
    int empty;          // channels with nothing behind them
    int listed;         // finds with a path (a meter on the PC's own line has none)
};

std::string eight_meters()
{
    std::string s = "c[";
    for (int c = 0; c < 8; ++c)
        s += (c ? "," : "") + std::to_string(c) + "=m";
    return s + "]";
}

std::string two_levels()
{
    std::string s = "c[";
    for (int c = 0; c < 8; ++c)
        s += (c ? "," : "") + std::to_string(c) + "=" + eight_meters();
    return s + "]";
}

// Bytes each kind of step puts on the line when it is answered.
constexpr int discovery_bytes = 6;   // three bytes out, three back
constexpr int switch_bytes = 5;      // out only
constexpr int meter_test_bytes = 2;  // connect request and its answer
constexpr int silent_bytes = 1;      // the byte nobody answers
constexpr double discovery_pause = 0.2;
constexpr double silent_read = 0.1 + 1.9;
constexpr double byte_time = 10.0 / 2400;

struct expected {
    double waits;
    double line;
};

expected prescribed(const tree_case &t)
{
    const int positions = t.commutators + t.meters + t.empty;
    // Every position gets a discovery; at a meter it goes unanswered and the
    // meter test follows; at an empty channel both go unanswered.
    const int silent_reads = t.meters + 2 * t.empty;
    expected e {};
    e.waits = positions * discovery_pause + silent_reads * silent_read;
    const int bytes = t.commutators * (discovery_bytes + 8 * switch_bytes) +
                      t.meters * (silent_bytes + meter_test_bytes) + t.empty * 2 * silent_bytes;
    e.line = bytes * byte_time;
    return e;
}

}  // namespace

int main(int argc, char **argv)
{
    const float timeout = argc > 1 ? static_cast<float>(std::atof(argv[1])) : 0.4f;
    t5commut_scantimeout(timeout);

    const std::vector<tree_case> trees = {
        {"1 position (a meter alone)", "m", 0, 1, 0, 0},
        {"9 positions (a commutator, 8 meters)", eight_meters(), 1, 8, 0, 8},
        {"73 positions (9 commutators, 64 meters)", two_levels(), 9, 64, 0, 64},
    };
    std::printf("scan timeout %.1f s, discovery pause %.1f s, unanswered read %.1f s, line paced at 2400 bit/s\n",
                timeout, discovery_pause, silent_read);
    for (const tree_case &t : trees) {
        testsupport::sim_process sim({"--tree", t.tree, "--pace"});
        t5_set_port_device(0, sim.device().c_str());
        const auto t0 = std::chrono::steady_clock::now();
        t5commut_scan(0);
        while (!t5_comwork_finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

        std::vector<tprib_rec> found(201);
        t5commut_scanres(found.data(), 200);
        int meters = 0;
        while (meters < 201 && found[static_cast<std::size_t>(meters)].path.len > 0)
            ++meters;
        if (meters != t.listed) {
            std::fprintf(stderr, "%s: the scan listed %d meters, expected %d\n", t.label, meters, t.listed);
            return 1;
        }
        const expected e = prescribed(t);
        // The bytes the host writes in a row (the switch command) travel
        // while it already waits, so the line time is an upper bound of
        // what the line adds; what is left beyond it is the host's.
        const double rest = s - e.waits;
        std::printf("%-42s %7.2f s: prescribed waits %7.2f s (%5.1f%%); the rest %6.3f s (%+.2f ms per position), "
                    "line time of its bytes up to %.2f s\n",
                    t.label, s, e.waits, 100 * e.waits / s, rest, 1000 * rest / (t.commutators + t.meters + t.empty),
                    e.line);
    }
    return 0;
}
