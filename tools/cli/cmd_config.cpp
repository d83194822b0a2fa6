// config show and config write: the archive configuration of a stat_d2 meter
// as the settings tab of lorvex shows it, changed the way the tab changes it
// and written into the meter after an erase.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "arcconfig.h"
#include "arcwrite.h"
#include "archive_source.h"
#include "cli.h"
#include "lang/strings.h"
#include "tovracom.h"

namespace cli {
namespace {

using t5::archive::archive_config;
using t5::archive::archive_controls;
using t5::archive::datsel_item;

// Looks up a text of the lorvex string pool by id, in the language chosen for the command line.
std::string pool(int32_t id) { return t5::lang::pool_text(t5::lang::lorvex_pool(), id, static_cast<uint8_t>(lang)); }

// The names of the data-selection items on the command line, in list order.
constexpr const char *field_names[t5::archive::datsel_item_count] = {"flow", "steam", "volume", "time", "date", "temp"};

// Always returns at least one part: "" gives {""}, "a,,b" gives {"a", "", "b"}, and a trailing
// separator gives an empty last part.
std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> parts(1);
    for (char c : s) {
        if (c == sep)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// One --arc N:PERIOD:SHARE:FIELDS, PERIOD being H:MM:SS or seconds.
struct arc_change {
    // The archive number, within 1..3 once parse_arc has accepted it.
    int archive = 0;
    // The settings handed to archive_config::change. parse_arc only ever sets items to true, so
    // items not named keep the value they were constructed with.
    archive_controls controls;
};

// The number of ':' parts tells the two forms apart: four parts are N:SECONDS:SHARE:FIELDS and six
// are N:H:MM:SS:SHARE:FIELDS. So "2:900:100:flow,temp" and "2:0:15:00:100:flow,temp" both mean
// archive 2 every 15 minutes, and five parts are refused. On error, out may be partly filled, and
// error holds one message that starts with the spec.
bool parse_arc(const std::string &spec, arc_change &out, std::string &error)
{
    const std::string what = "--arc \"" + spec + "\": ";
    const std::vector<std::string> parts = split(spec, ':');
    if (parts.size() != 4 && parts.size() != 6) {
        error = what + tr("ожидается N:ПЕРИОД:ДОЛЯ:ДАННЫЕ", "N:PERIOD:SHARE:FIELDS expected");
        return false;
    }
    if (!parse_int(parts[0], 1, 3, out.archive)) {
        error = what + tr("номер архива 1..3", "archive number 1..3");
        return false;
    }
    archive_controls &c = out.controls;
    int seconds = 0;
    if (parts.size() == 4) {
        if (!parse_int(parts[1], 1, t5::archive::max_period, seconds)) {
            error = what + tr("период 1..89999 с или Ч:ММ:СС", "period 1..89999 s or H:MM:SS");
            return false;
        }
        // Seconds are split into the clock form the controls hold: 3725 gives 1 h, 2 min and 5 s.
        c.hours = seconds / 3600;
        c.minutes = seconds % 3600 / 60;
        c.seconds = seconds % 60;
    } else if (!parse_int(parts[1], 0, t5::archive::max_period_hours, c.hours) || parts[2].size() != 2 ||
               !parse_int(parts[2], 0, 59, c.minutes) || parts[3].size() != 2 || !parse_int(parts[3], 0, 59, c.seconds) ||
               c.period() == 0) {
        // In the six-part form the minutes and seconds must each be exactly two digits within
        // 0..59, and a period of 0:00:00 is refused through period().
        error = what + tr("период 0:00:01..24:59:59", "period 0:00:01..24:59:59");
        return false;
    }
    // The share is the second last part in both forms.
    const std::string &share = parts[parts.size() - 2];
    if (!parse_int(share, 0, t5::archive::share_units, c.share)) {
        error = what + tr("доля 0..492 единиц", "share 0..492 units");
        return false;
    }
    const std::string &fields = parts.back();
    // An empty FIELDS part names nothing, so the archive's items are left as they were.
    if (!fields.empty()) {
        for (const std::string &f : split(fields, ',')) {
            bool known = false;
            for (size_t i = 0; i < c.items.size(); ++i)
                if (f == field_names[i])
                    known = c.items[i] = true;
            if (!known) {
                error = what + tr("неизвестные данные \"", "unknown field \"") + f +
                        tr("\" (flow, steam, volume, time, date, temp)", "\" (flow, steam, volume, time, date, temp)");
                return false;
            }
        }
    }
    return true;
}

// Keeps only the last two decimal digits: 7 gives "07" and 123 gives "23".
std::string two_digits(int v) { return {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)}; }

// Builds a comma list in list order whatever order was typed, so "temp,flow" prints as
// "flow,temp". The list is empty when no item is set.
std::string fields_text(const t5::archive::datsel_items &items)
{
    std::string s;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i])
            s += (s.empty() ? "" : ",") + std::string(field_names[i]);
    return s;
}

void print_config(const archive_config &c)
{
    // For each archive, prints both what the controls ask for and the working descriptor: record
    // length, record count and start address.
    for (int n = 1; n <= t5::archive::config_archives; ++n) {
        const archive_controls &k = c.controls(n);
        const t5_arcdescr &d = c.working(n);
        const std::string period = std::to_string(k.hours) + ":" + two_digits(k.minutes) + ":" + two_digits(k.seconds);
        const std::string fields = fields_text(k.items);
        std::printf("%s %d\n", tr("архив", "archive"), n);
        std::printf("  %s: %s\n", tr("период", "period"), period.c_str());
        std::printf("  %s: %d %s, %s\n", tr("доля", "share"), k.share, tr("ед.", "units"),
                    t5::archive::share_percent_text(k.share).c_str());
        std::printf("  %s: %s\n", tr("данные", "fields"), fields.empty() ? tr("(нет)", "(none)") : fields.c_str());
        std::printf("  %s: %u\n", tr("длина записи", "record length"), d.reclen);
        std::printf("  %s: %d\n", tr("записей", "records"), d.reccount);
        std::printf("  %s: %u\n", tr("начальный адрес", "start address"), d.startaddr);
        std::printf("  %s\n", c.reach_label(n).c_str());
        // The last line is a --arc option that gives these same settings back to config write.
        std::printf("  --arc %d:%s:%d:%s\n", n, period.c_str(), k.share, fields.c_str());
    }
}

// The configuration of a data set, as the tab is filled after a download.
// False after one error line (pool texts 809, 810).
bool read_config(uint8_t handle, archive_config &c, int &status)
{
    // One descriptor per archive, with archives numbered from 1.
    std::array<t5_arcdescr, t5::archive::config_archives> d {};
    bool all_ok = true;
    for (uint8_t n = 1; n <= 3; ++n) {
        bool ok = false;
        // A call that fails stops at once with text 809. A call that succeeds but reports ok as
        // false is only noted, so all three archives are read before 810 is given.
        if (!t5statd2_getarcdescr(handle, &d[n - 1u], n, &ok)) {
            status = fail(pool(809));
            return false;
        }
        all_ok = all_ok && ok;
    }
    if (!all_ok) {
        status = fail(pool(810));
        return false;
    }
    // c is changed only when every descriptor was read and reported ok.
    c.fill(d);
    return true;
}

// The configuration of an archive file.
bool file_config(const std::string &file, archive_config &c, int &status)
{
    const t5_shortstring name = short_string(file);
    t5_shortstring loaded {};
    bool ok = false;
    uint8_t h = T5_NO_HANDLE;
    // A load that returns T5_START_OK with ok false counts as failed. A handle may have been given
    // even on failure, so it is freed when set.
    if (t5_load_arc(&name, &loaded, 255, &ok, T5_TYPE_STATD2, &h) != T5_START_OK || !ok) {
        if (h != T5_NO_HANDLE)
            t5_free_data(h);
        status = fail(tr("файл не загружен: ", "the file was not loaded: ") + file);
        return false;
    }
    const bool read = read_config(h, c, status);
    // The handle is freed whether or not the configuration could be read.
    t5_free_data(h);
    return read;
}

// Port, speed and device path; then, for show, the meter's configuration.
bool reach_meter(const request &a, int &status)
{
    // Bad link options end the command with status 2. A device path that cannot be switched ends
    // it with text 325.
    std::string error;
    if (!apply_link_options(a, error)) {
        status = fail(error, 2);
        return false;
    }
    if (auto path = a.get(o_path); path && !switch_path(*path)) {
        status = fail(pool(325));
        return false;
    }
    return true;
}

int config_show(const request &a, archive_config &c)
{
    // positional[0] is the verb, so a second word is the file and a third is refused.
    if (a.positional.size() > 2)
        return fail(tr("лишний аргумент ", "unexpected argument ") + a.positional[2], 2);
    int status = 0;
    if (a.positional.size() == 2) {
        if (!file_config(a.positional[1], c, status))
            return status;
    } else {
        if (!reach_meter(a, status))
            return status;
        uint8_t h = T5_NO_HANDLE;
        // The meter is downloaded first and its configuration is read from that data set. The
        // handle is freed in every case that set it.
        status = run_download(T5_TYPE_STATD2, h);
        const bool read = status == 0 && read_config(h, c, status);
        if (h != T5_NO_HANDLE)
            t5_free_data(h);
        if (!read)
            return status;
    }
    print_config(c);
    return 0;
}

// The erase window on standard error: one line when the meter starts
// erasing, one per new percentage, one at the end.
class console_erase_window : public t5::archive::erase_window_ui {
public:
    // Lets write_configuration see and change the erase state, for example when a stop is pressed.
    t5::archive::erase_window_state &state() override { return state_; }
    void open() override
    {
        state_.prepare();
        std::fprintf(stderr, "%s\n", pool(t5::archive::erase_window_state::caption_id).c_str());
    }
    int position() const override { return position_; }
    // position_ keeps the last percentage shown, which position() reports back.
    void show_progress(int percent) override
    {
        if (percent == shown_)
            return;  // the closing repeat of the last percentage
        position_ = shown_ = percent;
        std::fprintf(stderr, "%s%d%%\n", pool(t5::archive::erase_window_state::progress_text_id).c_str(), percent);
    }
    void finish(bool completed) override
    {
        state_.finish(completed);
        std::fprintf(stderr, "%s\n", pool(state_.finished_text_id()).c_str());
    }

private:
    t5::archive::erase_window_state state_;
    // shown_ starts at -1 so that a first report of 0% is still printed.
    int position_ = 0, shown_ = -1;
};

// The command line's side of the write: consent was given with --yes and the
// device path switched before; Ctrl-C is the STOP button.
class console_write : public t5::archive::write_ui {
public:
    explicit console_write(console_erase_window &w) : window_(w) {}
    // Consent was checked against --yes before the write begins, so the confirmation is always
    // given here.
    bool confirm() override { return true; }
    void enable_write(bool) override {}
    // reach_meter has already switched the commutators, so no switching is done here.
    bool commutate() override { return true; }
    void message(int32_t id, std::string_view) override
    {
        std::string text = pool(id);
        // For texts 308 and 310, the reason of the last exchange is added.
        if (id == 308 || id == 310)
            text += ": " + exchange_reason();
        // Printed as an error; the status that fail returns is not used here.
        fail(text);
    }
    // Called while the write waits. It flushes stderr so progress lines appear, sleeps 50 ms, and
    // turns Ctrl-C into the STOP press. The exchange is broken only when the erase state accepts
    // that press.
    void pump() override
    {
        std::fflush(stderr);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (ctrl_c_.interrupted() && window_.state().press())
            t5_break_obmen();
    }

private:
    console_erase_window &window_;
    interrupt_watch ctrl_c_;
};

// Erase, then the descriptors and the clock, as the window writes them.
int erase_and_write(const archive_config &c)
{
    t5::archive::write_calls calls;
    calls.set_port = [](uint8_t, uint16_t) {};  // the link options have set port and speed
    calls.erase_arc = &t5_erase_arc;
    calls.comwork_finished = &t5_comwork_finished;
    calls.comwork_ok = &t5_comwork_ok;
    calls.processed = &t5_processed;
    calls.svaz_state = &t5_svaz_state;
    calls.break_obmen = &t5_break_obmen;
    calls.write_arcdescr = &t5_write_arcdescr;
    calls.free_data = &t5_free_data;
    console_erase_window window;
    console_write ui(window);
    // The filled calls do the erasing and writing, while the two console objects show the progress
    // and carry messages and stops.
    switch (t5::archive::write_configuration(calls, c.working(), 0, 0, ui, window)) {
    case t5::archive::write_outcome::written:
        std::fprintf(stderr, "%s\n",
                     tr("конфигурация архивов и время записаны в прибор", "archive configuration and clock written"));
        return 0;
    case t5::archive::write_outcome::stopped:
        return fail(tr("стирание прервано, конфигурация не записана", "erase stopped, the configuration was not written"));
    default:
        return 1;  // the message is out
    }
}

int config_write(const request &a, const std::vector<arc_change> &changes, archive_config &c)
{
    if (a.positional.size() > 1)
        return fail(tr("лишний аргумент ", "unexpected argument ") + a.positional[1], 2);
    int status = 0;
    // Without --from, c keeps the configuration it was built with. With --from, a file that cannot
    // be read ends the command before any change is made.
    if (auto from = a.get(o_from); from && !file_config(*from, c, status))
        return status;
    // Changes are applied in command-line order, so a later --arc for the same archive is applied
    // after an earlier one.
    for (const arc_change &ch : changes)
        c.change(ch.archive, ch.controls);
    // Printed before the consent check, so a run without --yes previews the result. stdout is
    // flushed so the printout appears before the stderr lines that follow.
    print_config(c);
    std::fflush(stdout);
    // Without --yes the command ends with status 2 before the port is even set up.
    if (!a.has(o_yes))
        return fail(tr("запись стирает все архивы прибора; ничего не записано, подтвердите параметром --yes",
                       "writing erases every archive of the meter; nothing was written, confirm with --yes"),
                    2);
    if (!reach_meter(a, status))
        return status;
    std::fprintf(stderr, "%s\n",
                 tr("стираются все архивы прибора, затем записываются эти конфигурации архивов и часы компьютера",
                    "erasing every archive of the meter, then writing these archive configurations and the "
                    "computer's clock"));
    return erase_and_write(c);
}

constexpr option_row config_rows[] = {
    {{"--arc", t5::cmdline::takes::value, o_arc}, "N:ПЕРИОД:ДОЛЯ:ДАННЫЕ", "N:PERIOD:SHARE:FIELDS",
     "изменить архив N (1..3) как на вкладке настройки, по порядку параметров;\n"
     "ПЕРИОД Ч:ММ:СС или секунды (1..89999), ДОЛЯ в единицах по 64 байта (0..492),\n"
     "ДАННЫЕ через запятую: flow, steam, volume, time, date, temp (пусто: ничего)",
     "change archive N (1..3) as on the settings tab, in the order given;\n"
     "PERIOD H:MM:SS or seconds (1..89999), SHARE in units of 64 bytes (0..492),\n"
     "FIELDS a comma list of flow, steam, volume, time, date, temp (empty: none)"},
    {{"--from", t5::cmdline::takes::value, o_from}, "ФАЙЛ", "FILE",
     "начать с конфигурации файла архива (иначе: исходной вкладки настройки)",
     "start from the configuration of an archive file (else: the settings tab's defaults)"},
    {{"--yes", t5::cmdline::takes::nothing, o_yes}, nullptr, nullptr,
     "подтверждение: все архивы прибора будут стерты", "confirm: every archive of the meter will be erased"},
    {{"--path", t5::cmdline::takes::value, o_path}, "ПУТЬ", "PATH",
     "сначала переключить коммутаторы по пути к прибору (5\\0)",
     "first switch the commutators along the device path (5\\0)"},
    port_row, speed_row, timeout_row,
};

}  // namespace

const command_help config_help {
    "Использование: tovra config show ФАЙЛ\n"
    "               tovra config show [--port P] [--speed B] [--path 5\\0]\n"
    "               tovra config write [--from ФАЙЛ] [--arc N:ПЕРИОД:ДОЛЯ:ДАННЫЕ]... [--port P] [--speed B]\n"
    "                                  [--path 5\\0] --yes\n"
    "show печатает конфигурацию архивов файла или прибора (прибор сначала загружается).\n"
    "write печатает новую конфигурацию, затем стирает все архивы прибора и записывает ее\n"
    "и часы компьютера; без --yes ничего не пишется.\n",
    "Usage: tovra config show FILE\n"
    "       tovra config show [--port P] [--speed B] [--path 5\\0]\n"
    "       tovra config write [--from FILE] [--arc N:PERIOD:SHARE:FIELDS]... [--port P] [--speed B]\n"
    "                          [--path 5\\0] --yes\n"
    "show prints the archive configuration of a file or of the meter (downloaded first).\n"
    "write prints the new configuration, then erases every archive of the meter and writes\n"
    "it and the computer's clock; without --yes nothing is written.\n",
    config_rows};

int cmd_config(const request &a)
{
    // The first word is the verb. With no words, verb is "" and the usage error follows.
    const std::string verb = a.positional.empty() ? "" : a.positional.front();
    if (verb != "show" && verb != "write")
        return fail(tr("ожидается show или write", "show or write expected"), 2);
    // show accepts none of the write options; this is checked before any --arc is parsed.
    if (verb == "show" && (a.has(o_arc) || a.has(o_from) || a.has(o_yes)))
        return fail(tr("--arc, --from и --yes только для config write", "--arc, --from and --yes are for config write"),
                    2);
    // Every --arc is checked before anything else happens.
    std::vector<arc_change> changes;
    for (const std::string &spec : a.every(o_arc)) {
        arc_change ch;
        std::string error;
        // A bad spec ends the command with status 2 and a message naming that spec, before any
        // port or file is used.
        if (!parse_arc(spec, ch, error))
            return fail(error, 2);
        changes.push_back(ch);
    }

    t5_set_message_handler(&message_to_stderr);
    // Sets the language of the texts archive_config produces, the same language that pool() uses.
    t5::lang::localization loc(t5::lang::lorvex_pool());
    loc.set_language(static_cast<uint8_t>(lang));
    archive_config c(loc);
    // Messages from archive_config go to stderr as "tovra: caption: text". The sizes are passed
    // because a string_view need not end with a null.
    c.set_message_sink([](std::string_view text, std::string_view caption) {
        std::fprintf(stderr, "tovra: %.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                     static_cast<int>(text.size()), text.data());
    });
    return verb == "show" ? config_show(a, c) : config_write(a, changes, c);
}

}  // namespace cli
