// Commutator network, device list and portable storage: tovra scan,
// tovra devices, tovra storage, and the switching before a download.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "archive_source.h"
#include "cli.h"
#include "tovracom.h"

namespace cli {
namespace {

// Written only by on_break and read by cmd_scan's wait loop, which sends the break to the library
// itself.
std::atomic<bool> g_break {false};
void on_break(int) { g_break.store(true); }

// Every entry of a device list the library keeps (indices 0..200).
constexpr int32_t list_last = 200;

// Every storage failure reports the library's exchange reason with fail's default status.
int storage_failed() { return fail(tr("накопитель: ", "storage: ") + exchange_reason()); }

// time_of_day is a fraction of a day, rounded to the nearest minute: 0.25 gives 360 minutes, shown
// as 06:00. A negative value means no time, shown as --:--.
std::string entry_time(const tsyom_direntry &e)
{
    char buf[64];
    if (e.time_of_day < 0) {
        std::snprintf(buf, sizeof buf, "%02u.%02u --:--", e.day, e.month);
    } else {
        const int minutes = static_cast<int>(e.time_of_day * 1440.0 + 0.5);
        std::snprintf(buf, sizeof buf, "%02u.%02u %02d:%02d", e.day, e.month, minutes / 60, minutes % 60);
    }
    return buf;
}

// Reads the head first, then entries 0..files-1 one by one, so the count from the head bounds the
// listing.
int storage_list(const request &)
{
    uint8_t files = 0;
    int32_t free_bytes = 0;
    bool ok = false;
    t5_syom_gethead(&files, &free_bytes, &ok);
    // Without a head nothing is listed, not even the count line.
    if (!ok)
        return storage_failed();
    std::printf("%s %u, %s %d\n", tr("файлов:", "files:"), files, tr("свободно байт:", "free bytes:"), free_bytes);
    int status = 0;
    for (unsigned i = 0; i < files; ++i) {
        tsyom_direntry e {};
        t5_syom_getdirentry(static_cast<uint8_t>(i), &e, &ok);
        if (!ok) {
            std::printf("%u %s\n", i, tr("ошибка чтения", "read error"));
            // One unreadable entry does not stop the listing, but the command still ends with the
            // failure status.
            status = storage_failed();
            continue;
        }
        std::printf("%u  %s  %s %d  %s  %d\n", e.file_index, text_of(e.type_name).c_str(),
                    tr("прибор", "meter"), e.device_number, entry_time(e).c_str(), e.first_number);
    }
    return status;
}

int storage_clear(const request &a)
{
    // Without --yes the command fails with status 2 before anything is sent to the device.
    if (!a.has(o_yes))
        return fail(tr("очистка стирает все файлы накопителя: добавьте --yes",
                       "clearing deletes every file on the storage: add --yes"),
                    2);
    bool ok = false;
    t5_syom_format(&ok);
    if (!ok)
        return storage_failed();
    std::printf("%s\n", tr("накопитель очищен", "the storage is clear"));
    return 0;
}

int storage_download(const request &a)
{
    // positional[0] is the word download and positional[1] the file number.
    if (a.positional.size() != 2)
        return fail(tr("укажите номер файла: tovra storage download N -o ФАЙЛ",
                       "give the file number: tovra storage download N -o FILE"),
                    2);
    char *end = nullptr;
    const long index = std::strtol(a.positional[1].c_str(), &end, 10);
    // A null end or characters after the digits reject the number, as does anything outside
    // 0..255.
    if (!end || *end || index < 0 || index > 255)
        return fail(tr("номер файла: от 0 до 255", "file number must be 0..255"), 2);
    // The entry request chooses the file that the download then receives.
    tsyom_direntry e {};
    bool ok = false;
    t5_syom_getdirentry(static_cast<uint8_t>(index), &e, &ok);
    if (!ok)
        return storage_failed();
    const char *family = nullptr;
    // The entry's arc_kind picks the download family: 0x37 is statd2 and 0x18 is stat. Any other
    // kind fails here, before any download starts.
    if (e.arc_kind == 0x37)
        family = "statd2";
    else if (e.arc_kind == 0x18)
        family = "stat";
    else
        return fail(tr("файл неизвестного вида: ", "a file of unknown kind: ") + text_of(e.type_name));
    // The description goes to standard error, apart from what the download writes to standard
    // output.
    std::fprintf(stderr, "%s %ld: %s, %s %d\n", tr("файл", "file"), index, text_of(e.type_name).c_str(),
                 tr("прибор", "meter"), e.device_number);
    // The download of the chosen file is tovra download of its family.
    request d;
    // A new request is built, so only the options copied below reach cmd_download.
    d.help = &download_help;
    d.set(o_family, {family});
    // Only the link and output options are passed on, because the family is fixed by the entry's
    // kind.
    for (opt key : {o_port, o_speed, o_timeout, o_output, o_force, o_info})
        if (a.has(key))
            d.set(key, a.values(key));
    return cmd_download(d);
}

// The list is taken by value, so the padding below never changes the caller's vector.
void save_devices(std::vector<tprib_rec> list)
{
    // Every index is rewritten, so no entry of a longer earlier list stays.
    list.resize(list_last + 1);
    t5commut_savelist(list.data(), list_last);
}

}  // namespace

// Reads all list_last + 1 slots and keeps the entries before the first empty path. A filled entry
// after an empty one is dropped.
std::vector<tprib_rec> load_devices()
{
    std::vector<tprib_rec> list(list_last + 1);
    t5commut_loadlist(list.data(), list_last);
    // Only the entries up to the first empty path make the list.
    std::vector<tprib_rec> out;
    for (const tprib_rec &r : list) {
        if (r.path.len == 0)
            break;
        out.push_back(r);
    }
    return out;
}

// The path is set first and then the switch is made. The result is whether t5commut_commutate
// succeeded.
bool switch_path(const std::string &path)
{
    const t5_shortstring p = short_string(path);
    t5commut_setcommutation(&p);
    return t5commut_commutate();
}

namespace {

// The link options plus the answer timeout that cmd_scan checks and passes to the library.
constexpr option_row scan_rows[] = {
    port_row, speed_row, timeout_row,
    {{"--scan-timeout", t5::cmdline::takes::value, o_scan_timeout}, "S", "S",
     "ожидание ответа, от 0.1 до 0.9 с (0.4)", "answer timeout, 0.1 to 0.9 s (0.4)"},
};
// The link options, the output options used by storage download, and --yes for storage clear.
constexpr option_row storage_rows[] = {
    port_row, speed_row, timeout_row,
    output_row, output_long_row, force_row, info_row,
    {{"--yes", t5::cmdline::takes::nothing, o_yes}, nullptr, nullptr,
     "подтверждение: все файлы накопителя будут стерты", "confirm: every file on the storage will be deleted"},
};

}  // namespace

const command_help scan_help {
    "Использование: tovra scan [--port P] [--scan-timeout S]\n"
    "  ищет приборы за коммутаторами и печатает пути к ним;\n"
    "  Ctrl-C прерывает поиск (найденное до того печатается)\n",
    "Usage: tovra scan [--port P] [--scan-timeout S]\n"
    "  finds the meters behind commutators and prints their device paths;\n"
    "  Ctrl-C stops the scan (what was found so far is printed)\n",
    scan_rows};
const command_help storage_help {
    "Использование: tovra storage list | clear --yes | download N -o ФАЙЛ [--force]\n"
    "  list      число файлов, свободная память и каталог накопителя\n"
    "  clear     стереть все файлы накопителя\n"
    "  download  загрузить файл N накопителя (и сохранить с -o)\n",
    "Usage: tovra storage list | clear --yes | download N -o FILE [--force]\n"
    "  list      file count, free memory and the directory of the storage\n"
    "  clear     delete every file on the storage\n"
    "  download  download file N of the storage (save it with -o)\n",
    storage_rows};
const command_help devices_help {
    "Использование: tovra devices list | add ИМЯ ПУТЬ | remove N|ИМЯ\n"
    "  список приборов за коммутаторами (tovracom.ini): имя и путь, как 5\\0\n",
    "Usage: tovra devices list | add NAME PATH | remove N|NAME\n"
    "  the list of meters behind commutators (tovracom.ini): a name and a path like 5\\0\n",
    {}};

int cmd_scan(const request &a)
{
    std::string error;
    if (!apply_link_options(a, error))
        return fail(error, 2);
    // Only 0.1..0.9 inclusive is accepted. A non-number reads as 0 through atof and is rejected,
    // and the negated test also rejects NaN.
    if (auto t = a.get(o_scan_timeout)) {
        const double v = std::atof(t->c_str());
        if (!(v >= 0.1 && v <= 0.9))
            return fail(tr("--scan-timeout: от 0.1 до 0.9 с", "--scan-timeout: 0.1 to 0.9 seconds"), 2);
        t5commut_scantimeout(static_cast<float>(v));
    }
    uint8_t port = 0;
    // Only these spellings of COM2 select port 1. Any other --port value, or none, scans port 0.
    if (auto p = a.get(o_port); p && (*p == "COM2" || *p == "com2" || *p == "2"))
        port = 1;

    // The SIGINT handler is installed for the scan only, and the previous one is restored once the
    // wait ends.
    struct sigaction sa {};
    sa.sa_handler = on_break;
    sigemptyset(&sa.sa_mask);
    struct sigaction old {};
    sigaction(SIGINT, &sa, &old);
    const auto start = std::chrono::steady_clock::now();
    t5commut_scan(port);
    bool break_sent = false;
    const bool tty = ::isatty(STDERR_FILENO);
    long shown = -1;
    // The loop polls every 50 ms until the library reports its work finished.
    while (!t5_comwork_finished()) {
        // After Ctrl-C the break is sent once and the loop keeps waiting, so the paths found so
        // far can still be read below.
        if (g_break.load() && !break_sent) {
            t5_break_obmen();
            break_sent = true;
            std::fprintf(stderr, "\n%s\n", tr("поиск прерван", "scan stopped"));
        }
        const long seconds = static_cast<long>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());
        // Progress is shown only on a terminal and is redrawn in place with a carriage return once
        // per elapsed second.
        if (tty && seconds != shown) {
            std::fprintf(stderr, "\r%s %ld s", tr("поиск приборов...", "scanning..."), seconds);
            std::fflush(stderr);
            shown = seconds;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (tty)
        std::fprintf(stderr, "\n");
    sigaction(SIGINT, &old, nullptr);

    std::vector<tprib_rec> found(list_last + 1);
    t5commut_scanres(found.data(), list_last);
    int count = 0;
    // Empty paths are skipped rather than ending the loop, unlike load_devices, so a gap in the
    // results hides nothing after it.
    for (const tprib_rec &r : found) {
        if (r.path.len == 0)
            continue;
        std::printf("%s\n", text_of(r.path).c_str());
        ++count;
    }
    std::fprintf(stderr, "%s %d\n", tr("найдено путей:", "device paths found:"), count);
    if (count == 0)
        std::fprintf(stderr, "%s\n",
                     tr("(прибор прямо на линии, без коммутатора, пути не имеет)",
                        "(a meter on the line itself, without a commutator, has no path)"));
    // 130 after Ctrl-C is the usual 128 plus SIGINT.
    return break_sent ? 130 : 0;
}

int cmd_storage(const request &a)
{
    std::string error;
    const std::string what = a.positional.empty() ? "" : a.positional.front();
    // An unknown or missing subcommand prints the help to standard output and returns 2 before any
    // link option is applied.
    if (what != "list" && what != "clear" && what != "download") {
        print_help(storage_help, stdout);
        return 2;
    }
    if (!apply_link_options(a, error))
        return fail(error, 2);
    // The link options and the message handler are set before any exchange of the three
    // subcommands.
    t5_set_message_handler(&message_to_stderr);
    if (what == "list")
        return storage_list(a);
    if (what == "clear")
        return storage_clear(a);
    return storage_download(a);
}

int cmd_devices(const request &a)
{
    const std::string what = a.positional.empty() ? "" : a.positional.front();
    // Each subcommand needs exactly its own count of words: list alone, add with a name and a
    // path, remove with one key.
    const bool known = (what == "list" && a.positional.size() == 1) || (what == "add" && a.positional.size() == 3) ||
                       (what == "remove" && a.positional.size() == 2);
    if (!known) {
        print_help(devices_help, stdout);
        return 2;
    }
    std::vector<tprib_rec> list = load_devices();
    if (what == "list") {
        for (std::size_t i = 0; i < list.size(); ++i)
            std::printf("%zu\t%s\t%s\n", i, text_of(list[i].name).c_str(), text_of(list[i].path).c_str());
        return 0;
    }
    if (what == "add") {
        const std::string &path = a.positional[2];
        if (path.empty())
            return fail(tr("путь не может быть пустым", "the path must not be empty"), 2);
        // The list holds at most list_last + 1 = 201 entries, so adding to a full list fails.
        if (list.size() > static_cast<std::size_t>(list_last))
            return fail(tr("список полон", "the list is full"));
        tprib_rec r {};
        r.name = short_string(a.positional[1]);
        r.path = short_string(path);
        list.push_back(r);
        save_devices(list);
        // The new entry is last, so its number is the list size minus one.
        std::printf("%zu\t%s\t%s\n", list.size() - 1, text_of(r.name).c_str(), text_of(r.path).c_str());
        return 0;
    }
    const std::string &key = a.positional[1];
    std::size_t at = list.size();
    char *end = nullptr;
    const long n = std::strtol(key.c_str(), &end, 10);
    // The key is taken as a number only when it is all digits and within the list. Otherwise it is
    // looked up as a name, and the first match wins: with two entries, "3" is searched for as a
    // name.
    if (end && !*end && !key.empty() && n >= 0 && static_cast<std::size_t>(n) < list.size())
        at = static_cast<std::size_t>(n);
    for (std::size_t i = 0; at == list.size() && i < list.size(); ++i)
        if (text_of(list[i].name) == key)
            at = i;
    if (at == list.size())
        return fail(tr("нет такого прибора: ", "no such device: ") + key);
    // Erasing moves every later entry down, so their numbers in devices list drop by one.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    save_devices(list);
    return 0;
}

}  // namespace cli
