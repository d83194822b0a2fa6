/*
 * Writes the archives into an Excel workbook through the writer. export_to_excel works out the
 * file name, asks before replacing a file, decides which archives to write, and sets the fonts and
 * sheet names. It then gives each written archive its own sheet, holding the header lines, the
 * bold column titles and the table cells; in the all-archives choice that archive is made the
 * shown one first. Any exception becomes the outcome's message. A writer left open after a failure
 * is closed so the next export can open it. In the all-archives choice the model is left showing
 * the last archive written.
 */
#include "xls_export.h"

#include <sys/stat.h>

#include <exception>

#include "fileio/fileio.h"
#include "lang/strings.h"
#include "text/ascii.h"

namespace t5::archive {

namespace {

// Pool text number looked up in English by name_export_sheets, so the tab names do not follow the
// window's language.
constexpr int32_t archive_word = 101;  // "Archive", always in English on sheet tabs

// Sheet names are the same for the spreadsheet when they differ only in the
// case of Latin letters.
constexpr auto same_sheet_name = ascii_iequal;

// Checks only the sheets before position before, so a name clashes only with names placed ahead of
// it; with before 0 nothing is taken.
bool taken(const std::vector<std::string> &sheets, size_t before, std::string_view name)
{
    for (size_t j = 0; j < before; ++j)
        if (same_sheet_name(sheets[j], name))
            return true;
    return false;
}

bool file_exists(const std::string &path)
{
    struct stat st {};
    // Any entry stat finds under the name, a folder too, counts as existing and brings up the
    // overwrite question.
    return ::stat(path.c_str(), &st) == 0;
}

void write_archive(const archive_model &model, xls::TXLSWrite &writer)
{
    const std::vector<std::string> &lines = model.text_lines();
    // Text line i goes to row i of column 0 for i below h; fewer text lines than h leave empty
    // rows. With h = 3, the titles land in row 3 in format 1 and table row 1 in row 4.
    const int32_t h = model.header_line_count();
    for (int32_t i = 0; i < h && static_cast<size_t>(i) < lines.size(); ++i)
        writer.WriteText(0, i, lines[static_cast<size_t>(i)], 0);
    const cell_grid &g = model.table();
    for (int32_t c = 0; c < g.columns(); ++c)
        writer.WriteText(c, h, g.cell(0, c), 1);
    for (int32_t r = 1; r < g.rows(); ++r)
        for (int32_t c = 0; c < g.columns(); ++c)
            writer.WriteText(c, h + r, g.cell(r, c), 0);
}

}  // namespace

std::string excel_file_name(std::string_view chosen)
{
    // Only the part after the last slash or backslash is checked for a point. Example:
    // "C:\data.v2\report" gives "C:\data.v2\report.xls", while "out/report.old" stays as it is.
    const size_t slash = chosen.find_last_of("/\\");
    const std::string_view own = slash == std::string_view::npos ? chosen : chosen.substr(slash + 1);
    std::string name(chosen);
    if (own.find('.') == std::string_view::npos)
        name += ".xls";
    return name;
}

void set_export_fonts(xls::TXLSWrite &writer, uint8_t language)
{
    // Russian gets "Arial Cyr"; any other language value gets "Arial".
    const char *name = language == t5::lang::russian ? "Arial Cyr" : "Arial";
    writer.Font.Name = name;
    // Bounded by Formats.Count, so a writer with fewer than two formats is not indexed past its
    // end.
    for (int i = 0; i < 2 && i < writer.Formats.Count(); ++i)
        writer.Formats[i].Font.Name = name;
}

void name_export_sheets(std::vector<std::string> &sheets, const std::array<bool, archive_count> &written)
{
    const std::string word = t5::lang::pool_text(t5::lang::lorvex_pool(), archive_word, t5::lang::english);
    size_t s = 0;
    for (int n = 1; n <= archive_count; ++n) {
        // s counts only written archives, so with archives 1 and 3 written, sheets 0 and 1 become
        // "Archive 1" and "Archive 3" and there is no gap.
        if (!written[static_cast<size_t>(n - 1)])
            continue;
        if (s >= sheets.size())
            sheets.resize(s + 1);
        sheets[s++] = word + " " + std::to_string(n);
    }
    // Only the kept sheets are checked, each against every name before it, the new archive names
    // included. Example: a kept sheet 6 named "archive 1" next to sheet 0's "Archive 1" becomes
    // "Sheet6", or "Sheet6 (2)" if that is taken too.
    for (size_t i = s; i < sheets.size(); ++i) {
        if (!taken(sheets, i, sheets[i]))
            continue;
        const std::string base = "Sheet" + std::to_string(i + 1);
        std::string name = base;
        for (int k = 2; taken(sheets, i, name); ++k)
            name = base + " (" + std::to_string(k) + ")";
        sheets[i] = name;
    }
}

void show_whole_archive(archive_model &model, int n)
{
    model.set_shown_archive(n);
    model.set_display_mode(mode_whole);
    model.set_range_applied(-1);
    model.rebuild();
}

export_outcome export_to_excel(archive_model &model, xls::TXLSWrite &writer, const excel_export_request &request)
{
    export_outcome out;
    try {
        out.file = excel_file_name(request.chosen_name);
        // The question is asked only when a callback is set and the file exists; declining returns
        // before the writer is touched.
        if (request.confirm_overwrite && file_exists(out.file) && !request.confirm_overwrite(out.file)) {
            out.status = export_status::declined;
            return out;
        }
        const bool all = request.choice == excel_choice::all_archives;
        if (all && model.selection().mode != mode_whole) {
            model.set_display_mode(mode_whole);
            model.set_range_applied(-1);
        }
        // The text of the archive chooser: the name of the shown archive.
        const std::string shown_name = model.archive_name(model.shown_archive());
        std::array<bool, archive_count> written {};
        for (int n = 1; n <= archive_count; ++n) {
            const std::string &name = model.archive_name(n);
            // In the selected choice, every archive whose non-empty name equals the shown
            // archive's name is written. An empty shown name writes no sheet, but the file is
            // still opened and closed.
            written[static_cast<size_t>(n - 1)] = all ? !name.empty() : (!name.empty() && name == shown_name);
        }
        set_export_fonts(writer, model.language());
        // The sheet names must be set before OpenFile.
        name_export_sheets(writer.Sheets, written);

        writer.FileName = out.file;
        writer.OpenFile();
        for (int n = 1; n <= archive_count; ++n) {
            if (!written[static_cast<size_t>(n - 1)])
                continue;
            // In the selected choice the model is not changed, so the sheet holds the present
            // selection and mode.
            if (all) {
                if (request.show_archive)
                    request.show_archive(n);
                else
                    show_whole_archive(model, n);
            }
            write_archive(model, writer);
            if (n != archive_count)
                writer.NextSheet();
        }
        writer.CloseFile();
        out.status = export_status::written;
    } catch (const xls::EXLSFileError &e) {
        // What the system refused reaches the user in the window's language.
        out.message = e.Failure() ? file_failure_message(e.Failure(), e.Path(), model.language()) : e.what();
    } catch (const std::exception &e) {
        out.message = e.what();
    } catch (...) {
        out.message = "unknown error";
    }
    // The status is still failed only when an exception skipped the assignment. CloseFile's own
    // exception is swallowed so that the function never throws.
    if (out.status == export_status::failed && writer.FileIsOpen()) {
        // The writer must be free for the next export; what was written is
        // kept, as far as it goes.
        try {
            writer.CloseFile();
        } catch (...) {
        }
    }
    return out;
}

}  // namespace t5::archive
