// plot FILE: the graph of one parameter of an archive file, drawn as the
// window's graph tab draws it, into a PNG picture. The painting needs QtGui,
// and loading Qt would cost every other command of tovra its start-up time:
// tovra itself checks the command line and hands it to tovra-plot beside it
// (the same code built with Qt). A build without Qt says so.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "archive_source.h"
#include "cli.h"

#ifdef TOVRA_PLOT
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include "graph_paint.h"
#include "tablplot.h"
#endif

namespace cli {

namespace {

// -o and --output both set o_output, so either spelling names the picture.
constexpr option_row plot_rows[] = {
    {{"-o", t5::cmdline::takes::value, o_output}},
    {{"--output", t5::cmdline::takes::value, o_output}},
    {{"--param", t5::cmdline::takes::value, o_param}, "ИМЯ", "NAME",
     "volume_flow, steam_flow, total_volume, steam_temperature\n"
     "или заголовок столбца (по умолчанию первый из имеющихся)",
     "volume_flow, steam_flow, total_volume, steam_temperature\n"
     "or a column title (default: the first the records hold)"},
    {{"--width", t5::cmdline::takes::value, o_width}, "W", "W", "ширина графика в точках (497)",
     "width of the graph in pixels (497)"},
    {{"--height", t5::cmdline::takes::value, o_height}, "H", "H", "высота графика в точках (257)",
     "height of the graph in pixels (257)"},
    {{"--scale", t5::cmdline::takes::value, o_scale}, "P", "P", "ширина окна в процентах от срока архива (100)",
     "window width in percent of the archive's length (100)"},
    {{"--position", t5::cmdline::takes::value, o_position}, "K", "K", "номер записи у левого края (0)",
     "record at the left edge (0)"},
    {{"--marks", t5::cmdline::takes::value, o_marks}, "M", "M",
     "засечки по времени: минуты, часы (по умолчанию), сутки", "time marks every minute, hour (default) or day"},
    archive_row, range_row, interval_row, lang_row,
};

// The defaults match the help: 497 x 257 pixels, the whole archive length, the first record at the
// left edge. marks is an index into minute, hour, day, so 1 means hours.
struct plot_options {
    std::string output;
    std::string param;
    int width = 497, height = 257;
    int scale = 100;
    int position = 0;
    int marks = 1;
};

#ifdef TOVRA_PLOT
// The field a --param names: a key or a column title in either language.
int field_named(const t5::archive::archive_model &m, const std::string &name)
{
    // A fixed key such as "volume_flow" wins first. Otherwise the name is compared with each of
    // the four fields' captions in languages 0 and 1. -1 means no match.
    static const struct {
        const char *key;
        t5::archive::field_index field;
    } keys[] = {{"volume_flow", t5::archive::f_volume_flow},
                {"steam_flow", t5::archive::f_steam_flow},
                {"total_volume", t5::archive::f_total_volume},
                {"steam_temperature", t5::archive::f_steam_temperature}};
    for (const auto &k : keys)
        if (name == k.key)
            return k.field;
    for (const auto &k : keys) {
        const int32_t id = m.field(k.field).caption_id;
        for (uint8_t language : {uint8_t(0), uint8_t(1)})
            if (name == t5::lang::lorvex_localization().text(id, language))
                return k.field;
    }
    return -1;
}
#endif

}  // namespace

const command_help plot_help {
    "Использование: tovra plot ФАЙЛ -o РИСУНОК.png [--param ИМЯ] [--archive N]\n"
    "                  [--range \"Д.ММ ЧЧ:ММ\" \"Д.ММ ЧЧ:ММ\"] [--interval K]\n"
    "                  [--width W] [--height H] [--scale P] [--position K]\n"
    "                  [--marks minute|hour|day] [--lang ru|en]\n",
    "Usage: tovra plot FILE -o PICTURE.png [--param NAME] [--archive N]\n"
    "                  [--range \"D.MM HH:MM\" \"D.MM HH:MM\"] [--interval K]\n"
    "                  [--width W] [--height H] [--scale P] [--position K]\n"
    "                  [--marks minute|hour|day] [--lang ru|en]\n",
    plot_rows, nullptr, nullptr, true};

namespace {

// The plot's own options: false with an error message.
bool plot_options_of(const request &a, plot_options &o, std::string &error)
{
    o.output = a.get(o_output).value_or("");
    o.param = a.get(o_param).value_or("");
    // Both sizes go through the same check; a bad --width is reported before a bad --height.
    for (opt key : {o_width, o_height})
        if (auto v = a.get(key); v && !parse_int(*v, 20, 10000, key == o_width ? o.width : o.height)) {
            error = (key == o_width ? "--width" : "--height") + std::string(tr(": от 20 до 10000 точек", ": 20 to 10000 pixels"));
            return false;
        }
    if (auto v = a.get(o_scale); v && !parse_int(*v, 1, 100, o.scale)) {
        error = tr("--scale: от 1 до 100", "--scale: 1 to 100");
        return false;
    }
    if (auto v = a.get(o_position); v && !parse_int(*v, 0, 100000, o.position)) {
        error = tr("--position: номер записи от 0", "--position: a record number from 0");
        return false;
    }
    if (auto v = a.get(o_marks)) {
        const char *const kinds[] = {"minute", "hour", "day"};
        o.marks = -1;
        // The index of the matching word becomes o.marks; any other word leaves it at -1 and
        // fails.
        for (int k = 0; k < 3; ++k)
            if (*v == kinds[k])
                o.marks = k;
        if (o.marks < 0) {
            error = "--marks: minute, hour " + std::string(tr("или", "or")) + " day";
            return false;
        }
    }
    return true;
}

}  // namespace

int cmd_plot(const request &a)
{
    archive_choice choice;
    plot_options o;
    std::string error;
    // The plot options are checked before the archive choice. Either failure prints the help and
    // exits 2.
    if (!plot_options_of(a, o, error) || !archive_choice_of(a, choice, error)) {
        print_help(plot_help, stderr);
        return fail(error, 2);
    }
    if (o.output.empty()) {
        print_help(plot_help, stderr);
        return fail(tr("не указан файл рисунка (-o)", "no picture file given (-o)"), 2);
    }

#ifndef TOVRA_PLOT
    char self[4096];
    // readlink does not end the text with a null, hence self[n] below. The painter is looked for
    // in the same folder as the running program.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string painter;
    if (n > 0) {
        self[n] = '\0';
        painter = self;
        painter = painter.substr(0, painter.rfind('/') + 1) + "tovra-plot";
    }
    if (painter.empty() || ::access(painter.c_str(), X_OK) != 0)
        return fail(tr("tovra plot есть только в сборке с Qt", "tovra plot needs the build with Qt"));
    std::vector<char *> args;
    char name[] = "tovra-plot", lang_option[] = "--lang", ru[] = "ru", en[] = "en";
    // --lang goes first, carrying this process's choice, and the original words follow unchanged
    // for tovra-plot to parse again.
    args.insert(args.end(), {name, lang_option, lang == 0 ? ru : en});
    for (const std::string &w : a.words)
        args.push_back(const_cast<char *>(w.c_str()));
    args.push_back(nullptr);
    // Flushes every stdio stream, because execv replaces the process and anything still buffered
    // would be lost.
    std::fflush(nullptr);
    ::execv(painter.c_str(), args.data());
    // Reached only if execv itself failed; errno tells why.
    return fail(tr("не удается запустить ", "cannot start ") + painter + ": " + std::strerror(errno));
#else
    opened_archive archive;
    int status = 0;
    if (!archive.open(choice, status))
        return status;
    t5::archive::archive_model &m = archive.model();

    // Fonts and painting need a GUI application, never a screen.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QGuiApplication keeps argc and argv by reference, so they are static to outlive the
    // application object.
    static int app_argc = 1;
    static char app_name[] = "tovra";
    static char *app_argv[] = {app_name, nullptr};
    QGuiApplication app(app_argc, app_argv);

    t5::archive::graph_view g(m, o.width, o.height);
    // nothing_to_draw is asked only after reset, which sets up the view from the model.
    g.reset();
    if (g.nothing_to_draw())
        return fail(tr("в записях архива нет величины для графика", "the archive's records hold nothing to plot"));
    if (!o.param.empty()) {
        const int f = field_named(m, o.param);
        // A known name is still refused when the model does not show that field for these records.
        if (f < 0 || !m.shown(static_cast<t5::archive::field_index>(f)))
            return fail(tr("в записях архива нет величины ", "the archive's records do not hold ") + o.param, 2);
        g.choose_parameter(m.text(m.field(static_cast<t5::archive::field_index>(f)).caption_id));
    }
    g.set_scale_percent(o.scale);
    g.set_position(o.position);
    g.set_mark_kind(static_cast<uint8_t>(o.marks));

    // g.parameter() is either the field chosen above or the view's own default, so the caption
    // names what is drawn.
    const std::string caption = m.text(m.field(static_cast<t5::archive::field_index>(g.parameter())).caption_id) +
                                "  —  " + m.archive_name(m.shown_archive());
    const QImage picture = t5::shell::graph_picture(g, QString::fromStdString(caption), QGuiApplication::font());
    if (!picture.save(QString::fromLocal8Bit(o.output.c_str()), "PNG"))
        return fail(tr("не удается записать ", "cannot write ") + o.output);
    return 0;
#endif
}

}  // namespace cli
