// The Excel choice dialog.
#include "selxls.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "lang_updaters.h"

namespace t5::shell {

Tselxls_frm::Tselxls_frm(t5::lang::localization &loc, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("selxls_frm"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    rgroup_xls = new QGroupBox(this);
    rgroup_xls->setObjectName(QStringLiteral("rgroup_xls"));
    auto *items = new QVBoxLayout(rgroup_xls);
    xls_all = new QRadioButton(rgroup_xls);
    xls_selected = new QRadioButton(rgroup_xls);
    // The group gives the two radio buttons the ids 0 and 1 that chosen_item reads through
    // checkedId. It is owned by the dialog rather than the group box because a QButtonGroup is not
    // a widget.
    xls_items = new QButtonGroup(this);
    xls_items->addButton(xls_all, 0);
    xls_items->addButton(xls_selected, 1);
    // This is checked only once, at construction, so whichever item the operator last chose stays
    // checked the next time the dialog is shown.
    xls_all->setChecked(true);
    items->addWidget(xls_all);
    items->addWidget(xls_selected);
    layout->addWidget(rgroup_xls);

    auto *buttons = new QHBoxLayout;
    ok_button = new QPushButton(this);
    ok_button->setObjectName(QStringLiteral("ok_button"));
    ok_button->setDefault(true);
    cancel_button = new QPushButton(this);
    cancel_button->setObjectName(QStringLiteral("cancel_button"));
    buttons->addStretch(1);
    buttons->addWidget(ok_button);
    buttons->addWidget(cancel_button);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    resize(452, 156);

    connect(ok_button, &QPushButton::clicked, this, &Tselxls_frm::ok_buttonClick);
    // Cancel goes straight to reject and never touches result_code, so the value the caller set
    // before showing the dialog is kept.
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);

    // Whenever the language changes, the updater relabels the two radio buttons. The four
    // register_caption calls below handle the other texts.
    loc.updaters().add(std::make_unique<txlsselfrm_updator>(loc, *this));
    register_caption(loc, ok_button, 1411);
    register_caption(loc, cancel_button, 149);
    register_caption(loc, this, 1050);
    register_caption(loc, rgroup_xls, 1051);
}

int Tselxls_frm::chosen_item() const { return xls_items->checkedId(); }

void Tselxls_frm::ok_buttonClick()
{
    // This is the only place result_code is set to 1. The caller reads it after the dialog
    // returns.
    result_code = 1;
    accept();
}

void txlsselfrm_updator::update()
{
    // The QPointer becomes null once the dialog is destroyed, so an update that arrives later does
    // nothing.
    if (!form_)
        return;
    form_->xls_all->setText(pool_qtext(loc_, 1052));
    form_->xls_selected->setText(pool_qtext(loc_, 1053));
}

}  // namespace t5::shell
