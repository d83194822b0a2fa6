// The run-time language switch, the small dialogs, the splash and the help
// window.
#include <QAbstractButton>
#include <QCheckBox>
#include <QToolButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "aboutun.h"
#include "help_window.h"
#include "lang_updaters.h"
#include "pwait_form.h"
#include "selxls.h"
#include "shell_fixture.h"
#include "zast_un.h"

namespace shelltest {
namespace {

// Only the basic Cyrillic block, U+0400 to U+04FF, counts; a character just outside it, such as
// U+0500, does not make the text Cyrillic.
bool has_cyrillic(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

// Every text a window shows: captions, hints, tab titles, items and edits.
QStringList texts_of(QWidget *root)
{
    QStringList out;
    // findChildren returns descendants only, so the root is put first to have its own title and
    // hint checked too.
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : all) {
        // Each text is prefixed with its object name, so a failing expectation shows which control
        // holds it and other tests can look for an exact "name: text".
        const QString who = w->objectName() + QStringLiteral(": ");
        // Only top-level windows give their window title; a child widget's windowTitle is never
        // shown and is left out.
        if (w->isWindow())
            out << who + w->windowTitle();
        // The hint is added even when empty; then the entry is just "name: ", which holds no
        // Cyrillic.
        out << who + w->toolTip();
        if (auto *l = qobject_cast<QLabel *>(w))
            out << who + l->text();
        // QAbstractButton covers push, radio, check and tool buttons alike.
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            out << who + b->text();
        if (auto *g = qobject_cast<QGroupBox *>(w))
            out << who + g->title();
        if (auto *e = qobject_cast<QLineEdit *>(w))
            out << who + e->text();
        if (auto *t = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < t->count(); ++i)
                out << who + t->tabText(i);
        if (auto *c = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < c->count(); ++i)
                out << who + c->itemText(i);
        if (auto *l = qobject_cast<QListWidget *>(w))
            for (int i = 0; i < l->count(); ++i)
                out << who + l->item(i)->text();
    }
    // Actions are not widgets, so menu items are gathered separately by their own text.
    for (QAction *a : root->findChildren<QAction *>())
        out << a->objectName() + QStringLiteral(": ") + a->text();
    return out;
}

TEST_F(ShellTest, EnglishLeavesNoRussianTextAnywhere)
{
    // The simulated meter must run so the ask button can load archive names, parameters and
    // months.
    start_sim();
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    w.askbuttonClick();  // archive names, parameters and months are texts too
    ASSERT_TRUE(w.loaded);
    // These choices differ from the defaults, so the checks after the switch can tell whether they
    // survived.
    ui.radio_connecttype[1]->click();
    ui.startdiap_month_combo->setCurrentIndex(4);
    ui.arc_selogr_items[0]->setChecked(true);

    ui.englang_item->trigger();
    // One poll is run by hand so that the state text is rewritten in the new language without
    // waiting for the timer.
    w.Timer1Timer();
    // The about box, the Excel choice and the please-wait window are checked while hidden; they
    // must be relabelled without being shown.
    QList<QWidget *> windows = {&w, &app_->about_box(), &app_->selxls_frm(), &app_->pleasewait_form()};
    for (QWidget *win : windows)
        for (const QString &t : texts_of(win))
            EXPECT_FALSE(has_cyrillic(t)) << t.toStdString();

    // Choices survive the switch.
    EXPECT_TRUE(ui.radio_connecttype[1]->isChecked());
    EXPECT_EQ(ui.startdiap_month_combo->currentIndex(), 4);
    EXPECT_EQ(ui.startdiap_month_combo->currentText(), en(204));
    EXPECT_EQ(ui.enddiap_month_combo->itemText(11), en(211));
    EXPECT_EQ(ui.state_obmen_edit->text(), en(360));
    // State 10 is what the download leaves; its text is 350 + 10 = 360, which is why the edit
    // holds en(360).
    EXPECT_EQ(t5_svaz_state(), 10);
    EXPECT_EQ(ui.sreda_edit->text(), en(628)) << "the simulated meter measures steam";

    // And back: a table of controls with their Russian captions and hints.
    ui.ruslang_item->trigger();
    w.Timer1Timer();
    // A zero caption or hint id means that text of the control is not checked.
    struct caption_case {
        QWidget *control;
        int32_t caption;
        int32_t hint;
    };
    const caption_case cases[] = {
        {ui.dataarc_label, 115, 0},  {ui.port_label, 116, 0},        {ui.sost_label, 119, 0},
        {ui.askbutton, 122, 123},    {ui.break_button, 124, 125},    {ui.speedopen, 0, 112},
        {ui.speedexit, 0, 114},      {ui.par_totv_label, 605, 0},    {ui.GroupBox_connecttype, 154, 0},
        {ui.createdir_button, 158, 159}, {ui.arc_timed_sel_gr, 139, 0}, {ui.err_realtime_checkb, 150, 0},
    };
    for (const caption_case &c : cases) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        if (c.caption) {
            // Going through texts_of lets one check cover labels, buttons and group boxes,
            // whatever the control's type.
            const QStringList t = texts_of(c.control);
            EXPECT_TRUE(t.contains(c.control->objectName() + QStringLiteral(": ") + ru(c.caption)));
        }
        if (c.hint) {
            EXPECT_EQ(c.control->toolTip(), ru(c.hint));
        }
    }
    EXPECT_EQ(ui.pagecontrol1->tabText(ui.pagecontrol1->indexOf(ui.nastr_sheet)), ru(131));
    EXPECT_EQ(ui.state_obmen_edit->text(), ru(360));
    EXPECT_EQ(ui.startdiap_month_combo->currentText(), ru(204));
    EXPECT_EQ(ui.radio_connecttype[2]->text(), ru(160));
    EXPECT_EQ(ui.arc_selogr_items[2]->text(), ru(138));
    EXPECT_EQ(ui.open_item->text(), ru(106));
    EXPECT_EQ(ui.ruslang_item->text(), QStringLiteral("&Russian")) << "the Language menu never changes";
    // The Excel choice dialog has not been shown in this test, yet it must carry the Russian text
    // again.
    EXPECT_EQ(app_->selxls_frm().xls_selected->text(), ru(1053));
    EXPECT_TRUE(dialogs_.messages.empty());
}

// The captions and hints of the connection panels, the scan dialog and the
// storage windows follow every switch, also in windows not shown yet; the
// clearing window takes its texts when it is shown.
TEST_F(ShellTest, ConnectionPanelsScanAndStorageWindowsFollowTheLanguage)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    // The scan and reading dialogs are found by object name among the main window's children, so
    // they exist before they are ever shown.
    const QObject &scan = *control<QDialog>(w, QStringLiteral("scanprib_form"));
    const QObject &reading = *control<QDialog>(w, QStringLiteral("syomread_form"));
    struct caption_case {
        const QObject &root;
        const char *name;  // empty: the window itself
        int32_t caption;
        int32_t hint;
    };
    const caption_case cases[] = {
        {w, "GroupBox_connecttype", 154, 0}, {w, "radio_connecttype_0", 155, 0}, {w, "radio_connecttype_1", 151, 0},
        {w, "radio_connecttype_2", 160, 0},  {w, "scannet_button", 152, 0},      {w, "label_prpath", 153, 0},
        {w, "createdir_button", 158, 159},   {w, "read_syom_button", 1200, 1201}, {w, "clear_syom_button", 1202, 1203},
        {scan, "", 1100, 0},                 {scan, "Label1", 1101, 0},           {scan, "stop_button", 1102, 0},
        {scan, "Label2", 1103, 0},           {scan, "Label3", 1104, 0},           {scan, "newl", 1105, 1109},
        {scan, "oldl", 1106, 1110},          {scan, "obyed", 1107, 1111},         {reading, "", 1204, 0},
    };
    // The window title is tried first, so a dialog root gives its title; a control of none of
    // these types gives a placeholder that matches no expected text.
    auto caption_of = [](const QWidget *c) {
        if (c->isWindow())
            return c->windowTitle();
        if (auto *l = qobject_cast<const QLabel *>(c))
            return l->text();
        if (auto *b = qobject_cast<const QAbstractButton *>(c))
            return b->text();
        if (auto *g = qobject_cast<const QGroupBox *>(c))
            return g->title();
        return QStringLiteral("(no caption)");
    };
    // English first and then Russian, so the second pass checks the way back and not only the
    // start-up language.
    for (uint8_t lang : {1, 0}) {
        SCOPED_TRACE(int(lang));
        (lang ? ui.englang_item : ui.ruslang_item)->trigger();
        auto text = [lang](int32_t id) { return lang ? en(id) : ru(id); };
        for (const caption_case &c : cases) {
            // An empty name means the root object itself, cast to a widget.
            const QWidget *ctl = *c.name ? control<QWidget>(c.root, QString::fromLatin1(c.name))
                                          : qobject_cast<const QWidget *>(&c.root);
            SCOPED_TRACE(ctl->objectName().toStdString());
            EXPECT_EQ(caption_of(ctl), text(c.caption));
            // A hint id of zero requires an empty tooltip, so a stray hint left over from the
            // other language fails.
            EXPECT_EQ(ctl->toolTip(), c.hint ? text(c.hint) : QString());
        }

        // The clearing window: its texts and caption of this language;
        // closed with No, nothing is cleared.
        QStringList shown;
        // The clearing window is answered with 0, as if closed with No; its title and three texts
        // are read while it is open, so they must be set by the time it is shown.
        dialogs_.on_exec = [&](QDialog &d) {
            shown << d.windowTitle() << control<QLabel>(d, QStringLiteral("Label1"))->text()
                  << control<QPushButton>(d, QStringLiteral("yes_but"))->text()
                  << control<QPushButton>(d, QStringLiteral("no_but"))->text();
            return 0;
        };
        control<QPushButton>(w, QStringLiteral("clear_syom_button"))->click();
        // No message may follow, since nothing was cleared.
        EXPECT_EQ(shown, (QStringList {text(t5::lang::box_caption_warning), text(1213), text(1214), text(1215)}));
    }
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(ShellTest, FileDialogsFollowTheLanguage)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    for (uint8_t lang : {1, 0}) {
        SCOPED_TRACE(int(lang));
        (lang ? ui.englang_item : ui.ruslang_item)->trigger();
        auto text = [lang](int32_t id) { return lang ? en(id) : ru(id); };
        // Filters use "description (pattern)|pattern" pairs joined by "|".
        EXPECT_EQ(w.Openarc_dlg.filter, text(102) + QStringLiteral(" (*.st5)|*.st5"));
        EXPECT_EQ(w.Openarc_dlg.title, text(103));
        EXPECT_EQ(w.savearc_dlg.filter,
                  text(102) + QStringLiteral(" (*.st5)|*.st5|") + text(148) + QStringLiteral(" (*.xls)|*.xls"));
        EXPECT_EQ(w.savearc_dlg.title, text(104));
        EXPECT_EQ(w.savtxt_dialog.filter, text(121));
        EXPECT_EQ(w.windowTitle(), text(100));
        EXPECT_EQ(w.application_title, text(101));
    }
    // qt_filter keeps each description with its parenthesised pattern, drops the bare pattern
    // halves and joins the pairs with ";;".
    EXPECT_EQ(t5::shell::qt_filter(w.savearc_dlg.filter),
              ru(102) + QStringLiteral(" (*.st5);;") + ru(148) + QStringLiteral(" (*.xls)"));
    // After the loop Russian is current, so the text filter is the Russian one.
    EXPECT_EQ(t5::shell::qt_filter(w.savtxt_dialog.filter), QStringLiteral("Текстовый файл (*.txt);;*.* (*.*)"));
}

TEST_F(ShellTest, StateTextFollowsTheLanguageAtTheNextPoll)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    // Only the low seven bits pick the state text, 350 + state.
    const int state = t5_svaz_state() & 0x7F;
    // Higher states would give ids past the state texts this test compares.
    ASSERT_LT(state, 14);
    w.Timer1Timer();
    EXPECT_EQ(ui.state_obmen_edit->text(), ru(350 + state));
    ui.englang_item->trigger();
    // The edit changes only at the next poll, not at the switch, so the test waits for it for up
    // to 2000 ms.
    ASSERT_TRUE(wait_until([&] { return ui.state_obmen_edit->text() == en(350 + state); }, 2000));
    // Each stored state text is the pool text cut to at most 40 characters; a shorter text is kept
    // whole.
    for (size_t k = 0; k < w.state_texts.size(); ++k) {
        EXPECT_EQ(w.state_texts[k], en(350 + int32_t(k)).left(40));
        EXPECT_LE(w.state_texts[k].size(), 40);
    }
}

TEST_F(ShellTest, AboutBoxShowsTheVersionInBothLanguages)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    t5::shell::TAboutBox &about = app_->about_box();
    for (QAction *lang : {ui.englang_item, ui.ruslang_item}) {
        lang->trigger();
        // Cleared on each round so the assert sees only the dialog this round ran.
        dialogs_.executed.clear();
        ui.about_item->trigger();
        ASSERT_EQ(dialogs_.executed, std::vector<QString> {QStringLiteral("AboutBox")});
        // The version string is the same in both languages.
        EXPECT_EQ(about.Version->text(), QStringLiteral("Version 1.1"));
    }
    EXPECT_EQ(about.Label1->text(), ru(250));
    // The title is text 110 with its access-key mark removed.
    EXPECT_EQ(about.windowTitle(), t5::shell::without_access_key(ru(110))) << "a title bar shows no access key";
}

TEST_F(ShellTest, ExcelChoiceDialog)
{
    ASSERT_TRUE(start());
    t5::shell::Tselxls_frm &d = app_->selxls_frm();
    // result is 1 for OK and -1 for every other way out.
    struct choice_case {
        const char *name;
        std::function<void()> act;
        int result;
    };
    const choice_case cases[] = {
        {"ok", [&] { d.ok_button->click(); }, 1},
        {"cancel", [&] { d.cancel_button->click(); }, -1},
        {"close_box", [&] { d.close(); }, -1},
        {"escape", [&] { QTest::keyClick(&d, Qt::Key_Escape); }, -1},
    };
    for (const choice_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before each case, so a 1 left from an earlier OK cannot pass as a new result.
        d.result_code = -1;
        // A zero-delay shot runs the action inside exec's event loop, once the dialog is open; run
        // before exec, it would act on a hidden dialog.
        QTimer::singleShot(0, &d, c.act);
        d.exec();
        EXPECT_EQ(d.result_code, c.result);
        EXPECT_FALSE(d.isVisible());
    }
    // The chosen item stays between uses.
    EXPECT_EQ(d.chosen_item(), 0);
    d.xls_selected->setChecked(true);
    QTimer::singleShot(0, &d, [&] { d.ok_button->click(); });
    d.exec();
    EXPECT_EQ(d.chosen_item(), 1);
    // Relabelled while hidden.
    controls().englang_item->trigger();
    EXPECT_EQ(d.windowTitle(), en(1050));
    EXPECT_EQ(d.rgroup_xls->title(), en(1051));
    EXPECT_EQ(d.xls_all->text(), en(1052));
    EXPECT_EQ(d.cancel_button->text(), en(149));
}

TEST_F(ShellTest, HelpOpensInTheCurrentLanguage)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    ui.sod_item->trigger();
    // The help window is a child of the main window, found by its type.
    auto *help = w.findChild<t5::shell::help_window *>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    // Each language has its own help file; the Russian one is open at first.
    EXPECT_EQ(help->file(), QStringLiteral("t5as3r"));
    EXPECT_TRUE(help->browser->toPlainText().contains(QStringLiteral("Загрузка архива")));
    ui.englang_item->trigger();
    EXPECT_EQ(help->file(), QStringLiteral("t5as3e")) << "an open help window follows the language";
    for (const char *topic : {"Connecting a meter", "Downloading the archive", "Opening and saving archives",
                              "Reading the views"})
        EXPECT_TRUE(help->browser->toPlainText().contains(QString::fromLatin1(topic))) << topic;
}

TEST(Splash, ClosesOnItsTickOrOneTickAfterAKeyOrClick)
{
    struct splash_case {
        const char *name;
        std::function<void(t5::shell::Tzastavka_form &)> act;
        int ticks_to_close;
    };
    const splash_case cases[] = {
        {"untouched", [](t5::shell::Tzastavka_form &) {}, 31},
        {"key", [](t5::shell::Tzastavka_form &s) { QTest::keyClick(&s, Qt::Key_Space); }, 1},
        {"click", [](t5::shell::Tzastavka_form &s) { QTest::mouseClick(s.Image1, Qt::LeftButton); }, 1},
    };
    for (const splash_case &c : cases) {
        SCOPED_TRACE(c.name);
        // With 30 ticks, an untouched splash is still shown after tick 30 and closes on tick 31.
        t5::shell::Tzastavka_form s(nullptr, 30);
        s.show();
        s.Timer1->stop();  // the test steps the clock
        EXPECT_EQ(s.Image1->pixmap().size(), QSize(315, 257));
        EXPECT_EQ(s.Image1->pos(), QPoint(8, 8));
        // A key or click lets the splash close on the very next tick.
        c.act(s);
        // The loop stops after 40 ticks, so a splash that never closes leaves ticks at 40 and
        // fails the count.
        int ticks = 0;
        while (s.isVisible() && ticks < 40) {
            s.Timer1Timer();
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks_to_close);
        // Every way of closing, untouched included, ends as Accepted.
        EXPECT_EQ(s.result(), QDialog::Accepted);
    }
}

TEST(PleaseWait, ShowsProgressAndOnlyItsCallerClosesIt)
{
    t5::shell::Tpleasewait_form f;
    int64_t now = 1000;  // the clock the bar's steps are timed by, in milliseconds
    // The clock lambda reads now by reference, so each change to now moves the bar's time.
    t5::shell::pleasewait_progress p(f, [&now] { return now; });
    p.begin("Reading archive № 2", 99);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Reading archive № 2"));
    EXPECT_EQ(f.progr->maximum(), 99);
    // A step is shown once 40 ms have passed since the bar last showed one.
    struct step_case {
        int64_t at;
        int32_t position;
        int shown;
    };
    // Traced: begin at 1000; 1039 is 39 ms after it and shows nothing; 1040 shows 42; 1041 and
    // 1079 fall within 40 ms of 1040 and keep 42; 1080 shows 45.
    const step_case steps[] = {
        {1000, 10, 0},  // right after the start: not repainted one by one
        {1039, 20, 0},  {1040, 42, 42}, {1041, 43, 42}, {1079, 44, 42}, {1080, 45, 45},
    };
    for (const step_case &s : steps) {
        SCOPED_TRACE(s.at);
        now = s.at;
        p.step(s.position);
        EXPECT_EQ(f.progr->value(), s.shown);
    }
    // Neither close() nor Escape may hide the window.
    f.close();
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible()) << "the user cannot close it";
    // Only end() hides it.
    p.end();
    EXPECT_FALSE(f.isVisible());
}

}  // namespace
}  // namespace shelltest
