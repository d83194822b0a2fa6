// The meter history in the window: "Keep history" (on by default, kept per
// user) adds every opened archive file to the history, and File > History...
// shows a meter's records in the same table the file gives.
#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPushButton>

#include "files_support.h"
#include "history.h"
#include "history_dialog.h"

namespace shelltest {
namespace {

std::vector<std::string> table_cells(const t5::archive::archive_model &m)
{
    std::vector<std::string> out;
    const t5::archive::cell_grid &g = m.table();
    for (int32_t r = 0; r < g.rows(); ++r)
        for (int32_t c = 0; c < g.columns(); ++c)
            out.push_back(g.cell(r, c));
    return out;
}

TEST_F(FilesTest, KeptFilesComeBackThroughTheHistoryDialog)
{
    const std::string first = archive_file(1), second = archive_file(2), third = archive_file(3);
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    auto *keep = control<QAction>(w, "keep_history_item");
    auto *history = control<QAction>(w, "history_item");
    EXPECT_TRUE(keep->isCheckable());
    EXPECT_TRUE(keep->isChecked());
    EXPECT_EQ(history->text(), ru(1300));
    EXPECT_EQ(keep->text(), ru(1301));

    ASSERT_TRUE(w.open_by_name(qs(first)));
    const int shown = w.model().shown_archive();
    const std::vector<std::string> file_table = table_cells(w.model());
    const int32_t serial = w.model().serial_number();
    ASSERT_TRUE(w.open_by_name(qs(second)));
    EXPECT_TRUE(dialogs_.messages.empty() && files_.messages.empty());
    {
        auto h = t5::history::open_store(t5::history::default_location());
        ASSERT_EQ(h->meters().size(), 2u);
    }

    // File > History...: the first meter, its whole history.
    files_.on_exec = [&](QDialog &d) {
        auto *dialog = qobject_cast<t5::shell::history_dialog *>(&d);
        if (!dialog)
            return 0;
        const int at = dialog->meter_combo->findText(QString::number(serial), Qt::MatchStartsWith);
        if (at < 0)
            return 0;
        dialog->meter_combo->setCurrentIndex(at);
        dialog->ok_button->click();
        return static_cast<int>(QDialog::Accepted);
    };
    history->trigger();
    EXPECT_EQ(files_.executed, std::vector<QString> {QStringLiteral("history_dialog")});
    EXPECT_EQ(w.model().serial_number(), serial);
    w.model().set_shown_archive(shown);
    w.rebuild_views();
    EXPECT_EQ(table_cells(w.model()), file_table);
    EXPECT_GT(file_table.size(), 100u);

    // Turned off, the choice stays for the next start and nothing is added.
    keep->setChecked(false);
    app_.reset();
    ASSERT_TRUE(start());
    EXPECT_FALSE(control<QAction>(window(), "keep_history_item")->isChecked());
    ASSERT_TRUE(window().open_by_name(qs(third)));
    auto h = t5::history::open_store(t5::history::default_location());
    EXPECT_EQ(h->meters().size(), 2u);
}

}  // namespace
}  // namespace shelltest
