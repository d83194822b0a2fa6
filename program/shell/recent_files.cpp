// Reading, writing and moving the recent files list.
#include "recent_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace t5::shell {

recent_files::recent_files() { entries_.fill(QLatin1String(unused)); }

bool recent_files::any_used() const
{
    for (int k = 1; k <= count; ++k)
        if (used(k))
            return true;
    return false;
}

void recent_files::load(const QString &path)
{
    entries_.fill(QLatin1String(unused));
    // Nothing but a regular file is read; a few kilobytes hold any list,
    // so a huge or endless file is not read whole.
    constexpr qint64 read_limit = 64 * 1024;
    QFile file(path);
    const QFileInfo info(path);
    QByteArray bytes;
    bool readable = false;
    if (info.isFile() && file.open(QIODevice::ReadOnly)) {
        bytes = file.read(read_limit);
        readable = true;
    }
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!readable) {
        // Only a missing file is made now; a file that cannot be read, a
        // folder or another kind of file of that name is left alone.
        if (!info.exists())
            save(path);
        return;
    }
    if (lines.first() != QLatin1String(header)) {
        save(path);
        return;
    }
    for (int k = 1; k <= count; ++k) {
        const QString line = k < lines.size() ? lines[k] : QString();
        if (!line.trimmed().isEmpty())
            entries_[static_cast<size_t>(k - 1)] = line;
    }
}

bool recent_files::save(const QString &path) const
{
    QByteArray bytes = QByteArray(header) + "\r\n";
    for (const QString &e : entries_)
        bytes += e.toUtf8() + "\r\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool recent_files::add(const QString &name)
{
    if (name == entries_[0])
        return false;
    int found = count;  // one past the last: every entry moves, the last is dropped
    for (int k = 2; k <= count; ++k)
        if (entries_[static_cast<size_t>(k - 1)] == name) {
            found = k;
            break;
        }
    for (int k = found; k >= 2; --k)
        entries_[static_cast<size_t>(k - 1)] = entries_[static_cast<size_t>(k - 2)];
    entries_[0] = name;
    return true;
}

QString recent_files::display_form(const QString &entry)
{
    if (entry.size() < 34)
        return entry;
    return entry.left(15) + QStringLiteral("...") + entry.right(16);
}

QString recent_files::menu_text(int k, const QString &entry)
{
    QString shown = display_form(entry);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QLatin1Char('&') + QString::number(k) + QLatin1Char(' ') + shown;
}

}  // namespace t5::shell
