// Caption and hint updaters.
#include "widgets/lang_updaters.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QStringList>
#include <QTabWidget>

namespace t5::widgets {

// QAction is tried first because it is not a QWidget and would fail the widget cast. The widget
// kinds are tried in a fixed order. A control that matches none of them is left unchanged, and so
// is a child page that is not inside a tab widget's stack.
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
        // The label's field takes the label's words as its accessible name, so that name follows
        // each language change of the label.
        if (QWidget *field = label->buddy())
            field->setAccessibleName(without_access_key(text));
    } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
        group->setTitle(text);
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        button->setText(text);
    } else if (control->isWindow()) {
        // A title bar shows no access keys.
        control->setWindowTitle(without_access_key(text));
    } else if (auto *stack = qobject_cast<QStackedWidget *>(control->parentWidget())) {
        // A page of a tab widget sits in the tab widget's stack.
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget())) {
            // indexOf gives -1 when the control is not one of the tab widget's pages, and then
            // nothing is set.
            const int i = tabs->indexOf(control);
            if (i >= 0)
                tabs->setTabText(i, text);
        }
    }
}

// A control destroyed since registration makes data() null, and set_caption then returns without
// doing anything.
void tcaption_updator::update() { set_caption(control_.data(), pool_qtext(loc_, id_)); }

// Actions and widgets both have tool tips but share no base class for it, hence the two casts. A
// destroyed control matches neither.
void thint_updator::update()
{
    if (auto *action = qobject_cast<QAction *>(control_.data()))
        action->setToolTip(pool_qtext(loc_, id_));
    else if (auto *control = qobject_cast<QWidget *>(control_.data()))
        control->setToolTip(pool_qtext(loc_, id_));
}

// Each lone "&" is dropped and "&&" becomes one "&": "E&xit" gives "Exit", "A&&B" gives "A&B", and
// a trailing "&" vanishes.
QString without_access_key(const QString &caption)
{
    QString words;
    words.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                words += caption[++i];
            continue;
        }
        words += caption[i];
    }
    return words;
}

void name_fields_by_labels(QWidget &root)
{
    for (QLabel *label : root.findChildren<QLabel *>())
        if (QWidget *field = label->buddy())
            field->setAccessibleName(without_access_key(label->text()));
}

void tname_updator::update()
{
    // The field may have been destroyed since registration, and the QPointer is then null.
    if (!field_)
        return;
    QStringList words;
    for (int32_t id : ids_)
        words << without_access_key(pool_qtext(loc_, id)).trimmed();
    field_->setAccessibleName(words.join(QStringLiteral(", ")));
}

void register_name(t5::lang::localization &loc, QWidget *field, std::initializer_list<int32_t> ids)
{
    // The updater runs at once, so the field has its name before any language change.
    loc.updaters().add(std::make_unique<tname_updator>(loc, field, ids))->update();
}

void register_caption(t5::lang::localization &loc, QObject *control, int32_t caption_id, int32_t hint_id)
{
    // An id of 0 means no text, so no updater is made. Unlike register_name, neither updater is
    // run here.
    if (caption_id)
        loc.updaters().add(std::make_unique<tcaption_updator>(loc, control, caption_id));
    if (hint_id)
        loc.updaters().add(std::make_unique<thint_updator>(loc, control, hint_id));
}

}  // namespace t5::widgets
