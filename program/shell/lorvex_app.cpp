// Start-up and end of the program.
#include "lorvex_app.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "aboutun.h"
#include "dialog_service.h"
#include "mainun.h"
#include "pwait_form.h"
#include "resize_un.h"
#include "selxls.h"
#include "zast_un.h"

namespace t5::shell {
namespace {

// The folder is chosen in this order: the option, then LORVEX_PROGRAM_DIR, then the folder of the
// executable; an empty value at any step passes on to the next.
QString program_folder(const start_options &o)
{
    if (!o.program_dir.isEmpty())
        return o.program_dir;
    const QString env = qEnvironmentVariable("LORVEX_PROGRAM_DIR");
    if (!env.isEmpty())
        return env;
    return QCoreApplication::applicationDirPath();
}

// The language a "lang.ini" selects, read without creating the file: no file
// means Russian (it would be created with "langid=0").
uint8_t peek_language(const QString &path)
{
    if (!QFileInfo::exists(path))
        return t5::lang::russian;
    // The file is only loaded, never saved, so reading the language here creates nothing.
    t5::lang::tlstring file(QFile::encodeName(path).toStdString());
    file.load();
    return t5::lang::language_from_langid(file.int_value("langid"));
}

QString config_folder(const start_options &o)
{
    // When the option is empty, the user's config folder is used.
    return o.config_dir.isEmpty() ? QString::fromStdString(user_config_folder()) : o.config_dir;
}

// The file a start reads: the user's own when there is one, else one beside
// the program (an older install keeps its choice), else the user's own (made
// there).
QString file_to_read(const QString &user_file, const QString &program_file)
{
    // For example, if the user file is missing and the program one exists, the program one is
    // read; if both are missing, the user path is returned, where the file will later be written.
    return !QFileInfo::exists(user_file) && QFileInfo::exists(program_file) ? program_file : user_file;
}

}  // namespace

// Only the first argument counts; for example, "x/f:data.arc" gives "data.arc", "data.arc" stays
// as it is, and "-v" gives an empty name.
QString command_line_file(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return {};
    const QString &a = arguments.first();
    const qsizetype slash = a.indexOf(QLatin1Char('/'));
    if (slash >= 0 && a.mid(slash + 1).startsWith(QStringLiteral("f:")))
        return a.mid(slash + 3);
    return a.startsWith(QLatin1Char('-')) ? QString() : a;
}

// Sends the file name as one line and waits at most 3 seconds for a line in answer; the result is
// true only if that answer starts with "ok", and an error, a disconnect or the timeout each give
// false.
bool hand_over(const QString &file)
{
    QLocalSocket socket;
    QEventLoop loop;
    bool taken = false;
    QByteArray answer;
    QObject::connect(&socket, &QLocalSocket::connected, &loop,
                     [&] { socket.write(file.toUtf8().replace('\n', ' ') + '\n'); });
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        answer += socket.readAll();
        if (answer.contains('\n')) {
            taken = answer.startsWith("ok");
            loop.quit();
        }
    });
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    socket.connectToServer(QString::fromStdString(single_instance::socket_path()));
    // If the connection already failed during connectToServer, the wait is skipped.
    if (socket.state() != QLocalSocket::UnconnectedState)
        loop.exec();
    return taken;
}

// The running copy's side: each connection sends one line, the file to open
// (empty: none); the window comes to the front and opens it.
class hand_over_server : public QObject {
public:
    explicit hand_over_server(Tmainform &window) : window_(window)
    {
        const QString path = QString::fromStdString(single_instance::socket_path());
        // Whoever left a socket there has ended: this copy holds the lock.
        QLocalServer::removeServer(path);
        // UserAccessOption lets only the same user connect to the socket.
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        server_.listen(path);
        connect(&server_, &QLocalServer::newConnection, this, [this] {
            // Takes every pending connection; each socket deletes itself once it disconnects.
            while (QLocalSocket *c = server_.nextPendingConnection()) {
                connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
                connect(c, &QLocalSocket::readyRead, this, [this, c] { take(c); });
            }
        });
    }

private:
    void take(QLocalSocket *c)
    {
        // Waits until a whole line has arrived; a sender that sends more than 64 KiB without a
        // newline is cut off.
        if (!c->canReadLine()) {
            if (c->bytesAvailable() > 64 * 1024)
                c->abort();
            return;
        }
        // chopped(1) drops the newline that readLine keeps.
        const QString file = QString::fromUtf8(c->readLine()).chopped(1);
        c->write("ok\n");
        c->flush();
        c->disconnectFromServer();
        // Opened from the loop, after the answer went out: the opening may
        // ask questions.
        QTimer::singleShot(0, &window_, [w = &window_, file] {
            w->showNormal();
            w->raise();
            w->activateWindow();
            if (!file.isEmpty())
                w->open_by_name(file);
        });
    }

    Tmainform &window_;
    QLocalServer server_;
};

lorvex_app::lorvex_app(const library_table &lib, t5::lang::localization &loc) : lib_(lib), loc_(loc) {}

lorvex_app::~lorvex_app()
{
    server_.reset();
    // The library's message handler is cleared only if start installed it.
    if (handler_set_ && lib_.set_message_handler)
        lib_.set_message_handler(nullptr);
}

bool lorvex_app::start(const start_options &options)
{
    const QDir config(config_folder(options)), program(program_folder(options));
    lang_path_ = config.filePath(QStringLiteral("lang.ini"));
    // The language is read from the file file_to_read picks, but finish always writes it to
    // lang_path_ in the config folder.
    const QString lang_read = file_to_read(lang_path_, program.filePath(QStringLiteral("lang.ini")));
    const uint8_t language = peek_language(lang_read);

    // A second copy refuses before it touches any file or registry value.
    qt_language_.set(language);
    if (!lock_.acquire()) {
        // The running copy takes the file (a name relative to this start's
        // folder made whole) and comes to the front.
        QString file = command_line_file(options.arguments);
        if (!file.isEmpty())
            file = QFileInfo(file).absoluteFilePath();
        handed_over_ = hand_over(file);
        if (!handed_over_)
            show_message(nullptr, QString::fromStdString(loc_.text(144, language)), QString::fromStdString(loc_.text(t5::lang::box_caption_error, language)),
                         dialog_service::icon::error);
        // A second copy always ends here with false, whether or not the hand-over succeeded.
        return false;
    }

    if (lib_.set_message_handler) {
        lib_.set_message_handler(&library_message);
        handler_set_ = true;
    }
    // The config folder is created only after the lock is held, so only the running copy writes
    // there.
    config.mkpath(QStringLiteral("."));
    lang_ = std::make_unique<t5::lang::tlangstring>(QFile::encodeName(lang_read).toStdString());
    lang_->load();
    const uint8_t index = lang_->language();

    main_ = std::make_unique<Tmainform>(lib_, loc_);
    about_ = std::make_unique<TAboutBox>(loc_, main_.get());
    pleasewait_ = std::make_unique<Tpleasewait_form>(main_.get());
    selxls_ = std::make_unique<Tselxls_frm>(loc_, main_.get());
    main_->set_pleasewait(pleasewait_.get());
    main_->set_selxls(selxls_.get());
    const QString recent_path = config.filePath(QString::fromLatin1(recent_files::file_name));
    // Like lang.ini, the list is read from whichever file file_to_read picks, and the user's path
    // is passed as the place to save it.
    main_->load_recent_files(file_to_read(recent_path, program.filePath(QString::fromLatin1(recent_files::file_name))),
                             recent_path);
    QObject::connect(main_.get(), &Tmainform::about_requested, main_.get(),
                     [this] { dialog_service::current().exec(*about_); });

    QObject::connect(main_.get(), &Tmainform::language_changed, main_.get(),
                     [this] { qt_language_.set(loc_.language()); });
    // The language is applied only after the language_changed handler is connected.
    main_->set_language(index);

    if (options.splash) {
        main_->show();
        Tzastavka_form splash(main_.get(), options.splash_ticks);
        // The splash runs modally over the window shown just before it, and blocks until it
        // closes.
        splash.exec();
    }
    // starting is cleared before the handler calls below.
    main_->starting = false;
    main_->show();
    record_start_geometry(*main_);

    // The speed and port handlers run once here, with the choices the combos hold at start.
    main_->speed_comboChange();
    main_->port_comboChange();

    // The server starts only once the window is shown, so a file handed over later opens in a
    // window that is ready.
    server_ = std::make_unique<hand_over_server>(*main_);
    const QString file = command_line_file(options.arguments);
    if (!file.isEmpty())
        main_->open_by_name(file);
    // This marks a full start; finish writes the language only when it is set.
    started_ = true;
    return true;
}

void lorvex_app::finish()
{
    // A second copy or a start that did not finish writes nothing.
    if (!started_ || !lang_)
        return;
    t5::lang::tlangstring file(QFile::encodeName(lang_path_).toStdString());
    // If the language cannot be saved to the user's lang.ini, the main window reports it.
    if (!file.save_language(loc_.language()))
        main_->report_unwritable(lang_path_);
}

int lorvex_app::run()
{
    const int code = QApplication::exec();
    // finish runs after the event loop ends and before the exit code is returned.
    finish();
    return code;
}

}  // namespace t5::shell
