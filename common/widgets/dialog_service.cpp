// The Qt dialog service.
#include "widgets/dialog_service.h"

#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>

#include "widgets/caption_room.h"

namespace t5::widgets {
namespace {

// The service set by install(). While it is null, current() hands out its own Qt service. The
// pointer does not own what it points to.
dialog_service *g_installed = nullptr;

// Splits "description|pattern|..." into Qt filter entries, one per description and pattern pair:
// "Data|*.dat;*.bin" gives "Data (*.dat *.bin)". The loop needs both members of a pair, so an odd
// last element is dropped and an empty filter gives no entries.
QStringList filter_entries(const QString &filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString &desc = parts[i];
        const QString &pattern = parts[i + 1];
        // A description that already ends in its pattern in parentheses, such as "Data
        // (*.dat)|*.dat", is kept as written so the pattern is not shown twice.
        if (desc.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')')))
            out << desc;
        else
            out << desc + QStringLiteral(" (") + QString(pattern).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return out;
}

}  // namespace

bool dialog_service::input(QWidget *parent, const QString &caption, const QString &prompt, QString &value)
{
    QInputDialog box(parent);
    box.setInputMode(QInputDialog::TextInput);
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextValue(value);
    // The caption says what to enter ("Enter new device name"): the box is
    // wide enough for the title bar to show it whole, beside the frame's
    // buttons.
    QFont title = box.font();
    title.setBold(true);
    box.setMinimumWidth(QFontMetrics(title).horizontalAdvance(caption) + 140);
    // Any result but Accepted leaves value as it came in and reports false.
    if (box.exec() != QDialog::Accepted)
        return false;
    value = box.textValue();
    return true;
}

// The same entries joined by ";;", so an empty filter gives an empty string.
QString qt_filter(const QString &filter) { return filter_entries(filter).join(QStringLiteral(";;")); }

int dialog_service::message(QWidget *parent, const QString &text, const QString &caption, icon kind, int buttons)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (kind) {
    case icon::none: box.setIcon(QMessageBox::NoIcon); break;
    case icon::information: box.setIcon(QMessageBox::Information); break;
    case icon::warning: box.setIcon(QMessageBox::Warning); break;
    case icon::error: box.setIcon(QMessageBox::Critical); break;
    case icon::question: box.setIcon(QMessageBox::Question); break;
    }
    struct map_entry {
        int ours;
        QMessageBox::StandardButton qt;
    };
    // The order of this table, not the bit values, decides which offered button counts as first:
    // yes, then no, then ok, then cancel. For ok|cancel the first is ok, and for yes|no|cancel it
    // is yes.
    static constexpr map_entry map[] = {
        {yes, QMessageBox::Yes}, {no, QMessageBox::No}, {ok, QMessageBox::Ok}, {cancel, QMessageBox::Cancel}};
    int first = 0;
    for (const map_entry &m : map) {
        if (buttons & m.ours) {
            box.addButton(m.qt);
            if (!first)
                first = m.ours;
        }
    }
    // With no known bit in buttons (0, say) the box still gets an OK button so it can be
    // dismissed, and ok becomes the fallback result.
    if (!first) {
        box.addButton(QMessageBox::Ok);
        first = ok;
    }
    // A box sizes itself to its text; a short question under a long caption
    // ("Exit from installation program") gets the room for the caption in
    // its layout.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(caption_width(box, caption), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
    // The pressed button is matched back to its bit by comparing it with the box's standard button
    // for each table entry. button() gives null for a kind that was never added, so the clicked
    // check keeps a null click from matching such an entry.
    QAbstractButton *clicked = box.clickedButton();
    for (const map_entry &m : map)
        if (clicked && clicked == box.button(m.qt))
            return m.ours;
    // Reached when no mapped button was clicked: cancel if it was offered, otherwise the first
    // offered button in the table's order.
    return (buttons & cancel) ? static_cast<int>(cancel) : first;
}

QString dialog_service::open_file(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    // Qt returns an empty string when the dialog is cancelled, which callers read as cancelled.
    return QFileDialog::getOpenFileName(parent, title, folder, qt_filter(filter));
}

QString dialog_service::save_file(QWidget *parent, const QString &title, const QString &folder,
                                  const QString &proposed_name, const QString &filter, int *chosen_filter)
{
    // The entries are kept as a list, not only joined, so the filter Qt reports as selected can be
    // found again by position.
    const QStringList entries = filter_entries(filter);
    QString selected;
    // Qt takes the starting folder and proposed name as one path; with no folder the bare name is
    // passed.
    const QString start = folder.isEmpty() ? proposed_name : folder + QLatin1Char('/') + proposed_name;
    // The program asks its own question before it overwrites a file: the
    // dialog does not ask as well.
    QString name = QFileDialog::getSaveFileName(parent, title, start, entries.join(QStringLiteral(";;")), &selected,
                                                QFileDialog::DontConfirmOverwrite);
    if (chosen_filter) {
        // indexOf is 0-based and the caller's number is 1-based, so the second entry gives 2. A
        // selected text not among the entries gives 1.
        const qsizetype i = entries.indexOf(selected);
        *chosen_filter = i < 0 ? 1 : static_cast<int>(i) + 1;
    }
    return name;
}

// It is virtual like the other calls, so an installed service can give a result for a window
// without running it.
int dialog_service::exec(QDialog &dialog) { return dialog.exec(); }

dialog_service &dialog_service::current()
{
    // Built on the first call and kept until the program ends. It serves whenever nothing is
    // installed, so install(nullptr) brings it back.
    static dialog_service qt_service;
    return g_installed ? *g_installed : qt_service;
}

void dialog_service::install(dialog_service *service) { g_installed = service; }

}  // namespace t5::widgets
