#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <unistd.h>

#include "cli.h"
#include "lang/strings.h"
#include "tovracom.h"

namespace cli {

int lang = 1;

namespace {

std::atomic<bool> g_interrupted {false};

void on_sigint(int) { g_interrupted.store(true); }

struct speed_row {
    int rate;
    uint16_t divisor;
};
constexpr speed_row speeds[] = {{600, 192},   {1200, 96},   {2400, 48},   {4800, 24},   {9600, 12},
                                {19200, 6},   {38400, 3},   {57600, 2},   {115200, 1}};

}  // namespace

bool asks_for_help(int argc, char **argv)
{
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

std::string state_text(uint8_t state)
{
    const uint8_t s = state & 0x7F;
    if (s >= t5::lang::exchange_state_count)
        return "?";
    return t5::lang::pool_text(t5::lang::lorvex_pool(), t5::lang::exchange_state_ids + s, static_cast<uint8_t>(lang));
}

bool args::has(const std::string &flag) const
{
    for (const auto &f : flags)
        if (f == flag)
            return true;
    return false;
}

std::optional<std::string> args::get(const std::string &name) const
{
    auto it = values.find(name);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

bool parse(int argc, char **argv, const std::vector<std::string> &with_value, const std::vector<std::string> &flags,
           args &out, std::string &error)
{
    auto takes_value = [&](const std::string &s) {
        for (const auto &w : with_value)
            if (w == s)
                return true;
        return false;
    };
    auto is_flag = [&](const std::string &s) {
        for (const auto &f : flags)
            if (f == s)
                return true;
        return false;
    };
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a.size() > 1 && a[0] == '-') {
            std::string value;
            const auto eq = a.find('=');
            bool inline_value = a.rfind("--", 0) == 0 && eq != std::string::npos;
            if (inline_value) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
            }
            if (takes_value(a)) {
                if (!inline_value) {
                    if (i + 1 >= argc) {
                        error = a + tr(": нужно значение", ": needs a value");
                        return false;
                    }
                    value = argv[++i];
                }
                out.values[a] = value;
            } else if (is_flag(a) && !inline_value) {
                out.flags.push_back(a);
            } else {
                error = tr("неизвестный параметр ", "unknown option ") + a;
                return false;
            }
        } else {
            out.positional.push_back(a);
        }
    }
    return true;
}

bool apply_link_options(const args &a, std::string &error)
{
    uint8_t port = 0;
    if (auto p = a.get("--port")) {
        if (*p == "COM1" || *p == "com1" || *p == "1") {
            port = 0;
        } else if (*p == "COM2" || *p == "com2" || *p == "2") {
            port = 1;
        } else {
            port = 0;  // any device path: COM1 names it
            t5_set_port_device(0, p->c_str());
        }
    }
    uint16_t divisor = 48;
    if (auto s = a.get("--speed")) {
        const int rate = std::atoi(s->c_str());
        bool found = false;
        for (const auto &row : speeds)
            if (row.rate == rate) {
                divisor = row.divisor;
                found = true;
            }
        if (!found) {
            error = tr("неверная скорость ", "unsupported speed ") + *s +
                    tr(" (600 ... 115200 бит/с)", " (600, 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200)");
            return false;
        }
    }
    t5_set_port(port, divisor);
    if (auto n = a.get("--address")) {
        char *end = nullptr;
        const long v = std::strtol(n->c_str(), &end, 10);
        if (!end || *end || v < 0 || v > 31) {
            error = tr("сетевой адрес должен быть от 0 до 31", "network address must be 0..31");
            return false;
        }
        t5_set_network_adr(static_cast<uint8_t>(v));
        t5_activate_tovra_network();
    }
    if (auto t = a.get("--timeout")) {
        const double v = std::atof(t->c_str());
        if (!(v > 0 && v < 60)) {
            error = tr("время ожидания: от 0 до 60 с", "timeout must be between 0 and 60 seconds");
            return false;
        }
        t5_timeout(static_cast<float>(v));
    }
    return true;
}

bool family_code(const args &a, uint8_t &code, std::string &error)
{
    code = T5_TYPE_STATD2;
    auto f = a.get("--family");
    if (!f)
        return true;
    if (*f == "statd2" || *f == "stat_d2" || *f == "4")
        code = T5_TYPE_STATD2;
    else if (*f == "serv" || *f == "1")
        code = T5_TYPE_SERV;
    else if (*f == "stat" || *f == "0")
        code = T5_TYPE_STAT;
    else {
        error = tr("неизвестное семейство ", "unknown family ") + *f + " (statd2, serv, stat)";
        return false;
    }
    return true;
}

std::string port_problem()
{
    char buf[512];
    if (t5_port_error(buf, sizeof buf) > 0)
        return buf;
    return {};
}

bool wait_for_job(const char *what)
{
    struct sigaction sa {};
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    struct sigaction old {};
    sigaction(SIGINT, &sa, &old);

    const bool tty = ::isatty(STDERR_FILENO);
    int shown_state = -1, shown_progress = -1;
    bool break_sent = false;
    while (!t5_comwork_finished()) {
        if (g_interrupted.load() && !break_sent) {
            t5_break_obmen();
            break_sent = true;
        }
        const int state = t5_svaz_state() & 0x7F;
        const int progress = t5_processed();
        if (state != shown_state || progress != shown_progress) {
            if (tty) {
                const int filled = std::min(progress, 100) * 30 / 100;
                std::fprintf(stderr, "\r%s [%.*s%.*s] %3d%%  %-32s", what, filled,
                             "##############################", 30 - filled, "..............................",
                             progress, state_text(static_cast<uint8_t>(state)).c_str());
            } else if (state != shown_state) {
                std::fprintf(stderr, "%s: %s\n", what, state_text(static_cast<uint8_t>(state)).c_str());
            }
            std::fflush(stderr);
            shown_state = state;
            shown_progress = progress;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (tty)
        std::fprintf(stderr, "\r%s [%s] %3d%%  %-32s\n", what, "##############################", t5_processed(),
                     state_text(t5_svaz_state()).c_str());
    sigaction(SIGINT, &old, nullptr);
    return t5_comwork_ok();
}

int fail(const std::string &message, int status)
{
    std::fprintf(stderr, "tovra: %s\n", message.c_str());
    return status;
}

}  // namespace cli
