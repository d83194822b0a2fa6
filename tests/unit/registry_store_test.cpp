// The registry store: where keys live, opening with and without creation,
// values by name without letter case, file modes, whole-file writes, and the
// shell folders taken from the XDG user directories.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "registry/registry.h"

namespace {
namespace fs = std::filesystem;
using t5::registry::hive;

// A key path under the local machine hive used by most tests; its file is
// hkey_local_machine/software/tovra/unit_42/vamilor.reg below the store root.
constexpr const char *vamilor = "Software\\Tovra\\unit_42\\Vamilor";
// Key path whose Personal, Desktop and Programs values are computed from the user's directories
// rather than read from a file.
constexpr const char *shell_folders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class RegistryStore : public ::testing::Test {
protected:
    // Saves the four variables the tests change, then points HOME at a fresh temporary folder,
    // clears both XDG variables and sets TOVRA_REGISTRY, so each test starts from an empty store.
    void SetUp() override
    {
        for (const char *v : {"TOVRA_REGISTRY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) {
            const char *old = std::getenv(v);
            saved_[v] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        std::string tmpl = (fs::temp_directory_path() / "registry-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        home_ = dir_ / "home";
        fs::create_directories(home_);
        ::setenv("HOME", home_.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        ::setenv("TOVRA_REGISTRY", (dir_ / "reg").c_str(), 1);
    }
    // Puts every saved variable back, unsetting those that were unset before, and removes the
    // temporary folder; the error code keeps a failed removal from throwing.
    void TearDown() override
    {
        for (auto &[name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static std::string read(const fs::path &p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Creates missing parent folders first, so a hand-written key file can be placed before the
    // store has made any folder.
    static void write(const fs::path &p, const std::string &content)
    {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    // Keeps only the permission, setuid, setgid and sticky bits, so results compare directly
    // against values such as 0600.
    static unsigned mode(const fs::path &p)
    {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    }

    std::map<std::string, std::optional<std::string>> saved_;
    fs::path dir_;
    fs::path home_;
};

// The root is TOVRA_REGISTRY when set and non-empty, else an absolute XDG_CONFIG_HOME plus
// tovra/registry, else HOME/.config/tovra/registry.
TEST_F(RegistryStore, RootFollowsTheEnvironment)
{
    EXPECT_EQ(t5::registry::root(), dir_ / "reg");
    ::setenv("TOVRA_REGISTRY", "", 1);  // empty counts as unset
    EXPECT_EQ(t5::registry::root(), home_ / ".config/tovra/registry");
    ::setenv("XDG_CONFIG_HOME", (dir_ / "cfg").c_str(), 1);
    EXPECT_EQ(t5::registry::root(), dir_ / "cfg/tovra/registry");
    ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1);  // not absolute: ignored
    EXPECT_EQ(t5::registry::root(), home_ / ".config/tovra/registry");
}

TEST_F(RegistryStore, KeyPathsMapToLowerCaseFiles)
{
    struct { hive h; const char *path; const char *file; } cases[] = {
        {hive::local_machine, vamilor, "hkey_local_machine/software/tovra/unit_42/vamilor.reg"},
        {hive::local_machine, "\\Software\\\\Tovra\\", "hkey_local_machine/software/tovra.reg"},
        {hive::classes_root, ".st5", "hkey_classes_root/.st5.reg"},
        {hive::classes_root, "Tovra stationary archive V3\\Shell\\Open\\Command",
         "hkey_classes_root/tovra stationary archive v3/shell/open/command.reg"},
        {hive::local_machine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\lorvex.exe",
         "hkey_local_machine/software/microsoft/windows/currentversion/app paths/lorvex.exe.reg"},
        {hive::current_user, "Ключ\\A", "hkey_current_user/Ключ/a.reg"},  // only ASCII letters fold
    };
    for (const auto &c : cases)
        EXPECT_EQ(t5::registry::key_file(c.h, c.path), dir_ / "reg" / c.file) << c.path;

    // Paths that could leave the store or name no key.
    for (const char *bad : {"", "\\", "..", "a\\..\\..\\b", "a\\.\\b", "a/b", "..\\x"}) {
        // Each bad path yields an empty file name, and opening it fails even with creation
        // allowed.
        EXPECT_TRUE(t5::registry::key_file(hive::local_machine, bad).empty()) << bad;
        t5::registry::key k;
        EXPECT_FALSE(k.open(hive::local_machine, bad, true)) << bad;
    }
    EXPECT_FALSE(fs::exists(dir_ / "b.reg"));
    EXPECT_FALSE(fs::exists(dir_ / "x.reg"));
}

TEST_F(RegistryStore, MissingKeyDoesNotOpenWithoutCreation)
{
    t5::registry::key k;
    EXPECT_FALSE(k.open(hive::local_machine, vamilor, false));
    EXPECT_FALSE(k.is_open());
    EXPECT_FALSE(t5::registry::key_exists(hive::local_machine, vamilor));
    EXPECT_FALSE(fs::exists(dir_ / "reg"));  // nothing was created on the way
    // Every value operation on a key that failed to open returns false or no value.
    EXPECT_FALSE(k.write_string("speed", "9600"));
    EXPECT_FALSE(k.read_string("speed").has_value());
    EXPECT_FALSE(k.delete_value("speed"));
}

TEST_F(RegistryStore, CreateWriteAndReadBack)
{
    {
        t5::registry::key k;
        ASSERT_TRUE(k.open(hive::local_machine, vamilor, true));
        EXPECT_TRUE(k.write_string("speed", "9600"));
        EXPECT_TRUE(k.write_string("comport", "COM2"));
        EXPECT_TRUE(k.write_string("arcdir", "/home/op/Архивы"));
        EXPECT_TRUE(k.write_string("", "default"));  // the key's default value
        EXPECT_TRUE(k.write_integer("dirdeep", 3));
    }
    // Parents exist as keys too; siblings do not.
    for (const char *p : {"Software", "Software\\Tovra", "Software\\Tovra\\unit_42", vamilor})
        EXPECT_TRUE(t5::registry::key_exists(hive::local_machine, p)) << p;
    EXPECT_FALSE(t5::registry::key_exists(hive::current_user, vamilor));
    EXPECT_FALSE(t5::registry::key_exists(hive::local_machine, "Software\\Other"));

    t5::registry::key k;
    // Opening under a different letter case finds the same key, since paths map to lower-case
    // files.
    ASSERT_TRUE(k.open(hive::local_machine, "software\\tovra\\UNIT_42\\vamilor", false));
    EXPECT_EQ(k.read_string("speed"), "9600");
    EXPECT_EQ(k.read_string("arcdir"), "/home/op/Архивы");
    EXPECT_EQ(k.read_string(""), "default");
    EXPECT_EQ(k.read_integer("dirdeep"), 3);
    // Integers are stored as decimal text, so the same value also reads back as the string 3.
    EXPECT_EQ(k.read_string("dirdeep"), "3");
    EXPECT_FALSE(k.read_integer("comport").has_value());  // not a number
    EXPECT_FALSE(k.read_string("version").has_value());
    // The file holds one name=value line per value in the order first written, each ended by LF;
    // the default value is the line starting with the equals sign.
    EXPECT_EQ(read(t5::registry::key_file(hive::local_machine, vamilor)),
              "speed=9600\ncomport=COM2\narcdir=/home/op/Архивы\n=default\ndirdeep=3\n");

    // Rewriting a value keeps its place and the other values.
    EXPECT_TRUE(k.write_string("comport", "COM1"));
    EXPECT_TRUE(k.write_integer("dirdeep", -7));
    EXPECT_EQ(read(t5::registry::key_file(hive::local_machine, vamilor)),
              "speed=9600\ncomport=COM1\narcdir=/home/op/Архивы\n=default\ndirdeep=-7\n");
}

TEST_F(RegistryStore, ValueNamesIgnoreLetterCase)
{
    t5::registry::key k;
    ASSERT_TRUE(k.open(hive::local_machine, vamilor, true));
    ASSERT_TRUE(k.write_string("Version", "1.1"));
    struct { const char *name; bool found; } reads[] = {
        {"Version", true}, {"version", true}, {"VERSION", true}, {"VeRsIoN", true}, {"Version ", false}, {"Versio", false},
    };
    for (auto r : reads) {
        EXPECT_EQ(k.value_exists(r.name), r.found) << r.name;
        EXPECT_EQ(k.read_string(r.name).has_value(), r.found) << r.name;
    }
    // A write under another case replaces the value and keeps the stored name.
    ASSERT_TRUE(k.write_string("VERSION", "1.2"));
    // The name stays as first written, Version, while the value changes to 1.2.
    EXPECT_EQ(read(t5::registry::key_file(hive::local_machine, vamilor)), "Version=1.2\n");
    EXPECT_TRUE(k.delete_value("version"));
    EXPECT_FALSE(k.value_exists("Version"));
    EXPECT_FALSE(k.delete_value("Version"));  // already gone
    EXPECT_TRUE(t5::registry::key_exists(hive::local_machine, vamilor));  // an empty key stays
}

TEST_F(RegistryStore, HandWrittenFilesAreReadAndTheirOtherLinesKept)
{
    fs::path f = t5::registry::key_file(hive::local_machine, vamilor);
    // The file uses CRLF and has a comment line, two lines naming speed in different case, a line
    // without an equals sign and a value that itself begins with one.
    write(f, "# note\r\nSpeed=19200\r\nspeed=600\r\nno equals sign\r\ncomport==COM1\r\n");
    t5::registry::key k;
    ASSERT_TRUE(k.open(hive::local_machine, vamilor, false));
    EXPECT_EQ(k.read_string("speed"), "19200");       // the first line with the name
    EXPECT_EQ(k.read_string("comport"), "=COM1");     // text after the first "="
    EXPECT_FALSE(k.value_exists("no equals sign"));
    ASSERT_TRUE(k.write_string("speed", "4800"));
    // After a write the file is rewritten with LF ends: the first speed line takes the new value
    // under its own name Speed, the later duplicate is gone, and lines that are not values stay as
    // they were.
    EXPECT_EQ(read(f), "# note\nSpeed=4800\nno equals sign\ncomport==COM1\n");
}

TEST_F(RegistryStore, WritesThatWouldBreakTheFileAreRefused)
{
    t5::registry::key k;
    ASSERT_TRUE(k.open(hive::local_machine, vamilor, true));
    ASSERT_TRUE(k.write_string("speed", "9600"));
    // Names may not hold an equals sign, CR, LF or NUL, and values may not hold CR, LF or NUL,
    // since any of these would split or misread a line.
    struct { std::string name, value; } cases[] = {
        {"a=b", "x"}, {"line\nbreak", "x"}, {"cr\r", "x"}, {std::string("nul\0", 4), "x"},
        {"speed", "96\n00"}, {"speed", "9600\r"}, {"speed", std::string("9\0", 2)},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(k.write_string(c.name, c.value)) << c.name;
    // Refused writes leave the file as it was before them.
    EXPECT_EQ(read(t5::registry::key_file(hive::local_machine, vamilor)), "speed=9600\n");
}

TEST_F(RegistryStore, FilesAndFoldersBelongToTheUserOnly)
{
    // With umask 022 a plainly created file would get 0644, so 0600 below shows the store sets the
    // mode itself; the mask is restored before any assertion can end the test early.
    mode_t old_mask = ::umask(022);
    t5::registry::key k;
    bool opened = k.open(hive::local_machine, vamilor, true);
    ::umask(old_mask);
    ASSERT_TRUE(opened);
    fs::path f = t5::registry::key_file(hive::local_machine, vamilor);
    EXPECT_EQ(mode(f), 0600u);
    ASSERT_TRUE(k.write_string("speed", "9600"));
    EXPECT_EQ(mode(f), 0600u);
    // Every folder from the key file's parent up to, but not including, the temporary folder, reg
    // among them, must be 0700.
    for (fs::path d = f.parent_path(); d != dir_; d = d.parent_path())
        EXPECT_EQ(mode(d), 0700u) << d;

    // A key file that others could read is made private by the next write.
    ::chmod(f.c_str(), 0644);
    // The write restores 0600 on a file loosened to 0644 by hand.
    ASSERT_TRUE(k.write_string("comport", "COM2"));
    EXPECT_EQ(mode(f), 0600u);
}

TEST_F(RegistryStore, WritesReplaceTheFileWholeAndLeaveNoTemporaryFiles)
{
    t5::registry::key k;
    ASSERT_TRUE(k.open(hive::local_machine, vamilor, true));
    ASSERT_TRUE(k.write_string("speed", "9600"));
    fs::path f = t5::registry::key_file(hive::local_machine, vamilor);
    // A reader that opened the file before the changes keeps seeing the old
    // file whole: the new content arrives by a rename, never in place.
    std::ifstream early_reader(f, std::ios::binary);
    ASSERT_TRUE(early_reader.is_open());
    // i % 4 cycles through n0 to n3, so the last values written are n0=16, n1=17, n2=18 and n3=19;
    // deleting n0 leaves the three in the expected file.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(k.write_integer("n" + std::to_string(i % 4), i));
    ASSERT_TRUE(k.delete_value("n0"));
    std::stringstream old_content;
    old_content << early_reader.rdbuf();
    // The stream opened before the writes still reads the first content, which holds only when
    // each write replaced the file instead of changing it in place.
    EXPECT_EQ(old_content.str(), "speed=9600\n");
    EXPECT_EQ(read(f), "speed=9600\nn1=17\nn2=18\nn3=19\n");
    // Any file other than a .reg file left below the root would be a leftover from a write.
    for (const auto &e : fs::recursive_directory_iterator(dir_ / "reg")) {
        if (e.is_regular_file()) {
            EXPECT_EQ(e.path().extension(), ".reg") << e.path();
        }
    }
}

TEST_F(RegistryStore, WriteToADeletedKeyFailsAndDeleteTakesSubkeys)
{
    t5::registry::key outer, inner;
    ASSERT_TRUE(outer.open(hive::local_machine, "Software\\Tovra", true));
    ASSERT_TRUE(inner.open(hive::local_machine, vamilor, true));
    ASSERT_TRUE(inner.write_string("speed", "9600"));
    // Deleting by a lower-cased path removes Software\Tovra and its subkeys down to vamilor but
    // keeps the parent Software.
    EXPECT_TRUE(t5::registry::delete_key(hive::local_machine, "software\\tovra"));
    EXPECT_FALSE(t5::registry::key_exists(hive::local_machine, "Software\\Tovra"));
    EXPECT_FALSE(t5::registry::key_exists(hive::local_machine, vamilor));
    EXPECT_TRUE(t5::registry::key_exists(hive::local_machine, "Software"));
    EXPECT_FALSE(inner.write_string("speed", "600"));  // no silent re-creation
    EXPECT_FALSE(t5::registry::key_exists(hive::local_machine, vamilor));
    // A second delete of the same key returns false because the key no longer exists.
    EXPECT_FALSE(t5::registry::delete_key(hive::local_machine, "Software\\Tovra"));
    // A key that never had subkeys goes too.
    t5::registry::key leaf;
    ASSERT_TRUE(leaf.open(hive::local_machine, "Software\\Leaf", true));
    EXPECT_TRUE(t5::registry::delete_key(hive::local_machine, "Software\\Leaf"));
    EXPECT_FALSE(t5::registry::key_exists(hive::local_machine, "Software\\Leaf"));
}

TEST_F(RegistryStore, ShellFoldersComeFromTheUserDirectories)
{
    const std::string home = home_.string();
    // Rows give the user-dirs.dirs content, or none, and the expected folders: $HOME and ${HOME}
    // expand, a trailing slash is dropped, an escaped quote becomes a quote, a relative path or
    // $HOMEWORK falls back to the default, and the last of two lines for one name wins, even with
    // CRLF.
    struct { const char *dirs_file; std::string documents, desktop; } cases[] = {
        {nullptr, home + "/Documents", home + "/Desktop"},
        {"# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Документы\"\nXDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n",
         home + "/Документы", home + "/Рабочий стол"},
        {"XDG_DOCUMENTS_DIR=\"/srv/docs/\"\nXDG_DESKTOP_DIR=\"${HOME}/Desk \\\"top\\\"\"\n", "/srv/docs",
         home + "/Desk \"top\""},
        {"XDG_DOCUMENTS_DIR=\"relative/docs\"\nXDG_DESKTOP_DIR=\"$HOMEWORK/x\"\n", home + "/Documents",
         home + "/Desktop"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\r\n", home + "/b", home + "/Desktop"},
    };
    for (const auto &c : cases) {
        // The config folder is removed each round so a file from the previous row cannot be read.
        fs::remove_all(home_ / ".config");
        if (c.dirs_file)
            write(home_ / ".config/user-dirs.dirs", c.dirs_file);
        t5::registry::key k;
        ASSERT_TRUE(k.open(hive::current_user, shell_folders, false));  // never stored, always there
        EXPECT_EQ(k.read_string("Personal"), c.documents) << (c.dirs_file ? c.dirs_file : "(none)");
        EXPECT_EQ(k.read_string("desktop"), c.desktop) << (c.dirs_file ? c.dirs_file : "(none)");
        // Programs is HOME/.local/share/applications while XDG_DATA_HOME is unset.
        EXPECT_EQ(k.read_string("Programs"), home + "/.local/share/applications");
    }
    EXPECT_TRUE(t5::registry::key_exists(hive::current_user, shell_folders));
    // Only the current user hive holds these computed folders.
    EXPECT_FALSE(t5::registry::key_exists(hive::local_machine, shell_folders));

    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_ / "cfg").c_str(), 1);
    // With XDG_CONFIG_HOME set, user-dirs.dirs is read from that folder, and Programs follows
    // XDG_DATA_HOME.
    write(dir_ / "cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    t5::registry::key k;
    ASSERT_TRUE(k.open(hive::current_user, shell_folders, true));
    EXPECT_EQ(k.read_string("PERSONAL"), home + "/Docs");
    EXPECT_EQ(k.read_string("Programs"), (dir_ / "data/applications").string());

    // The three folders cannot be overwritten; other values are stored normally.
    EXPECT_FALSE(k.write_string("Personal", "/elsewhere"));
    EXPECT_FALSE(k.delete_value("Desktop"));
    EXPECT_EQ(k.read_string("Personal"), home + "/Docs");
    // Values other than the computed three are stored and read back like any other, with names
    // matched without case.
    EXPECT_TRUE(k.write_string("Fonts", "/usr/share/fonts"));
    EXPECT_EQ(k.read_string("fonts"), "/usr/share/fonts");
    // The computed key cannot be deleted either.
    EXPECT_FALSE(t5::registry::delete_key(hive::current_user, shell_folders));
}

}  // namespace
