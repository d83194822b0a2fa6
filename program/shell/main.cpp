// lorvex: downloads, shows and exports the archives of Tovra-5 flow meters.
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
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
    // Set while the picture of the erase window is taken: Yes to the
    // question before the configuration write; No to every other question.
    bool write_configuration = false;

    int message(QWidget *, const QString &text, const QString &caption, icon, int buttons) override
    {
        std::fprintf(stderr, "lorvex: [%s] %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
        if (write_configuration && (buttons & yes))
            return yes;
        // A question about saving is answered No: nothing is saved.
        return (buttons & ok) ? ok : (buttons & no) ? no : (buttons & yes) ? yes : cancel;
    }
    QString save_file(QWidget *, const QString &, const QString &, const QString &, const QString &, int *) override
    {
        return {};
    }
    int exec(QDialog &) override { return 0; }
};

// Starts a configuration write from the settings tab and, once the meter is
// half erased, saves a picture of the erase window (with its frame where a
// window manager draws one) and stops the erase: nothing is written.
bool picture_of_erase(t5::shell::Tmainform &w, const QString &file, unattended_dialogs &dialogs)
{
    auto *write = w.findChild<QPushButton *>(QStringLiteral("wdescrs_button"));
    auto *form = w.findChild<QWidget *>(QStringLiteral("stirform"));
    if (!write || !form)
        return false;
    bool saved = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *bar = form->findChild<QProgressBar *>(QStringLiteral("stirprogr"));
        auto *stop = form->findChild<QPushButton *>(QStringLiteral("stopok_button"));
        if (!form->isVisible() || !bar || !stop || bar->value() < 50)
            return;
        watch.stop();
        QApplication::processEvents();
        QPixmap picture;
        if (QScreen *screen = form->screen()) {
            const QRect frame = form->frameGeometry();
            picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        }
        if (picture.isNull())
            picture = form->grab();
        saved = picture.save(file);
        stop->click();
    });
    watch.start(20);
    dialogs.write_configuration = true;
    write->click();
    dialogs.write_configuration = false;
    return saved;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    // Hidden options: --screenshot FILE downloads from the meter on COM1,
    // shows the tab --screenshot-tab NAME (pars_sheet by default) and saves
    // a picture of the window. Every other word stays for the start-up (the
    // "/f:" file); the toolkit has taken its own options already.
    // --screenshot-erase FILE then starts a configuration write and saves a
    // picture of the erase window, stopping the erase before anything is
    // written.
    enum { screenshot_file, screenshot_page, screenshot_erase };
    static constexpr t5::cmdline::option hidden_options[] = {
        {"--screenshot", t5::cmdline::takes::value, screenshot_file},
        {"--screenshot-tab", t5::cmdline::takes::value, screenshot_page},
        {"--screenshot-erase", t5::cmdline::takes::value, screenshot_erase},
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
    const QString erase_picture = text_of(screenshot_erase, "");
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
        return lorvex.handed_over() ? 0 : 1;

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
        bool erase_saved = true;
        if (!erase_picture.isEmpty()) {
            erase_saved = picture_of_erase(w, erase_picture, unattended);
            std::fprintf(stderr, "lorvex: %s %s\n", erase_saved ? "saved" : "could not save",
                         erase_picture.toUtf8().constData());
        }
        w.close();
        lorvex.finish();
        return saved && erase_saved && w.loaded ? 0 : 1;
    }
    return lorvex.run();
}
