// Room for a window's whole caption. A window manager draws the caption in
// its title bar, mostly in bold and beside an icon and three buttons, and
// cuts it when the window is narrower; a dialog that its layout sizes
// (fixed-size ones) ignores a minimum width set on itself, so the room is
// kept inside the layout.
#pragma once

#include <QString>

class QWidget;

namespace t5::widgets {

// The width a window needs to show caption whole in a title bar.
int caption_width(const QWidget &window, const QString &caption);

// Keeps the window (with its layout set) at least caption_width() of its
// caption wide, now and after every later change of the caption.
void keep_caption_room(QWidget *window);

}  // namespace t5::widgets
