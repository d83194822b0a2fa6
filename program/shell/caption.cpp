// Shortening the file name of the window caption.
#include "caption.h"

#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

namespace t5::shell {

QString shortened_file_name(const QString &name, int n)
{
    QString s = name.toLower();
    if (!s.contains(QLatin1Char('.')))
        s += QStringLiteral(".st5");
    if (s.size() < n)
        return s;
    return QStringLiteral("...") + s.right(n);
}

QString file_caption(const QString &title, const QString &file, const std::function<int(const QString &)> &width,
                     int room)
{
    if (file.isEmpty())
        return title;
    QString caption;
    for (int n = 100; n >= 2; --n) {
        caption = title + QStringLiteral(":   ") + shortened_file_name(file, n);
        if (width(caption) < room)
            break;
    }
    return caption;
}

QString file_caption(const QString &title, const QString &file, const QFontMetrics &metrics, int room)
{
    return file_caption(title, file, [&metrics](const QString &s) { return metrics.horizontalAdvance(s); }, room);
}

int caption_room(const QWidget &window)
{
    // The least window width holds the window icon and the three title bar
    // buttons, each about a title bar high.
    const int least = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window) * 4;
    return window.width() - least;
}

}  // namespace t5::shell
