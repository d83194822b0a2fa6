// show FILE: the archives of an archive file as the program's views show
// them: the text view, the table as CSV, or every kept record as JSON.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive_source.h"
#include "cli.h"
#include "lang/strings.h"
#include "linked_calls.h"
#include "rtc.h"
#include "tovracom.h"
#include "ufloatb.h"

namespace cli {

namespace {

using namespace t5::archive;



// A cell of a number column as a JSON number (null for NAN and infinities).
std::string json_number(const std::string &cell)
{
    // The cell's text is used unchanged as the number, so a cell accepted by decimal_parse must
    // already read as JSON.
    return decimal_parse(cell) ? cell : std::string("null");
}


// The lines are joined into one buffer and written with a single fwrite.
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
        // Row 0 is the header and is always written. A later row with no record behind it is left
        // out.
        if (r > 0 && m.row_records()[static_cast<size_t>(r)] < 0)
            continue;  // the empty row of a selection that keeps nothing
        for (int32_t c = 0; c < g.columns(); ++c) {
            if (c)
                out += ',';
            out += csv_field(g.cell(r, c));
        }
        // Every row, the header included, ends with CR LF, and every cell passes through
        // csv_field.
        out += "\r\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

const char *mode_name(int32_t mode)
{
    // Any selection mode other than range or interval is reported as whole.
    switch (mode) {
    case mode_range: return "range";
    case mode_interval: return "interval";
    default: return "whole";
    }
}

void write_json(const archive_model &m)
{
    const cell_grid &g = m.table();
    // Only the archive the model shows is written.
    const int n = m.shown_archive();
    const t5_arcdescr &d = m.descriptor(n);
    std::string out = "{\n";
    out += "  \"archive\": " + std::to_string(n) + ",\n";
    out += "  \"name\": " + json_string(m.archive_name(n)) + ",\n";
    // A serial number of zero or less is written as null.
    out += "  \"serial\": " + (m.serial_number() > 0 ? std::to_string(m.serial_number()) : std::string("null")) + ",\n";
    out += "  \"period\": " + std::to_string(d.period) + ",\n";
    out += "  \"mode\": \"" + std::string(mode_name(m.selection().mode)) + "\",\n";
    out += "  \"records\": [";
    // Maps a field to its table column, where the formatted text of that field is read.
    const auto col = [&](field_index f) { return static_cast<int32_t>(m.field(f).column); };
    const int32_t notes_pos = m.field(f_notes).position;
    bool first_record = true;
    // The header row 0 is skipped, and each other row names the record index k read raw from the
    // store.
    for (int32_t r = 1; r < g.rows(); ++r) {
        const int32_t k = m.row_records()[static_cast<size_t>(r)];
        if (k < 0)
            continue;
        const uint8_t *rec = m.store().slot(n, k);
        out += first_record ? "\n    {" : ",\n    {";
        first_record = false;
        out += "\"index\": " + std::to_string(k);
        // The date and time values are added into one number, written with six decimals when
        // either field is present.
        double when = 0.0;
        const struct {
            field_index f;
            const char *key;
        } numbers[] = {{f_volume_flow, "volume_flow"},
                       {f_steam_flow, "steam_flow"},
                       {f_total_volume, "total_volume"},
                       {f_steam_temperature, "steam_temperature"}};
        // The numbers come from the formatted table cells, and only for the fields the model
        // shows.
        for (const auto &nf : numbers)
            if (m.shown(nf.f))
                out += ", \"" + std::string(nf.key) + "\": " + json_number(g.cell(r, col(nf.f)));
        if (m.date_present()) {
            const uint8_t *p = rec + m.field(f_date).position;
            // The raw bytes are decoded apart from the table's text, so the day, month and their
            // validity sit next to the shown text.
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
        // The measurement is written whenever the field is present, even when it is not shown, and
        // is taken from the raw record byte.
        if (m.field(f_measurement).present())
            out += ", \"measurement\": " + std::to_string(rec[m.field(f_measurement).position]);
        if (m.shown(f_abnormal))
            out += ", \"abnormal_percent\": " + std::to_string(rec[m.field(f_abnormal).position]);
        const uint8_t b = rec[notes_pos];
        // The flag k == 0 tells decode_notes that this is the archive's first record.
        const notes_info ni = decode_notes(b, k == 0);
        const auto flag = [](bool v) { return v ? "true" : "false"; };
        out += ", \"notes\": {\"text\": " + json_string(g.cell(r, col(f_notes))) + ", \"byte\": " + std::to_string(b) +
               ", \"power_on\": " + flag(ni.power_on) + ", \"power_off\": " + flag(ni.power_off) +
               ", \"read_data\": " + flag(ni.read_data) + ", \"sensors_connected\": " + flag(ni.sensors_connected) +
               ", \"sensors_unplugged\": " + flag(ni.sensors_unplugged) +
               ", \"interval_start\": " + flag(ni.starts_interval) + "}";
        out += "}";
    }
    // With no record the array closes on the same line as "[]".
    out += first_record ? "]\n}\n" : "\n  ]\n}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

namespace {

constexpr option_row show_rows[] = {
    archive_row, range_row, interval_row,
    {{"--format", t5::cmdline::takes::value, o_format}, "F", "F",
     "text: текст; csv: таблица; json: записи со значениями", "text: the text view; csv: the table; json: records with values"},
    beyond_row, lang_row,
};

}  // namespace

const command_help show_help {
    "Использование: tovra show ФАЙЛ [--archive N] [--range \"Д.ММ ЧЧ:ММ\" \"Д.ММ ЧЧ:ММ\"]\n"
    "                  [--interval K] [--format text|csv|json] [--beyond-damage] [--lang ru|en]\n",
    "Usage: tovra show FILE [--archive N] [--range \"D.MM HH:MM\" \"D.MM HH:MM\"]\n"
    "                  [--interval K] [--format text|csv|json] [--beyond-damage] [--lang ru|en]\n",
    show_rows, nullptr, nullptr, true};

int cmd_show(const request &a)
{
    archive_choice choice;
    const std::string format = a.get(o_format).value_or("text");
    std::string error;
    if (format != "text" && format != "csv" && format != "json")
        error = "--format: text, csv " + std::string(tr("или", "or")) + " json";
    // A bad format or a bad archive choice prints the help to standard error and fails with status
    // 2.
    if (!error.empty() || !archive_choice_of(a, choice, error)) {
        print_help(show_help, stderr);
        return fail(error, 2);
    }
    opened_archive archive;
    int status = 0;
    // When opening fails, the status set by open is returned and nothing is written.
    if (!archive.open(choice, status))
        return status;
    if (format == "csv")
        write_csv(archive.model());
    else if (format == "json")
        write_json(archive.model());
    else
        write_text(archive.model());
    return 0;
}

}  // namespace cli
