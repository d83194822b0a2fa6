/*
 * Lays the compound file out with stream offset n at file offset 512 + n, so the stream's data
 * sectors are numbered from 0 and the header sector is only a zeroed placeholder until Commit.
 * Write gathers small pieces in a 256 KB buffer and flushes them in order, keeping buffered_from_
 * plus the buffer's length equal to size_. Patch edits the buffer for bytes still in it and the
 * disk for earlier ones. Commit flushes, appends every sector that follows the data, and rewrites
 * the header last. Each file failure goes through Fail, which discards the temporary file before
 * throwing.
 */
#include "compound_file.h"

#include <cerrno>
#include <cstring>

namespace xls {
namespace {

constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint32_t kMiniStreamCutoff = 4096;
constexpr std::uint32_t kIdsPerSector = kSectorSize / 4;  // 128
constexpr std::uint32_t kHeaderDifatEntries = 109;

// Special FAT values for a DIFAT sector, a FAT sector, the end of a chain and an unused entry;
// kNoStream marks an absent directory link.
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

// Writes smaller than this are gathered in memory; larger ones go to disk directly.
constexpr std::size_t kBufferSize = 256 * 1024;

void Put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Rounds up, e.g. CeilDiv(1000, 64) is 16.
std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// One 128-byte directory entry; unused entries keep type 0 and no links.
void PutDirEntry(unsigned char* p, const std::string& name, unsigned char type,
                 std::uint32_t child, std::uint32_t start, std::uint32_t size) {
  std::memset(p, 0, 128);
  // Each byte of the name is widened to one UTF-16 code unit; at most 31 are kept so that the
  // 64-byte name field ends in a zero unit.
  for (std::size_t i = 0; i < name.size() && i < 31; ++i) Put16(p + 2 * i, static_cast<unsigned char>(name[i]));
  // The name length counts bytes including the terminator, e.g. 22 for "Root Entry"; empty entries
  // keep 0.
  if (type != 0) Put16(p + 64, static_cast<std::uint16_t>(2 * (name.size() + 1)));
  p[66] = type;
  p[67] = 1;  // black
  // The tree is the root with one child, so no entry has siblings.
  Put32(p + 68, kNoStream);
  Put32(p + 72, kNoStream);
  Put32(p + 76, child);
  Put32(p + 116, start);
  Put32(p + 120, size);
}

}  // namespace

CompoundFileWriter::CompoundFileWriter(std::string path, std::string stream_name)
    : target_(std::move(path)), stream_name_(std::move(stream_name)) {
  // Through a link the file it names is replaced and the link kept.
  file_ = std::make_unique<t5::file_replacement>(target_);
  // A replacement that could not be created throws here, before anything is written.
  if (!file_->ok()) Fail(file_->failure());
  buffer_.reserve(kBufferSize);
  // The header sector is written at the end; the stream starts after it.
  const unsigned char header[kSectorSize] = {};
  // Reserving the first 512 bytes now makes every later stream write land at its final file
  // offset.
  WriteAt(0, header, sizeof header);
}

CompoundFileWriter::~CompoundFileWriter() { Discard(); }

void CompoundFileWriter::Fail(const t5::file_failure& failure) {
  // The error is built first, then Discard removes the temporary file, so a failed writer holds no
  // file when the error leaves.
  CompoundFileError error(failure, target_);
  Discard();
  throw error;
}

void CompoundFileWriter::Discard() noexcept {
  file_.reset();  // an uncommitted replacement removes its temporary file
  buffer_.clear();
}

void CompoundFileWriter::WriteAt(std::uint64_t file_offset, const void* data, std::size_t size) {
  if (!file_) throw CompoundFileError("Cannot write file \"" + target_ + "\": it is closed");
  if (const t5::file_failure f = file_->write(data, size, static_cast<std::int64_t>(file_offset))) Fail(f);
}

void CompoundFileWriter::Flush() {
  if (buffer_.empty()) return;
  // Buffered bytes always begin at stream offset buffered_from_, so they go to file offset 512 +
  // buffered_from_.
  WriteAt(kSectorSize + buffered_from_, buffer_.data(), buffer_.size());
  buffered_from_ += buffer_.size();
  buffer_.clear();
}

void CompoundFileWriter::Write(const void* data, std::size_t size) {
  if (!file_) throw CompoundFileError("Cannot write file \"" + target_ + "\": it is closed");
  // A version 3 file addresses at most 2^32 - 5 sectors of which the stream
  // may take a little less than 4 GB.
  if (size_ + size > 0xF0000000ull) Fail({t5::file_step::write, EFBIG});
  const auto* p = static_cast<const unsigned char*>(data);
  // Flushing first keeps the bytes in stream order: a large piece must not pass bytes still
  // waiting in the buffer.
  if (buffer_.size() + size > kBufferSize) Flush();
  // A piece of at least 256 KB goes straight to disk; the buffer is empty then, so size_ equals
  // buffered_from_ and both advance together.
  if (size >= kBufferSize) {
    WriteAt(kSectorSize + size_, p, size);
    buffered_from_ += size;
  } else {
    buffer_.insert(buffer_.end(), p, p + size);
  }
  size_ += size;
}

void CompoundFileWriter::Patch(std::uint64_t offset, const void* data, std::size_t size) {
  // Only bytes already written can be patched: offset 4 with size 4 needs size_ of at least 8.
  if (offset + size > size_) throw CompoundFileError("Cannot write file \"" + target_ + "\": patch beyond the end");
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint64_t at = offset + i;
    // Bytes still buffered change in memory and reach disk on the next Flush; older bytes are
    // rewritten on disk one at a time.
    if (at >= buffered_from_) {
      buffer_[at - buffered_from_] = p[i];
    } else {
      WriteAt(kSectorSize + at, p + i, 1);
    }
  }
}

void CompoundFileWriter::Commit() {
  Flush();
  // A stream of 4,095 bytes or less goes into the mini stream.
  const bool mini = size_ < kMiniStreamCutoff;
  // Bytes of the stream, or of the mini stream that holds it, in sectors.
  const std::uint64_t data_bytes = mini ? CeilDiv(size_, kMiniSectorSize) * kMiniSectorSize : size_;
  const auto data_sectors = static_cast<std::uint32_t>(CeilDiv(data_bytes, kSectorSize));
  const auto mini_sectors = static_cast<std::uint32_t>(data_bytes / kMiniSectorSize);
  // A mini stream has at most 64 mini sectors and one mini FAT sector holds 128 ids, so this is 0
  // or 1.
  const std::uint32_t minifat_sectors = mini && mini_sectors > 0 ? static_cast<std::uint32_t>(CeilDiv(mini_sectors, kIdsPerSector)) : 0;
  // One sector holds four 128-byte entries: the root, the stream and two empty ones.
  const std::uint32_t dir_sectors = 1;
  const std::uint32_t base = data_sectors + minifat_sectors + dir_sectors;

  // The FAT covers every sector, its own and those of the DIFAT included.
  std::uint32_t fat_sectors = 1, difat_sectors = 0;
  // Grows the FAT one sector at a time until its entries cover every sector; past 109 FAT sectors
  // each DIFAT sector lists 127 more. With base 4, one FAT sector of 128 entries covers all 5
  // sectors at once.
  for (;;) {
    difat_sectors = fat_sectors > kHeaderDifatEntries
                        ? static_cast<std::uint32_t>(CeilDiv(fat_sectors - kHeaderDifatEntries, kIdsPerSector - 1))
                        : 0;
    if (std::uint64_t(base) + fat_sectors + difat_sectors <= std::uint64_t(fat_sectors) * kIdsPerSector) break;
    ++fat_sectors;
  }
  // After the data come the mini FAT, the directory, the FAT and the DIFAT, numbered from the
  // first sector after the header.
  const std::uint32_t minifat_first = data_sectors;
  const std::uint32_t dir_first = minifat_first + minifat_sectors;
  const std::uint32_t fat_first = dir_first + dir_sectors;
  const std::uint32_t difat_first = fat_first + fat_sectors;
  const std::uint32_t total = difat_first + difat_sectors;

  // Pad the stream to whole sectors.
  const std::uint64_t pad = std::uint64_t(data_sectors) * kSectorSize - size_;
  // The tail holds the zero padding and every later sector, built in memory and written in one
  // call; 1,000 stream bytes give 24 bytes of padding.
  std::vector<unsigned char> tail(pad + std::uint64_t(total - data_sectors) * kSectorSize, 0);
  unsigned char* p = tail.data() + pad;

  unsigned char* minifat = p;
  if (minifat_sectors > 0) {
    // Chains the mini sectors in order and frees the unused ids, so 16 mini sectors give 1..15,
    // then end of chain, then 112 free entries.
    for (std::uint32_t i = 0; i < minifat_sectors * kIdsPerSector; ++i)
      Put32(minifat + 4 * i, i + 1 < mini_sectors ? i + 1 : (i + 1 == mini_sectors ? kEndOfChain : kFreeSect));
  }
  unsigned char* dir = p + std::size_t(minifat_sectors) * kSectorSize;
  // With no data at all, the root's mini stream has no first sector.
  const std::uint32_t none = data_sectors ? 0 : kEndOfChain;
  // The root owns the mini stream's container, sized in whole mini sectors; a regular stream
  // leaves the root empty.
  PutDirEntry(dir, "Root Entry", 5, 1, mini ? none : kEndOfChain, mini ? static_cast<std::uint32_t>(data_bytes) : 0);
  // The stream starts at sector 0 either way, of the mini stream when small and of the file
  // otherwise; its size is the exact byte count.
  PutDirEntry(dir + 128, stream_name_, 2, kNoStream, data_sectors ? 0 : kEndOfChain, static_cast<std::uint32_t>(size_));
  PutDirEntry(dir + 256, "", 0, kNoStream, 0, 0);
  PutDirEntry(dir + 384, "", 0, kNoStream, 0, 0);

  unsigned char* fat = dir + std::size_t(dir_sectors) * kSectorSize;
  // Each chain links to its next sector and ends in end of chain; without a mini FAT the second
  // range is empty. FAT and DIFAT sectors get their marks, and the rest of the last FAT sector
  // stays free.
  for (std::uint32_t s = 0; s < fat_sectors * kIdsPerSector; ++s) {
    std::uint32_t v = kFreeSect;
    if (s < data_sectors) v = s + 1 < data_sectors ? s + 1 : kEndOfChain;
    else if (s < dir_first) v = s + 1 < dir_first ? s + 1 : kEndOfChain;
    else if (s < fat_first) v = s + 1 < fat_first ? s + 1 : kEndOfChain;
    else if (s < difat_first) v = kFatSect;
    else if (s < total) v = kDifSect;
    Put32(fat + 4 * s, v);
  }
  unsigned char* difat = fat + std::size_t(fat_sectors) * kSectorSize;
  for (std::uint32_t d = 0; d < difat_sectors; ++d) {
    unsigned char* sec = difat + std::size_t(d) * kSectorSize;
    // DIFAT entries continue the header's list from FAT sector 109, 127 per sector; the last id
    // links to the next DIFAT sector.
    for (std::uint32_t k = 0; k < kIdsPerSector - 1; ++k) {
      const std::uint32_t f = kHeaderDifatEntries + d * (kIdsPerSector - 1) + k;
      Put32(sec + 4 * k, f < fat_sectors ? fat_first + f : kFreeSect);
    }
    Put32(sec + 4 * (kIdsPerSector - 1), d + 1 < difat_sectors ? difat_first + d + 1 : kEndOfChain);
  }
  // Written right after the stream's last byte, the file grows to total + 1 sectors, the header
  // included.
  WriteAt(kSectorSize + size_, tail.data(), tail.size());

  unsigned char header[kSectorSize] = {};
  const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(header, signature, 8);
  Put16(header + 24, 0x003E);  // minor version
  Put16(header + 26, 0x0003);  // major version: 512-byte sectors
  Put16(header + 28, 0xFFFE);  // little-endian
  Put16(header + 30, 9);       // sector shift
  Put16(header + 32, 6);       // mini sector shift
  Put32(header + 44, fat_sectors);
  Put32(header + 48, dir_first);
  Put32(header + 56, kMiniStreamCutoff);
  Put32(header + 60, minifat_sectors ? minifat_first : kEndOfChain);
  Put32(header + 64, minifat_sectors);
  Put32(header + 68, difat_sectors ? difat_first : kEndOfChain);
  Put32(header + 72, difat_sectors);
  // The header itself lists the first 109 FAT sectors; any more are reached through the DIFAT.
  for (std::uint32_t i = 0; i < kHeaderDifatEntries; ++i)
    Put32(header + 76 + 4 * i, i < fat_sectors ? fat_first + i : kFreeSect);
  // The header goes last, over the placeholder, once every sector it names exists.
  WriteAt(0, header, sizeof header);

  // Only now does the finished file take the target's place; after the reset, further writes throw
  // as closed.
  if (const t5::file_failure f = file_->commit()) Fail(f);
  file_.reset();
  buffer_.clear();
}

}  // namespace xls
