// lorvex: downloads, shows and exports the archives of Tovra-5 flow meters.
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include "cli/options.h"
#include "dialog_service.h"
#include "history.h"
#include "history_dialog.h"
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
    // Set while a picture needs Yes to its question (the configuration
    // write, the network scan); No to every other question.
    bool say_yes = false;
    // Set while a picture needs a window of the program to run (the scan
    // dialog, the reading of the storage list); other windows are not shown.
    bool run_windows = false;

    int message(QWidget *, const QString &text, const QString &caption, icon, int buttons) override
    {
        std::fprintf(stderr, "lorvex: [%s] %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
        if (say_yes && (buttons & yes))
            return yes;
        // A question about saving is answered No: nothing is saved.
        return (buttons & ok) ? ok : (buttons & no) ? no : (buttons & yes) ? yes : cancel;
    }
    QString save_file(QWidget *, const QString &, const QString &, const QString &, const QString &, int *) override
    {
        return {};
    }
    int exec(QDialog &d) override { return run_windows ? d.exec() : 0; }
};

// A picture of a window with its frame where a window manager draws one.
QPixmap picture_of_window(QWidget *form)
{
    QApplication::processEvents();
    QPixmap picture;
    if (QScreen *screen = form->screen()) {
        const QRect frame = form->frameGeometry();
        picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    }
    return picture.isNull() ? form->grab() : picture;
}

// Saves a picture of File > History...'s dialog over the window, with the
// meters of the user's history.
bool picture_of_history(t5::shell::Tmainform &w, const QString &file)
{
    std::vector<t5::history::meter_summary> meters;
    try {
        meters = t5::history::open_store(t5::history::default_location())->meters();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "lorvex: %s\n", e.what());
        return false;
    }
    t5::shell::history_dialog dialog(w.localization(), std::move(meters), &w);
    dialog.show();
    // The window manager frames and places it a moment later.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 700)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const bool saved = picture_of_window(&dialog).save(file);
    dialog.close();
    return saved;
}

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
        saved = picture_of_window(form).save(file);
        stop->click();
    });
    watch.start(20);
    dialogs.say_yes = true;
    write->click();
    dialogs.say_yes = false;
    return saved;
}

// Scans the commutator network from the commutator panel and, once the
// scan dialog lists its finds, saves a picture of it; then merges the finds
// into the device list.
bool picture_of_scan(t5::shell::Tmainform &w, const QString &file, unattended_dialogs &dialogs)
{
    auto *scan = w.findChild<QPushButton *>(QStringLiteral("scannet_button"));
    auto *form = w.findChild<QDialog *>(QStringLiteral("scanprib_form"));
    auto *found = form ? form->findChild<QWidget *>(QStringLiteral("GroupBox1")) : nullptr;
    auto *merge = form ? form->findChild<QPushButton *>(QStringLiteral("obyed")) : nullptr;
    if (!scan || !found || !merge)
        return false;
    bool saved = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!form->isVisible() || found->isHidden())
            return;
        watch.stop();
        saved = picture_of_window(form).save(file);
        merge->click();
    });
    watch.start(50);
    dialogs.say_yes = true;
    dialogs.run_windows = true;
    scan->click();
    dialogs.say_yes = false;
    dialogs.run_windows = false;
    return saved;
}

// Chooses the connection for the download of a picture: 1 through the
// commutators to the first device of the list, 2 the first file of the
// portable storage, whose list is read first.
void choose_connection(t5::shell::Tmainform &w, int connection, unattended_dialogs &dialogs)
{
    auto *radio = w.findChild<QRadioButton *>(QStringLiteral("radio_connecttype_%1").arg(connection));
    if (!radio)
        return;
    radio->click();
    if (connection == 1) {
        if (auto *list = w.findChild<QListWidget *>(QStringLiteral("priblist")); list && list->count() > 0)
            list->setCurrentRow(0);
    } else if (connection == 2) {
        if (auto *read = w.findChild<QPushButton *>(QStringLiteral("read_syom_button"))) {
            dialogs.run_windows = true;
            read->click();
            dialogs.run_windows = false;
        }
    }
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
    // written. --screenshot-connection 1 downloads through the commutators
    // from the first device of the list, after --screenshot-scan FILE has
    // scanned the network, saved a picture of the scan dialog with its
    // finds and merged them into the list; --screenshot-connection 2 reads
    // the list of the portable storage and downloads its first file.
    // --screenshot-history FILE saves a picture of the history dialog.
    enum { screenshot_file, screenshot_page, screenshot_erase, screenshot_connection, screenshot_scan,
           screenshot_history };
    static constexpr t5::cmdline::option hidden_options[] = {
        {"--screenshot", t5::cmdline::takes::value, screenshot_file},
        {"--screenshot-tab", t5::cmdline::takes::value, screenshot_page},
        {"--screenshot-erase", t5::cmdline::takes::value, screenshot_erase},
        {"--screenshot-connection", t5::cmdline::takes::value, screenshot_connection},
        {"--screenshot-scan", t5::cmdline::takes::value, screenshot_scan},
        {"--screenshot-history", t5::cmdline::takes::value, screenshot_history},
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
    const int connection = text_of(screenshot_connection, "0").toInt();
    const QString scan_picture = text_of(screenshot_scan, "");
    const QString history_picture = text_of(screenshot_history, "");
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
        bool scan_saved = true;
        if (connection == 1 && !scan_picture.isEmpty()) {
            choose_connection(w, 1, unattended);  // the panel the scan starts from
            scan_saved = picture_of_scan(w, scan_picture, unattended);
            std::fprintf(stderr, "lorvex: %s %s\n", scan_saved ? "saved" : "could not save",
                         scan_picture.toUtf8().constData());
        }
        choose_connection(w, connection, unattended);
        w.askbuttonClick();
        if (!w.show_tab(screenshot_tab))
            w.show_tab(QStringLiteral("pars_sheet"));
        QApplication::processEvents();
        const bool saved = w.grab().save(screenshot);
        std::fprintf(stderr, "lorvex: %s %s (download %s)\n", saved ? "saved" : "could not save",
                     screenshot.toUtf8().constData(), w.loaded ? "succeeded" : "failed");
        // The history dialog first: the erase window stays on the screen.
        bool history_saved = true;
        if (!history_picture.isEmpty()) {
            history_saved = picture_of_history(w, history_picture);
            std::fprintf(stderr, "lorvex: %s %s\n", history_saved ? "saved" : "could not save",
                         history_picture.toUtf8().constData());
        }
        bool erase_saved = true;
        if (!erase_picture.isEmpty()) {
            erase_saved = picture_of_erase(w, erase_picture, unattended);
            std::fprintf(stderr, "lorvex: %s %s\n", erase_saved ? "saved" : "could not save",
                         erase_picture.toUtf8().constData());
        }
        w.close();
        lorvex.finish();
        return saved && erase_saved && scan_saved && history_saved && w.loaded ? 0 : 1;
    }
    return lorvex.run();
}
