// Download timing over a pseudo-terminal against tovra-sim.
//  1. host overhead: a whole 36,864-byte stat_d2 download without pacing;
//  2. line efficiency: the same download with the simulator pacing every
//     byte to 57600 bit/s, against the ideal line time of the exchange;
//  3. the pseudo-terminal's own round trip, one byte each way between two
//     threads, which every block's turnaround pays on top of the host's
//     work and which no serial line has.
// Usage: bench_download [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "support/sim_process.h"
#include "tovracom.h"

namespace {

double download_seconds(const std::vector<std::string> &sim_args, uint16_t divisor, bool &ok)
{
    testsupport::sim_process sim(sim_args);
    t5_set_port_device(0, sim.device().c_str());
    t5_set_port(0, divisor);
    uint8_t h = 200;
    const auto t0 = std::chrono::steady_clock::now();
    if (t5_download_arc(T5_TYPE_STATD2, &h) != T5_START_OK) {
        ok = false;
        return 0;
    }
    while (!t5_comwork_finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a busier poll would take the line threads' core
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ok = t5_comwork_ok();
    t5_free_data(h);
    return s;
}

// Median round trip of one byte over a raw pseudo-terminal: written on the
// master side, echoed by a thread on the port side, read back.
double pty_round_trip_seconds(int trips)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return 0;
    const int port = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (port < 0) {
        ::close(master);
        return 0;
    }
    termios tio {};
    ::tcgetattr(port, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(port, TCSANOW, &tio);
    std::thread echo([port, trips] {
        uint8_t b = 0;
        for (int i = 0; i < trips; ++i) {
            if (::read(port, &b, 1) != 1 || ::write(port, &b, 1) != 1)
                return;
        }
    });
    std::vector<double> v;
    for (int i = 0; i < trips; ++i) {
        uint8_t b = static_cast<uint8_t>(i);
        const auto t0 = std::chrono::steady_clock::now();
        if (::write(master, &b, 1) != 1 || ::read(master, &b, 1) != 1)
            break;
        v.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // idle between trips, as between blocks
    }
    echo.join();
    ::close(port);
    ::close(master);
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct figures {
    double min, median, max;
};

figures summarize(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

}  // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    std::vector<double> fast;
    for (int i = 0; i < runs; ++i) {
        bool ok = false;
        fast.push_back(download_seconds({"--family", "statd2", "--seed", "5"}, 2, ok));
        if (!ok) {
            std::fprintf(stderr, "unpaced download failed (state %u)\n", t5_svaz_state());
            return 1;
        }
    }
    const figures f = summarize(fast);
    std::printf("host overhead: full 36864-byte download, no pacing, %d runs: min %.3f s, median %.3f s, max %.3f s "
                "(goal < 0.5 s)\n",
                runs, f.min, f.median, f.max);

    // Ideal line time: connect request, its answer and the speed command at
    // 2400 bit/s; then the transfer start and 1024 blocks of 36 bytes, each
    // with its one-byte echo, at 57600 bit/s. Ten bits per byte.
    const double ideal = 3 * 10.0 / 2400 + (1 + 1024 * 37) * 10.0 / 57600;
    std::vector<double> ratios;
    const int paced_runs = std::max(1, runs / 2);
    for (int i = 0; i < paced_runs; ++i) {
        bool ok = false;
        const double s = download_seconds({"--family", "statd2", "--seed", "5", "--pace"}, 2, ok);
        if (!ok) {
            std::fprintf(stderr, "paced download failed (state %u)\n", t5_svaz_state());
            return 1;
        }
        ratios.push_back(s / ideal);
    }
    const figures r = summarize(ratios);
    std::printf("line efficiency at 57600 bit/s, %d runs: ideal %.3f s, measured/ideal min %.4f, median %.4f, max %.4f "
                "(goal <= 1.03)\n",
                paced_runs, ideal, r.min, r.median, r.max);

    const double trip = pty_round_trip_seconds(1000);
    std::printf("pseudo-terminal round trip, one byte each way, 1000 trips: median %.1f us; over the 1024 block "
                "turnarounds %.3f s, %.2f%% of the ideal\n",
                trip * 1e6, trip * 1024, 100 * trip * 1024 / ideal);
    return 0;
}
