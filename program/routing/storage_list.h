// The list of archive files on a portable storage device: the header line,
// one line per file and the archive kind of each file, read entry by entry
// from the storage. The reading stops at the first failure and keeps what it
// read so far.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tovracom.h"

namespace t5::routing {

// The files one reading lists; a storage reporting more shows these and
// says that the rest were not listed.
inline constexpr std::size_t listed_max = 128;
// The only archive kind a download takes from the storage (a stationary
// archive with clock).
inline constexpr uint8_t downloadable_kind = 55;

// The pool texts that make up the lines, in the current language.
struct storage_texts {
    std::string files;   // "Files in device: "
    std::string free;    // "Free memory: "
    std::string bytes;   // " bytes"
    std::string device;  // "Device: "
    std::string date;    // "Date: "
    std::string type;    // "Type: "
};

// "Files in device: 10; Free memory: 2048 bytes"
std::string header_line(const storage_texts &t, unsigned files, int32_t free_bytes);
// "Device: 1234; Date: 7.03, 9:05; Type: ..." cut to 255 characters; an
// invalid time shows as 0:00.
std::string file_line(const storage_texts &t, const tsyom_direntry &entry);

// The archive kind of each listed file, by file index.
class kind_table {
public:
    void clear() { kinds_.fill(0); }
    void set(std::size_t index, uint8_t kind);
    uint8_t kind(std::size_t index) const { return index < kinds_.size() ? kinds_[index] : 0; }
    // Whether the file at index may be downloaded (a row of -1: none chosen).
    bool downloadable(int index) const;

private:
    std::array<uint8_t, listed_max> kinds_ {};
};

// The storage calls of one reading (the library's, or a test's).
struct storage_calls {
    std::function<void(uint8_t *files, int32_t *free_bytes, bool *ok)> gethead;
    std::function<void(uint8_t index, tsyom_direntry *entry, bool *ok)> getdirentry;
};

struct storage_reading {
    bool head_ok = false;
    unsigned files = 0;       // as the header reports them
    int32_t free_bytes = 0;
    std::string header;       // empty when the header failed
    std::vector<std::string> lines;
    kind_table kinds;
    bool failed = false;      // the header or an entry failed
    // The header reports more files than a reading lists.
    bool cut() const { return files > listed_max; }
    // The files the reading goes through.
    std::size_t to_list() const { return files < listed_max ? files : listed_max; }
};

// Reads the header and then every listed entry, calling step(i) before
// entry i (the window moves its progress bar and repaints there). Ends at
// the first failure with the lines read so far.
storage_reading read_storage(const storage_calls &calls, const storage_texts &texts,
                             const std::function<void(std::size_t index, std::size_t count)> &step);

}  // namespace t5::routing
