// Window layout rules. Qt layouts keep the controls fitted as the window
// grows (the page control, the grid, the text view and the graph take the
// extra room); the one rule left is that the main window cannot be made
// smaller than its layout needs.
#pragma once

class QWidget;

namespace t5::shell {

// Gives the window its start size (within the screen) and the layout's
// minimum as its minimum size.
void record_start_geometry(QWidget &window);

}  // namespace t5::shell
