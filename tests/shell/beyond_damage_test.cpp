// An archive file whose last archive has a damaged record in the middle:
// the chooser line says how many older records lie beyond it, in both
// languages, and File > Records beyond a damaged record shows them in the
// table and text views as they were before the damage, and back.
#include <QPlainTextEdit>
#include <QTableView>

#include "shell_fixture.h"
#include "support/damaged_record.h"

namespace shelltest {
namespace {

using t5::shell::Tmainform;

// The rows the table view shows, each as its cells joined by "|".
QStringList table_rows(const main_controls &ui)
{
    const QAbstractItemModel *m = ui.table_view->StringGrid1->model();
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->data(m->index(r, c)).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

class BeyondDamageWindow : public ShellTest {};

TEST_F(BeyondDamageWindow, ChooserLineCountsThemAndTheViewMenuShowsThem)
{
    constexpr int kept = 200;  // valid records of archive 3 after the damage
    const std::string whole = dir_.file("whole.st5"), damaged = dir_.file("damaged.st5");
    { testsupport::sim_process dump({"--seed", "5", "--dump", whole}); }
    std::filesystem::copy_file(whole, damaged);
    ASSERT_TRUE(testsupport::damage_record(damaged, 3, kept));

    ASSERT_TRUE(start());
    Tmainform &w = window();
    const main_controls ui(w);
    auto *beyond_label = control<QLabel>(w, QStringLiteral("beyond_label"));
    auto *beyond_item = control<QAction>(w, QStringLiteral("beyond_item"));
    EXPECT_FALSE(beyond_item->isEnabled());
    EXPECT_FALSE(beyond_label->isVisibleTo(&w));

    // the whole archive 3 (the last, shown first): its rows before the damage
    ASSERT_TRUE(w.open_by_name(QString::fromStdString(whole)));
    ASSERT_EQ(w.model().shown_archive(), 3);
    const QStringList all = table_rows(ui);
    const QStringList all_text = ui.text_view->RichEd->toPlainText().split(QLatin1Char('\n'));
    const qsizetype beyond = all.size() - kept - 1;
    ASSERT_GT(beyond, 10);
    EXPECT_FALSE(beyond_label->isVisibleTo(&w));
    EXPECT_FALSE(beyond_item->isEnabled());

    ASSERT_TRUE(w.open_by_name(QString::fromStdString(damaged)));
    ASSERT_EQ(w.model().shown_archive(), 3);
    EXPECT_EQ(table_rows(ui), all.mid(all.size() - kept));
    EXPECT_TRUE(beyond_item->isEnabled());
    EXPECT_FALSE(beyond_item->isChecked());

    // the chooser line and the menu in both languages
    const struct {
        uint8_t language;
        QString (*text)(int32_t);
    } languages[] = {{0, &ru}, {1, &en}, {0, &ru}};
    for (const auto &l : languages) {
        w.set_language(l.language);
        SCOPED_TRACE(l.language);
        EXPECT_TRUE(beyond_label->isVisibleTo(&w));
        EXPECT_EQ(beyond_label->text(), l.text(1450) + QString::number(beyond));
        EXPECT_EQ(beyond_item->text(), l.text(1453));
    }

    // shown: the records older than the damaged one, as the whole file had them
    beyond_item->trigger();
    EXPECT_TRUE(w.showing_beyond_damage());
    EXPECT_TRUE(beyond_item->isChecked());
    EXPECT_EQ(ui.pagecontrol1->currentWidget(), ui.table_sheet);
    EXPECT_EQ(table_rows(ui), all.mid(0, beyond));
    EXPECT_EQ(beyond_label->text(), ru(1451) + QString::number(beyond));
    // the text view: one line per record, the oldest ones as the whole
    // archive's text has them
    const QStringList text = ui.text_view->RichEd->toPlainText().split(QLatin1Char('\n'));
    const qsizetype head = w.model().header_line_count();
    ASSERT_EQ(text.size(), all_text.size() - kept - 1);
    EXPECT_EQ(text.mid(head - 1, 3), all_text.mid(head - 1, 3));

    // archive 1 has no damage: nothing beyond it, and the line says so
    ui.arcsel_combo->setCurrentIndex(0);
    w.arcsel_comboChange();
    ASSERT_EQ(w.model().shown_archive(), 1);
    EXPECT_EQ(w.model().record_count(), 0);
    EXPECT_EQ(beyond_label->text(), ru(1451) + QStringLiteral("0"));

    // and back to the valid records
    ui.arcsel_combo->setCurrentIndex(ui.arcsel_combo->count() - 1);
    w.arcsel_comboChange();
    beyond_item->trigger();
    EXPECT_FALSE(w.showing_beyond_damage());
    EXPECT_FALSE(beyond_item->isChecked());
    EXPECT_EQ(table_rows(ui), all.mid(all.size() - kept));
    EXPECT_EQ(beyond_label->text(), ru(1450) + QString::number(beyond));

    // a new file without damage: the item goes off and the line away
    beyond_item->trigger();
    ASSERT_TRUE(w.showing_beyond_damage());
    ASSERT_TRUE(w.open_by_name(QString::fromStdString(whole)));
    EXPECT_FALSE(w.showing_beyond_damage());
    EXPECT_FALSE(beyond_item->isChecked());
    EXPECT_FALSE(beyond_item->isEnabled());
    EXPECT_FALSE(beyond_label->isVisibleTo(&w));
    EXPECT_EQ(table_rows(ui), all);
}

}  // namespace
}  // namespace shelltest
