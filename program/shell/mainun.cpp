// The main window: its controls, menus, language updaters and relabelling.
#include "mainun.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "help_window.h"
#include "lang_updaters.h"
#include "pictures.h"

namespace t5::shell {
namespace {

template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLineEdit *read_only_edit(QWidget *parent, const char *name)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    return e;
}

const char *const port_items[] = {"COM1", "COM2"};
const char *const speed_items[] = {"600", "1200", "2400", "4800", "9600", "19200", "57600"};

}  // namespace

Tmainform::Tmainform(const library_table &lib, t5::lang::localization &loc, QWidget *parent)
    : QMainWindow(parent), lib_(lib), loc_(loc), model_(loc)
{
    setObjectName(QStringLiteral("mainform"));
    setWindowIcon(QIcon(program_icon(48)));
    for (size_t k = 0; k < state_texts.size(); ++k)
        state_texts[k] = QString::fromStdString(loc_.text(350 + static_cast<int32_t>(k), t5::lang::russian)).left(40);

    build_menus();
    build_files_menu();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 2, 4, 4);

    // Speed buttons.
    auto *speed_row = new QHBoxLayout;
    auto speed_button = [&](const char *name, QStyle::StandardPixmap pm, QAction *same_as) {
        auto *b = named(new QToolButton(central), name);
        b->setIcon(style()->standardIcon(pm));
        b->setAutoRaise(true);
        b->setIconSize(QSize(20, 20));
        connect(b, &QToolButton::clicked, same_as, &QAction::trigger);
        speed_row->addWidget(b);
        return b;
    };
    speedopen = speed_button("speedopen", QStyle::SP_DialogOpenButton, open_item);
    speedsaveas = speed_button("speedsaveas", QStyle::SP_DialogSaveButton, saveas_item);
    speedexit = speed_button("speedexit", QStyle::SP_DialogCloseButton, exit_item);
    speedopen->setToolTip(QStringLiteral("Открыть файл"));
    speedsaveas->setToolTip(QStringLiteral("Сохранить как ..."));
    speedexit->setToolTip(QStringLiteral("Выход"));
    speed_row->addStretch(1);
    layout->addLayout(speed_row);

    Bevel1 = named(new QFrame(central), "Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    layout->addWidget(Bevel1);

    auto *arc_row = new QHBoxLayout;
    dataarc_label = named(new QLabel(QStringLiteral("Данные по архиву:"), central), "dataarc_label");
    arcsel_combo = named(new QComboBox(central), "arcsel_combo");
    arcsel_combo->setEnabled(false);
    arcsel_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    arc_row->addWidget(dataarc_label);
    arc_row->addWidget(arcsel_combo, 1);
    layout->addLayout(arc_row);

    pagecontrol1 = named(new QTabWidget(central), "pagecontrol1");
    pagecontrol1->setMinimumSize(609, 380);
    layout->addWidget(pagecontrol1, 1);
    setCentralWidget(central);

    load_page = named(new QWidget, "load_page");
    pars_sheet = named(new QWidget, "pars_sheet");
    table_sheet = named(new QWidget, "table_sheet");
    text_sheet = named(new QWidget, "text_sheet");
    graph_sheet = named(new QWidget, "graph_sheet");
    nastr_sheet = named(new QWidget, "nastr_sheet");
    pagecontrol1->addTab(load_page, QStringLiteral("Загрузка архива"));
    pagecontrol1->addTab(pars_sheet, QStringLiteral("Параметры"));
    pagecontrol1->addTab(table_sheet, QStringLiteral("Таблица"));
    pagecontrol1->addTab(text_sheet, QStringLiteral("Текст"));
    pagecontrol1->addTab(graph_sheet, QStringLiteral("График"));
    pagecontrol1->addTab(nastr_sheet, QStringLiteral("Настройка"));
    for (QWidget *view : {table_sheet, text_sheet, graph_sheet, nastr_sheet})
        new QVBoxLayout(view);  // the views and the settings tab put their widgets here
    serial_label = named(new QLabel(table_sheet), "serial_label");
    table_sheet->layout()->addWidget(serial_label);

    build_load_page();
    build_pars_sheet();
    statusBar()->setObjectName(QStringLiteral("statusbar"));

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &Tmainform::Timer1Timer);
    Timer1->start();

    connect(pagecontrol1, &QTabWidget::currentChanged, this, [this](int) { pagecontrol1Change(); });
    connect(arcsel_combo, &QComboBox::activated, this, [this](int) { arcsel_comboChange(); });

    model_.set_message_sink(
        [this](int32_t id, std::string_view caption) { notify(id, caption, dialog_service::icon::error); });

    // Window creation.
    register_updaters();
    choose_speed_item(0);
    recvprogrs->setMinimum(0);
    recvprogrs->setValue(0);
    apply_start_settings(read_start_settings());
    radio_connecttype[0]->setChecked(true);
    GroupBox_commut->setVisible(false);
    groupbox_syom->setVisible(false);
    current_file.clear();
    set_caption();
    build_views();
}

Tmainform::~Tmainform()
{
    destroy_views();
    if (!lib_.comwork_finished || !lib_.break_obmen)
        return;
    if (busy && !lib_.comwork_finished())
        lib_.break_obmen();
}

void Tmainform::build_menus()
{
    QMenuBar *bar = menuBar();
    QMenu *file = bar->addMenu(QStringLiteral("Файл"));
    file_item = file->menuAction();
    file_item->setObjectName(QStringLiteral("file_item"));
    open_item = named(file->addAction(QStringLiteral("Открыть")), "open_item");
    saveas_item = named(file->addAction(QStringLiteral("Сохранить как ...")), "saveas_item");
    file->addSeparator();
    exit_item = named(file->addAction(QStringLiteral("Выход")), "exit_item");

    // The Language menu keeps its words in every language.
    QMenu *language = bar->addMenu(QStringLiteral("Language"));
    language_item = language->menuAction();
    language_group = new QActionGroup(this);
    language_group->setExclusive(true);
    ruslang_item = named(language->addAction(QStringLiteral("Russian")), "ruslang_item");
    englang_item = named(language->addAction(QStringLiteral("English")), "englang_item");
    for (QAction *a : {ruslang_item, englang_item}) {
        a->setCheckable(true);
        language_group->addAction(a);
    }

    QMenu *help = bar->addMenu(QStringLiteral("Помощь"));
    help_item = help->menuAction();
    help_item->setObjectName(QStringLiteral("help_item"));
    sod_item = named(help->addAction(QStringLiteral("Содержание")), "sod_item");
    sod_item->setShortcut(QKeySequence::HelpContents);
    about_item = named(help->addAction(QStringLiteral("О программе")), "about_item");

    connect(open_item, &QAction::triggered, this, &Tmainform::open_itemClick);
    connect(saveas_item, &QAction::triggered, this, &Tmainform::save_as_requested);
    connect(exit_item, &QAction::triggered, this, &QWidget::close);
    connect(ruslang_item, &QAction::triggered, this, [this] { set_language(0); });
    connect(englang_item, &QAction::triggered, this, [this] { set_language(1); });
    connect(sod_item, &QAction::triggered, this, &Tmainform::sod_itemClick);
    connect(about_item, &QAction::triggered, this, &Tmainform::about_requested);
}

void Tmainform::build_load_page()
{
    auto *page = new QVBoxLayout(load_page);
    auto *grid = new QGridLayout;
    port_label = named(new QLabel(QStringLiteral("Порт:"), load_page), "port_label");
    port_combo = named(new QComboBox(load_page), "port_combo");
    port_combo->setEditable(true);
    for (const char *p : port_items)
        port_combo->addItem(QString::fromLatin1(p));
    speed_label = named(new QLabel(QStringLiteral("Скорость (бит/с):"), load_page), "speed_label");
    speed_combo = named(new QComboBox(load_page), "speed_combo");
    speed_combo->setEditable(true);
    for (const char *s : speed_items)
        speed_combo->addItem(QString::fromLatin1(s));
    askbutton = named(new QPushButton(QStringLiteral("Загрузить архив"), load_page), "askbutton");
    break_button = named(new QPushButton(QStringLiteral("Прервать"), load_page), "break_button");
    break_button->setEnabled(false);
    recv_label = named(new QLabel(QStringLiteral("Прием:"), load_page), "recv_label");
    recvprogrs = named(new QProgressBar(load_page), "recvprogrs");
    recvprogrs->setRange(0, 100);
    sost_label = named(new QLabel(QStringLiteral("Состояние:"), load_page), "sost_label");
    state_obmen_edit = read_only_edit(load_page, "state_obmen_edit");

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

    GroupBox_connecttype = named(new QGroupBox(QStringLiteral("Способ связи"), load_page), "GroupBox_connecttype");
    auto *types = new QHBoxLayout(GroupBox_connecttype);
    connecttype_group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        radio_connecttype[static_cast<size_t>(i)] = new QRadioButton(GroupBox_connecttype);
        radio_connecttype[static_cast<size_t>(i)]->setObjectName(QStringLiteral("radio_connecttype_%1").arg(i));
        connecttype_group->addButton(radio_connecttype[static_cast<size_t>(i)], i);
        types->addWidget(radio_connecttype[static_cast<size_t>(i)]);
    }
    page->addWidget(GroupBox_connecttype);

    GroupBox_direct = named(new QGroupBox(load_page), "GroupBox_direct");
    GroupBox_direct->setFlat(true);
    new QVBoxLayout(GroupBox_direct);
    GroupBox_commut = named(new QGroupBox(load_page), "GroupBox_commut");
    auto *commut = new QHBoxLayout(GroupBox_commut);
    label_prpath = named(new QLabel(QStringLiteral("Путь к прибору"), GroupBox_commut), "label_prpath");
    prib_path_edit = named(new QLineEdit(GroupBox_commut), "prib_path_edit");
    scannet_button = named(new QPushButton(QStringLiteral("Поиск приборов"), GroupBox_commut), "scannet_button");
    commut->addWidget(label_prpath);
    commut->addWidget(prib_path_edit, 1);
    commut->addWidget(scannet_button);
    groupbox_syom = named(new QGroupBox(load_page), "groupbox_syom");
    auto *syom = new QGridLayout(groupbox_syom);
    syom_ListBox = named(new QListWidget(groupbox_syom), "syom_ListBox");
    read_syom_button = named(new QPushButton(QStringLiteral("Получить список"), groupbox_syom), "read_syom_button");
    clear_syom_button = named(new QPushButton(QStringLiteral("Очистить память"), groupbox_syom), "clear_syom_button");
    syom->addWidget(syom_ListBox, 0, 0, 3, 1);
    syom->addWidget(read_syom_button, 0, 1);
    syom->addWidget(clear_syom_button, 1, 1);
    page->addWidget(GroupBox_direct);
    page->addWidget(GroupBox_commut);
    page->addWidget(groupbox_syom, 1);
    page->addStretch(1);

    connect(port_combo, &QComboBox::activated, this, [this](int) { port_comboChange(); });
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

void Tmainform::build_pars_sheet()
{
    auto *page = new QVBoxLayout(pars_sheet);
    par_curpar_label = named(new QLabel(QStringLiteral("Текущие параметры прибора"), pars_sheet), "par_curpar_label");
    QFont bold = par_curpar_label->font();
    bold.setBold(true);
    par_curpar_label->setFont(bold);
    page->addWidget(par_curpar_label);

    auto *form = new QGridLayout;
    struct row {
        QLabel *&label;
        const char *label_name;
        const char *text;
        QLineEdit *&edit;
        const char *edit_name;
    };
    row rows[] = {
        {par_totv_label, "par_totv_label", "Суммарный объем  (м3)", vtot_edit, "vtot_edit"},
        {par_dtime_label, "par_dtime_label", "Дата и время", dtime_edit, "dtime_edit"},
        {par_ntime_label, "par_ntime_label", "Время наработки (часов)", timenar_edit, "timenar_edit"},
        {par_temperat_label, "par_temperat_label", "Температура  пара (°C)", temperat_edit, "temperat_edit"},
        {par_zamerid_label, "par_zamerid_label", "Номер замера", zamerid_edit, "zamerid_edit"},
        {sreda_label, "sreda_label", "Среда", sreda_edit, "sreda_edit"},
        {Serial2_label, "Serial2_label", "Серийный номер прибора", serial2_edit, "serial2_edit"},
    };
    int r = 0;
    for (row &x : rows) {
        x.label = named(new QLabel(QString::fromUtf8(x.text), pars_sheet), x.label_name);
        x.edit = read_only_edit(pars_sheet, x.edit_name);
        form->addWidget(x.label, r, 0);
        form->addWidget(x.edit, r, 1);
        ++r;
    }
    createdir_button = named(new QPushButton(QStringLiteral("Создать папку"), pars_sheet), "createdir_button");
    form->addWidget(createdir_button, r - 1, 2);
    form->setColumnStretch(1, 1);
    page->addLayout(form);

    arc_otobr_box = named(new QGroupBox(QStringLiteral("Параметры отображения архива"), pars_sheet), "arc_otobr_box");
    arc_otobr_box->setEnabled(false);
    auto *box = new QGridLayout(arc_otobr_box);
    arc_selogr_gr = named(new QGroupBox(QStringLiteral("Отображать"), arc_otobr_box), "arc_selogr_gr");
    auto *sel = new QVBoxLayout(arc_selogr_gr);
    arc_selogr_group = new QButtonGroup(this);
    const char *const sel_items[] = {"Весь архив", "Временной диапазон", "Интервал без выключений "};
    for (int i = 0; i < 3; ++i) {
        auto *rb = new QRadioButton(QString::fromUtf8(sel_items[i]), arc_selogr_gr);
        rb->setObjectName(QStringLiteral("arc_selogr_item_%1").arg(i));
        arc_selogr_items[static_cast<size_t>(i)] = rb;
        arc_selogr_group->addButton(rb, i);
        sel->addWidget(rb);
    }
    arc_selogr_items[0]->setChecked(true);
    box->addWidget(arc_selogr_gr, 0, 0);

    arc_timed_sel_gr = named(new QGroupBox(QStringLiteral("Выбор временного диапазона"), arc_otobr_box), "arc_timed_sel_gr");
    auto *timed = new QGridLayout(arc_timed_sel_gr);
    startdiap_label = named(new QLabel(QStringLiteral("Начало диапазона"), arc_timed_sel_gr), "startdiap_label");
    enddiap_label = named(new QLabel(QStringLiteral("Конец диапазона"), arc_timed_sel_gr), "enddiap_label");
    auto make_day = [this](const char *name) {
        auto *s = named(new QSpinBox(arc_timed_sel_gr), name);
        s->setRange(1, 31);
        return s;
    };
    auto make_month = [this](const char *name) {
        auto *c = named(new QComboBox(arc_timed_sel_gr), name);
        for (int m = 0; m < 12; ++m)
            c->addItem(QString::fromStdString(loc_.text(200 + m, t5::lang::russian)));
        return c;
    };
    auto make_time = [this](const char *name) {
        auto *t = named(new QTimeEdit(arc_timed_sel_gr), name);
        t->setDisplayFormat(QStringLiteral("HH:mm"));
        return t;
    };
    startdiap_chislo_edit = make_day("startdiap_chislo_edit");
    enddiap_chislo_edit = make_day("enddiap_chislo_edit");
    startdiap_month_combo = make_month("startdiap_month_combo");
    enddiap_month_combo = make_month("enddiap_month_combo");
    startdiap_time = make_time("startdiap_time");
    enddiap_time = make_time("enddiap_time");
    timediap_apply = named(new QPushButton(QStringLiteral("Применить"), arc_timed_sel_gr), "timediap_apply");
    timed->addWidget(startdiap_label, 0, 0);
    timed->addWidget(startdiap_chislo_edit, 0, 1);
    timed->addWidget(startdiap_month_combo, 0, 2);
    timed->addWidget(startdiap_time, 0, 3);
    timed->addWidget(enddiap_label, 1, 0);
    timed->addWidget(enddiap_chislo_edit, 1, 1);
    timed->addWidget(enddiap_month_combo, 1, 2);
    timed->addWidget(enddiap_time, 1, 3);
    timed->addWidget(timediap_apply, 2, 3);
    arc_timed_sel_gr->setVisible(false);
    box->addWidget(arc_timed_sel_gr, 0, 1);

    arc_nshut_sel_gr = named(new QGroupBox(QStringLiteral("Выбор интервала без выключений"), arc_otobr_box),
                             "arc_nshut_sel_gr");
    auto *nshut = new QVBoxLayout(arc_nshut_sel_gr);
    arc_noshut_list = named(new QListWidget(arc_nshut_sel_gr), "arc_noshut_list");
    nshut->addWidget(arc_noshut_list);
    arc_nshut_sel_gr->setVisible(false);
    box->addWidget(arc_nshut_sel_gr, 0, 2);
    box->setColumnStretch(2, 1);

    err_realtime_checkb = named(new QCheckBox(arc_otobr_box), "err_realtime_checkb");
    err_realtime_checkb->setChecked(true);
    box->addWidget(err_realtime_checkb, 1, 0, 1, 3);
    page->addWidget(arc_otobr_box);
    page->addStretch(1);

    connect(arc_selogr_group, &QButtonGroup::idClicked, this, [this](int) { arc_selogr_grClick(); });
    connect(arc_noshut_list, &QListWidget::itemClicked, this, [this] { arc_noshut_listClick(); });
    for (QSpinBox *s : {startdiap_chislo_edit, enddiap_chislo_edit})
        connect(s, &QSpinBox::valueChanged, this, [this] { chang_d(); });
    for (QTimeEdit *t : {startdiap_time, enddiap_time})
        connect(t, &QTimeEdit::timeChanged, this, [this] { chang_d(); });
    connect(startdiap_month_combo, &QComboBox::currentIndexChanged, this,
            [this] { month_comboChange(startdiap_month_combo, startdiap_chislo_edit); });
    connect(enddiap_month_combo, &QComboBox::currentIndexChanged, this,
            [this] { month_comboChange(enddiap_month_combo, enddiap_chislo_edit); });
    connect(timediap_apply, &QPushButton::clicked, this, &Tmainform::timediap_applyClick);
    connect(err_realtime_checkb, &QCheckBox::toggled, this, [this](bool on) { model_.set_warn_clock_errors(on); });
}

void Tmainform::register_updaters()
{
    loc_.updaters().add(std::make_unique<tmainfrm_updator>(*this));
    struct entry {
        QWidget *control;
        int32_t caption;
        int32_t hint;
    };
    const entry table[] = {
        {dataarc_label, 115, 0},
        {port_label, 116, 0},
        {speed_label, 117, 0},
        {recv_label, 118, 0},
        {sost_label, 119, 0},
        {err_realtime_checkb, 150, 0},
        {load_page, 126, 0},
        {pars_sheet, 127, 0},
        {table_sheet, 128, 0},
        {text_sheet, 129, 0},
        {graph_sheet, 130, 0},
        {nastr_sheet, 131, 0},
        {askbutton, 122, 123},
        {break_button, 124, 125},
        {speedopen, 0, 112},
        {speedsaveas, 0, 113},
        {speedexit, 0, 114},
        {par_totv_label, 605, 0},
        {par_dtime_label, 606, 0},
        {par_ntime_label, 607, 0},
        {par_temperat_label, 621, 0},
        {par_zamerid_label, 625, 0},
        {par_curpar_label, 602, 0},
        {sreda_label, 626, 0},
        {label_prpath, 153, 0},
        {scannet_button, 152, 0},
        {GroupBox_connecttype, 154, 0},
        {arc_otobr_box, 134, 0},
        {arc_selogr_gr, 135, 0},
        {arc_timed_sel_gr, 139, 0},
        {arc_nshut_sel_gr, 140, 0},
        {startdiap_label, 145, 0},
        {enddiap_label, 146, 0},
        {timediap_apply, 147, 0},
        {Serial2_label, 156, 0},
        {createdir_button, 158, 159},
        {read_syom_button, 1200, 1201},
        {clear_syom_button, 1202, 1203},
    };
    for (const entry &e : table)
        register_caption(loc_, e.control, e.caption, e.hint);
}

void Tmainform::relabel()
{
    application_title = pool_qtext(loc_, 101);

    const QString archive_filter =
        pool_qtext(loc_, 102) + QStringLiteral(" (*.st5)|*.st5");
    Openarc_dlg.filter = archive_filter;
    Openarc_dlg.title = pool_qtext(loc_, 103);
    savearc_dlg.filter = archive_filter + QStringLiteral("|") + pool_qtext(loc_, 148) + QStringLiteral(" (*.xls)|*.xls");
    savearc_dlg.title = pool_qtext(loc_, 104);
    savtxt_dialog.filter = pool_qtext(loc_, 121);
    savtxt_dialog.title = pool_qtext(loc_, 120);

    file_item->setText(pool_qtext(loc_, 105));
    open_item->setText(pool_qtext(loc_, 106));
    saveas_item->setText(pool_qtext(loc_, 107));
    exit_item->setText(pool_qtext(loc_, 108));
    help_item->setText(pool_qtext(loc_, 109));
    about_item->setText(pool_qtext(loc_, 110));
    sod_item->setText(pool_qtext(loc_, 111));

    for (size_t k = 0; k < state_texts.size(); ++k)
        state_texts[k] = pool_qtext(loc_, 350 + static_cast<int32_t>(k)).left(40);

    radio_connecttype[0]->setText(pool_qtext(loc_, 155));
    radio_connecttype[1]->setText(pool_qtext(loc_, 151));
    radio_connecttype[2]->setText(pool_qtext(loc_, 160));

    // Archive names are words of the language: rebuild the chooser.
    model_.refresh_archive_list();
    fill_archive_chooser();
    if (arcsel_combo->isEnabled())
        emit views_rebuilt();

    // Month names, keeping the chosen month (by its text before the change;
    // the first month when none matches).
    for (QComboBox *c : {startdiap_month_combo, enddiap_month_combo}) {
        const QString before = c->currentText();
        int chosen = 0;
        for (int m = 0; m < 12; ++m)
            for (uint8_t lang : {t5::lang::russian, t5::lang::english})
                if (before == QString::fromStdString(loc_.text(200 + m, lang)))
                    chosen = m;
        const bool blocked = c->blockSignals(true);
        for (int m = 0; m < 12; ++m)
            c->setItemText(m, pool_qtext(loc_, 200 + m));
        c->setCurrentIndex(chosen);
        c->blockSignals(blocked);
    }

    set_caption();

    if (parameters_shown_)
        sreda_edit->setText(pool_qtext(loc_, model_.medium() == 0 ? 627 : 628));

    arc_selogr_items[0]->setText(pool_qtext(loc_, 136));
    arc_selogr_items[1]->setText(pool_qtext(loc_, 137));
    arc_selogr_items[2]->setText(pool_qtext(loc_, 138));

    const QString serial =
        serial_number >= 1 ? QString::number(serial_number) : pool_qtext(loc_, 157);
    serial_label->setText(pool_qtext(loc_, 156) + serial);
    serial2_edit->setText(serial);
}

void Tmainform::set_language(uint8_t index)
{
    (index == 0 ? ruslang_item : englang_item)->setChecked(true);
    loc_.set_language(index);
    help_file = help_file_name(loc_.language());
    if (help_ && help_->isVisible())
        help_->show_file(help_file);
    if (lib_.change_language)
        lib_.change_language(loc_.language());
    emit language_changed();
}

}  // namespace t5::shell
