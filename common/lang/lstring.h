// The language file of the main program ("lang.ini"): a text file of
// key=value lines, of which the main program uses the single key "langid".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace t5::lang {

// A key=value text file read whole into a list of lines.
class tlstring {
public:
    explicit tlstring(std::string file_name) : file_name_(std::move(file_name)) {}
    virtual ~tlstring() = default;

    // Reads the whole file into the line list (a line ends at CR LF, LF or
    // a lone CR). A file that cannot be read, or no regular file, leaves the
    // list empty and gives false.
    virtual bool load();

    // The text after the first "=" of the first line whose key (the text
    // before that "=") equals key, compared without regard to ASCII letter
    // case. Found exactly when that text is not empty.
    bool value(std::string_view key, std::string &out) const;

    // The value as a decimal integer; -1 when the key is not found, and also
    // when the value is not a whole number that fits 32 bits.
    int32_t int_value(std::string_view key) const;

    const std::string &file_name() const { return file_name_; }
    const std::vector<std::string> &lines() const { return lines_; }

protected:
    std::string file_name_;
    std::vector<std::string> lines_;
};

// The language file: created with the single line "langid=0" when missing,
// rewritten with "langid=" and the current index at the end of the run.
class tlangstring : public tlstring {
public:
    using tlstring::tlstring;

    // Creates the file when it does not exist, then reads it. False when the
    // file could neither be created nor read.
    bool load() override;

    // Rewrites the file with the single line "langid=<index>".
    bool save_language(uint8_t index);

    // The language the stored "langid" selects: 0 (Russian) when the value's
    // low byte is 0, otherwise 1 (English) -- an absent, empty or malformed
    // value reads as -1 and so selects English.
    uint8_t language() const;
};

// Language for a "langid" value: the low byte 0 selects Russian (0), any
// other value English (1).
inline uint8_t language_from_langid(int32_t langid)
{
    return (static_cast<uint32_t>(langid) & 0xFFu) == 0 ? 0 : 1;
}

}  // namespace t5::lang
