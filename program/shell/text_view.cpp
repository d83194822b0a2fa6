// The text tab.
#include "text_view.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "control_table.h"
#include "text_export.h"

namespace t5::shell {
namespace {

// Read-only, unwrapped and in the system's fixed-pitch font so the laid-out columns line up;
// scroll bars show only when needed.
QPlainTextEdit *fixed_pitch_edit(QWidget *parent, const char *name)
{
    auto *e = new QPlainTextEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    e->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    e->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return e;
}

}  // namespace

text_panel::text_panel(t5::lang::localization &loc, QWidget *parent) : QWidget(parent), loc_(loc)
{
    setObjectName(QStringLiteral("text_panel"));
    static constexpr control_row<text_panel> rows[] = {
        {control<&text_panel::savtxt_button>, "savtxt_button", 132},
        {control<&text_panel::printtxt_button>, "printtxt_button", 133},
    };
    const control_table<text_panel> controls(*this, rows);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(savtxt_button);
    buttons->addWidget(printtxt_button);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    RichEd = fixed_pitch_edit(this, "RichEd");
    riched2 = fixed_pitch_edit(this, "riched2");
    riched2->setVisible(false);
    // Stretch 1 gives the text view all the space below the button row.
    layout->addWidget(RichEd, 1);
    controls.label(loc);
}

QString text_panel::file_path(const QString &archive_folder)
{
    // No folder gives no path, and build then goes straight to the cache file.
    if (archive_folder.isEmpty())
        return {};
    return QDir(archive_folder).filePath(QString::fromLatin1(file_name));
}

QString text_panel::cache_path()
{
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    // XDG_CACHE_HOME counts only as an absolute path; unset, empty or relative values fall back to
    // ~/.cache.
    const QString base = xdg.startsWith(QLatin1Char('/')) ? xdg : QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/tovra/") + QString::fromLatin1(file_name);
}

QString text_panel::build(const std::vector<std::string> &lines, const QString &archive_folder, QString &error)
{
    error.clear();
    // Sums the line lengths plus one per line so the joined text is allocated once.
    size_t total = 0;
    for (const std::string &l : lines)
        total += l.size() + 1;
    std::string joined;
    joined.reserve(total);
    for (size_t i = 0; i < lines.size(); ++i) {
        // A newline goes between lines but not after the last, so {"a", "b"} joins to "a\nb".
        if (i)
            joined += '\n';
        joined += lines[i];
    }
    // Both views are cleared, so riched2 keeps nothing from an earlier build.
    RichEd->clear();
    riched2->clear();
    RichEd->setPlainText(QString::fromStdString(joined));

    // The file beside the archives when it can be written there, else in
    // the user's cache folder.
    const QString in_folder = file_path(archive_folder);
    if (!in_folder.isEmpty()) {
        // QFile::encodeName gives the path in the local 8-bit file-name encoding for the
        // narrow-string writer, which also gets the language of loc_.
        const auto r = t5::archive::save_text_file(lines, QFile::encodeName(in_folder).toStdString(), loc_.language());
        if (r.ok)
            return in_folder;
        // The folder's error is kept in case the cache fails too, and cleared if the cache write
        // succeeds.
        error = QString::fromStdString(r.message);
    }
    const QString cached = cache_path();
    // The cache folder is made first since it may not exist yet; mkpath's result is not checked,
    // so a failure shows up in the save.
    QDir().mkpath(QFileInfo(cached).path());
    const auto r = t5::archive::save_text_file(lines, QFile::encodeName(cached).toStdString(), loc_.language());
    if (r.ok) {
        error.clear();
        return cached;
    }
    // Only the cache error is reported when both writes fail.
    error = QString::fromStdString(r.message);
    return {};
}

}  // namespace t5::shell
