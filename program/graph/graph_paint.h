// Painting of the archive graph: the white field with its frame and dashed
// level lines, the step line of the records (blue inside the selection,
// black and flat at the bottom outside it) and the time marks. Only QtGui is
// used, so the window's graph tab and the command line draw the same
// picture from the same geometry.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>

#include "tablplot.h"

class QPainter;

namespace t5::shell {

// Colours of the step line.
inline QColor graph_selected_colour() { return QColor(0, 0, 255); }
inline QColor graph_outside_colour() { return QColor(0, 0, 0); }

// Paints the graph into an image of the geometry's size (its top left at
// 0, 0 of the painter): the cleared field always, the step line and the time
// marks unless the geometry has nothing to draw or blank is set.
void paint_graph(QPainter &painter, const t5::archive::graph_view &geometry, bool blank = false);

// The graph as an image of the geometry's size.
QImage graph_image(const t5::archive::graph_view &geometry);

// The graph as the tab shows it, for a file: the eleven value labels right
// aligned five pixels left of the image (each at its level, the top one at
// 100 %), the image, and the parameter's caption above it.
QImage graph_picture(const t5::archive::graph_view &geometry, const QString &caption, const QFont &font);

}  // namespace t5::shell
