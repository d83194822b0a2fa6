// The main window: its table of controls, their places, the menus and the
// relabelling of what is not a plain caption.
#include "mainun.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "commut_panel.h"
#include "control_table.h"
#include "display_view.h"
#include "help_window.h"
#include "history_keeping.h"
#include "lang_updaters.h"
#include "pictures.h"
#include "port_box.h"
#include "scanpfrm.h"
#include "syom_panel.h"

namespace t5::shell {
namespace {

// The port chooser's fixed items; build_load_page adds them before the first refresh, so the list
// is never empty.
const char *const port_items[] = {"COM1", "COM2"};
// Baud rates in rising order; the constructor chooses the first one (600) through
// choose_speed_item(0).
const char *const speed_items[] = {"600", "1200", "2400", "4800", "9600", "19200", "57600"};

}  // namespace

// The model is built on the same localization as the window, so both take their texts from one
// language.
Tmainform::Tmainform(const library_table &lib, t5::lang::localization &loc, QWidget *parent)
    : QMainWindow(parent), lib_(lib), loc_(loc), model_(loc)
{
    setObjectName(QStringLiteral("mainform"));
    setWindowIcon(QIcon(program_icon(48)));
    // Texts 350 upward in Russian, each cut to 40 characters; for example, k = 3 reads text 353.
    // relabel later refills them in the current language.
    for (size_t k = 0; k < state_texts.size(); ++k)
        state_texts[k] = QString::fromStdString(loc_.text(350 + static_cast<int32_t>(k), t5::lang::russian)).left(40);

    // The window's controls: member, object name, caption, hint.
    using f = Tmainform;
    // Each row gives a member, its object name, then a caption number and a hint number; 0 stands
    // for no caption, and a row without numbers gets its text elsewhere (the Language menu in
    // build_menus). For example, askbutton takes caption 122 and hint 123. radio_connecttype rows
    // also give the array index.
    static constexpr control_row<Tmainform> rows[] = {
        // menus (the Language menu keeps its words in every language)
        {control<&f::file_item>, "file_item", 105},
        {control<&f::open_item>, "open_item", 106},
        {control<&f::saveas_item>, "saveas_item", 107},
        {control<&f::history_item>, "history_item", 1300},
        {control<&f::keep_history_item>, "keep_history_item", 1301},
        {control<&f::exit_item>, "exit_item", 108},
        {control<&f::beyond_item>, "beyond_item", 1453},
        {control<&f::language_item>, "language_item"},
        {control<&f::ruslang_item>, "ruslang_item"},
        {control<&f::englang_item>, "englang_item"},
        {control<&f::help_item>, "help_item", 109},
        {control<&f::sod_item>, "sod_item", 111},
        {control<&f::about_item>, "about_item", 110},
        // speed buttons, archive chooser, tabs
        {control<&f::speedopen>, "speedopen", 0, 112},
        {control<&f::speedsaveas>, "speedsaveas", 0, 113},
        {control<&f::speedexit>, "speedexit", 0, 114},
        {control<&f::Bevel1>, "Bevel1"},
        {control<&f::dataarc_label>, "dataarc_label", 115},
        {control<&f::arcsel_combo>, "arcsel_combo"},
        {control<&f::beyond_label>, "beyond_label"},
        {control<&f::pagecontrol1>, "pagecontrol1"},
        {control<&f::load_page>, "load_page", 126},
        {control<&f::pars_sheet>, "pars_sheet", 127},
        {control<&f::table_sheet>, "table_sheet", 128},
        {control<&f::text_sheet>, "text_sheet", 129},
        {control<&f::graph_sheet>, "graph_sheet", 130},
        {control<&f::nastr_sheet>, "nastr_sheet", 131},
        // loading tab
        {control<&f::port_label>, "port_label", 116},
        {control<&f::port_combo>, "port_combo"},
        {control<&f::speed_label>, "speed_label", 117},
        {control<&f::speed_combo>, "speed_combo"},
        {control<&f::askbutton>, "askbutton", 122, 123},
        {control<&f::break_button>, "break_button", 124, 125},
        {control<&f::recv_label>, "recv_label", 118},
        {control<&f::recvprogrs>, "recvprogrs"},
        {control<&f::sost_label>, "sost_label", 119},
        {control<&f::state_obmen_edit>, "state_obmen_edit"},
        {control<&f::GroupBox_connecttype>, "GroupBox_connecttype", 154},
        {control<&f::radio_connecttype, 0>, "radio_connecttype_0", 155},
        {control<&f::radio_connecttype, 1>, "radio_connecttype_1", 151},
        {control<&f::radio_connecttype, 2>, "radio_connecttype_2", 160},
        {control<&f::GroupBox_direct>, "GroupBox_direct"},
        {control<&f::GroupBox_commut>, "GroupBox_commut"},
        {control<&f::groupbox_syom>, "groupbox_syom"},
        // parameters tab
        {control<&f::par_curpar_label>, "par_curpar_label", 602},
        {control<&f::par_totv_label>, "par_totv_label", 605},
        {control<&f::vtot_edit>, "vtot_edit"},
        {control<&f::par_dtime_label>, "par_dtime_label", 606},
        {control<&f::dtime_edit>, "dtime_edit"},
        {control<&f::par_ntime_label>, "par_ntime_label", 607},
        {control<&f::timenar_edit>, "timenar_edit"},
        {control<&f::par_temperat_label>, "par_temperat_label", 621},
        {control<&f::temperat_edit>, "temperat_edit"},
        {control<&f::par_zamerid_label>, "par_zamerid_label", 625},
        {control<&f::zamerid_edit>, "zamerid_edit"},
        {control<&f::sreda_label>, "sreda_label", 626},
        {control<&f::sreda_edit>, "sreda_edit"},
        {control<&f::Serial2_label>, "Serial2_label", 1410},
        {control<&f::serial2_edit>, "serial2_edit"},
        {control<&f::createdir_button>, "createdir_button", 158, 159},
        // table tab
        {control<&f::serial_label>, "serial_label"},
    };
    // The same table later sets the captions through controls.label(loc_), after the language
    // updater has been registered.
    const control_table<Tmainform> controls(*this, rows);

    // The menus are built from the row members, so this must run after the table above.
    build_menus();
    build_files_menu();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 2, 4, 4);

    auto *speed_row = new QHBoxLayout;
    build_speed_buttons(speed_row);
    layout->addLayout(speed_row);

    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    layout->addWidget(Bevel1);

    auto *arc_row = new QHBoxLayout;
    // The chooser stays disabled until an archive is loaded; relabel emits views_rebuilt only
    // while it is enabled.
    arcsel_combo->setEnabled(false);
    arcsel_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    dataarc_label->setBuddy(arcsel_combo);
    arc_row->addWidget(dataarc_label);
    arc_row->addWidget(arcsel_combo, 1);
    // Starts hidden, like beyond_item, which starts disabled.
    beyond_label->setVisible(false);
    arc_row->addWidget(beyond_label);
    layout->addLayout(arc_row);

    layout->addWidget(pagecontrol1, 1);
    setCentralWidget(central);

    // Tabs get empty titles here; the order fixes their indices, with the loading tab first.
    for (QWidget *page : {load_page, pars_sheet, table_sheet, text_sheet, graph_sheet, nastr_sheet})
        pagecontrol1->addTab(page, QString());
    // A widget takes only one layout. load_page and pars_sheet get theirs in build_load_page and
    // build_pars_sheet, so they must stay out of this loop.
    for (QWidget *view : {table_sheet, text_sheet, graph_sheet, nastr_sheet})
        new QVBoxLayout(view);  // the views and the settings tab put their widgets here
    // serial_label is the first widget of the table tab; relabel sets its text.
    table_sheet->layout()->addWidget(serial_label);

    build_load_page();
    build_pars_sheet();
    statusBar()->setObjectName(QStringLiteral("statusbar"));

    // Runs Timer1Timer every 100 ms for the whole life of the window.
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &Tmainform::Timer1Timer);
    Timer1->start();

    // Both handlers ignore the index and read the current state themselves.
    connect(pagecontrol1, &QTabWidget::currentChanged, this, [this](int) { pagecontrol1Change(); });
    connect(arcsel_combo, &QComboBox::activated, this, [this](int) { arcsel_comboChange(); });

    // Messages from the model are shown as error notices.
    model_.set_message_sink(
        [this](int32_t id, std::string_view caption) { notify(id, caption, dialog_service::icon::error); });

    // Window creation: the texts of the language, then the start state.
    loc_.updaters().add(std::make_unique<tmainfrm_updator>(*this));
    // The captions come after the updater is added, so later language changes relabel the same
    // controls.
    controls.label(loc_);
    choose_speed_item(0);
    recvprogrs->setMinimum(0);
    recvprogrs->setValue(0);
    apply_start_settings(read_start_settings());
    commut_->fill_list();
    // setChecked does not emit QButtonGroup::idClicked, so the panels' visibility is set by hand
    // to match the direct connection.
    radio_connecttype[0]->setChecked(true);
    GroupBox_commut->setVisible(false);
    groupbox_syom->setVisible(false);
    // Cleared before set_caption, so the title shows no file.
    current_file.clear();
    set_caption();
    build_views();
    // The tabs start at 609 x 380 at least, and never get less room than the
    // controls of any of them need (a set minimum outweighs the layout's) in
    // the language of the moment: English captions are the longer ones. A
    // window with its start geometry grows with them.
    const auto fit_tabs = [this] {
        // For example, a hint of 640 x 350 gives a minimum of 640 x 380, and a hint of 500 x 300
        // gives 609 x 380.
        pagecontrol1->setMinimumSize(QSize(609, 380).expandedTo(pagecontrol1->minimumSizeHint()));
        // While the window has no minimum of its own (0 x 0), only the tabs' minimum changes.
        if (minimumSize().isNull())
            return;
        const QSize least = minimumSizeHint();
        setMinimumSize(least);
        // The window only grows here; a larger size set by the user is kept.
        resize(size().expandedTo(least));
    };
    // Run once at construction. After each language change it runs again from a zero-delay timer,
    // once the pending updates have been handled.
    fit_tabs();
    // After every part has taken the new language's captions.
    connect(this, &Tmainform::language_changed, this, [this, fit_tabs] { QTimer::singleShot(0, this, fit_tabs); });

}

Tmainform::~Tmainform()
{
    // The views go first, before the library is touched.
    destroy_views();
    // Either library function may be absent; without both, nothing is broken off.
    if (!lib_.comwork_finished || !lib_.break_obmen)
        return;
    // An exchange still running when the window dies is stopped.
    if (busy && !lib_.comwork_finished())
        lib_.break_obmen();
}

void Tmainform::build_menus()
{
    QMenuBar *bar = menuBar();
    // A null entry in the list becomes a separator. Each menu is hung on its item, and the item
    // goes on the bar in call order.
    auto menu_of = [&](QAction *item, std::initializer_list<QAction *> items) {
        auto *menu = new QMenu(this);
        for (QAction *a : items)
            if (a)
                menu->addAction(a);
            else
                menu->addSeparator();
        item->setMenu(menu);
        bar->addAction(item);
    };
    // The separator keeps Exit apart from the archive commands.
    menu_of(file_item, {open_item, saveas_item, history_item, keep_history_item, beyond_item, nullptr, exit_item});
    menu_of(language_item, {ruslang_item, englang_item});
    menu_of(help_item, {sod_item, about_item});

    // Fixed English words: the table rows give these items no caption number, so they read the
    // same in every language.
    language_item->setText(QStringLiteral("&Language"));
    ruslang_item->setText(QStringLiteral("&Russian"));
    englang_item->setText(QStringLiteral("&English"));
    // Exclusive, so checking one language unchecks the other.
    language_group = new QActionGroup(this);
    language_group->setExclusive(true);
    for (QAction *a : {ruslang_item, englang_item}) {
        a->setCheckable(true);
        language_group->addAction(a);
    }
    // Standard key sequences follow the platform; Exit uses Ctrl+Q explicitly.
    sod_item->setShortcut(QKeySequence::HelpContents);
    open_item->setShortcut(QKeySequence::Open);
    saveas_item->setShortcut(QKeySequence::Save);
    exit_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    beyond_item->setCheckable(true);
    beyond_item->setEnabled(false);
    connect(beyond_item, &QAction::triggered, this, &Tmainform::beyond_itemClick);
    connect(open_item, &QAction::triggered, this, &Tmainform::open_itemClick);
    connect(history_item, &QAction::triggered, this, &Tmainform::history_itemClick);
    keep_history_item->setCheckable(true);
    // The start state comes from the stored setting, and each toggle writes it back.
    keep_history_item->setChecked(keep_history_enabled());
    connect(keep_history_item, &QAction::toggled, this, [](bool on) { set_keep_history_enabled(on); });
    connect(saveas_item, &QAction::triggered, this, &Tmainform::save_as_requested);
    connect(exit_item, &QAction::triggered, this, &QWidget::close);
    // Menu index 0 is Russian and 1 is English, as in set_language.
    connect(ruslang_item, &QAction::triggered, this, [this] { set_language(0); });
    connect(englang_item, &QAction::triggered, this, [this] { set_language(1); });
    connect(sod_item, &QAction::triggered, this, &Tmainform::sod_itemClick);
    connect(about_item, &QAction::triggered, this, &Tmainform::about_requested);
}

void Tmainform::build_speed_buttons(QBoxLayout *row)
{
    const std::pair<QToolButton *, QStyle::StandardPixmap> buttons[] = {
        {speedopen, QStyle::SP_DialogOpenButton},
        {speedsaveas, QStyle::SP_DialogSaveButton},
        {speedexit, QStyle::SP_DialogCloseButton},
    };
    // Parallel to buttons by index: a click triggers the matching menu action, so the button and
    // the menu item share one handler.
    QAction *const same_as[] = {open_item, saveas_item, exit_item};
    for (size_t i = 0; i < std::size(buttons); ++i) {
        QToolButton *b = buttons[i].first;
        b->setIcon(style()->standardIcon(buttons[i].second));
        b->setAutoRaise(true);
        b->setIconSize(QSize(20, 20));
        connect(b, &QToolButton::clicked, same_as[i], &QAction::trigger);
        row->addWidget(b);
    }
    // The stretch keeps the buttons at the left end of the row.
    row->addStretch(1);
}

void Tmainform::build_load_page()
{
    auto *page = new QVBoxLayout(load_page);
    auto *grid = new QGridLayout;
    port_combo->setEditable(true);
    // A typed text chooses an item or nothing; it never becomes an item.
    port_combo->setInsertPolicy(QComboBox::NoInsert);
    for (const char *p : port_items)
        port_combo->addItem(QString::fromLatin1(p));
    // Called once with no device, so the list starts from the fixed items.
    port_combo->refresh({});
    speed_combo->setEditable(true);
    speed_combo->setInsertPolicy(QComboBox::NoInsert);
    for (const char *s : speed_items)
        speed_combo->addItem(QString::fromLatin1(s));
    // Enabled only while a download can be broken off.
    break_button->setEnabled(false);
    // Progress is measured in percent.
    recvprogrs->setRange(0, 100);
    state_obmen_edit->setReadOnly(true);

    grid->addWidget(port_label, 0, 0);
    grid->addWidget(port_combo, 0, 1);
    grid->addWidget(speed_label, 1, 0);
    grid->addWidget(speed_combo, 1, 1);
    grid->addWidget(askbutton, 0, 2);
    grid->addWidget(break_button, 1, 2);
    grid->addWidget(recv_label, 2, 0);
    grid->addWidget(recvprogrs, 2, 1, 1, 2);
    grid->addWidget(sost_label, 3, 0);
    grid->addWidget(state_obmen_edit, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    page->addLayout(grid);
    // Each field is named by its label (screen readers, access keys).
    port_label->setBuddy(port_combo);
    speed_label->setBuddy(speed_combo);
    recv_label->setBuddy(recvprogrs);
    sost_label->setBuddy(state_obmen_edit);

    auto *types = new QHBoxLayout(GroupBox_connecttype);
    connecttype_group = new QButtonGroup(this);
    // The button ids 0 to 2 match the radio_connecttype indices, the object names
    // radio_connecttype_N and the ids tested in the idClicked handler below.
    for (int i = 0; i < 3; ++i) {
        connecttype_group->addButton(radio_connecttype[static_cast<size_t>(i)], i);
        types->addWidget(radio_connecttype[static_cast<size_t>(i)]);
    }
    page->addWidget(GroupBox_connecttype);

    GroupBox_direct->setFlat(true);
    new QVBoxLayout(GroupBox_direct);
    auto *commut = new QVBoxLayout(GroupBox_commut);
    // The port is read through a lambda, so the panel sees port_index as it is when used, not as
    // it was at construction.
    commut_ = new commut_panel(lib_, loc_, [this] { return port_index; }, GroupBox_commut);
    commut->addWidget(commut_);
    // Built after commut_, which it takes by reference.
    scan_form_ = new Tscanprib_form(lib_, loc_, *commut_, [this] { return port_index; }, this);
    // Run through the current dialog service, which lets an unattended run decide whether the
    // dialog really executes.
    connect(commut_, &commut_panel::scan_requested, this, [this] { dialog_service::current().exec(*scan_form_); });
    auto *syom = new QVBoxLayout(groupbox_syom);
    // The callback applies the current port and the divisor of the current speed to the library
    // before the panel uses it.
    syom_ = new syom_panel(lib_, loc_, [this] { lib_.set_port(port_index, speed_divisors[speed_index]); }, groupbox_syom);
    syom->addWidget(syom_);
    // The panel shown takes the rest of the page: the device list and the
    // storage's file list get every line the window has room for.
    page->addWidget(GroupBox_direct, 1);
    page->addWidget(GroupBox_commut, 1);
    page->addWidget(groupbox_syom, 1);

    // The list is refreshed with port_device each time the chooser opens.
    connect(port_combo, &port_box::opening, this, [this] { port_combo->refresh(port_device); });
    connect(port_combo, &QComboBox::activated, this, [this](int) { port_comboChange(); });
    // A typed port or speed is applied when editing finishes, as well as on choosing an item.
    connect(port_combo->lineEdit(), &QLineEdit::editingFinished, this, &Tmainform::port_comboChange);
    connect(speed_combo, &QComboBox::activated, this, [this](int) { speed_comboChange(); });
    connect(speed_combo->lineEdit(), &QLineEdit::editingFinished, this, &Tmainform::speed_comboChange);
    connect(askbutton, &QPushButton::clicked, this, &Tmainform::askbuttonClick);
    connect(break_button, &QPushButton::clicked, this, &Tmainform::break_buttonClick);
    connect(connecttype_group, &QButtonGroup::idClicked, this, [this](int id) {
        // The panel of the chosen connection type (the panels fill in their
        // own controls).
        GroupBox_direct->setVisible(id == 0);
        GroupBox_commut->setVisible(id == 1);
        groupbox_syom->setVisible(id == 2);
    });
}

// Lays out the parameters tab: a bold heading, a grid of read-only fields with their labels, then
// the display panel.
void Tmainform::build_pars_sheet()
{
    auto *page = new QVBoxLayout(pars_sheet);
    QFont bold = par_curpar_label->font();
    bold.setBold(true);
    par_curpar_label->setFont(bold);
    page->addWidget(par_curpar_label);

    auto *form = new QGridLayout;
    const std::pair<QLabel *, QLineEdit *> rows[] = {
        {par_totv_label, vtot_edit},         {par_dtime_label, dtime_edit},     {par_ntime_label, timenar_edit},
        {par_temperat_label, temperat_edit}, {par_zamerid_label, zamerid_edit}, {sreda_label, sreda_edit},
        {Serial2_label, serial2_edit},
    };
    // r counts rows, so after the loop r - 1 is the last row (6 for the seven pairs).
    int r = 0;
    for (const auto &[label, edit] : rows) {
        edit->setReadOnly(true);
        label->setBuddy(edit);
        form->addWidget(label, r, 0);
        form->addWidget(edit, r, 1);
        ++r;
    }
    // The button sits beside the last field, the second serial number.
    form->addWidget(createdir_button, r - 1, 2);
    connect(createdir_button, &QPushButton::clicked, this, &Tmainform::createdir_buttonClick);
    form->setColumnStretch(1, 1);
    page->addLayout(form);

    display_view = new display_panel(model_, loc_, pars_sheet);
    page->addWidget(display_view);
    page->addStretch(1);
    // Requests from the display panel rebuild the views.
    connect(display_view, &display_panel::rebuild_requested, this, &Tmainform::rebuild_views);
}

void Tmainform::relabel()
{
    application_title = pool_qtext(loc_, 101);

    // Filters use the "text (pattern)|pattern" form. The save dialog joins two such pairs with
    // "|": archive, then spreadsheet.
    const QString archive_filter =
        pool_qtext(loc_, 102) + QStringLiteral(" (*.st5)|*.st5");
    Openarc_dlg.filter = archive_filter;
    Openarc_dlg.title = pool_qtext(loc_, 103);
    savearc_dlg.filter = archive_filter + QStringLiteral("|") + pool_qtext(loc_, 148) + QStringLiteral(" (*.xls)|*.xls");
    savearc_dlg.title = pool_qtext(loc_, 104);
    savtxt_dialog.filter = pool_qtext(loc_, 121);
    savtxt_dialog.title = pool_qtext(loc_, 120);

    // Same ids as in the constructor, now in the current language.
    for (size_t k = 0; k < state_texts.size(); ++k)
        state_texts[k] = pool_qtext(loc_, 350 + static_cast<int32_t>(k)).left(40);

    // Archive names are words of the language: rebuild the chooser.
    model_.refresh_archive_list();
    // The chooser is refilled after the model's archive list, since the names change with the
    // language.
    fill_archive_chooser();
    if (arcsel_combo->isEnabled())
        emit views_rebuilt();

    display_view->relabel_months();

    set_caption();

    // Only while parameters are shown: text 627 for medium 0, text 628 for any other medium.
    if (parameters_shown_)
        sreda_edit->setText(pool_qtext(loc_, model_.medium() == 0 ? 627 : 628));

    // For example, 1234 shows "1234", while 0 or a negative number shows text 157. The label
    // prefixes text 156, and the edit gets the bare value.
    const QString serial =
        serial_number >= 1 ? QString::number(serial_number) : pool_qtext(loc_, 157);
    serial_label->setText(pool_qtext(loc_, 156) + serial);
    serial2_edit->setText(serial);
}

// Checks the menu item for calls from code too. Index 0 checks Russian; any other index checks
// English.
void Tmainform::set_language(uint8_t index)
{
    (index == 0 ? ruslang_item : englang_item)->setChecked(true);
    loc_.set_language(index);
    // The help file follows the language the localization reports after the change.
    help_file = help_file_name(loc_.language());
    // An open help window switches to the new file at once.
    if (help_ && help_->isVisible())
        help_->show_file(help_file);
    // The library is told only when it provides change_language.
    if (lib_.change_language)
        lib_.change_language(loc_.language());
    // Emitted last, so handlers such as the tab fitting see the new language and texts.
    emit language_changed();
}

}  // namespace t5::shell
