// uninst: removes what the setup made for the folder this program lies in.
// Archives stay, and so does every folder that holds files the setup did
// not put there.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

#include "lang/lstring.h"
#include "registry/registry.h"
#include "setup_core.h"

namespace {

struct texts {
    const char *question;
    const char *done;
    const char *left;
    const char *usage;
};

constexpr texts russian = {
    "Удалить программу работы с архивом из папки %s? (y/n) ",
    "Программа удалена.\n",
    "Осталось (не удалось удалить):\n",
    "Использование: uninst [--yes]\n  --yes  удалить, не спрашивая\n",
};
constexpr texts english = {
    "Remove the archive program from the folder %s? (y/n) ",
    "The program is removed.\n",
    "Left behind (could not be removed):\n",
    "Usage: uninst [--yes]\n  --yes  remove without asking\n",
};

// The language the program last used, else the one of the environment.
const texts &language(const std::string &folder)
{
    std::string config;
    if (const char *x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        config = x;
    else if (const char *h = std::getenv("HOME"))
        config = std::string(h) + "/.config";
    for (const std::string &file : {folder + "/lang.ini", config + "/tovra/lang.ini"}) {
        t5::lang::tlstring f(file);
        if (f.load() && f.int_value("langid") != -1)
            return t5::lang::language_from_langid(f.int_value("langid")) == 0 ? russian : english;
    }
    for (const char *v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *l = std::getenv(v);
        if (l && *l)
            return std::strncmp(l, "ru", 2) == 0 ? russian : english;
    }
    return english;
}

}  // namespace

int main(int argc, char **argv)
{
    bool yes = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--yes") == 0 || std::strcmp(argv[i], "-y") == 0) {
            yes = true;
        } else {
            std::fputs(language(t5::setup::own_folder()).usage, std::strcmp(argv[i], "--help") == 0 ? stdout : stderr);
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    const std::string folder = t5::setup::own_folder();
    if (folder.empty()) {
        std::fputs("uninst: cannot find its own folder\n", stderr);
        return 1;
    }
    const texts &t = language(folder);
    if (!yes) {
        if (!::isatty(0)) {
            std::fputs(t.usage, stderr);
            return 2;
        }
        std::printf(t.question, folder.c_str());
        std::fflush(stdout);
        std::string answer;
        std::getline(std::cin, answer);
        if (answer.empty() || (answer[0] != 'y' && answer[0] != 'Y' && answer.rfind("д", 0) != 0 &&
                               answer.rfind("Д", 0) != 0))
            return 1;
    }

    t5::setup::removal r;
    r.install_path = folder;
    r.registration = t5::setup::registered_here(folder);
    if (r.registration) {
        t5::registry::key k;
        if (k.open(t5::registry::hive::local_machine, t5::setup::settings_key, false))
            r.levels = k.read_integer("dirdeep").value_or(0);
    }
    t5::setup::environment env = t5::setup::current_environment();
    if (r.registration)
        env = t5::setup::registered_environment(env);
    const std::vector<std::string> left = t5::setup::remove_installation(env, r);
    if (!left.empty()) {
        std::fputs(t.left, stderr);
        for (const std::string &l : left)
            std::fprintf(stderr, "  %s\n", l.c_str());
        return 1;
    }
    std::fputs(t.done, stdout);
    return 0;
}
