// The erase window.
#include "stform.h"

#include <QCloseEvent>
#include <QPointer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "control_table.h"
#include "lang_updaters.h"

namespace t5::shell {

namespace {

// Relabels the erase window's texts that depend on its mode.
class tstirform_updator : public t5::lang::tlang_updator {
public:
    explicit tstirform_updator(Tstirform &form) : form_(&form) {}
    void update() override
    {
        // The QPointer is null once the window is gone, so a language change after that is
        // ignored.
        if (form_)
            form_->relabel();
    }

private:
    QPointer<Tstirform> form_;
};

}  // namespace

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
    // The layout code below dereferences the three widget members straight away, so this table
    // must fill every one of them first.
    const control_table<Tstirform> controls(*this, rows);

    auto *layout = new QVBoxLayout(this);
    infolabel->setMinimumWidth(260);
    layout->addWidget(infolabel);
    // The range 0 to 100 matches the percent values that show_progress writes.
    stirprogr->setRange(0, 100);
    stirprogr->setValue(0);
    layout->addWidget(stirprogr);
    layout->addWidget(stopok_button, 0, Qt::AlignHCenter);
    setSizeGripEnabled(false);

    controls.label(loc);
    // The caption follows the erase state's caption id. The second updater calls relabel so that
    // the mode-dependent texts also change with the language.
    loc.updaters().add(std::make_unique<tcaption_updator>(loc, this, t5::archive::erase_window_state::caption_id));
    loc.updaters().add(std::make_unique<tstirform_updator>(*this));
    relabel();
    connect(stopok_button, &QPushButton::clicked, this, &Tstirform::stopok_buttonClick);
}

void Tstirform::relabel()
{
    const int32_t caption = state_.button_text_id();
    // A button text id of 0 falls back to text 1411.
    stopok_button->setText(pool_qtext(loc_, caption ? caption : 1411));
    stopok_button->setToolTip(pool_qtext(loc_, state_.hint_id()));
    // In the finished mode, the info label is rewritten only after finish has run. In any other
    // mode, a non-empty label is rebuilt from the bar's value so the prefix takes the new
    // language; a bar at 40 gives the progress text followed by "40%". An empty label, as right
    // after open, stays empty.
    if (state_.current() == t5::archive::erase_window_state::mode::finished) {
        if (finished_)
            infolabel->setText(pool_qtext(loc_, state_.finished_text_id()));
    } else if (!infolabel->text().isEmpty()) {
        show_progress(stirprogr->value());
    }
}

void Tstirform::open()
{
    // The state, the finished flag and the label are all reset. Otherwise relabel would redraw the
    // percentage or the outcome of the previous run.
    state_.prepare();
    finished_ = false;
    infolabel->clear();
    relabel();
    // The window is centred on its parent's top-level window.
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
    finished_ = true;
    relabel();
}

void Tstirform::stopok_buttonClick()
{
    // press decides what the button does. True means a run is going on, so the library's break
    // request is made, if one was set. Otherwise the window is closed, and closeEvent still checks
    // may_close.
    if (state_.press()) {
        if (break_obmen_)
            break_obmen_();
    } else {
        close();
    }
}

void Tstirform::closeEvent(QCloseEvent *event)
{
    // Both the title bar's close button and the close call from the button pass through here.
    if (state_.may_close())
        event->accept();
    else
        event->ignore();
}

void Tstirform::reject()
{
    // Escape does nothing while the state does not allow a close.
    if (state_.may_close())
        QDialog::reject();
}

}  // namespace t5::shell
