// The erase window.
#include "stform.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "control_table.h"
#include "lang_updaters.h"

namespace t5::shell {

Tstirform::Tstirform(t5::lang::localization &loc, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      loc_(loc)
{
    setObjectName(QStringLiteral("stirform"));
    setWindowTitle(QStringLiteral("Стирание архива "));
    using f = Tstirform;
    static constexpr control_row<Tstirform> rows[] = {
        {control<&f::infolabel>, "infolabel"},
        {control<&f::stopok_button>, "stopok_button"},
        {control<&f::stirprogr>, "stirprogr"},
    };
    const control_table<Tstirform> controls(*this, rows);

    auto *layout = new QVBoxLayout(this);
    infolabel->setMinimumWidth(260);
    layout->addWidget(infolabel);
    stirprogr->setRange(0, 100);
    stirprogr->setValue(0);
    layout->addWidget(stirprogr);
    layout->addWidget(stopok_button, 0, Qt::AlignHCenter);
    setSizeGripEnabled(false);

    controls.label(loc);
    loc.updaters().add(std::make_unique<tcaption_updator>(loc, this, t5::archive::erase_window_state::caption_id));
    show_mode();
    connect(stopok_button, &QPushButton::clicked, this, &Tstirform::stopok_buttonClick);
}

void Tstirform::show_mode()
{
    const int32_t caption = state_.button_text_id();
    stopok_button->setText(caption ? pool_qtext(loc_, caption) : QStringLiteral("OK"));
    stopok_button->setToolTip(pool_qtext(loc_, state_.hint_id()));
    if (state_.current() == t5::archive::erase_window_state::mode::finished)
        infolabel->setText(pool_qtext(loc_, state_.finished_text_id()));
}

void Tstirform::open()
{
    state_.prepare();
    show_mode();
    infolabel->clear();
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    show();
    raise();
}

int Tstirform::position() const { return stirprogr->value(); }

void Tstirform::show_progress(int percent)
{
    infolabel->setText(pool_qtext(loc_, t5::archive::erase_window_state::progress_text_id) + QString::number(percent) +
                       QLatin1Char('%'));
    stirprogr->setValue(percent);
}

void Tstirform::finish(bool completed)
{
    state_.finish(completed);
    show_mode();
}

void Tstirform::stopok_buttonClick()
{
    if (state_.press()) {
        if (break_obmen_)
            break_obmen_();
    } else {
        close();
    }
}

void Tstirform::closeEvent(QCloseEvent *event)
{
    if (state_.may_close())
        event->accept();
    else
        event->ignore();
}

void Tstirform::reject()
{
    if (state_.may_close())
        QDialog::reject();
}

}  // namespace t5::shell
