// install: copies the Tovra-5 archive program from the folder it is started
// from into an installation folder and registers it for the desktop.
#include <QApplication>

#include "inipath.h"
#include "inst_main.h"
#include "langfrm.h"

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
    langform.run();

    if (!main_form.prepare())
        return 0;
    main_form.show();
    return QApplication::exec();
}
