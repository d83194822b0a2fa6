// The main window's caption: the program's title and, when a file was
// opened or saved, ":   " and the file's name, shortened until the caption
// fits the window.
#pragma once

#include <functional>

#include <QString>

class QFontMetrics;
class QWidget;

namespace t5::shell {

// The name as the caption shows it with n characters of room: lower case,
// ".st5" added when it holds no point, and when it is n characters or
// longer, "..." and its last n characters.
QString shortened_file_name(const QString &name, int n);

// The caption for file (empty: the title alone). For n = 100, 99, ... 2 the
// first n whose caption, measured with width, is narrower than room; n = 2
// when none is.
QString file_caption(const QString &title, const QString &file, const std::function<int(const QString &)> &width,
                     int room);
// The same, measured with metrics.
QString file_caption(const QString &title, const QString &file, const QFontMetrics &metrics, int room);

// The room a window gives its caption: its width less the least width the
// system lets a window have (its title bar's icon and buttons).
int caption_room(const QWidget &window);

}  // namespace t5::shell
