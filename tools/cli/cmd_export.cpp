// export FILE: an archive file as the window program exports it: an Excel
// workbook of every archive or of the one chosen (with a time range or an
// interval), or the text view as a Windows-1251 text file. The same export
// functions as the window's run here, so the files are the same.
#include <cstdio>
#include <string>
#include <vector>

#include "archive_source.h"
#include "cli.h"
#include "lang/strings.h"
#include "linked_calls.h"
#include "text_export.h"
#include "tovracom.h"
#include "xls_export.h"

namespace cli {

namespace {

using namespace t5::archive;

// What parse_export takes from the request: the archive choice, exactly one non-empty target name,
// and whether every archive is wanted whole.
struct export_options {
    archive_choice choice;
    std::string xls, text;
    bool all = false;
};

constexpr option_row export_rows[] = {
    {{"--xls", t5::cmdline::takes::value, o_xls}, "КНИГА", "BOOK",
     "книга Excel: все архивы (--all, по умолчанию) или выбранный\n"
     "(--archive, --range, --interval); без точки в имени добавляется .xls",
     "Excel workbook: all archives (--all, the default) or the chosen\n"
     "one (--archive, --range, --interval); .xls is added to a name without a point"},
    {{"--text", t5::cmdline::takes::value, o_text}, "ТЕКСТ", "TEXT",
     "текст архива в кодировке Windows-1251; без точки добавляется .txt",
     "the archive's text view in Windows-1251; .txt is added likewise"},
    archive_row, range_row, interval_row,
    {{"--all", t5::cmdline::takes::nothing, o_all}},
    lang_row,
};

bool parse_export(const request &a, export_options &o, std::string &error)
{
    o.xls = a.get(o_xls).value_or("");
    o.text = a.get(o_text).value_or("");
    o.all = a.has(o_all);
    if (!archive_choice_of(a, o.choice, error))
        return false;
    // Refuses both names being empty and both being given: each call makes one export.
    if (o.xls.empty() == o.text.empty()) {
        error = tr("нужен один из --xls и --text", "one of --xls and --text is needed");
        return false;
    }
    const archive_choice &c = o.choice;
    // --all is only for a workbook and cannot be combined with an --archive, --range or --interval
    // choice.
    if (o.all && (c.archive || c.range || c.interval || !o.text.empty())) {
        error = tr("--all выгружает все архивы целиком в книгу Excel",
                   "--all exports every archive whole into a workbook");
        return false;
    }
    return true;
}

}  // namespace

const command_help export_help {
    "Использование: tovra export ФАЙЛ --xls КНИГА.xls [--archive N|--all]\n"
    "                  [--range \"Д.ММ ЧЧ:ММ\" \"Д.ММ ЧЧ:ММ\"] [--interval K] [--lang ru|en]\n"
    "       tovra export ФАЙЛ --text ТЕКСТ.txt [--archive N] [--range ...] [--interval K]\n",
    "Usage: tovra export FILE --xls BOOK.xls [--archive N|--all]\n"
    "                  [--range \"D.MM HH:MM\" \"D.MM HH:MM\"] [--interval K] [--lang ru|en]\n"
    "       tovra export FILE --text TEXT.txt [--archive N] [--range ...] [--interval K]\n",
    export_rows,
    "Существующий файл заменяется, когда новый записан полностью.\n",
    "An existing file is replaced once the new one is complete.\n",
    true};

int cmd_export(const request &a)
{
    export_options o;
    std::string error;
    if (!parse_export(a, o, error)) {
        // The usage is printed before the reason, and the command ends with status 2.
        print_help(export_help, stderr);
        return fail(error, 2);
    }
    opened_archive archive;
    int status = 0;
    // Failure is reported by open itself, and its status is returned as it is.
    if (!archive.open(o.choice, status))
        return status;
    archive_model &model = archive.model();
    if (!o.xls.empty()) {
        xls::TXLSWrite writer;
        xls::SetupMainWindowWriter(writer);
        excel_export_request request;
        request.chosen_name = o.xls;
        const archive_choice &c = o.choice;
        // The workbook holds every archive when --all is given or nothing was chosen. Any of
        // --archive, --range or --interval makes it the selected archive instead.
        request.choice = o.all || !(c.archive || c.range || c.interval) ? excel_choice::all_archives
                                                                        : excel_choice::selected_archive;
        const export_outcome out = export_to_excel(model, writer, request);
        // On any outcome other than written, the export's own message is printed and the command
        // fails.
        if (out.status != export_status::written)
            return fail(out.message);
        return 0;
    }
    // Writes the model's text lines in the model's language, under the name text_file_name derives
    // from the --text value.
    const text_save_result out = save_text_file(model.text_lines(), text_file_name(o.text), model.language());
    if (!out.ok)
        return fail(out.message);
    return 0;
}

}  // namespace cli
