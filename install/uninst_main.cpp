// uninst: removes what the setup made for the folder this program lies in.
// Archives stay, and so does every folder that holds files the setup did
// not put there. Started on a desktop it asks and answers in message boxes;
// in a terminal it asks there; --yes removes without asking (scripts, tests).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

#include "lang/strings.h"
#include "setup_core.h"

#ifdef TOVRA_UNINST_DIALOGS
#include <QApplication>

#include "uninst_dialog.h"
#include "widgets/qt_language.h"
#endif

namespace {

void put(const std::string &text, FILE *to) { std::fputs(text.c_str(), to); }

#ifdef TOVRA_UNINST_DIALOGS
bool has_display()
{
    for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char *d = std::getenv(v); d && *d)
            return true;
    return false;
}
#endif

// The answer typed in the terminal: yes in either language.
bool terminal_agrees(const t5::lang::localization &loc, const std::string &folder)
{
    put(t5::setup::message_text(loc.text(701), folder) + " (y/n) ", stdout);
    std::fflush(stdout);
    std::string answer;
    std::getline(std::cin, answer);
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y' || answer.rfind("д", 0) == 0 ||
                               answer.rfind("Д", 0) == 0);
}

}  // namespace

int main(int argc, char **argv)
{
    t5::lang::localization &loc = t5::lang::install_localization();
    const std::string folder = t5::setup::own_folder();
    loc.set_language(t5::setup::uninstaller_language(folder));
    bool yes = false;
    for (int i = 1; i < argc; ++i) {
        const bool help = std::strcmp(argv[i], "--help") == 0;
        if (std::strcmp(argv[i], "--yes") == 0 || std::strcmp(argv[i], "-y") == 0) {
            yes = true;
        } else {
            put(t5::setup::message_text(loc.text(705)) + "\n", help ? stdout : stderr);
            return help ? 0 : 2;
        }
    }
    if (folder.empty()) {
        std::fputs("uninst: cannot find its own folder\n", stderr);
        return 1;
    }
    if (!yes) {
#ifdef TOVRA_UNINST_DIALOGS
        if (has_display()) {
            QApplication app(argc, argv);
            t5::widgets::qt_language toolkit_language;
            toolkit_language.set(loc.language());
            return t5::setup::uninstall_with_dialogs(folder, loc);
        }
#endif
        if (!::isatty(0)) {
            put(t5::setup::message_text(loc.text(705)) + "\n", stderr);
            return 2;
        }
        if (!terminal_agrees(loc, folder))
            return 1;
    }

    const t5::setup::uninstall_result result = t5::setup::uninstall(folder);
    if (!result.left.empty()) {
        put(t5::setup::message_text(loc.text(703)) + "\n", stderr);
        for (const std::string &l : result.left)
            std::fprintf(stderr, "  %s\n", l.c_str());
        return 1;
    }
    put(t5::setup::message_text(loc.text(702)) + "\n", stdout);
    if (result.folder_stays)
        put(t5::setup::message_text(loc.text(704), folder) + "\n", stdout);
    return 0;
}
