// Archive files: a meter's whole memory image, one memory block per record
// of block length bytes, after a header record that starts with the family's
// signature. The extended form adds 32 records with a comment and two
// date-time stamps.
//
//   record 0                      signature, then zeros
//   records 1 .. N                memory blocks 0 .. N-1 (N = block count)
//   records N+1 .. N+32           extended form only:
//       comment (Windows-1251, at most 63 bytes) and a zero byte, across as
//       many records as it needs; the next record holds the two stamps
//       (little-endian doubles); zeros up to the 32nd record
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "com/engine.h"

namespace t5 {

inline constexpr int32_t extended_records = 32;
inline constexpr std::size_t comment_max_bytes = 63;

// Comment (UTF-8) and stamps of the extended form.
struct arc_extra {
    std::string comment;
    double stamp1 = 0.0;
    double stamp2 = 0.0;
};

// Record counts of the two accepted file forms.
inline int32_t plain_records(const tcom_pribor_envir &e) { return e.block_count + 1; }
inline int32_t extended_file_records(const tcom_pribor_envir &e) { return e.block_count + 1 + extended_records; }

// The 32 extended records for a comment and two stamps. The comment is
// stored as its first 63 Windows-1251 characters (up to a zero byte).
std::vector<uint8_t> build_extended_part(int32_t block_length, const arc_extra &extra);
// Reads them back: the comment ends at the first zero byte among the first
// 64 bytes, the stamps are in the record after the one that holds it.
arc_extra parse_extended_part(const uint8_t *part, std::size_t size, int32_t block_length);

// Loads the archive file at path (the full name) of the engine's family into
// image. With extra, also its comment and stamps (a plain file gives the
// library's name "Товра-5" and zero stamps). Shows a message and returns
// false when the file is not such a file or cannot be read.
bool load_archive_file(const tcom_pribor_envir &engine, const std::string &path, std::vector<uint8_t> &image,
                       arc_extra *extra);

// Saves image as an archive file at path (the full name): plain, or extended
// with extra. An existing archive file of the family is replaced only after
// the user agreed and only once the new file is complete; any other existing
// file is left alone. Shows a message and returns false on refusal or error.
bool save_archive_file(const tcom_pribor_envir &engine, const std::string &path, const std::vector<uint8_t> &image,
                       const arc_extra *extra);

}  // namespace t5
