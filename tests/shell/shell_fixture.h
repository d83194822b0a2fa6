// Shared set-up of the window tests: a dialog service that records and
// answers, a private registry, runtime folder and program folder per test,
// a fresh language state, and the program started without its splash.
#pragma once

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <gtest/gtest.h>

#include "dialog_service.h"
#include "lang/strings.h"
#include "library_table.h"
#include "lorvex_app.h"
#include "mainun.h"
#include "support/sim_process.h"

namespace shelltest {

using t5::shell::dialog_service;

struct shown_message {
    QString text;
    QString caption;
    dialog_service::icon kind;
    int buttons;
};

class scripted_dialogs : public dialog_service {
public:
    std::vector<shown_message> messages;
    std::deque<int> answers;               // next answers to messages; then the first offered button
    QString open_answer;                   // file name the open dialog returns
    std::vector<QString> executed;         // object names of windows run modally
    std::function<int(QDialog &)> on_exec;

    int message(QWidget *, const QString &text, const QString &caption, icon kind, int buttons) override
    {
        messages.push_back({text, caption, kind, buttons});
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return (buttons & ok) ? ok : (buttons & yes) ? yes : cancel;
    }
    QString open_file(QWidget *, const QString &, const QString &, const QString &) override { return open_answer; }
    QString save_file(QWidget *, const QString &, const QString &, const QString &, const QString &,
                      int *chosen) override
    {
        if (chosen)
            *chosen = 1;
        return {};
    }
    int exec(QDialog &d) override
    {
        executed.push_back(d.objectName());
        return on_exec ? on_exec(d) : 0;
    }
};

inline QString ru(int32_t id) { return QString::fromStdString(t5::lang::pool_text(t5::lang::lorvex_pool(), id, 0)); }
inline QString en(int32_t id) { return QString::fromStdString(t5::lang::pool_text(t5::lang::lorvex_pool(), id, 1)); }

inline void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the event loop until pred holds or the limit passes.
inline bool wait_until(const std::function<bool()> &pred, int limit_ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limit_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Every file below a folder (relative paths).
inline std::vector<std::string> files_below(const std::string &dir)
{
    std::vector<std::string> out;
    if (!std::filesystem::exists(dir))
        return out;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            out.push_back(std::filesystem::relative(e.path(), dir).string());
    return out;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry_ = dir_.file("registry");
        runtime_ = dir_.file("run");
        program_ = dir_.file("program");
        std::filesystem::create_directories(registry_);
        std::filesystem::create_directories(runtime_);
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        std::filesystem::create_directories(program_);
        ::setenv("TOVRA_REGISTRY", registry_.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        // Without a settings key the archive folder is the documents folder
        // of the home folder; the text view writes its file there.
        home_ = dir_.file("home");
        std::filesystem::create_directories(home_ + "/Documents");
        ::setenv("HOME", home_.c_str(), 1);
        dialog_service::install(&dialogs_);
        t5::shell::bind_library(lib_, &t5_export_by_ordinal);
    }

    void TearDown() override
    {
        if (!t5_comwork_finished()) {
            t5_break_obmen();
            wait_until([] { return t5_comwork_finished(); }, 30000);
        }
        app_.reset();
        for (int h = 0; h <= 100; ++h)
            t5_free_data(static_cast<uint8_t>(h));
        t5_set_port_device(0, nullptr);
        t5_change_language(0);
        dialog_service::install(nullptr);
    }

    // Starts the program (no splash) with its lang.ini in the program folder.
    bool start(const QStringList &arguments = {})
    {
        app_ = std::make_unique<t5::shell::lorvex_app>(lib_, loc_);
        t5::shell::start_options o;
        o.program_dir = QString::fromStdString(program_);
        o.arguments = arguments;
        o.splash = false;
        return app_->start(o);
    }
    t5::shell::Tmainform &window() { return app_->main_window(); }

    // A simulator on a pseudo-terminal that COM1 leads to.
    void start_sim(std::vector<std::string> args = {})
    {
        sim_ = std::make_unique<testsupport::sim_process>(std::move(args));
        t5_set_port_device(0, sim_->device().c_str());
    }

    // Makes the key of the program's settings with the given lines.
    void make_settings_key(const std::string &lines)
    {
        const std::string dir = registry_ + "/hkey_local_machine/software/tovra/unit_42";
        std::filesystem::create_directories(dir);
        write_file(dir + "/vamilor.reg", lines);
    }
    std::string settings_key_file() const { return registry_ + "/hkey_local_machine/software/tovra/unit_42/vamilor.reg"; }

    testsupport::temp_dir dir_;
    std::string registry_, runtime_, program_, home_;
    scripted_dialogs dialogs_;
    t5::shell::library_table lib_;
    t5::lang::localization loc_ {t5::lang::lorvex_pool()};
    std::unique_ptr<testsupport::sim_process> sim_;
    std::unique_ptr<t5::shell::lorvex_app> app_;
};

}  // namespace shelltest
