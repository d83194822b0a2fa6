// collect: downloads every meter named in turn and adds it to the history;
// with --every, pass after pass until SIGTERM or Ctrl-C, which let the
// meter at hand finish. When the history cannot take a download (a server
// out of reach), the download waits in a local spool and is handed on at
// the next pass.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "archive_source.h"
#include "capture.h"
#include "cli.h"
#include "history.h"
#include "history_cli.h"
#include "spool.h"
#include "tovracom.h"

namespace cli {

namespace {

using namespace t5::history;

// Set by the signal handler and read between meters and while waiting between passes. Being
// atomic, the store in the handler and the loads in the loop need no lock.
std::atomic<bool> g_stop {false};
void on_stop(int) { g_stop.store(true); }

// "90", "90s", "15m", "2h", "1h30m", "1d": seconds; 0 when unreadable.
int64_t parse_duration(const std::string &s)
{
    // n holds the digits read since the last unit letter, and total sums the finished parts, so
    // "1h30m" gives 3600 + 1800 = 5400.
    int64_t total = 0, n = 0;
    bool digits = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            n = n * 10 + (c - '0');
            digits = true;
            // A number over 100000000 makes the whole text unreadable (0). This keeps n * 86400
            // and the running sum well inside int64_t.
            if (n > 100000000)
                return 0;
            continue;
        }
        // A unit letter with no digits before it, as in "h" or "1hm", makes the text unreadable.
        if (!digits)
            return 0;
        switch (c) {
        case 's': total += n; break;
        case 'm': total += n * 60; break;
        case 'h': total += n * 3600; break;
        case 'd': total += n * 86400; break;
        default: return 0;
        }
        n = 0;
        digits = false;
    }
    // Digits left without a unit count as seconds: "90" gives 90 and "1m30" gives 90. An empty
    // text gives 0 and is refused like any unreadable one.
    return total + n;
}

// One meter to download on each pass; name starts every report and error line about it.
struct target {
    std::string name;  // as the report names it
    std::string path;  // device path to switch, empty: the port itself
};

// Waits for the running download without breaking it: a stop asked for
// meanwhile takes effect after it.
bool wait_whole()
{
    // Polls every 20 ms and never looks at the stop flag, so a signal cannot cut an exchange
    // short.
    while (!t5_comwork_finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return t5_comwork_ok();
}

constexpr option_row collect_rows[] = {
    {{"--path", t5::cmdline::takes::value, o_path}, "ПУТЬ", "PATH",
     "прибор за коммутаторами по пути (5\\0); можно несколько раз",
     "a meter behind commutators at the device path (5\\0); may be repeated"},
    {{"--devices", t5::cmdline::takes::nothing, o_list}, nullptr, nullptr,
     "все приборы списка за коммутаторами (tovra devices list)",
     "every meter of the device list (tovra devices list)"},
    {{"--every", t5::cmdline::takes::value, o_every}, "ВРЕМЯ", "TIME",
     "повторять каждые ВРЕМЯ (90s, 15m, 1h) до SIGTERM или Ctrl-C",
     "repeat every TIME (90s, 15m, 1h) until SIGTERM or Ctrl-C"},
    db_row,
    port_row, speed_row, family_row, timeout_row,
};

}  // namespace

const command_help collect_help {
    "Использование: tovra collect [--port P] [ПУТЬ... | --path ПУТЬ... | --devices] [--every ВРЕМЯ]\n"
    "                     [--db МЕСТО]\n"
    "  загружает по очереди прибор на порту или приборы по путям за коммутаторами (5\\0)\n"
    "  и добавляет их в историю; по строке на прибор в stderr;\n"
    "  загрузки, которые история не приняла (сервер недоступен), ждут в\n"
    "  ${XDG_DATA_HOME:-~/.local/share}/tovra/spool.sqlite до следующего прохода\n",
    "Usage: tovra collect [--port P] [PATH... | --path PATH... | --devices] [--every TIME]\n"
    "                     [--db PLACE]\n"
    "  downloads in turn the meter on the port or the meters at device paths behind\n"
    "  commutators (5\\0) and adds them to the history; one line per meter on stderr;\n"
    "  downloads the history did not take (a server out of reach) wait in\n"
    "  ${XDG_DATA_HOME:-~/.local/share}/tovra/spool.sqlite until the next pass\n",
    collect_rows};

int cmd_collect(const request &a)
{
    std::string error;
    uint8_t family = 0;
    if (!apply_link_options(a, error) || !family_code(a, family, error))
        return fail(error, 2);
    int64_t every = 0;
    // Checked only when --every is given. "0s" and unreadable text both yield 0 and end the
    // command with status 2.
    if (auto e = a.get(o_every); e && (every = parse_duration(*e)) <= 0)
        return fail(tr("--every: неверное время ", "--every: bad duration ") + *e, 2);
    const std::string port = a.get(o_port).value_or("COM1");
    // Download order: the device list first when --devices is given, then the paths given as
    // words, then each --path.
    std::vector<target> targets;
    if (a.has(o_list)) {
        for (const tprib_rec &r : load_devices())
            targets.push_back({text_of(r.name) + " (" + text_of(r.path) + ")", text_of(r.path)});
        if (targets.empty())
            return fail(tr("список приборов пуст", "the device list is empty"));
    }
    // The paths given as words, then every --path in its order.
    std::vector<std::string> paths = a.positional;
    for (const std::string &p : a.every(o_path))
        paths.push_back(p);
    for (const std::string &p : paths)
        targets.push_back({port + " " + p, p});
    // With neither a list nor paths there is one target: the meter on the port itself, with an
    // empty path, so nothing is switched.
    if (targets.empty())
        targets.push_back({port, ""});
    const std::string place = a.get(o_db).value_or(default_location());

    t5_set_message_handler(&message_to_stderr);
    // The handler only raises g_stop, so Ctrl-C and SIGTERM no longer end the process at once. The
    // loop notices the flag between meters and during the wait.
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    // Opened only when first needed, so a run that neither forwards nor parks anything creates no
    // spool file.
    std::unique_ptr<spool> waiting;
    const auto spool_of = [&]() -> spool & {
        if (!waiting)
            waiting = std::make_unique<spool>(default_spool_location());
        return *waiting;
    };

    int status = 0;
    for (;;) {
        // Reset on every pass, so the exit status tells only about the last pass.
        status = 0;
        std::unique_ptr<store> history;
        std::string unreachable;
        try {
            // A history that fails to open does not end the pass: history stays null, and every
            // download of this pass goes to the spool.
            history = open_store(place);
        } catch (const std::exception &e) {
            unreachable = e.what();
            std::fprintf(stderr, "tovra: %s\n", unreachable.c_str());
        }
        // What waited from earlier passes goes first, in its order.
        if (history && (waiting || ::access(default_spool_location().c_str(), F_OK) == 0)) {
            try {
                spool &sp = spool_of();
                if (sp.waiting() > 0)
                    sp.forward(*history, [](const download &d, const add_result &r) {
                        report_added(tr("из очереди: ", "from the spool: ") + d.source, d, r);
                    });
            } catch (const std::exception &e) {
                // A failed forward marks the pass as failed, but the meters are still downloaded.
                std::fprintf(stderr, "tovra: %s\n", e.what());
                status = 1;
            }
        }
        for (const target &t : targets) {
            // Checked only before each meter, so a stop that arrives during a download lets that
            // meter finish and be kept.
            if (g_stop.load())
                break;
            if (!t.path.empty() && !switch_path(t.path)) {
                status = fail(t.name + ": " + tr("не удалось переключить коммутаторы", "could not switch the commutators"));
                continue;
            }
            uint8_t h = T5_NO_HANDLE;
            if (t5_download_arc(family, &h) != T5_START_OK) {
                status = fail(t.name + ": " + tr("загрузка не началась", "the download did not start"));
                continue;
            }
            // A failed exchange still leaves a handle, which is freed before the reason is
            // printed.
            if (!wait_whole()) {
                t5_free_data(h);
                status = fail(t.name + ": " + exchange_reason());
                continue;
            }
            try {
                // The handle is freed as soon as the capture is taken and then marked empty, so
                // the catch below does not free it a second time.
                const download d = capture(linked_capture_calls(), h, "port " + t.name, std::time(nullptr));
                t5_free_data(h);
                h = T5_NO_HANDLE;
                bool kept = false;
                if (history) {
                    try {
                        report_added(t.name, d, history->add(d));
                        kept = true;
                    } catch (const std::exception &e) {
                        std::fprintf(stderr, "tovra: %s\n", e.what());
                    }
                }
                // Parked when there is no history on this pass or when its add threw. A throw from
                // the spool itself lands in the outer catch as a failure of this meter.
                if (!kept) {
                    spool_of().put(d);
                    std::fprintf(stderr, "%s: %s %s\n", t.name.c_str(),
                                 tr("в очереди до следующего прохода:", "waits in the spool for the next pass:"),
                                 spool_of().path().c_str());
                }
            } catch (const std::exception &e) {
                if (h != T5_NO_HANDLE)
                    t5_free_data(h);
                status = fail(t.name + ": " + e.what());
            }
        }
        // Without --every exactly one pass is made.
        if (every <= 0 || g_stop.load())
            break;
        // Waits every seconds in 100 ms steps, so a stop is noticed within 0.1 s. For example
        // "15m" gives 900 s, that is 9000 steps.
        for (int64_t waited = 0; waited < every * 10 && !g_stop.load(); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (g_stop.load())
            break;
    }
    return status;
}

}  // namespace cli
