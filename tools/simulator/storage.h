// The portable archive storage device: it has collected archive files from
// meters and now sits on the PC's line (or on a commutator channel). It
// answers the header, directory entry and clear exchanges; a directory
// entry request also chooses the file that the next download receives, for
// which it answers like the meter the file came from.
//
//   header  13 -> C7; speed command (no answer), the line changes speed;
//           71 -> 31 header bytes; the host echoes header byte 15
//   entry   14 -> C8; file index -> 32 entry bytes, each sent after the
//           host's echo of the one before (an index past the last file
//           gets no entry)
//   clear   15 -> C9, 51 -> 9C, 97 -> 79; the storage is empty afterwards
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dialogue.h"

namespace tsim {

struct stored_file {
    meter_image image;
    uint32_t device_number;  // the meter's number
    uint32_t first_number;
    int hour, minute, day, month;  // when the file was collected
};

// Memory size code 0: 4076 pages of 256 bytes.
inline constexpr int storage_size_code = 0;
inline constexpr int storage_pages = 4076;
inline constexpr int storage_head_size = 31;
inline constexpr int storage_entry_size = 32;
inline constexpr uint8_t storage_echo_byte = 0x5A;  // header byte 15

// Pages of 256 bytes a file's memory image takes on the storage.
int pages_of(const meter_image &img);

// The 31-byte header for these files; bytes 1..7 sum to FF (bytes 5, 6 are
// zero and byte 7 is the check byte).
std::array<uint8_t, storage_head_size> storage_header(const std::vector<stored_file> &files);

// The 32-byte directory entry of file `index`; bytes 1..16 sum to FF (byte
// 16 is the check byte). Numbers are 24-bit little-endian, the collection
// time packed decimal.
std::array<uint8_t, storage_entry_size> storage_entry(const stored_file &file, uint8_t index);

// Files made from generated memories: stat_d2 from seeds seed, seed+1, ...
std::vector<stored_file> generated_files(int count, uint64_t seed);
// A file read from an archive file, numbered as the index-th file.
stored_file file_from_image(meter_image img, int index);

class storage_device {
public:
    storage_device(line_port &line, std::vector<stored_file> files, const fault_set &faults, event_log &log,
                   const dialogue_settings &settings, void (*vanish)());

    [[noreturn]] void serve() { dialogue_.serve(); }

private:
    bool command(uint8_t b);
    bool next(uint8_t &b);  // reopenings are passed over
    void header();
    void entry();
    void clear();

    line_port &line_;
    std::vector<stored_file> files_;
    const fault_set &faults_;
    event_log &log_;
    meter_image current_;  // what a download receives
    meter_dialogue dialogue_;
};

}  // namespace tsim
