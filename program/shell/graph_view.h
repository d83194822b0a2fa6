// The graph tab: one parameter of the shown archive over time as a step
// line on an image as large as the tab, the eleven value labels at its left,
// the parameter, time-mark and scale choices, the window position scroll bar
// and the read-out under the mouse. Every figure comes from the archive
// model's graph geometry; this only shows it.
#pragma once

#include <array>

#include <QImage>
#include <QWidget>

#include "lang/strings.h"
#include "tablplot.h"

class QComboBox;
class QLabel;
class QScrollBar;
class QSpinBox;

namespace t5::shell {

// The drawing surface: shows its image and reports the mouse.
class graph_image_widget : public QWidget {
    Q_OBJECT
public:
    explicit graph_image_widget(QWidget *parent = nullptr);
    const QImage &image() const { return image_; }
    void set_image(QImage image);

signals:
    void mouse_moved(int x);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QImage image_;
};

class graph_panel : public QWidget {
    Q_OBJECT
public:
    graph_panel(const t5::archive::archive_model &model, t5::lang::localization &loc, QWidget *parent = nullptr);

    QLabel *grpar_label = nullptr, *gr_marktime_label = nullptr, *gr_scale_label = nullptr;
    QComboBox *grpar_sel = nullptr, *zas_t_combo = nullptr;
    QSpinBox *grmash_spin = nullptr;
    QLabel *grwin_size_lab = nullptr, *grwin_pos_lab = nullptr, *grinfo_lab = nullptr;
    graph_image_widget *graph_im = nullptr;
    std::array<QLabel *, t5::archive::graph_view::level_count> value_labels {};  // gr0p, gr10p, ..., gr100p
    QScrollBar *minpos_scroll = nullptr;

    const t5::archive::graph_view &geometry() const { return geometry_; }
    // Nothing is shown after damaged records, until the next good build.
    bool closed() const { return closed_; }

    // After a rebuild of the views: offers the parameters, scale 100 %,
    // position 0, the scale, and draws.
    void reset();
    // The records were damaged: a blank image, no parameter, no read-out.
    void close_graph();
    void draw();

    // Handlers.
    void grpar_selChange();
    void grmash_spinChange();
    void minpos_scrollChange();
    void zas_t_comboChange();
    void graph_imMouseMove(int x);
    // The language changed: the time-mark list in the new words, back to
    // hours; the width and position texts in the new words.
    void language_changed();

signals:
    // A parameter was chosen from the list (the window takes the focus back
    // to its tabs).
    void parameter_chosen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill_mark_kinds();
    void place_canvas();
    void show_window_texts();

    const t5::archive::archive_model &model_;
    t5::archive::graph_view geometry_;
    QWidget *canvas_ = nullptr;  // the value labels, the image, the scroll bar and the read-out
    bool closed_ = false;
};

}  // namespace t5::shell
