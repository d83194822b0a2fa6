// The archive configuration of a stat_d2 meter as the settings tab edits it:
// for each of the three archives the period, the share of the archive memory
// and the data selection (the tab's controls), the descriptors they make (the
// working configuration, which is written into the meter after an erase) and
// the descriptors read with the present data set (the downloaded
// configuration). Plain C++: the settings tab mirrors it and the command line
// drives it directly, so both change a configuration the same way.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "lang/strings.h"
#include "tovracom.h"

namespace t5::archive {

// The archive memory: 492 units of 64 bytes from byte address 256.
inline constexpr int config_archives = 3;
inline constexpr int share_units = 492;
inline constexpr int share_unit_bytes = 64;
inline constexpr int archive_memory_start = 256;

// Ranges of the period's spin edits; the longest period is 24:59:59.
inline constexpr int max_period_hours = 24;
inline constexpr int max_period_minutes = 59;
inline constexpr int max_period_seconds = 59;
inline constexpr int32_t max_period = max_period_hours * 3600 + max_period_minutes * 60 + max_period_seconds;

// Items of the data-selection lists, in list order.
enum datsel_item : uint8_t {
    item_flow = 0,               // volume flow
    item_steam_flow = 1,         // steam mass flow
    item_total_volume = 2,       // total volume
    item_time = 3,               // time of day
    item_date = 4,               // date
    item_steam_temperature = 5,  // steam temperature
    datsel_item_count = 6,
};

// Where an item lives in the descriptor and what it adds to a record.
struct datsel_bit {
    uint8_t byte;        // data-selection byte 1 or 2
    uint8_t mask;        // its bit
    uint8_t bytes;       // bytes it takes in a record
    int32_t caption_id;  // pool text of the list item
};
const std::array<datsel_bit, datsel_item_count> &datsel_bits();

// Data-selection byte 2 bit that every record written with this
// configuration carries (the abnormal-situation value, one byte).
inline constexpr uint8_t datsel2_abnormal = 0x04;

using datsel_items = std::array<bool, datsel_item_count>;

// The controls of one archive on the settings tab.
struct archive_controls {
    int hours = 0;    // 0..24
    int minutes = 0;  // 0..59
    int seconds = 1;  // 0..59; never 0 while hours and minutes are 0
    int share = 0;    // units of 64 bytes, 0..492
    datsel_items items {};

    int32_t period() const { return hours * 3600 + minutes * 60 + seconds; }
    bool operator==(const archive_controls &) const = default;
};

// Bytes a record of the selection holds: the notes byte and one more, the
// abnormal-situation byte, and the bytes of every chosen item (3 to 21).
int data_length(const datsel_items &items);

// Bytes per record for a data length: the smallest of 4, 8, 16 and 32 that
// holds it, 0 for a length of 1 or less. Above 32 the record takes 64 bytes
// and too_large is set (no selection of the tab comes near).
uint8_t record_length(int data_length, bool *too_large = nullptr);

// Text of an archive's duration label for a span of seconds: days and hours
// when there are any, minutes only when there are no days (also 0 minutes),
// each number followed by its pool word, the whole after "Archive for ".
std::string reach_text(int64_t seconds, uint8_t language);

// The part of the archive memory that a share is: "9.35 %" for 46 units.
std::string share_percent_text(int units);
// "<share caption of archive n><percent> %", the text of the share label.
std::string share_text(int n, int units, uint8_t language);

class archive_config {
public:
    // The tab as designed: periods 24:00:00, 1:00:00 and 0:01:00, shares 46,
    // 446 and 0 units; archives 1 and 2 keep total volume, date and time,
    // archive 3 flow, steam flow, date and time. The working configuration is
    // computed from them.
    explicit archive_config(const t5::lang::localization &loc = t5::lang::lorvex_localization());

    // The message of a record length above 32 bytes: text "???", caption
    // "Too large".
    using message_sink = std::function<void(std::string_view text, std::string_view caption)>;
    void set_message_sink(message_sink sink) { notify_ = std::move(sink); }

    const archive_controls &controls(int n) const { return controls_[index(n)]; }

    // ---- the operator's changes of archive n (1..3) ----
    // Each does what the handler of the control does: values outside a
    // control's range stop at its end, a period of 0:00:00 becomes 0:00:01,
    // and then archive n is recomputed.
    void set_period(int n, int hours, int minutes, int seconds);
    void set_share(int n, int units);
    void set_item(int n, datsel_item item, bool checked);
    // Every control of archive n at once, then one recompute of n: the same
    // configuration as moving the controls one after another.
    void change(int n, const archive_controls &c);

    // Recomputes archive n from the controls (skipped while guarded): the
    // shares are balanced so that they fit the memory, taking the excess
    // first from the next archive in the cycle 1 -> 2 -> 3 -> 1 and the rest
    // from the one after; then every archive's descriptor and labels.
    void recompute(int n);
    // After a language change: archives 1, 2 and 3 (relabels and rebuilds
    // the working configuration from the controls).
    void recompute_all();

    // Fills the controls and labels from the descriptors read with a data
    // set; the working and the downloaded configuration both become the
    // descriptors as read (not recomputed until something changes).
    void fill(const std::array<t5_arcdescr, config_archives> &read);

    const std::array<t5_arcdescr, config_archives> &working() const { return working_; }
    const t5_arcdescr &working(int n) const { return working_[index(n)]; }
    const std::array<t5_arcdescr, config_archives> &downloaded() const { return downloaded_; }

    // Label texts in the language of the last recompute or fill.
    const std::string &share_label(int n) const { return share_label_[index(n)]; }
    const std::string &reach_label(int n) const { return reach_label_[index(n)]; }

    // The recompute guard: set while the tab is filled or relabelled, so the
    // change signals of the controls that the filling moves recompute
    // nothing.
    bool guarded() const { return guard_; }
    class hold {
    public:
        explicit hold(archive_config &c) : c_(c), was_(c.guard_) { c_.guard_ = true; }
        ~hold() { c_.guard_ = was_; }
        hold(const hold &) = delete;
        hold &operator=(const hold &) = delete;

    private:
        archive_config &c_;
        bool was_;
    };

    uint8_t language() const { return loc_.language(); }

private:
    static size_t index(int n);
    void relabel_shares();
    void label_reach(int n, const t5_arcdescr &d);
    void build(int n);

    const t5::lang::localization &loc_;
    message_sink notify_;
    std::array<archive_controls, config_archives> controls_ {};
    std::array<t5_arcdescr, config_archives> working_ {};
    std::array<t5_arcdescr, config_archives> downloaded_ {};
    std::array<std::string, config_archives> share_label_;
    std::array<std::string, config_archives> reach_label_;
    bool guard_ = false;
};

}  // namespace t5::archive
