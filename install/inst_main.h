// The setup window: install path, shortcut text, desktop shortcut choice,
// Install and Exit.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "lang/strings.h"
#include "setup_core.h"

class QFrame;

namespace t5::setup {

// The state the setup's windows share.
struct setup_state {
    environment env;
    std::string source_folder;   // the distribution folder: the folder of the setup's own file
    std::string install_path;
    std::string shortcut_name;
    int created_levels = 0;      // folder levels created for the install path
    bool finished = false;       // the window may close without asking
    bool stop = true;            // the language was not chosen: the setup ends
};

class Tinit_path_form;

class Tmain_form : public QWidget {
    Q_OBJECT
public:
    Tmain_form(setup_state &state, t5::lang::localization &loc, QWidget *parent = nullptr);

    void set_browser(Tinit_path_form *browser) { browser_ = browser; }

    // Prepares the window before it is shown: ends the setup (false) when
    // the language was not chosen or the operator declines to install over
    // the registered version; otherwise fills the fields and creates the
    // install path.
    bool prepare();

    // Leaving the path field: takes the typed folder, asking to create it
    // when it does not exist.
    void path_editExit();
    void sel_pathClick();
    void no_instClick();
    void inst_buttonClick();

    QLabel *des1_label, *des2_label, *ipath_label, *shrtc_label;
    QLineEdit *path_edit, *shortcut_edit;
    QPushButton *sel_path, *inst_button, *no_inst;
    QCheckBox *shortcut_place;
    QFrame *Bevel1, *Bevel2;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void finish_and_close();
    QString text(int32_t id) const;

    setup_state &state_;
    t5::lang::localization &loc_;
    Tinit_path_form *browser_ = nullptr;
};

// Asks to create a missing folder (setup texts 200 and 201) and moves the
// install path to it; on failure says so (202). Returns true when the
// typed folder became the install path.
bool take_typed_folder(QWidget *parent, setup_state &state, const t5::lang::localization &loc, const QString &typed);

}  // namespace t5::setup
