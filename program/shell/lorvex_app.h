// The program's start and end: language file, single-instance check,
// windows, language, splash, settings, the file named on the command line,
// and "lang.ini" rewritten after the message loop.
#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "lang/lstring.h"
#include "lang/strings.h"
#include "library_table.h"
#include "single_instance.h"
#include "widgets/qt_language.h"

namespace t5::shell {

class Tmainform;
class hand_over_server;
class Tpleasewait_form;
class Tselxls_frm;
class TAboutBox;

struct start_options {
    // Folder of "lang.ini"; empty: $LORVEX_PROGRAM_DIR, else the folder of
    // the program file.
    QString program_dir;
    // Folder where "lang.ini" and "vamilors.ini" are kept; empty:
    // ${XDG_CONFIG_HOME:-~/.config}/tovra. A file of that name in the
    // program folder is read when this folder has none yet.
    QString config_dir;
    // The command line after the program name.
    QStringList arguments;
    bool splash = true;
    int splash_ticks = 30;  // 100 ms ticks the splash stays (it closes on the next one)
};

// The archive file the command line names: a first argument in the form
// "/f:" (the first "/" of the first argument decides; when "f:" follows it,
// the rest is the name), else a first argument that is no option (does not
// start with "-") is the name itself. Empty when there is none.
QString command_line_file(const QStringList &arguments);

// Hands a file name (absolute; empty: none) to the running copy over its
// local socket and waits for its answer (a few seconds at most). True when
// the running copy took it.
bool hand_over(const QString &file);

class lorvex_app {
public:
    lorvex_app(const library_table &lib, t5::lang::localization &loc);
    ~lorvex_app();
    lorvex_app(const lorvex_app &) = delete;
    lorvex_app &operator=(const lorvex_app &) = delete;

    // Everything up to the message loop. False when another copy runs:
    // the file named on the command line has been handed to it
    // (handed_over()), or, when it could not be, its message has been shown;
    // nothing was written.
    bool start(const start_options &options = {});
    bool handed_over() const { return handed_over_; }
    // Rewrites "lang.ini" with the language then current.
    void finish();
    // The message loop, then finish(); returns the loop's exit code.
    int run();

    Tmainform &main_window() { return *main_; }
    Tpleasewait_form &pleasewait_form() { return *pleasewait_; }
    Tselxls_frm &selxls_frm() { return *selxls_; }
    TAboutBox &about_box() { return *about_; }
    const QString &lang_file() const { return lang_path_; }

private:
    library_table lib_;
    t5::lang::localization &loc_;
    single_instance lock_;
    t5::widgets::qt_language qt_language_;
    QString lang_path_;
    std::unique_ptr<t5::lang::tlangstring> lang_;
    std::unique_ptr<Tmainform> main_;
    std::unique_ptr<TAboutBox> about_;
    std::unique_ptr<Tpleasewait_form> pleasewait_;
    std::unique_ptr<Tselxls_frm> selxls_;
    std::unique_ptr<hand_over_server> server_;
    bool started_ = false;
    bool handed_over_ = false;
    bool handler_set_ = false;
};

}  // namespace t5::shell
