// The File menu of the main window: opening an archive file (also from the
// recent files and the command line), saving it as an archive file or
// exporting it to an Excel workbook, the caption that names the file, the
// recent files list, the question about an unsaved archive at the close, and
// the text tab's Save and Print buttons.
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSet>
#include <QTextCursor>

#include "caption.h"
#include "display_view.h"
#include "history_dialog.h"
#include "history_keeping.h"
#include "lang_updaters.h"
#include "mainun.h"
#include "meter_folder.h"
#include "printing.h"
#include "selxls.h"
#include "text_export.h"
#include "text_view.h"
#include "to_model.h"
#include "xls_export.h"

namespace t5::shell {
namespace {

// Names cross the library interface as length-prefixed strings of at most
// 255 bytes; a longer name cannot be passed whole.
constexpr qsizetype short_string_max = 255;

// Measures the UTF-8 encoding, not the characters: a name of 200 Cyrillic letters takes 400 bytes
// and is refused, while a name of 255 ASCII characters still passes.
bool fits_short_string(const QString &text) { return text.toUtf8().size() <= short_string_max; }

// Decodes exactly len bytes of the library's buffer, so the text needs no terminator.
QString from_short(const t5_shortstring &s) { return QString::fromUtf8(s.text, s.len); }

// The file name proposed by Save as: today's date as dd_mm_yy.
QString dated_file_name()
{
    // Each part is padded to two digits with zeros, and the year keeps only its last two digits
    // (year % 100), so the century is dropped.
    const QDate today = QDate::currentDate();
    return QStringLiteral("%1_%2_%3")
        .arg(today.day(), 2, 10, QLatin1Char('0'))
        .arg(today.month(), 2, 10, QLatin1Char('0'))
        .arg(today.year() % 100, 2, 10, QLatin1Char('0'));
}

QString selected_text(const QPlainTextEdit &edit)
{
    // A selection spanning lines holds paragraph separators.
    return edit.textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

}  // namespace

// ---- menu and recent files ----

void Tmainform::build_files_menu()
{
    // Needs exit_item to be in file_item's menu already: the recent items are placed just above
    // the action before it, the separator of Exit.
    QMenu *menu = file_item->menu();
    // The recent items sit below the history's items, above the separator
    // of Exit.
    QAction *exit_separator = menu->actions().value(menu->actions().indexOf(exit_item) - 1);
    // Hidden until show_recent_items first finds a used entry.
    recent_separator = new QAction(this);
    recent_separator->setSeparator(true);
    recent_separator->setObjectName(QStringLiteral("recent_separator"));
    recent_separator->setVisible(false);
    menu->insertAction(exit_separator, recent_separator);
    // Items are numbered from 1, like the entries of recent_files: item k sits in slot k-1 of
    // recent_items and opens entry k when triggered.
    for (int k = 1; k <= recent_files::count; ++k) {
        auto *item = new QAction(this);
        item->setObjectName(QStringLiteral("item%1").arg(k));
        item->setVisible(false);
        menu->insertAction(exit_separator, item);
        connect(item, &QAction::triggered, this, [this, k] { open_recent(k); });
        recent_items[static_cast<size_t>(k - 1)] = item;
    }
    // The writer is set up once, here, so the sheet names it keeps carry over from one export to
    // the next.
    xls::SetupMainWindowWriter(XLSWrite1);
    // The views only emit these signals; the handlers of this file answer them, so Save as, Save
    // text and Print all run through this window.
    connect(this, &Tmainform::save_as_requested, this, &Tmainform::saveas_itemClick);
    connect(this, &Tmainform::save_text_requested, this, &Tmainform::savtxt_buttonClick);
    connect(this, &Tmainform::print_text_requested, this, &Tmainform::printtxt_buttonClick);
    // The window's close question is FormCloseQuery, so closing may save first or be refused.
    close_query = [this] { return FormCloseQuery(); };
}

void Tmainform::load_recent_files(const QString &path, const QString &save_path)
{
    // Reading and writing may use different files: the list is read from path but written to
    // save_path when one is given.
    recent_path = save_path.isEmpty() ? path : save_path;
    recent.load(path);
    show_recent_items();
}

void Tmainform::write_recent_files()
{
    // Without a place for the list (it was never read) nothing is written.
    if (!recent_path.isEmpty() && !recent.save(recent_path))
        report_unwritable(recent_path);
}

void Tmainform::report_unwritable(const QString &path)
{
    // A function-local static lives for the whole run and is shared by every window, so each
    // failing path is reported only the first time.
    static QSet<QString> reported;
    if (reported.contains(path))
        return;
    reported.insert(path);
    // The message is pool text 1400 followed by the path in quotes, with the platform's
    // separators.
    show_message(this, pool_qtext(loc_, 1400) + QStringLiteral(" \"") + QDir::toNativeSeparators(path) +
                           QStringLiteral("\""),
                 application_title, dialog_service::icon::warning);
}

void Tmainform::show_recent_items()
{
    // Every slot follows its entry: a used one shows its menu text, an unused one is hidden and
    // its text cleared.
    for (int k = 1; k <= recent_files::count; ++k) {
        QAction *item = recent_items[static_cast<size_t>(k - 1)];
        item->setVisible(recent.used(k));
        item->setText(recent.used(k) ? recent_files::menu_text(k, recent.entry(k)) : QString());
    }
    if (recent.any_used())
        recent_separator->setVisible(true);  // once shown it stays
}

void Tmainform::open_recent(int k)
{
    // Rejects a k outside 1..count or an entry that is no longer used; the opening then goes
    // through open_by_name, so the busy check and the length limit apply.
    if (k >= 1 && k <= recent_files::count && recent.used(k))
        open_by_name(recent.entry(k));
}

// ---- caption ----

void Tmainform::set_caption()
{
    // A meter's serial below 1 shows as pool text 157 instead of a number.
    if (history_shown_) {
        // No file: the history's records of a meter.
        const QString serial = serial_number >= 1 ? QString::number(serial_number) : pool_qtext(loc_, 157);
        setWindowTitle(pool_qtext(loc_, 100) + QStringLiteral(":   ") + pool_qtext(loc_, 1311) + QStringLiteral(": ") +
                       serial);
        return;
    }
    // The caption is measured with a bold copy of the window's font, and file_caption fits the
    // file name into caption_room of this window.
    QFont bold = font();
    bold.setBold(true);
    setWindowTitle(file_caption(pool_qtext(loc_, 100), current_file, QFontMetrics(bold), caption_room(*this)));
}

void Tmainform::resizeEvent(QResizeEvent *event)
{
    // The room for the caption depends on the window's width, so the caption is fitted again after
    // each resize.
    QMainWindow::resizeEvent(event);
    set_caption();
}

// ---- open ----

QString Tmainform::dialog_folder() const
{
    // A folder that no longer exists falls back to archive_folder, as does an empty one.
    const QString last = QString::fromStdString(last_dialog_folder());
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : archive_folder;
}

void Tmainform::remember_dialog_folder(const QString &chosen)
{
    // An empty name means the dialog was cancelled; the folder kept is that of the file, not the
    // file itself.
    if (chosen.isEmpty())
        return;
    // Only a convenience: a folder that cannot be kept costs no message.
    set_last_dialog_folder(QFile::encodeName(QFileInfo(chosen).absolutePath()).toStdString());
}

void Tmainform::open_itemClick()
{
    // The start folder is worked out again at each opening, so it follows the last dialog of any
    // kind.
    Openarc_dlg.folder = dialog_folder();
    const QString name =
        dialog_service::current().open_file(this, Openarc_dlg.title, Openarc_dlg.folder, Openarc_dlg.filter);
    remember_dialog_folder(name);
    if (!name.isEmpty())
        open_by_name(name);
}

bool Tmainform::open_by_name(const QString &name)
{
    // Nothing is loaded while a download runs or when the library offers no load_arc.
    if (busy || !lib_.load_arc)
        return false;
    if (!fits_short_string(name)) {
        // Cut to the interface's length it would name another file.
        notify(316, "ERROR", dialog_service::icon::error);
        return false;
    }
    // The old data set is kept until the load succeeds, so a failed load leaves it in place.
    const uint8_t old_handle = data_handle;
    const t5_shortstring file = short_string(name);
    t5_shortstring loaded_name {};
    bool ok = false;
    uint8_t handle = no_handle;
    // The loaded name comes back in a buffer of at most 255 bytes; a start code other than
    // T5_START_OK means the call itself did not run.
    if (lib_.load_arc(&file, &loaded_name, 255, &ok, T5_TYPE_STATD2, &handle) != T5_START_OK) {
        notify(316, "ERROR", dialog_service::icon::error);
        return false;
    }
    if (!ok) {
        // The library has said why; the present archive, its data set and
        // the caption stay as they were.
        if (handle != old_handle && handle != view_handle_)
            release(handle);
        data_handle = old_handle;
        return false;
    }
    // Release order: old_handle is released here only when it differs from view_handle_, because
    // the next line releases view_handle_; a handle shared by both, say 3 and 3, is released once,
    // while 4 and 3 release both.
    data_error = false;
    if (old_handle != view_handle_)
        release(old_handle);
    release(view_handle_);
    data_handle = handle;
    view_handle_ = handle;
    history_shown_ = false;
    loaded = true;
    saved = true;
    // The records are copied into the store before the views and present_archive read them.
    fetch_records();
    display_view->show_whole_archive();
    const QString shown = from_short(loaded_name);
    // When the library returns no name, the caption, the recent list and the presentation stay as
    // they were, though the records were fetched.
    if (!shown.isEmpty()) {
        current_file = shown;
        set_caption();
        // add returns true when the list changed; only then is the menu redrawn.
        if (recent.add(shown))
            show_recent_items();
        present_archive();
    }
    // The history's source is "file " and the absolute path of the name asked for, not the name
    // the library returned.
    keep_in_history(QStringLiteral("file ") + QFileInfo(name).absoluteFilePath());
    return true;
}

// ---- the meter history ----

void Tmainform::keep_in_history(const QString &source)
{
    if (!keep_history_item->isChecked() || data_handle == no_handle)
        return;
    // An empty text means the data set was added; any other text is the reason, shown after pool
    // text 1309.
    const std::string why = add_to_history(lib_, data_handle, source.toStdString());
    if (!why.empty())
        dialog_service::current().message(this, pool_qtext(loc_, 1309) + QString::fromStdString(why),
                                          pool_qtext(loc_, 1311), dialog_service::icon::warning, dialog_service::ok);
}

void Tmainform::history_itemClick()
{
    // The store is kept outside the try block because show_history reads from it after the dialog.
    std::unique_ptr<t5::history::store> h;
    std::vector<t5::history::meter_summary> meters;
    try {
        // Opening the store and listing its meters both sit in the try block: any std::exception
        // shows pool text 1312 with its reason and changes nothing.
        h = t5::history::open_store(t5::history::default_location());
        meters = h->meters();
    } catch (const std::exception &e) {
        dialog_service::current().message(this, pool_qtext(loc_, 1312) + QString::fromStdString(e.what()),
                                          pool_qtext(loc_, 1311), dialog_service::icon::error, dialog_service::ok);
        return;
    }
    if (meters.empty()) {
        dialog_service::current().message(this, pool_qtext(loc_, 1308), pool_qtext(loc_, 1311),
                                          dialog_service::icon::information, dialog_service::ok);
        return;
    }
    history_dialog dialog(loc_, meters, this);
    // A cancelled dialog, or one accepted with no meter chosen, leaves the views as they were.
    if (dialog_service::current().exec(dialog) != QDialog::Accepted || !dialog.chosen())
        return;
    show_history(*h, *dialog.chosen(), dialog.from(), dialog.to());
}

bool Tmainform::show_history(t5::history::store &h, const t5::history::meter_summary &meter, int64_t from, int64_t to)
{
    if (busy)
        return false;
    t5::history::model_load got;
    try {
        // The model is loaded first and inside the try block: when it throws, the data sets and
        // the views are untouched.
        got = t5::history::load_into_model(h, meter.serial, meter.family, from, to, model_);
    } catch (const std::exception &e) {
        dialog_service::current().message(this, pool_qtext(loc_, 1312) + QString::fromStdString(e.what()),
                                          pool_qtext(loc_, 1311), dialog_service::icon::error, dialog_service::ok);
        return false;
    }
    // The views no longer show the data set of the last download or file:
    // it goes, so that nothing saves or shows it in the history's place.
    if (data_handle != view_handle_)
        release(data_handle);
    release(view_handle_);
    data_handle = no_handle;
    view_handle_ = no_handle;
    history_shown_ = true;
    forget_beyond();
    // loaded is true only when the history gave records, so Save as and the close question only
    // act on a non-empty selection.
    loaded = got.any();
    saved = true;  // the history keeps it already
    clear_parameters();
    data_error = false;
    // A serial outside 1..INT32_MAX becomes -1; for example 0 gives -1, which shows as pool text
    // 157.
    serial_number = meter.serial >= 1 && meter.serial <= INT32_MAX ? static_cast<int32_t>(meter.serial) : -1;
    const QString serial = serial_number >= 1 ? QString::number(serial_number) : pool_qtext(loc_, 157);
    serial_label->setText(pool_qtext(loc_, 156) + serial);
    serial2_edit->setText(serial);
    current_file.clear();
    set_caption();
    display_view->show_whole_archive();
    // The model is rebuilt only when its archive list is enabled; show_archives then fills the
    // chooser and the views.
    if (model_.archive_list_enabled())
        model_.rebuild();
    show_archives();
    // The views are switched over even when no records came, and the message then says so.
    if (!got.any()) {
        dialog_service::current().message(this, pool_qtext(loc_, 1310), pool_qtext(loc_, 1311),
                                          dialog_service::icon::information, dialog_service::ok);
        return false;
    }
    return true;
}

// ---- the meter's folder ----

void Tmainform::createdir_buttonClick()
{
    const QByteArray base = QFile::encodeName(archive_folder);
    // The archive folder goes through encodeName so the path uses the file system's encoding; each
    // of the three outcomes has its own message.
    switch (t5::routing::make_meter_folder(std::filesystem::path(base.toStdString()), serial_number)) {
    case t5::routing::folder_outcome::exists:
        notify(330, "Information", dialog_service::icon::information);
        break;
    case t5::routing::folder_outcome::created:
        notify(331, "Information", dialog_service::icon::information);
        break;
    case t5::routing::folder_outcome::failed:
        show_message(this, pool_qtext(loc_, 1405), pool_qtext(loc_, t5::lang::box_caption_warning),
                     dialog_service::icon::warning);
        break;
    }
}

// ---- save as ----

void Tmainform::saveas_itemClick()
{
    if (!loaded) {
        show_message(this, pool_qtext(loc_, 300), pool_qtext(loc_, 301));
        return;
    }
    // The meter's own folder below the archive folder, when it was made;
    // else where the last dialog was left.
    QString folder = dialog_folder();
    // When the meter's folder exists below archive_folder, for example one made by
    // createdir_buttonClick, it wins over the last dialog's folder.
    const QString device = QString::fromStdString(t5::routing::meter_folder_name(serial_number));
    if (!archive_folder.isEmpty() && QFileInfo(QDir(archive_folder).filePath(device)).isDir())
        folder = QDir(archive_folder).filePath(device);
    savearc_dlg.folder = folder;

    // Records of the history are no meter memory: only the workbook entry
    // is offered for them.
    const QString filter = history_shown_ ? pool_qtext(loc_, 148) + QStringLiteral(" (*.xls)|*.xls") : savearc_dlg.filter;
    // A chosen filter entry of 2, or any history records, lead to the workbook export; otherwise
    // the archive file is saved.
    int chosen = 1;
    const QString name =
        dialog_service::current().save_file(this, savearc_dlg.title, folder, dated_file_name(), filter, &chosen);
    if (name.isEmpty())
        return;
    remember_dialog_folder(name);
    if (chosen == 2 || history_shown_) {
        if (!selxls_frm_)
            return;
        // result_code is reset before the dialog runs, so a dialog closed without a choice does
        // not reuse the 1 of an earlier run; only 1 exports.
        selxls_frm_->result_code = -1;
        dialog_service::current().exec(*selxls_frm_);
        if (selxls_frm_->result_code == 1)
            export_excel(name, selxls_frm_->chosen_item());
        return;
    }
    // current_file changes only on success, and to the name the library used, which may differ
    // from the name asked for.
    const QString saved_name = save_archive(name);
    if (!saved_name.isEmpty()) {
        current_file = saved_name;
        set_caption();
    }
}

QString Tmainform::save_archive(const QString &name)
{
    // saved is cleared before anything can fail, so every failure leaves the archive unsaved and
    // FormCloseQuery asks again.
    saved = false;
    if (!lib_.save_arc || !fits_short_string(name)) {
        notify(315, "ERROR", dialog_service::icon::error);
        return {};
    }
    const t5_shortstring file = short_string(name);
    t5_shortstring saved_name {};
    bool ok = false;
    // A false return means the call failed, shown here; ok false means the library refused and has
    // told the user itself.
    if (!lib_.save_arc(data_handle, &file, &saved_name, 255, &ok)) {
        notify(315, "ERROR", dialog_service::icon::error);
        return {};
    }
    // Refusals and failures of the file itself the library has shown.
    if (!ok)
        return {};
    saved = true;
    return from_short(saved_name);
}

bool Tmainform::export_excel(const QString &name, int choice)
{
    // As in save_archive, only a written workbook marks the archive saved.
    saved = false;
    t5::archive::excel_export_request request;
    request.chosen_name = QFile::encodeName(name).toStdString();
    request.choice =
        choice == 1 ? t5::archive::excel_choice::selected_archive : t5::archive::excel_choice::all_archives;
    // The overwrite question, pool text 323, lets the export go on only on Yes.
    request.confirm_overwrite = [this](const std::string &) {
        return dialog_service::current().message(this, pool_qtext(loc_, 323), pool_qtext(loc_, t5::lang::box_caption_warning),
                                                 dialog_service::icon::warning,
                                                 dialog_service::yes | dialog_service::no) == dialog_service::yes;
    };
    // blockSignals keeps setCurrentText from firing the chooser's own change handler, the previous
    // blocking state is restored, and arcsel_comboChange then runs once, directly.
    request.show_archive = [this](int n) {
        // The window's own archive choice, whole: the chooser, the display
        // selection and the views follow.
        display_view->check_whole();
        const bool blocked = arcsel_combo->blockSignals(true);
        arcsel_combo->setCurrentText(QString::fromStdString(model_.archive_name(n)));
        arcsel_combo->blockSignals(blocked);
        arcsel_comboChange();
    };
    const t5::archive::export_outcome out = t5::archive::export_to_excel(model_, XLSWrite1, request);
    // Written marks the archive saved; declined returns quietly; failed falls through to the
    // message the export gave.
    switch (out.status) {
    case t5::archive::export_status::written:
        saved = true;
        return true;
    case t5::archive::export_status::declined:
        return false;
    case t5::archive::export_status::failed:
        break;
    }
    show_message(this, QString::fromStdString(out.message), pool_qtext(loc_, t5::lang::box_caption_error), dialog_service::icon::error);
    return false;
}

// ---- closing ----

bool Tmainform::FormCloseQuery()
{
    // Only an archive that can be saved is asked about: with nothing to save
    // the question could never be answered by saving.
    while (!saved && loaded) {
        // Yes runs Save as, which may be cancelled and leave saved false, so the question comes
        // again; No closes without saving; Cancel or closing the box keeps the window open.
        const int answer = dialog_service::current().message(
            this, pool_qtext(loc_, 302), pool_qtext(loc_, 303), dialog_service::icon::question,
            dialog_service::yes | dialog_service::no | dialog_service::cancel);
        if (answer == dialog_service::no)
            break;
        if (answer != dialog_service::yes)
            return false;
        saveas_itemClick();
    }
    // The recent list is written only when the window may close.
    write_recent_files();
    return true;
}

// ---- text tab ----

void Tmainform::savtxt_buttonClick()
{
    if (!text_view)
        return;
    // The text file is saved to the path text_file_name derives from the chosen name, not
    // necessarily the chosen name itself.
    savtxt_dialog.folder = dialog_folder();
    const QString chosen = dialog_service::current().save_file(this, savtxt_dialog.title, savtxt_dialog.folder,
                                                               QString(), savtxt_dialog.filter, nullptr);
    if (chosen.isEmpty())
        return;
    remember_dialog_folder(chosen);
    const std::string path = t5::archive::text_file_name(QFile::encodeName(chosen).toStdString());
    std::vector<std::string> lines;
    // Splitting at '\n' gives one string per line; a trailing newline adds a last empty line.
    const QStringList text = text_view->RichEd->toPlainText().split(QLatin1Char('\n'));
    lines.reserve(static_cast<size_t>(text.size()));
    for (const QString &l : text)
        lines.push_back(l.toStdString());
    // The file is written according to the window's current language; a failure shows its message.
    const t5::archive::text_save_result r = t5::archive::save_text_file(lines, path, loc_.language());
    if (!r.ok)
        show_message(this, QString::fromStdString(r.message), pool_qtext(loc_, t5::lang::box_caption_error), dialog_service::icon::error);
}

void Tmainform::printtxt_buttonClick()
{
    if (!text_view)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("Printtxt_Dialog"));
    // Printing a selection is offered only when text is selected; page ranges and the current page
    // are not, and printing to a file is.
    const bool has_selection = text_view->RichEd->textCursor().hasSelection();
    dialog.setOption(QAbstractPrintDialog::PrintSelection, has_selection);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog_service::current().exec(dialog) != QDialog::Accepted)
        return;

    QPlainTextEdit *source = text_view->RichEd;
    // A selection is copied into riched2 with paragraph separators turned into newlines; an empty
    // result prints nothing.
    if (printer.printRange() == QPrinter::Selection) {
        // The selection goes through the hidden second view.
        text_view->riched2->clear();
        text_view->riched2->setPlainText(selected_text(*text_view->RichEd));
        if (text_view->riched2->toPlainText().isEmpty())
            return;
        source = text_view->riched2;
    }
    QString error;
    // The document title is pool text 500; on failure print_text fills error, which is shown.
    if (!print_text(printer, source->toPlainText(), source->font(), pool_qtext(loc_, 500), error))
        show_message(this, error, pool_qtext(loc_, t5::lang::box_caption_error), dialog_service::icon::error);
}

}  // namespace t5::shell
