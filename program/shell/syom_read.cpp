// The list reading window of the portable storage.
#include "syom_read.h"

#include <algorithm>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "control_table.h"
#include "lang_updaters.h"
#include "syom_panel.h"

namespace t5::shell {

Tsyomread_form::Tsyomread_form(t5::lang::localization &loc, syom_panel &panel, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint), panel_(panel)
{
    setObjectName(QStringLiteral("syomread_form"));
    using f = Tsyomread_form;
    static constexpr control_row<Tsyomread_form> rows[] = {
        {control<&f::ProgressBar1>, "ProgressBar1"},
    };
    const control_table<Tsyomread_form> controls(*this, rows);
    // The range 0..100 is only a start; the count callback of read_list replaces the maximum.
    ProgressBar1->setRange(0, 100);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ProgressBar1);
    resize(360, 60);
    Timer1 = new QTimer(this);
    // Every 100 ms Timer1Timer checks done_, so the window closes on the first tick after the read
    // returns.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &Tsyomread_form::Timer1Timer);
    controls.label(loc);
    // The caption comes from string 1204 and is set at once by update().
    loc.updaters().add(std::make_unique<tcaption_updator>(loc, this, 1204))->update();
}

void Tsyomread_form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    done_ = false;  // no closing from the moment the window shows
    // Deferred with a zero timer so the read starts once the window is on screen, not inside the
    // show event.
    QTimer::singleShot(0, this, &Tsyomread_form::FormActivate);
}

void Tsyomread_form::FormActivate()
{
    // Lets the window paint before the read blocks.
    QCoreApplication::processEvents();
    done_ = false;
    // Ticks are handled only when events are processed, during the callbacks and after read_list
    // returns; until then done_ stays false.
    Timer1->start();
    // Zero is the first index; the count callback sets the maximum to files - 1 within 1..127, so
    // 40 files give 39 and 200 files give 127.
    ProgressBar1->setValue(0);
    // Each storage call is one short exchange; the window repaints between
    // them.
    panel_.read_list(
        [this](std::size_t index, std::size_t) {
            // The bar shows the index just read; processEvents repaints it and lets timer ticks
            // and key presses be handled in the middle of the read.
            ProgressBar1->setValue(static_cast<int>(index));
            QCoreApplication::processEvents();
        },
        [this](unsigned files) {
            // The last index read; a bar of 0 to 0 would show as busy.
            ProgressBar1->setMaximum(std::max(static_cast<int>(std::min<unsigned>(files, 128)) - 1, 1));
        });
    // Only now may the window close; the next timer tick accepts it.
    done_ = true;
}

void Tsyomread_form::Timer1Timer()
{
    // Ticks during the read do nothing.
    if (!done_)
        return;
    Timer1->stop();
    accept();
}

void Tsyomread_form::closeEvent(QCloseEvent *event)
{
    // While reading, every close request, the title-bar button included, is ignored.
    if (done_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void Tsyomread_form::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject the dialog, so it is swallowed until the read is done; other keys go on
    // to QDialog.
    if (event->key() == Qt::Key_Escape && !done_)
        return;
    QDialog::keyPressEvent(event);
}

}  // namespace t5::shell
