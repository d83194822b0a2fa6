// tovra — command-line access to Tovra-5 meters and their archive files.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli.h"
#include "tovracom.h"

namespace {

void usage(FILE *out)
{
    std::fputs(cli::tr(
                   "Использование: tovra [--lang ru|en] КОМАНДА [параметры]\n"
                   "Команды:\n"
                   "  download   загрузить архив прибора (и сохранить в файл с -o)\n"
                   "  info       показать параметры и архивы файла или прибора\n"
                   "  show       показать архив файла текстом, таблицей или записями\n"
                   "  export     выгрузить архивы файла в книгу Excel или текстовый файл\n"
                   "  plot       нарисовать график величины архива файла в PNG\n"
                   "  type       узнать тип прибора\n"
                   "  curvals    загрузить текущие значения\n"
                   "  erase      стереть архивы прибора (нужен --yes)\n"
                   "  scan       найти приборы за коммутаторами\n"
                   "  devices    список приборов за коммутаторами (list, add, remove)\n"
                   "  storage    накопитель архивов (list, clear, download)\n"
                   "tovra КОМАНДА --help описывает параметры команды.\n",
                   "Usage: tovra [--lang ru|en] COMMAND [options]\n"
                   "Commands:\n"
                   "  download   download the meter's archive memory (save it with -o)\n"
                   "  info       show parameters and archives of a file or a meter\n"
                   "  show       show an archive of a file as text, a table or records\n"
                   "  export     export the archives of a file to an Excel workbook or a text file\n"
                   "  plot       draw the graph of a quantity of a file's archive into a PNG\n"
                   "  type       ask the meter for its type\n"
                   "  curvals    download the meter's current values\n"
                   "  erase      erase the meter's archives (needs --yes)\n"
                   "  scan       find the meters behind commutators\n"
                   "  devices    the list of meters behind commutators (list, add, remove)\n"
                   "  storage    the portable archive storage (list, clear, download)\n"
                   "tovra COMMAND --help describes the options of a command.\n"),
               out);
}

}  // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // keep data and messages in order on a terminal or a pipe
    if (const char *l = std::getenv("LANG"); l && std::strncmp(l, "ru", 2) == 0)
        cli::lang = 0;

    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--lang" && i + 1 < argc) {
            const std::string v = argv[++i];
            if (v != "ru" && v != "en")
                return cli::fail("--lang: ru or en");
            cli::lang = v == "ru" ? 0 : 1;
        } else if (a.rfind("--lang=", 0) == 0) {
            const std::string v = a.substr(7);
            if (v != "ru" && v != "en")
                return cli::fail("--lang: ru or en");
            cli::lang = v == "ru" ? 0 : 1;
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else {
            break;
        }
    }
    if (i >= argc) {
        usage(stderr);
        return 2;
    }
    t5_change_language(static_cast<uint8_t>(cli::lang));
    const std::string cmd = argv[i];
    const int sub_argc = argc - i - 1;
    char **sub_argv = argv + i + 1;
    if (cmd == "download")
        return cli::cmd_download(sub_argc, sub_argv);
    if (cmd == "info")
        return cli::cmd_info(sub_argc, sub_argv);
    if (cmd == "show")
        return cli::cmd_show(sub_argc, sub_argv);
    if (cmd == "export")
        return cli::cmd_export(sub_argc, sub_argv);
    if (cmd == "plot")
        return cli::cmd_plot(sub_argc, sub_argv);
    if (cmd == "type")
        return cli::cmd_type(sub_argc, sub_argv);
    if (cmd == "curvals")
        return cli::cmd_curvals(sub_argc, sub_argv);
    if (cmd == "erase")
        return cli::cmd_erase(sub_argc, sub_argv);
    if (cmd == "scan")
        return cli::cmd_scan(sub_argc, sub_argv);
    if (cmd == "storage")
        return cli::cmd_storage(sub_argc, sub_argv);
    if (cmd == "devices")
        return cli::cmd_devices(sub_argc, sub_argv);
    usage(stderr);
    return cli::fail(cli::tr("неизвестная команда ", "unknown command ") + cmd, 2);
}
