// tovra — command-line access to Tovra-5 meters and their archive files.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli.h"
#include "history_cli.h"
#include "tovracom.h"

namespace {

// The commands: name, function, the line of `tovra --help` in both
// languages, and the command's own help and option table.
struct command {
    const char *name;
    int (*run)(const cli::request &);
    // A reference to the command's help, which run_command receives together with run.
    const cli::command_help &help;
    const char *summary_ru, *summary_en;
};

// The listing in usage follows this order, and main runs the first entry whose name matches.
const command commands[] = {
    {"download", cli::cmd_download, cli::download_help, "загрузить архив прибора (и сохранить в файл с -o)",
     "download the meter's archive memory (save it with -o)"},
    {"info", cli::cmd_info, cli::info_help, "показать параметры и архивы файла или прибора",
     "show parameters and archives of a file or a meter"},
    {"show", cli::cmd_show, cli::show_help, "показать архив файла текстом, таблицей или записями",
     "show an archive of a file as text, a table or records"},
    {"export", cli::cmd_export, cli::export_help, "выгрузить архивы файла в книгу Excel или текстовый файл",
     "export the archives of a file to an Excel workbook or a text file"},
    {"plot", cli::cmd_plot, cli::plot_help, "нарисовать график величины архива файла в PNG",
     "draw the graph of a quantity of a file's archive into a PNG"},
    {"type", cli::cmd_type, cli::type_help, "узнать тип прибора", "ask the meter for its type"},
    {"curvals", cli::cmd_curvals, cli::curvals_help, "загрузить текущие значения", "download the meter's current values"},
    {"erase", cli::cmd_erase, cli::erase_help, "стереть архивы прибора (нужен --yes)",
     "erase the meter's archives (needs --yes)"},
    {"config", cli::cmd_config, cli::config_help, "конфигурация архивов: показать (show) или записать в прибор (write)",
     "the archive configuration: show it or write it into the meter"},
    {"scan", cli::cmd_scan, cli::scan_help, "найти приборы за коммутаторами", "find the meters behind commutators"},
    {"devices", cli::cmd_devices, cli::devices_help, "список приборов за коммутаторами (list, add, remove)",
     "the list of meters behind commutators (list, add, remove)"},
    {"ports", cli::cmd_ports, cli::ports_help, "последовательные порты системы для --port",
     "the serial ports of the system for --port"},
    {"storage", cli::cmd_storage, cli::storage_help, "накопитель архивов (list, clear, download)",
     "the portable archive storage (list, clear, download)"},
    {"history", cli::cmd_history, cli::history_help,
     "история загрузок приборов (add, meters, show, export, check, copy)",
     "the history of the meters' downloads (add, meters, show, export, check, copy)"},
    {"collect", cli::cmd_collect, cli::collect_help, "загружать приборы по очереди в историю (--every)",
     "download meters in turn into the history (--every)"},
};

void usage(FILE *out)
{
    std::string text = cli::tr("Использование: tovra [--lang ru|en] КОМАНДА [параметры]\nКоманды:\n",
                               "Usage: tovra [--lang ru|en] COMMAND [options]\nCommands:\n");
    for (const command &c : commands) {
        char line[256];
        // Names are padded to 11 columns, so the summaries line up.
        std::snprintf(line, sizeof line, "  %-11s%s\n", c.name, cli::tr(c.summary_ru, c.summary_en));
        text += line;
    }
    text += cli::tr("tovra КОМАНДА --help описывает параметры команды, tovra --version называет версию.\n",
                    "tovra COMMAND --help describes the options of a command, tovra --version names the version.\n");
    std::fputs(text.c_str(), out);
}

// tovra's own options, before the command.
enum { global_lang, global_help, global_version };
// -h and --help share a key, so both print the general usage.
constexpr t5::cmdline::option global_options[] = {
    {"--lang", t5::cmdline::takes::value, global_lang},
    {"--help", t5::cmdline::takes::nothing, global_help},
    {"-h", t5::cmdline::takes::nothing, global_help},
    {"--version", t5::cmdline::takes::nothing, global_version},
};

}  // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // keep data and messages in order on a terminal or a pipe
    // A LANG starting with ru selects Russian (0). Otherwise lang keeps its value as declared in
    // cli.h.
    if (const char *l = std::getenv("LANG"); l && std::strncmp(l, "ru", 2) == 0)
        cli::lang = 0;

    t5::cmdline::parsed line;
    // Parsing stops at the first word that is not an option. line.next counts from argv + 1, so
    // the command's index in argv is 1 + line.next.
    const t5::cmdline::outcome read =
        t5::cmdline::parse(argc - 1, argv + 1, global_options, line, {.stop_at_argument = true});
    // In their order: a --help before --lang speaks the language then chosen.
    for (const t5::cmdline::given &g : line.options) {
        // The first --help or --version in the order ends the run at once, even if a later --lang
        // would be invalid.
        if (g.row->key == global_help) {
            usage(stdout);
            return 0;
        }
        if (g.row->key == global_version) {
            std::printf("tovra %s\n", TOVRA_VERSION);
            return 0;
        }
        // The only option left is --lang, which takes one value.
        const std::string &v = g.values.front();
        if (v != "ru" && v != "en")
            return cli::fail("--lang: ru or en");
        cli::lang = v == "ru" ? 0 : 1;
    }
    const int at = 1 + line.next;
    // A clean parse with no word after the options prints the usage to standard error and returns
    // 2.
    if (read && at >= argc) {
        usage(stderr);
        return 2;
    }
    // A word the options before the command do not know is taken for the command.
    const std::string name = read ? argv[at] : read.name;
    // The library gets the language only after every --lang has been read.
    t5_change_language(static_cast<uint8_t>(cli::lang));
    for (const command &c : commands)
        if (read && name == c.name)
            return cli::run_command(c.help, c.run, argc - at - 1, argv + at + 1);
    usage(stderr);
    return cli::fail(cli::tr("неизвестная команда ", "unknown command ") + name, 2);
}
