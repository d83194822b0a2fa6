// Start geometry of the main window.
#include "resize_un.h"

#include <QWidget>

namespace t5::shell {

void record_start_geometry(QWidget &window)
{
    window.adjustSize();
    window.setMinimumSize(window.size().expandedTo(window.minimumSizeHint()));
}

}  // namespace t5::shell
