// Painting of the archive graph from its geometry.
#include "graph_paint.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

namespace t5::shell {

// Draws the frame on the outermost pixels (up to w - 1 and h - 1) with antialiasing off, so the
// one-pixel lines land on whole pixels. save and restore hand the painter back with the caller's
// pen and hints.
void paint_graph(QPainter &p, const t5::archive::graph_view &g, bool blank)
{
    const int w = g.width(), h = g.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(0, 0, w, h, Qt::white);
    // With no area nothing is drawn; the painter is only restored.
    if (w <= 0 || h <= 0) {
        p.restore();
        return;
    }

    QPen pen(Qt::black);
    pen.setWidth(1);
    p.setPen(pen);
    p.drawLine(0, 0, w - 1, 0);
    p.drawLine(w - 1, 0, w - 1, h - 1);
    p.drawLine(w - 1, h - 1, 0, h - 1);
    p.drawLine(0, h - 1, 0, 0);

    // Dashed level lines at every tenth of the height: 20-pixel dashes every
    // 50 pixels.
    for (int32_t y : g.level_lines())
        for (int x = 0; x < w; x += 50)
            p.drawLine(x, y, x + 20, y);

    // blank keeps the frame and level lines but leaves out the records and time marks.
    if (!blank && !g.nothing_to_draw()) {
        QPen step(graph_selected_colour());
        step.setWidth(4);
        // One 4-pixel pen is recoloured for each segment, blue inside the selection and black
        // outside it.
        for (const t5::archive::graph_segment &s : g.segments()) {
            step.setColor(s.selected ? graph_selected_colour() : graph_outside_colour());
            p.setPen(step);
            p.drawLine(s.x1, s.y1, s.x2, s.y2);
        }
        p.setPen(pen);
        for (int32_t x : g.time_marks())
            p.drawLine(x, h, x, h - 20);
    }
    p.restore();
}

QImage graph_image(const t5::archive::graph_view &g)
{
    // max(1, ...) keeps the image valid when the geometry has no size.
    QImage image(std::max(1, g.width()), std::max(1, g.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paint_graph(p, g);
    return image;
}

QImage graph_picture(const t5::archive::graph_view &g, const QString &caption, const QFont &font)
{
    const QFontMetrics fm(font);
    int label_width = 0;
    if (!g.nothing_to_draw())
        for (const std::string &l : g.scale_labels())
            label_width = std::max(label_width, fm.horizontalAdvance(QString::fromStdString(l)));
    // Left margin is the widest label, a 5-pixel gap and 4 more pixels. Example: with a 30-pixel
    // label, left is 39 and the labels end at x = 34.
    const int left = label_width + 5 + 4;
    const int caption_height = caption.isEmpty() ? 0 : fm.height() + 6;
    const int top = caption_height + 12;  // room for the 100 % label above the image
    const int right = 8, bottom = 8;

    // The picture is as wide as the larger of the graph and the caption line.
    const int width = std::max(left + std::max(1, g.width()) + right, left + fm.horizontalAdvance(caption) + right);
    QImage picture(width, top + std::max(1, g.height()) + bottom, QImage::Format_RGB32);
    picture.fill(QColor(240, 240, 240));
    QPainter p(&picture);
    p.setFont(font);
    p.setPen(Qt::black);
    if (!caption.isEmpty())
        p.drawText(QRect(left, 2, picture.width() - left, fm.height() + 2), Qt::AlignLeft | Qt::AlignVCenter, caption);
    if (!g.nothing_to_draw()) {
        for (int32_t i = 0; i < t5::archive::graph_view::level_count; ++i) {
            const QString text = QString::fromStdString(g.scale_labels()[static_cast<size_t>(i)]);
            const int x = left - fm.horizontalAdvance(text) - 5;
            const int y = top + g.label_top(i);
            p.drawText(QRect(x, y, fm.horizontalAdvance(text) + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
        }
    }
    // Shifts the origin so paint_graph's 0, 0 falls at the top left corner inside the margins.
    p.translate(left, top);
    paint_graph(p, g);
    return picture;
}

}  // namespace t5::shell
