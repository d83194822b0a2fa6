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

struct export_options {
    archive_choice choice;
    std::string xls, text;
    bool all = false;
};

void export_usage(FILE *out)
{
    std::fputs(tr("Использование: tovra export ФАЙЛ --xls КНИГА.xls [--archive N|--all]\n"
                  "                  [--range \"Д.ММ ЧЧ:ММ\" \"Д.ММ ЧЧ:ММ\"] [--interval K] [--lang ru|en]\n"
                  "       tovra export ФАЙЛ --text ТЕКСТ.txt [--archive N] [--range ...] [--interval K]\n"
                  "  --xls КНИГА    книга Excel: все архивы (--all, по умолчанию) или выбранный\n"
                  "                 (--archive, --range, --interval); без точки в имени добавляется .xls\n"
                  "  --text ТЕКСТ   текст архива в кодировке Windows-1251; без точки добавляется .txt\n"
                  "  --archive N    архив 1..3 (по умолчанию последний с данными)\n"
                  "  --range A B    только записи от A до B (\"5.03 7:05\", \"5.03\" или \"7:05\")\n"
                  "  --interval K   только интервал без выключений № K\n"
                  "Существующий файл заменяется, когда новый записан полностью.\n",
                  "Usage: tovra export FILE --xls BOOK.xls [--archive N|--all]\n"
                  "                  [--range \"D.MM HH:MM\" \"D.MM HH:MM\"] [--interval K] [--lang ru|en]\n"
                  "       tovra export FILE --text TEXT.txt [--archive N] [--range ...] [--interval K]\n"
                  "  --xls BOOK     Excel workbook: all archives (--all, the default) or the chosen\n"
                  "                 one (--archive, --range, --interval); .xls is added to a name without a point\n"
                  "  --text TEXT    the archive's text view in Windows-1251; .txt is added likewise\n"
                  "  --archive N    archive 1..3 (default: the last that holds data)\n"
                  "  --range A B    only the records from A to B (\"5.03 7:05\", \"5.03\" or \"7:05\")\n"
                  "  --interval K   only interval without shutdown No. K\n"
                  "An existing file is replaced once the new one is complete.\n"),
               out);
}

bool parse_export(int argc, char **argv, export_options &o, std::string &error)
{
    const auto own = [&](int n, char **args, int &i, std::string &err) {
        const std::string a = args[i];
        if (a == "--all") {
            o.all = true;
            return 1;
        }
        if (a != "--xls" && a != "--text")
            return 0;
        if (i + 1 >= n) {
            err = a + tr(": нужно значение", ": a value is needed");
            return -1;
        }
        (a == "--xls" ? o.xls : o.text) = args[++i];
        return 1;
    };
    if (!parse_archive_args(argc, argv, o.choice, own, error))
        return false;
    if (o.xls.empty() == o.text.empty()) {
        error = tr("нужен один из --xls и --text", "one of --xls and --text is needed");
        return false;
    }
    const archive_choice &c = o.choice;
    if (o.all && (c.archive || c.range || c.interval || !o.text.empty())) {
        error = tr("--all выгружает все архивы целиком в книгу Excel",
                   "--all exports every archive whole into a workbook");
        return false;
    }
    return true;
}

}  // namespace

int cmd_export(int argc, char **argv)
{
    if (asks_for_help(argc, argv)) {
        export_usage(stdout);
        return 0;
    }
    export_options o;
    std::string error;
    if (!parse_export(argc, argv, o, error)) {
        export_usage(stderr);
        return fail(error, 2);
    }
    opened_archive archive;
    int status = 0;
    if (!archive.open(o.choice, status))
        return status;
    archive_model &model = archive.model();
    if (!o.xls.empty()) {
        xls::TXLSWrite writer;
        xls::SetupMainWindowWriter(writer);
        excel_export_request request;
        request.chosen_name = o.xls;
        const archive_choice &c = o.choice;
        request.choice = o.all || !(c.archive || c.range || c.interval) ? excel_choice::all_archives
                                                                        : excel_choice::selected_archive;
        const export_outcome out = export_to_excel(model, writer, request);
        if (out.status != export_status::written)
            return fail(out.message);
        return 0;
    }
    const text_save_result out = save_text_file(model.text_lines(), text_file_name(o.text));
    if (!out.ok)
        return fail(out.message);
    return 0;
}

}  // namespace cli
