// The splash window.
#include "zast_un.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include "pictures.h"

namespace t5::shell {

Tzastavka_form::Tzastavka_form(QWidget *parent, int ticks)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ticks_(ticks)
{
    setObjectName(QStringLiteral("zastavka_form"));
    setModal(true);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(splash_picture());
    Image1->setGeometry(8, 8, splash_width, splash_height);
    // The filter lets a click on the picture end the splash.
    Image1->installEventFilter(this);
    // The picture sits 8 pixels in from each edge, so the window is 16 pixels larger each way.
    setFixedSize(splash_width + 16, splash_height + 16);

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &Tzastavka_form::Timer1Timer);
}

void Tzastavka_form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the available area of the window's screen; without a screen it stays where it is.
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    // Counting starts here, so ticks_ is measured from the moment the window shows.
    Timer1->start();
}

void Tzastavka_form::Timer1Timer()
{
    ++count_;
    // A key or click sets count_ to ticks_, so the next tick raises it to ticks_ + 1 and closes
    // the window.
    if (count_ > ticks_) {
        Timer1->stop();
        accept();
    }
}

void Tzastavka_form::keyPressEvent(QKeyEvent *event)
{
    count_ = ticks_;
    event->accept();
}

bool Tzastavka_form::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonPress) {
        count_ = ticks_;
        // Returning true keeps the press from reaching the label.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace t5::shell
