// Window layout rules. Qt layouts keep the controls fitted as the window
// grows (the page control, the grid, the text view and the graph take the
// extra room); the one rule left is that the main window cannot be made
// smaller than the size it had when it was first shown.
#pragma once

class QWidget;

namespace t5::shell {

// Records the window's present size as its minimum size.
void record_start_geometry(QWidget &window);

}  // namespace t5::shell
