// The please-wait window.
#include "pwait_form.h"

#include <chrono>
#include <utility>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QVBoxLayout>

namespace t5::shell {

Tpleasewait_form::Tpleasewait_form(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("pleasewait_form"));
    setWindowTitle(QString());
    // The window is not modal; it is kept on screen only while the caller's loop runs.
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    progr = new QProgressBar(this);
    progr->setObjectName(QStringLiteral("progr"));
    progr->setRange(0, 100);
    progr->setValue(0);
    layout->addWidget(progr);
    resize(407, 72);
}

void Tpleasewait_form::closeEvent(QCloseEvent *event)
{
    // The user cannot close it; its caller hides it.
    if (closing_by_caller_)
        event->accept();
    else
        event->ignore();
}

void Tpleasewait_form::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject the dialog; nothing closes it but its caller.
    if (event->key() == Qt::Key_Escape)
        event->ignore();
    else
        QDialog::keyPressEvent(event);
}

pleasewait_progress::pleasewait_progress(Tpleasewait_form &form, clock now) : form_(form), now_(std::move(now))
{
    // An empty clock is replaced by milliseconds of the monotonic steady clock.
    if (!now_)
        now_ = [] {
            using namespace std::chrono;
            return static_cast<int64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        };
}

void pleasewait_progress::begin(const std::string &caption, int32_t maximum)
{
    form_.setWindowTitle(QString::fromStdString(caption));
    form_.progr->setMinimum(0);
    // A maximum of 0 or less gives a 0..0 range, which QProgressBar shows as a busy indicator
    // instead of a fraction.
    form_.progr->setMaximum(maximum > 0 ? maximum : 0);
    form_.progr->setValue(0);
    form_.show();
    // Events are processed so the window is painted before the loop starts. User input is excluded
    // so clicks cannot re-enter the program while it is busy.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The timer starts once the window is shown, so steps within the first 40 ms are not drawn.
    shown_at_ = now_();
}

void pleasewait_progress::step(int32_t position)
{
    const int64_t now = now_();
    // For example, with shown_at_ = 1000, a step at 1030 is skipped and a step at 1040 is drawn
    // and moves shown_at_ to 1040. Skipped positions are never shown later.
    if (now - shown_at_ < repaint_interval_ms)
        return;
    shown_at_ = now;
    form_.progr->setValue(position);
    // Repaint now; user input waits until the loop is done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void pleasewait_progress::end()
{
    // closing_by_caller_ is true only during this call, so only a close that arrives while the
    // caller hides the window is accepted.
    form_.closing_by_caller_ = true;
    form_.hide();
    form_.setWindowTitle(QString());
    form_.closing_by_caller_ = false;
}

}  // namespace t5::shell
