// The meter history in the window: "Keep history" (on by default, kept per
// user) adds every opened archive file to the history, and File > History...
// shows a meter's records in the same table the file gives; Save as and
// the text tab then work on those records.
#include <fstream>
#include <functional>
#include <sstream>

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "caption.h"
#include "files_support.h"
#include "history.h"
#include "history_dialog.h"
#include "selxls.h"
#include "text_view.h"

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

// The dialog's title is not cut in either language.
TEST_F(FilesTest, HistoryDialogIsWideEnoughForItsTitle)
{
    ASSERT_TRUE(start());
    t5::lang::localization &loc = window().localization();
    t5::history::meter_summary m;
    m.serial = 4711;
    m.family = "statd2";
    for (uint8_t language : {t5::lang::russian, t5::lang::english}) {
        loc.set_language(language);
        t5::shell::history_dialog dialog(loc, {m}, &window());
        dialog.show();
        QFont bold = dialog.font();
        bold.setBold(true);
        EXPECT_GT(t5::shell::caption_room(dialog), QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()))
            << dialog.windowTitle().toStdString();
        EXPECT_EQ(dialog.windowTitle(), QString::fromStdString(loc.text(1302)));
    }
}

// Chooses the meter whose serial number leads its line in the history
// dialog; the Excel choice dialog is answered "all archives".
std::function<int(QDialog &)> history_then_workbook(int32_t serial)
{
    return [serial](QDialog &d) {
        if (auto *dialog = qobject_cast<t5::shell::history_dialog *>(&d)) {
            const int at = dialog->meter_combo->findText(QString::number(serial), Qt::MatchStartsWith);
            if (at < 0)
                return 0;
            dialog->meter_combo->setCurrentIndex(at);
            dialog->ok_button->click();
            return static_cast<int>(QDialog::Accepted);
        }
        if (auto *f = qobject_cast<t5::shell::Tselxls_frm *>(&d)) {
            f->xls_all->setChecked(true);
            f->ok_button->click();
            return 1;
        }
        return 0;
    };
}

std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// After File > History..., Save as and the text tab work on the history's
// records, not on the data set of the file opened before.
TEST_F(FilesTest, SaveAsAfterHistorySavesTheHistoryShown)
{
    const std::string first = archive_file(1), second = archive_file(2);
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    files_.on_exec = history_then_workbook(0);

    // The first meter's own workbook, saved from its file.
    ASSERT_TRUE(w.open_by_name(qs(first)));
    const int32_t serial = w.model().serial_number();
    const std::string file_book = dir_.file("from-file.xls");
    files_.save_answers.push_back({qs(file_book), 2});
    ui.saveas_item->trigger();
    ASSERT_TRUE(std::filesystem::exists(file_book));
    const QString file_text = ui.text_view->RichEd->toPlainText();

    ASSERT_TRUE(w.open_by_name(qs(second)));
    ASSERT_NE(w.model().serial_number(), serial);
    files_.on_exec = history_then_workbook(serial);
    control<QAction>(w, "history_item")->trigger();
    ASSERT_EQ(w.model().serial_number(), serial);
    EXPECT_EQ(w.windowTitle(), ru(100) + QStringLiteral(":   ") + ru(1311) + QStringLiteral(": ") + QString::number(serial));
    EXPECT_EQ(ui.vtot_edit->text(), QString()) << "the second file's parameters are gone";
    EXPECT_EQ(ui.serial2_edit->text(), QString::number(serial));

    // Save as offers the workbook alone and writes the history shown.
    const std::string history_book = dir_.file("from-history");
    files_.save_answers.push_back({qs(history_book), 1});
    ui.saveas_item->trigger();
    ASSERT_FALSE(files_.save_requests.empty());
    EXPECT_EQ(files_.save_requests.back().filter, ru(148) + QStringLiteral(" (*.xls)|*.xls"));
    EXPECT_FALSE(std::filesystem::exists(history_book + ".st5"));
    ASSERT_TRUE(std::filesystem::exists(history_book + ".xls"));
    const std::string a = file_bytes(file_book), b = file_bytes(history_book + ".xls");
    EXPECT_GT(a.size(), 10000u);
    EXPECT_TRUE(a == b) << "the history's workbook is the file's";

    // The text tab (which the text's Save and Print take) holds the same
    // archive's text as the file gave.
    EXPECT_GT(file_text.size(), 1000);
    EXPECT_EQ(ui.text_view->RichEd->toPlainText(), file_text);
    EXPECT_TRUE(w.saved);

    // The caption follows the language.
    ui.englang_item->trigger();
    EXPECT_EQ(w.windowTitle(), en(100) + QStringLiteral(":   ") + en(1311) + QStringLiteral(": ") + QString::number(serial));
    EXPECT_TRUE(files_.messages.empty() && dialogs_.messages.empty());
}

}  // namespace
}  // namespace shelltest
