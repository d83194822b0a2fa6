// download -o FILE and info: archive memory from a meter or a file.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archive_source.h"
#include "cli.h"
#include "history_cli.h"
#include "tovracom.h"

namespace cli {

int run_download(uint8_t family, uint8_t &handle);

namespace {

// Block layout of a family: block count, block length, marker.
struct layout {
    // Block count, bytes per block, and the byte a good block starts with.
    int blocks, length;
    uint8_t marker;
};
layout layout_of(uint8_t family)
{
    switch (family) {
    case T5_TYPE_SERV: return {512, 72, 0x71};
    case T5_TYPE_STAT: return {960, 36, 0x18};
    // stat_d2 and any family not listed share this layout.
    default: return {1024, 36, 0x37};
    }
}

void print_block_checks(uint8_t handle, uint8_t family)
{
    // A first call with no buffer gives the image size; a negative size leaves the buffer empty.
    const int32_t size = t5_data_image(handle, nullptr, 0);
    std::vector<uint8_t> img(static_cast<size_t>(std::max(size, 0)));
    t5_data_image(handle, img.data(), size);
    const layout l = layout_of(family);
    int good = 0;
    for (int k = 0; k < l.blocks; ++k) {
        const size_t off = static_cast<size_t>(k) * l.length;
        // Stops at the first block that does not fit whole, so a short image counts only complete
        // blocks.
        if (off + l.length > img.size())
            break;
        unsigned sum = 0;
        for (int i = 0; i < l.length; ++i)
            sum += img[off + i];
        // A block counts as good when the low byte of its byte sum is 0xFF and its first byte is
        // the family's marker; a sum of 0x2FF passes the sum test.
        if ((sum & 0xFF) == 0xFF && img[off] == l.marker)
            ++good;
    }
    // The block count printed is the layout's, not the number found in the image; the byte count
    // is the image size.
    std::printf("%s %d %s %d, %s %d\n", tr("блоков:", "blocks:"), l.blocks, tr("байт", "bytes"), size,
                tr("с верной контрольной суммой:", "with good checksums:"), good);
}

const char *yes_no(bool ok) { return ok ? tr("верно", "good") : tr("ОШИБКА КОНТРОЛЬНОЙ СУММЫ", "CHECKSUM ERROR"); }

std::string clock_text(double day_fraction, uint16_t day, uint16_t month)
{
    // A negative day fraction marks an invalid clock.
    if (day_fraction < 0)
        return tr("неверное время", "invalid time");
    // The day fraction becomes whole minutes: 0.3 * 1440 = 432, printed as 07:12.
    const int minutes = static_cast<int>(std::lround(day_fraction * 1440.0));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02u.%02u %02d:%02d", day, month, minutes / 60, minutes % 60);
    return buf;
}

// The records a damaged record cuts off, when there are any (show reads
// stat_d2 files only).
void print_beyond(bool counted, int32_t beyond, uint8_t family)
{
    if (counted && beyond > 0)
        std::printf("  %s %d%s\n",
                    tr("за поврежденной записью еще более старых записей:", "older records beyond a damaged record:"),
                    beyond, family == T5_TYPE_STATD2 ? " (tovra show --beyond-damage)" : "");
}

void print_descriptors(uint8_t handle, uint8_t family)
{
    for (uint8_t arc = 1; arc <= 3; ++arc) {
        t5_arcdescr d {};
        bool ok = false;
        int32_t used = 0;
        // serv uses the serv calls, any other family the stat_d2 ones; only stat_d2 and serv reach
        // this function.
        const bool got = family == T5_TYPE_SERV ? t5serv_getarcdescr(handle, &d, arc, &ok)
                                                 : t5statd2_getarcdescr(handle, &d, arc, &ok);
        const bool counted = family == T5_TYPE_SERV ? t5serv_getusedrecs(handle, &used, arc)
                                                     : t5statd2_getusedrecs(handle, &used, arc);
        // Without a descriptor the archive is reported as having no data and its used and beyond
        // counts are not printed.
        if (!got) {
            std::printf("%s %u: %s\n", tr("архив", "archive"), arc, tr("нет данных", "no data"));
            continue;
        }
        // The valid record count prints as -1 when it could not be read; the closing word reports
        // the descriptor's checksum.
        std::printf("%s %u: %s %d s, %s %d, %s %u, %s %d, %s %02x %02x %02x %02x, %s %u, %s %d (%s)\n",
                    tr("архив", "archive"), arc, tr("период", "period"), d.period, tr("записей", "slots"), d.reccount,
                    tr("длина записи", "record length"), d.reclen, tr("индекс записи", "write index"), d.writeindex,
                    tr("выбор данных", "data selection"), d.datsel1, d.datsel2, d.datsel3, d.datsel4,
                    tr("адрес", "address"), d.startaddr, tr("верных записей", "valid records"), counted ? used : -1,
                    yes_no(ok));
        int32_t beyond = 0;
        const bool beyond_counted = family == T5_TYPE_SERV ? t5serv_getbeyondrecs(handle, &beyond, arc)
                                                           : t5statd2_getbeyondrecs(handle, &beyond, arc);
        print_beyond(beyond_counted, beyond, family);
    }
}

int print_info(uint8_t handle)
{
    // The family comes from the loaded data, not from --family.
    const uint8_t family = t5_data_type(handle);
    print_block_checks(handle, family);
    if (family == T5_TYPE_STATD2) {
        t5_params_rec p {};
        bool ok = false;
        if (t5statd2_getparams(handle, &p, &ok)) {
            std::printf("%s (%s)\n", tr("параметры прибора", "device parameters"), yes_no(ok));
            // Volume is counter * 10^(exp - 3): counter 12345 with exp 2 prints 1234.500.
            std::printf("  %s %u x 10^(%d-3) = %.3f m3\n", tr("объем", "volume"), p.volume_counter, p.volume_exp,
                        p.volume_counter * std::pow(10.0, p.volume_exp - 3.0));
            std::printf("  %s %u s\n", tr("время работы", "operating time"), p.work_seconds);
            std::printf("  %s %.1f C\n", tr("температура пара", "steam temperature"), p.steam_temp);
            std::printf("  %s %s\n", tr("среда", "medium"), p.steam ? tr("вода/пар", "water/steam") : tr("вода", "water"));
            std::printf("  %s %s\n", tr("часы", "clock"), clock_text(p.clock_time, p.clock_day, p.clock_month).c_str());
        }
        int32_t serial = -1;
        bool sok = false;
        // The serial line appears only when the serial could be read.
        if (t5statd2_getarc_serial(handle, &serial, &sok))
            std::printf("%s %d (%s)\n", tr("серийный номер", "serial number"), serial, yes_no(sok));
        print_descriptors(handle, family);
    } else if (family == T5_TYPE_SERV) {
        t5_serv_params_rec p {};
        bool ok = false;
        if (t5serv_getparams(handle, &p, &ok)) {
            std::printf("%s (%s)\n", tr("параметры прибора", "device parameters"), yes_no(ok));
            std::printf("  %s %u %u\n", tr("формат", "format"), p.format1, p.format2);
            std::printf("  %s %.6g %.6g\n", tr("счетчики", "counters"), p.fixed1, p.fixed2);
            std::printf("  %s %s\n", tr("часы", "clock"), clock_text(p.clock_time, p.clock_day, p.clock_month).c_str());
        }
        print_descriptors(handle, family);
    } else if (family == T5_TYPE_STAT) {
        int32_t used = 0;
        bool medium = false;
        // The results of these two calls are not checked; the printed values then keep their
        // initial 0 and water.
        t5stat_getusedrecs(handle, &used);
        t5stat_getsreda(handle, &medium);
        std::printf("%s %d, %s %s\n", tr("верных записей", "valid records"), used, tr("среда", "medium"),
                    medium ? tr("вода/пар", "water/steam") : tr("вода", "water"));
        int32_t beyond = 0;
        const bool beyond_counted = t5stat_getbeyondrecs(handle, &beyond);
        print_beyond(beyond_counted, beyond, family);
    }
    // Parts that could not be read are left out rather than failing, so the status is 0.
    return 0;
}

// --force: questions (overwrite?) are answered OK.
int32_t message_force(const char *text, const char *caption, int32_t)
{
    // The text is shown as an error on standard error, and returning 1 answers any question, such
    // as overwrite, with OK.
    message_to_stderr(text, caption, T5_MSG_ERROR);
    return 1;
}

bool save(uint8_t handle, const std::string &file)
{
    const t5_shortstring name = short_string(file);
    t5_shortstring saved {};
    bool ok = false;
    // Both the call and its ok flag must succeed; saved holds the name the library actually wrote
    // to, which is what is printed.
    if (!t5_save_arc(handle, &name, &saved, 255, &ok) || !ok)
        return false;
    std::fprintf(stderr, "%s %s\n", tr("сохранено:", "saved:"), text_of(saved).c_str());
    return true;
}


}  // namespace

namespace {

// The order here is the order of the help; output_long_row has no help and is read but not listed.
constexpr option_row download_rows[] = {
    output_row, output_long_row, force_row, info_row,
    {{"--path", t5::cmdline::takes::value, o_path}, "ПУТЬ", "PATH",
     "сначала переключить коммутаторы по пути к прибору (5\\0)",
     "first switch the commutators along the device path (5\\0)"},
    {{"--keep", t5::cmdline::takes::nothing, o_keep}, nullptr, nullptr,
     "добавить загруженное в историю (см. tovra history)", "add what was downloaded to the history (see tovra history)"},
    db_row,
    port_row, speed_row, family_row, address_row, timeout_row,
};
constexpr option_row info_rows[] = {port_row, speed_row, family_row, address_row, timeout_row};

}  // namespace

const command_help download_help {"Использование: tovra download [параметры] [-o ФАЙЛ]\n",
                                  "Usage: tovra download [options] [-o FILE]\n", download_rows};
const command_help info_help {
    "Использование: tovra info ФАЙЛ | tovra info [--family F] --port P [--speed B]\n"
    "  ФАЙЛ: файл архива (.st5, .sc5, .tv5); без файла архив загружается из прибора\n",
    "Usage: tovra info FILE | tovra info [--family F] --port P [--speed B]\n"
    "  FILE: an archive file (.st5, .sc5, .tv5); without one the meter is downloaded\n",
    info_rows};

int cmd_download(const request &a)
{
    std::string error;
    uint8_t family = 0;
    // Bad link or family options end with status 2 before the meter is touched.
    if (!apply_link_options(a, error) || !family_code(a, family, error))
        return fail(error, 2);
    const auto out = a.get(o_output);
    // Set before switching and downloading, so every library message of this command goes through
    // the chosen handler.
    t5_set_message_handler(a.has(o_force) ? &message_force : &message_to_stderr);
    // The commutators are switched before the download so it reaches the meter at the end of the
    // path.
    if (auto path = a.get(o_path); path && !switch_path(*path))
        return fail(tr("не удалось переключить коммутаторы по пути ", "could not switch the commutators along the path ") +
                    *path);

    uint8_t h = T5_NO_HANDLE;
    // A failed download may still leave a handle, which is freed before returning its status.
    if (int r = run_download(family, h); r != 0) {
        if (h != T5_NO_HANDLE)
            t5_free_data(h);
        return r;
    }
    print_block_checks(h, family);
    if (a.has(o_info))
        print_info(h);
    int status = 0;
    // A failed save sets status 1 but the history step and the release of the handle still run.
    if (out && !save(h, *out))
        status = fail(tr("файл не сохранен", "the file was not saved"));
    if (a.has(o_keep)) {
        // The source recorded with the history entry, such as "port COM1" or "port /dev/ttyUSB0
        // 5\0" with --path.
        std::string source = "port " + a.get(o_port).value_or("COM1");
        if (auto path = a.get(o_path))
            source += " " + *path;
        std::string why;
        // Without --db an empty name is passed to keep_in_history.
        if (!keep_in_history(a.get(o_db).value_or(""), h, source, why))
            status = fail(tr("не добавлено в историю: ", "not added to the history: ") + why);
    }
    // Released only after printing, saving and history are done with it.
    t5_free_data(h);
    return status;
}

int cmd_info(const request &a)
{
    std::string error;
    // More than one file shows the help and ends with status 2.
    if (a.positional.size() > 1) {
        print_help(info_help, stdout);
        return 2;
    }
    uint8_t family = 0;
    // Read before either branch, so a bad --family is rejected for files as well as for downloads.
    if (!family_code(a, family, error))
        return fail(error, 2);
    t5_set_message_handler(&message_to_stderr);
    uint8_t h = T5_NO_HANDLE;
    if (a.positional.empty()) {
        // Link options matter only when downloading from the meter.
        if (!apply_link_options(a, error))
            return fail(error, 2);
        if (int r = run_download(family, h); r != 0) {
            if (h != T5_NO_HANDLE)
                t5_free_data(h);
            return r;
        }
    } else {
        // The family follows the file's extension unless --family says otherwise.
        const std::string &file = a.positional.front();
        if (!a.has(o_family)) {
            const auto dot = file.rfind('.');
            // Example: "data/arc.sc5" gives ".sc5" and the serv family; a name without a dot gives
            // "", keeping stat_d2; the match is case-sensitive.
            const std::string ext = dot == std::string::npos ? "" : file.substr(dot);
            if (ext == ".sc5")
                family = T5_TYPE_SERV;
            else if (ext == ".tv5")
                family = T5_TYPE_STAT;
        }
        const t5_shortstring name = short_string(file);
        t5_shortstring loaded {};
        bool ok = false;
        const int32_t code = t5_load_arc(&name, &loaded, 255, &ok, family, &h);
        // On a failed start no handle is freed; when the load started but ok is false, the handle
        // is released.
        if (code != T5_START_OK)
            return fail(tr("файл не загружен", "the file was not loaded"));
        if (!ok) {
            t5_free_data(h);
            return fail(tr("файл не загружен: ", "the file was not loaded: ") + file);
        }
        std::printf("%s %s\n", tr("файл", "file"), text_of(loaded).c_str());
    }
    // Both branches reach here holding a handle, which is freed after printing.
    const int r = print_info(h);
    t5_free_data(h);
    return r;
}

}  // namespace cli
