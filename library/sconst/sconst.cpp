/*
 * Keeps the message table, the language index and the host's handler. Texts are found by a linear
 * search on id. show_message passes the text to the handler when one is installed and otherwise
 * prints "caption: text" to standard error. io_reason turns an error code into words, handling its
 * own codes and folder errors before passing the rest on to file_reason.
 */
#include "sconst/sconst.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace t5 {
namespace {

struct pool_text {
    uint32_t id;
    const char *russian;
    const char *english;
};

// The library's string pool. Texts are the ones the user sees; the
// "\r\n" pairs are line breaks of the message box.
constexpr pool_text g_pool[] = {
    {100, " архива TOVRA-5.", " of TOVRA-5 archive."},
    {101, " архива стационара TOVRA-5.", " of archive of stationar TOVRA-5."},
    {102, " архива частотника TOVRA-5.", " of archive of frequency-pulsed TOVRA-5."},
    {103, " архива портативного расходомера TOVRA-5.", " of archive of portable flow meter TOVRA-5."},
    {104, "Неверный размер файла", "Incorrect file size"},
    {105, "Ошибка чтения", "Error of read"},
    {106, "Файл ", "File "},
    {107, " не найден", " not found"},
    {108, "Ошибка чтения", "Error of read"},
    {109, "Файл не является\r\nфайлом ", "This file is not\r\nfile "},
    {110, "Файл уже существует и не является\r\nфайлом архива.\r\nЗапись невозможна.",
     "File is already exists and it is not\r\nfile of archive.\r\nOverwrite is impossible."},
    {111, "Ошибка записи", "Error of write"},
    {112, "Файл уже существует.\r\nЗаписать поверх старого?", "File is already exists.\r\nOverwrite?"},
    {113, "Неверно задан путь к прибору", "Incorrect path of device"},
    {114, "Недопустимый номер канала: ", "Illegal chanel number"},
    {115, "Слишком длинный путь к прибору", "Too long path of device"},
    {116, "Товра-5", "Tovra-5"},
    {117, "архив стационара без часов", "stationary archive without clock"},
    {118, "архив стационара с часами", "stationary archive with clock"},
    {119, "неизвестный", "unknown"},
};


// Both are atomics, so the language and the handler can be set from one thread while messages are
// shown from another, without a lock.
std::atomic<uint8_t> g_language {lang_russian};
std::atomic<t5_message_handler> g_handler {nullptr};

// Standard error has no message box: the line breaks of the box become
// plain newlines.
void write_line(std::FILE *f, std::string_view s)
{
    for (char c : s)
        if (c != '\r')
            std::fputc(c, f);
}

}  // namespace

uint8_t language() { return g_language.load(); }

void set_language(uint8_t index)
{
    // An index of 2 or more is dropped and the previous language stays.
    if (index <= lang_english)
        g_language.store(index);
}

std::string_view message_text(uint32_t id, uint8_t lang)
{
    // The first entry with the id wins; each value returned points into a string literal, so it
    // stays valid for the whole program.
    for (const pool_text &t : g_pool)
        if (t.id == id)
            return lang == lang_english ? t.english : t.russian;
    return {};
}

std::string_view message_text(uint32_t id) { return message_text(id, language()); }

int32_t show_message(std::string_view text, std::string_view caption, int32_t kind)
{
    // Copies are made because a string_view need not end in NUL, but the handler takes C strings.
    const std::string t(text);
    const std::string c(caption);
    if (t5_message_handler h = g_handler.load()) {
        const int32_t answer = h(t.c_str(), c.c_str(), kind);
        // Only a confirmation's answer counts: for an error the result is 1 whatever the handler
        // returns, and for a confirmation any answer other than 1, such as 2, becomes 0.
        if (kind != message_confirm)
            return 1;
        return answer == 1 ? 1 : 0;
    }
    write_line(stderr, c);
    std::fputs(": ", stderr);
    write_line(stderr, t);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    // Without a handler nobody can answer, so a confirmation is refused and an error counts as
    // seen.
    return kind == message_confirm ? 0 : 1;
}

void set_message_handler(t5_message_handler handler) { g_handler.store(handler); }

std::string io_reason(int error_number)
{
    const bool english = language() == lang_english;
    if (error_number == io_short_file)
        return english ? "File is shorter than expected" : "Файл короче ожидаемого";
    if (error_number == io_not_regular)
        return english ? "Not a regular file" : "Это не обычный файл";
    // A file named by a path whose folders are missing.
    if (error_number == ENOENT || error_number == ENOTDIR)
        return english ? "Folder not found" : "Папка не найдена";
    // Any other errno value is described in the current language by file_reason.
    return file_reason(error_number, language());
}

}  // namespace t5
