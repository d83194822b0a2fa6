// The setup window and the setup flow.
#include "inst_main.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "inipath.h"
#include "widgets/caption_room.h"
#include "widgets/dialog_service.h"
#include "widgets/lang_updaters.h"

namespace t5::setup {

using t5::widgets::dialog_service;

namespace {

// Converts a typed or shown path to the bytes the file system calls take, using Qt's local file
// name encoding; shown_name below does the reverse. This keeps the std::string paths in
// setup_state in the form setup_core passes to mkdir, stat and the like.
std::string local_name(const QString &s) { return QFile::encodeName(s).toStdString(); }
QString shown_name(const std::string &s) { return QFile::decodeName(QByteArray::fromStdString(s)); }

// A sunken styled panel that groups widgets. Its object name is set so the frame can be found by
// name, like the other widgets of the window.
QFrame *bevel(QWidget *parent, const char *name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

}  // namespace

// The trimmed text is both checked as a folder and converted once for both branches. For an
// existing folder, no question is asked. When the folder is missing, the operator may cancel, and
// then state is left as it was.
bool take_typed_folder(QWidget *parent, setup_state &state, const t5::lang::localization &loc, const QString &typed)
{
    const std::string folder = local_name(typed.trimmed());
    if (QFileInfo(typed.trimmed()).isDir())
        return move_install_path(state.install_path, state.created_levels, folder);
    // The question is texts 200 and 201 joined, under caption 200 alone.
    const QString question = QString::fromStdString(loc.text(200) + loc.text(201));
    if (dialog_service::current().message(parent, question, QString::fromStdString(loc.text(200)),
                                          dialog_service::icon::question,
                                          dialog_service::ok | dialog_service::cancel) != dialog_service::ok)
        return false;
    // When the move fails, move_install_path has already recreated the old path's folder levels,
    // so state still describes a usable previous install path.
    if (!move_install_path(state.install_path, state.created_levels, folder)) {
        t5::widgets::show_message(parent, QString::fromStdString(loc.text(202)),
                                  QString::fromStdString(loc.text(t5::lang::box_caption_error)),
                                  dialog_service::icon::error);
        return false;
    }
    return true;
}

// Builds every widget as a child of the window, names it, lays it out, ties its caption to a text
// id of loc_ and wires the signals. The window flags give a fixed-size dialog frame with minimize
// and close buttons only.
Tmain_form::Tmain_form(setup_state &state, t5::lang::localization &loc, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      state_(state), loc_(loc)
{
    setObjectName(QStringLiteral("main_form"));
    des1_label = new QLabel(this);
    des2_label = new QLabel(this);
    ipath_label = new QLabel(this);
    shrtc_label = new QLabel(this);
    path_edit = new QLineEdit(this);
    shortcut_edit = new QLineEdit(this);
    sel_path = new QPushButton(this);
    shortcut_place = new QCheckBox(this);
    inst_button = new QPushButton(this);
    no_inst = new QPushButton(this);
    Bevel1 = bevel(this, "Bevel1");
    Bevel2 = bevel(this, "Bevel2");
    struct named {
        QWidget *w;
        const char *name;
    };
    // Each widget gets an object name, so it can be looked up by that name.
    for (const named &n : {named {des1_label, "des1_label"}, named {des2_label, "des2_label"},
                           named {ipath_label, "ipath_label"}, named {shrtc_label, "shrtc_label"},
                           named {path_edit, "path_edit"}, named {shortcut_edit, "shortcut_edit"},
                           named {sel_path, "sel_path"}, named {shortcut_place, "shortcut_place"},
                           named {inst_button, "inst_button"}, named {no_inst, "no_inst"}})
        n.w->setObjectName(QString::fromLatin1(n.name));
    // The desktop shortcut is offered by default.
    shortcut_place->setChecked(true);
    // Buddies let each label's mnemonic key move focus to its field.
    ipath_label->setBuddy(path_edit);
    shrtc_label->setBuddy(shortcut_edit);

    // Layout: the description in the first frame, the fields in the second,
    // the buttons below.
    auto *top = new QVBoxLayout(Bevel1);
    top->addWidget(des1_label);
    top->addWidget(des2_label);
    auto *fields = new QGridLayout(Bevel2);
    fields->addWidget(ipath_label, 0, 0, 1, 2);
    fields->addWidget(path_edit, 1, 0);
    fields->addWidget(sel_path, 1, 1);
    fields->addWidget(shrtc_label, 2, 0, 1, 2);
    fields->addWidget(shortcut_edit, 3, 0, 1, 2);
    fields->addWidget(shortcut_place, 4, 0, 1, 2);
    path_edit->setMinimumWidth(360);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(inst_button);
    buttons->addWidget(no_inst);
    auto *all = new QVBoxLayout(this);
    all->addWidget(Bevel1);
    all->addWidget(Bevel2);
    all->addLayout(buttons);
    // SetFixedSize makes the window take the layout's size hint and keeps the operator from
    // resizing it.
    all->setSizeConstraint(QLayout::SetFixedSize);
    t5::widgets::keep_caption_room(this);  // wide enough for its caption in either language

    using t5::widgets::register_caption;
    // Each widget's caption comes from the given text id of loc_. The three buttons are registered
    // with a second id as well.
    register_caption(loc_, this, 100);
    register_caption(loc_, des1_label, 101);
    register_caption(loc_, des2_label, 102);
    register_caption(loc_, ipath_label, 103);
    register_caption(loc_, shrtc_label, 104);
    register_caption(loc_, sel_path, 105, 106);
    register_caption(loc_, shortcut_place, 107);
    register_caption(loc_, inst_button, 108, 109);
    register_caption(loc_, no_inst, 110, 111);

    // Return in either field moves focus on to the browse button instead of starting anything. The
    // path field's editingFinished then takes the typed text.
    connect(path_edit, &QLineEdit::returnPressed, sel_path, [this] { sel_path->setFocus(); });
    connect(shortcut_edit, &QLineEdit::returnPressed, sel_path, [this] { sel_path->setFocus(); });
    connect(path_edit, &QLineEdit::editingFinished, this, &Tmain_form::path_editExit);
    // The shortcut name is kept as UTF-8 text, not in the local file name encoding used for the
    // path.
    connect(shortcut_edit, &QLineEdit::editingFinished, this,
            [this] { state_.shortcut_name = shortcut_edit->text().toStdString(); });
    connect(sel_path, &QPushButton::clicked, this, &Tmain_form::sel_pathClick);
    connect(inst_button, &QPushButton::clicked, this, &Tmain_form::inst_buttonClick);
    connect(no_inst, &QPushButton::clicked, this, &Tmain_form::no_instClick);
}

// Fetches pool text id from loc_ in its current language, read as UTF-8.
QString Tmain_form::text(int32_t id) const { return QString::fromStdString(loc_.text(id)); }

bool Tmain_form::prepare()
{
    // stop is still set when the language dialog was cancelled or closed.
    if (state_.stop)
        return false;
    // Zero means no registered version, or one that cannot be read. Otherwise the value is the id
    // of the question text (500, 501 or 502).
    if (const int32_t question = registered_version_question()) {
        if (dialog_service::current().message(this, text(question), text(t5::lang::box_caption_warning),
                                              dialog_service::icon::warning,
                                              dialog_service::yes | dialog_service::no) != dialog_service::yes) {
            // finished lets the window close later without the exit question.
            state_.finished = true;
            state_.stop = true;
            return false;
        }
    }
    state_.install_path = default_install_path(state_.env);
    state_.shortcut_name = loc_.text(114);
    shortcut_edit->setText(QString::fromStdString(state_.shortcut_name));
    path_edit->setText(shown_name(state_.install_path));
    // The folders made here are counted in created_levels. A cancelled or failed setup removes
    // exactly those folders again.
    create_folder_levels(state_.install_path, state_.created_levels);
    return true;
}

void Tmain_form::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Centres the window on the primary screen's usable area each time it is shown. It is skipped
    // when there is no screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    inst_button->setFocus();
}

void Tmain_form::path_editExit()
{
    const QString typed = path_edit->text();
    // Leaving the field without a change must not ask again. The comparison uses the trimmed text
    // against the path as shown.
    if (typed.trimmed() == shown_name(state_.install_path))
        return;
    take_typed_folder(this, state_, loc_, typed);
    // The field is refilled whatever happened. It shows the new path on success, and the old one
    // when the operator declined or creation failed.
    path_edit->setText(shown_name(state_.install_path));
}

void Tmain_form::sel_pathClick()
{
    // browser_ is null until set_browser is called. When choose reports a choice, the field is
    // refilled from the shared state's install path.
    if (browser_ && browser_->choose())
        path_edit->setText(shown_name(state_.install_path));
}

// The exit question and cleanup happen in closeEvent.
void Tmain_form::no_instClick() { close(); }

void Tmain_form::closeEvent(QCloseEvent *event)
{
    // Until the setup is finished, closing asks first. Cancel keeps the window open and changes
    // nothing.
    if (!state_.finished) {
        if (dialog_service::current().message(this, text(112), text(113), dialog_service::icon::question,
                                              dialog_service::ok | dialog_service::cancel) != dialog_service::ok) {
            event->ignore();
            return;
        }
        // Only the folder levels the setup created go, and only while they are empty.
        remove_created_folders(state_.install_path, state_.created_levels);
        state_.finished = true;
    }
    event->accept();
}

void Tmain_form::finish_and_close()
{
    // Set before close so closeEvent neither asks nor removes folders.
    state_.finished = true;
    close();
}

void Tmain_form::inst_buttonClick()
{
    if (dialog_service::current().message(this, text(400), text(401), dialog_service::icon::question,
                                          dialog_service::ok | dialog_service::cancel) != dialog_service::ok)
        return;
    // A field still being edited counts as left.
    path_editExit();
    // Also taken here because the shortcut field's editingFinished may not have fired yet.
    state_.shortcut_name = shortcut_edit->text().toStdString();

    const std::string source = state_.source_folder;
    // Without the program in the source folder there is nothing to install. The created folders go
    // and the window closes without asking.
    if (!QFileInfo(shown_name(source + "/" + program_file)).isFile()) {
        t5::widgets::show_message(this, text(402), text(t5::lang::box_caption_error), dialog_service::icon::error);
        remove_created_folders(state_.install_path, state_.created_levels);
        finish_and_close();
        return;
    }
    // Drops trailing slashes, for example "/opt/v/" becomes "/opt/v". The result is stored back,
    // so shortcuts, registration and removal all use the same form.
    const std::string path = without_trailing_slash(state_.install_path);
    state_.install_path = path;
    // On failure, copy_distribution has already deleted the files it newly created. The message
    // names the failed file and the reason.
    const copy_result copied = copy_distribution(source, path);
    if (!copied.ok) {
        t5::widgets::show_message(
            this, text(403) + QStringLiteral("\n") + shown_name(copied.failed_file) + QStringLiteral(": ") +
                      QString::fromStdString(copied.reason),
            text(t5::lang::box_caption_error), dialog_service::icon::error);
        // The window stays open with the exit question still active. The operator may pick another
        // path, or close, which removes the created folders.
        state_.finished = false;
        return;
    }

    // A fresh installation that fails half-way is taken back whole; over an
    // installed copy, the earlier registration still names all of it.
    const bool reinstall = registered_here(path);
    // For a fresh installation, remove_installation takes back the copied files, the desktop
    // entries and the created folders. created_levels is then zeroed because those folders are
    // gone.
    auto take_back = [&] {
        if (!reinstall) {
            int levels = state_.created_levels;
            remove_installation(state_.env, {path, levels, true});
            state_.created_levels = 0;
        }
    };
    std::string reason;
    // Carries the path, name, desktop checkbox and chosen language to create_shortcuts.
    shortcut_request shortcuts {path, state_.shortcut_name, shortcut_place->isChecked(), loc_.language()};
    if (!create_shortcuts(state_.env, shortcuts, reason)) {
        t5::widgets::show_message(this, QStringLiteral("Can not save shortcut\n") + shown_name(reason),
                                  text(t5::lang::box_caption_error), dialog_service::icon::error);
        take_back();
        finish_and_close();
        return;
    }
    // Runs only after the shortcuts succeed, so a registered installation always has its entries.
    if (!register_installation(state_.env, {path, state_.shortcut_name, state_.created_levels, loc_.language()})) {
        t5::widgets::show_message(this, text(301), QStringLiteral("ERROR"), dialog_service::icon::error);
        take_back();
        finish_and_close();
        return;
    }
    t5::widgets::show_message(this, text(404), QStringLiteral("OK"), dialog_service::icon::information);
    finish_and_close();
}

}  // namespace t5::setup
