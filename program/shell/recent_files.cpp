// Reading, writing and moving the recent files list.
#include "recent_files.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "fileio/fileio.h"
#include "text/lines.h"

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
    constexpr std::size_t read_limit = 64 * 1024;
    const std::optional<std::vector<std::string>> read = t5::read_lines(QFile::encodeName(path).toStdString(), read_limit);
    if (!read) {
        // Only a missing file is made now; a file that cannot be read, a
        // folder or another kind of file of that name is left alone.
        if (!QFileInfo::exists(path))
            save(path);
        return;
    }
    QStringList lines;
    for (const std::string &l : *read)
        lines << QString::fromStdString(l);
    if (lines.value(0) != QLatin1String(header)) {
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
    return !t5::replace_file(QFile::encodeName(path).toStdString(), std::string_view(bytes.constData(), bytes.size()));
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
