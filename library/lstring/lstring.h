// The library's key=value list file: a plain text file of "key=value" lines
// without sections, held in memory as a list of lines. The device lists of
// the commutator network and of the RS-485 network share one such file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace t5 {

class tlstring {
public:
    // Remembers the file name and loads the file.
    explicit tlstring(std::string file_name);

    // Replaces the lines by the file's lines. A line ends at CR LF, LF or a
    // lone CR; the last line needs no line end. Every byte else, NUL
    // included, stays in its line. A file that cannot be read, or is not a
    // plain file, gives no lines and false.
    bool load();

    // Writes every line followed by CR LF. The file is replaced only when
    // the new contents were written completely; false when it could not be.
    bool save() const;

    void clear() { lines_.clear(); }

    // Index of the first line whose key (the text before its first "=")
    // equals key, ignoring ASCII letter case; -1 when none. A line without
    // "=" has no key.
    int find(std::string_view key) const;

    // Removes the line at index; an index outside the list is ignored.
    void remove(int index);

    // Removes every line with that key; returns how many went.
    int remove_all(std::string_view key);

    // Removes every line whose key is prefix, a number n written in plain
    // decimal (no sign, no leading zero), then suffix, for 0 <= n <= last;
    // letter case is ignored as in find. Returns how many went.
    int remove_numbered(std::string_view prefix, std::string_view suffix, int64_t last);

    // The value of the first line of every key, by the key in lower case:
    // what value() gives, for many look-ups at once.
    std::unordered_map<std::string, std::string> first_values() const;

    // The text after the first "=" of the first line with that key. Found
    // exactly when that text is not empty.
    bool value(std::string_view key, std::string &out) const;

    // Appends the line key=value. A line break inside key or value would
    // split the line in the file, so CR and LF become blanks.
    void add(std::string_view key, std::string_view value);

    const std::string &file_name() const { return file_name_; }
    void set_file_name(std::string file_name) { file_name_ = std::move(file_name); }
    const std::vector<std::string> &lines() const { return lines_; }

private:
    std::string file_name_;
    std::vector<std::string> lines_;
};

}  // namespace t5
