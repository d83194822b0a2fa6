// Start-up: the language file, the single-instance refusal, the registry
// settings, the command line and the binding of the library by ordinal.
#include <QComboBox>
#include <QScreen>
#include <QPushButton>

#include "registry/registry.h"
#include "shell_fixture.h"
#include "single_instance.h"

namespace shelltest {
namespace {

// One row of the language table: whether lang.ini is written before start, its exact bytes, and
// the language index the start must choose (0 shows the texts of ru(), 1 those of en()).
struct lang_case {
    const char *name;
    bool make_file;
    std::string content;
    uint8_t language;
    // Lets gtest print a failing parameter by its case name instead of dumping the struct's bytes.
    friend void PrintTo(const lang_case &c, std::ostream *os) { *os << c.name; }
};

class LangIni : public ShellTest, public ::testing::WithParamInterface<lang_case> {};

TEST_P(LangIni, SelectsTheLanguageAndIsRewrittenAtTheEnd)
{
    const lang_case &c = GetParam();
    const std::string path = config_ + "/lang.ini";
    if (c.make_file)
        write_file(path, c.content);
    // start() reads lang.ini from the test's own config folder, which the fixture pointed
    // XDG_CONFIG_HOME at.
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    EXPECT_EQ(loc_.language(), c.language);
    EXPECT_EQ(ui.englang_item->isChecked(), c.language == 1);
    EXPECT_EQ(ui.ruslang_item->isChecked(), c.language == 0);
    EXPECT_EQ(ui.askbutton->text(), c.language == 0 ? ru(122) : en(122));
    // The help file name follows the language too, so one wrong language index shows up in four
    // checks at once.
    EXPECT_EQ(w.help_file, c.language == 0 ? QStringLiteral("t5as3r") : QStringLiteral("t5as3e"));
    if (!c.make_file) {
        EXPECT_EQ(read_text(path), "langid=0\n") << "a missing file is created at start";
    }

    // The language chosen last is what the next start finds.
    (c.language == 0 ? ui.englang_item : ui.ruslang_item)->trigger();
    // finish() writes lang.ini from the language now selected, so the expected text is the
    // opposite of the starting one: a start in language 0 switches to English and must leave
    // "langid=1\n".
    app_->finish();
    EXPECT_EQ(read_text(path), c.language == 0 ? "langid=1\n" : "langid=0\n");
    // Neither a broken nor a missing lang.ini may raise a message box.
    EXPECT_TRUE(dialogs_.messages.empty());
}

// Only a readable langid whose value counts as 0 gives language 0: "langid=0\r\n" still reads as 0
// despite the carriage return, and "langid=256" expects 0, the low byte of 256. A missing key, an
// empty value, a non-number, junk or an empty file all give 1. The explicit length 11 keeps the
// embedded zero byte, which a plain C string would end at. The last argument names each instance
// after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, LangIni,
    ::testing::Values(lang_case {"no_file", false, "", 0}, lang_case {"russian", true, "langid=0\r\n", 0},
                      lang_case {"english", true, "langid=1\n", 1},
                      lang_case {"key_missing", true, "other=0\n", 1},
                      lang_case {"empty_value", true, "langid=\n", 1},
                      lang_case {"not_a_number", true, "langid=ru\n", 1},
                      lang_case {"low_byte_zero", true, "langid=256\n", 0},
                      lang_case {"binary_junk", true, std::string("\xff\xfe\0\x01=\x80langid", 11), 1},
                      lang_case {"empty_file", true, "", 1}),
    [](const auto &tp) { return std::string(tp.param.name); });

// A folder in place of lang.ini cannot be read or written; the start still picks language 1, and
// finish() leaves the folder as it is.
TEST_F(ShellTest, LangIniThatIsAFolderStartsInADefinedLanguage)
{
    std::filesystem::create_directories(config_ + "/lang.ini");
    ASSERT_TRUE(start());
    EXPECT_EQ(loc_.language(), 1);
    EXPECT_TRUE(controls().englang_item->isChecked());
    app_->finish();  // cannot be written; nothing breaks
    EXPECT_TRUE(std::filesystem::is_directory(config_ + "/lang.ini"));
}

TEST_F(ShellTest, SecondCopyRefusesWithoutWritingAnything)
{
    // The refusal is checked once per language, because the message and its caption must be in the
    // language that lang.ini names.
    for (const char *lang : {"0", "1"}) {
        SCOPED_TRACE(lang);
        dialogs_.messages.clear();
        write_file(config_ + "/lang.ini", std::string("langid=") + lang + "\n");
        // An empty key file shows whether anything was written: a start that went on would fill in
        // the defaults.
        make_settings_key("");  // a key without values would get its defaults written
        // first holds the single-instance lock until the end of this loop pass, so the next pass
        // can take it again.
        t5::shell::single_instance first;
        ASSERT_TRUE(first.acquire());

        EXPECT_FALSE(start());
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].text, lang[0] == '0' ? ru(144) : en(144));
        EXPECT_EQ(dialogs_.messages[0].caption,
                  lang[0] == '0' ? ru(t5::lang::box_caption_error) : en(t5::lang::box_caption_error));
        // finish() and reset() run even after the refused start, to show that tearing down a
        // refused copy writes nothing either.
        app_->finish();
        app_.reset();
        EXPECT_EQ(read_text(settings_key_file()), "");
        EXPECT_EQ(read_text(config_ + "/lang.ini"), std::string("langid=") + lang + "\n");
    }
    // Without a lang.ini the refused copy does not create one either.
    std::filesystem::remove(config_ + "/lang.ini");
    t5::shell::single_instance first;
    ASSERT_TRUE(first.acquire());
    EXPECT_FALSE(start());
    EXPECT_FALSE(std::filesystem::exists(config_ + "/lang.ini"));
}

// The inner block ends first's life, which must free the lock for third; second fails while first
// still holds it.
TEST_F(ShellTest, TheLockIsFreedWhenTheFirstCopyEnds)
{
    {
        t5::shell::single_instance first;
        ASSERT_TRUE(first.acquire());
        t5::shell::single_instance second;
        EXPECT_FALSE(second.acquire());
    }
    t5::shell::single_instance third;
    EXPECT_TRUE(third.acquire());
}

// With no registry at all the start makes the key with 9600 (item 4) and COM2 (item 1), and uses a
// "Tovra archives" folder under the XDG documents folder, creating it.
TEST_F(ShellTest, FirstStartMakesTheSettingsKeyWithTheDefaults)
{
    std::filesystem::remove_all(home_ + "/Documents");  // a fresh home, no setup run
    std::filesystem::remove_all(registry_);
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    const std::string folder = t5::registry::xdg_user_folders().documents + "/Tovra archives";
    EXPECT_EQ(w.archive_folder.toStdString(), folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(w.Openarc_dlg.folder, w.archive_folder);
    EXPECT_EQ(ui.speed_combo->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(ui.port_combo->currentText(), QStringLiteral("COM2"));
    EXPECT_EQ(w.speed_index, 4);
    EXPECT_EQ(w.port_index, 1);
    t5::registry::key k;
    ASSERT_TRUE(k.open(t5::registry::hive::local_machine, t5::shell::settings_key, false));
    EXPECT_EQ(k.read_string("arcdir").value_or(""), folder);
    EXPECT_EQ(k.read_string("speed").value_or(""), "9600");
    EXPECT_EQ(k.read_string("comport").value_or(""), "COM2");
    // Typing the text does not update the choice; speed_comboChange() must run before close() for
    // the new speed to be stored.
    ui.speed_combo->setEditText(QStringLiteral("57600"));
    w.speed_comboChange();
    w.close();
    app_.reset();

    // The next start finds what the close wrote.
    ASSERT_TRUE(start());
    EXPECT_EQ(controls().speed_combo->currentText(), QStringLiteral("57600"));
    EXPECT_EQ(controls().port_combo->currentText(), QStringLiteral("COM2"));
    EXPECT_TRUE(dialogs_.messages.empty());
}

// The key holds only arcdir, so the missing speed and port are written as 9600 and COM2, while
// this run still shows the window's own 600 and COM1.
TEST_F(ShellTest, KeyWithoutValuesGetsDefaultsThatTheNextRunShows)
{
    make_settings_key("arcdir=/srv/archives\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(controls().speed_combo->currentText(), QStringLiteral("600")) << "a written default is not shown now";
    EXPECT_EQ(controls().port_combo->currentText(), QStringLiteral("COM1"));
    EXPECT_EQ(window().archive_folder, QStringLiteral("/srv/archives"));
    t5::registry::key k;
    ASSERT_TRUE(k.open(t5::registry::hive::local_machine, t5::shell::settings_key, false));
    EXPECT_EQ(k.read_string("speed").value_or(""), "9600");
    EXPECT_EQ(k.read_string("comport").value_or(""), "COM2");
    // Dropping the app without close() keeps the written defaults, so the second start must read
    // 9600 and COM2.
    app_.reset();  // ends without the close that writes the choice

    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    EXPECT_EQ(ui.speed_combo->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(ui.port_combo->currentText(), QStringLiteral("COM2"));
    EXPECT_EQ(w.speed_index, 4);
    EXPECT_EQ(w.port_index, 1);

    // Closing writes the present choice.
    ui.speed_combo->setEditText(QStringLiteral("57600"));
    w.speed_comboChange();
    ui.port_combo->setEditText(QStringLiteral("COM1"));
    w.port_comboChange();
    w.close();
    // k, opened before the restart, sees the values that close() wrote.
    EXPECT_EQ(k.read_string("speed").value_or(""), "57600");
    EXPECT_EQ(k.read_string("comport").value_or(""), "COM1");
}

// "12345" matches no speed item, and "com2" does not match "COM2" because the match is
// case-sensitive; both keep item 0 of the combos.
TEST_F(ShellTest, RegistryTextsThatMatchNoItemKeepTheCurrentChoice)
{
    make_settings_key("speed=12345\ncomport=com2\n");
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    EXPECT_EQ(ui.speed_combo->currentText(), QStringLiteral("600"));
    EXPECT_EQ(ui.port_combo->currentText(), QStringLiteral("COM1"));
    EXPECT_EQ(w.speed_index, 0);
    EXPECT_EQ(w.port_index, 0);
}

struct arg_case {
    QStringList args;
    QString file;
};

// Only the first argument counts. If "f:" follows its first slash, the rest is the file
// ("x/f:dir/a.st5" gives "dir/a.st5"). Otherwise the whole argument is the name, so "/a/f:b.st5"
// and the upper-case "/F:a.st5" are taken as they stand. "-v" first gives no file, even with
// "/f:a.st5" behind it.
TEST(CommandLine, TheFirstSlashOfTheFirstArgumentDecidesElseItIsTheName)
{
    const arg_case cases[] = {
        {{QStringLiteral("/f:a.st5")}, QStringLiteral("a.st5")},
        {{QStringLiteral("/f:/home/me/arc 1.st5")}, QStringLiteral("/home/me/arc 1.st5")},
        {{QStringLiteral("x/f:dir/a.st5")}, QStringLiteral("dir/a.st5")},
        {{QStringLiteral("/f:")}, QString()},
        // Any other first argument that is no option is the file itself.
        {{QStringLiteral("/home/me/a.st5")}, QStringLiteral("/home/me/a.st5")},
        {{QStringLiteral("a.st5"), QStringLiteral("b.st5")}, QStringLiteral("a.st5")},
        {{QStringLiteral("/a/f:b.st5")}, QStringLiteral("/a/f:b.st5")},
        {{QStringLiteral("/F:a.st5")}, QStringLiteral("/F:a.st5")},
        {{QStringLiteral("-v"), QStringLiteral("/f:a.st5")}, QString()},
        {{QString()}, QString()},
        {{}, QString()},
    };
    for (const arg_case &c : cases)
        EXPECT_EQ(t5::shell::command_line_file(c.args), c.file) << c.args.join(QLatin1Char(' ')).toStdString();
}

TEST(LibraryTable, EveryOrdinalIsBoundAndAMissingOneIsReported)
{
    t5::shell::library_table t;
    // An empty result means that every ordinal the table needs was found.
    EXPECT_TRUE(t5::shell::bind_library(t, &t5_export_by_ordinal).empty());
    EXPECT_EQ(t.getarcrec, &t5statd2_getarcrec);
    EXPECT_EQ(t.set_port, &t5_set_port);
    EXPECT_EQ(t.download_arc, &t5_download_arc);

    // static, so the capture-less lambda below can read the ordinal being withheld.
    static uint16_t withheld = 0;
    // Each pass binds a fresh table with exactly one ordinal hidden, and must get back exactly
    // that ordinal as missing.
    for (uint16_t ordinal : t5::shell::bound_ordinals()) {
        withheld = ordinal;
        t5::shell::library_table partial;
        const auto missing = t5::shell::bind_library(partial, [](uint16_t o) -> const void * {
            return o == withheld ? nullptr : t5_export_by_ordinal(o);
        });
        ASSERT_EQ(missing.size(), 1u);
        EXPECT_EQ(missing[0], ordinal);
    }
    // 27 ordinals in ascending order; the vector comparison also checks that order.
    const std::vector<uint16_t> expected = {1,   2,   50,  51,  52,  53,  55,   100,  101,  102,  103,  104,  200,
                                            800, 801, 802, 803, 806, 1000, 1002, 1003, 1004, 1005, 1006, 1100,
                                            1101, 1102};
    EXPECT_EQ(t5::shell::bound_ordinals(), expected);
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST_F(ShellTest, WindowCannotShrinkBelowItsLayoutAndTheTabsGrowWithIt)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    const QSize start_size = w.size();
    // The minimum size is taken from the layout's own size hint.
    EXPECT_EQ(w.minimumSize(), w.minimumSizeHint());
    // The starting size must not exceed the available screen area unless the minimum size forces
    // it: bounding the larger of the two by start_size must leave start_size unchanged.
    EXPECT_TRUE(w.screen()->availableGeometry().size().expandedTo(w.minimumSize()).boundedTo(start_size) == start_size);
    EXPECT_GE(ui.pagecontrol1->width(), 609);
    EXPECT_GE(ui.pagecontrol1->height(), 380);

    // A request below the minimum is held at the minimum.
    w.resize(100, 100);
    EXPECT_EQ(w.size(), w.minimumSize());
    // At its least size every tab still has the room its controls need.
    for (QWidget *page : {ui.load_page, ui.pars_sheet, ui.table_sheet, ui.text_sheet, ui.graph_sheet, ui.nastr_sheet}) {
        // Each page is shown before it is measured, since a hidden tab page may not have been laid
        // out at the current size.
        w.show_tab(page);
        QApplication::processEvents();
        EXPECT_GE(page->height(), page->minimumSizeHint().height()) << page->objectName().toStdString();
        EXPECT_GE(page->width(), page->minimumSizeHint().width()) << page->objectName().toStdString();
    }
    w.resize(start_size);

    const QSize tabs = ui.pagecontrol1->size();
    w.resize(start_size + QSize(300, 200));
    QApplication::processEvents();
    // All 300×200 pixels of growth must go to the tab control, none of it to margins or other
    // widgets.
    EXPECT_EQ(ui.pagecontrol1->size(), tabs + QSize(300, 200));
}

}  // namespace
}  // namespace shelltest
