// history: every download kept in one database. add FILE..., meters, show,
// check, copy; the place is --db URL, else $TOVRA_HISTORY, else the user's
// data folder.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "archive_source.h"
#include "capture.h"
#include "cli.h"
#include "decode.h"
#include "history.h"
#include "history_cli.h"
#include "lang/strings.h"
#include "times.h"
#include "to_model.h"
#include "xls_export.h"
#include "tovracom.h"

namespace cli {

namespace {

using namespace t5::history;

// Formats seconds as "YYYY-MM-DD HH:MM", dropping the seconds; the fields come from civil_of, so
// the text is in the same clock that wall_seconds in parse_time counts in.
std::string wall_text(int64_t t)
{
    const civil c = civil_of(t);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, c.hour, c.minute);
    return buf;
}

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM"; end: a bare date means its last minute.
bool parse_time(const std::string &s, bool end, int64_t &out)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    char tail = 0;
    // sscanf returns how many fields it filled: 3 for a bare date, 5 for date and time, 6 if
    // anything follows the minutes. 4 means an hour without minutes. Only 3 and 5 pass the test
    // below.
    const int n = std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d%c", &y, &mo, &d, &h, &mi, &tail);
    // The day is only checked against 1..31, not against the month's own length; the bounds on h
    // and mi hold for a bare date because both stay 0.
    if (!(n == 3 || n == 5) || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59)
        return false;
    out = wall_seconds(y, mo, d, h, mi);
    // For an end bound a bare date covers its whole day: 00:00 plus 86400 - 60 = 86340 seconds
    // gives 23:59 of that day, so --to DATE includes records stamped in that day's last minute.
    if (n == 3 && end)
        out += 86400 - 60;
    return true;
}

// The database place: --db when it is given, else default_location().
std::string place_of(const request &a)
{
    if (auto db = a.get(o_db))
        return *db;
    return default_location();
}



// A serial number as history meters lists it: -1 for a meter that does not
// tell its own (a serv meter).
bool serial_of(const std::string &text, int &serial)
{
    if (text == "-1") {
        serial = -1;
        return true;
    }
    // Any other text must be a whole number from 0 to 16777215; parse_int decides what counts as a
    // number.
    return parse_int(text, 0, 16777215, serial);
}

// The family of a file by its extension, as tovra info reads it.
uint8_t family_of_file(const std::string &path)
{
    const auto dot = path.rfind('.');
    // Takes the text after the last dot, or nothing when there is no dot, and lowercases it by
    // hand, so "SC5" and "sc5" both give serv.
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (char &c : ext)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == "sc5")
        return T5_TYPE_SERV;
    if (ext == "tv5")
        return T5_TYPE_STAT;
    // Every other extension, and a path with no extension, is read as statd2.
    return T5_TYPE_STATD2;
}

int cmd_add(const request &a)
{
    if (a.positional.size() < 2)
        return fail(tr("history add: нужен файл", "history add: a file is needed"), 2);
    std::unique_ptr<store> h = open_store(place_of(a));
    t5_set_message_handler(&message_to_stderr);
    int status = 0;
    // positional[0] is the word "add", so the files start at index 1.
    for (size_t i = 1; i < a.positional.size(); ++i) {
        const std::string &file = a.positional[i];
        const t5_shortstring name = short_string(file);
        t5_shortstring loaded {};
        bool ok = false;
        uint8_t handle = T5_NO_HANDLE;
        // A load can fail after a handle is taken, so the handle is freed there before moving on.
        // A file that does not load does not stop the other files from being added.
        if (t5_load_arc(&name, &loaded, 255, &ok, family_of_file(file), &handle) != T5_START_OK || !ok) {
            if (handle != T5_NO_HANDLE)
                t5_free_data(handle);
            // status keeps the value of the latest fail call. One bad file makes the whole command
            // fail, yet the files after it are still added.
            status = fail(tr("файл не загружен: ", "the file was not loaded: ") + file);
            continue;
        }
        struct stat st {};
        // The download's time is the file's modification time. The current time is used only when
        // stat fails.
        const int64_t taken = ::stat(file.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : std::time(nullptr);
        try {
            // capture copies what it needs out of the handle, so the handle is freed at once on
            // success and also in the catch branch. A capture or add that throws `error` leaves
            // the handle freed and the loop going on.
            const download d = capture(linked_capture_calls(), handle, "file " + file, taken);
            t5_free_data(handle);
            report_added(file, d, h->add(d));
        } catch (const error &e) {
            t5_free_data(handle);
            status = fail(file + ": " + e.what());
        }
    }
    return status;
}

int cmd_meters(const request &a)
{
    std::unique_ptr<store> h = open_store(place_of(a));
    std::printf("%-10s %-7s %-16s %-16s %9s %8s %5s %9s %10s\n", tr("номер", "serial"), tr("семья", "family"),
                tr("первая запись", "first record"), tr("последняя", "last record"), tr("записей", "records"),
                tr("сегм.", "segments"), tr("разр.", "gaps"), tr("загрузок", "downloads"), tr("байт", "bytes"));
    // A meter with zero records has no first or last time to format, so "-" is printed in both
    // time columns.
    for (const meter_summary &m : h->meters())
        std::printf("%-10" PRId64 " %-7s %-16s %-16s %9" PRId64 " %8" PRId64 " %5" PRId64 " %9" PRId64 " %10" PRId64 "\n",
                    m.serial, m.family.c_str(), m.records ? wall_text(m.first_time).c_str() : "-",
                    m.records ? wall_text(m.last_time).c_str() : "-", m.records, m.segments, m.gaps, m.downloads,
                    m.bytes);
    return 0;
}

int cmd_show_history(const request &a)
{
    if (a.positional.size() != 2)
        return fail(tr("history show: нужен номер прибора", "history show: a serial number is needed"), 2);
    int serial = 0;
    if (!serial_of(a.positional[1], serial))
        return fail(tr("history show: неверный номер ", "history show: bad serial number ") + a.positional[1], 2);
    const std::string family = a.get(o_family).value_or("statd2");
    int archive = 0;
    // Without --archive, archive stays 0; it is replaced below by the highest archive number found
    // among the meter's segments.
    if (auto n = a.get(o_archive); n && !parse_int(*n, 1, 3, archive))
        return fail("--archive: 1..3", 2);
    // With no --from or --to, the bounds are half of the int64 extremes, so every record falls
    // inside.
    int64_t from = INT64_MIN / 2, to = INT64_MAX / 2;
    if (auto f = a.get(o_from); f && !parse_time(*f, false, from))
        return fail(tr("--from: неверное время ", "--from: bad time ") + *f, 2);
    if (auto t = a.get(o_to); t && !parse_time(*t, true, to))
        return fail(tr("--to: неверное время ", "--to: bad time ") + *t, 2);
    const std::string format = a.get(o_format).value_or("text");
    if (format != "text" && format != "csv" && format != "json")
        return fail("--format: text, csv, json", 2);

    std::unique_ptr<store> h = open_store(place_of(a));
    const std::vector<segment_info> segs = h->segments(serial, family);
    if (segs.empty())
        return fail(tr("в истории нет прибора ", "the history holds no meter ") + std::to_string(serial));
    if (archive == 0)
        for (const segment_info &s : segs)
            archive = std::max(archive, s.archive);
    // Keyed by segment id, ordered ascending, so rbegin below is the chosen archive's segment with
    // the largest id. The pointers point into segs, which is neither changed nor freed while they
    // are used.
    std::map<int64_t, const segment_info *> by_id;
    for (const segment_info &s : segs)
        if (s.archive == archive)
            by_id[s.id] = &s;
    if (by_id.empty())
        return fail(tr("в истории нет архива ", "the history holds no archive ") + std::to_string(archive));

    // Each record is then decoded with its own segment's layout and medium, found in by_id by
    // r.segment.
    const std::vector<stored_record> recs = h->records(serial, family, archive, from, to);
    const uint8_t language = static_cast<uint8_t>(lang);
    // The columns follow the newest segment's configuration; a record of a
    // segment with other columns is shown with its own.
    const segment_info &newest = *by_id.rbegin()->second;
    // The header row is built once from the largest-id segment's configuration. Rows from segments
    // with other configurations may have a different number of cells than the headers.
    const record_layout head = layout_of(family, newest.config);
    const std::vector<std::string> headers = column_headers(head, newest.medium, language);
    const char *time_header = tr("Время истории", "History time");

    std::string out;
    if (format == "json")
        out += "{\"serial\": " + std::to_string(serial) + ", \"family\": " + json_string(family) +
               ", \"archive\": " + std::to_string(archive) + ", \"records\": [";
    else if (format == "csv") {
        out += csv_field(time_header);
        for (const std::string &c : headers)
            out += "," + csv_field(c);
        out += ",segment\r\n";
    } else {
        out += std::string(time_header);
        for (const std::string &c : headers)
            out += "  " + c;
        out += '\n';
    }
    // In JSON, first_row decides whether a comma goes before an object; after the loop it tells
    // whether any record was written.
    bool first_row = true;
    for (const stored_record &r : recs) {
        const segment_info &s = *by_id.at(r.segment);
        const record_layout l = layout_of(family, s.config);
        // The last argument tells record_cells whether this record is the first one of its segment
        // (its seq equals the segment's first_seq).
        const std::vector<std::string> cells = record_cells(l, s.medium, r.raw, r.seq == s.first_seq, language);
        const std::string when = wall_text(r.time);
        if (format == "json") {
            out += first_row ? "\n  {" : ",\n  {";
            out += "\"time\": " + json_string(when) + ", \"inferred\": " + (r.inferred ? "true" : "false") +
                   ", \"segment\": " + std::to_string(r.segment) + ", \"cells\": [";
            for (size_t i = 0; i < cells.size(); ++i)
                out += (i ? ", " : "") + json_string(cells[i]);
            out += "], \"raw\": \"";
            // raw goes out as lowercase hex, two digits per byte, high nibble first: byte 0x3a
            // becomes "3a".
            static const char hex[] = "0123456789abcdef";
            for (uint8_t b : r.raw) {
                out += hex[b >> 4];
                out += hex[b & 15];
            }
            out += "\"}";
        } else if (format == "csv") {
            // A time worked out from the period rather than stored is marked with a leading "~".
            // Text output puts a space there instead, so columns stay lined up.
            out += csv_field((r.inferred ? "~" : "") + when);
            for (const std::string &c : cells)
                out += "," + csv_field(c);
            out += "," + std::to_string(r.segment) + "\r\n";
        } else {
            out += (r.inferred ? "~" : " ") + when;
            for (const std::string &c : cells)
                out += "  " + c;
            out += '\n';
        }
        first_row = false;
        // Output is flushed each time the buffer passes 65536 bytes, so a long history never sits
        // in memory whole.
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    // With no records the array is closed straight away as "]}", else on a new line after the last
    // object.
    if (format == "json")
        out += first_row ? "]}\n" : "\n]}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int cmd_export_history(const request &a)
{
    if (a.positional.size() != 2)
        return fail(tr("history export: нужен номер прибора", "history export: a serial number is needed"), 2);
    int serial = 0;
    if (!serial_of(a.positional[1], serial))
        return fail(tr("history export: неверный номер ", "history export: bad serial number ") + a.positional[1], 2);
    const auto book = a.get(o_output);
    if (!book)
        return fail(tr("history export: нужно -o КНИГА.xls", "history export: -o BOOK.xls is needed"), 2);
    int64_t from = INT64_MIN / 2, to = INT64_MAX / 2;
    if (auto f = a.get(o_from); f && !parse_time(*f, false, from))
        return fail(tr("--from: неверное время ", "--from: bad time ") + *f, 2);
    if (auto t = a.get(o_to); t && !parse_time(*t, true, to))
        return fail(tr("--to: неверное время ", "--to: bad time ") + *t, 2);
    std::unique_ptr<store> h = open_store(place_of(a));
    t5::lang::localization &loc = t5::lang::lorvex_localization();
    loc.set_language(static_cast<uint8_t>(lang));
    t5::archive::archive_model model(loc);
    // The family defaults to statd2, as in show. load_into_model fills the model with this meter's
    // records between from and to and reports per archive what it had to leave out.
    const model_load loaded = load_into_model(*h, serial, a.get(o_family).value_or("statd2"), from, to, model);
    if (!loaded.any())
        return fail(tr("в истории нет записей этого прибора за это время",
                       "the history holds no records of this meter in this time"));
    // Archives are numbered 1..3 while cut and other_configuration are indexed 0..2, hence i = n -
    // 1. A count of zero prints nothing.
    for (int n = 1; n <= 3; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        if (loaded.cut[i])
            std::fprintf(stderr, "%s %d: %s %" PRId64 " %s\n", tr("архив", "archive"), n,
                         tr("книга берет новейшие записи; не вошло", "the workbook takes the newest records; left out"),
                         loaded.cut[i], tr("(сузьте --from/--to)", "(narrow with --from/--to)"));
        if (loaded.other_configuration[i])
            std::fprintf(stderr, "%s %d: %" PRId64 " %s\n", tr("архив", "archive"), n, loaded.other_configuration[i],
                         tr("записей другой настройки архива не вошло", "records of another archive configuration left out"));
    }
    xls::TXLSWrite writer;
    xls::SetupMainWindowWriter(writer);
    t5::archive::excel_export_request request;
    request.chosen_name = *book;
    request.choice = t5::archive::excel_choice::all_archives;
    // all_archives makes the workbook take every archive that the model holds.
    const t5::archive::export_outcome out = t5::archive::export_to_excel(model, writer, request);
    if (out.status != t5::archive::export_status::written)
        return fail(out.message);
    return 0;
}

int cmd_check(const request &a)
{
    std::unique_ptr<store> h = open_store(place_of(a));
    // check runs before count, and the faults are printed before the summary line.
    const std::vector<std::string> faults = h->check();
    const counts c = h->count();
    for (const std::string &f : faults)
        std::printf("%s\n", f.c_str());
    std::printf("%s: %" PRId64 " %s, %" PRId64 " %s, %" PRId64 " %s, %" PRId64 " %s; %s\n", h->describe().c_str(),
                c.meters, tr("приборов", "meters"), c.downloads, tr("загрузок", "downloads"), c.segments,
                tr("сегментов", "segments"), c.records, tr("записей", "records"),
                faults.empty() ? tr("ошибок нет", "no faults") : tr("ЕСТЬ ОШИБКИ", "FAULTS FOUND"));
    // Exit 1 when check reports any fault, 0 when it reports none.
    return faults.empty() ? 0 : 1;
}

int cmd_copy(const request &a)
{
    // For copy, --to names the target database, not a time as it does for show and export.
    const auto to = a.get(o_to);
    if (!to)
        return fail(tr("history copy: нужно --to МЕСТО", "history copy: --to PLACE is needed"), 2);
    std::unique_ptr<store> from = open_store(place_of(a));
    std::unique_ptr<store> into = open_store(*to);
    // The two checksums printed below come from copy_report and are printed in hex.
    const copy_report r = copy_history(*from, *into);
    std::printf("%s -> %s: %" PRId64 " %s, %" PRId64 " %s, %" PRId64 " %s, %" PRId64 " %s; %s %016" PRIx64
                " %016" PRIx64 "\n",
                from->describe().c_str(), into->describe().c_str(), r.copied.meters, tr("приборов", "meters"),
                r.copied.downloads, tr("загрузок", "downloads"), r.copied.segments, tr("сегментов", "segments"),
                r.copied.records, tr("записей", "records"), tr("суммы совпадают", "checksums match"),
                r.records_checksum, r.images_checksum);
    return 0;
}

}  // namespace

void report_added(const std::string &what, const download &d, const add_result &r)
{
    // A download whose serial is negative (a meter that does not tell its own) is reported with
    // "?".
    std::string line = what + ": " + tr("прибор ", "meter ") + (d.serial >= 0 ? std::to_string(d.serial) : "?");
    if (r.duplicate) {
        line += tr(", уже в истории", ", already in the history");
    } else {
        line += ", " + std::to_string(r.added()) + tr(" записей добавлено", " records added");
        for (const archive_result &ar : r.archives) {
            // The gap length is shown in whole minutes, truncated: gap_seconds 150 prints "2 min".
            // Placements other than gap, ambiguous, conflict and config add nothing to the line.
            if (ar.how == placement::gap)
                line += tr("; архив ", "; archive ") + std::to_string(ar.number) + tr(": разрыв ", ": gap of ") +
                        std::to_string(ar.gap_seconds / 60) + tr(" мин", " min");
            else if (ar.how == placement::ambiguous || ar.how == placement::conflict || ar.how == placement::config)
                line += tr("; архив ", "; archive ") + std::to_string(ar.number) + tr(": новый сегмент (", ": new segment (") +
                        placement_name(ar.how) + ")";
        }
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Captures an already loaded handle into the history at place (the default location when place is
// empty), stamped with the current time. Returns false with the exception's text in error. The
// handle is not freed here.
bool keep_in_history(const std::string &place, uint8_t handle, const std::string &source, std::string &error)
{
    try {
        std::unique_ptr<store> h = open_store(place.empty() ? default_location() : place);
        const download d = capture(linked_capture_calls(), handle, source, std::time(nullptr));
        report_added(source, d, h->add(d));
        return true;
    } catch (const std::exception &e) {
        error = e.what();
        return false;
    }
}

namespace {

// Options for every subcommand share one table; each help text names the subcommand that reads the
// option.
constexpr option_row history_rows[] = {
    db_row,
    {{"--family", t5::cmdline::takes::value, o_family}, "F", "F", "show: statd2 (по умолчанию), serv или stat",
     "show: statd2 (default), serv or stat"},
    {{"--archive", t5::cmdline::takes::value, o_archive}, "N", "N", "show: архив 1..3 (по умолчанию последний)",
     "show: archive 1..3 (default: the last)"},
    {{"--from", t5::cmdline::takes::value, o_from}, "ВРЕМЯ", "TIME", "show: записи начиная с ВРЕМЯ",
     "show: the records from TIME on"},
    {{"--to", t5::cmdline::takes::value, o_to}, "ВРЕМЯ", "TIME",
     "show: записи до ВРЕМЯ; copy: база, в которую копировать",
     "show: the records up to TIME; copy: the database to copy into"},
    {{"--format", t5::cmdline::takes::value, o_format}, "F", "F", "show: text, csv или json",
     "show: text, csv or json"},
    {{"-o", t5::cmdline::takes::value, o_output}, "КНИГА", "BOOK", "export: книга Excel (.xls)",
     "export: the Excel workbook (.xls)"},
};

}  // namespace

const command_help history_help {
    "Использование: tovra history add ФАЙЛ... | meters | show НОМЕР | export НОМЕР -o КНИГА | check |\n"
    "                             copy --to МЕСТО\n"
    "  add     добавить файлы архивов в историю\n"
    "  meters  приборы истории: номер, первая и последняя запись, записи, сегменты, разрывы\n"
    "  show    записи прибора с абсолютным временем (~ - время выведено по периоду)\n"
    "  export  записи прибора за время (--from, --to) в книгу Excel, как из окна\n"
    "  check   проверить базу и правила истории\n"
    "  copy    скопировать историю в пустую базу и сверить записи\n",
    "Usage: tovra history add FILE... | meters | show SERIAL | export SERIAL -o BOOK | check |\n"
    "                     copy --to PLACE\n"
    "  add     add archive files to the history\n"
    "  meters  the meters of the history: serial, first and last record, records, segments, gaps\n"
    "  show    a meter's records with their absolute times (~: a time worked out from the period)\n"
    "  export  a meter's records of a time (--from, --to) into an Excel workbook, as the window writes it\n"
    "  check   check the database and the history's rules\n"
    "  copy    copy the history into an empty database and compare the records\n",
    history_rows,
    "МЕСТО: sqlite:ПУТЬ или postgresql://...; по умолчанию $TOVRA_HISTORY или\n"
    "  ${XDG_DATA_HOME:-~/.local/share}/tovra/history.sqlite\n"
    "ВРЕМЯ: ГГГГ-ММ-ДД или \"ГГГГ-ММ-ДД ЧЧ:ММ\" по часам прибора\n",
    "PLACE: sqlite:PATH or postgresql://...; default $TOVRA_HISTORY or\n"
    "  ${XDG_DATA_HOME:-~/.local/share}/tovra/history.sqlite\n"
    "TIME: YYYY-MM-DD or \"YYYY-MM-DD HH:MM\" by the meter's clock\n",
    true};

int cmd_history(const request &a)
{
    // A bare "history" prints the help and exits 2.
    if (a.positional.empty()) {
        print_help(history_help, stderr);
        return 2;
    }
    const std::string sub = a.positional[0];
    // Exceptions from any subcommand end here. The message goes through without_password before it
    // is printed.
    try {
        if (sub == "add")
            return cmd_add(a);
        if (sub == "meters")
            return cmd_meters(a);
        if (sub == "show")
            return cmd_show_history(a);
        if (sub == "check")
            return cmd_check(a);
        if (sub == "export")
            return cmd_export_history(a);
        if (sub == "copy")
            return cmd_copy(a);
    } catch (const std::exception &e) {
        return fail(without_password(e.what()));
    }
    // Reached only when sub matched no subcommand.
    print_help(history_help, stderr);
    return fail(tr("неизвестная команда history ", "unknown history command ") + sub, 2);
}

}  // namespace cli
