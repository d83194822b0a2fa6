// Start geometry of the main window.
#include "resize_un.h"

#include <QScreen>
#include <QWidget>

namespace t5::shell {

void record_start_geometry(QWidget &window)
{
    window.adjustSize();
    // The window may shrink to what its layout needs, and starts no larger
    // than the screen's free area (a scaled screen has few logical pixels).
    const QSize least = window.minimumSizeHint();
    window.setMinimumSize(least);
    if (const QScreen *screen = window.screen())
        window.resize(window.size().boundedTo(screen->availableGeometry().size()).expandedTo(least));
}

}  // namespace t5::shell
