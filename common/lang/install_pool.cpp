// Texts of the setup program, in Russian and English, by number.
#include "lang/strings.h"

namespace t5::lang {
namespace {

// Entries follow pool_entry's field order: Russian text, English text, id. Ids are grouped by
// hundreds per dialog: 1xx the setup window, 2xx the installation folder, 3xx registration, 4xx
// installing, 5xx an installed version, 6xx the folder browser and 7xx the uninstaller. pool_text
// takes the first entry with an id, so a repeated id would hide every later entry with it. 106 and
// 600 share the Russian text but are separate ids with different English. Texts 701 and 704 keep a
// %s where the folder path goes.
constexpr pool_entry entries[] = {
    // Setup window.
    {"Установка программы работы с архивом для стационарного расходомера \"Товра-5\"",
     "Installation of program for work with archive of stationary flowmeter \"TOVRA-5\"", 100},
    {"Эта программа произведет установку", "This program will install", 101},
    {"программы  работы с архивом на Ваш компьютер.", "program for work with archive on your computer", 102},
    {"Путь для установки:", "Path for installation:", 103},
    {"Описание ярлыка:", "Shortcut text:", 104},
    {"Обзор", "Select", 105},
    {"Выбор пути для установки", "Select a path to install program", 106},
    {"Поместить ярлык на рабочий стол", "Place shortcut on the desktop", 107},
    {"Установить", "Install", 108},
    {"Установить программу", "Install program", 109},
    {"Выход", "Exit", 110},
    {"Выйти, не устанавливая", "Exit without install", 111},
    {"Прервать установку?", "Terminate installation?", 112},
    {"Выход из программы установки", "Exit from installation program", 113},
    {"Архив Товра-5 (стационар)", "Tovra-5 archive (stationary)", 114},

    // Installation folder.
    {"Каталог не существует.", "Directory not exist.", 200},
    {"Создать его?", "Create it?", 201},
    {"Не удается создать каталог", "Can not create directory", 202},

    // Registration.
    {"Работа с архивом стационарного расходомера Товра-5", "Work with archive of stationary flowmeter Tovra-5", 300},
    {"Не удается зарегистрировать", "Can not register", 301},

    // Installing.
    {"Выполнить установку с текущими параметрами?", "Install with current settings?", 400},
    {"Установка", "Installation", 401},
    {"Программа не найдена", "Program not found", 402},
    {"Не удается скопировать файлы", "Can not copy files", 403},
    {"Установка успешно завершена", "Installation is successfully finished", 404},

    // Version already installed.
    {"В системе зарегистрирована более новая версия программы, чем эта\r\nПродолжить установку?",
     "More new version of program was found\r\nContinue installation?", 500},
    {"В системе зарегистрирована более старая версия программы, чем эта\r\nПродолжить установку?",
     "More old version of program was found\r\nContinue installation?", 501},
    {"В системе зарегистрирована та же версия программы, что и эта\r\nПродолжить установку?",
     "The same version of program was found\r\nContinue installation?", 502},

    // Folder browser.
    {"Выбор пути для установки", "Select path for installation", 600},
    {"Путь", "Path", 601},
    {"Каталоги", "Directories", 602},
    {"Диски", "Disks", 603},
    {"Отмена", "Cancel", 604},
    {"Нет доступа к диску", "No access to disk", 605},

    // The uninstaller and its menu entry.
    {"Удаление программы", "Uninstalling the program", 700},
    {"Удалить программу работы с архивом из папки\r\n%s?", "Remove the archive program from the folder\r\n%s?", 701},
    {"Программа удалена.", "The program is removed.", 702},
    {"Не удалось удалить:", "Could not be removed:", 703},
    {"Архивы остались в папке\r\n%s", "The archives stay in the folder\r\n%s", 704},
    {"Использование: uninst [--yes]\r\n  --yes  удалить, не спрашивая", "Usage: uninst [--yes]\r\n  --yes  remove without asking",
     705},
    {"Удалить программу работы с архивом", "Uninstall the archive program", 706},

    // Captions of message boxes that are plain words.
    {"Ошибка", "Error", box_caption_error},
    {"Предупреждение", "Warning", box_caption_warning},
    {"Информация", "Information", box_caption_information},
};

}  // namespace

// The array has static storage duration, so the returned span stays valid for the whole run and
// can be held by the localization object that install_localization creates once.
std::span<const pool_entry> install_pool()
{
    // The array converts to a span over all its elements, and its length comes from the
    // initializer, so adding an entry needs no count changed elsewhere. The last three entries
    // reuse the box caption numbers shared with the lorvex pool, so box_caption_id works for both
    // programs.
    return entries;
}

}  // namespace t5::lang
