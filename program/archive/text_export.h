// The text file of the text view: its lines, one per line, each ended by
// CR LF, in the Windows-1251 code page of the program's texts. The file is
// written beside its target under a temporary name and takes the target's
// name only when complete, so a failure leaves an older file as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace t5::archive {

// The text file's name: ".txt" appended when the file's own name has no
// point (a point in a folder name does not count).
std::string text_file_name(std::string_view chosen);

struct text_save_result {
    bool ok = false;
    std::string message;  // why it failed, with the system's reason
};

// Writes the lines (UTF-8) to path; a failure is said in the language (0
// Russian, else English). Never throws.
text_save_result save_text_file(const std::vector<std::string> &lines, const std::string &path,
                                std::uint8_t language = 1);

}  // namespace t5::archive
