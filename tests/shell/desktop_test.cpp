// lorvex as a desktop program: the port box with the machine's serial
// devices, typed texts that choose nothing, the user's own settings files.
#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "lang_updaters.h"
#include "registry/registry.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

// Global because record_device is a plain function with no captured state, and the library table
// takes it by pointer; it outlives each test, so SetUp clears it.
std::string g_device;  // what the window handed to the library as COM1's device
// A null path is stored as "<default>" so the tests can tell the window passing no device apart
// from passing an empty string; the first port test expects "<default>" after COM1 is typed.
void record_device(uint8_t, const char *path) { g_device = path ? path : "<default>"; }

// Runs the shell against a fake device tree under the test's temporary folder, named to the
// program through TOVRA_DEVICE_ROOT, and records every device path the window hands to the
// library.
class DesktopTest : public ShellTest {
protected:
    void SetUp() override
    {
        // Base setup comes first, because the lines below build on its temporary folder dir_ and
        // its library table lib_.
        ShellTest::SetUp();
        // A fake device tree: one FTDI adapter by its stable name.
        root_ = dir_.file("devroot");
        // The by-id folder holds the stable name; the device node itself is an empty plain file
        // here.
        std::filesystem::create_directories(root_ + "/dev/serial/by-id");
        write_file(root_ + "/dev/ttyUSB0", "");
        // The link target is relative to the by-id folder, so ../../ttyUSB0 resolves to
        // root_/dev/ttyUSB0 wherever the tree lies.
        std::filesystem::create_symlink("../../ttyUSB0", root_ + "/dev/serial/by-id/" + id_);
        // The tty's interface directory sits two levels below usb1/1-1, whose product file
        // supplies the text of the expected item "FT232R USB UART (ttyUSB0)".
        std::filesystem::create_directories(root_ + "/sys/devices/usb1/1-1/1-1:1.0/ttyUSB0");
        write_file(root_ + "/sys/devices/usb1/1-1/product", "FT232R USB UART\n");
        std::filesystem::create_directories(root_ + "/sys/class/tty/ttyUSB0");
        // Three levels up from sys/class/tty/ttyUSB0 is sys, so this link lands on the interface
        // directory made above.
        std::filesystem::create_symlink("../../../devices/usb1/1-1/1-1:1.0/ttyUSB0",
                                        root_ + "/sys/class/tty/ttyUSB0/device");
        ::setenv("TOVRA_DEVICE_ROOT", root_.c_str(), 1);
        // Cleared here because the global keeps the value from the previous test.
        g_device.clear();
        // Replaces the port-device setter in the shell's function table, so each device the window
        // chooses ends up in g_device.
        lib_.set_port_device = &record_device;
    }
    void TearDown() override
    {
        ::unsetenv("TOVRA_DEVICE_ROOT");
        // The variable is removed before the base teardown, so no later test sees the fake tree.
        ShellTest::TearDown();
    }
    // Types into an editable box and presses Enter, as a user does.
    static void type_into(QComboBox *box, const QString &text)
    {
        // Selecting the whole text first makes the typed keys replace what the box shows rather
        // than append to it.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
        // Return commits the text, as a user would; the tests then check what the box chose.
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    }
    // The root-prefixed by-id path, the form the window stores and hands to the library for the
    // adapter.
    std::string adapter() const { return root_ + "/dev/serial/by-id/" + id_; }

    // Temporary folder that acts as the filesystem root for device lookups.
    std::string root_;
    // Only the path adapter() builds from this name under root_ names the device; the same name
    // under a bare /dev does not.
    const std::string id_ = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
};

// The adapter is listed by product name, while ttyACM0, made without sysfs entries, is listed by
// its path. Choosing the adapter keeps port index 0 and sets port_device. Closing saves the path
// under "comport", and the next start restores it.
TEST_F(DesktopTest, PortBoxListsTheAdapterByNameAndRemembersItsPath)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    // Plugged in after the start: the box lists it when it opens.
    write_file(root_ + "/dev/ttyACM0", "");
    // Opening the popup refreshes the list; ttyACM0 was created after the start and must still
    // show up.
    ui.port_combo->showPopup();
    ui.port_combo->hidePopup();
    QStringList items;
    for (int i = 0; i < ui.port_combo->count(); ++i)
        items << ui.port_combo->itemText(i);
    // ttyACM0 has no sysfs entry, so it appears by its path relative to root_, without the root
    // prefix.
    EXPECT_EQ(items, (QStringList {QStringLiteral("COM1"), QStringLiteral("COM2"),
                                   QStringLiteral("FT232R USB UART (ttyUSB0)"), QStringLiteral("/dev/ttyACM0")}));

    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the test
    // emits it itself.
    ui.port_combo->setCurrentIndex(2);
    emit ui.port_combo->activated(2);
    // The adapter is driven as COM1: the index stays 0 and the device path carries the choice.
    EXPECT_EQ(w.port_index, 0);
    EXPECT_EQ(w.port_device.toStdString(), adapter());
    EXPECT_EQ(g_device, adapter());
    // Closing writes the settings, so the registry is read only afterwards.
    w.close();
    t5::registry::key k;
    // value_or("") turns a missing value into an empty string, which then fails the comparison.
    ASSERT_TRUE(k.open(t5::registry::hive::local_machine, t5::shell::settings_key, false));
    EXPECT_EQ(k.read_string("comport").value_or(""), adapter());
    // Destroying the app ends this run, so the next start reads the saved settings afresh.
    app_.reset();

    // The next start chooses it again; COM1 then leads where it led before.
    g_device.clear();
    ASSERT_TRUE(start());
    EXPECT_EQ(controls().port_combo->currentText(), QStringLiteral("FT232R USB UART (ttyUSB0)"));
    EXPECT_EQ(g_device, adapter());
    // Typing COM1 returns to the built-in port: the library receives a null path, recorded as
    // "<default>", and port_device is emptied.
    type_into(controls().port_combo, QStringLiteral("COM1"));
    EXPECT_EQ(g_device, "<default>");
    EXPECT_TRUE(window().port_device.isEmpty());
}

// Each case types into a box and expects the same item count, so typed text never becomes a new
// item. The shown item is either the one named or the earlier choice.
TEST_F(DesktopTest, TypedTextsThatNameNoItemLeaveTheChoiceAndAddNoItem)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    struct typed_case {
        QComboBox *box;
        const char *typed;
        const char *shown;  // the item shown afterwards
    };
    // Cases run in order, each from the previous outcome. COM2 is chosen first, so every rejected
    // port text leaves COM2. The by-id path without the root_ prefix names no listed device. 57600
    // is chosen next, and both 1234 and 115200 leave it.
    const typed_case cases[] = {
        {ui.port_combo, "COM2", "COM2"},
        {ui.port_combo, "/dev/ttyUSB7", "COM2"},
        {ui.port_combo, "ttyUSB0", "COM2"},
        {ui.port_combo, "", "COM2"},
        {ui.port_combo, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "COM2"},
        {ui.speed_combo, "57600", "57600"},
        {ui.speed_combo, "1234", "57600"},
        {ui.speed_combo, "115200", "57600"},
    };
    for (const typed_case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Counted before typing, to catch an item the typing adds.
        const int items = c.box->count();
        type_into(c.box, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.box->count(), items);
        EXPECT_EQ(c.box->currentText(), QString::fromLatin1(c.shown));
    }
    // A device path that names a listed device chooses it.
    const std::string path = adapter();
    // With the root_ prefix, the typed path equals the adapter's stored path and selects it,
    // unlike the bare by-id path in the table.
    type_into(ui.port_combo, QString::fromStdString(path));
    EXPECT_EQ(w.port_device.toStdString(), path);
    EXPECT_EQ(ui.port_combo->currentText(), QStringLiteral("FT232R USB UART (ttyUSB0)"));
    // Choosing a device by its path brings up no message.
    EXPECT_TRUE(dialogs_.messages.empty());
}

// With config_ removed, only the program folder's files can be read. Read and execute rights alone
// make writing there fail, so the settings saved must land in config_.
TEST_F(ShellTest, ReadOnlyProgramFolderKeepsLanguageAndRecentFiles)
{
    // An older install: both files beside the program, which the user may
    // not write.
    std::filesystem::remove_all(config_);
    write_file(program_ + "/lang.ini", "langid=1\n");
    // The recent list has four slots, with unused ones written as ---; /old/a.st5 is entry 1.
    write_file(program_ + "/vamilors.ini", "[The recent files]\n/old/a.st5\n---\n---\n---\n");
    std::filesystem::permissions(program_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    ASSERT_TRUE(start());
    EXPECT_EQ(loc_.language(), 1);
    EXPECT_EQ(window().recent.entry(1), QStringLiteral("/old/a.st5"));
    // Triggering the Russian item is what the later check of langid=0 relies on.
    controls().ruslang_item->trigger();
    // The new entry takes slot 1, pushes /old/a.st5 to slot 2, and the last --- drops out of the
    // four slots.
    window().recent.add(QStringLiteral("/new/b.st5"));
    window().close();
    // The files are read only after finish() and the app's destruction.
    app_->finish();
    app_.reset();
    // Write rights are restored before the checks, so the folder can be removed later even if a
    // check fails.
    std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
    EXPECT_EQ(read_text(config_ + "/lang.ini"), "langid=0\n");
    // The rewritten list keeps four lines and uses CRLF line ends, unlike the file it was read
    // from.
    EXPECT_EQ(read_text(config_ + "/vamilors.ini"),
              "[The recent files]\r\n/new/b.st5\r\n/old/a.st5\r\n---\r\n---\r\n");
    EXPECT_EQ(read_text(program_ + "/lang.ini"), "langid=1\n") << "the program's folder is only read";
    EXPECT_TRUE(dialogs_.messages.empty());

    // The next start reads the user's own files.
    ASSERT_TRUE(start());
    // config_ now holds both files, and they win over the program folder's langid=1.
    EXPECT_EQ(loc_.language(), 0);
    EXPECT_EQ(window().recent.entry(1), QStringLiteral("/new/b.st5"));
}

TEST_F(ShellTest, AFileThatCannotBeWrittenIsReportedOnceInTheLanguage)
{
    ASSERT_TRUE(start());
    controls().englang_item->trigger();
    // The user's config folder is taken by files of the same names that are
    // folders: neither list nor language can be written.
    app_.reset();
    std::filesystem::remove_all(config_);
    // Directories with the files' names make both writes fail, while reading finds no file.
    std::filesystem::create_directories(config_ + "/vamilors.ini");
    std::filesystem::create_directories(config_ + "/lang.ini");
    write_file(program_ + "/lang.ini", "langid=1\n");
    ASSERT_TRUE(start());
    // Messages from the start are dropped so that only the writes count.
    dialogs_.messages.clear();
    window().write_recent_files();
    // A second failing write of the recent list must not be reported again.
    window().write_recent_files();
    window().close();
    app_->finish();
    // The two writes and the close give exactly two messages: one for the recent list and one for
    // the language file.
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    // English is expected because this start read langid=1 from the program folder, config_
    // holding no readable lang.ini.
    EXPECT_TRUE(dialogs_.messages[0].text.startsWith(en(1400))) << dialogs_.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs_.messages[0].text.contains(QStringLiteral("vamilors.ini")));
    EXPECT_TRUE(dialogs_.messages[1].text.contains(QStringLiteral("lang.ini")));
}

// Runs what the real dialog service shows: the first modal window that
// appears is handed to look_at, then closed.
template <typename Dialog>
void when_shown(std::function<void(Dialog &)> look_at)
{
    // singleShot with 0 runs the lambda from the event loop, which the caller's blocking dialog
    // call spins, so when_shown must be called before that call.
    QTimer::singleShot(0, [look_at] {
        QWidget *modal = nullptr;
        // Polls for up to 5000 ms until a modal widget is on screen; modal keeps whatever was
        // found last.
        wait_until([&] { return (modal = QApplication::activeModalWidget()) != nullptr; }, 5000);
        auto *d = qobject_cast<Dialog *>(modal);
        if (!d) {
            ADD_FAILURE() << "no dialog of that kind";
            // A dialog of the wrong kind is closed anyway, so the blocking call returns and the
            // test can go on.
            if (modal)
                modal->close();
            return;
        }
        look_at(*d);
        // Rejecting ends the dialog's loop and returns control to the code that called the dialog
        // service.
        d->reject();
    });
}

TEST_F(ShellTest, ToolkitButtonsSpeakTheChosenLanguage)
{
    write_file(config_ + "/lang.ini", "langid=0\n");
    ASSERT_TRUE(start());
    // Unlike dialogs_, this service shows real Qt dialogs, whose standard button texts come from
    // the toolkit's translations.
    dialog_service qt_dialogs;  // the one the program shows
    struct language_case {
        QAction *item;
        QStringList buttons;  // Yes, No, Cancel
        QString file_dialog_word;
    };
    const language_case cases[] = {
        {controls().ruslang_item, {QStringLiteral("&Да"), QStringLiteral("&Нет"), QStringLiteral("Отмена")},
         QStringLiteral("&Имя файла:")},
        {controls().englang_item, {QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")},
         QStringLiteral("File &name:")},
    };
    for (const language_case &c : cases) {
        SCOPED_TRACE(c.buttons.join(QLatin1Char(' ')).toStdString());
        // Switching language must also switch the toolkit's translations, which the buttons below
        // show.
        c.item->trigger();
        QStringList shown;
        when_shown<QMessageBox>([&](QMessageBox &box) {
            // A missing button is recorded as an empty string, so the list always has three
            // entries and a mismatch shows which one is missing.
            for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                shown << (box.button(b) ? box.button(b)->text() : QString());
        });
        qt_dialogs.message(&window(), QStringLiteral("?"), QStringLiteral("!"), dialog_service::icon::question,
                           dialog_service::yes | dialog_service::no | dialog_service::cancel);
        EXPECT_EQ(shown, c.buttons);

        // The save dialog speaks the language and leaves the overwrite
        // question to the program.
        bool confirms = true;
        QStringList labels;
        when_shown<QFileDialog>([&](QFileDialog &d) {
            // confirms turns false when the dialog is told not to confirm overwrites, which is the
            // state the test expects.
            confirms = !d.testOption(QFileDialog::DontConfirmOverwrite);
            for (QLabel *l : d.findChildren<QLabel *>())
                labels << l->text();
        });
        // Returns only after when_shown has rejected the dialog; nullptr passes no place for the
        // chosen value.
        qt_dialogs.save_file(&window(), QStringLiteral("t"), QString::fromStdString(dir_.path()), QStringLiteral("a"),
                             QStringLiteral("Text|*.txt"), nullptr);
        EXPECT_FALSE(confirms);
        EXPECT_TRUE(labels.contains(c.file_dialog_word)) << labels.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(ShellTest, ClosingDuringADownloadAsksThenBreaksAndCloses)
{
    start_sim({"--pace"});  // 600 bit/s: the download would take minutes
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    ASSERT_TRUE(w.isVisible());
    // Answers are used in order: No for the first close, Yes for the second.
    dialogs_.answers = {dialog_service::no, dialog_service::yes};
    int closes = 0;
    bool open_after_no = false;
    QTimer watcher;
    watcher.setInterval(50);
    // Closes only while the download is under way (state 7 with at least one item processed), and
    // at most twice.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (closes >= 2 || t5_svaz_state() != 7 || t5_processed() < 1)
            return;
        w.close();
        // Right after the first close, answered No, the window must still be visible and busy,
        // with the job unfinished.
        if (++closes == 1)
            open_after_no = w.isVisible() && w.busy && !t5_comwork_finished();
    });
    watcher.start();
    QElapsedTimer took;
    took.start();
    // The watcher fires meanwhile, because the event loop keeps running until this call returns.
    w.askbuttonClick();  // returns when the job has ended
    watcher.stop();
    EXPECT_TRUE(wait_until([&] { return !w.isVisible(); }, 5000));
    // The paced download would take minutes, so ending within 15 s shows that the Yes answer broke
    // it off.
    EXPECT_LT(took.elapsed(), 15000);
    EXPECT_TRUE(open_after_no) << "No keeps the window and the download";
    EXPECT_EQ(closes, 2);
    // Each close asks one question, and no question about saving appears.
    ASSERT_EQ(dialogs_.messages.size(), 2u) << "one question per close, none about saving";
    for (const shown_message &m : dialogs_.messages) {
        EXPECT_EQ(m.text, ru(1401));
        EXPECT_EQ(m.buttons, dialog_service::yes | dialog_service::no);
    }
    EXPECT_FALSE(w.loaded);
    EXPECT_FALSE(w.busy);
}

TEST_F(ShellTest, SecondStartHandsItsFileToTheRunningWindow)
{
    const std::string file = dir_.file("meter.st5");
    {
        // The scope ends once the dump file exists with data, and the simulator object is
        // destroyed there.
        testsupport::sim_process dumping({"--dump", file});
        ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) > 0; }));
    }
    ASSERT_TRUE(start());
    ASSERT_FALSE(window().loaded);
    // Minimized so that the check below can see the hand-over bring the window back.
    window().showMinimized();

    // A second start of the program with the file named plainly.
    t5::lang::localization other_loc {t5::lang::lorvex_pool()};
    // A second app with the same library table but its own localization, as another start of the
    // program would have.
    t5::shell::lorvex_app second(lib_, other_loc);
    t5::shell::start_options o;
    o.program_dir = QString::fromStdString(program_);
    o.arguments = {QString::fromStdString(file)};
    o.splash = false;
    // start returns false because this instance hands the file to the running window instead of
    // opening its own.
    EXPECT_FALSE(second.start(o));
    EXPECT_TRUE(second.handed_over());
    // The running window loads the file later, so it is polled for up to 5000 ms.
    EXPECT_TRUE(wait_until([&] { return window().loaded; }, 5000));
    EXPECT_EQ(window().current_file.toStdString(), file);
    EXPECT_FALSE(window().isMinimized());
    EXPECT_TRUE(dialogs_.messages.empty()) << "no refusal";
}

TEST_F(ShellTest, StandardShortcutsAndEveryFieldNamedByItsLabel)
{
    // Language 1 makes the labels comparable with en().
    write_file(config_ + "/lang.ini", "langid=1\n");
    ASSERT_TRUE(start());
    const main_controls ui(window());
    EXPECT_EQ(ui.open_item->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(ui.saveas_item->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(window().findChild<QAction *>(QStringLiteral("exit_item"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(ui.sod_item->shortcut(), QKeySequence(QStringLiteral("F1")));
    // Each field is paired with the string id of its label; the label text without its access key
    // must be the field's accessible name.
    const std::pair<QWidget *, int32_t> fields[] = {
        {ui.port_combo, 116},    {ui.speed_combo, 117}, {ui.state_obmen_edit, 119}, {ui.arcsel_combo, 115},
        {ui.vtot_edit, 605},     {ui.dtime_edit, 606},  {ui.timenar_edit, 607},     {ui.sreda_edit, 626},
        {ui.serial2_edit, 1410},
    };
    for (const auto &[field, label] : fields) {
        SCOPED_TRACE(field->objectName().toStdString());
        // The access-key marker is not part of the spoken name, so it is stripped before the
        // comparison.
        const QString words = t5::shell::without_access_key(en(label));
        EXPECT_EQ(field->accessibleName(), words);
        // Screen readers find the label by its relation to the field.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(a, nullptr);
        const auto labels = a->relations(QAccessible::Label);
        // Exactly one label relation, so a screen reader finds no second, different label.
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels[0].first->text(QAccessible::Name), words);
    }
}

// Answers the file dialogs with names in turn and records the folder each
// started in.
class folder_dialogs : public scripted_dialogs {
public:
    // The folder each dialog started in, in call order.
    std::vector<QString> started_in;
    // Answers used in order; when the queue is empty, next returns an empty string, which stands
    // for a cancel.
    std::deque<QString> names;
    // Both overrides share this, so opens and saves draw from one queue and add to one record.
    QString next(const QString &folder)
    {
        started_in.push_back(folder);
        if (names.empty())
            return {};
        const QString n = names.front();
        names.pop_front();
        return n;
    }
    QString open_file(QWidget *, const QString &, const QString &folder, const QString &) override
    {
        return next(folder);
    }
    QString save_file(QWidget *, const QString &, const QString &folder, const QString &, const QString &,
                      int *chosen) override
    {
        // Sets the chosen value to 1 whenever the caller passes a place for it.
        if (chosen)
            *chosen = 1;
        return next(folder);
    }
};

TEST_F(ShellTest, FileDialogsStartWhereTheLastOneWasLeftAcrossRuns)
{
    folder_dialogs files;
    // This test's service replaces dialogs_, which is installed again at the end.
    dialog_service::install(&files);
    // Where the first dialog of a run starts when no folder has been remembered.
    const QString archives = QString::fromStdString(home_ + "/Documents");
    const QString a = QString::fromStdString(dir_.file("a")), b = QString::fromStdString(dir_.file("b"));
    std::filesystem::create_directories(a.toStdString());
    std::filesystem::create_directories(b.toStdString());
    ASSERT_TRUE(start());
    const auto open = [&] { window().open_itemClick(); };
    const auto save_text = [&] { window().savtxt_buttonClick(); };
    struct step {
        std::function<void()> dialog;
        QString answer;      // the file chosen (empty: cancelled)
        QString started_in;  // the folder the dialog started in
    };
    // A cancel leaves the start folder unchanged. A chosen file's folder becomes the next start,
    // whether it was opened or saved and whether the file exists, as none.st5 does not.
    const step steps[] = {
        {open, {}, archives},  // first time: the archive folder; cancelled
        {open, a + QStringLiteral("/none.st5"), archives},
        {save_text, b + QStringLiteral("/t.txt"), a},
        {open, {}, b},
    };
    for (const step &s : steps) {
        // One answer per step.
        files.names = {s.answer};
        s.dialog();
        ASSERT_FALSE(files.started_in.empty());
        EXPECT_EQ(files.started_in.back(), s.started_in);
    }
    // The next run starts where this one left off, while that folder is there.
    app_.reset();
    // A fresh start after the reset shows that the folder is kept across runs.
    ASSERT_TRUE(start());
    files.names = {};
    window().open_itemClick();
    EXPECT_EQ(files.started_in.back(), b);
    // Once b is removed, the remembered folder is gone and the dialog falls back to the archive
    // folder.
    std::filesystem::remove_all(b.toStdString());
    window().savtxt_buttonClick();
    EXPECT_EQ(files.started_in.back(), archives);
    dialog_service::install(&dialogs_);
}

TEST_F(ShellTest, APortThatCannotBeOpenedSaysWhyInTheLanguage)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const std::string none = dir_.file("no-such-adapter");
    // Port 0 gets a path that does not exist, so opening it fails with ENOENT, whose text must
    // follow the chosen language.
    t5_set_port_device(0, none.c_str());
    const struct {
        QAction *language;
        QString opening, reason;
    } cases[] = {
        {controls().ruslang_item, QStringLiteral("не удается открыть "), QStringLiteral(": Нет такого файла или папки;")},
        {controls().englang_item, QStringLiteral("cannot open "), QStringLiteral(": No such file or directory;")},
    };
    for (const auto &c : cases) {
        c.language->trigger();
        // Pressing the button tries the port, and the failure sets the text read below.
        w.askbuttonClick();
        const QString why = w.port_error_text();
        // Only the prefix is compared, because the text goes on after the semicolon.
        EXPECT_TRUE(why.startsWith(c.opening + QString::fromStdString(none) + c.reason)) << why.toStdString();
        EXPECT_EQ(w.statusBar()->currentMessage(), why);
    }
}

}  // namespace
}  // namespace shelltest
