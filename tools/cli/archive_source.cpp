/*
 * Turns command-line options into an archive_choice, loads the archive file through the t5 library
 * and sets up an archive_model to show the chosen archive in the chosen display mode. The expected
 * order is archive_choice_of first, then opened_archive::open. open loads the file, attaches the
 * model to the library's calls and reads records, parameters and descriptors, then hands over to
 * choose_beyond and choose_display. Each failure sets status through fail and returns false. The
 * library handle belongs to opened_archive and is freed by its destructor only when a load got
 * one.
 */
#include "archive_source.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cli.h"
#include "lang/strings.h"
#include "text/cp1251.h"
#include "linked_calls.h"

namespace cli {

using namespace t5::archive;

// Accepts only plain decimal digits: no sign and no spaces. The 9-digit cap keeps v below
// 1,000,000,000, so it cannot overflow int. Both bounds are inclusive, and out is left unchanged
// on failure.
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

// Splits on spaces into at most two parts, a date "D.MM" and a time "HH:MM", in either order and
// each at most once. Fields that are not given keep the caller's values. "5.03 14:30" gives day 5,
// month 2 (stored zero-based), hour 14 and minute 30. "12.03.2024" fails because "03.2024" is not
// all digits. The day is not checked against the month.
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
        // A part holding both a dot and a colon is taken as a date. A second date part falls
        // through to the time test and is then rejected.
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

// The checks run in a fixed order, so only the first problem found is reported. --range must carry
// two values (start and end), which are read with at(). Only the first positional argument is the
// archive file; any further one is an error.
bool archive_choice_of(const request &a, archive_choice &o, std::string &error)
{
    if (auto v = a.get(o_archive); v && !parse_int(*v, 1, 3, o.archive)) {
        error = "--archive: 1, 2 " + std::string(tr("или", "or")) + " 3";
        return false;
    }
    if (a.has(o_range)) {
        o.range = true;
        o.range_start = a.values(o_range).at(0);
        o.range_end = a.values(o_range).at(1);
    }
    if (auto v = a.get(o_interval); v && !parse_int(*v, 1, 100000, o.interval)) {
        error = tr("--interval: номер интервала от 1", "--interval: an interval number from 1");
        return false;
    }
    if (a.positional.size() > 1) {
        error = tr("лишний аргумент ", "extra argument ") + a.positional[1];
        return false;
    }
    if (o.range && o.interval) {
        error = tr("--range и --interval вместе невозможны", "--range and --interval exclude each other");
        return false;
    }
    if (a.positional.empty()) {
        error = tr("не указан файл архива", "no archive file given");
        return false;
    }
    o.file = a.positional.front();
    o.beyond = a.has(o_beyond);
    return true;
}

// Cuts the text to the fixed buffer at a character boundary, so a long name is shortened rather
// than overflowing. The byte count goes into the one-byte len.
t5_shortstring short_string(const std::string &s)
{
    t5_shortstring out {};
    out.len = static_cast<uint8_t>(t5::copy_utf8_cut(s, out.text, sizeof out.text));  // never inside a character
    return out;
}

std::string text_of(const t5_shortstring &s) { return std::string(s.text, s.len); }

// Flattens line breaks so each message stays on one stderr line. It answers 0 to a T5_MSG_CONFIRM
// request and 1 to any other kind.
int32_t message_to_stderr(const char *text, const char *caption, int32_t kind)
{
    std::string t = text;
    for (auto &c : t)
        if (c == '\r' || c == '\n')
            c = ' ';
    std::fprintf(stderr, "tovra: %s: %s\n", caption, t.c_str());
    return kind == T5_MSG_CONFIRM ? 0 : 1;
}

opened_archive::opened_archive() : model_(t5::lang::lorvex_localization()) {}

// open resets handle_ to T5_NO_HANDLE when the load call fails, so a failed load is never freed
// here.
opened_archive::~opened_archive()
{
    if (handle_ != T5_NO_HANDLE)
        t5_free_data(handle_);
}

// The language is set in both the library and the localization, and the message handler is
// installed, before loading. That way messages raised during the load already go to stderr in the
// chosen language.
bool opened_archive::open(const archive_choice &o, int &status)
{
    t5_change_language(static_cast<uint8_t>(lang));
    t5::lang::localization &loc = t5::lang::lorvex_localization();
    loc.set_language(static_cast<uint8_t>(lang));
    t5_set_message_handler(&message_to_stderr);

    const t5_shortstring name = short_string(o.file);
    t5_shortstring loaded {};
    bool ok = false;
    // Two failures are told apart: the load call itself failing, which leaves no usable handle,
    // and the call succeeding while reporting ok false.
    if (t5_load_arc(&name, &loaded, 255, &ok, T5_TYPE_STATD2, &handle_) != T5_START_OK) {
        handle_ = T5_NO_HANDLE;
        status = fail(tr("файл не загружен", "the file was not loaded"));
        return false;
    }
    if (!ok) {
        status = fail(tr("файл не загружен: ", "the file was not loaded: ") + o.file);
        return false;
    }

    model_.set_message_sink([&loc](int32_t id, std::string_view caption) {
        std::fprintf(stderr, "tovra: %.*s: %s\n", static_cast<int>(caption.size()), caption.data(), loc.text(id).c_str());
    });
    // With --beyond, the library calls are wrapped by beyond_damage_calls before the model uses
    // them.
    model_.attach(o.beyond ? beyond_damage_calls(linked_library_calls()) : linked_library_calls(), handle_);
    model_.fetch_records();
    model_.read_parameters();
    model_.read_descriptors();
    model_.refresh_archive_list(false);

    if (!model_.archive_list_enabled() || model_.data_error()) {
        status = fail(loc.text(311));
        return false;
    }
    // An archive with an empty name holds no data, so asking for it is an error.
    if (o.archive && model_.archive_name(o.archive).empty()) {
        status = fail(tr("в архиве ", "archive ") + std::to_string(o.archive) + tr(" нет данных", " holds no data"));
        return false;
    }
    if (o.beyond && !choose_beyond(o, status))
        return false;
    if (!choose_display(o, status))
        return false;
    if (model_.data_error()) {
        status = fail(loc.text(311));
        return false;
    }
    return true;
}

// With no archive given, the loop keeps overwriting chosen, so the highest-numbered archive with
// data and damaged-beyond records wins. If archives 1 and 3 both qualify, 3 is chosen.
bool opened_archive::choose_beyond(const archive_choice &o, int &status)
{
    int chosen = o.archive;
    if (!chosen)
        for (int n = 1; n <= archive_count; ++n)
            if (!model_.archive_name(n).empty() && model_.beyond_damage_count(n) > 0)
                chosen = n;
    if (!chosen) {
        status = fail(tr("ни в одном архиве нет записей за поврежденной записью",
                         "no archive holds records beyond a damaged record"));
        return false;
    }
    if (model_.beyond_damage_count(chosen) == 0) {
        status = fail(tr("в архиве ", "archive ") + std::to_string(chosen) +
                      tr(" нет записей за поврежденной записью", " holds no records beyond a damaged record"));
        return false;
    }
    model_.set_shown_archive(chosen);
    return true;
}

bool opened_archive::choose_display(const archive_choice &o, int &status)
{
    archive_model &model = model_;
    if (o.archive)
        model.set_shown_archive(o.archive);
    // Preliminary builds (bounds from the first and last record, the
    // interval list) stay quiet about clock errors; the final one warns.
    model.set_warn_clock_errors(false);
    // The range mode is first rebuilt with no range applied so that the selection holds the
    // default bounds. The parsed parts then overwrite only the fields the user gave.
    if (o.range) {
        model.set_display_mode(mode_range);
        model.set_range_applied(-1);
        model.rebuild();
        range_bounds b = model.selection().bounds;
        if (!parse_range_point(o.range_start, b.start_day, b.start_month, b.start_hour, b.start_minute) ||
            !parse_range_point(o.range_end, b.end_day, b.end_month, b.end_hour, b.end_minute)) {
            // Exit status 2 marks a badly formed option, as opposed to the default status of fail.
            status = fail(tr("--range: ожидается \"Д.ММ ЧЧ:ММ\"", "--range: \"D.MM HH:MM\" expected"), 2);
            return false;
        }
        model.set_range_bounds(b);
        model.set_range_applied(0);
    } else if (o.interval) {
        model.set_display_mode(mode_interval);
        // Rebuilding with no interval chosen fills interval_list, so the requested number can be
        // checked against it.
        model.set_chosen_interval(-1);
        model.rebuild();
        const size_t count = model.interval_list().size();
        // The option is 1-based and the model's choice is 0-based. Asking for interval 3 when only
        // 2 exist fails and reports the count.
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
    // This final rebuild is the only one that runs with clock-error warnings on.
    model.rebuild();
    return true;
}

}  // namespace cli
