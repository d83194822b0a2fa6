// lorvex offscreen: from opening an archive file by name to every view
// ready (parameters tab, archive chooser, table, text view and its file,
// graph), for the largest archives the settings allow: one archive of 7,872
// records, and three full archives of a simulated meter.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTableView>

#include "dialog_service.h"
#include "graph_view.h"
#include "lang/strings.h"
#include "library_table.h"
#include "lorvex_app.h"
#include "mainun.h"
#include "support/largest_archive.h"
#include "support/sim_process.h"
#include "table_view.h"
#include "text_view.h"

namespace {

// Messages would stop the run; they are counted and answered OK.
class counting_dialogs : public t5::shell::dialog_service {
public:
    // Counts every message the application shows during the run; a nonzero count is printed at the
    // end.
    int messages = 0;
    // Logs the text to stderr and answers ok without waiting, so a message cannot hold up a timed
    // run.
    int message(QWidget *, const QString &text, const QString &, icon, int) override
    {
        ++messages;
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        return ok;
    }
};

}  // namespace

int main(int argc, char **argv)
{
    // A count below 1, or one that atoi cannot read (0), becomes 1, so ms always has an entry and
    // the best and median exist.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    // A platform the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testsupport::temp_dir dir;
    // A private registry, runtime and home folder: the text view file goes
    // to the documents folder there.
    const std::string home = dir.file("home"), reg = dir.file("registry"), run = dir.file("run");
    std::filesystem::create_directories(home + "/Documents");
    std::filesystem::create_directories(reg);
    std::filesystem::create_directories(run);
    // The runtime folder gets owner-only permissions, as Qt expects of XDG_RUNTIME_DIR.
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("TOVRA_REGISTRY", reg.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);

    const std::string three = dir.file("three.st5"), single = dir.file("single.st5");
    { testsupport::sim_process sim({"--records", "100000", "--dump", three}); }
    std::string error;
    if (!bench::write_single_archive_file(single, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    // Made after the environment is set, so the platform and the private folders are in force when
    // Qt starts.
    QApplication app(argc, argv);
    counting_dialogs dialogs;
    // Installed before start, so messages from start-up are counted too.
    t5::shell::dialog_service::install(&dialogs);
    t5::shell::library_table lib;
    t5::shell::bind_library(lib, &t5_export_by_ordinal);
    t5::shell::lorvex_app lorvex(lib, t5::lang::lorvex_localization());
    t5::shell::start_options options;
    options.program_dir = QString::fromStdString(dir.path());
    options.splash = false;
    if (!lorvex.start(options))
        return 1;
    t5::shell::Tmainform &w = lorvex.main_window();
    // The window's panels, reached by their object names.
    auto *table_view = w.findChild<t5::shell::table_panel *>(QStringLiteral("table_panel"));
    auto *text_view = w.findChild<t5::shell::text_panel *>(QStringLiteral("text_panel"));
    auto *graph_view = w.findChild<t5::shell::graph_panel *>(QStringLiteral("graph_panel"));
    // A missing panel would break the optional per-step timing below, so the run ends before
    // anything is timed.
    if (!table_view || !text_view || !graph_view) {
        std::fprintf(stderr, "the window has no table, text or graph panel\n");
        return 1;
    }

    std::printf("lorvex offscreen: open an archive file by name until every view is ready (%d runs)\n", runs);
    std::printf("%-24s %8s %10s %10s %10s\n", "input", "records", "best ms", "median ms", "text lines");
    const struct {
        const char *name;
        std::string file;
        bool pleasewait;
    } inputs[] = {{"one archive of 7,872", single, true},
                  {"three full archives", three, true},
                  // The same without the please-wait window's progress, to
                  // tell its share.
                  {"  7,872, no progress", single, false},
                  {"  three, no progress", three, false}};
    for (const auto &in : inputs) {
        // With null, the open runs without the please-wait window, which gives the two extra rows
        // their meaning.
        w.set_pleasewait(in.pleasewait ? &lorvex.pleasewait_form() : nullptr);
        std::vector<double> ms;
        int records = 0;
        for (int r = 0; r < runs; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            const bool opened = w.open_by_name(QString::fromStdString(in.file));
            // Inside the timed span: the paint of the shown tab counts as part of the open.
            QCoreApplication::processEvents();  // the shown tab paints
            const auto t1 = std::chrono::steady_clock::now();
            // The check comes after t1, so it stays out of the measured time.
            if (!opened || w.data_error) {
                std::fprintf(stderr, "%s: not opened\n", in.file.c_str());
                return 1;
            }
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            // Reset on every run; the printed count is the total fetched for archives 1 to 3 after
            // the last run.
            records = 0;
            for (int n = 1; n <= 3; ++n)
                records += w.model().store().fetched(n);
        }
        // After the sort, front is the best run and ms[size/2] the median (for 20 runs, the 11th).
        std::sort(ms.begin(), ms.end());
        // Each step runs once more on its own, on the state the last open left.
        if (std::getenv("BENCH_VIEWS_PARTS")) {
            const auto part = [](const char *what, auto &&f) {
                const auto a = std::chrono::steady_clock::now();
                f();
                const auto b = std::chrono::steady_clock::now();
                std::printf("  %-28s %8.2f ms\n", what, std::chrono::duration<double, std::milli>(b - a).count());
            };
            part("model rebuild", [&] { w.model().rebuild(); });
            part("table", [&] { table_view->show_table(false); });
            QString err;
            part("text view and its file", [&] { text_view->build(w.model().text_lines(), w.archive_folder, err); });
            part("graph", [&] { graph_view->reset(); });
            part("paint", [&] { w.repaint(); });
            part("fetch records", [&] { w.fetch_records(); });
        }
        // The text-line count is the text view's block count after the last run.
        std::printf("%-24s %8d %10.1f %10.1f %10lld\n", in.name, records, ms.front(), ms[ms.size() / 2],
                    static_cast<long long>(text_view->RichEd->blockCount()));
    }
    if (dialogs.messages)
        std::printf("(%d messages were shown)\n", dialogs.messages);
    w.saved = true;
    w.close();
    lorvex.finish();
    return 0;
}
