// export FILE: an archive file as the window program exports it: an Excel
// workbook of every archive or of the one chosen (with a time range or an
// interval), or the text view as a Windows-1251 text file. The same export
// functions as the window's run here, so the files are the same.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arcshow.h"
#include "cli.h"
#include "lang/strings.h"
#include "linked_calls.h"
#include "text_export.h"
#include "tovracom.h"
#include "xls_export.h"

namespace cli {

namespace {

using namespace t5::archive;

struct export_options {
    std::string file;
    std::string xls, text;
    bool all = false;
    int archive = 0;  // 0: the last archive that holds data
    bool range = false;
    std::string range_start, range_end;
    int interval = 0;  // 1-based; 0: none
};

void export_usage(FILE *out)
{
    std::fputs(tr("Использование: tovra export ФАЙЛ --xls КНИГА.xls [--archive N|--all]\n"
                  "                  [--range \"Д.ММ ЧЧ:ММ\" \"Д.ММ ЧЧ:ММ\"] [--interval K] [--lang ru|en]\n"
                  "       tovra export ФАЙЛ --text ТЕКСТ.txt [--archive N] [--range ...] [--interval K]\n"
                  "  --xls КНИГА    книга Excel: все архивы (--all, по умолчанию) или выбранный\n"
                  "                 (--archive, --range, --interval); без точки в имени добавляется .xls\n"
                  "  --text ТЕКСТ   текст архива в кодировке Windows-1251; без точки добавляется .txt\n"
                  "  --archive N    архив 1..3 (по умолчанию последний с данными)\n"
                  "  --range A B    только записи от A до B (\"5.03 7:05\", \"5.03\" или \"7:05\")\n"
                  "  --interval K   только интервал без выключений № K\n"
                  "Существующий файл заменяется, когда новый записан полностью.\n",
                  "Usage: tovra export FILE --xls BOOK.xls [--archive N|--all]\n"
                  "                  [--range \"D.MM HH:MM\" \"D.MM HH:MM\"] [--interval K] [--lang ru|en]\n"
                  "       tovra export FILE --text TEXT.txt [--archive N] [--range ...] [--interval K]\n"
                  "  --xls BOOK     Excel workbook: all archives (--all, the default) or the chosen\n"
                  "                 one (--archive, --range, --interval); .xls is added to a name without a point\n"
                  "  --text TEXT    the archive's text view in Windows-1251; .txt is added likewise\n"
                  "  --archive N    archive 1..3 (default: the last that holds data)\n"
                  "  --range A B    only the records from A to B (\"5.03 7:05\", \"5.03\" or \"7:05\")\n"
                  "  --interval K   only interval without shutdown No. K\n"
                  "An existing file is replaced once the new one is complete.\n"),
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

bool parse_export(int argc, char **argv, export_options &o, std::string &error)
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
        if (a == "--xls") {
            if (!value(o.xls))
                return false;
        } else if (a == "--text") {
            if (!value(o.text))
                return false;
        } else if (a == "--all") {
            o.all = true;
        } else if (a == "--archive") {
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
    if (o.file.empty()) {
        error = tr("не указан файл архива", "no archive file given");
        return false;
    }
    if (o.xls.empty() == o.text.empty()) {
        error = tr("нужен один из --xls и --text", "one of --xls and --text is needed");
        return false;
    }
    if (o.range && o.interval) {
        error = tr("--range и --interval вместе невозможны", "--range and --interval exclude each other");
        return false;
    }
    if (o.all && (o.archive || o.range || o.interval || !o.text.empty())) {
        error = tr("--all выгружает все архивы целиком в книгу Excel",
                   "--all exports every archive whole into a workbook");
        return false;
    }
    return true;
}

// Brings the model into the display the options choose, as the window's
// controls would. False after an error message.
bool choose_display(archive_model &model, const export_options &o, int &status)
{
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
            status = fail(tr("--range: ожидается \"Д.ММ ЧЧ:ММ\"", "--range: \"D.MM HH:MM\" expected"), 2);
            return false;
        }
        model.set_range_bounds(b);
        model.set_range_applied(0);
    } else if (o.interval) {
        model.set_display_mode(mode_interval);
        model.set_chosen_interval(-1);
        model.rebuild();
        const size_t count = model.interval_list().size();
        if (static_cast<size_t>(o.interval) > count) {
            status = fail(tr("нет интервала № ", "no interval No. ") + std::to_string(o.interval) + " (" +
                          std::to_string(count) + ")");
            return false;
        }
        model.set_chosen_interval(o.interval - 1);
    } else {
        model.set_display_mode(mode_whole);
        model.set_range_applied(-1);
    }
    model.set_warn_clock_errors(true);
    model.rebuild();
    return true;
}

}  // namespace

int cmd_export(int argc, char **argv)
{
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            export_usage(stdout);
            return 0;
        }
    export_options o;
    std::string error;
    if (!parse_export(argc, argv, o, error)) {
        export_usage(stderr);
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
        status = fail(tr("в архиве ", "archive ") + std::to_string(o.archive) + tr(" нет данных", " holds no data"));
    } else if (choose_display(model, o, status)) {
        if (model.data_error()) {
            status = fail(loc.text(311));
        } else if (!o.xls.empty()) {
            xls::TXLSWrite writer;
            xls::SetupMainWindowWriter(writer);
            excel_export_request request;
            request.chosen_name = o.xls;
            request.choice = o.all || !(o.archive || o.range || o.interval) ? excel_choice::all_archives
                                                                            : excel_choice::selected_archive;
            const export_outcome out = export_to_excel(model, writer, request);
            if (out.status != export_status::written)
                status = fail(out.message);
        } else {
            const text_save_result out = save_text_file(model.text_lines(), text_file_name(o.text));
            if (!out.ok)
                status = fail(out.message);
        }
    }
    t5_free_data(h);
    return status;
}

}  // namespace cli
