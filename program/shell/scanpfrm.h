// The device scan dialog: asks the library to scan the commutator network,
// polls the scan once a second while the window stays responsive, lists the
// meters found (with the operator's names for paths already known) and lets
// the operator take the new list, keep the old one or merge the two.
#pragma once

#include <QDialog>

#include "device_list.h"
#include "lang/strings.h"
#include "library_table.h"

class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace t5::shell {

class commut_panel;

class Tscanprib_form : public QDialog {
    Q_OBJECT
public:
    // port gives the port index chosen in the main window.
    Tscanprib_form(const library_table &lib, t5::lang::localization &loc, commut_panel &panel,
                   std::function<uint8_t()> port, QWidget *parent = nullptr);

    // Handlers.
    void FormActivate();
    void stop_buttonClick();
    void Timer1Timer();
    void newlClick();
    void oldlClick();
    void obyedClick();

    // The scan results of the last scan, with the operator's names taken in.
    const t5::routing::device_array &scan_results() const { return scan_; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Closes the dialog after a decision (or a stopped scan).
    void finish(int result);

    const library_table &lib_;
    t5::lang::localization &loc_;
    commut_panel &panel_;
    std::function<uint8_t()> port_;
    t5::routing::device_array scan_ {};
    bool cancelled_ = false;
    bool may_close_ = true;

    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    QPushButton *stop_button = nullptr, *newl = nullptr, *oldl = nullptr, *obyed = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QFrame *Bevel1 = nullptr;
    QTimer *Timer1 = nullptr;
};

}  // namespace t5::shell
