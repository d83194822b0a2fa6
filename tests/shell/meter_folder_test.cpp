// The button of the parameters tab that makes the present meter's folder in
// the archive folder: made, already there, or not possible, in either
// language.
#include <QPushButton>

#include "shell_fixture.h"

namespace shelltest {
namespace {

TEST_F(ShellTest, CreateDirectoryButtonMakesTheMetersFolderOnce)
{
    ASSERT_TRUE(start());
    t5::shell::Tmainform &w = window();
    const main_controls ui(w);
    // The archive folder used by most rows.
    const std::string archives = home_ + "/Documents";
    // A regular file named 999 makes a folder of that name impossible in the row with serial 999.
    write_file(archives + "/999", "a file, not a folder");
    // A Cyrillic archive folder name must work as well.
    const std::string cyrillic = archives + "/Архивы котельной";
    std::filesystem::create_directories(cyrillic);

    struct row {
        const char *what;
        uint8_t language;
        std::string folder;  // the archive folder
        int32_t serial;
        const char *made;    // the folder that must exist afterwards; empty: none is made
        int32_t text;        // pool text of the box
        dialog_service::icon kind;
    } rows[] = {
        {"new folder", 0, archives, 4711, "4711", 331, dialog_service::icon::information},
        {"the same again", 1, archives, 4711, "4711", 330, dialog_service::icon::information},
        {"no serial number, Russian", 0, archives, -1, "unknown", 331, dialog_service::icon::information},
        {"archive folder with a Cyrillic name", 0, cyrillic, 4711, "4711", 331, dialog_service::icon::information},
        {"serial number 0, English", 1, archives, 0, "unknown", 330, dialog_service::icon::information},
        {"archive folder missing", 0, archives + "/gone", 4711, "", 1405, dialog_service::icon::warning},
        {"a file bears the name", 1, archives, 999, "", 1405, dialog_service::icon::warning},
        {"no archive folder", 1, "", 4711, "", 1405, dialog_service::icon::warning},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        (r.language ? ui.englang_item : ui.ruslang_item)->trigger();
        // The fields are set directly, so no meter or archive has to be loaded.
        w.archive_folder = QString::fromStdString(r.folder);
        w.serial_number = r.serial;
        dialogs_.messages.clear();
        // A snapshot taken before each click, compared after it to show the button changes no file
        // below the archive folder.
        const auto before = files_below(archives);
        ui.createdir_button->click();

        ASSERT_EQ(dialogs_.messages.size(), 1u);
        const shown_message &m = dialogs_.messages[0];
        const auto text = [&r](int32_t id) { return r.language ? en(id) : ru(id); };
        EXPECT_EQ(m.text, text(r.text));
        EXPECT_EQ(m.caption, text(r.kind == dialog_service::icon::warning ? t5::lang::box_caption_warning
                                                                         : t5::lang::box_caption_information));
        EXPECT_EQ(m.kind, r.kind);
        EXPECT_EQ(m.buttons, dialog_service::ok);
        if (*r.made) {
            EXPECT_TRUE(std::filesystem::is_directory(r.folder + "/" + r.made));
        }
        EXPECT_EQ(files_below(archives), before) << "no file is touched";
    }
    // A failed row must not make the missing archive folder.
    EXPECT_FALSE(std::filesystem::exists(archives + "/gone"));
    EXPECT_TRUE(std::filesystem::is_regular_file(archives + "/999"));
}

}  // namespace
}  // namespace shelltest
