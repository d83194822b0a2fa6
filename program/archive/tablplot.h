// The graph of one parameter of the shown archive as a step line: its value
// scale, the step geometry of a window of records, the time marks and the
// read-out under the mouse. Drawing is left to the widget; everything it
// draws is computed here, in image pixels (x to the right, y downwards).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "arcshow.h"

namespace t5::archive {

// A straight piece of the step line. selected: the record lies inside the
// selection (drawn in blue with its value); otherwise it is drawn flat at the
// bottom of the scale in black.
struct graph_segment {
    int32_t x1, y1, x2, y2;
    bool selected;
};

enum mark_kind : uint8_t { marks_minute = 0, marks_hour = 1, marks_day = 2 };

class graph_view {
public:
    static constexpr int32_t level_count = 11;  // value labels and level lines at 0 %, 10 %, ..., 100 %

    explicit graph_view(const archive_model &model, int32_t width = 497, int32_t height = 257);

    void set_size(int32_t width, int32_t height);
    int32_t width() const { return w_; }
    int32_t height() const { return h_; }

    // Nothing is drawn and the read-out is empty while this is set: at start
    // and until a reset finds records and a parameter.
    bool nothing_to_draw() const { return nothing_to_draw_; }

    // After every rebuild: offers the parameters, chooses the first, scale
    // 100 %, position 0, and computes the scale.
    void reset();
    // Captions offered as parameters (volume flow, steam mass flow, total
    // volume, steam temperature, as the records hold them).
    const std::vector<std::string> &parameter_items() const { return items_; }
    // The last offered field whose caption equals the text becomes the
    // parameter (none: the parameter stays); recomputes the scale. Returns
    // whether there is a parameter.
    bool choose_parameter(std::string_view caption);
    // Field index of the parameter, or -1.
    int32_t parameter() const { return param_; }

    // Scale in percent of the archive ring's time span (1..100).
    void set_scale_percent(int32_t percent);
    int32_t scale_percent() const { return percent_; }
    int32_t window_width() const { return window_width_; }  // seconds
    std::string window_width_text() const;

    // Record index at the left edge (0 .. record count - 1).
    void set_position(int32_t scroll);
    int32_t position() const { return scroll_; }
    int32_t scroll_maximum() const { return model_.record_count() - 1; }
    int64_t window_position() const;  // seconds
    std::string window_position_text() const;

    std::vector<std::string> mark_kind_items() const;
    // The last item equal to the text gives the kind; none keeps it.
    void set_mark_kind_by_text(std::string_view text);
    void set_mark_kind(uint8_t kind)
    {
        if (kind <= marks_day)
            marks_ = kind;
    }
    uint8_t mark_kind() const { return marks_; }

    void compute_scale();
    float scale_minimum() const { return min_; }
    float scale_maximum() const { return max_; }
    // Texts of the value labels, index i for i x 10 % from the bottom.
    const std::array<std::string, level_count> &scale_labels() const { return labels_; }
    // Top of label i relative to the image top.
    int32_t label_top(int32_t i) const { return h_ - i * (h_ / 10) - 12; }
    // Heights of the dashed level lines.
    std::array<int32_t, level_count> level_lines() const;

    // Pixels per record (single precision); 0 when there is no window.
    float step() const;
    // The step line from the record at the position to the right edge.
    std::vector<graph_segment> segments() const;
    // X of each time mark (a line from the bottom 20 pixels up).
    std::vector<int32_t> time_marks() const;

    // Text under the mouse at x.
    std::string readout(int32_t x) const;

private:
    bool in_window(int32_t i) const;
    // Value of record i inside the selection window, if its cell parses.
    bool value_of(int32_t i, double &v) const;

    const archive_model &model_;
    int32_t w_, h_;
    bool nothing_to_draw_ = true;
    std::vector<std::string> items_;
    int32_t param_ = -1;
    int32_t percent_ = 100;
    int32_t window_width_ = 0;
    int32_t scroll_ = 0;
    uint8_t marks_ = marks_hour;
    float min_ = 0.0f, max_ = 1.0f;
    std::array<std::string, level_count> labels_;
};

}  // namespace t5::archive
