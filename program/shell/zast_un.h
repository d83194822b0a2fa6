// The splash window: a borderless window centred on the screen that shows
// the program's picture for about three seconds. A key press or a click on
// the picture closes it at the next tick.
#pragma once

#include <QDialog>

class QLabel;
class QTimer;

namespace t5::shell {

class Tzastavka_form : public QDialog {
    Q_OBJECT
public:
    // ticks: the count above which the 100 ms timer closes the window (30:
    // the 31st tick, about 3.1 s).
    explicit Tzastavka_form(QWidget *parent = nullptr, int ticks = 30);

    QLabel *Image1 = nullptr;
    QTimer *Timer1 = nullptr;
    int count() const { return count_; }

    // One tick of Timer1 (public so that a test can step the clock).
    void Timer1Timer();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int ticks_;
    int count_ = 0;
};

}  // namespace t5::shell
