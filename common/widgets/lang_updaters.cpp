// Caption and hint updaters.
#include "widgets/lang_updaters.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>

namespace t5::widgets {

void tcaption_updator::set_caption(QObject *object, const QString &text)
{
    if (auto *action = qobject_cast<QAction *>(object)) {
        action->setText(text);
        return;
    }
    auto *control = qobject_cast<QWidget *>(object);
    if (!control)
        return;
    if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setText(text);
    } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
        group->setTitle(text);
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        button->setText(text);
    } else if (control->isWindow()) {
        control->setWindowTitle(text);
    } else if (auto *stack = qobject_cast<QStackedWidget *>(control->parentWidget())) {
        // A page of a tab widget sits in the tab widget's stack.
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget())) {
            const int i = tabs->indexOf(control);
            if (i >= 0)
                tabs->setTabText(i, text);
        }
    }
}

void tcaption_updator::update() { set_caption(control_.data(), pool_qtext(loc_, id_)); }

void thint_updator::update()
{
    if (auto *action = qobject_cast<QAction *>(control_.data()))
        action->setToolTip(pool_qtext(loc_, id_));
    else if (auto *control = qobject_cast<QWidget *>(control_.data()))
        control->setToolTip(pool_qtext(loc_, id_));
}

void register_caption(t5::lang::localization &loc, QObject *control, int32_t caption_id, int32_t hint_id)
{
    if (caption_id)
        loc.updaters().add(std::make_unique<tcaption_updator>(loc, control, caption_id));
    if (hint_id)
        loc.updaters().add(std::make_unique<thint_updator>(loc, control, hint_id));
}

}  // namespace t5::widgets
