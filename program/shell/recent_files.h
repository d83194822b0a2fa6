// The four most recently opened archive files, kept in "vamilors.ini" in the
// program folder: the line "[The recent files]" and then entries 1 to 4, one
// per line, "---" for an entry that is not used. Entry 1 is the most recent.
#pragma once

#include <array>

#include <QString>

namespace t5::shell {

class recent_files {
public:
    static constexpr int count = 4;
    static constexpr const char *file_name = "vamilors.ini";
    static constexpr const char *header = "[The recent files]";
    static constexpr const char *unused = "---";

    recent_files();

    // Reads the list from path. A file that is missing, cannot be read or
    // does not start with the header line gives the default list, which is
    // written to path (as far as that is possible). A line that is missing
    // or blank names no file and reads as an unused entry.
    void load(const QString &path);
    // Writes the header and the four entries; false when the file could not
    // be written (an older file then stays as it was).
    bool save(const QString &path) const;

    // Entry k (1..4).
    const QString &entry(int k) const { return entries_[static_cast<size_t>(k - 1)]; }
    bool used(int k) const { return entry(k) != QLatin1String(unused); }
    bool any_used() const;

    // Puts a name that was opened at entry 1. The name equal to entry 1
    // changes nothing; found as entry 2, 3 or 4 it moves up and the entries
    // above it move down one place; otherwise every entry moves down and
    // entry 4 is dropped. Returns whether the list changed.
    bool add(const QString &name);

    // How an entry is shown in the menu: whole when shorter than 34
    // characters, else its first 15 characters, "..." and its last 16.
    static QString display_form(const QString &entry);
    // The menu item's text: "&" + k + " " + the display form (an "&" of the
    // name doubled, so it is shown and not taken as a shortcut mark).
    static QString menu_text(int k, const QString &entry);

private:
    std::array<QString, count> entries_;
};

}  // namespace t5::shell
