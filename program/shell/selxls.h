// The Excel choice dialog asked before an export: all archives or the one
// shown.
#pragma once

#include <QDialog>
#include <QPointer>

#include "lang/strings.h"
#include "lang/updaters.h"

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace t5::shell {

class Tselxls_frm : public QDialog {
    Q_OBJECT
public:
    Tselxls_frm(t5::lang::localization &loc, QWidget *parent = nullptr);

    // -1 refused, 1 accepted; the caller resets it to -1 before each use.
    int result_code = -1;
    // Chosen item of rgroup_xls: 0 all archives, 1 the archive shown. Kept
    // between uses.
    int chosen_item() const;

    QGroupBox *rgroup_xls = nullptr;
    QRadioButton *xls_all = nullptr;
    QRadioButton *xls_selected = nullptr;
    QButtonGroup *xls_items = nullptr;
    QPushButton *ok_button = nullptr;
    QPushButton *cancel_button = nullptr;

private:
    void ok_buttonClick();
};

// Relabels the two items of rgroup_xls.
class txlsselfrm_updator : public t5::lang::tlang_updator {
public:
    txlsselfrm_updator(const t5::lang::localization &loc, Tselxls_frm &form) : loc_(loc), form_(&form) {}
    void update() override;

private:
    const t5::lang::localization &loc_;
    QPointer<Tselxls_frm> form_;  // a window that is gone is skipped
};

}  // namespace t5::shell
