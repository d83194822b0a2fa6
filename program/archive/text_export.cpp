/*
 * Writes the text view to a file: text_file_name adds ".txt" to a chosen name without an
 * extension, and save_text_file converts each UTF-8 line to Windows-1251, ends it with CR LF and
 * hands the whole byte string to replace_file in one call, turning its failure or any exception
 * into a message.
 */
#include "text_export.h"

#include <exception>

#include "fileio/fileio.h"
#include "text/cp1251.h"

namespace t5::archive {

std::string text_file_name(std::string_view chosen)
{
    // Both slash kinds end a folder, so "out.d/table" becomes "out.d/table.txt".
    const size_t slash = chosen.find_last_of("/\\");
    const std::string_view own = slash == std::string_view::npos ? chosen : chosen.substr(slash + 1);
    std::string name(chosen);
    if (own.find('.') == std::string_view::npos)
        name += ".txt";
    return name;
}

text_save_result save_text_file(const std::vector<std::string> &lines, const std::string &path, std::uint8_t language)
{
    text_save_result result;
    try {
        std::string bytes;
        size_t total = 0;
        // Reserved from the UTF-8 sizes plus 2 per line for CR LF.
        for (const std::string &line : lines)
            total += line.size() + 2;
        bytes.reserve(total);
        std::string converted;
        for (const std::string &line : lines) {
            t5::utf8_to_cp1251(line, converted);
            bytes += converted;
            bytes += "\r\n";
        }
        // Through a link, the file it names is replaced and the link kept.
        const file_failure failed = replace_file(path, bytes);
        if (failed)
            result.message = file_failure_message(failed, path, language);
        else
            result.ok = true;
    } catch (const std::exception &e) {
        // ok stays false and the exception's own text becomes the message.
        result.message = e.what();
    }
    return result;
}

}  // namespace t5::archive
