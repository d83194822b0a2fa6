// show FILE: the archives of an archive file as the program's views show
// them: the text view, the table as CSV, or every kept record as JSON.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arcshow.h"
#include "cli.h"
#include "lang/strings.h"
#include "linked_calls.h"
#include "rtc.h"
#include "tovracom.h"
#include "ufloatb.h"

namespace cli {

namespace {

using namespace t5::archive;

struct show_options {
    std::string file;
    int archive = 0;  // 0: the last archive that holds data
    bool range = false;
    std::string range_start, range_end;
    int interval = 0;  // 1-based; 0: none
    std::string format = "text";
};

void show_usage(FILE *out)
{
    std::fputs(tr("Использование: tovra show ФАЙЛ [--archive N] [--range \"Д.ММ ЧЧ:ММ\" \"Д.ММ ЧЧ:ММ\"]\n"
                  "                  [--interval K] [--format text|csv|json] [--lang ru|en]\n"
                  "  --archive N    архив 1..3 (по умолчанию последний с данными)\n"
                  "  --range A B    только записи от A до B (\"5.03 7:05\", \"5.03\" или \"7:05\")\n"
                  "  --interval K   только интервал без выключений № K\n"
                  "  --format F     text: текст; csv: таблица; json: записи со значениями\n",
                  "Usage: tovra show FILE [--archive N] [--range \"D.MM HH:MM\" \"D.MM HH:MM\"]\n"
                  "                  [--interval K] [--format text|csv|json] [--lang ru|en]\n"
                  "  --archive N    archive 1..3 (default: the last that holds data)\n"
                  "  --range A B    only the records from A to B (\"5.03 7:05\", \"5.03\" or \"7:05\")\n"
                  "  --interval K   only interval without shutdown No. K\n"
                  "  --format F     text: the text view; csv: the table; json: records with values\n"),
               out);
}

bool parse_int(const std::string &s, int lo, int hi, int &out)
{
    if (s.empty() || s.size() > 9)
        return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// "D.MM HH:MM", "D.MM" or "HH:MM" into the day, month index, hour and
// minute of one end of a range; parts not given keep their values.
bool parse_range_point(const std::string &text, uint8_t &day, uint8_t &month, uint8_t &hour, uint8_t &minute)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ')
            ++j;
        if (j > i)
            parts.push_back(text.substr(i, j - i));
        i = j;
    }
    if (parts.empty() || parts.size() > 2)
        return false;
    bool have_date = false, have_time = false;
    for (const std::string &p : parts) {
        const size_t dot = p.find('.'), colon = p.find(':');
        int a = 0, b = 0;
        if (dot != std::string::npos && !have_date) {
            if (!parse_int(p.substr(0, dot), 1, 31, a) || !parse_int(p.substr(dot + 1), 1, 12, b))
                return false;
            day = static_cast<uint8_t>(a);
            month = static_cast<uint8_t>(b - 1);
            have_date = true;
        } else if (colon != std::string::npos && !have_time) {
            if (!parse_int(p.substr(0, colon), 0, 23, a) || !parse_int(p.substr(colon + 1), 0, 59, b))
                return false;
            hour = static_cast<uint8_t>(a);
            minute = static_cast<uint8_t>(b);
            have_time = true;
        } else {
            return false;
        }
    }
    return true;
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

// A cell of a number column as a JSON number (null for NAN and infinities).
std::string json_number(const std::string &cell)
{
    return decimal_parse(cell) ? cell : std::string("null");
}

std::string csv_field(const std::string &s)
{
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

void write_text(const archive_model &m)
{
    std::string out;
    for (const std::string &line : m.text_lines()) {
        out += line;
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

void write_csv(const archive_model &m)
{
    const cell_grid &g = m.table();
    std::string out;
    for (int32_t r = 0; r < g.rows(); ++r) {
        if (r > 0 && m.row_records()[static_cast<size_t>(r)] < 0)
            continue;  // the empty row of a selection that keeps nothing
        for (int32_t c = 0; c < g.columns(); ++c) {
            if (c)
                out += ',';
            out += csv_field(g.cell(r, c));
        }
        out += "\r\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

const char *mode_name(int32_t mode)
{
    switch (mode) {
    case mode_range: return "range";
    case mode_interval: return "interval";
    default: return "whole";
    }
}

void write_json(const archive_model &m)
{
    const cell_grid &g = m.table();
    const int n = m.shown_archive();
    const t5_arcdescr &d = m.descriptor(n);
    std::string out = "{\n";
    out += "  \"archive\": " + std::to_string(n) + ",\n";
    out += "  \"name\": " + json_string(m.archive_name(n)) + ",\n";
    out += "  \"serial\": " + (m.serial_number() > 0 ? std::to_string(m.serial_number()) : std::string("null")) + ",\n";
    out += "  \"period\": " + std::to_string(d.period) + ",\n";
    out += "  \"mode\": \"" + std::string(mode_name(m.selection().mode)) + "\",\n";
    out += "  \"records\": [";
    const auto col = [&](field_index f) { return static_cast<int32_t>(m.field(f).column); };
    const int32_t notes_pos = m.field(f_notes).position;
    bool first_record = true;
    for (int32_t r = 1; r < g.rows(); ++r) {
        const int32_t k = m.row_records()[static_cast<size_t>(r)];
        if (k < 0)
            continue;
        const uint8_t *rec = m.store().slot(n, k);
        out += first_record ? "\n    {" : ",\n    {";
        first_record = false;
        out += "\"index\": " + std::to_string(k);
        double when = 0.0;
        const struct {
            field_index f;
            const char *key;
        } numbers[] = {{f_volume_flow, "volume_flow"},
                       {f_steam_flow, "steam_flow"},
                       {f_total_volume, "total_volume"},
                       {f_steam_temperature, "steam_temperature"}};
        for (const auto &nf : numbers)
            if (m.shown(nf.f))
                out += ", \"" + std::string(nf.key) + "\": " + json_number(g.cell(r, col(nf.f)));
        if (m.date_present()) {
            const uint8_t *p = rec + m.field(f_date).position;
            const clock_date cd = decode_clock_date(p[0], p[1]);
            when += date_value_2000(cd.month, cd.day);
            out += ", \"date\": {\"day\": " + std::to_string(cd.day) + ", \"month\": " + std::to_string(cd.month) +
                   ", \"valid\": " + (cd.valid ? "true" : "false") + ", \"text\": " + json_string(g.cell(r, col(f_date))) +
                   "}";
        }
        if (m.time_present()) {
            const uint8_t *p = rec + m.field(f_time).position;
            const clock_time ct = decode_clock_time(p[0], p[1]);
            when += time_value(ct.hours, ct.minutes);
            out += ", \"time\": {\"hour\": " + std::to_string(ct.hours) + ", \"minute\": " +
                   std::to_string(ct.minutes) + ", \"valid\": " + (ct.valid ? "true" : "false") +
                   ", \"text\": " + json_string(g.cell(r, col(f_time))) + "}";
        }
        if (m.date_present() || m.time_present())
            out += ", \"datetime\": " + decimal_text(when, 6);
        if (m.field(f_measurement).present())
            out += ", \"measurement\": " + std::to_string(rec[m.field(f_measurement).position]);
        if (m.shown(f_abnormal))
            out += ", \"abnormal_percent\": " + std::to_string(rec[m.field(f_abnormal).position]);
        const uint8_t b = rec[notes_pos];
        const notes_info ni = decode_notes(b, k == 0);
        const auto flag = [](bool v) { return v ? "true" : "false"; };
        out += ", \"notes\": {\"text\": " + json_string(g.cell(r, col(f_notes))) + ", \"byte\": " + std::to_string(b) +
               ", \"power_on\": " + flag(ni.power_on) + ", \"power_off\": " + flag(ni.power_off) +
               ", \"read_data\": " + flag(ni.read_data) + ", \"sensors_connected\": " + flag(ni.sensors_connected) +
               ", \"sensors_unplugged\": " + flag(ni.sensors_unplugged) +
               ", \"interval_start\": " + flag(ni.starts_interval) + "}";
        out += "}";
    }
    out += first_record ? "]\n}\n" : "\n  ]\n}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
}

int32_t message_to_stderr(const char *text, const char *caption, int32_t kind)
{
    std::string t = text;
    for (auto &c : t)
        if (c == '\r' || c == '\n')
            c = ' ';
    std::fprintf(stderr, "tovra: %s: %s\n", caption, t.c_str());
    return kind == T5_MSG_CONFIRM ? 0 : 1;
}

t5_shortstring short_string(const std::string &s)
{
    t5_shortstring out {};
    size_t n = std::min<size_t>(s.size(), 255);
    while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    out.len = static_cast<uint8_t>(n);
    std::memcpy(out.text, s.data(), n);
    return out;
}

bool parse_show(int argc, char **argv, show_options &o, std::string &error)
{
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&](std::string &into) {
            if (i + 1 >= argc) {
                error = a + tr(": нужно значение", ": a value is needed");
                return false;
            }
            into = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--archive") {
            if (!value(v) || !parse_int(v, 1, 3, o.archive)) {
                error = "--archive: 1, 2 " + std::string(tr("или", "or")) + " 3";
                return false;
            }
        } else if (a == "--range") {
            if (!value(o.range_start) || !value(o.range_end))
                return false;
            o.range = true;
        } else if (a == "--interval") {
            if (!value(v) || !parse_int(v, 1, 100000, o.interval)) {
                error = tr("--interval: номер интервала от 1", "--interval: an interval number from 1");
                return false;
            }
        } else if (a == "--format") {
            if (!value(o.format))
                return false;
            if (o.format != "text" && o.format != "csv" && o.format != "json") {
                error = "--format: text, csv " + std::string(tr("или", "or")) + " json";
                return false;
            }
        } else if (a == "--lang") {
            if (!value(v) || (v != "ru" && v != "en")) {
                error = "--lang: ru or en";
                return false;
            }
            lang = v == "ru" ? 0 : 1;
        } else if (a.size() > 1 && a[0] == '-') {
            error = tr("неизвестный параметр ", "unknown option ") + a;
            return false;
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            error = tr("лишний аргумент ", "extra argument ") + a;
            return false;
        }
    }
    if (o.range && o.interval) {
        error = tr("--range и --interval вместе невозможны", "--range and --interval exclude each other");
        return false;
    }
    if (o.file.empty()) {
        error = tr("не указан файл архива", "no archive file given");
        return false;
    }
    return true;
}

}  // namespace

int cmd_show(int argc, char **argv)
{
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            show_usage(stdout);
            return 0;
        }
    show_options o;
    std::string error;
    if (!parse_show(argc, argv, o, error)) {
        show_usage(stderr);
        return fail(error, 2);
    }
    t5_change_language(static_cast<uint8_t>(lang));
    t5::lang::localization &loc = t5::lang::lorvex_localization();
    loc.set_language(static_cast<uint8_t>(lang));
    t5_set_message_handler(&message_to_stderr);

    const t5_shortstring name = short_string(o.file);
    t5_shortstring loaded {};
    bool ok = false;
    uint8_t h = T5_NO_HANDLE;
    if (t5_load_arc(&name, &loaded, 255, &ok, T5_TYPE_STATD2, &h) != T5_START_OK)
        return fail(tr("файл не загружен", "the file was not loaded"));
    if (!ok) {
        t5_free_data(h);
        return fail(tr("файл не загружен: ", "the file was not loaded: ") + o.file);
    }

    archive_model model(loc);
    model.set_message_sink([&loc](int32_t id, std::string_view caption) {
        std::fprintf(stderr, "tovra: %.*s: %s\n", static_cast<int>(caption.size()), caption.data(), loc.text(id).c_str());
    });
    model.attach(linked_library_calls(), h);
    model.fetch_records();
    model.read_parameters();
    model.read_descriptors();
    model.refresh_archive_list(false);

    int status = 0;
    if (!model.archive_list_enabled() || model.data_error()) {
        status = fail(loc.text(311));
    } else if (o.archive && model.archive_name(o.archive).empty()) {
        status = fail(tr("в архиве ", "archive ") + std::to_string(o.archive) +
                      tr(" нет данных", " holds no data"));
    } else {
        if (o.archive)
            model.set_shown_archive(o.archive);
        // Preliminary builds (bounds from the first and last record, the
        // interval list) stay quiet about clock errors; the final one warns.
        model.set_warn_clock_errors(false);
        if (o.range) {
            model.set_display_mode(mode_range);
            model.set_range_applied(-1);
            model.rebuild();
            range_bounds b = model.selection().bounds;
            if (!parse_range_point(o.range_start, b.start_day, b.start_month, b.start_hour, b.start_minute) ||
                !parse_range_point(o.range_end, b.end_day, b.end_month, b.end_hour, b.end_minute)) {
                t5_free_data(h);
                return fail(tr("--range: ожидается \"Д.ММ ЧЧ:ММ\"", "--range: \"D.MM HH:MM\" expected"), 2);
            }
            model.set_range_bounds(b);
            model.set_range_applied(0);
        } else if (o.interval) {
            model.set_display_mode(mode_interval);
            model.set_chosen_interval(-1);
            model.rebuild();
            const size_t count = model.interval_list().size();
            if (static_cast<size_t>(o.interval) > count) {
                t5_free_data(h);
                return fail(tr("нет интервала № ", "no interval No. ") + std::to_string(o.interval) + " (" +
                            std::to_string(count) + ")");
            }
            model.set_chosen_interval(o.interval - 1);
        } else {
            model.set_display_mode(mode_whole);
            model.set_range_applied(-1);
        }
        model.set_warn_clock_errors(true);
        model.rebuild();
        if (o.format == "csv")
            write_csv(model);
        else if (o.format == "json")
            write_json(model);
        else
            write_text(model);
    }
    t5_free_data(h);
    return status;
}

}  // namespace cli
