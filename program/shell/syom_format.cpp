// The clearing confirmation of the portable storage.
#include "syom_format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "control_table.h"
#include "dialog_service.h"
#include "lang_updaters.h"

namespace t5::shell {

Tsyom_format_form::Tsyom_format_form(t5::lang::localization &loc, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint), loc_(loc)
{
    setObjectName(QStringLiteral("syom_format_form"));
    setWindowTitle(pool_qtext(loc, t5::lang::box_caption_warning));
    // The caption is registered so that it follows later language changes.
    register_caption(loc, this, t5::lang::box_caption_warning);
    using f = Tsyom_format_form;
    static constexpr control_row<Tsyom_format_form> rows[] = {
        {control<&f::Label1>, "Label1"},
        {control<&f::yes_but>, "yes_but"},
        {control<&f::no_but>, "no_but"},
    };
    const control_table<Tsyom_format_form> controls(*this, rows);
    // Word wrap is on so that a long question breaks into lines instead of widening the window.
    Label1->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(yes_but);
    buttons->addWidget(no_but);
    layout->addLayout(buttons);
    connect(yes_but, &QPushButton::clicked, this, &Tsyom_format_form::yes_butClick);
    connect(no_but, &QPushButton::clicked, this, &Tsyom_format_form::no_butClick);
    controls.label(loc_);
}

void Tsyom_format_form::set_texts(const QString &question, const QString &yes, const QString &no)
{
    Label1->setText(question);
    yes_but->setText(yes);
    no_but->setText(no);
}

void Tsyom_format_form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The answer is reset on every showing. A confirmation from an earlier showing cannot carry
    // over, and closing by the title bar or Escape leaves 0.
    answer_ = 0;
    // No is the default button, so Enter alone never starts a clearing.
    no_but->setDefault(true);
    no_but->setFocus();
}

void Tsyom_format_form::no_butClick()
{
    answer_ = 0;
    reject();
}

void Tsyom_format_form::yes_butClick()
{
    // This is the second question. Any answer other than OK returns with the window still open and
    // the answer still 0.
    if (dialog_service::current().message(this, pool_qtext(loc_, 1216), windowTitle(), dialog_service::icon::warning,
                                          dialog_service::ok | dialog_service::cancel) != dialog_service::ok)
        return;
    // This is the only path that sets the answer to 1.
    answer_ = 1;
    accept();
}

}  // namespace t5::shell
