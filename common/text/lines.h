// The lines of the small key=value files: the language file, the recent
// files list, the device lists and the settings store's key files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace t5 {

// A line ends at CR LF, at LF or at a lone CR, whichever system wrote the
// file, so that no line read holds a line break. A line end at the very end
// starts no further, empty line. Every other byte is kept.
std::vector<std::string> split_lines(std::string_view text);

// The lines again as one text, each followed by ending.
std::string join_lines(const std::vector<std::string> &lines, std::string_view ending);

// The lines of a regular file, of at most its first max_bytes bytes; nullopt
// when the path names no regular file (a folder, a device, a pipe: never
// waited for) or it cannot be read.
std::optional<std::vector<std::string>> read_lines(const std::string &path, std::size_t max_bytes = SIZE_MAX);

}  // namespace t5
