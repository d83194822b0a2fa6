// The Excel export of the archives: one sheet per archive, holding the header
// lines of the text view, the column titles of the table in bold and every
// cell of the table, all as text. The window program and the command line
// call the same function with the same inputs, so both write the same file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "arcshow.h"
#include "XLSWrite.h"

namespace t5::archive {

// What the export writes (the items of the Excel choice dialog).
enum class excel_choice : int32_t {
    all_archives = 0,      // every archive that holds data, each whole
    selected_archive = 1,  // the shown archive with the present selection
};

// The workbook's file name: ".xls" appended when the file's own name has no
// point; a name with a point (report.old) is used as it is. Only the last
// part of a path counts, so a point in a folder name adds no extension.
std::string excel_file_name(std::string_view chosen);

// Fonts by language: the default font and those of formats 0 and 1 become
// "Arial Cyr" in Russian and "Arial" in English.
void set_export_fonts(xls::TXLSWrite &writer, uint8_t language);

// Names the sheets for the archives written (written[n - 1] for archive n):
// the written archives take the first sheets, named "Archive n" in order;
// the other sheets keep the names they had (the design-time names or those
// of an earlier export). A kept name that equals a name before it (compared
// as the spreadsheet does, without regard to case) goes back to its
// design-time name "Sheet" + its position, with " (2)", " (3)" ... added
// while that one is taken too: a workbook with two sheets of one name is
// damaged for the readers.
void name_export_sheets(std::vector<std::string> &sheets, const std::array<bool, archive_count> &written);

// Outcome of an export. The window sets its saved flag only for written.
enum class export_status { written, declined, failed };

struct export_outcome {
    export_status status = export_status::failed;
    std::string file;     // the file name after the name rule
    std::string message;  // why it failed (the writer's or the system's words)
};

struct excel_export_request {
    std::string chosen_name;  // as the user gave it; the name rule is applied
    excel_choice choice = excel_choice::all_archives;
    // Asked when the file exists (the overwrite question); false declines
    // and nothing is written. Not set: the file is replaced.
    std::function<bool(const std::string &file)> confirm_overwrite;
    // With all archives: makes archive n the shown archive, whole, with
    // its views rebuilt (the window's archive choice, which also relabels
    // its controls). Not set: the model alone does it.
    std::function<void(int n)> show_archive;
};

// Runs the export into the writer, which keeps its sheet names between
// exports as the window's writer does. Never throws; a workbook that cannot
// be written leaves an older file of that name as it was.
export_outcome export_to_excel(archive_model &model, xls::TXLSWrite &writer, const excel_export_request &request);

// Makes archive n the shown archive of the model, whole, and rebuilds it.
void show_whole_archive(archive_model &model, int n);

}  // namespace t5::archive
