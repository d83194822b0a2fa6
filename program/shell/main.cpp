// lorvex: downloads, shows and exports the archives of Tovra-5 flow meters.
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include "cli/options.h"
#include "dialog_service.h"
#include "lang/strings.h"
#include "library_table.h"
#include "lorvex_app.h"
#include "mainun.h"

namespace {

// Answers every dialog with its first button (a question that offers No
// with No, a file dialog with nothing) and reports the text on standard
// error: used when the program renders pictures of itself.
class unattended_dialogs : public t5::shell::dialog_service {
public:
    int message(QWidget *, const QString &text, const QString &caption, icon, int buttons) override
    {
        std::fprintf(stderr, "lorvex: [%s] %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
        // A question about saving is answered No: nothing is saved.
        return (buttons & ok) ? ok : (buttons & no) ? no : (buttons & yes) ? yes : cancel;
    }
    QString save_file(QWidget *, const QString &, const QString &, const QString &, const QString &, int *) override
    {
        return {};
    }
    int exec(QDialog &) override { return 0; }
};

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    // Hidden options: --screenshot FILE downloads from the meter on COM1,
    // shows the tab --screenshot-tab NAME (pars_sheet by default) and saves
    // a picture of the window. Every other word stays for the start-up (the
    // "/f:" file); the toolkit has taken its own options already.
    enum { screenshot_file, screenshot_page };
    static constexpr t5::cmdline::option hidden_options[] = {
        {"--screenshot", t5::cmdline::takes::value, screenshot_file},
        {"--screenshot-tab", t5::cmdline::takes::value, screenshot_page},
    };
    std::vector<std::string> words;
    for (const QString &a : QApplication::arguments().mid(1))
        words.push_back(a.toStdString());
    t5::cmdline::parsed line;
    t5::cmdline::parse(words, hidden_options, line, {.equals_form = false, .lenient = true});
    const auto text_of = [&line](int key, const char *otherwise) {
        const std::string *v = line.value(key);
        return v ? QString::fromStdString(*v) : QString::fromLatin1(otherwise);
    };
    const QString screenshot = text_of(screenshot_file, "");
    const QString screenshot_tab = text_of(screenshot_page, "pars_sheet");
    QStringList args;
    for (const std::string &a : line.arguments)
        args.push_back(QString::fromStdString(a));

    unattended_dialogs unattended;
    if (!screenshot.isEmpty())
        t5::shell::dialog_service::install(&unattended);

    t5::shell::library_table lib;
    const std::vector<uint16_t> missing = t5::shell::bind_library(lib, &t5_export_by_ordinal);
    if (!missing.empty()) {
        QString list;
        for (uint16_t m : missing)
            list += (list.isEmpty() ? QString() : QStringLiteral(", ")) + QString::number(m);
        const QString text =
            QStringLiteral("The library tovracom lacks the functions with the ordinals %1; lorvex cannot run with it.")
                .arg(list);
        std::fprintf(stderr, "lorvex: %s\n", text.toUtf8().constData());
        t5::shell::show_message(nullptr, text, QStringLiteral("Error"), t5::shell::dialog_service::icon::error);
        return 1;
    }

    t5::shell::lorvex_app lorvex(lib, t5::lang::lorvex_localization());
    t5::shell::start_options options;
    options.arguments = args;
    options.splash = screenshot.isEmpty();
    if (!lorvex.start(options))
        return 1;

    if (!screenshot.isEmpty()) {
        t5::shell::Tmainform &w = lorvex.main_window();
        w.resize(w.minimumSize());
        w.askbuttonClick();
        if (!w.show_tab(screenshot_tab))
            w.show_tab(QStringLiteral("pars_sheet"));
        QApplication::processEvents();
        const bool saved = w.grab().save(screenshot);
        std::fprintf(stderr, "lorvex: %s %s (download %s)\n", saved ? "saved" : "could not save",
                     screenshot.toUtf8().constData(), w.loaded ? "succeeded" : "failed");
        w.close();
        lorvex.finish();
        return saved && w.loaded ? 0 : 1;
    }
    return lorvex.run();
}
