// Graph geometry.
#include "tablplot.h"

#include <cmath>

#include "ufloatb.h"

namespace t5::archive {

// The model is held by reference and must outlive the view; these sizes are taken as given, while
// set_size turns negatives into 0.
graph_view::graph_view(const archive_model &model, int32_t width, int32_t height) : model_(model), w_(width), h_(height)
{
}

void graph_view::set_size(int32_t width, int32_t height)
{
    w_ = width > 0 ? width : 0;
    h_ = height > 0 ? height : 0;
}

std::array<int32_t, graph_view::level_count> graph_view::level_lines() const
{
    std::array<int32_t, level_count> y {};
    // Line i lies at i tenths of the height from the top: for height 257, i = 5 gives 128.5, which
    // rounds to even 128.
    for (int32_t i = 0; i < level_count; ++i)
        y[static_cast<size_t>(i)] = round_even(static_cast<double>(h_) * i * 0.1);
    return y;
}

void graph_view::reset()
{
    // State is cleared first, so a model without records leaves nothing to draw and no parameter.
    nothing_to_draw_ = true;
    items_.clear();
    param_ = -1;
    if (model_.record_count() <= 0)
        return;
    for (field_index f : {f_volume_flow, f_steam_flow, f_total_volume, f_steam_temperature}) {
        if (!model_.shown(f))
            continue;
        items_.push_back(model_.text(model_.field(f).caption_id));
        // The first shown field of the four becomes the parameter; items_ keep their order for the
        // selector.
        if (param_ < 0)
            param_ = f;
    }
    // Choosing by the first caption re-resolves it over all fields, so a shown field later in the
    // field order with the same caption takes over.
    if (param_ >= 0)
        choose_parameter(items_.front());
    if (param_ < 0)
        return;
    set_scale_percent(100);
    set_position(0);
    compute_scale();
    nothing_to_draw_ = false;
}

bool graph_view::choose_parameter(std::string_view caption)
{
    // Starting from the current parameter keeps it when nothing matches; with no break the last
    // matching field wins.
    int32_t candidate = param_;
    for (int32_t f = 0; f < graph_field_count; ++f) {
        const auto fi = static_cast<field_index>(f);
        // Only a field of the table has a column to read.
        if (!caption.empty() && model_.shown(fi) && model_.text(model_.field(fi).caption_id) == caption)
            candidate = f;
    }
    param_ = candidate;
    if (param_ >= 0)
        compute_scale();
    return param_ >= 0;
}

void graph_view::set_scale_percent(int32_t percent)
{
    percent_ = percent < 1 ? 1 : (percent > 100 ? 100 : percent);
    const t5_arcdescr &d = model_.descriptor(model_.shown_archive());
    // Width in seconds is the percent of period × reccount: 50 % of 60 × 1000 gives 30000.
    window_width_ = round_even(percent_ * 0.01 * static_cast<double>(d.period) * static_cast<double>(d.reccount));
}

std::string graph_view::window_width_text() const
{
    return model_.text(720) + duration_text(window_width_, model_.language());
}

void graph_view::set_position(int32_t scroll)
{
    // The lower clamp comes last: with no records the maximum is -1, and the position still ends
    // at 0.
    const int32_t max = scroll_maximum();
    scroll_ = scroll > max ? max : scroll;
    if (scroll_ < 0)
        scroll_ = 0;
}

int64_t graph_view::window_position() const
{
    // Computed in 64 bits so the product of index and period cannot overflow.
    return static_cast<int64_t>(scroll_) * model_.descriptor(model_.shown_archive()).period;
}

std::string graph_view::window_position_text() const
{
    std::string s = model_.text(719);
    if (!model_.date_present() && !model_.time_present()) {
        const int64_t p = window_position();
        return s + (p == 0 ? std::string("0") : duration_text(p, model_.language()));
    }
    // A record inside the selection has its row; one outside it is decoded
    // from the store.
    const selection_state &sel = model_.selection();
    const bool row = in_window(scroll_);
    // Row 0 holds the headers, so the record at the position sits at row position - first + 1:
    // first 10, position 12 gives row 3.
    const int32_t r = scroll_ - sel.first + 1;
    if (model_.date_present()) {
        s += row ? model_.table().cell(r, model_.field(f_date).column) : model_.record_date_text(scroll_);
        s += "  ";
    }
    if (model_.time_present())
        s += row ? model_.table().cell(r, model_.field(f_time).column) : model_.record_time_text(scroll_);
    return s;
}

std::vector<std::string> graph_view::mark_kind_items() const
{
    return {model_.text(712), model_.text(713), model_.text(714)};
}

void graph_view::set_mark_kind_by_text(std::string_view text)
{
    const std::vector<std::string> items = mark_kind_items();
    // No break: if two items share a text, the later index is taken.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == text)
            marks_ = static_cast<uint8_t>(i);
}

bool graph_view::in_window(int32_t i) const
{
    const selection_state &sel = model_.selection();
    // The selection may reach past the records, so the record count bounds it too.
    return i >= sel.first && i <= sel.last && i < model_.record_count();
}

bool graph_view::value_of(int32_t i, double &v) const
{
    if (param_ < 0 || !in_window(i))
        return false;
    const selection_state &sel = model_.selection();
    const auto parsed = decimal_parse(model_.table().cell(i - sel.first + 1, model_.field(static_cast<field_index>(param_)).column));
    if (!parsed)
        return false;
    v = *parsed;
    return true;
}

void graph_view::compute_scale()
{
    if (param_ < 0)
        return;
    float lo = 1e9f, hi = -1e9f;
    bool found = false;
    const selection_state &sel = model_.selection();
    for (int32_t i = sel.first; i <= sel.last; ++i) {
        double d = 0.0;
        if (!value_of(i, d))
            continue;
        const auto v = static_cast<float>(d);
        found = true;
        if (!(v >= lo))
            lo = v;
        if (v > hi)
            hi = v;
    }
    if (!found) {
        // An empty selection (or no readable value) has no range of its own.
        lo = 0.0f;
        hi = 1.0f;
    } else {
        // Margins of 10 % below and above: values 20..50 give a scale of 18..55; the two flows
        // always start at 0.
        lo = lo * 0.9f;
        hi = hi * 1.1f;
        if (param_ == f_volume_flow || param_ == f_steam_flow)
            lo = 0.0f;
        // All values equal, such as all 0, would leave an empty span; the scale then spans one
        // unit.
        if (lo == hi)
            hi = lo + 1.0f;
    }
    min_ = lo;
    max_ = hi;
    const tarcdatinf &f = model_.field(static_cast<field_index>(param_));
    const std::string unit = model_.text(f.unit_id);
    for (int32_t i = 0; i < level_count; ++i) {
        // Label i is min plus i tenths of the span: on 0..55, i = 2 reads 11.
        const double v = (static_cast<double>(max_) - static_cast<double>(min_)) * i * 0.1 + static_cast<double>(min_);
        labels_[static_cast<size_t>(i)] = decimal_text(v, f.decimals) + " " + unit;
    }
}

float graph_view::step() const
{
    const int32_t period = model_.descriptor(model_.shown_archive()).period;
    if (window_width_ <= 0 || period <= 0 || w_ <= 0)
        return 0.0f;
    // Pixels per record are width over window seconds times period: 497 / 30000 × 60 = 0.994.
    return static_cast<float>(w_) / static_cast<float>(window_width_) * static_cast<float>(period);
}

std::vector<graph_segment> graph_view::segments() const
{
    std::vector<graph_segment> out;
    const float st = step();
    if (nothing_to_draw_ || param_ < 0 || !(st > 0.0f) || h_ <= 0)
        return out;
    const double span = static_cast<double>(max_) - static_cast<double>(min_);
    float x = 0.0f;
    int32_t X = 0, prev_y = 0;
    bool first_point = true;
    for (int32_t i = scroll_; i < model_.record_count(); ++i) {
        const bool selected = in_window(i);
        // A record outside the selection, or one whose cell does not parse, is drawn at min_,
        // which maps to the bottom row h_.
        double v = static_cast<double>(min_);
        if (selected)
            value_of(i, v);
        int32_t y = round_even((static_cast<double>(max_) - v) * h_ / span);
        if (y < 1)
            y = 1;
        // Each record after the first adds a vertical piece at X from the previous height, then
        // its own horizontal piece.
        if (!first_point)
            out.push_back({X, prev_y, X, y, selected});
        const int32_t from = first_point ? 0 : X;
        // x keeps the unrounded sum so rounding errors do not add up; X is its rounded edge.
        x += st;
        X = round_even(static_cast<double>(x));
        first_point = false;
        out.push_back({from, y, X, y, selected});
        prev_y = y;
        // The piece crossing the right edge is still kept, so the line reaches the edge.
        if (X > w_)
            break;
    }
    return out;
}

std::vector<int32_t> graph_view::time_marks() const
{
    std::vector<int32_t> xs;
    if (nothing_to_draw_ || window_width_ <= 0 || w_ <= 0)
        return xs;
    static constexpr float seconds[] = {60.0f, 3600.0f, 86400.0f};
    // Mark spacing in pixels: width 497, window 30000 s and hour marks give 497 / 30000 × 3600 =
    // 59.64, so marks at 0, 60, 119, ...; at least 1 pixel so the loop ends.
    float mark = static_cast<float>(w_) / static_cast<float>(window_width_) * seconds[marks_];
    if (!(mark >= 1.0f))
        mark = 1.0f;
    for (int32_t k = 0;; ++k) {
        const double x = static_cast<double>(k) * static_cast<double>(mark);
        if (x >= w_)
            break;
        xs.push_back(round_even(x));
    }
    return xs;
}

std::string graph_view::readout(int32_t x) const
{
    const float st = step();
    if (nothing_to_draw_ || param_ < 0 || !(st > 0.0f))
        return {};
    // The record under x is the whole steps from the left plus the position: step 0.994 and x 100
    // give record 100 + position; summed in 64 bits.
    const int64_t i = static_cast<int64_t>(trunc_int(static_cast<double>(x) / static_cast<double>(st))) + scroll_;
    // Past the records or outside the selection, text 718 is shown instead of values.
    if (i >= model_.record_count() || !in_window(static_cast<int32_t>(i)))
        return model_.text(718);
    const int32_t row = static_cast<int32_t>(i) - model_.selection().first + 1;
    const cell_grid &g = model_.table();
    const tarcdatinf &p = model_.field(static_cast<field_index>(param_));
    std::string s = model_.text(p.caption_id) + ": " + g.cell(row, p.column) + "; ";
    if (model_.date_present())
        s += model_.text(904) + ": " + g.cell(row, model_.field(f_date).column) + "; ";
    if (model_.time_present())
        s += model_.text(905) + ": " + g.cell(row, model_.field(f_time).column) + "; ";
    return s;
}

}  // namespace t5::archive
