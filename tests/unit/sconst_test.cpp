// The library's message table, language switch, message delivery and the
// Windows-1251 / UTF-8 conversion.
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "com/engine.h"
#include "text/cp1251.h"
#include "sconst/sconst.h"
#include "sconst/shortstring.h"
#include "tovracom.h"
#include "unit/source_ids.h"

namespace {

// Each int becomes one char, so bytes above 127 can be written as plain numbers.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s += static_cast<char>(b);
    return s;
}

// Each case is converted in both directions, then once more into an existing string through the
// output-parameter form.
TEST(Cp1251, CyrillicAndSignsConvertBothWays)
{
    struct { const char *utf8; std::string cp; } cases[] = {
        {"Товра-5", bytes({0xD2, 0xEE, 0xE2, 0xF0, 0xE0, '-', '5'})},
        {"№ 12", bytes({0xB9, ' ', '1', '2'})},
        {"Ёё", bytes({0xA8, 0xB8})},
        {"АЯая", bytes({0xC0, 0xDF, 0xE0, 0xFF})},
        {"«—»", bytes({0xAB, 0x97, 0xBB})},
        {"€ ‰ ™", bytes({0x88, ' ', 0x89, ' ', 0x99})},
        {"ЇїІіЄєҐґЎў", bytes({0xAF, 0xBF, 0xB2, 0xB3, 0xAA, 0xBA, 0xA5, 0xB4, 0xA1, 0xA2})},
        {"ЂЃЉЊЌЋЏђѓљњќћџ", bytes({0x80, 0x81, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x83, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F})},
        {"plain ASCII\r\n", "plain ASCII\r\n"},
    };
    // The string starts longer than any expected result, so leftover bytes would show if the call
    // did not replace the whole content.
    std::string reused = "a longer text the conversion writes over";
    for (const auto &c : cases) {
        EXPECT_EQ(t5::utf8_to_cp1251(c.utf8), c.cp) << c.utf8;
        EXPECT_EQ(t5::cp1251_to_utf8(c.cp), c.utf8) << c.utf8;
        t5::utf8_to_cp1251(c.utf8, reused);
        EXPECT_EQ(reused, c.cp) << c.utf8;
    }
}

// All 256 byte values, NUL included, must come back unchanged after a trip through UTF-8.
TEST(Cp1251, EveryByteSurvivesTheWayThroughUtf8)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = t5::cp1251_to_utf8(all);
    EXPECT_EQ(t5::utf8_to_cp1251(utf8), all);
}

// The system's own converter agrees on every byte the code page defines.
TEST(Cp1251, AgreesWithTheSystemConverter)
{
    // iconv_open returns (iconv_t)-1 when it does not support the pair, and the test is then
    // skipped rather than failed.
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1))
        GTEST_SKIP() << "no CP1251 converter on this system";
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98)
            continue;  // unassigned in the code page
        char in[1] = {static_cast<char>(b)};
        char out[8] = {};
        char *pin = in;
        char *pout = out;
        size_t nin = 1, nout = sizeof out;
        // Calling iconv with null buffers resets the converter's shift state, so each byte starts
        // from a clean state.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // After the call pout points past the last byte written, so std::string(out, pout) holds
        // exactly the converter's output.
        ASSERT_NE(iconv(cd, &pin, &nin, &pout, &nout), static_cast<size_t>(-1)) << "byte " << b;
        EXPECT_EQ(t5::cp1251_to_utf8(std::string(1, in[0])), std::string(out, pout)) << "byte " << b;
    }
    iconv_close(cd);
}

TEST(Cp1251, UnknownCharactersAndMalformedBytesBecomeQuestionMarks)
{
    struct { std::string utf8; std::string cp; } cases[] = {
        {"ñ", "?"},                              // Latin letter outside the page
        {"日本", "??"},                           // one mark per character
        {"a\xF0\x9F\x98\x80z", "a?z"},            // four-byte character
        {"\xD0", "?"},                            // sequence cut off at the end
        {"\xD0x", "?x"},                          // lead byte without its continuation
        {"\x80\xBF", "??"},                       // stray continuation bytes
        {"\xC0\x80", "??"},                       // overlong zero
        {"\xED\xA0\x80", "???"},                  // surrogate
        {"\xF4\x90\x80\x80", "????"},             // beyond Unicode
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    // A character the page lacks gives one '?', and an invalid byte gives its own '?', as the
    // cases show; NUL passes through as an ordinary byte.
    for (const auto &c : cases)
        EXPECT_EQ(t5::utf8_to_cp1251(c.utf8), c.cp) << testing::PrintToString(c.utf8);
}

// utf8_cut keeps the longest prefix of at most max bytes that ends on a character boundary:
// "Товра" with max 3 keeps one two-byte letter, because a second letter would need 4 bytes.
TEST(Utf8Cut, NeverSplitsACharacter)
{
    struct { std::string text; size_t max; std::string expect; } cases[] = {
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"abc", 2, "ab"},
        {"Товра", 3, "Т"},        // two-byte letters
        {"Товра", 4, "То"},
        {"a№", 3, "a"},           // three-byte sign
        {"a№", 4, "a№"},
        {"\xF0\x9F\x98\x80!", 3, ""},
        {"\xF0\x9F\x98\x80!", 4, "\xF0\x9F\x98\x80"},
        {"abc", 0, ""},
        {"\x80\x80\x80\x80\x80", 2, "\x80\x80"},  // malformed: cut where asked
    };
    for (const auto &c : cases)
        EXPECT_EQ(t5::utf8_cut(c.text, c.max), c.expect) << c.text << " / " << c.max;
}

TEST(ShortString, CutToTheRoomGivenAndTo255)
{
    // Each letter is two bytes, so a limit of 255 or 11 would fall inside a letter, and the length
    // drops by one to 254 or 10.
    std::string long_cyr;
    for (int i = 0; i < 200; ++i)
        long_cyr += "Ж";  // 400 bytes
    struct { std::string text; int32_t max; size_t len; } cases[] = {
        {long_cyr, 1000, 254},  // 255 would split a letter
        {long_cyr, 255, 254},
        {long_cyr, 11, 10},
        {std::string(300, 'x'), 300, 255},
        {"abc", 0, 0},
        {"abc", -5, 0},
        {"abc", 2, 2},
    };
    for (const auto &c : cases) {
        t5_shortstring s;
        // len is set to 77 first, so the cases that expect 0 show that the call always writes the
        // length.
        s.len = 77;
        t5::to_shortstring(&s, c.text, c.max);
        EXPECT_EQ(s.len, c.len) << c.max;
        // The text read back must be exactly the first len bytes of the input.
        EXPECT_EQ(t5::from_shortstring(&s), c.text.substr(0, c.len));
    }
    t5::to_shortstring(nullptr, "abc", 10);  // ignored
    // A null pointer reads as an empty string.
    EXPECT_EQ(t5::from_shortstring(nullptr), "");
}

// The language and the message handler are process-wide, so each test ends with language 0 and no
// handler, and nothing leaks into later tests.
class MessageTable : public testing::Test {
protected:
    void TearDown() override
    {
        t5_change_language(0);
        t5_set_message_handler(nullptr);
    }
};

TEST_F(MessageTable, LanguageSelectsTheColumn)
{
    struct { uint32_t id; const char *ru; const char *en; } cases[] = {
        {100, " архива TOVRA-5.", " of TOVRA-5 archive."},
        {101, " архива стационара TOVRA-5.", " of archive of stationar TOVRA-5."},
        {102, " архива частотника TOVRA-5.", " of archive of frequency-pulsed TOVRA-5."},
        {104, "Неверный размер файла", "Incorrect file size"},
        {109, "Файл не является\r\nфайлом ", "This file is not\r\nfile "},
        {112, "Файл уже существует.\r\nЗаписать поверх старого?", "File is already exists.\r\nOverwrite?"},
        {114, "Недопустимый номер канала: ", "Illegal chanel number"},
        {116, "Товра-5", "Tovra-5"},
        {119, "неизвестный", "unknown"},
        {99, "", ""},
        {120, "", ""},
    };
    // Looks up the export with ordinal 2 and casts it to the shape of t5_change_language; after a
    // call with 1 the texts must come from the second column.
    auto by_ordinal = reinterpret_cast<void (*)(uint8_t)>(t5_export_by_ordinal(2));
    ASSERT_NE(by_ordinal, nullptr);
    // Ids 99 and 120 lie just outside the table, so both languages give an empty text for them.
    for (const auto &c : cases) {
        t5_change_language(0);
        EXPECT_EQ(t5::message_text(c.id), c.ru) << c.id;
        by_ordinal(1);
        EXPECT_EQ(t5::message_text(c.id), c.en) << c.id;
    }
    // An index the library has no texts for keeps the current language.
    t5_change_language(1);
    t5_change_language(2);
    EXPECT_EQ(t5::language(), 1);
    // 255 is also outside the known indexes, so English stays; index 0 then brings the first
    // column back.
    t5_change_language(255);
    EXPECT_EQ(t5::message_text(116), "Tovra-5");
    t5_change_language(0);
    EXPECT_EQ(t5::message_text(116), "Товра-5");
}

// Every message the library asks for has both texts: the names msg_...
// used in its sources (their values from the enum in sconst.h) and the
// message naming each family's archive files.
TEST_F(MessageTable, EveryMessageTheLibraryAsksForHasBothTexts)
{
    // TOVRA_SOURCE_DIR gives the source tree, so a new msg_ name used anywhere in the library
    // fails this test until the table has both texts for it.
    const std::filesystem::path library = std::filesystem::path(TOVRA_SOURCE_DIR) / "library";
    auto read = [](const std::filesystem::path &p) {
        std::ifstream in(p, std::ios::binary);
        return source_ids::code_only({std::istreambuf_iterator<char>(in), {}});
    };
    std::map<std::string, uint32_t> value;
    const std::string header = read(library / "sconst/sconst.h");
    // Captures the name and decimal value of each msg_ enumerator written with an explicit "=
    // number".
    const std::regex enumerator("\\b(msg_\\w+)\\s*=\\s*(\\d+)");
    for (auto m = std::sregex_iterator(header.begin(), header.end(), enumerator); m != std::sregex_iterator(); ++m)
        value[(*m)[1].str()] = static_cast<uint32_t>(std::stoul((*m)[2].str()));
    ASSERT_FALSE(value.empty());

    std::map<uint32_t, std::string> asked;  // id, where
    const std::regex name("\\bmsg_\\w+");
    for (const auto &e : std::filesystem::recursive_directory_iterator(library)) {
        const auto ext = e.path().extension();
        // Files in the sconst folder are skipped, so the table's own definitions do not count as
        // requests for a message.
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h") || e.path().parent_path().filename() == "sconst")
            continue;
        const std::string code = read(e.path());
        for (auto m = std::sregex_iterator(code.begin(), code.end(), name); m != std::sregex_iterator(); ++m) {
            const auto v = value.find(m->str());
            // A msg_ name with no value in the header fails the test, and the failure names the
            // file it was found in.
            if (v == value.end())
                ADD_FAILURE() << m->str() << " in " << e.path() << " is no message";
            else
                asked.emplace(v->second, m->str() + " in " + e.path().filename().string());
        }
    }
    // These ids are held in engine fields rather than named in code, so the regex scan would not
    // find them.
    for (const t5::tcom_pribor_envir *engine : {&t5::statd2_engine(), &t5::serv_engine(), &t5::stat_engine()})
        asked.emplace(engine->type_message_id, "the family message of " + std::string(engine->file_extension));
    ASSERT_FALSE(asked.empty());
    for (const auto &[id, where] : asked) {
        // Passing the language index directly checks both columns without changing the current
        // language.
        EXPECT_FALSE(t5::message_text(id, 0).empty()) << id << ", " << where;
        EXPECT_FALSE(t5::message_text(id, 1).empty()) << id << ", " << where;
    }
}

struct seen_message {
    std::string text, caption;
    int32_t kind;
};
// These are globals because the handler is a plain function pointer, which cannot capture test
// state.
std::vector<seen_message> g_seen;
int32_t g_answer = 1;

int32_t record_message(const char *text, const char *caption, int32_t kind)
{
    g_seen.push_back({text, caption, kind});
    return g_answer;
}

TEST_F(MessageTable, HandlerSeesTextCaptionKindAndAnswers)
{
    // For a confirm box the handler's answer becomes 1 only when it is 1 itself; an error box
    // returns 1 whatever the handler answers.
    struct { int32_t kind; int32_t handler_answer; int32_t result; } cases[] = {
        {t5::message_confirm, 1, 1},
        {t5::message_confirm, 0, 0},
        {t5::message_confirm, 7, 0},   // anything but OK is Cancel
        {t5::message_error, 0, 1},     // an error box has only OK
    };
    t5_set_message_handler(&record_message);
    for (const auto &c : cases) {
        g_seen.clear();
        g_answer = c.handler_answer;
        EXPECT_EQ(t5::show_message("Текст", "Заголовок", c.kind), c.result);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].text, "Текст");
        EXPECT_EQ(g_seen[0].caption, "Заголовок");
        EXPECT_EQ(g_seen[0].kind, c.kind);
    }
}

TEST_F(MessageTable, WithoutHandlerMessagesGoToStandardErrorAndQuestionsAreCancelled)
{
    t5_set_message_handler(nullptr);
    testing::internal::CaptureStderr();
    const int32_t answer = t5::show_message("Файл уже существует.\r\nЗаписать?", "WARNING !!!", t5::message_confirm);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, 0);
    // With no handler the message goes to standard error as "caption: text", CR LF becomes a bare
    // LF, a final newline is added, and the question is answered 0.
    EXPECT_EQ(err, "WARNING !!!: Файл уже существует.\nЗаписать?\n");
}

TEST_F(MessageTable, IoReasonsFollowTheLanguage)
{
    // Language 0 gives Russian reasons, both for errno values and for the library's own
    // io_short_file code.
    EXPECT_EQ(t5::io_reason(ENOSPC), "Нет места на диске");
    EXPECT_EQ(t5::io_reason(t5::io_short_file), "Файл короче ожидаемого");
    t5_change_language(1);
    EXPECT_EQ(t5::io_reason(EACCES), "Permission denied");
    // A code with no known text gets "System error" and its number, followed by the system's own
    // text for it.
    EXPECT_EQ(t5::io_reason(12345), "System error 12345: Unknown error 12345");
}

}  // namespace
