// The commutator panel: device list, path field, network scan question and
// the switching along the path before a job.
#include "commut_panel.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "control_table.h"
#include "dialog_service.h"
#include "lang_updaters.h"

namespace t5::shell {
namespace {

// Converts by the string's length rather than its first null, reading the bytes as UTF-8.
QString qtext(const std::string &s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// lib_ and loc_ are references, so the library table and the localization must outlive the panel.
commut_panel::commut_panel(const library_table &lib, t5::lang::localization &loc, std::function<uint8_t()> port,
                           QWidget *parent)
    : QWidget(parent), lib_(lib), loc_(loc), port_(std::move(port))
{
    setObjectName(QStringLiteral("commut_panel"));
    using f = commut_panel;
    // Caption numbers are 152 for the scan button and 153 for the path label; the list and the
    // path field have none.
    static constexpr control_row<commut_panel> rows[] = {
        {control<&f::priblist>, "priblist"},
        {control<&f::scannet_button>, "scannet_button", 152},
        {control<&f::label_prpath>, "label_prpath", 153},
        {control<&f::prib_path_edit>, "prib_path_edit"},
    };
    // Makes the four controls as children of this panel and names them; the layout below needs
    // them to exist.
    const control_table<commut_panel> controls(*this, rows);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // The device list spans column 0 over four rows and takes all extra width; the button, label
    // and field stack in column 1.
    grid->addWidget(priblist, 0, 0, 4, 1);
    grid->addWidget(scannet_button, 0, 1);
    grid->addWidget(label_prpath, 1, 1);
    grid->addWidget(prib_path_edit, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(3, 1);  // the button and the path field stay together at the top
    label_prpath->setBuddy(prib_path_edit);
    // Captions go on only after the layout has placed the controls, as control_table's label asks.
    controls.label(loc_);
    // The list has no caption of its own, so its name is registered from pool text 151.
    register_name(loc_, priblist, {151});

    // The filter below watches the path field's keys and focus loss; the list's selection copies a
    // path, a double click renames, the button asks for a scan.
    prib_path_edit->installEventFilter(this);
    connect(priblist, &QListWidget::itemSelectionChanged, this, &commut_panel::priblistClick);
    connect(priblist, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *) { priblistDblClick(); });
    connect(scannet_button, &QPushButton::clicked, this, &commut_panel::scannet_buttonClick);
}

void commut_panel::fill_list()
{
    if (lib_.commut_loadlist)
        lib_.commut_loadlist(devices_.entries().data(), t5::routing::list_last);
    // The list is rebuilt from the view names even without a load function; row numbers equal
    // entry indexes, which the handlers rely on when they pass currentRow to devices_.
    priblist->clear();
    for (const std::string &name : devices_.view_names())
        priblist->addItem(qtext(name));
}

void commut_panel::save_list()
{
    if (lib_.commut_savelist)
        lib_.commut_savelist(devices_.entries().data(), t5::routing::list_last);
}

bool commut_panel::switch_line()
{
    const QByteArray path = prib_path_edit->text().toUtf8();
    const t5_shortstring s = t5::routing::short_of(std::string_view(path.constData(), static_cast<size_t>(path.size())));
    // Missing library functions count as a failed switch.
    if (!lib_.commut_setcommutation || !lib_.commut_commutate)
        return false;
    // The path is set first, then commutate switches along it and its result is returned.
    lib_.commut_setcommutation(&s);
    return lib_.commut_commutate();
}

void commut_panel::priblistClick()
{
    const int row = priblist->currentRow();
    // After clear or clearSelection there may be no selected row, so an empty list, no current row
    // or an unselected current row leave the field as it is.
    if (priblist->count() == 0 || row < 0 || !priblist->item(row)->isSelected())
        return;
    prib_path_edit->setText(qtext(devices_.path(static_cast<size_t>(row))));
}

void commut_panel::priblistDblClick()
{
    const int row = priblist->currentRow();
    if (row < 0 || !priblist->item(row)->isSelected())
        return;
    // The current name is the input's default; a cancelled dialog changes nothing.
    QString name = priblist->item(row)->text();
    if (!dialog_service::current().input(window(), pool_qtext(loc_, 327), pool_qtext(loc_, 328), name))
        return;
    const QByteArray bytes = name.toUtf8();
    // The list then shows the name as devices_ kept it, which may differ from what was typed, and
    // the list file is written at once.
    devices_.set_name(static_cast<size_t>(row), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    priblist->item(row)->setText(qtext(devices_.name(static_cast<size_t>(row))));
    save_list();
}

void commut_panel::prib_path_editExit()
{
    const int row = priblist->currentRow();
    if (priblist->count() == 0 || row < 0 || !priblist->item(row)->isSelected())
        return;
    const auto i = static_cast<size_t>(row);
    const QString path = prib_path_edit->text();
    // An unchanged path asks nothing, so leaving the field again and again does not repeat the
    // question.
    if (path == qtext(devices_.path(i)))
        return;
    // The question is pool text 326 followed by the device name and a closing quote and question
    // mark.
    const QString question = pool_qtext(loc_, 326) + qtext(devices_.name(i)) + QStringLiteral("\"?");
    if (dialog_service::current().message(window(), question, QStringLiteral("???"), dialog_service::icon::question,
                                          dialog_service::yes | dialog_service::no) == dialog_service::yes) {
        const QByteArray bytes = path.toUtf8();
        devices_.set_path(i, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        save_list();
    } else {
        // On no the edit is not stored: the selection goes and the focus moves to the scan button,
        // so the field's text belongs to no device.
        priblist->clearSelection();
        priblist->setCurrentRow(-1);
        scannet_button->setFocus();
    }
}

void commut_panel::scannet_buttonClick()
{
    // Emits only on yes; the scan itself is left to whoever listens to scan_requested.
    if (dialog_service::current().message(window(), pool_qtext(loc_, 329), QStringLiteral("???"),
                                          dialog_service::icon::question,
                                          dialog_service::yes | dialog_service::no) == dialog_service::yes)
        emit scan_requested();
}

bool commut_panel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == prib_path_edit) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Return or Enter ends editing by moving the focus to the list, whose FocusOut runs
            // prib_path_editExit; the key is eaten so the field does nothing more with it.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                priblist->setFocus();
                if (!priblist->hasFocus())  // an inactive window moves no focus: leave by hand
                    prib_path_editExit();
                return true;
            }
            // Keys that type nothing (arrows, Delete, Home) move and edit as
            // usual; of the typing keys only channels, "\" and backspace pass.
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape)
                return QWidget::eventFilter(watched, event);
            // Only the first character of the key's text is checked.
            const QString text = key->text();
            if (!text.isEmpty() && !t5::routing::path_key_accepted(text.at(0).unicode()))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the field for another control of the window; losing
            // the focus to another window or a popup is not leaving it.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                prib_path_editExit();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace t5::shell
