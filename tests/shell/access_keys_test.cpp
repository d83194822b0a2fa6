// Keyboard and screen-reader reach of the window: every menu, menu item,
// button and labelled field has an access key, unique where it is pressed,
// in both languages; every input field has an accessible name.
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "history_dialog.h"
#include "lang_updaters.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

// The key a caption marks with "&" (lower case), or a null character.
QChar access_key(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toLower();
        ++i;
    }
    return {};
}

bool belongs_to(const QWidget *w, const QWidget *window) { return w->window() == window; }

// The captions that carry access keys among the controls of window below
// root: buttons with a caption, and labels of a field that takes the focus.
// A label that marks a key without a field shows a bare "&": a failure.
QStringList keyed_captions(const QWidget *root, const QWidget *window, const QWidget *left_out = nullptr)
{
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!belongs_to(w, window) || (left_out && (w == left_out || left_out->isAncestorOf(w))))
            continue;
        const QString who = w->objectName() + QStringLiteral(": ");
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            if (!qobject_cast<QToolButton *>(w) && !b->text().isEmpty())
                out << who + b->text();
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->buddy() && l->buddy()->focusPolicy() != Qt::NoFocus)
                out << who + l->text();
            else
                EXPECT_TRUE(access_key(l->text()).isNull()) << "a bare & in " << who.toStdString() << l->text().toStdString();
        }
    }
    return out;
}

// Each caption has a key and no two share one.
void expect_keys_unique(const QString &where, const QStringList &captions)
{
    SCOPED_TRACE(where.toStdString());
    QHash<QChar, QString> taken;
    for (const QString &c : captions) {
        const QChar key = access_key(c);
        EXPECT_FALSE(key.isNull()) << "no access key: " << c.toStdString();
        if (key.isNull())
            continue;
        EXPECT_FALSE(taken.contains(key)) << c.toStdString() << " and " << taken.value(key).toStdString();
        taken.insert(key, c);
    }
}

QStringList menu_titles(QMenuBar *bar)
{
    QStringList out;
    for (QAction *a : bar->actions())
        out << a->objectName() + QStringLiteral(": ") + a->text();
    return out;
}

// The input fields of a window (the parts of composite fields and the
// scroll bars of views left out).
QList<QWidget *> input_fields(const QWidget *window)
{
    QList<QWidget *> out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!belongs_to(w, window))
            continue;
        QWidget *parent = w->parentWidget();
        const bool part = qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent) ||
                          (parent && qobject_cast<QAbstractScrollArea *>(parent->parentWidget()));
        if (part || qobject_cast<QHeaderView *>(w))
            continue;
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
            qobject_cast<QAbstractItemView *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
            qobject_cast<QTextEdit *>(w) || qobject_cast<QAbstractSlider *>(w))
            out << w;
    }
    return out;
}

TEST_F(ShellTest, AccessKeysPresentAndUniqueAndEveryFieldNamedInBothLanguages)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    // Recent files shown, so that their items are checked too.
    w.recent.add(QStringLiteral("/a/one.st5"));
    w.recent.add(QStringLiteral("/a/b&c.st5"));
    w.show_recent_items();
    // The history dialog is made when asked for; one with a meter.
    t5::history::meter_summary meter;
    meter.serial = 4711;
    meter.family = "statd2";
    meter.first_time = 1700000000;
    meter.last_time = 1700086400;
    t5::shell::history_dialog history(loc_, {meter}, &w);

    for (QAction *language : {ui.ruslang_item, ui.englang_item}) {
        language->trigger();
        SCOPED_TRACE(language->objectName().toStdString());
        QMenuBar *bar = w.menuBar();
        const QStringList titles = menu_titles(bar);
        expect_keys_unique(QStringLiteral("menu bar"), titles);
        for (QAction *title : bar->actions()) {
            QStringList items;
            for (QAction *a : title->menu()->actions())
                if (!a->isSeparator() && a->isVisible())
                    items << a->objectName() + QStringLiteral(": ") + a->text();
            EXPECT_GE(items.size(), 2);
            expect_keys_unique(title->objectName(), items);
        }
        // In the window, what is pressed on a tab: the menu bar, the
        // controls above the tabs and those of the tab.
        const QStringList above = keyed_captions(w.centralWidget(), &w, ui.pagecontrol1);
        for (int i = 0; i < ui.pagecontrol1->count(); ++i) {
            QWidget *page = ui.pagecontrol1->widget(i);
            expect_keys_unique(page->objectName(), titles + above + keyed_captions(page, &w));
        }
        // The dialogs of the window, each on its own.
        QList<QDialog *> dialogs = w.findChildren<QDialog *>();
        ASSERT_GE(dialogs.size(), 5);
        for (QDialog *d : dialogs)
            expect_keys_unique(d->objectName(), keyed_captions(d, d));

        for (QWidget *root : QList<QWidget *> {&w} + QList<QWidget *>(dialogs.begin(), dialogs.end())) {
            for (QWidget *field : input_fields(root)) {
                const QString name = field->accessibleName();
                EXPECT_FALSE(name.isEmpty()) << "no name: " << field->objectName().toStdString() << " of "
                                             << root->objectName().toStdString();
                EXPECT_FALSE(name.contains(QLatin1Char('&'))) << name.toStdString();
            }
        }
    }
    // The named fields follow the language.
    EXPECT_EQ(history.meter_combo->accessibleName(), t5::shell::without_access_key(ru(1303)));
    EXPECT_EQ(controls().port_combo->accessibleName(), t5::shell::without_access_key(en(116)));
    EXPECT_EQ(w.findChild<QSpinBox *>(QStringLiteral("arc2m_ed"))->accessibleName(),
              QStringLiteral("Second archive, Period of writing, minutes"));
}

}  // namespace
}  // namespace shelltest
