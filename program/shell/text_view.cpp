// The text tab.
#include "text_view.h"

#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "control_table.h"
#include "text_export.h"

namespace t5::shell {
namespace {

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

text_panel::text_panel(t5::lang::localization &loc, QWidget *parent) : QWidget(parent)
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
    layout->addWidget(RichEd, 1);
    controls.label(loc);
}

QString text_panel::file_path(const QString &archive_folder)
{
    if (archive_folder.isEmpty())
        return {};
    return QDir(archive_folder).filePath(QString::fromLatin1(file_name));
}

bool text_panel::build(const std::vector<std::string> &lines, const QString &archive_folder, QString &error)
{
    error.clear();
    const QString path = file_path(archive_folder);
    if (path.isEmpty()) {
        error = QStringLiteral("Cannot create file \"%1\": there is no archive folder").arg(QString::fromLatin1(file_name));
        return false;
    }
    const t5::archive::text_save_result r = t5::archive::save_text_file(lines, QFile::encodeName(path).toStdString());
    if (!r.ok) {
        error = QString::fromStdString(r.message);
        return false;
    }
    size_t total = 0;
    for (const std::string &l : lines)
        total += l.size() + 1;
    std::string joined;
    joined.reserve(total);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            joined += '\n';
        joined += lines[i];
    }
    RichEd->clear();
    riched2->clear();
    RichEd->setPlainText(QString::fromStdString(joined));
    return true;
}

}  // namespace t5::shell
