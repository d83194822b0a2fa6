// tovra-plot: the painting half of "tovra plot", which tovra starts with
// the command line it has checked: tovra-plot [--lang ru|en] FILE -o PNG ...
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli.h"
#include "tovracom.h"

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (const char *l = std::getenv("LANG"); l && std::strncmp(l, "ru", 2) == 0)
        cli::lang = 0;
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--lang") == 0) {
        cli::lang = std::strcmp(argv[i + 1], "ru") == 0 ? 0 : 1;
        i += 2;
    }
    t5_change_language(static_cast<uint8_t>(cli::lang));
    return cli::run_command(cli::plot_help, cli::cmd_plot, argc - i, argv + i);
}
