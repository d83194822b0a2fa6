// The main window: six tabs (loading, device parameters, table, text, graph,
// archive settings), the File / Language / Help menus, the speed buttons,
// the archive chooser, the port and speed choice, the 100 ms status poll,
// the download from a meter and the opening of an archive file.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "arcshow.h"
#include "dialog_service.h"
#include "history.h"
#include "lang/strings.h"
#include "lang/updaters.h"
#include "library_table.h"
#include "port/speeds.h"
#include "recent_files.h"
#include "settings.h"
#include "XLSWrite.h"

class QAction;
class QActionGroup;
class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace t5::shell {

class Tpleasewait_form;
class Tselxls_frm;
class help_window;
class commut_panel;
class syom_panel;
class Tscanprib_form;
class port_box;
class display_panel;
class nastr_panel;
class table_panel;
class text_panel;
class graph_panel;

// What a file dialog of the window offers: its title, its filter entries
// ("description|pattern|...") and its starting folder.
struct file_dialog_setup {
    QString title;
    QString filter;
    QString folder;
};

class Tmainform : public QMainWindow {
    Q_OBJECT
public:
    Tmainform(const library_table &lib, t5::lang::localization &loc, QWidget *parent = nullptr);
    ~Tmainform() override;

    // ---- shell state ----
    static constexpr const auto &speed_divisors = t5::speed_divisors;
    static constexpr uint8_t no_handle = 200;
    uint8_t port_index = 0;   // 0 COM1, 1 COM2
    // The device chosen from the port box's list (handed to the library as
    // COM1's device); empty when COM1 or COM2 is chosen.
    QString port_device;
    uint8_t speed_index = 0;  // into speed_divisors
    bool busy = false;
    uint8_t data_handle = no_handle;  // the data set of the last download or load
    bool loaded = false;
    bool saved = true;
    bool data_error = false;
    int32_t serial_number = -1;
    std::array<QString, 14> state_texts;  // exchange states 0..13, at most 40 characters
    QString application_title;
    QString archive_folder;
    QString current_file;
    QString help_file = QStringLiteral("t5as3r");  // help of the current language
    bool starting = true;
    bool closing = false;
    file_dialog_setup Openarc_dlg, savearc_dlg, savtxt_dialog;

    // The data set whose records the views show. It stays while a new
    // download runs and is released only when the new one succeeded, so a
    // failed or broken download leaves the views working on the old data.
    uint8_t view_handle() const { return view_handle_; }

    t5::archive::archive_model &model() { return model_; }
    const library_table &library() const { return lib_; }
    t5::lang::localization &localization() { return loc_; }
    void set_pleasewait(Tpleasewait_form *form) { pleasewait_ = form; }

    // ---- start ----
    // Puts the registry texts into the speed and port choices and sets the
    // archive folder of the file dialogs (window creation).
    void apply_start_settings(const start_settings &s);

    // ---- handlers ----
    void port_comboChange();
    void speed_comboChange();
    void Timer1Timer();
    void askbuttonClick();
    void break_buttonClick();
    void pagecontrol1Change();
    void arcsel_comboChange();
    // File > Records beyond a damaged record: the views show the older
    // records that a damaged record cuts off, or again the valid ones.
    void beyond_itemClick();
    bool showing_beyond_damage() const { return showing_beyond_; }
    void open_itemClick();
    // File > History...: the dialog, then the chosen records in the views.
    void history_itemClick();
    // Shows a meter's records of [from, to] (meter clock seconds) from the
    // history; false after a message when there are none.
    bool show_history(t5::history::store &h, const t5::history::meter_summary &meter, int64_t from, int64_t to);
    void sod_itemClick();
    void set_language(uint8_t index);
    // Makes the folder of the present meter's serial number in the archive
    // folder and says whether it was made, was there or could not be made.
    void createdir_buttonClick();

    // ---- flows ----
    // The download of steps 1..5: true when the job succeeded and the
    // records were fetched.
    bool run_download();
    // Copies the records of the data handle into the record store.
    void fetch_records();
    // Parameters tab, descriptors, archive list, table tab.
    void present_archive();
    // Fills the archive chooser and, when there is an archive to show,
    // rebuilds the views and shows the table.
    void show_archives();
    void fill_parameters();
    void clear_parameters();
    // Opens an archive file by name; true when it was loaded and shown.
    bool open_by_name(const QString &name);
    // The window caption with the current file name.
    void set_caption();
    // Everything of the window that is not a plain caption, in the current
    // language.
    void relabel();
    // Rebuilds the views of the shown archive and selection.
    void rebuild_views();
    // Makes a tab active and runs the tab change rule; by the page's object
    // name, false when there is no such page.
    void show_tab(QWidget *page);
    bool show_tab(const QString &page_name);
    void fill_archive_chooser();

    // ---- files menu ----
    // The recent files (their menu items item1 .. item4 are hidden while
    // unused) and the file the list is kept in.
    recent_files recent;
    QString recent_path;  // where the list is written
    // The workbook writer; its sheet names stay from one export to the next.
    xls::TXLSWrite XLSWrite1;
    // The Excel choice dialog asked by Save as.
    void set_selxls(Tselxls_frm *form) { selxls_frm_ = form; }
    // Reads the recent files list from path and shows its items; it is
    // written to save_path (path when empty).
    void load_recent_files(const QString &path, const QString &save_path = {});
    void write_recent_files();
    void show_recent_items();
    void open_recent(int k);
    void saveas_itemClick();
    // Saves the archive as an archive file; the name the library saved it
    // under, empty when it was not saved.
    QString save_archive(const QString &name);
    // Exports to a workbook (choice 0 all archives, 1 the shown one); true
    // when it was written.
    bool export_excel(const QString &name, int choice);
    // The question about an unsaved archive; false keeps the window open.
    bool FormCloseQuery();
    void savtxt_buttonClick();
    void printtxt_buttonClick();

    // Where a file dialog starts: the folder last chosen in one (kept per
    // user) while it exists, else the archive folder.
    QString dialog_folder() const;
    // Keeps the folder of a file chosen in a dialog for the next one.
    void remember_dialog_folder(const QString &chosen);

    // Asked before the window closes; false keeps it open.
    std::function<bool()> close_query;

    commut_panel *commutator_panel() const { return commut_; }

    // Says, once per file and run, in the language of the window, that a
    // file of the program's own could not be written.
    void report_unwritable(const QString &path);

    // The reason the last opening of the port failed; empty when it worked.
    QString port_error_text() const;

signals:
    // After a rebuild of the views (the view widgets redraw).
    void views_rebuilt();
    // After the descriptors of a new data set were read (the settings tab
    // fills itself).
    void descriptors_read();
    // After the language was set (views and settings relabel their own).
    void language_changed();
    // File > Save as (the files menu handles it).
    void save_as_requested();
    // Help > About.
    void about_requested();
    // The text tab's Save and Print buttons (the files menu handles them).
    void save_text_requested();
    void print_text_requested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Window creation: the menus, the recent items and the handlers of the
    // File menu, the speed buttons, the tabs, and the table, text and graph
    // views in their tabs.
    void build_menus();
    void build_files_menu();
    // Adds the present data set to the history when "Keep history" is on;
    // a failure is told, and nothing else changes.
    void keep_in_history(const QString &source);
    void build_speed_buttons(QBoxLayout *row);
    void build_load_page();
    void build_pars_sheet();
    void build_views();
    // The views read the archive model, a member that goes before the child
    // widgets: they go first.
    void destroy_views();
    // Shows what the last rebuild made in the views; after damaged records
    // they stay closed.
    void show_views();
    // The chooser line's count beyond the damage and the File menu's item,
    // for the shown archive and the data set.
    void show_beyond_state();
    // The views go back to the valid records (a new data set).
    void forget_beyond() { showing_beyond_ = false; }
    void notify(int32_t id, std::string_view caption, dialog_service::icon kind);
    // Switches the commutators along the device path when its panel is
    // shown; true when there was nothing to switch or the switching worked.
    bool switch_device_path();
    void wait_for_job();
    // A download or an exchange of the settings tab runs.
    bool job_running() const;
    // Breaks whichever job runs.
    void break_job();
    // Closes the window after a job when the user asked for it meanwhile.
    void close_if_asked();
    void show_port_error();
    void release(uint8_t handle);
    void choose_speed_item(int item);
    // Shows the chosen port's item in the port box.
    void show_port_choice();
    // The text the settings keep for the chosen port: "COM1", "COM2" or the
    // device path.
    QString port_setting() const;

    library_table lib_;
    t5::lang::localization &loc_;
    t5::archive::archive_model model_;
    uint8_t view_handle_ = no_handle;
    // The views show records of the history, which no data set holds: they
    // are saved as a workbook only.
    bool history_shown_ = false;
    Tpleasewait_form *pleasewait_ = nullptr;
    commut_panel *commut_ = nullptr;
    Tscanprib_form *scan_form_ = nullptr;
    syom_panel *syom_ = nullptr;
    help_window *help_ = nullptr;
    Tselxls_frm *selxls_frm_ = nullptr;
    bool parameters_shown_ = false;
    bool in_tab_rule_ = false;
    QString handed_device_;
    bool showing_beyond_ = false;  // the views show the records beyond the damage
    bool close_after_job_ = false;  // the user closed the window during a job and chose to break it  // the device last handed to the library as COM1's

    // ---- controls ----
    // Made, named, captioned and hinted by the table in mainun.cpp; reached
    // from outside by their object names.
    QAction *file_item = nullptr, *open_item = nullptr, *saveas_item = nullptr, *exit_item = nullptr;
    QAction *history_item = nullptr, *keep_history_item = nullptr;
    QAction *language_item = nullptr, *ruslang_item = nullptr, *englang_item = nullptr;
    QAction *help_item = nullptr, *sod_item = nullptr, *about_item = nullptr;
    QAction *beyond_item = nullptr;
    QToolButton *speedopen = nullptr, *speedsaveas = nullptr, *speedexit = nullptr;
    QFrame *Bevel1 = nullptr;
    QLabel *dataarc_label = nullptr;
    QComboBox *arcsel_combo = nullptr;
    // Beside the chooser: how many older records lie beyond a damaged
    // record of the shown archive (hidden when none).
    QLabel *beyond_label = nullptr;
    QTabWidget *pagecontrol1 = nullptr;
    QWidget *load_page = nullptr, *pars_sheet = nullptr, *table_sheet = nullptr, *text_sheet = nullptr,
            *graph_sheet = nullptr, *nastr_sheet = nullptr;
    // loading tab
    QLabel *port_label = nullptr, *speed_label = nullptr, *recv_label = nullptr, *sost_label = nullptr;
    port_box *port_combo = nullptr;
    QComboBox *speed_combo = nullptr;
    QPushButton *askbutton = nullptr, *break_button = nullptr;
    QProgressBar *recvprogrs = nullptr;
    QLineEdit *state_obmen_edit = nullptr;
    QGroupBox *GroupBox_connecttype = nullptr, *GroupBox_direct = nullptr, *GroupBox_commut = nullptr,
              *groupbox_syom = nullptr;
    std::array<QRadioButton *, 3> radio_connecttype {};
    // parameters tab
    QLabel *par_curpar_label = nullptr, *par_totv_label = nullptr, *par_dtime_label = nullptr,
           *par_ntime_label = nullptr, *par_temperat_label = nullptr, *par_zamerid_label = nullptr,
           *sreda_label = nullptr, *Serial2_label = nullptr;
    QLineEdit *vtot_edit = nullptr, *dtime_edit = nullptr, *timenar_edit = nullptr, *temperat_edit = nullptr,
              *zamerid_edit = nullptr, *sreda_edit = nullptr, *serial2_edit = nullptr;
    QPushButton *createdir_button = nullptr;
    // table tab (the grid itself is added by the table view)
    QLabel *serial_label = nullptr;

    QActionGroup *language_group = nullptr;
    QButtonGroup *connecttype_group = nullptr;
    std::array<QAction *, recent_files::count> recent_items {};
    QAction *recent_separator = nullptr;
    // The panels of the parameters, table, text and graph tabs.
    display_panel *display_view = nullptr;
    // The settings tab.
    nastr_panel *settings_view = nullptr;
    table_panel *table_view = nullptr;
    text_panel *text_view = nullptr;
    graph_panel *graph_view = nullptr;
    QTimer *Timer1 = nullptr;
};

// The updater that runs relabel().
class tmainfrm_updator : public t5::lang::tlang_updator {
public:
    explicit tmainfrm_updator(Tmainform &form) : form_(&form) {}
    void update() override
    {
        if (form_)
            form_->relabel();
    }

private:
    QPointer<Tmainform> form_;  // a window that is gone is skipped
};

// The parameter texts of the parameters tab. The volume counter's scale
// 10^(exponent - 3) is a single-precision number, as the meter keeps it.
QString total_volume_text(uint32_t mantissa, uint8_t exponent);
QString work_hours_text(uint32_t seconds);
// "dd.mm hh:mm:ss", or "-" when the day, month or time is not valid.
QString clock_text(uint16_t day, uint16_t month, double time_of_day);

}  // namespace t5::shell
