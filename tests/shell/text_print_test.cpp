// The text tab's Save and Print buttons: the text file in Windows-1251,
// files that cannot be written, and printing to PDF (all, the selection,
// copies).
#include <sys/stat.h>

#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

#include "fileio/fault.h"
#include "files_support.h"
#include "text_view.h"

namespace shelltest {
namespace {

// Answers the print dialog: printing to a PDF file with a range and copies.
std::function<int(QDialog &)> print_to(const std::string &pdf, QPrinter::PrintRange range, int copies,
                                       std::vector<QString> *seen = nullptr)
{
    // The returned handler plays the user at the dialog. It captures its arguments by value, and
    // because seen is a pointer, the names it records land in the caller's vector. A dialog that
    // is not a QPrintDialog gets 0, the Rejected code, and is not recorded, so any other dialog on
    // the way counts as cancelled.
    return [=](QDialog &d) {
        auto *dialog = qobject_cast<QPrintDialog *>(&d);
        if (!dialog)
            return 0;
        if (seen)
            seen->push_back(d.objectName());
        // The printer belongs to the dialog, so what is set here is what the accepted dialog hands
        // back. PDF format with a file name puts the output on disk, where the test can read it.
        QPrinter *p = dialog->printer();
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(QString::fromStdString(pdf));
        p->setPrintRange(range);
        p->setCopyCount(copies);
        return int(QDialog::Accepted);
    };
}

// Fixture for the text tab. open_archive loads one archive file into a started window, editor() is
// the tab's main text widget, and line() reads one of its blocks.
class TextTabTest : public FilesTest {
protected:
    // A failing ASSERT here ends only this void helper, not the test that called it.
    void open_archive()
    {
        ASSERT_TRUE(start());
        ASSERT_TRUE(window().open_by_name(qs(archive_file(1))));
        ASSERT_NE(controls().text_view, nullptr);
        ASSERT_GT(editor()->blockCount(), 5);
    }
    QPlainTextEdit *editor() { return controls().text_view->RichEd; }
    // Returns block i's text without its line break. A number past the last block gives an invalid
    // block, whose text is empty.
    QString line(int i) { return editor()->document()->findBlockByNumber(i).text(); }
};

TEST_F(TextTabTest, SavedTextIsTheViewInWindows1251)
{
    open_archive();
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    // The whole view as one string with LF between lines; the saved file must hold this text
    // re-encoded.
    const QString text = editor()->toPlainText();
    ASSERT_TRUE(text.contains(QRegularExpression(QStringLiteral("[А-Яа-я]")))) << "Russian words to encode";
    struct name_case {
        const char *given;
        const char *written;
    };
    // Without an extension, .txt is added. A given extension is kept. The dot in the directory
    // a.dir does not count, so view inside it still becomes view.txt.
    const name_case cases[] = {{"view", "view.txt"}, {"view.lst", "view.lst"}, {"a.dir/view", "a.dir/view.txt"}};
    // The folder is made first, so the third case's path leads into an existing directory.
    std::filesystem::create_directory(dir_.file("a.dir"));
    for (const name_case &c : cases) {
        SCOPED_TRACE(c.given);
        // The answer is queued before the click, so the save dialog that the click opens finds it.
        files_.save_answers.push_back({qs(dir_.file(c.given)), 1});
        ui.text_view->savtxt_button->click();
        ASSERT_TRUE(std::filesystem::exists(dir_.file(c.written)));
        QString want = text;
        // Expected text: each LF becomes CR LF and one more CR LF ends the file, so "a\nb" is
        // saved as "a\r\nb\r\n". The file is decoded from Windows-1251 before the comparison.
        want.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        want += QStringLiteral("\r\n");
        EXPECT_EQ(decoded_cp1251(dir_.file(c.written)), want.toStdString());
    }
    ASSERT_FALSE(files_.save_requests.empty());
    // The first request is enough to check the dialog's title and filter against texts 120 and
    // 121.
    EXPECT_EQ(files_.save_requests[0].title, ru(120));
    EXPECT_EQ(files_.save_requests[0].filter, ru(121));
    EXPECT_TRUE(files_.messages.empty()) << files_.texts().join(QStringLiteral(" | ")).toStdString();
    // Cancelled: nothing written, nothing said.
    ui.text_view->savtxt_button->click();
    EXPECT_TRUE(files_.messages.empty());
}

TEST_F(TextTabTest, TextFileThatCannotBeWrittenEndsWithAMessage)
{
    open_archive();
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    // Each target comes with the Russian text of the system's reason. The first target is a
    // directory, as checked after the loop.
    const std::vector<unwritable_target> cases = unwritable_targets(dir_, "txt");
    for (const unwritable_target &c : cases) {
        SCOPED_TRACE(c.target);
        // Cleared for each case, so the single expected message comes from this target alone.
        files_.messages.clear();
        files_.save_answers.push_back({qs(c.target), 1});
        ui.text_view->savtxt_button->click();
        ASSERT_EQ(files_.messages.size(), 1u);
        EXPECT_EQ(files_.messages[0].caption, QStringLiteral("Ошибка"));
        EXPECT_TRUE(files_.messages[0].text.contains(qs(c.target)));
        // The window speaks Russian: so does the system's reason.
        EXPECT_TRUE(files_.messages[0].text.endsWith(QString::fromStdString(c.russian_reason)))
            << files_.messages[0].text.toStdString();
    }
    // The first target is still a directory: the failed save neither removed nor replaced it.
    EXPECT_TRUE(std::filesystem::is_directory(cases[0].target));

    // Failures of the file system, made to happen at the replacement of the
    // file so that they run for any user: said with their reason, and the
    // older file stays.
    const std::string older = dir_.file("view.txt");
    // Known old content, so each failure can be seen to leave the file untouched.
    write_file(older, "older text");
    // Each failure pairs a step of the save with an errno value and the exact message expected,
    // where %1 stands for the path.
    const struct {
        t5::file_fault::point point;
        int error;
        const char *message;
    } failures[] = {
        {t5::file_fault::point::create, EACCES, "Не удается создать файл \"%1\": Нет доступа"},
        {t5::file_fault::point::write, ENOSPC, "Не удается записать файл \"%1\": Нет места на диске"},
        {t5::file_fault::point::rename, EPERM, "Не удается заменить файл \"%1\": Операция не разрешена"},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.message);
        // The fault is held by an object local to this iteration, for the one click below.
        const t5::file_fault::scoped fault(f.point, f.error);
        files_.messages.clear();
        files_.save_answers.push_back({qs(older), 1});
        ui.text_view->savtxt_button->click();
        ASSERT_EQ(files_.messages.size(), 1u);
        EXPECT_EQ(files_.messages[0].caption, QStringLiteral("Ошибка"));
        // Exact match: the message names the failed step and gives the errno text in Russian, e.g.
        // ENOSPC at the write.
        EXPECT_EQ(files_.messages[0].text, QString::fromUtf8(f.message).arg(qs(older)));
        EXPECT_EQ(read_text(older), "older text");
    }
}

TEST_F(TextTabTest, PrintToPdf)
{
    // Both tools are needed for the PDF checks, so without them the test is skipped instead of
    // failed.
    if (!have_tool("pdftotext") || !have_tool("pdfinfo"))
        GTEST_SKIP() << "poppler-utils is not installed";
    open_archive();
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    // h is the number of header lines. Block h + 1 is taken as the first data line and the last
    // block as the last line.
    const int h = w.model().header_line_count();
    const QString first_data = line(h + 1), last = line(editor()->blockCount() - 1);
    // The first data line must have text and differ from the last line. Otherwise the checks that
    // one is in a PDF and the other is not would prove nothing.
    ASSERT_FALSE(squeezed(first_data).isEmpty());
    ASSERT_NE(squeezed(first_data), squeezed(last));

    // All, once.
    const std::string all = dir_.file("all.pdf");
    std::vector<QString> seen;
    files_.on_exec = print_to(all, QPrinter::AllPages, 1, &seen);
    ui.text_view->printtxt_button->click();
    // Exactly one dialog is shown for a print: the print dialog, identified by its object name.
    ASSERT_EQ(seen, std::vector<QString> {QStringLiteral("Printtxt_Dialog")});
    ASSERT_TRUE(std::filesystem::exists(all));
    // A PDF file starts with the bytes %PDF.
    EXPECT_EQ(read_text(all).substr(0, 4), "%PDF");
    // squeezed is applied to both sides of every comparison, so the PDF text and the view's lines
    // are compared in the same form.
    const QString text = squeezed(qs(pdf_text(all)));
    EXPECT_TRUE(text.contains(squeezed(line(0)))) << "the first header line";
    EXPECT_TRUE(text.contains(squeezed(first_data)));
    EXPECT_TRUE(text.contains(squeezed(last)));
    const int pages = pdf_pages(all);
    EXPECT_GE(pages, 1);
    EXPECT_TRUE(files_.messages.empty()) << files_.texts().join(QStringLiteral(" | ")).toStdString();

    // Copies: the whole text that many times.
    const std::string twice = dir_.file("twice.pdf");
    files_.on_exec = print_to(twice, QPrinter::AllPages, 2);
    ui.text_view->printtxt_button->click();
    // Two copies must give exactly twice the pages of one.
    EXPECT_EQ(pdf_pages(twice), 2 * pages);

    // The selection: through the hidden second view, nothing else.
    QTextCursor cursor(editor()->document()->findBlockByNumber(h + 1));
    cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    editor()->setTextCursor(cursor);
    const std::string selection = dir_.file("selection.pdf");
    files_.on_exec = print_to(selection, QPrinter::Selection, 1);
    ui.text_view->printtxt_button->click();
    // The hidden second view receives only the selected text: the two lines joined by LF.
    EXPECT_EQ(ui.text_view->riched2->toPlainText(), line(h + 1) + QLatin1Char('\n') + line(h + 2));
    EXPECT_FALSE(ui.text_view->riched2->isVisible());
    const QString part = squeezed(qs(pdf_text(selection)));
    EXPECT_TRUE(part.contains(squeezed(first_data)));
    EXPECT_TRUE(part.contains(squeezed(line(h + 2))));
    // The selection leaves out both the last line and the first header line, and it fits on one
    // page.
    EXPECT_FALSE(part.contains(squeezed(last)));
    EXPECT_FALSE(part.contains(squeezed(line(0))));
    EXPECT_EQ(pdf_pages(selection), 1);

    // Cancelled: nothing printed.
    files_.on_exec = [](QDialog &) { return int(QDialog::Rejected); };
    ui.text_view->printtxt_button->click();
    // A file that cannot be written is said.
    const std::string folder = dir_.file("folder.pdf");
    // A directory under the PDF's name cannot be opened as the output file.
    std::filesystem::create_directory(folder);
    files_.on_exec = print_to(folder, QPrinter::AllPages, 1);
    ui.text_view->printtxt_button->click();
    // Exactly one message in all, which shows the cancelled print before this added none.
    ASSERT_EQ(files_.messages.size(), 1u);
    EXPECT_EQ(files_.messages[0].caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(files_.messages[0].text.contains(qs(folder)));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
}  // namespace shelltest
