// The device scan dialog.
#include "scanpfrm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "commut_panel.h"
#include "control_table.h"
#include "dialog_service.h"
#include "lang_updaters.h"

namespace t5::shell {

Tscanprib_form::Tscanprib_form(const library_table &lib, t5::lang::localization &loc, commut_panel &panel,
                               std::function<uint8_t()> port, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      lib_(lib), loc_(loc), panel_(panel), port_(std::move(port))
{
    setObjectName(QStringLiteral("scanprib_form"));
    using f = Tscanprib_form;
    // Each row ties a member to its object name and the text numbers used to label it.
    static constexpr control_row<Tscanprib_form> rows[] = {
        {control<&f::Label1>, "Label1", 1101},
        {control<&f::stop_button>, "stop_button", 1102},
        {control<&f::GroupBox1>, "GroupBox1"},
        {control<&f::Label2>, "Label2", 1103},
        {control<&f::ListBox1>, "ListBox1"},
        {control<&f::Label3>, "Label3", 1104},
        {control<&f::Bevel1>, "Bevel1"},
        {control<&f::newl>, "newl", 1105, 1109},
        {control<&f::oldl>, "oldl", 1106, 1110},
        {control<&f::obyed>, "obyed", 1107, 1111},
    };
    // The lines below use these controls, so they come after the table.
    const control_table<Tscanprib_form> controls(*this, rows);

    QFont big = Label1->font();
    big.setBold(true);
    // The heading is drawn 1.3 times its usual size and in bold.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    Label1->setFont(big);
    Label1->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(stop_button, 0, Qt::AlignHCenter);
    auto *group = new QVBoxLayout(GroupBox1);
    // The buddy lets Label2's shortcut move the focus to the list.
    Label2->setBuddy(ListBox1);
    group->addWidget(Label2);
    group->addWidget(ListBox1, 1);
    group->addWidget(Label3);
    Bevel1->setFrameShape(QFrame::StyledPanel);
    auto *buttons = new QHBoxLayout(Bevel1);
    for (QPushButton *b : {newl, oldl, obyed}) {
        // With auto-default off, Enter does not press one of the three decision buttons by
        // accident.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    group->addWidget(Bevel1);
    layout->addWidget(GroupBox1, 1);
    setFixedSize(420, 340);  // a fixed dialog: the window manager offers no resizing
    // The findings group stays hidden while the scan runs; Timer1Timer shows it once the scan has
    // ended.
    GroupBox1->hide();  // until a scan has ended

    Timer1 = new QTimer(this);
    // The timer polls once a second for the end of the exchange.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Tscanprib_form::Timer1Timer);
    connect(stop_button, &QPushButton::clicked, this, &Tscanprib_form::stop_buttonClick);
    connect(newl, &QPushButton::clicked, this, &Tscanprib_form::newlClick);
    connect(oldl, &QPushButton::clicked, this, &Tscanprib_form::oldlClick);
    connect(obyed, &QPushButton::clicked, this, &Tscanprib_form::obyedClick);

    controls.label(loc_);
    // The caption updater is registered so later language changes retitle the dialog; update()
    // sets the title now.
    loc_.updaters().add(std::make_unique<tcaption_updator>(loc_, this, 1100))->update();
}

void Tscanprib_form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once the window is on the screen.
    QTimer::singleShot(0, this, &Tscanprib_form::FormActivate);
}

void Tscanprib_form::FormActivate()
{
    // Each showing resets the dialog state, so a second scan starts with a fresh window.
    cancelled_ = false;
    may_close_ = false;
    GroupBox1->hide();
    Label1->show();
    stop_button->show();
    ListBox1->clear();
    // Events are processed so the reset window is painted before the scan is started.
    QCoreApplication::processEvents();
    if (lib_.commut_scan)
        lib_.commut_scan(port_ ? port_() : 0);
    Timer1->start();
}

void Tscanprib_form::stop_buttonClick()
{
    // The cancel is only recorded here; the dialog closes on the next tick after the library
    // reports that the exchange has finished.
    cancelled_ = true;
    if (lib_.break_obmen)
        lib_.break_obmen();
}

void Tscanprib_form::Timer1Timer()
{
    // A library without comwork_finished counts as finished on the first tick.
    if (lib_.comwork_finished && !lib_.comwork_finished())
        return;
    Timer1->stop();
    if (cancelled_) {
        finish(QDialog::Rejected);
        return;
    }
    GroupBox1->show();
    Label1->hide();
    stop_button->hide();
    // The records are cleared before the results are written, so any record the library leaves
    // alone reads as empty.
    for (tprib_rec &r : scan_)
        r = tprib_rec {};
    if (lib_.commut_scanres)
        lib_.commut_scanres(scan_.data(), t5::routing::list_last);
    // Each annotated finding becomes one line of the list.
    for (const t5::routing::scan_find &f : panel_.devices().annotate(scan_))
        ListBox1->addItem(QString::fromStdString(f.line()));
}

void Tscanprib_form::newlClick()
{
    // This choice needs a Yes to the warning; any other answer leaves the dialog open.
    if (dialog_service::current().message(this, pool_qtext(loc_, 1108), QStringLiteral("!!!"),
                                          dialog_service::icon::warning,
                                          dialog_service::yes | dialog_service::no) != dialog_service::yes)
        return;
    // The scan findings are applied to the panel's device list, which is then saved and shown
    // again.
    panel_.devices().take(scan_);
    panel_.save_list();
    panel_.fill_list();
    finish(QDialog::Accepted);
}

// The panel's list is left untouched.
void Tscanprib_form::oldlClick() { finish(QDialog::Rejected); }

void Tscanprib_form::obyedClick()
{
    // Unlike newl, no question is asked: the findings are merged into the list, which is then
    // saved and shown again.
    panel_.devices().merge(scan_);
    panel_.save_list();
    panel_.fill_list();
    finish(QDialog::Accepted);
}

void Tscanprib_form::finish(int result)
{
    Timer1->stop();
    // From here on, the close and Escape handlers let the dialog go.
    may_close_ = true;
    done(result);
}

void Tscanprib_form::closeEvent(QCloseEvent *event)
{
    // The window has no close button; while a scan runs or its findings
    // wait for a decision it stays.
    if (may_close_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void Tscanprib_form::keyPressEvent(QKeyEvent *event)
{
    // Until a decision is made, Escape is swallowed; after that the dialog handles it as usual.
    if (event->key() == Qt::Key_Escape && !may_close_)
        return;  // Escape is no decision
    QDialog::keyPressEvent(event);
}

}  // namespace t5::shell
