// The setup program driven offscreen in a private home folder, registry and
// desktop, and the uninstaller after it.
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "inipath.h"
#include "inst_main.h"
#include "langfrm.h"
#include "registry/registry.h"
#include "uninst_dialog.h"
#include "support/sim_process.h"
#include "widgets/caption_room.h"
#include "widgets/dialog_service.h"

namespace {

namespace fs = std::filesystem;
using t5::widgets::dialog_service;

struct shown {
    QString text;
    QString caption;
};

class scripted_dialogs : public dialog_service {
public:
    std::vector<shown> messages;
    std::deque<int> answers;  // next answers; then the first offered of OK, Yes
    std::function<int(QDialog &)> on_exec;

    int message(QWidget *, const QString &text, const QString &caption, icon, int buttons) override
    {
        messages.push_back({text, caption});
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return (buttons & ok) ? ok : (buttons & yes) ? yes : cancel;
    }
    int exec(QDialog &d) override { return on_exec ? on_exec(d) : 0; }
};

std::string read(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(const std::string &file, const std::string &text)
{
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Every file under a folder, relative to it.
std::set<std::string> files_under(const std::string &folder)
{
    std::set<std::string> out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return out;
    for (const auto &e : fs::recursive_directory_iterator(folder, ec))
        if (!e.is_directory())
            out.insert(fs::relative(e.path(), folder).string());
    return out;
}

std::optional<std::string> registry_value(t5::registry::hive h, const char *key, const char *name)
{
    t5::registry::key k;
    if (!k.open(h, key, false))
        return std::nullopt;
    return k.read_string(name);
}

// The arguments of a desktop entry's Exec line, as a desktop starts it with
// one file: string escapes first, then quoting, then the field codes.
std::vector<std::string> exec_arguments(const std::string &entry_file, const std::string &file)
{
    std::string exec;
    std::istringstream lines(read(entry_file));
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("Exec=", 0) == 0)
            exec = l.substr(5);
    std::string unescaped;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            const char c = exec[++i];
            unescaped += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            unescaped += exec[i];
        }
    }
    std::vector<std::string> args;
    std::string cur;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (quoted) {
            if (c == '\\' && i + 1 < unescaped.size())
                cur += unescaped[++i];
            else if (c == '"')
                quoted = false;
            else
                cur += c;
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ' ') {
            if (any || !cur.empty())
                args.push_back(cur);
            cur.clear();
            any = false;
        } else if (c == '%' && i + 1 < unescaped.size()) {
            const char code = unescaped[++i];
            cur += code == 'f' ? file : code == '%' ? "%" : "";
        } else {
            cur += c;
        }
    }
    if (any || !cur.empty())
        args.push_back(cur);
    return args;
}

class Setup : public ::testing::Test {
protected:
    testsupport::temp_dir tmp_;
    std::string home_ = tmp_.file("home");
    std::string dist_ = tmp_.file("dist");
    scripted_dialogs dialogs_;
    t5::lang::localization &loc_ = t5::lang::install_localization();

    void SetUp() override
    {
        fs::create_directories(home_ + "/Documents");
        fs::create_directories(tmp_.file("run"));
        ::chmod(tmp_.file("run").c_str(), 0700);
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", tmp_.file("run").c_str(), 1);
        ::setenv("TOVRA_REGISTRY", tmp_.file("registry").c_str(), 1);
        dialog_service::install(&dialogs_);
        loc_.set_language(t5::lang::russian);
        // A distribution folder of small stand-in files.
        for (const char *name : t5::setup::distribution_files())
            write(dist_ + "/" + name, std::string("content of ") + name);
    }
    void TearDown() override { dialog_service::install(nullptr); }

    // The environment of a user (not root) in the private home folder.
    t5::setup::environment user_env() const
    {
        t5::setup::environment env;
        env.home = home_;
        env.data_home = home_ + "/.local/share";
        env.applications = env.data_home + "/applications";
        env.desktop = home_ + "/Desktop";
        env.documents = home_ + "/Documents";
        return env;
    }
    std::string default_path() const { return home_ + "/.local/opt/tovra/unit_42/vamilor"; }

    // One run of the setup up to its window: language chosen, window prepared.
    struct run {
        t5::setup::setup_state state;
        std::unique_ptr<t5::setup::Tmain_form> form;
        std::unique_ptr<t5::setup::Tinit_path_form> browser;
        bool prepared = false;
    };
    std::unique_ptr<run> start(const std::string &source)
    {
        auto r = std::make_unique<run>();
        r->state.env = user_env();
        r->state.source_folder = source;
        r->state.stop = false;
        r->form = std::make_unique<t5::setup::Tmain_form>(r->state, loc_);
        r->browser = std::make_unique<t5::setup::Tinit_path_form>(r->state, loc_, r->form.get());
        r->form->set_browser(r->browser.get());
        loc_.updaters().update_all();
        r->prepared = r->form->prepare();
        return r;
    }
    // Presses Install (answering OK to its question) and returns the
    // message shown last.
    shown install(run &r)
    {
        dialogs_.messages.clear();
        r.form->inst_buttonClick();
        return dialogs_.messages.empty() ? shown {} : dialogs_.messages.back();
    }
    QString text(int32_t id) const { return QString::fromStdString(loc_.text(id)); }
    std::optional<int32_t> dirdeep() const
    {
        t5::registry::key k;
        if (!k.open(t5::registry::hive::local_machine, t5::setup::settings_key, false))
            return std::nullopt;
        return k.read_integer("dirdeep");
    }
};

TEST_F(Setup, RegisteredVersionAsksTheRightQuestionOrNone)
{
    struct version_case {
        std::optional<std::string> registered;
        int32_t question;  // 0: none
    };
    const version_case cases[] = {
        {"1.1", 502}, {"1.2", 500}, {"1.0", 501}, {"2.0", 500}, {"0.9", 501}, {"1.10", 500},
        {"1.", 0},    {"1", 0},     {"", 0},      {"x.1", 0},   {std::nullopt, 0},
    };
    for (const version_case &c : cases) {
        SCOPED_TRACE(c.registered.value_or("(no value)"));
        t5::registry::delete_key(t5::registry::hive::local_machine, t5::setup::settings_key);
        if (c.registered) {
            t5::registry::key k;
            ASSERT_TRUE(k.open(t5::registry::hive::local_machine, t5::setup::settings_key, true));
            ASSERT_TRUE(k.write_string("Version", *c.registered));
        }
        fs::remove_all(home_ + "/.local");
        dialogs_.messages.clear();
        dialogs_.answers = {dialog_service::no};
        auto r = start(dist_);
        if (c.question == 0) {
            EXPECT_TRUE(dialogs_.messages.empty());
            EXPECT_TRUE(r->prepared);
            EXPECT_TRUE(fs::is_directory(default_path()));
            EXPECT_EQ(r->state.created_levels, 5);  // .local, opt, tovra, unit_42, vamilor
        } else {
            ASSERT_EQ(dialogs_.messages.size(), 1u);
            EXPECT_EQ(dialogs_.messages[0].text, text(c.question));
            EXPECT_EQ(dialogs_.messages[0].caption, text(t5::lang::box_caption_warning));
            // No ends the setup before it creates anything.
            EXPECT_FALSE(r->prepared);
            EXPECT_TRUE(r->state.finished);
            EXPECT_TRUE(r->state.stop);
            EXPECT_FALSE(fs::exists(home_ + "/.local"));
        }
        dialogs_.answers.clear();
    }
    // Yes goes on.
    dialogs_.answers = {dialog_service::yes};
    EXPECT_TRUE(start(dist_)->prepared);
}

TEST_F(Setup, LanguageDialogChoosesTheLanguageOrEndsTheSetup)
{
    t5::setup::setup_state state;
    state.env = user_env();
    t5::setup::Tmain_form form(state, loc_);
    t5::setup::Tlangform lang(state, loc_);
    dialogs_.on_exec = [&](QDialog &) {
        lang.english_radio->setChecked(true);
        lang.Button1->click();
        return 1;
    };
    lang.run();
    EXPECT_FALSE(state.stop);
    EXPECT_EQ(loc_.language(), t5::lang::english);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Installation of program for work with archive of stationary flowmeter \"TOVRA-5\""));
    EXPECT_EQ(form.inst_button->text(), QStringLiteral("Install"));
    EXPECT_EQ(form.sel_path->toolTip(), QStringLiteral("Select a path to install program"));

    dialogs_.on_exec = [&](QDialog &) {
        lang.Button2->click();
        return 0;
    };
    lang.run();
    EXPECT_TRUE(state.stop);
    EXPECT_FALSE(form.prepare());
    EXPECT_FALSE(fs::exists(home_ + "/.local"));
}

// A window manager cuts a caption that is wider than the window's title bar.
TEST_F(Setup, WindowsAreWideEnoughForTheirWholeCaptionInEitherLanguage)
{
    auto r = start(dist_);
    t5::setup::Tlangform lang(r->state, loc_);
    for (uint8_t language : {t5::lang::russian, t5::lang::english}) {
        loc_.set_language(language);
        for (QWidget *w : {static_cast<QWidget *>(r->form.get()), static_cast<QWidget *>(r->browser.get()),
                           static_cast<QWidget *>(&lang)}) {
            SCOPED_TRACE(w->windowTitle().toStdString());
            ASSERT_FALSE(w->windowTitle().isEmpty());
            w->layout()->activate();
            EXPECT_GE(w->width(), t5::widgets::caption_width(*w, w->windowTitle()));
        }
    }
}

TEST_F(Setup, MissingProgramSaysSoAndRemovesTheCreatedFolders)
{
    fs::remove(dist_ + "/lorvex");
    auto r = start(dist_);
    ASSERT_TRUE(r->prepared);
    ASSERT_TRUE(fs::is_directory(default_path()));
    const shown last = install(*r);
    EXPECT_EQ(last.text, text(402));
    EXPECT_EQ(last.caption, text(t5::lang::box_caption_error));
    EXPECT_TRUE(r->state.finished);
    EXPECT_FALSE(fs::exists(home_ + "/.local"));
    EXPECT_FALSE(t5::registry::key_exists(t5::registry::hive::local_machine, t5::setup::settings_key));
}

TEST_F(Setup, FailedCopyLeavesNothingAndARetryInstalls)
{
    // A source that cannot be read as a file: the fifth file of the table.
    fs::remove(dist_ + "/t5as3e.html");
    fs::create_directories(dist_ + "/t5as3e.html");
    auto r = start(dist_);
    ASSERT_TRUE(r->prepared);
    shown last = install(*r);
    EXPECT_TRUE(last.text.startsWith(text(403)));
    EXPECT_EQ(last.caption, text(t5::lang::box_caption_error));
    EXPECT_FALSE(r->state.finished);
    EXPECT_TRUE(files_under(default_path()).empty());
    EXPECT_FALSE(t5::registry::key_exists(t5::registry::hive::local_machine, t5::setup::app_paths_key));

    fs::remove(dist_ + "/t5as3e.html");
    write(dist_ + "/t5as3e.html", "English help");
    last = install(*r);
    EXPECT_EQ(last.text, text(404));
    EXPECT_EQ(last.caption, QStringLiteral("OK"));
    EXPECT_TRUE(r->state.finished);
    for (const char *name : t5::setup::distribution_files())
        EXPECT_EQ(read(default_path() + "/" + name), read(dist_ + "/" + name)) << name;

    using t5::registry::hive;
    EXPECT_EQ(registry_value(hive::local_machine, t5::setup::settings_key, "Version"), "1.1");
    EXPECT_EQ(dirdeep(), 5);
    EXPECT_EQ(registry_value(hive::local_machine, t5::setup::settings_key, "arcdir"), default_path() + "/Archives");
    EXPECT_TRUE(fs::is_directory(default_path() + "/Archives"));
    EXPECT_EQ(registry_value(hive::local_machine, t5::setup::settings_key, "desktop_s"), loc_.text(114));
    EXPECT_EQ(registry_value(hive::local_machine, t5::setup::app_paths_key, "Path"), default_path());
    EXPECT_EQ(registry_value(hive::local_machine, t5::setup::app_paths_key, ""), default_path() + "/lorvex");
    EXPECT_EQ(registry_value(hive::local_machine, t5::setup::uninstall_key, "UninstallString"), default_path() + "/uninst");
    EXPECT_EQ(registry_value(hive::local_machine, t5::setup::uninstall_key, "DisplayName"), loc_.text(300));
    EXPECT_EQ(registry_value(hive::classes_root, ".st5", ""), "Tovra stationary archive V3");
    EXPECT_EQ(registry_value(hive::classes_root, "Tovra stationary archive V3\\Shell\\Open\\Command", ""),
              default_path() + "/lorvex /f:%1");

    const std::string group_entry = home_ + "/.local/share/applications/TOVRA/lorvex.desktop";
    EXPECT_EQ(exec_arguments(group_entry, "/a b/x.st5"),
              (std::vector<std::string> {default_path() + "/lorvex", "/f:/a b/x.st5"}));
    EXPECT_NE(read(group_entry).find("MimeType=application/x-tovra-stationary-archive;"), std::string::npos);
    const std::string shortcut = home_ + "/Desktop/" + loc_.text(114) + ".desktop";
    ASSERT_TRUE(fs::exists(shortcut));
    EXPECT_NE(fs::status(shortcut).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(read(home_ + "/.local/share/mime/packages/tovra-archives.xml"), std::string(t5::setup::mime_xml()));
    EXPECT_TRUE(fs::exists(home_ + "/.local/share/icons/hicolor/256x256/apps/lorvex.png"));
}

TEST_F(Setup, ReinstallKeepsDirdeepArchivesAndSettings)
{
    auto first = start(dist_);
    ASSERT_EQ(install(*first).text, text(404));
    ASSERT_EQ(dirdeep(), 5);
    {
        t5::registry::key k;
        ASSERT_TRUE(k.open(t5::registry::hive::local_machine, t5::setup::settings_key, false));
        ASSERT_TRUE(k.write_string("speed", "57600"));
    }
    write(default_path() + "/Archives/meter.st5", "archive");
    write(default_path() + "/lang.ini", "langid=1\n");

    dialogs_.messages.clear();
    auto second = start(dist_);  // the same version: Yes
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, text(502));
    ASSERT_TRUE(second->prepared);
    EXPECT_EQ(second->state.created_levels, 0);
    EXPECT_EQ(install(*second).text, text(404));
    EXPECT_EQ(dirdeep(), 5);
    EXPECT_EQ(registry_value(t5::registry::hive::local_machine, t5::setup::settings_key, "speed"), "57600");
    EXPECT_EQ(read(default_path() + "/Archives/meter.st5"), "archive");
    EXPECT_EQ(read(default_path() + "/lang.ini"), "langid=1\n");
}

TEST_F(Setup, ExistingFolderGivesDirdeepZeroAndStaysAfterUninstall)
{
    const std::string existing = tmp_.file("existing");
    fs::create_directories(existing);
    auto r = start(dist_);
    ASSERT_EQ(r->state.created_levels, 5);
    r->form->path_edit->setText(QString::fromStdString(existing));
    r->form->path_editExit();
    EXPECT_TRUE(dialogs_.messages.empty());  // an existing folder asks nothing
    EXPECT_EQ(r->state.install_path, existing);
    EXPECT_EQ(r->state.created_levels, 0);
    // The folders made for the default path went with it.
    EXPECT_FALSE(fs::exists(home_ + "/.local/opt"));
    ASSERT_EQ(install(*r).text, text(404));
    EXPECT_EQ(dirdeep(), 0);

    t5::setup::remove_installation(user_env(), {existing, 0, true});
    EXPECT_TRUE(fs::is_directory(existing));
    EXPECT_TRUE(fs::is_empty(existing));
}

TEST_F(Setup, UncheckedShortcutMakesOnlyTheProgramGroupEntry)
{
    auto r = start(dist_);
    r->form->shortcut_place->setChecked(false);
    ASSERT_EQ(install(*r).text, text(404));
    EXPECT_TRUE(fs::exists(home_ + "/.local/share/applications/TOVRA/lorvex.desktop"));
    EXPECT_TRUE(files_under(home_ + "/Desktop").empty());
}

TEST_F(Setup, TypedFolderIsCreatedOnAskingAndKeptWhenTheBrowserIsCancelled)
{
    auto r = start(dist_);
    const std::string typed = tmp_.file("new/deeper");
    dialogs_.on_exec = [&](QDialog &) {
        r->browser->path_edit->setText(QString::fromStdString(typed));
        r->browser->path_editExit();
        r->browser->cansel_button->click();
        return 0;
    };
    r->form->sel_pathClick();
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, text(200) + text(201));
    EXPECT_EQ(dialogs_.messages[0].caption, text(200));
    EXPECT_EQ(r->state.install_path, typed);
    EXPECT_EQ(r->state.created_levels, 2);
    EXPECT_FALSE(fs::exists(home_ + "/.local"));

    // Cancel to the question keeps the path; a folder that cannot be made says so.
    dialogs_.messages.clear();
    dialogs_.answers = {dialog_service::cancel};
    r->form->path_edit->setText(QString::fromStdString(tmp_.file("other")));
    r->form->path_editExit();
    EXPECT_EQ(r->state.install_path, typed);
    EXPECT_FALSE(fs::exists(tmp_.file("other")));
    write(tmp_.file("plainfile"), "x");
    dialogs_.messages.clear();
    r->form->path_edit->setText(QString::fromStdString(tmp_.file("plainfile/sub")));
    r->form->path_editExit();
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[1].text, text(202));
    EXPECT_EQ(dialogs_.messages[1].caption, text(t5::lang::box_caption_error));
    EXPECT_EQ(r->state.install_path, typed);
    EXPECT_TRUE(fs::is_directory(typed));
    EXPECT_EQ(r->form->path_edit->text().toStdString(), typed);
}

TEST_F(Setup, BrowserSaysNoAccessForAMountPointItCannotRead)
{
    auto r = start(dist_);
    dialogs_.on_exec = [&](QDialog &) {
        const int before = r->browser->DriveComboBox1->currentIndex();
        r->browser->DriveComboBox1->addItem(QString::fromStdString(tmp_.file("gone-medium")));
        r->browser->DriveComboBox1->setCurrentIndex(r->browser->DriveComboBox1->count() - 1);
        EXPECT_EQ(r->browser->DriveComboBox1->currentIndex(), before);
        return 0;
    };
    r->form->sel_pathClick();
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, text(605));
    EXPECT_EQ(dialogs_.messages[0].caption, QStringLiteral("ERROR"));
    EXPECT_EQ(r->state.install_path, default_path());
}

TEST_F(Setup, UninstallerAsksInAMessageBoxAndSaysWhereTheArchivesStay)
{
    auto r = start(dist_);
    ASSERT_EQ(install(*r).text, text(404));
    const std::string installed = default_path();
    write(installed + "/Archives/meter.st5", "archive");
    for (uint8_t language : {t5::lang::russian, t5::lang::english}) {
        SCOPED_TRACE(int(language));
        loc_.set_language(language);
        dialogs_.messages.clear();
        dialogs_.answers = {dialog_service::no};
        EXPECT_EQ(t5::setup::uninstall_with_dialogs(installed, loc_), 1);
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].text.toStdString(), t5::setup::message_text(loc_.text(701), installed));
        EXPECT_NE(dialogs_.messages[0].text.indexOf(QString::fromStdString(installed)), -1);
        EXPECT_EQ(dialogs_.messages[0].caption, text(700));
        EXPECT_TRUE(fs::exists(installed + "/lorvex"));
        EXPECT_TRUE(fs::exists(home_ + "/.local/share/applications/TOVRA/uninst.desktop"));
    }

    // The user's own launcher and file types stay.
    const std::string share = home_ + "/.local/share";
    write(share + "/applications/other.desktop", "[Desktop Entry]\n");
    write(share + "/mime/packages/other.xml", std::string(t5::setup::mime_xml()));

    dialogs_.messages.clear();
    dialogs_.answers = {dialog_service::yes};
    EXPECT_EQ(t5::setup::uninstall_with_dialogs(installed, loc_), 0);
    EXPECT_EQ(files_under(share + "/applications").count("other.desktop"), 1u);
    EXPECT_EQ(files_under(share + "/mime/packages"), (std::set<std::string> {"other.xml"}));
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[1].text,
              QStringLiteral("The program is removed.\nThe archives stay in the folder\n") + QString::fromStdString(installed));
    EXPECT_EQ(files_under(installed), (std::set<std::string> {"Archives/meter.st5"}));
    EXPECT_TRUE(files_under(tmp_.file("registry")).empty());
    EXPECT_FALSE(fs::exists(home_ + "/.local/share/applications/TOVRA"));
}

// The toolkit's message box: a short question under a long caption still
// shows the caption whole.
TEST(QtMessageBox, IsWideEnoughForItsCaption)
{
    const QString caption = QStringLiteral("Exit from installation program");
    int width = 0;
    QTimer::singleShot(0, [&width] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            width = box->width();
            box->close();
        }
    });
    dialog_service::current().message(nullptr, QStringLiteral("Terminate installation?"), caption,
                                      dialog_service::icon::question, dialog_service::ok | dialog_service::cancel);
    QLabel probe;
    EXPECT_GE(width, t5::widgets::caption_width(probe, caption));
}

// The whole way with the real distribution folder: install, a file opened
// from the desktop entry, then the uninstaller.
TEST_F(Setup, InstalledProgramOpensAnArchiveAndTheUninstallerLeavesOnlyArchives)
{
    auto r = start(TOVRA_DIST_DIR);
    ASSERT_EQ(install(*r).text, text(404));
    const std::string installed = default_path();
    const std::string archive = installed + "/Archives/meter.st5";
    { testsupport::sim_process sim({"--dump", archive}); }
    ASSERT_TRUE(fs::exists(archive));

    // As a file manager starts it: the Exec line with the file for %f.
    const std::vector<std::string> args =
        exec_arguments(home_ + "/.local/share/applications/TOVRA/lorvex.desktop", archive);
    ASSERT_EQ(args.size(), 2u);
    // The menu also holds the uninstaller, started without arguments.
    EXPECT_EQ(exec_arguments(home_ + "/.local/share/applications/TOVRA/uninst.desktop", archive),
              (std::vector<std::string> {installed + "/uninst"}));
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        ::chdir(installed.c_str());
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The program shows the archive: its text view lands in the archive folder.
    const std::string text_file = installed + "/Archives/_arctms_.tx_";
    int status = 0;
    bool exited = false;
    for (int i = 0; i < 600 && !(fs::exists(text_file) && fs::file_size(text_file) > 0); ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!exited) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_FALSE(exited) << "lorvex ended with status " << status;
    EXPECT_GT(fs::file_size(text_file), 0u);

    std::string out, err;
    EXPECT_EQ(testsupport::run_command({installed + "/uninst", "--yes"}, &out, &err), 0) << err;
    EXPECT_EQ(files_under(installed), (std::set<std::string> {"Archives/meter.st5"}));
    EXPECT_FALSE(fs::exists(tmp_.file("registry")));
    EXPECT_TRUE(files_under(home_ + "/Desktop").empty());
    // Launchers, icon and file types go with the databases the desktop tools
    // made for them alone.
    for (const char *folder : {"applications", "icons", "mime"})
        EXPECT_FALSE(fs::exists(home_ + "/.local/share/" + folder)) << folder;

    // Without archives the created folders go too.
    fs::remove(archive);
    write(installed + "/lorvex", "x");
    t5::setup::remove_installation(user_env(), {installed, 5, false});
    EXPECT_FALSE(fs::exists(home_ + "/.local/opt"));
}

}  // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
