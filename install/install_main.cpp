// install: copies the Tovra-5 archive program from the folder it is started
// from into an installation folder and registers it for the desktop.
#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "inipath.h"
#include "inst_main.h"
#include "langfrm.h"
#include "widgets/qt_language.h"

namespace {

void wait_ms(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A picture of a window as the screen shows it, its frame included.
bool save_window(QWidget &w, const QString &file)
{
    w.show();
    w.raise();
    w.activateWindow();
    wait_ms(1500);
    const QRect frame = w.frameGeometry();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(),
                                                                       frame.height());
    const bool saved = shot.save(file);
    std::fprintf(stderr, "install: %s %s\n", saved ? "saved" : "could not save", file.toLocal8Bit().constData());
    w.hide();
    return saved;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    t5::lang::localization &loc = t5::lang::install_localization();
    t5::setup::setup_state state;
    state.env = t5::setup::current_environment();
    state.source_folder = t5::setup::own_folder();

    t5::setup::Tmain_form main_form(state, loc);
    t5::setup::Tinit_path_form init_path_form(state, loc, &main_form);
    main_form.set_browser(&init_path_form);
    t5::setup::Tlangform langform(state, loc);
    // The toolkit's own words (message box buttons) follow the chosen language.
    t5::widgets::qt_language toolkit_language;

    // Hidden options: --screenshot FOLDER [--screenshot-lang ru|en] saves
    // pictures of the three windows (setup-language.png, setup-LANG.png,
    // setup-browser-LANG.png) and ends without installing.
    const QStringList args = QApplication::arguments();
    const qsizetype shot_at = args.indexOf(QStringLiteral("--screenshot"));
    if (shot_at > 0 && shot_at + 1 < args.size()) {
        const QString folder = args[shot_at + 1];
        const qsizetype lang_at = args.indexOf(QStringLiteral("--screenshot-lang"));
        const bool english = lang_at > 0 && lang_at + 1 < args.size() && args[lang_at + 1] == QStringLiteral("en");
        const QString name = english ? QStringLiteral("en") : QStringLiteral("ru");
        bool ok = save_window(langform, folder + QStringLiteral("/setup-language.png"));
        state.stop = false;
        loc.set_language(english ? t5::lang::english : t5::lang::russian);
        toolkit_language.set(loc.language());
        if (!main_form.prepare())
            return 1;
        ok = save_window(main_form, folder + QStringLiteral("/setup-") + name + QStringLiteral(".png")) && ok;
        main_form.show();
        init_path_form.fill();
        ok = save_window(init_path_form, folder + QStringLiteral("/setup-browser-") + name + QStringLiteral(".png")) && ok;
        t5::setup::remove_created_folders(state.install_path, state.created_levels);
        return ok ? 0 : 1;
    }

    langform.run();
    toolkit_language.set(loc.language());
    if (!main_form.prepare())
        return 0;
    main_form.show();
    return QApplication::exec();
}
