// The erase window: shown while the meter erases its archives before a new
// configuration is written, with the progress, a STOP button that breaks the
// erase, and OK once it is over. It closes only once the write lets it (the
// stop flag of its state).
#pragma once

#include <QDialog>

#include "arcwrite.h"
#include "lang/strings.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace t5::shell {

class Tstirform : public QDialog, public t5::archive::erase_window_ui {
    Q_OBJECT
public:
    explicit Tstirform(t5::lang::localization &loc, QWidget *parent = nullptr);
    // The library's break request, called by STOP.
    void set_break(void (*break_obmen)()) { break_obmen_ = break_obmen; }

    // ---- erase_window_ui ----
    t5::archive::erase_window_state &state() override { return state_; }
    void open() override;
    int position() const override;
    void show_progress(int percent) override;
    void finish(bool completed) override;

    void stopok_buttonClick();
    // The texts of the present mode in the current language.
    void relabel();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;  // Escape: closes only when a close could

private:

    const t5::lang::localization &loc_;
    void (*break_obmen_)() = nullptr;
    t5::archive::erase_window_state state_;
    bool finished_ = false;  // a run ended: the info label says how

    QLabel *infolabel = nullptr;
    QPushButton *stopok_button = nullptr;
    QProgressBar *stirprogr = nullptr;
};

}  // namespace t5::shell
