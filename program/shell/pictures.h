// The program's own pictures, drawn at run time: the splash picture and the
// program icon (a flow meter on a pipe).
#pragma once

#include <QPixmap>

namespace t5::shell {

inline constexpr int splash_width = 315;
inline constexpr int splash_height = 257;

QPixmap splash_picture();
QPixmap program_icon(int size);

}  // namespace t5::shell
