// The main window's handlers: port and speed, the status poll, the download
// and the file load, the parameters tab, the tab rule and the display
// selection.
#include <cmath>

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>

#include "commut_panel.h"
#include "display_view.h"
#include "help_window.h"
#include "lang_updaters.h"
#include "mainun.h"
#include "nastr.h"
#include "port_box.h"
#include "pwait_form.h"
#include "syom_panel.h"
#include "ufloatb.h"

namespace t5::shell {
namespace {

// Formats v with the given number of decimals through the archive library's decimal_text and
// returns it as a QString.
QString decimal(double v, int decimals) { return QString::fromStdString(t5::archive::decimal_text(v, decimals)); }

}  // namespace

// The counter's value is mantissa × 10^(exponent − 3), shown with two decimals. For example,
// mantissa 12345 with exponent 1 gives 12345 × 0.01 = 123.45, and exponent 4 gives 123450.00. The
// int cast makes exponents below 3 give negative powers. The factor is a float, so a large
// mantissa or exponent is held only to float precision.
QString total_volume_text(uint32_t mantissa, uint8_t exponent)
{
    const float factor = std::pow(10.0f, static_cast<float>(static_cast<int>(exponent) - 3));
    return decimal(static_cast<double>(mantissa) * static_cast<double>(factor), 2);
}

// Converts seconds to hours with two decimals; for example, 5400 s becomes 1.50.
QString work_hours_text(uint32_t seconds) { return decimal(static_cast<double>(seconds) * (1.0 / 3600.0), 2); }

// A day outside 1..31, a month outside 1..12, or a negative or NaN time (the negated >= test also
// catches NaN) gives "-". Only the fractional part of time_of_day is used, as a share of one day.
// It is rounded to milliseconds, and the modulo turns a fraction that rounds up to a whole day
// into 00:00:00. For example, day 3, month 7 and time 0.5 give 43,200,000 ms, which is 43200 s,
// shown as "03.07 12:00:00". Milliseconds are dropped.
QString clock_text(uint16_t day, uint16_t month, double time_of_day)
{
    if (day < 1 || day > 31 || month < 1 || month > 12 || !(time_of_day >= 0.0))
        return QStringLiteral("-");
    const double frac = time_of_day - std::floor(time_of_day);
    const int64_t ms = std::llround(frac * 86400000.0) % 86400000;
    const int64_t s = ms / 1000;
    return QStringLiteral("%1.%2 %3:%4:%5")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Shows pool text id in a message box with the given icon, its caption looked up through the
// localization.
void Tmainform::notify(int32_t id, std::string_view caption, dialog_service::icon kind)
{
    show_message(this, pool_qtext(loc_, id), box_caption_qtext(loc_, caption), kind);
}

// The speed and port are optional and only set the combos' edit text. The port is decoded from
// local file-name bytes. The archive folder becomes the starting folder of the open, save and
// text-save dialogs.
void Tmainform::apply_start_settings(const start_settings &s)
{
    archive_folder = QString::fromStdString(s.archive_folder);
    if (s.speed)
        speed_combo->setEditText(QString::fromStdString(*s.speed));
    if (s.port) {
        const QString port = QFile::decodeName(QByteArray::fromStdString(*s.port));
        // A device chosen before stays on the list while it is away.
        if (port.startsWith(QLatin1Char('/')))
            port_combo->refresh(port);
        port_combo->setEditText(port);
    }
    Openarc_dlg.folder = archive_folder;
    savearc_dlg.folder = archive_folder;
    savtxt_dialog.folder = archive_folder;
}

// ---- port and speed ----

void Tmainform::port_comboChange()
{
    // If the typed text is not on the list, the previous choice and the library's port stay as
    // they were, and show_port_choice puts the old entry back.
    const QString text = port_combo->currentText();
    int found = port_combo->find_port(text);
    if (found < 0 && text.startsWith(QLatin1Char('/'))) {
        // A device path typed that the list did not hold when it was last
        // made: look again.
        port_combo->refresh(port_device);
        found = port_combo->find_port(text);
    }
    // Entries from com_items on are device paths held in the item data. Choosing one sets
    // port_index to 0, so the library's first COM port is redirected to that device. Lower entries
    // are COM indexes and clear the device.
    if (found >= port_box::com_items) {
        port_index = 0;
        port_device = port_combo->itemData(found).toString();
    } else if (found >= 0) {
        port_index = static_cast<uint8_t>(found);
        port_device.clear();
    }
    show_port_choice();
    // COM1 leads to the chosen device; back on COM1 or COM2 it leads where
    // it led before (its default or $TOVRACOM_COM1).
    if (lib_.set_port_device && port_device != handed_device_) {
        // The library is told only when the device differs from the one last handed over. An empty
        // device is passed as nullptr. The encoded bytes live in `device` for the length of the
        // call.
        const QByteArray device = QFile::encodeName(port_device);
        lib_.set_port_device(0, port_device.isEmpty() ? nullptr : device.constData());
        handed_device_ = port_device;
    }
    // Applies the port together with the divisor of the current speed.
    if (lib_.set_port)
        lib_.set_port(port_index, speed_divisors[speed_index]);
    askbutton->setFocus();
}

void Tmainform::show_port_choice()
{
    // With a device chosen, its row is found by path; otherwise the row number is port_index
    // itself.
    const int item = port_device.isEmpty() ? port_index : port_combo->find_port(port_device);
    port_combo->setCurrentIndex(item);
    port_combo->setEditText(port_combo->itemText(item));
}

QString Tmainform::port_setting() const
{
    // The text saved at close: either the COM entry's text or the device path.
    return port_device.isEmpty() ? port_combo->itemText(port_index) : port_device;
}

void Tmainform::choose_speed_item(int item)
{
    speed_combo->setCurrentIndex(item);
    speed_combo->setEditText(speed_combo->itemText(item));
}

void Tmainform::speed_comboChange()
{
    // Only the first seven items count, and the last match wins. Item 6 stands for speed index 7.
    const QString text = speed_combo->currentText();
    int found = -1;
    for (int i = 0; i < speed_combo->count() && i < 7; ++i)
        if (speed_combo->itemText(i) == text)
            found = i;
    // For example, text matching item 2 sets speed_index to 2 and shows item 2. Text that matches
    // nothing keeps the old speed_index and restores its item.
    if (found >= 0)
        speed_index = static_cast<uint8_t>(found == 6 ? 7 : found);
    // index 7 (57600) is item 6; indexes 6 and 8 are never chosen here
    choose_speed_item(speed_index >= 7 ? 6 : std::min<int>(speed_index, 5));
    if (found < 0)
        askbutton->setFocus();
}

// ---- status poll ----

void Tmainform::Timer1Timer()
{
    // Runs on the poll timer and also directly after busy changes, so the buttons follow a job at
    // once.
    askbutton->setEnabled(!busy);
    speed_combo->setEnabled(!busy);
    port_combo->setEnabled(!busy);
    break_button->setEnabled(busy);
    if (lib_.svaz_state) {
        // The top bit is masked off before the state indexes state_texts.
        const uint8_t state = lib_.svaz_state() & 0x7F;
        // States above 13 have no text.
        const QString text = state < state_texts.size() ? state_texts[state] : QString();
        // The field is written only when its text differs, so each poll tick leaves an unchanged
        // field alone.
        if (state_obmen_edit->text() != text)
            state_obmen_edit->setText(text);
    }
}

// The library fills a 512-byte buffer. A positive return means there is text, read as UTF-8 up to
// its terminator. With no library function the text is empty.
QString Tmainform::port_error_text() const
{
    if (!lib_.port_error)
        return {};
    char buf[512];
    const int32_t n = lib_.port_error(buf, sizeof buf);
    return n > 0 ? QString::fromUtf8(buf) : QString();
}

void Tmainform::show_port_error()
{
    // The error goes to both the state field's tooltip and the status bar; an empty error clears
    // the status bar.
    const QString why = port_error_text();
    state_obmen_edit->setToolTip(why);
    if (why.isEmpty())
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(why);
}

// ---- download ----

void Tmainform::release(uint8_t handle)
{
    // The no_handle marker and a missing free function both make this a no-op.
    if (handle != no_handle && lib_.free_data)
        lib_.free_data(handle);
}

bool Tmainform::switch_device_path()
{
    // With the switching group hidden there is no line to switch, so this counts as success. The
    // settings write uses the same check through its link.
    return !GroupBox_commut->isVisibleTo(this) || commut_->switch_line();
}

void Tmainform::askbuttonClick()
{
    // Order matters: the port is set, the line is switched (error 325 on failure), the syom group
    // is prepared if shown, and the download runs. The archive is presented only after a
    // successful download. close_if_asked runs whatever the outcome, so a close requested during
    // the job happens now.
    if (busy)
        return;
    lib_.set_port(port_index, speed_divisors[speed_index]);
    if (!switch_device_path()) {
        notify(325, "Error", dialog_service::icon::error);
        return;
    }
    if (groupbox_syom->isVisibleTo(this) && !syom_->prepare_download())
        return;
    if (run_download())
        present_archive();
    close_if_asked();
}

void Tmainform::close_if_asked()
{
    // The flag is cleared before the close is queued. The zero-delay single shot closes the window
    // after the current handler has returned to the event loop.
    if (close_after_job_) {
        close_after_job_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

// A job is either this window's download or the settings tab's configuration write.
bool Tmainform::job_running() const { return busy || (settings_view && settings_view->writing()); }

void Tmainform::break_job()
{
    if (busy)
        break_buttonClick();
    else if (settings_view)
        settings_view->stop_writing();
}

void Tmainform::wait_for_job()
{
    // A local event loop: the status poll, the break button and painting
    // go on while the library's thread works.
    QEventLoop loop;
    // Every 20 ms the progress bar takes processed(). The loop is entered only if the work has not
    // already finished. The last setValue shows the final count.
    QTimer poll;
    poll.setInterval(20);
    auto check = [&] {
        recvprogrs->setValue(lib_.processed());
        if (lib_.comwork_finished())
            loop.quit();
    };
    connect(&poll, &QTimer::timeout, &loop, check);
    poll.start();
    if (!lib_.comwork_finished())
        loop.exec();
    recvprogrs->setValue(lib_.processed());
}

bool Tmainform::run_download()
{
    // The previous data set of a failed download goes now; the one the
    // views show stays until the new download has succeeded.
    if (data_handle != view_handle_)
        release(data_handle);
    // Resetting state and calling Timer1Timer disables the ask, speed and port controls before the
    // library starts. saved stays true until a download succeeds, so there is nothing to save
    // while nothing new is loaded.
    data_handle = no_handle;
    data_error = false;
    busy = true;
    loaded = false;
    saved = true;
    Timer1Timer();

    lib_.set_port(port_index, speed_divisors[speed_index]);
    uint8_t handle = no_handle;
    // If the start fails, message 314 is shown and busy is cleared again. data_handle stays
    // no_handle in that case.
    if (lib_.download_arc(T5_TYPE_STATD2, &handle) != T5_START_OK) {
        notify(314, "ERROR", dialog_service::icon::error);
        busy = false;
        Timer1Timer();
        return false;
    }
    // A handle whose exchange then fails stays in data_handle, to be released by the next
    // download.
    data_handle = handle;
    wait_for_job();
    show_port_error();
    if (!lib_.comwork_ok()) {
        busy = false;
        Timer1Timer();
        return false;
    }
    saved = false;
    loaded = true;
    busy = false;
    Timer1Timer();

    // The data set the views showed is released only if it is not the one just downloaded; the
    // views then take the new one.
    if (view_handle_ != data_handle)
        release(view_handle_);
    view_handle_ = data_handle;
    if (history_shown_) {
        history_shown_ = false;
        set_caption();  // it named the history
    }
    fetch_records();
    display_view->show_whole_archive();
    keep_in_history(QStringLiteral("port ") + port_combo->currentText());
    return true;
}

void Tmainform::fetch_records()
{
    // forget_beyond runs first, then the model binds to data_handle with the library's normal
    // archive calls.
    forget_beyond();
    model_.attach(lib_.archive_calls(), data_handle);
    // The progress object lives only for the fetch, and the sink is set back to nullptr before the
    // object is destroyed at scope end, so the model never holds a freed sink.
    std::unique_ptr<pleasewait_progress> progress;
    if (pleasewait_)
        progress = std::make_unique<pleasewait_progress>(*pleasewait_);
    model_.set_progress_sink(progress.get());
    model_.fetch_records();
    model_.set_progress_sink(nullptr);
    data_error = model_.data_error();
}

void Tmainform::present_archive()
{
    // descriptors_read is emitted only when the descriptors were read; the settings tab fills
    // itself from that signal.
    fill_parameters();
    if (model_.read_descriptors())
        emit descriptors_read();
    model_.refresh_archive_list();
    show_archives();
}

void Tmainform::show_archives()
{
    // The views are rebuilt and the table tab shown only when the archive chooser ended up
    // enabled.
    fill_archive_chooser();
    if (arcsel_combo->isEnabled()) {
        display_view->follow_rebuild();
        emit views_rebuilt();
        show_tab(table_sheet);
    }
}

void Tmainform::clear_parameters()
{
    for (QLineEdit *e : {vtot_edit, dtime_edit, timenar_edit, temperat_edit, sreda_edit, zamerid_edit})
        e->clear();
    parameters_shown_ = false;
}

void Tmainform::fill_parameters()
{
    clear_parameters();

    // The serial number belongs to the data set just obtained.
    serial_number = -1;
    if (lib_.getarc_serial) {
        bool ok = false;
        int32_t serial = -1;
        if (!lib_.getarc_serial(data_handle, &serial, &ok) || !ok)
            serial = -1;
        serial_number = serial;
    }
    const QString serial = serial_number >= 1 ? QString::number(serial_number) : pool_qtext(loc_, 157);
    serial2_edit->setText(serial);
    serial_label->setText(pool_qtext(loc_, 156) + serial);

    // If the parameters cannot be read, the fields stay empty and parameters_shown_ stays false.
    if (!model_.read_parameters())
        return;
    const t5_params_rec &p = model_.parameters();
    vtot_edit->setText(total_volume_text(p.volume_counter, p.volume_exp));
    dtime_edit->setText(clock_text(p.clock_day, p.clock_month, p.clock_time));
    timenar_edit->setText(work_hours_text(p.work_seconds));
    temperat_edit->setText(decimal(static_cast<double>(p.steam_temp), 2));
    zamerid_edit->setVisible(false);
    par_zamerid_label->setVisible(false);
    // Medium 0 selects text 627 and hides the temperature row; any other medium selects 628 and
    // shows it.
    const bool water = model_.medium() == 0;
    sreda_edit->setText(pool_qtext(loc_, water ? 627 : 628));
    par_temperat_label->setVisible(!water);
    temperat_edit->setVisible(!water);
    parameters_shown_ = true;
}

void Tmainform::fill_archive_chooser()
{
    // Signals are blocked while the list is refilled, so arcsel_comboChange does not run. The
    // previous blocking state is restored afterwards.
    const bool blocked = arcsel_combo->blockSignals(true);
    arcsel_combo->clear();
    for (const std::string &name : model_.archive_list_items())
        arcsel_combo->addItem(QString::fromStdString(name));
    arcsel_combo->setEnabled(model_.archive_list_enabled());
    if (model_.archive_list_enabled())
        arcsel_combo->setCurrentText(QString::fromStdString(model_.archive_name(model_.shown_archive())));
    arcsel_combo->blockSignals(blocked);
    show_beyond_state();
}

void Tmainform::show_beyond_state()
{
    const bool listed = arcsel_combo->isEnabled();
    bool any = false;
    // any is true when at least one named archive has records beyond the damage.
    for (int n = 1; n <= t5::archive::archive_count; ++n)
        any = any || (!model_.archive_name(n).empty() && model_.beyond_damage_count(n) > 0);
    beyond_item->setChecked(showing_beyond_);
    // While showing, the item stays enabled so the user can switch back. Otherwise it needs a
    // listed archive with something beyond the damage.
    beyond_item->setEnabled(showing_beyond_ || (listed && any));
    // The label counts the shown archive's records, with text 1451 while showing and 1450
    // otherwise. It is hidden when that count is 0, unless showing.
    const int32_t count = listed ? model_.beyond_damage_count(model_.shown_archive()) : 0;
    beyond_label->setText(pool_qtext(loc_, showing_beyond_ ? 1451 : 1450) + QString::number(count));
    beyond_label->setVisible(listed && (showing_beyond_ || count > 0));
}

void Tmainform::beyond_itemClick()
{
    const bool on = beyond_item->isChecked();
    // Clicks during a download, clicks that don't change the state, and clicks with no displayed
    // data set only reset the check mark.
    if (busy || on == showing_beyond_ || view_handle_ == no_handle) {
        beyond_item->setChecked(showing_beyond_);
        return;
    }
    // The model fetches the other part of the same data set; the selection
    // starts again from the whole archive.
    const t5::archive::library_calls calls = lib_.archive_calls();
    // The model binds to view_handle_, the data set on screen, not to a failed download's
    // data_handle.
    model_.attach(on ? t5::archive::beyond_damage_calls(calls) : calls, view_handle_);
    model_.fetch_records();
    data_error = model_.data_error();
    showing_beyond_ = on;
    // If the shown archive has nothing beyond the damage, the loop selects the last archive that
    // does, because each match overwrites the previous one.
    if (on && model_.beyond_damage_count(model_.shown_archive()) == 0)
        for (int n = 1; n <= t5::archive::archive_count; ++n)
            if (!model_.archive_name(n).empty() && model_.beyond_damage_count(n) > 0)
                model_.set_shown_archive(n);
    display_view->show_whole_archive();
    if (model_.archive_list_enabled())
        model_.rebuild();
    show_archives();
}

// ---- tabs ----

void Tmainform::show_tab(QWidget *page)
{
    // currentChanged is blocked, and the tab rule is then run once directly.
    const bool blocked = pagecontrol1->blockSignals(true);
    pagecontrol1->setCurrentWidget(page);
    pagecontrol1->blockSignals(blocked);
    pagecontrol1Change();
}

bool Tmainform::show_tab(const QString &page_name)
{
    // The first page whose objectName matches is shown. The result is false if no page has that
    // name.
    for (int i = 0; i < pagecontrol1->count(); ++i)
        if (pagecontrol1->widget(i)->objectName() == page_name) {
            show_tab(pagecontrol1->widget(i));
            return true;
        }
    return false;
}

void Tmainform::pagecontrol1Change()
{
    // The guard keeps the rule from running again from inside itself, since setCurrentWidget below
    // may switch the page.
    if (in_tab_rule_)
        return;
    in_tab_rule_ = true;
    QWidget *page = pagecontrol1->currentWidget();
    const bool no_views = !arcsel_combo->isEnabled() || data_error;
    // Without a listed archive, or after damaged records, the table, text and graph tabs are
    // refused: the parameters tab is shown with message 311.
    if (no_views && (page == table_sheet || page == text_sheet || page == graph_sheet)) {
        pagecontrol1->setCurrentWidget(pars_sheet);
        show_message(this, pool_qtext(loc_, 311), QString());
    }
    if (pagecontrol1->currentWidget() == pars_sheet)
        display_view->set_choosable(arcsel_combo->isEnabled() && !data_error);
    in_tab_rule_ = false;
}

// ---- archive choice and display selection ----

void Tmainform::rebuild_views()
{
    model_.rebuild();
    display_view->follow_rebuild();
    emit views_rebuilt();
}

void Tmainform::arcsel_comboChange()
{
    // The model may settle on a different archive than the name typed. The combo is set to the
    // model's choice with its signals blocked, so this handler does not run again.
    model_.choose_archive_by_name(arcsel_combo->currentText().toStdString());
    const bool blocked = arcsel_combo->blockSignals(true);
    arcsel_combo->setCurrentText(QString::fromStdString(model_.archive_name(model_.shown_archive())));
    arcsel_combo->blockSignals(blocked);
    display_view->arc_selogr_grClick();
}

// ---- menus, break, close ----

void Tmainform::break_buttonClick()
{
    if (busy && lib_.break_obmen)
        lib_.break_obmen();
}

void Tmainform::sod_itemClick()
{
    // The help window is created once, parented to this window, and reused after that.
    if (!help_)
        help_ = new help_window(this);
    help_->show_file(help_file);
}

void Tmainform::closeEvent(QCloseEvent *event)
{
    if (job_running()) {
        // A download or an erase runs: asked, it is broken and the window
        // closes when it has ended (the job's own timeouts bound the wait).
        event->ignore();
        // A second close request while a close is already pending is ignored without asking again.
        if (close_after_job_)
            return;
        const int answer = dialog_service::current().message(this, pool_qtext(loc_, 1401), application_title,
                                                             dialog_service::icon::question,
                                                             dialog_service::yes | dialog_service::no);
        // If the job ended while the question was open, nothing is broken and the window stays
        // open.
        if (answer != dialog_service::yes || !job_running())
            return;
        // The flag makes close_if_asked close the window when the download or write finishes.
        close_after_job_ = true;
        break_job();
        return;
    }
    // close_query can veto the close.
    if (close_query && !close_query()) {
        event->ignore();
        return;
    }
    closing = true;
    // The speed combo text and the port setting, encoded as file-name bytes, are saved.
    write_settings(speed_combo->currentText().toStdString(), QFile::encodeName(port_setting()).toStdString());
    if (help_)
        help_->close();
    event->accept();
}

}  // namespace t5::shell
