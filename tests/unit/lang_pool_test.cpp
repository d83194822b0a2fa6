// The bilingual string pools: integrity of the tables, exact texts, lookup
// rules and the per-program language state.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "lang/strings.h"
#include "unit/source_ids.h"

namespace {

using t5::lang::pool_entry;

// Pairs a pool with the name used in failure messages, so a repeated id or an empty text can be
// traced to its table.
struct named_pool {
    const char *name;
    std::span<const pool_entry> entries;
};

std::vector<named_pool> pools()
{
    return {{"lorvex", t5::lang::lorvex_pool()}, {"install", t5::lang::install_pool()}};
}

// Each pool gets its own set, so the same id in both pools is allowed.
TEST(StringPool, IdsAreUniqueAndTextsAreWellFormed)
{
    for (const named_pool &p : pools()) {
        std::set<int32_t> seen;
        for (const pool_entry &e : p.entries) {
            EXPECT_TRUE(seen.insert(e.id).second) << p.name << " repeats id " << e.id;
            ASSERT_NE(e.russian, nullptr) << p.name << " " << e.id;
            ASSERT_NE(e.english, nullptr) << p.name << " " << e.id;
            // Only the empty unit text may be empty.
            if (e.id != 954 || std::string(p.name) != "lorvex") {
                EXPECT_NE(std::string(e.russian), "") << p.name << " " << e.id;
                EXPECT_NE(std::string(e.english), "") << p.name << " " << e.id;
            }
            // Line breaks inside texts are CR LF, never a lone LF or CR.
            for (const char *t : {e.russian, e.english}) {
                std::string s(t);
                // Each LF must follow a CR and each CR must precede an LF: "a\r\nb" passes, "a\nb"
                // fails at the LF and "a\r" fails at the CR.
                for (std::size_t i = 0; i < s.size(); ++i) {
                    if (s[i] == '\n') {
                        EXPECT_TRUE(i > 0 && s[i - 1] == '\r') << p.name << " " << e.id;
                    }
                    if (s[i] == '\r') {
                        EXPECT_TRUE(i + 1 < s.size() && s[i + 1] == '\n') << p.name << " " << e.id;
                    }
                }
            }
        }
    }
}

// Every id the window program and the command-line tool ask the pool for
// (found in their sources, see source_ids.h) has a text in both languages.
TEST(StringPool, EveryIdTheProgramsAskForHasBothTexts)
{
    // The scan looks in the two program folders and the tool folder for calls by the listed names
    // and records each literal id with the place it was asked for.
    const std::filesystem::path root = TOVRA_SOURCE_DIR;
    source_ids::places asked = source_ids::scan_folders(
        {root / "program/shell", root / "program/archive", root / "tools/cli"},
        {"text", "pool", "pool_qtext", "pool_text", "notify", "register_caption"}, 100);
    // Ids computed from a base the scan sees: the twelve month names
    // (200 + month) and the texts of the exchange states 0..13 (350 + state).
    for (int32_t m = 0; m < 12; ++m)
        asked.emplace(200 + m, "month names");
    // The scan keeps only the literal base of a sum, as 200 from 200 + m in the scan test below,
    // so without these loops ids such as 201 to 211 and 351 to 363 would go unchecked.
    for (int32_t k = 0; k <= 13; ++k)
        asked.emplace(350 + k, "exchange state texts");

    auto pool = t5::lang::lorvex_pool();
    for (const auto &[id, where] : asked) {
        // A linear search of the pool; the init-capture copies id because a lambda cannot capture
        // a structured binding before C++20.
        const auto e = std::find_if(pool.begin(), pool.end(), [id = id](const pool_entry &p) { return p.id == id; });
        if (e == pool.end()) {
            // Report and carry on, so one run lists every missing id rather than stopping at the
            // first.
            ADD_FAILURE() << "id " << id << " asked for at " << where << " is not in the pool";
            continue;
        }
        EXPECT_NE(std::string(e->russian), "") << id << " at " << where;
        EXPECT_NE(std::string(e->english), "") << id << " at " << where;
    }
    // The scan sees the sources at all: ids of the main window's captions.
    for (int32_t id : {101, 115, 122, 123, 316})
        EXPECT_EQ(asked.count(id), 1u) << id;
}

// The scan itself, on one line of each form the sources use.
TEST(StringPool, TheSourceScanFindsEachFormOfAsking)
{
    // code_only drops comments and string literals, so text(999) in the comment and text(998)
    // inside quotes must not be found.
    const std::string code = source_ids::code_only(R"code(
        x = loc_.text(122) + text(141, t5::lang::english);   // text(999) in a comment
        notify(316, "ERROR", icon::error);
        s = pool(509, language) + pool_text(t5::lang::lorvex_pool(), 503, language);
        c->setItemText(m, pool_qtext(loc_, 200 + m));
        e->setText(pool_qtext(loc_, medium == 0 ? 627 : 628).left(40));
        register_caption(loc, Label1, 250);
        register_caption(loc_, e.control, 0, 112);
        static constexpr control_row<form> rows[] = {{control<&f::dataarc_label>, "dataarc_label", 115},
            {control<&f::askbutton>, "askbutton", 122, 123}, {control<&f::speedexit>, "speedexit", 0, 114},
            {control<&f::radio, 1>, "radio_1", 151}, {control<&f::Bevel1>, "Bevel1"}};
        label->setText("text(998)");
        resize(640, 480); widths = {300, 200}; int32_t n = text(w.size());
    )code");
    source_ids::places found;
    source_ids::scan_code(code, "sample", {"text", "pool", "pool_qtext", "pool_text", "notify", "register_caption"},
                          100, found);
    std::set<int32_t> ids;
    for (const auto &f : found)
        ids.insert(f.first);
    // Each form traced: both ids of the ternary (627, 628), both caption ids of a row (122, 123),
    // the id after a 0 (112, 114), the base 200 of 200 + m, and nothing from text(w.size()),
    // resize(640, 480) or the braces {300, 200}, which carry no literal or are not a call by a
    // listed name.
    EXPECT_EQ(ids, (std::set<int32_t> {112, 114, 115, 122, 123, 141, 151, 200, 250, 316, 503, 509, 627, 628}));
}

// pool_text must return each text exactly, keeping doubled inner spaces, leading and trailing
// blanks, escaped quotes and CR LF breaks.
TEST(StringPool, TextsKeepTheirBlanksQuotesAndLineBreaks)
{
    auto lorvex = t5::lang::lorvex_pool();
    auto install = t5::lang::install_pool();
    struct spot { std::span<const pool_entry> pool; int32_t id; const char *russian; const char *english; };
    const spot cases[] = {
        {lorvex, 100, "Архив стационарного расходомера \"ТОВРА-5\"", "Archive of stationary flow meter \"TOVRA-5\""},
        {lorvex, 101, "Архив", "Archive"},
        {lorvex, 102, "Архив стационара \"Товра-5\"", "Archive of stationary \"Tovra-5\""},
        {lorvex, 107, "&Сохранить как ...", "&Save as ..."},
        {lorvex, 115, "&Данные из архива:", "&Data from archive:"},
        {lorvex, 121, "Текстовый файл|*.txt|*.*|*.*", "Text file|*.txt|*.*|*.*"},
        {lorvex, 156, "Серийный номер прибора: ", "Serial number of the device: "},
        {lorvex, 211, "декабря", "december"},
        {lorvex, 304,
         "Сейчас будут произведены следующие операции:\r\n   1. Стирание всех архивов в приборе.\r\n"
         "   2. Запись новых конфигураций архивов в прибор.\r\n"
         "   3. Синхронизация часов прибора с часами компьютера\r\nВы действительно хотите этого?",
         "Following operations will be performed now:\r\n   1. Erasing of all archives in the device.\r\n"
         "   2. Writing new configurations of archives into the device.\r\n"
         "   3. Synchronizing of clock of the device with the computer clock\r\nAre you really want this?"},
        {lorvex, 309, "Не удается записать настройки архивов - отказ драйвера",
         "Can not write adjustments of archives into the device- driver error"},
        {lorvex, 318, "Архив стационарного расходомера \"Товра-5\"", "Archiver of stationary flow meter \"Tovra-5\""},
        {lorvex, 322, "Интервал ", "Interval "},
        {lorvex, 323, "Файл уже существует. Перезаписать ?", "File already exists. Owerwrite ?"},
        {lorvex, 326, "Запомнить новый путь для прибора \"", "Save new path for device \""},
        {lorvex, 357, "Загрузка архива", "Downloading archive"},
        {lorvex, 455, "Стирание архива", "Erasing of the archive"},
        {lorvex, 503, "Чтение архива № ", "Reading archive № "},
        {lorvex, 605, "&Суммарный объем  (м3)", "&Total volume (m3)"},
        {lorvex, 625, "Номер &замера (\"A\")", "Measurement &number (\"A\")"},
        {lorvex, 702, " суток ", " days "},
        {lorvex, 711, " секунд ", " seconds "},
        {lorvex, 717, ".  Срок: ", ".  Length: "},
        {lorvex, 854, "Время", "Time"},
        {lorvex, 908, "Температура пара (°C)", "Temperature of steam (°C)"},
        {lorvex, 954, "", ""},
        {lorvex, 958, "°C", "°C"},
        {lorvex, 1050, "Выбор архивов для  сохранения", "Select an archives for saving"},
        {lorvex, 1100, "Поиск приборов ", "Searching devices"},
        {lorvex, 1208, " байт", " bytes"},
        {lorvex, 1213, "Все данные на съемнике будут потеряны !!! Продолжить ?",
         "All data on the storage will be lost !!! Continue ?"},
        {install, 100, "Установка программы работы с архивом для стационарного расходомера \"Товра-5\"",
         "Installation of program for work with archive of stationary flowmeter \"TOVRA-5\""},
        {install, 102, "программы  работы с архивом на Ваш компьютер.", "program for work with archive on your computer"},
        {install, 114, "Архив Товра-5 (стационар)", "Tovra-5 archive (stationary)"},
        {install, 502, "В системе зарегистрирована та же версия программы, что и эта\r\nПродолжить установку?",
         "The same version of program was found\r\nContinue installation?"},
        {install, 605, "Нет доступа к диску", "No access to disk"},
    };
    // Each spot is checked in both languages through the free function rather than a localization,
    // so no current language plays a part.
    for (const spot &c : cases) {
        EXPECT_EQ(t5::lang::pool_text(c.pool, c.id, t5::lang::russian), c.russian) << c.id;
        EXPECT_EQ(t5::lang::pool_text(c.pool, c.id, t5::lang::english), c.english) << c.id;
    }
}

TEST(StringPool, MissingIdsGiveTheEmptyTextAndAnyOtherIndexIsEnglish)
{
    auto lorvex = t5::lang::lorvex_pool();
    auto install = t5::lang::install_pool();
    // Zero, negatives, ids in gaps or past the end of the pool, and the largest int32_t each give
    // the empty text rather than failing.
    for (int32_t id : {0, -1, 99, 161, 212, 603, 959, 1054, 1218, 2147483647})
        EXPECT_EQ(t5::lang::pool_text(lorvex, id, 0), "") << id;
    EXPECT_EQ(t5::lang::pool_text(install, 1205, 0), "");  // another program's text
    EXPECT_EQ(t5::lang::pool_text(install, 115, 1), "");
    // Any index other than 0 selects English: 2 and 255 both give the English text of 128.
    EXPECT_EQ(t5::lang::pool_text(lorvex, 128, 2), "Table");
    EXPECT_EQ(t5::lang::pool_text(lorvex, 128, 255), "Table");
    // An empty span finds nothing and gives the empty text.
    EXPECT_EQ(t5::lang::pool_text({}, 128, 0), "");
}

TEST(StringPool, TheFirstEntryWithTheIdWins)
{
    // Entries are written russian, english, id; id 5 appears twice so the lookup order shows, and
    // id 9 has null texts.
    const pool_entry pool[] = {{"a", "A", 7}, {"b", "B", 5}, {"c", "C", 5}, {nullptr, nullptr, 9}};
    EXPECT_EQ(t5::lang::pool_text(pool, 5, 0), "b");
    EXPECT_EQ(t5::lang::pool_text(pool, 5, 1), "B");
    EXPECT_EQ(t5::lang::pool_text(pool, 7, 1), "A");
    EXPECT_EQ(t5::lang::pool_text(pool, 9, 0), "");  // a missing text reads as empty
}

TEST(Localization, StartsRussianAndNormalisesTheIndex)
{
    // A new localization starts at index 0, Russian, and text(id) uses whatever index is current.
    t5::lang::localization loc(t5::lang::install_pool());
    EXPECT_EQ(loc.language(), 0);
    EXPECT_EQ(loc.text(110), "Выход");
    // Setting 7 or 255 stores 1 and gives the English text; setting 0 afterwards returns to
    // Russian, so in these cases the stored index is only ever 0 or 1.
    struct { uint8_t set; uint8_t stored; const char *text; } cases[] = {
        {1, 1, "Exit"}, {0, 0, "Выход"}, {7, 1, "Exit"}, {255, 1, "Exit"}, {0, 0, "Выход"},
    };
    for (auto c : cases) {
        loc.set_language(c.set);
        EXPECT_EQ(loc.language(), c.stored) << int(c.set);
        EXPECT_EQ(loc.text(110), c.text) << int(c.set);
    }
    EXPECT_EQ(loc.text(110, 0), "Выход");  // an explicit index overrides the current one
    // lorvex_localization returns the same object on each call, and both program localizations
    // refer to the same arrays the pool functions return, not copies.
    EXPECT_EQ(&t5::lang::lorvex_localization(), &t5::lang::lorvex_localization());
    EXPECT_EQ(t5::lang::lorvex_localization().pool().data(), t5::lang::lorvex_pool().data());
    EXPECT_EQ(t5::lang::install_localization().pool().data(), t5::lang::install_pool().data());
}

}  // namespace
