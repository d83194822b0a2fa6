// The archive model: the shown archive of a data set, its records decoded
// into the table under the time selection, the list of intervals without
// shutdown and the text view made from the table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basearc.h"
#include "cell_grid.h"
#include "lang/strings.h"
#include "notify.h"
#include "stat2.h"

namespace t5::archive {

enum display_mode : int32_t { mode_whole = 0, mode_range = 1, mode_interval = 2 };

// Bounds of a time range: days 1..31, month indexes 0..11, hours 0..23,
// minutes 0..59.
struct range_bounds {
    uint8_t start_day = 1, end_day = 1;
    uint8_t start_month = 0, end_month = 0;
    uint8_t start_hour = 0, end_hour = 0;
    uint8_t start_minute = 0, end_minute = 0;
    bool operator==(const range_bounds &) const = default;
};

struct selection_state {
    int32_t mode = mode_whole;
    range_bounds bounds;
    int32_t range_applied = -1;   // -1 not applied (bounds follow the first and last record), 0 applied
    int32_t chosen_interval = 0;  // index into the interval list; -1 none (the build refills the list)
    int32_t power_on_count = 0;
    int32_t first = 0;  // selection window: record indexes of the shown selection
    int32_t last = -1;
};

// Whether a date-time number lies in the range of the bounds (the range
// test). A range whose end lies before its start wraps over the turn of the
// year (or midnight, when the records hold only a time).
bool in_range(double x, const range_bounds &b, bool date_present, bool time_present);

class archive_model {
public:
    explicit archive_model(const t5::lang::localization &loc = t5::lang::lorvex_localization());

    // ---- the data set ----
    // Binds the library calls and the data handle, fetches every record,
    // reads the device parameters and the descriptors and refreshes the
    // archive list (which rebuilds the views). The data error flag is
    // cleared first and set again by a checksum error of a record.
    void load_data_set(const library_calls &calls, uint8_t handle);
    void attach(const library_calls &calls, uint8_t handle);
    void fetch_records();
    // False after a message (312 refused, 313 checksum; caption "ERROR !").
    bool read_parameters();
    // False after a message (809 refused, "ERROR"; 810 checksum, "Error");
    // the descriptors then keep their previous values.
    bool read_descriptors();

    record_store &store() { return store_; }
    const record_store &store() const { return store_; }
    const t5_arcdescr &descriptor(int n) const { return descr_[static_cast<size_t>(n - 1)]; }
    void set_descriptor(int n, const t5_arcdescr &d) { descr_[static_cast<size_t>(n - 1)] = d; }
    const t5_params_rec &parameters() const { return params_; }
    uint8_t medium() const { return medium_; }
    void set_medium(uint8_t m) { medium_ = m; }
    bool data_error() const { return data_error_; }
    // The records archive n (1..3) holds beyond a damaged record that cut its
    // valid records short; 0 when none, or when the calls do not offer them.
    int32_t beyond_damage_count(int n) const;
    void set_data_error(bool e) { data_error_ = e; }

    // ---- archive list ----
    // Names the archives that hold data, shows the last of them and, when
    // there is one, rebuilds (unless told not to). Names of archives without
    // data are cleared.
    void refresh_archive_list(bool rebuild_views = true);
    bool archive_list_enabled() const { return list_enabled_; }
    std::vector<std::string> archive_list_items() const;
    const std::string &archive_name(int n) const { return names_[static_cast<size_t>(n - 1)]; }
    // The last archive whose name equals the text becomes the shown one;
    // false (nothing changed) when none does.
    bool choose_archive_by_name(std::string_view text);
    int shown_archive() const { return shown_; }
    void set_shown_archive(int n)
    {
        if (n >= 1 && n <= archive_count)
            shown_ = n;
    }

    // ---- selection ----
    selection_state &selection() { return sel_; }
    const selection_state &selection() const { return sel_; }
    void set_display_mode(int32_t mode) { sel_.mode = mode; }
    void set_range_bounds(const range_bounds &b) { sel_.bounds = b; }
    void set_range_applied(int32_t marker) { sel_.range_applied = marker; }
    void set_chosen_interval(int32_t index) { sel_.chosen_interval = index; }
    // Whether a build warns about clock errors (the check box; on at start).
    void set_warn_clock_errors(bool on) { warn_clock_ = on; }
    bool warn_clock_errors() const { return warn_clock_; }

    // ---- building ----
    // Locate, build the table and, unless the data error flag is set, the
    // text view. Returns false when the data error flag stopped it.
    bool rebuild();
    void locate_fields();
    void build_table();
    void build_text_view();

    // ---- results ----
    const field_list &fields() const { return fields_; }
    const tarcdatinf &field(field_index f) const { return fields_[f]; }
    // A field that takes part in the views: present, and for the steam
    // fields only with medium 1.
    bool shown(field_index f) const
    {
        return fields_[f].present() && (!is_steam_field(f) || medium_ == 1);
    }
    bool date_present() const { return fields_[f_date].present(); }
    bool time_present() const { return fields_[f_time].present(); }
    uint8_t column_count() const { return column_count_; }
    int32_t record_count() const { return record_count_; }
    int32_t serial_number() const { return serial_; }
    bool realtime_error() const { return realtime_error_; }
    double record_datetime() const { return datetime_; }

    const cell_grid &table() const { return grid_; }
    // Record index of each table row (row 0, the header, has -1).
    const std::vector<int32_t> &row_records() const { return row_record_; }
    const std::vector<std::string> &interval_list() const { return intervals_; }
    const std::vector<std::string> &text_lines() const { return lines_; }
    int32_t header_line_count() const { return header_lines_; }

    std::string serial_label_text() const;
    std::string serial_edit_text() const;
    // Longest text of a column over all rows, in characters.
    int32_t longest_text(int32_t column) const;

    // Date and time texts of record index (whatever the table holds), for
    // labels of records outside the selection.
    std::string record_date_text(int32_t index) const;
    std::string record_time_text(int32_t index) const;

    std::string text(int32_t id) const { return loc_.text(id); }
    uint8_t language() const { return loc_.language(); }

    void set_message_sink(message_sink sink) { notify_ = std::move(sink); }
    void set_progress_sink(progress_sink *p) { progress_ = p; }

private:
    void notify(int32_t id, std::string_view caption) const
    {
        if (notify_)
            notify_(id, caption);
    }
    void fetch_records_into(const library_calls &calls, uint8_t handle);
    void decode_record(int32_t k, int32_t row);
    void decode_date(const uint8_t *rec, std::string &cell, int32_t k);
    void decode_time(const uint8_t *rec, std::string &cell, int32_t k);
    void decode_notes_field(const uint8_t *rec, std::string &cell, int32_t k, int32_t row);
    std::string end_text(const std::string &date, const std::string &time) const;
    bool selection_test(int32_t k);
    std::string range_point(uint8_t day, uint8_t month, uint8_t hour, uint8_t minute) const;

    const t5::lang::localization &loc_;
    library_calls calls_ {};
    uint8_t handle_ = 200;
    record_store store_;
    std::array<t5_arcdescr, archive_count> descr_ {};
    t5_params_rec params_ {};
    uint8_t medium_ = 0;
    bool data_error_ = false;

    std::array<std::string, archive_count> names_;
    bool list_enabled_ = false;
    int shown_ = 1;

    selection_state sel_;
    bool warn_clock_ = true;
    bool not_started_ = true, not_ended_ = true;

    field_list fields_ = initial_fields();
    uint8_t column_count_ = 0;
    int32_t record_count_ = 0;
    int32_t serial_ = -1;
    bool realtime_error_ = false;
    double datetime_ = 0.0;

    cell_grid grid_;
    std::vector<int32_t> row_record_;
    std::vector<std::string> intervals_;
    std::string prev_date_, prev_time_;  // date and time texts of the previous record
    std::vector<std::string> lines_;
    int32_t header_lines_ = 0;

    message_sink notify_;
    progress_sink *progress_ = nullptr;
};

}  // namespace t5::archive
