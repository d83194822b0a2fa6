// The shown archive: locating, the table build with the time selection and
// the interval list, and the text view.
#include "arcshow.h"

#include <algorithm>

#include "rtc.h"
#include "ufloatb.h"

namespace t5::archive {

namespace {

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so the column layout measures
// characters, not bytes: "№ 1" is 5 bytes but 3 characters.
int32_t char_count(const std::string &s)
{
    int32_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// Only the last two digits are written, zero-padded: 7 gives "07" and 123 gives "23".
void append_two_digits(std::string &out, int v)
{
    out += static_cast<char>('0' + (v / 10) % 10);
    out += static_cast<char>('0' + v % 10);
}

}  // namespace

// Start and end are sums of the date value (the month is stored 0-based, hence + 1) and the time
// value, as decode_date and decode_time sum a record's value. An end before the start wraps: time
// only, 22:00 to 6:00, keeps 23:00 and 5:00.
bool in_range(double x, const range_bounds &b, bool date_present, bool time_present)
{
    if (!date_present && !time_present)
        return true;
    double start = 0.0, end = 0.0;
    if (date_present) {
        start += date_value_2000(b.start_month + 1, b.start_day);
        end += date_value_2000(b.end_month + 1, b.end_day);
    }
    if (time_present) {
        start += time_value(b.start_hour, b.start_minute);
        end += time_value(b.end_hour, b.end_minute);
    }
    if (end >= start)
        return start <= x && x <= end;
    return x >= start || x <= end;
}

archive_model::archive_model(const t5::lang::localization &loc) : loc_(loc) {}

// ---- the data set ----

void archive_model::attach(const library_calls &calls, uint8_t handle)
{
    calls_ = calls;
    handle_ = handle;
}

// Clearing data_error_ here means only this fetch can set it; rebuild skips the text view while it
// is set.
void archive_model::fetch_records()
{
    data_error_ = false;
    fetch_records_into(calls_, handle_);
}

void archive_model::fetch_records_into(const library_calls &calls, uint8_t handle)
{
    t5::archive::fetch_records(calls, handle, store_, data_error_, notify_, progress_, language());
}

// A missing or failing call gives message 312, and a call that reports not ok gives 313. The
// parameters and medium change only on success.
bool archive_model::read_parameters()
{
    t5_params_rec p {};
    bool ok = false;
    if (!calls_.getparams || !calls_.getparams(handle_, &p, &ok)) {
        notify(312, "ERROR !");
        return false;
    }
    if (!ok) {
        notify(313, "ERROR !");
        return false;
    }
    params_ = p;
    medium_ = p.steam ? 1 : 0;
    return true;
}

// All three descriptors must read with ok set, and any failure leaves descr_ as it was.
bool archive_model::read_descriptors()
{
    std::array<t5_arcdescr, archive_count> d {};
    bool all_ok = true;
    for (int n = 1; n <= archive_count; ++n) {
        bool ok = false;
        if (!calls_.getarcdescr ||
            !calls_.getarcdescr(handle_, &d[static_cast<size_t>(n - 1)], static_cast<uint8_t>(n), &ok)) {
            notify(809, "ERROR");
            return false;
        }
        all_ok = all_ok && ok;
    }
    if (!all_ok) {
        notify(810, "Error");
        return false;
    }
    descr_ = d;
    return true;
}

// The results of the reads are not checked, so the archive list is refreshed even after a failed
// read, from the descriptors descr_ then holds.
void archive_model::load_data_set(const library_calls &calls, uint8_t handle)
{
    attach(calls, handle);
    fetch_records();
    read_parameters();
    read_descriptors();
    refresh_archive_list();
}

int32_t archive_model::beyond_damage_count(int n) const
{
    int32_t count = 0;
    if (n < 1 || n > archive_count || !calls_.getbeyondrecs ||
        !calls_.getbeyondrecs(handle_, &count, static_cast<uint8_t>(n)))
        return 0;
    return std::max<int32_t>(count, 0);
}

// ---- archive list ----

void archive_model::refresh_archive_list(bool rebuild_views)
{
    // Shown_ ends at the highest archive that holds data. When none does, the list is disabled,
    // shown_ keeps its earlier value and nothing is rebuilt.
    list_enabled_ = false;
    for (int n = 1; n <= archive_count; ++n) {
        const t5_arcdescr &d = descr_[static_cast<size_t>(n - 1)];
        if (holds_data(d)) {
            list_enabled_ = true;
            names_[static_cast<size_t>(n - 1)] = t5::archive::archive_name(n, d, language());
            shown_ = n;
        } else {
            // A name left from an earlier data set would offer an archive
            // that this one does not hold.
            names_[static_cast<size_t>(n - 1)].clear();
        }
    }
    if (list_enabled_ && rebuild_views)
        rebuild();
}

std::vector<std::string> archive_model::archive_list_items() const
{
    std::vector<std::string> items;
    for (const std::string &n : names_)
        if (!n.empty())
            items.push_back(n);
    return items;
}

bool archive_model::choose_archive_by_name(std::string_view text)
{
    int found = 0;
    // An empty text never matches, and when names are equal the highest archive number wins
    // because the loop does not stop.
    for (int n = 1; n <= archive_count; ++n)
        if (!text.empty() && names_[static_cast<size_t>(n - 1)] == text)
            found = n;
    if (found == 0)
        return false;
    shown_ = found;
    return true;
}

// ---- building ----

bool archive_model::rebuild()
{
    // Fields are located first because the table needs their positions and columns; the text view
    // is built from the finished table.
    locate_fields();
    build_table();
    if (data_error_)
        return false;
    build_text_view();
    return true;
}

void archive_model::locate_fields()
{
    for (tarcdatinf &f : fields_)
        f.position = -1;
    column_count_ = 0;
    const t5_arcdescr &d = descriptor(shown_);
    const field_layout l = t5::archive::locate_fields(d.datsel1, d.datsel2, medium_);
    for (size_t i = 0; i < fields_.size(); ++i)
        fields_[i].position = l.position[i];
    column_count_ = l.column_count;

    // When the used-record count cannot be read, the previous build's count stays and is only
    // clamped to the slots fetched.
    int32_t count = 0;
    if (calls_.getusedrecs && calls_.getusedrecs(handle_, &count, static_cast<uint8_t>(shown_)))
        record_count_ = count;
    else
        notify(317, "ERROR");
    // Only the slots the fetch filled from this data set hold its records.
    record_count_ = std::clamp<int32_t>(record_count_, 0, store_.fetched(shown_));

    // -1 marks no serial, also when the call reports not ok; serial_edit_text shows text 157 for
    // it.
    int32_t serial = -1;
    bool ok = false;
    if (!calls_.getarc_serial || !calls_.getarc_serial(handle_, &serial, &ok) || !ok)
        serial = -1;
    serial_ = serial;
}

void archive_model::build_table()
{
    realtime_error_ = false;
    // The interval list is rebuilt only while no interval is chosen, so choosing one keeps the
    // list the choice was made from.
    if (sel_.chosen_interval == -1)
        intervals_.clear();

    sel_.power_on_count = 0;
    sel_.first = 0;
    sel_.last = record_count_ - 1;
    not_started_ = not_ended_ = true;

    const int32_t columns = column_count_ + 1;
    // There are at least two rows, so an empty archive still shows the header and one blank row;
    // the rows are trimmed to the kept records afterwards.
    const int32_t rows = record_count_ > 0 ? record_count_ + 1 : 2;
    grid_.reset(rows, columns);
    row_record_.assign(static_cast<size_t>(rows), -1);

    uint8_t column = 0;
    for (field_index f : table_order) {
        if (!shown(f))
            continue;
        fields_[f].column = column;
        grid_.at(0, column) = text(fields_[f].caption_id);
        ++column;
    }

    if (progress_)
        progress_->begin(text(504) + std::to_string(shown_), record_count_ > 0 ? record_count_ - 1 : 0);
    int32_t kept = 0;
    for (int32_t k = 0; k < record_count_; ++k) {
        if (progress_)
            progress_->step(k);
        // Each record is decoded into the row after the last kept one, so a rejected record is
        // overwritten by the next. Example: of five records, with 1 and 2 rejected, rows 1 to 3
        // hold records 0, 3 and 4.
        const int32_t row = kept + 1;
        decode_record(k, row);
        if (selection_test(k)) {
            row_record_[static_cast<size_t>(row)] = k;
            ++kept;
        }
    }
    // When a limiting selection keeps nothing, first 1 and last 0 mark an empty window.
    const bool limited = (sel_.mode == mode_range && sel_.range_applied == 0) || sel_.mode == mode_interval;
    if (kept == 0 && record_count_ > 0 && limited) {
        // Nothing kept: an empty window (also when a chosen interval is
        // beyond the list of this archive).
        sel_.first = 1;
        sel_.last = 0;
    }
    if (kept == 0) {
        grid_.set_rows(2);
        grid_.clear_row(1);
        row_record_.assign(2, -1);
    } else {
        grid_.set_rows(kept + 1);
        row_record_.resize(static_cast<size_t>(kept + 1));
    }
    if (progress_)
        progress_->end();

    if (realtime_error_ && warn_clock_)
        notify(324, "Warning");
}

// Datetime_ is reset for each record and summed by the date and time decoders; selection_test
// reads it after the whole record is decoded.
void archive_model::decode_record(int32_t k, int32_t row)
{
    const uint8_t *rec = store_.slot(shown_, k);
    datetime_ = 0.0;
    const int32_t notes_position = fields_[f_notes].position;
    for (field_index f : table_order) {
        if (!shown(f))
            continue;
        const tarcdatinf &fd = fields_[f];
        std::string &cell = grid_.at(row, fd.column);
        cell.clear();
        switch (fd.kind) {
        case kind_date: decode_date(rec + fd.position, cell, k); break;
        case kind_time: decode_time(rec + fd.position, cell, k); break;
        case kind_notes: decode_notes_field(rec + fd.position, cell, k, row); break;
        default: append_number_text(cell, rec, fd, notes_position); break;
        }
    }
}

void archive_model::decode_date(const uint8_t *p, std::string &cell, int32_t k)
{
    const clock_date d = decode_clock_date(p[0], p[1]);
    // An unreadable date shows text 141 and raises the clock warning, but its decoded value still
    // counts toward datetime_.
    if (!append_date_cell(cell, p)) {
        cell = text(141);
        realtime_error_ = true;
    }
    datetime_ += date_value_2000(d.month, d.day);
    // While no range has been applied (range_applied -1), the dates of the first and last records
    // become the default range bounds, with the month stored 0-based.
    if (sel_.range_applied == -1) {
        if (k == 0) {
            sel_.bounds.start_day = d.day;
            sel_.bounds.start_month = static_cast<uint8_t>(d.month - 1);
        }
        if (k == record_count_ - 1) {
            sel_.bounds.end_day = d.day;
            sel_.bounds.end_month = static_cast<uint8_t>(d.month - 1);
        }
    }
}

void archive_model::decode_time(const uint8_t *p, std::string &cell, int32_t k)
{
    const clock_time t = decode_clock_time(p[0], p[1]);
    if (!append_time_cell(cell, p)) {
        cell = text(142);
        realtime_error_ = true;
    }
    datetime_ += time_value(t.hours, t.minutes);
    if (sel_.range_applied == -1) {
        if (k == 0) {
            sel_.bounds.start_hour = t.hours;
            sel_.bounds.start_minute = t.minutes;
        }
        if (k == record_count_ - 1) {
            sel_.bounds.end_hour = t.hours;
            sel_.bounds.end_minute = t.minutes;
        }
    }
}

// Gives " <143> date, time" with only the parts present, or nothing when the archive has neither
// field.
std::string archive_model::end_text(const std::string &date, const std::string &time) const
{
    const bool d = date_present(), t = time_present();
    if (!d && !t)
        return {};
    std::string s = " " + text(143) + " ";
    if (d && t)
        return s + date + ", " + time;
    return s + (d ? date : time);
}

void archive_model::decode_notes_field(const uint8_t *p, std::string &cell, int32_t k, int32_t row)
{
    const notes_info n = decode_notes(p[0], k == 0);
    cell = notes_text(n, language());

    // Date and time are read from this row's cells, so they hold this record's text only where
    // those fields come before the notes in table_order.
    const std::string &date = date_present() ? grid_.cell(row, fields_[f_date].column) : std::string();
    const std::string &time = time_present() ? grid_.cell(row, fields_[f_time].column) : std::string();
    const bool listing = sel_.chosen_interval == -1;
    // Each power-on record counts an interval. While listing, it adds an entry "№ k: date, time"
    // and closes the previous entry with the date and time of the record before, kept in
    // prev_date_ and prev_time_.
    if (n.starts_interval) {
        ++sel_.power_on_count;
        if (listing) {
            std::string entry = "№ " + std::to_string(intervals_.size() + 1) + ": ";
            entry += date_present() ? date : text(141);
            entry += ", ";
            entry += time_present() ? time : text(142);
            intervals_.push_back(std::move(entry));
            // The previous interval ends with the record before this one.
            if (intervals_.size() >= 2)
                intervals_[intervals_.size() - 2] += end_text(prev_date_, prev_time_);
        }
    }
    if (listing && k == record_count_ - 1 && !intervals_.empty())
        intervals_.back() += end_text(date, time);
    prev_date_ = date;
    prev_time_ = time;
}

// Power_on_count is raised during decoding before this test, so chosen interval i (0-based) keeps
// the records from its power-on up to the next one. Records before the first power-on never match.
// First is the first kept record and last is the record before the first rejection after it: kept
// 3..7 with 8 rejected gives first 3 and last 7.
bool archive_model::selection_test(int32_t k)
{
    bool keep = true;
    bool limited = false;
    if (sel_.mode == mode_range && sel_.range_applied == 0) {
        limited = true;
        keep = in_range(datetime_, sel_.bounds, date_present(), time_present());
    } else if (sel_.mode == mode_interval) {
        limited = true;
        keep = sel_.chosen_interval == -1 || sel_.chosen_interval + 1 == sel_.power_on_count;
    }
    if (!limited)
        return true;
    if (keep) {
        if (not_started_) {
            sel_.first = k;
            not_started_ = false;
        }
    } else if (not_ended_ && !not_started_) {
        sel_.last = k - 1;
        not_ended_ = false;
    }
    return keep;
}

// ---- text view ----

std::string archive_model::serial_label_text() const { return text(156) + serial_edit_text(); }

std::string archive_model::serial_edit_text() const { return serial_ < 1 ? text(157) : std::to_string(serial_); }

int32_t archive_model::longest_text(int32_t column) const
{
    int32_t w = 0;
    for (int32_t r = 0; r < grid_.rows(); ++r)
        w = std::max(w, char_count(grid_.cell(r, column)));
    return w;
}

// The day is written without padding, the month and minute with two digits: day 5, month index 2
// and 7:05 give "5.03, 7:05". Parts whose field is absent are left out.
std::string archive_model::range_point(uint8_t day, uint8_t month, uint8_t hour, uint8_t minute) const
{
    std::string s;
    if (date_present()) {
        s += std::to_string(day) + ".";
        append_two_digits(s, month + 1);
    }
    if (time_present()) {
        if (!s.empty())
            s += ", ";
        s += std::to_string(hour) + ":";
        append_two_digits(s, minute);
    }
    return s;
}

void archive_model::build_text_view()
{
    lines_.clear();
    const range_bounds &b = sel_.bounds;
    const std::string range_line = text(322) + ": " + range_point(b.start_day, b.start_month, b.start_hour, b.start_minute) +
                                   " " + text(143) + " " + range_point(b.end_day, b.end_month, b.end_hour, b.end_minute);
    lines_.push_back(text(318));
    lines_.emplace_back();
    lines_.push_back(names_[static_cast<size_t>(shown_ - 1)]);
    lines_.emplace_back();
    if (sel_.mode == mode_range) {
        lines_.push_back(text(320));
        lines_.push_back(range_line);
    } else if (sel_.mode == mode_interval) {
        lines_.push_back(text(321));
        // The chosen interval's line is added only when that interval is in the present list.
        if (sel_.chosen_interval >= 0 && static_cast<size_t>(sel_.chosen_interval) < intervals_.size())
            lines_.push_back(text(322) + intervals_[static_cast<size_t>(sel_.chosen_interval)]);
    } else {
        lines_.push_back(text(319));
        lines_.push_back(range_line);
    }
    lines_.emplace_back();
    lines_.push_back(serial_label_text());
    lines_.emplace_back();
    header_lines_ = static_cast<int32_t>(lines_.size());

    // Column starts: each column two characters after the longest text of
    // the one before it.
    const int32_t columns = grid_.columns();
    std::vector<int32_t> start(static_cast<size_t>(columns), 0);
    for (int32_t c = 1; c < columns; ++c)
        start[static_cast<size_t>(c)] = start[static_cast<size_t>(c - 1)] + longest_text(c - 1) + 2;

    lines_.reserve(lines_.size() + static_cast<size_t>(grid_.rows()));
    for (int32_t r = 0; r < grid_.rows(); ++r) {
        std::string line;
        int32_t length = 0;
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t s = start[static_cast<size_t>(c)];
            // Each start lies past the longest text of the column before, so a cell never runs
            // into the next column.
            if (length < s) {
                line.append(static_cast<size_t>(s - length), ' ');
                length = s;
            }
            const std::string &cell = grid_.cell(r, c);
            line += cell;
            length += char_count(cell);
        }
        lines_.push_back(std::move(line));
    }
}

// ---- single records ----

std::string archive_model::record_date_text(int32_t index) const
{
    // Reads straight from the store, not the table. Gives an empty text without a date field or
    // for an index outside the fetched slots, and text 141 for an unreadable date.
    if (!date_present() || index < 0 || index >= store_.fetched(shown_))
        return {};
    std::string s;
    return append_date_cell(s, store_.slot(shown_, index) + fields_[f_date].position) ? s : text(141);
}

std::string archive_model::record_time_text(int32_t index) const
{
    // Uses the same rules for the time, with text 142.
    if (!time_present() || index < 0 || index >= store_.fetched(shown_))
        return {};
    std::string s;
    return append_time_cell(s, store_.slot(shown_, index) + fields_[f_time].position) ? s : text(142);
}

}  // namespace t5::archive
