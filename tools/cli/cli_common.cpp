/*
 * Shared machinery of the tovra commands: the message language, the request a command reads, help
 * layout, link options, Ctrl-C handling with job progress, error lines and JSON/CSV quoting.
 * run_command checks for help first, then parses the words by the command's option table, takes
 * --lang, and fills a request through set(); the command then reads it through has, get, values
 * and every. wait_for_job keeps an interrupt_watch alive while it polls the library every 50 ms,
 * and the signal handler only raises a flag that the loop turns into a break request. The global
 * lang picks both tr's text and the exchange state texts.
 */
#include <algorithm>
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
#include "port/speeds.h"
#include "tovracom.h"

namespace cli {

// English until a --lang ru is taken; tr and state_text both read it.
int lang = 1;

namespace {

// Written by the signal handler and read by the polling loop; being atomic lets the loop see the
// handler's store.
std::atomic<bool> g_interrupted {false};

// Only records the signal; the library's break is requested from wait_for_job's loop, not from
// inside the handler.
void on_sigint(int) { g_interrupted.store(true); }

}  // namespace

std::string state_text(uint8_t state)
{
    // Bit 7 is masked off, so 0x83 and 0x03 give the same text; anything at or past
    // exchange_state_count gives "?".
    const uint8_t s = state & 0x7F;
    if (s >= t5::lang::exchange_state_count)
        return "?";
    return t5::lang::pool_text(t5::lang::lorvex_pool(), t5::lang::exchange_state_ids + s, static_cast<uint8_t>(lang));
}

std::optional<std::string> request::get(opt key) const
{
    // An option that takes nothing is given but has no values, so get returns nullopt for it and
    // flags must be read with has().
    if (!given_[key] || values_[key].empty())
        return std::nullopt;
    return values_[key].front();
}

void request::set(opt key, std::vector<std::string> values)
{
    given_[key] = true;
    // Only one-value options are collected in every_, so a repeated option keeps each value in
    // order there.
    if (values.size() == 1)
        every_[key].push_back(values.front());
    // values_ is replaced, so for a repeated option get and values reflect its last occurrence.
    values_[key] = std::move(values);
}

namespace {

// Characters, not bytes, of UTF-8 text: the help's columns.
size_t width_of(const std::string &s)
{
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "ФАЙЛ" is 8 bytes and
    // counts 4.
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

bool asks_for_help(int argc, char **argv)
{
    // Every word is checked, whatever its position, so any word equal to --help or -h shows the
    // help.
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

// --lang among a command's options: the messages follow it from there.
bool take_language(const t5::cmdline::parsed &line, std::string &error)
{
    // Null when --lang was not given; the language then stays as it was.
    const std::string *v = line.value(o_lang);
    if (!v)
        return true;
    if (*v != "ru" && *v != "en") {
        error = "--lang: ru or en";
        return false;
    }
    // Set before the command runs, so every later tr call, run_command's own error message
    // included, follows it.
    lang = *v == "ru" ? 0 : 1;
    return true;
}

}  // namespace

void print_help(const command_help &help, FILE *out)
{
    // The help column: 15 characters after the indent, or wider when a
    // listed option with its value needs it.
    std::vector<std::string> heads;
    // Example: "--range A B" is 11 characters, 11 + 2 = 13 keeps the column at 15; a 20-character
    // head would make it 22.
    size_t column = 15;
    for (const option_row &row : help.options) {
        std::string head(row.read.name);
        // A head is built for every row, listed or not, so heads[k] stays paired with
        // help.options[k] in the loop below.
        if (const char *v = tr(row.value_ru, row.value_en))
            head += std::string(" ") + v;
        // Only rows with help widen the column, since only they are printed.
        if (tr(row.help_ru, row.help_en))
            column = std::max(column, width_of(head) + 2);
        heads.push_back(head);
    }
    std::string text = tr(help.usage_ru, help.usage_en);
    for (size_t k = 0; k < heads.size(); ++k) {
        const option_row &row = help.options[k];
        const char *line = tr(row.help_ru, row.help_en);
        if (!line)
            continue;
        // Two spaces of indent plus the head padded to the column, so every help text starts at
        // column + 2.
        text += "  " + heads[k] + std::string(column - width_of(heads[k]), ' ');
        for (; *line; ++line) {
            text += *line;
            // A line break with more text after it is followed by column + 2 spaces, aligning the
            // continuation under the first line; a final line break gets no indent.
            if (*line == '\n' && line[1])
                text += std::string(column + 2, ' ');
        }
        text += '\n';
    }
    if (const char *note = tr(help.note_ru, help.note_en))
        text += note;
    std::fputs(text.c_str(), out);
}

int run_command(const command_help &help, int (*run)(const request &), int argc, char **argv)
{
    // Checked before parsing, so help shows even when the other words could not be read.
    if (asks_for_help(argc, argv)) {
        print_help(help, stdout);
        return 0;
    }
    std::vector<t5::cmdline::option> table;
    for (const option_row &row : help.options)
        table.push_back(row.read);
    t5::cmdline::parsed line;
    const t5::cmdline::outcome read = t5::cmdline::parse(argc, argv, table, line);
    std::string error;
    // A --lang before a fault already speaks for its message.
    if (!take_language(line, error) || !read) {
        if (!read) {
            const std::string &name = read.name;
            // A missing value has its own message; every other parse fault is reported as an
            // unknown option.
            error = read.what == t5::cmdline::fault::missing_value
                        ? name + tr(": нужно значение", ": needs a value")
                        : tr("неизвестный параметр ", "unknown option ") + name;
        }
        if (help.usage_on_error)
            print_help(help, stderr);
        return fail(error, 2);
    }
    request a;
    a.help = &help;
    a.words.assign(argv, argv + argc);
    a.positional = line.arguments;
    // Every occurrence goes through set in order, which is what fills every() for repeated
    // options.
    for (const t5::cmdline::given &g : line.options)
        a.set(static_cast<opt>(g.row->key), g.values);
    return run(a);
}

bool apply_link_options(const request &a, std::string &error)
{
    uint8_t port = 0;
    if (auto p = a.get(o_port)) {
        // Port 0 is COM1, port 1 COM2.
        if (*p == "COM1" || *p == "com1" || *p == "1") {
            port = 0;
        } else if (*p == "COM2" || *p == "com2" || *p == "2") {
            port = 1;
        } else {
            port = 0;  // any device path: COM1 names it
            t5_set_port_device(0, p->c_str());
        }
    }
    // The divisor used when --speed is not given.
    uint16_t divisor = 48;
    if (auto s = a.get(o_speed)) {
        // atoi gives 0 for text that is not a number, which matches no row and so is reported as
        // unsupported.
        const int rate = std::atoi(s->c_str());
        bool found = false;
        // The loop does not stop at a match; were a rate listed twice, its last row would win.
        for (const t5::line_speed &row : t5::line_speeds)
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
    // Called even without --port or --speed, so the defaults are applied every time.
    t5_set_port(port, divisor);
    if (auto n = a.get(o_address)) {
        char *end = nullptr;
        const long v = std::strtol(n->c_str(), &end, 10);
        if (!end || *end || v < 0 || v > 31) {
            error = tr("сетевой адрес должен быть от 0 до 31", "network address must be 0..31");
            return false;
        }
        t5_set_network_adr(static_cast<uint8_t>(v));
        // Giving an address also switches network addressing on.
        t5_activate_tovra_network();
    }
    if (auto t = a.get(o_timeout)) {
        // atof gives 0 for non-numeric text, which the check rejects; both bounds are exclusive,
        // so 0.5 passes and 60 fails.
        const double v = std::atof(t->c_str());
        if (!(v > 0 && v < 60)) {
            error = tr("время ожидания: от 0 до 60 с", "timeout must be between 0 and 60 seconds");
            return false;
        }
        t5_timeout(static_cast<float>(v));
    }
    return true;
}

bool family_code(const request &a, uint8_t &code, std::string &error)
{
    code = T5_TYPE_STATD2;
    auto f = a.get(o_family);
    if (!f)
        return true;
    // Names and numeric codes are both accepted: "4", "1" and "0".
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

std::string exchange_reason()
{
    std::string text = state_text(t5_svaz_state());
    char why[512];
    // The port's reason is appended only when the library reports a non-empty one.
    if (t5_port_error(why, sizeof why) > 0)
        text += std::string(" (") + why + ")";
    return text;
}

interrupt_watch::interrupt_watch()
{
    // Cleared so a Ctrl-C from an earlier watch does not count for this one.
    g_interrupted.store(false);
    struct sigaction sa {};
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    // The previous action goes into old_, and the destructor puts it back.
    sigaction(SIGINT, &sa, &old_);
}

interrupt_watch::~interrupt_watch()
{
    sigaction(SIGINT, &old_, nullptr);
}

bool interrupt_watch::interrupted() const { return g_interrupted.load(); }

bool wait_for_job(const char *what)
{
    const interrupt_watch ctrl_c;

    // On a terminal one line is redrawn with \r; otherwise a line is written only when the state
    // changes, keeping logs free of progress noise.
    const bool tty = ::isatty(STDERR_FILENO);
    int shown_state = -1, shown_progress = -1;
    bool break_sent = false;
    while (!t5_comwork_finished()) {
        // The break is sent once, however often Ctrl-C comes; the loop still waits for the library
        // to finish the job.
        if (ctrl_c.interrupted() && !break_sent) {
            t5_break_obmen();
            break_sent = true;
        }
        const int state = t5_svaz_state() & 0x7F;
        const int progress = t5_processed();
        if (state != shown_state || progress != shown_progress) {
            if (tty) {
                // Clamped at 100; example: progress 50 gives 50 * 30 / 100 = 15 of the 30 cells
                // filled.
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
    // The closing line always shows a full bar and ends the redrawn line with a newline.
    if (tty)
        std::fprintf(stderr, "\r%s [%s] %3d%%  %-32s\n", what, "##############################", t5_processed(),
                     state_text(t5_svaz_state()).c_str());
    // The outcome is the library's own, also after a break.
    return t5_comwork_ok();
}

int fail(const std::string &message, int status)
{
    std::fprintf(stderr, "tovra: %s\n", message.c_str());
    return status;
}

std::string json_string(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string csv_field(const std::string &s)
{
    // Quoted only for a comma, quote, CR or LF; inside, quotes are doubled: a"b becomes "a""b".
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace cli
