// The settings tab and the erase window through the real window: the
// controls as the operator moves them, a write against tovra-sim compared
// with what the simulated meter took and showed at the next download, a
// stopped erase and an erase that fails after its window appeared.
#include <ctime>

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "nastr.h"
#include "shell_fixture.h"
#include "stform.h"

namespace shelltest {
namespace {

// Finds a child by object name and records a non-fatal failure naming it when absent. Callers
// assert on the pointers themselves before using them.
template <typename W>
W *child(QObject &parent, const char *name)
{
    W *w = parent.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Builds the clock line the simulator logs, from local time, so it can be matched against a
// timestamp taken in the test.
QString clock_line(std::time_t t)
{
    std::tm tm {};
    localtime_r(&t, &tm);
    char buf[64];
    // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900 before the year is taken
    // mod 4.
    std::snprintf(buf, sizeof buf, "descr-clock %02d:%02d:%02d %02d.%02d year-mod-4 %d", tm.tm_hour, tm.tm_min,
                  tm.tm_sec, tm.tm_mday, tm.tm_mon + 1, (tm.tm_year + 1900) % 4);
    return QString::fromLatin1(buf);
}

// One flag per list item: true only for Qt::Checked, so a partially checked item counts as
// unchecked.
std::vector<bool> checks(QListWidget *list)
{
    std::vector<bool> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i)->checkState() == Qt::Checked);
    return out;
}

// Presses STOP of the erase window as soon as it shows, from inside the
// write's wait.
class stop_presser : public QObject {
public:
    explicit stop_presser(QWidget &stirform) : form_(stirform)
    {
        // Polls every 10 ms. It clicks only while the form is visible and the button carries the
        // ru(450) caption, then stops the timer, so it clicks at most once. The timer fires only
        // while an event loop runs, which here is the write's wait.
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto *button = form_.findChild<QPushButton *>(QStringLiteral("stopok_button"));
            if (form_.isVisible() && button && button->text() == ru(450)) {
                button->click();
                timer_.stop();
                pressed = true;
            }
        });
        timer_.start(10);
    }
    bool pressed = false;

private:
    // Held by reference: the form must outlive the presser.
    QWidget &form_;
    QTimer timer_;
};

TEST_F(ShellTest, SettingsTabControlsChangeOnlyAsTheOperatorMovesThem)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    auto *h1 = child<QSpinBox>(w, "arc1h_ed");
    auto *h2 = child<QSpinBox>(w, "arc2h_ed");
    auto *s2 = child<QSpinBox>(w, "arc2s_ed");
    auto *dol1 = child<QScrollBar>(w, "arc1dol");
    auto *dol2 = child<QScrollBar>(w, "arc2dol");
    auto *dol3 = child<QScrollBar>(w, "arc3dol");
    ASSERT_TRUE(h1 && h2 && s2 && dol1 && dol2 && dol3);

    // The design-time values.
    EXPECT_EQ(h1->value(), 24);
    EXPECT_EQ(h2->value(), 1);
    EXPECT_EQ(child<QSpinBox>(w, "arc3m_ed")->value(), 1);
    EXPECT_EQ(dol1->value(), 46);
    EXPECT_EQ(dol2->value(), 446);
    EXPECT_EQ(dol3->value(), 0);
    // The six check marks of each archive's data list, as designed.
    EXPECT_EQ(checks(child<QListWidget>(w, "arc1_datsel")), (std::vector<bool> {false, false, true, true, true, false}));
    EXPECT_EQ(checks(child<QListWidget>(w, "arc3_datsel")), (std::vector<bool> {true, true, false, true, true, false}));
    EXPECT_EQ(child<QLabel>(w, "arc1za_label")->text(), QStringLiteral("Архив за 184 суток "));
    EXPECT_EQ(child<QLabel>(w, "arc3za_label")->text(), ru(700));
    EXPECT_EQ(child<QLabel>(w, "arc2_dcap")->text(), QStringLiteral("Доля второго архива: 90.65 %"));

    // Typed characters are swallowed; the arrows count.
    h1->setFocus();
    // The digit is not taken even with focus on the box; only the arrow key below changes the
    // value.
    QTest::keyClicks(h1, QStringLiteral("7"));
    EXPECT_EQ(h1->value(), 24);
    QTest::keyClick(h1, Qt::Key_Down);
    EXPECT_EQ(h1->value(), 23);
    // 184 intervals of 23 h is 4232 h, which is 176 days and 8 hours.
    EXPECT_EQ(child<QLabel>(w, "arc1za_label")->text(), QStringLiteral("Архив за 176 суток 8 часов "));  // 184 x 23 h

    // Hours, minutes and seconds all 0 turn the seconds to 1.
    h2->setValue(0);
    EXPECT_EQ(s2->value(), 1);

    // Archive 1 up by 50: archive 2 gives them.
    dol1->setValue(96);
    EXPECT_EQ(dol2->value(), 396);
    EXPECT_EQ(child<QLabel>(w, "arc1_dcap")->text(), QStringLiteral("Доля первого архива: 19.51 %"));

    // A language change relabels everything and keeps the check marks.
    w.set_language(1);
    auto *list1 = child<QListWidget>(w, "arc1_datsel");
    EXPECT_EQ(list1->item(0)->text(), en(850));
    EXPECT_EQ(list1->item(5)->text(), en(858));
    // Relabelling keeps each item's check state.
    EXPECT_EQ(checks(list1), (std::vector<bool> {false, false, true, true, true, false}));
    EXPECT_EQ(child<QLabel>(w, "arc1_dcap")->text(), QStringLiteral("Part of first archive: 19.51 %"));
    // 96 units of 16-byte records, 384 records of 23 hours = 368 days
    EXPECT_EQ(child<QLabel>(w, "arc1za_label")->text(), QStringLiteral("Archive for 368 days "));
    EXPECT_EQ(child<QLabel>(w, "nastr_a1_label")->text(), en(800));
    EXPECT_EQ(child<QPushButton>(w, "wdescrs_button")->text(), en(807));
    EXPECT_EQ(child<QPushButton>(w, "wdescrs_button")->toolTip(), en(808));
}

TEST_F(ShellTest, WrittenConfigurationIsWhatTheMeterHoldsAtTheNextDownload)
{
    start_sim({"--seed", "3", "--erase-ms", "400"});
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    auto *dol1 = child<QScrollBar>(w, "arc1dol");
    auto *dol3 = child<QScrollBar>(w, "arc3dol");
    auto *s3 = child<QSpinBox>(w, "arc3s_ed");
    auto *list3 = child<QListWidget>(w, "arc3_datsel");
    auto *write = child<QPushButton>(w, "wdescrs_button");
    auto *stirform = child<QWidget>(w, "stirform");
    ASSERT_TRUE(dol1 && dol3 && s3 && list3 && write && stirform);

    // From the defaults (46, 446, 0 units): archive 1 takes 50 from archive
    // 2, archive 3 then 20 from archive 1; archive 3 every 61 seconds
    // without the steam flow.
    dol1->setValue(96);
    dol3->setValue(20);
    // The Up arrow gives archive 3 a 61 s period. Its 20 units hold 80 records, and 80 × 61 s is
    // 4880 s, shown as 1 hour 21 minutes.
    QTest::keyClick(s3, Qt::Key_Up);
    list3->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(child<QLabel>(w, "arc3za_label")->text(), QStringLiteral("Архив за 1 часов 21 минут "));  // 80 x 61 s

    dialogs_.answers = {dialog_service::yes};
    const std::time_t before = std::time(nullptr);
    write->click();
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(dialogs_.messages.size(), 1u) << dialogs_.messages.back().text.toStdString();
    QString question = ru(304);
    // The question is compared with its CRLF line breaks turned into LF.
    question.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(dialogs_.messages[0].text, question);
    EXPECT_EQ(dialogs_.messages[0].caption, ru(305));
    EXPECT_EQ(dialogs_.messages[0].buttons, dialog_service::yes | dialog_service::no);
    EXPECT_TRUE(write->isEnabled());
    EXPECT_EQ(child<QLabel>(*stirform, "infolabel")->text(), ru(452));
    EXPECT_EQ(child<QProgressBar>(*stirform, "stirprogr")->value(), 100);

    const QString log = QString::fromStdString(sim_->log());
    // Counts are four records per unit: 76 × 4 = 304, 396 × 4 = 1584, 20 × 4 = 80. Each archive
    // starts where the last ended: 256 + 304 × 16 = 5120, and 5120 + 1584 × 16 = 30464.
    for (const char *line : {"descr-arc 1 period 86400 reclen 16 count 304 datsel 90 05 00 start 256 check ok\n",
                             "descr-arc 2 period 3600 reclen 16 count 1584 datsel 90 05 00 start 5120 check ok\n",
                             "descr-arc 3 period 61 reclen 16 count 80 datsel 84 05 00 start 30464 check ok\n"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line << log.toStdString();
    bool clock_seen = false;
    for (std::time_t t = before; t <= after && !clock_seen; ++t)
        clock_seen = log.contains(clock_line(t));
    EXPECT_TRUE(clock_seen) << log.toStdString();

    // The erase window closes with OK.
    child<QPushButton>(*stirform, "stopok_button")->click();
    EXPECT_FALSE(stirform->isVisible());

    // The next download fills the tab with what the meter holds, whatever
    // was moved since.
    dol1->setValue(200);
    // Runs the download to completion before returning; loaded reports success.
    w.askbuttonClick();
    ASSERT_TRUE(w.loaded);
    EXPECT_EQ(dol1->value(), 76);
    EXPECT_EQ(child<QScrollBar>(w, "arc2dol")->value(), 396);
    EXPECT_EQ(dol3->value(), 20);
    EXPECT_EQ(child<QSpinBox>(w, "arc3m_ed")->value(), 1);
    EXPECT_EQ(s3->value(), 1);
    // Item 1 stays unchecked, as set before the write.
    EXPECT_EQ(checks(list3), (std::vector<bool> {true, false, false, true, true, false}));
    EXPECT_EQ(child<QLabel>(w, "arc3za_label")->text(), QStringLiteral("Архив за 1 часов 21 минут "));
}

TEST_F(ShellTest, StoppedEraseWritesNothingAndEnablesTheButtonAgain)
{
    // A 6 s erase leaves time to press STOP while the write waits.
    start_sim({"--erase-ms", "6000"});
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    auto *write = child<QPushButton>(w, "wdescrs_button");
    auto *stirform = child<QWidget>(w, "stirform");
    ASSERT_TRUE(write && stirform);
    // Created before the click so its timer is already running inside the write's wait.
    stop_presser stop(*stirform);
    dialogs_.answers = {dialog_service::yes};
    write->click();
    EXPECT_TRUE(stop.pressed);
    // Only the write's question was shown; the stop raised no error message.
    EXPECT_EQ(dialogs_.messages.size(), 1u) << "a stop is no error";
    EXPECT_TRUE(write->isEnabled());
    EXPECT_EQ(child<QLabel>(*stirform, "infolabel")->text(), ru(453));
    auto *ok = child<QPushButton>(*stirform, "stopok_button");
    EXPECT_EQ(ok->text(), ru(1411));
    EXPECT_EQ(ok->toolTip(), ru(454));
    ok->click();
    EXPECT_FALSE(stirform->isVisible());
    // Give a late write every chance to show up.
    QTest::qWait(300);
    // No descriptor line reached the simulated meter.
    EXPECT_FALSE(QString::fromStdString(sim_->log()).contains(QStringLiteral("descr"))) << sim_->log();
    // The library reports its exchange as finished after the stop.
    EXPECT_TRUE(t5_comwork_finished());
}

TEST_F(ShellTest, EraseThatFailsAfterItsWindowAppearedCanBeClosed)
{
    start_sim({"--erase-ms", "1600", "--fault", "erase-stall:2"});
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    auto *write = child<QPushButton>(w, "wdescrs_button");
    auto *stirform = child<QWidget>(w, "stirform");
    ASSERT_TRUE(write && stirform);
    bool seen = false;
    QTimer watch;
    // Samples every 10 ms during the write, because the window may show only while the meter
    // erases.
    QObject::connect(&watch, &QTimer::timeout, [&] { seen = seen || stirform->isVisible(); });
    watch.start(10);
    dialogs_.answers = {dialog_service::yes};
    write->click();
    EXPECT_TRUE(seen) << "the window appeared while the meter erased";
    // The write's question, then one error captioned ERROR.
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[1].text, ru(308));
    EXPECT_EQ(dialogs_.messages[1].caption, QStringLiteral("ERROR"));
    EXPECT_TRUE(write->isEnabled());
    ASSERT_TRUE(stirform->isVisible());
    // close() returns true only when the close was accepted.
    EXPECT_TRUE(stirform->close()) << "the close box works";
    EXPECT_FALSE(stirform->isVisible());
    EXPECT_FALSE(QString::fromStdString(sim_->log()).contains(QStringLiteral("descr")));
}

TEST_F(ShellTest, ClosingDuringAnEraseAsksThenStopsItAndCloses)
{
    start_sim({"--pace", "--erase-ms", "6000"});
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    auto *write = child<QPushButton>(w, "wdescrs_button");
    auto *stirform = child<QWidget>(w, "stirform");
    ASSERT_TRUE(write && stirform);
    // Yes to the write's question, then No and Yes to closing.
    dialogs_.answers = {dialog_service::yes, dialog_service::no, dialog_service::yes};
    int closes = 0;
    bool open_after_no = false;
    QTimer watcher;
    // Every 50 ms, while the erase window shows STOP and fewer than two closes were tried, it
    // closes the main window. After the first close, answered No, it records whether the window,
    // the erase window and the exchange are all still there.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *button = stirform->findChild<QPushButton *>(QStringLiteral("stopok_button"));
        if (closes >= 2 || !stirform->isVisible() || !button || button->text() != ru(450))
            return;
        w.close();
        if (++closes == 1)
            open_after_no = w.isVisible() && stirform->isVisible() && !t5_comwork_finished();
    });
    watcher.start(50);
    QElapsedTimer took;
    took.start();
    write->click();  // returns when the write has ended
    watcher.stop();
    EXPECT_TRUE(wait_until([&] { return !w.isVisible(); }, 5000)) << "Yes closes the window";
    // Stays under the 6 s erase, so the second close stopped the erase rather than waited for it.
    EXPECT_LT(took.elapsed(), 5000) << "the erase was stopped, not waited out";
    EXPECT_TRUE(open_after_no) << "No keeps the window and the erase";
    EXPECT_EQ(closes, 2);
    ASSERT_EQ(dialogs_.messages.size(), 3u) << "the write's question and one per close";
    EXPECT_EQ(dialogs_.messages[1].text, ru(1401));
    EXPECT_EQ(dialogs_.messages[2].text, ru(1401));
    EXPECT_TRUE(t5_comwork_finished());
    EXPECT_FALSE(QString::fromStdString(sim_->log()).contains(QStringLiteral("descr"))) << "nothing written";
}

TEST_F(ShellTest, AtItsLeastSizeTheSettingsTabShowsWholeCaptionsInBothLanguages)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    ui.pagecontrol1->setCurrentWidget(ui.nastr_sheet);
    // English, then Russian, then English again, so switching back is checked as well.
    for (QAction *language : {ui.englang_item, ui.ruslang_item, ui.englang_item}) {
        language->trigger();
        QTest::qWait(20);  // the layouts take the new captions
        // Resized after the captions change, so the least size reflects the current language.
        w.resize(w.minimumSize());
        QTest::qWait(20);
        for (QLabel *l : ui.nastr_sheet->findChildren<QLabel *>()) {
            if (!l->isVisible() || l->text().isEmpty())
                continue;
            // A label narrower than its size hint would cut off its caption.
            EXPECT_GE(l->width(), l->sizeHint().width())
                << language->objectName().toStdString() << ": " << l->text().toStdString();
        }
    }
}

}  // namespace
}  // namespace shelltest
