/*
 * Reads and writes archive files laid out as described in arcfile.h. load_archive_file checks the
 * file's length against the plain and extended record counts, reads the image from the record
 * after the header and, when asked, the 32 extended records that follow the image.
 * save_archive_file builds header, image and optional extended part in one buffer and hands it
 * whole to replace_file. build_extended_part and parse_extended_part agree on where the stamps go:
 * the block after the one holding the comment's zero byte. Each read or write first passes the
 * family's gatekeeper.
 */
#include "store/arcfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "fileio/fileio.h"
#include "gensave/gensave.h"
#include "text/cp1251.h"
#include "sconst/sconst.h"

namespace t5 {
namespace {

// 64 bytes: the 63 comment bytes plus their zero byte.
constexpr std::size_t comment_scan = comment_max_bytes + 1;

// Stamps are IEEE doubles, low byte first.
void put_double(uint8_t *p, double v)
{
    // bit_cast keeps the exact bit pattern, written low byte first whatever the host's byte order.
    const auto bits = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

double get_double(const uint8_t *p)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(p[i]) << (8 * i);
    return std::bit_cast<double>(bits);
}

std::size_t record_bytes(const tcom_pribor_envir &e, int32_t records)
{
    // Computed in size_t so large record counts cannot overflow int.
    return static_cast<std::size_t>(records) * static_cast<std::size_t>(e.block_length);
}

}  // namespace

std::vector<uint8_t> build_extended_part(int32_t block_length, const arc_extra &extra)
{
    const auto bl = static_cast<std::size_t>(block_length);
    std::vector<uint8_t> part(bl * extended_records, 0);
    std::string text = utf8_to_cp1251(extra.comment);
    // Cut at the first zero byte and at 63 bytes; find giving npos is handled by min.
    text = text.substr(0, std::min(text.find('\0'), comment_max_bytes));
    std::memcpy(part.data(), text.data(), text.size());  // the zero byte follows
    // With block length 32, a 31-byte comment puts its zero byte at 31 and the stamps at 32; a
    // 32-byte comment puts the zero at 32 and the stamps at 64.
    const std::size_t stamps = (text.size() / bl + 1) * bl;
    put_double(part.data() + stamps, extra.stamp1);
    put_double(part.data() + stamps + sizeof(double), extra.stamp2);
    return part;
}

arc_extra parse_extended_part(const uint8_t *part, std::size_t size, int32_t block_length)
{
    arc_extra extra;
    // When none of the first 64 bytes is zero, all 64 become the comment.
    const std::size_t scan = std::min(size, comment_scan);
    const auto *end = std::find(part, part + scan, uint8_t {0});
    const auto length = static_cast<std::size_t>(end - part);
    extra.comment = cp1251_to_utf8(std::string_view(reinterpret_cast<const char *>(part), length));
    const auto bl = static_cast<std::size_t>(block_length);
    // A zero block length places the stamps at size, so the fit check below fails and the stamps
    // stay zero.
    const std::size_t stamps = bl > 0 ? (length / bl + 1) * bl : size;
    // Stamps are read only when both fit inside the part.
    if (stamps + 2 * sizeof(double) <= size) {
        extra.stamp1 = get_double(part + stamps);
        extra.stamp2 = get_double(part + stamps + sizeof(double));
    }
    return extra;
}

bool load_archive_file(const tcom_pribor_envir &engine, const std::string &path, std::vector<uint8_t> &image,
                       arc_extra *extra)
{
    unique_fd fd = gatekeeper(engine).check_before_reading(path);
    if (!fd)
        return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        show_read_error(path, errno);
        return false;
    }
    // Whole records only: bytes after the last whole record are ignored.
    const auto records = static_cast<uint64_t>(st.st_size) / static_cast<uint64_t>(engine.block_length);
    const bool plain = records == static_cast<uint64_t>(plain_records(engine));
    const bool extended = records == static_cast<uint64_t>(extended_file_records(engine));
    if (!plain && !extended) {
        show_message(message_text(msg_bad_size), message_text(msg_read_caption), message_error);
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<std::size_t>(engine.image_size()));
    // Reading starts at the offset of record 1, so the header record is skipped.
    int err = read_at(fd.get(), bytes.data(), bytes.size(), record_bytes(engine, 1));
    arc_extra found;
    // The extended part is read only when the caller asked for extra; a failed read of it fails
    // the whole load.
    if (err == 0 && extra) {
        if (extended) {
            std::vector<uint8_t> part(record_bytes(engine, extended_records));
            err = read_at(fd.get(), part.data(), part.size(), record_bytes(engine, plain_records(engine)));
            if (err == 0)
                found = parse_extended_part(part.data(), part.size(), engine.block_length);
        } else {
            // A plain file gives the library's name as the comment; the stamps stay zero.
            found.comment = message_text(msg_tovra5);
        }
    }
    if (err != 0) {
        show_read_error(path, err);
        return false;
    }
    // image and extra are written only on success, so a failed load leaves the caller's values.
    image = std::move(bytes);
    if (extra)
        *extra = std::move(found);
    return true;
}

bool save_archive_file(const tcom_pribor_envir &engine, const std::string &path, const std::vector<uint8_t> &image,
                       const arc_extra *extra)
{
    // A wrong image size returns false before the gatekeeper and without a message.
    if (image.size() != static_cast<std::size_t>(engine.image_size()))
        return false;
    if (!gatekeeper(engine).check_before_writing(path))
        return false;
    const std::size_t header = record_bytes(engine, 1);
    std::vector<uint8_t> bytes(header, 0);
    // The signature goes into the zeroed header record, then the image and the optional part are
    // appended in file order.
    std::copy(engine.file_signature.begin(), engine.file_signature.end(), bytes.begin());
    bytes.insert(bytes.end(), image.begin(), image.end());
    if (extra) {
        const std::vector<uint8_t> part = build_extended_part(engine.block_length, *extra);
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    // Through a symbolic link the file it names is replaced; the link stays.
    const file_failure failed =
        replace_file(path, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    if (failed) {
        show_write_error(path, failed.error);
        return false;
    }
    return true;
}

}  // namespace t5
