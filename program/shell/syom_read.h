// The window that reads the list of files from the portable storage. It
// shows the progress and cannot be closed while it reads.
#pragma once

#include <QDialog>

#include "lang/strings.h"

class QProgressBar;
class QTimer;

namespace t5::shell {

class syom_panel;

class Tsyomread_form : public QDialog {
    Q_OBJECT
public:
    Tsyomread_form(t5::lang::localization &loc, syom_panel &panel, QWidget *parent = nullptr);

    bool done_flag() const { return done_; }
    void FormActivate();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    syom_panel &panel_;
    bool done_ = true;
    QProgressBar *ProgressBar1 = nullptr;
    QTimer *Timer1 = nullptr;
};

}  // namespace t5::shell
