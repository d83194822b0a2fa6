// The recent files list and the window caption: the moves of the list, its
// menu texts, "vamilors.ini" as it is read, written and replaced, and the
// shortening of the file name in the caption.
#include <QAction>
#include <QFontMetrics>
#include <QMenu>

#include "caption.h"
#include "files_support.h"
#include "recent_files.h"

namespace shelltest {
namespace {

using t5::shell::recent_files;

// The header line must be the exact first line; the list is written with CRLF line ends.
const char *const header = "[The recent files]\r\n";

// The file text expected for a list: the header, then each entry on its own CRLF-ended line.
std::string ini(const std::vector<std::string> &entries)
{
    std::string s = header;
    for (const std::string &e : entries)
        s += e + "\r\n";
    return s;
}

// Entries are 1-based, from 1 to recent_files::count.
std::vector<std::string> entries_of(const recent_files &r)
{
    std::vector<std::string> out;
    for (int k = 1; k <= recent_files::count; ++k)
        out.push_back(r.entry(k).toStdString());
    return out;
}

TEST(RecentFiles, MovesOfTheList)
{
    // "---" marks an unused slot; changed is what add returns.
    struct move_case {
        const char *what;
        std::vector<std::string> before;
        const char *opened;
        std::vector<std::string> after;
        bool changed;
    };
    // An opened entry moves to the top and the ones above it shift down; a new name pushes out
    // entry 4; reopening entry 1 changes nothing, while a name differing only in case counts as
    // new.
    const move_case cases[] = {
        {"entry 1 again", {"a", "b", "c", "d"}, "a", {"a", "b", "c", "d"}, false},
        {"entry 1 differs in case", {"a", "b", "c", "d"}, "A", {"A", "a", "b", "c"}, true},
        {"entry 2", {"a", "b", "c", "d"}, "b", {"b", "a", "c", "d"}, true},
        {"entry 3", {"a", "b", "c", "d"}, "c", {"c", "a", "b", "d"}, true},
        {"entry 4", {"a", "b", "c", "d"}, "d", {"d", "a", "b", "c"}, true},
        {"new with four used", {"a", "b", "c", "d"}, "e", {"e", "a", "b", "c"}, true},
        {"new with two used", {"a", "b", "---", "---"}, "e", {"e", "a", "b", "---"}, true},
        {"first ever", {"---", "---", "---", "---"}, "e", {"e", "---", "---", "---"}, true},
    };
    for (const move_case &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::temp_dir dir;
        const QString file = qs(dir.file("vamilors.ini"));
        write_file(dir.file("vamilors.ini"), ini(c.before));
        recent_files r;
        r.load(file);
        ASSERT_EQ(entries_of(r), c.before);
        EXPECT_EQ(r.add(qs(c.opened)), c.changed);
        EXPECT_EQ(entries_of(r), c.after);
        // save writes the moved list back in the header-plus-CRLF form.
        ASSERT_TRUE(r.save(file));
        EXPECT_EQ(read_text(dir.file("vamilors.ini")), ini(c.after));
    }
}

TEST(RecentFiles, DisplayFormAndMenuText)
{
    struct form_case {
        QString entry;
        QString shown;
    };
    // A 40-character path: the first 15 are "/home/operator/" and the last 16 are
    // "2024/meter07.st5".
    const QString p40 = QStringLiteral("/home/operator/archives/2024/meter07.st5");
    ASSERT_EQ(p40.size(), 40);
    // Up to 33 characters are shown whole; the 34-character entry is already cut to its first 15,
    // "..." and its last 16, again 34; Cyrillic counts per character.
    const form_case cases[] = {
        {QStringLiteral("short.st5"), QStringLiteral("short.st5")},
        {QString(33, QLatin1Char('x')), QString(33, QLatin1Char('x'))},
        {QString(15, QLatin1Char('a')) + QString(3, QLatin1Char('b')) + QString(16, QLatin1Char('c')),
         QString(15, QLatin1Char('a')) + QStringLiteral("...") + QString(16, QLatin1Char('c'))},
        {p40, QStringLiteral("/home/operator/...2024/meter07.st5")},
        {QStringLiteral("/архивы/счётчик-номер-семь/журнал за май.st5"), QStringLiteral("/архивы/счётчик...урнал за май.st5")},
    };
    for (const form_case &c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        EXPECT_EQ(recent_files::display_form(c.entry), c.shown);
        EXPECT_LE(recent_files::display_form(c.entry).size(), 34);
    }
    // The menu text is "&", the item number, a blank and the name.
    EXPECT_EQ(recent_files::menu_text(3, QStringLiteral("/tmp/a.st5")), QStringLiteral("&3 /tmp/a.st5"));
    // A "&" of the name is shown, not taken as the shortcut mark.
    EXPECT_EQ(recent_files::menu_text(1, QStringLiteral("/tmp/R&D.st5")), QStringLiteral("&1 /tmp/R&&D.st5"));
}

TEST(RecentFiles, OddFilesGiveTheDefaultList)
{
    const std::vector<std::string> unused(4, "---");
    const std::string defaults = ini(unused);
    struct odd_case {
        const char *what;
        std::function<void(const std::string &)> make;
        std::vector<std::string> entries;
        std::string file_after;  // empty: left as it was (not a file)
    };
    // A wrong, blank-led or unreadable header gives the default list and rewrites the file with
    // it; a missing file is made; a file with the right header is left as it was, even with LF
    // line ends.
    const odd_case cases[] = {
        {"missing", [](const std::string &) {}, unused, defaults},
        {"empty", [](const std::string &p) { write_file(p, ""); }, unused, defaults},
        {"other first line", [](const std::string &p) { write_file(p, "[Recent]\r\na\r\nb\r\n"); }, unused, defaults},
        {"header with blanks", [](const std::string &p) { write_file(p, " [The recent files]\na\n"); }, unused, defaults},
        {"binary", [](const std::string &p) { write_file(p, std::string("\0\xff\xfe[The", 7)); }, unused, defaults},
        {"short file",
         [](const std::string &p) { write_file(p, "[The recent files]\n/a.st5\n"); },
         {"/a.st5", "---", "---", "---"},
         "[The recent files]\n/a.st5\n"},
        {"blank entries",
         [](const std::string &p) { write_file(p, "[The recent files]\r\n\r\n/b.st5\r\n   \r\n/d.st5\r\n"); },
         {"---", "/b.st5", "---", "/d.st5"},
         "[The recent files]\r\n\r\n/b.st5\r\n   \r\n/d.st5\r\n"},
        {"unix line ends",
         [](const std::string &p) { write_file(p, "[The recent files]\n/1\n/2\n/3\n/4\n/5\n"); },
         {"/1", "/2", "/3", "/4"},
         "[The recent files]\n/1\n/2\n/3\n/4\n/5\n"},
        {"a folder", [](const std::string &p) { std::filesystem::create_directory(p); }, unused, ""},
    };
    for (const odd_case &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::temp_dir dir;
        const std::string path = dir.file("vamilors.ini");
        // Makes the file, or the folder, this case starts from.
        c.make(path);
        recent_files r;
        r.load(qs(path));
        EXPECT_EQ(entries_of(r), c.entries);
        if (c.file_after.empty()) {
            // A folder at the path is never replaced by a file.
            EXPECT_TRUE(std::filesystem::is_directory(path));
        } else {
            EXPECT_EQ(read_text(path), c.file_after);
        }
    }
    // A list that cannot be written says so and leaves no file behind.
    testsupport::temp_dir dir;
    recent_files r;
    // save reports false when the folder is missing or the path is a folder, and leaves the folder
    // standing.
    EXPECT_FALSE(r.save(qs(dir.file("missing/vamilors.ini"))));
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_FALSE(r.save(qs(dir.file("folder"))));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
}

TEST(Caption, ShortenedFileName)
{
    struct short_case {
        const char *name;
        int n;
        const char *shown;
    };
    // The name is lowercased and gets ".st5" when it has no extension; shorter than n, it is shown
    // whole; otherwise "..." and its last n characters.
    const short_case cases[] = {
        {"/Data/Meter7.ST5", 100, "/data/meter7.st5"},
        {"/data/meter7", 100, "/data/meter7.st5"},
        {"/data/meter7.st5", 17, "/data/meter7.st5"},     // 16 characters: below n
        {"/data/meter7.st5", 16, ".../data/meter7.st5"},  // n characters: shortened
        {"/data/meter7.st5", 9, "...eter7.st5"},
        {"/DATA/Счётчик", 8, "...тчик.st5"},
        {"a.b", 2, "....b"},
    };
    for (const short_case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t5::shell::shortened_file_name(QString::fromUtf8(c.name), c.n), QString::fromUtf8(c.shown));
    }
}

TEST(Caption, LongestCaptionNarrowerThanTheRoom)
{
    // Every character 10 pixels wide: a room of r pixels holds captions of
    // fewer than r / 10 characters. "Archive:   " is 11 characters, the name
    // "/data/meter7.st5" 16, so the whole caption is 27 (270 pixels); a
    // shortened one is 14 + n for "..." and the last n characters.
    const auto ten_each = [](const QString &s) { return int(s.size()) * 10; };
    struct room_case {
        int room;
        const char *caption;
    };
    const room_case cases[] = {
        {1000, "Archive:   /data/meter7.st5"},
        {271, "Archive:   /data/meter7.st5"},
        {270, "Archive:   ...a/meter7.st5"},  // the whole no longer fits: n = 12, 26 characters
        {200, "Archive:   ...7.st5"},         // n = 5, 19 characters
        {161, "Archive:   ...t5"},            // n = 2, 16 characters
        {0, "Archive:   ...t5"},              // nothing fits: n = 2
    };
    for (const room_case &c : cases) {
        SCOPED_TRACE(c.room);
        EXPECT_EQ(t5::shell::file_caption(QStringLiteral("Archive"), QStringLiteral("/DATA/Meter7.ST5"), ten_each, c.room),
                  QString::fromLatin1(c.caption));
    }
    // With no file, the caption is the title alone, without the separator.
    EXPECT_EQ(t5::shell::file_caption(QStringLiteral("Archive"), QString(), ten_each, 0), QStringLiteral("Archive"));
}

TEST(Caption, LongestNameThatFits)
{
    // The application font, so the measured widths are real and not fixed per character.
    const QFontMetrics fm(QApplication::font());
    const QString title = QStringLiteral("Archive of stationary flow meter \"TOVRA-5\"");
    const QString file = QStringLiteral("/home/operator/archives/meter 7/2024/january/06_01_24.st5");
    const QString whole = title + QStringLiteral(":   ") + file;
    const int full = fm.horizontalAdvance(whole);
    // No file: the title alone.
    EXPECT_EQ(t5::shell::file_caption(title, QString(), fm, 10), title);
    // Room for everything: the whole name.
    EXPECT_EQ(t5::shell::file_caption(title, file, fm, full + 1), whole);
    // From the full width down to room for the title and a few characters.
    for (int room : {full, full - 40, full - 200, fm.horizontalAdvance(title) + 60}) {
        SCOPED_TRACE(room);
        const QString caption = t5::shell::file_caption(title, file, fm, room);
        ASSERT_TRUE(caption.startsWith(title + QStringLiteral(":   ...")));
        // Seven is the length of ":   ..." placed between the title and the kept tail.
        const int n = int(caption.size() - title.size() - 7);
        EXPECT_EQ(caption.right(n), file.right(n));
        // Fitting means strictly narrower than the room.
        EXPECT_LT(fm.horizontalAdvance(caption), room) << "it fits";
        const QString one_more = title + QStringLiteral(":   ...") + file.right(n + 1);
        // One more character would reach the room, so n is the largest that fits.
        EXPECT_GE(fm.horizontalAdvance(one_more), room) << "and is the longest that fits";
    }
    // No room at all: two characters.
    EXPECT_EQ(t5::shell::file_caption(title, file, fm, 0), title + QStringLiteral(":   ...t5"));
}

// The recent items in the File menu, in order, as the user sees them.
QStringList menu_items(t5::shell::Tmainform &w)
{
    // Separators are shown as "-"; hidden actions, such as unused recent slots, are skipped.
    QStringList out;
    for (QAction *a : main_controls(w).file_item->menu()->actions())
        if (a->isVisible())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

TEST_F(FilesTest, RecentItemsFollowOpensAndReopenTheFile)
{
    const std::string a = archive_file(1), b = archive_file(2);
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    const QStringList plain = {ru(106), ru(107), ru(1300), ru(1301), ru(1453), QStringLiteral("-"), ru(108)};
    // With no recent file, the recent separator is hidden.
    EXPECT_EQ(menu_items(w), plain) << "no recent files: no separator";
    // The window writes the default list when it is created.
    EXPECT_EQ(read_text(recent_ini().toStdString()), ini(std::vector<std::string>(4, "---")))
        << "made at the window's creation";

    // The scripted open dialog answers with file a.
    files_.open_answer = qs(a);
    ui.open_item->trigger();
    ASSERT_EQ(w.current_file, qs(a));
    ASSERT_TRUE(w.open_by_name(qs(b)));
    // b, opened last, is item 1 and a is item 2.
    const QString ta = recent_files::menu_text(2, qs(a)), tb = recent_files::menu_text(1, qs(b));
    EXPECT_EQ(menu_items(w), (QStringList {ru(106), ru(107), ru(1300), ru(1301), ru(1453), QStringLiteral("-"), tb, ta, QStringLiteral("-"), ru(108)}));
    EXPECT_EQ(ui.recent_items[1]->text(), ta);

    // Item 2 opens file a, which moves up.
    ui.recent_items[1]->trigger();
    EXPECT_EQ(w.current_file, qs(a));
    EXPECT_TRUE(w.loaded);
    EXPECT_EQ(w.recent.entry(1), qs(a));
    EXPECT_EQ(w.recent.entry(2), qs(b));
    EXPECT_TRUE(files_.messages.empty()) << files_.texts().join(QStringLiteral(" | ")).toStdString();

    // Written at the close, read at the next start.
    w.close();
    EXPECT_EQ(read_text(recent_ini().toStdString()), ini({a, b, "---", "---"}));
    // A new application reads the written list at its start.
    app_.reset();
    ASSERT_TRUE(start());
    t5::shell::Tmainform &again = window();
    EXPECT_EQ(menu_items(again), (QStringList {ru(106), ru(107), ru(1300), ru(1301), ru(1453), QStringLiteral("-"), recent_files::menu_text(1, qs(a)),
                                               recent_files::menu_text(2, qs(b)), QStringLiteral("-"), ru(108)}));
    // After the restart a is item 1, so item 2 opens b.
    main_controls(again).recent_items[1]->trigger();
    EXPECT_EQ(again.current_file, qs(b));
    EXPECT_TRUE(again.loaded);
    EXPECT_TRUE(again.saved);
}

TEST_F(FilesTest, OddRecentFilesAtStartAndAFailedOpenLeavesTheList)
{
    const std::string a = archive_file(1);
    // A short file with LF line ends: its one entry is taken, the rest stay unused.
    write_file(recent_ini().toStdString(), "[The recent files]\n" + a + "\n");  // a short file
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    EXPECT_EQ(menu_items(w), (QStringList {ru(106), ru(107), ru(1300), ru(1301), ru(1453), QStringLiteral("-"), recent_files::menu_text(1, qs(a)),
                                           QStringLiteral("-"), ru(108)}));
    // A file that does not load is not added.
    const std::string broken = dir_.file("broken.st5");
    write_file(broken, "no archive");
    // A file that fails to load is not added to the list.
    EXPECT_FALSE(w.open_by_name(qs(broken)));
    EXPECT_EQ(w.recent.entry(1), qs(a));
    EXPECT_FALSE(w.recent.used(2));
    w.close();
    EXPECT_EQ(read_text(recent_ini().toStdString()), ini({a, "---", "---", "---"}));
    app_.reset();

    // A folder of that name: the default list, and nothing breaks at the close.
    std::filesystem::remove(recent_ini().toStdString());
    // A folder at the list's path gives the default list, and closing must not replace it.
    std::filesystem::create_directory(recent_ini().toStdString());
    ASSERT_TRUE(start());
    EXPECT_FALSE(window().recent.any_used());
    // No entry is used, so the recent separator stays hidden.
    EXPECT_FALSE(controls().recent_separator->isVisible());
    window().close();
    EXPECT_TRUE(std::filesystem::is_directory(recent_ini().toStdString()));
}

TEST_F(FilesTest, CaptionNamesTheFileAndShortensItToTheWidth)
{
    // The long folder name forces shortening at the narrower widths.
    const std::string dir = dir_.file("a folder with a rather long name for the caption test");
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/Meter7_Archive.ST5";
    std::filesystem::copy_file(archive_file(1), file);
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    EXPECT_EQ(w.windowTitle(), ru(100));
    ASSERT_TRUE(w.open_by_name(qs(file)));
    QFont bold = w.font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // The caption shows the name lowercased.
    const QString whole = ru(100) + QStringLiteral(":   ") + qs(file).toLower();
    for (int width : {2000, 700, 500}) {
        SCOPED_TRACE(width);
        w.resize(width, w.height());
        const QString title = w.windowTitle();
        // At 2000 pixels the whole name fits.
        if (width == 2000) {
            EXPECT_EQ(title, whole);
            continue;
        }
        // Shortened at its start to what fits the room the title bar leaves.
        ASSERT_TRUE(title.startsWith(ru(100) + QStringLiteral(":   ...")));
        EXPECT_TRUE(title.endsWith(QStringLiteral("meter7_archive.st5")));
        // The part after the title and ":   ..." must be a tail of the whole caption.
        EXPECT_TRUE(whole.endsWith(title.mid(ru(100).size() + 7)));
        // Measured with the window's font made bold.
        EXPECT_LT(fm.horizontalAdvance(title), w.width());
    }
    // Even the smallest window must shorten this name.
    w.resize(w.minimumSize());
    EXPECT_TRUE(w.windowTitle().contains(QStringLiteral(":   ..."))) << "too long for the smallest window";
    // The language changes the title and keeps the file.
    ui.englang_item->trigger();
    EXPECT_TRUE(w.windowTitle().startsWith(en(100) + QStringLiteral(":   ")));
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("meter7_archive.st5")));
}

}  // namespace
}  // namespace shelltest
