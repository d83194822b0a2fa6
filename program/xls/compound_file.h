// A writer of OLE2 compound files (version 3, 512-byte sectors) holding one
// stream below the root storage, streamed straight to disk.
//
// The stream's bytes go to a temporary file in the target's folder as they
// come, from the first sector on; written bytes can still be patched in
// place. Commit() appends the mini FAT (a stream shorter than 4,096 bytes
// lives in the mini stream, whose container then is those same sectors), the
// directory, the FAT and, for streams beyond about 7 MB, DIFAT sectors, writes
// the header and puts the file, brought to the disk, in place of the target
// in one step. A writer that is
// destroyed or discarded before Commit() removes its temporary file, so an
// older file of the target's name stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fileio/fileio.h"

namespace xls {

// A failure of the file system, with the file name and the system's reason
// (in English; Failure() and Path() give them for words in another language).
// A misuse of the writer carries its message only, and no failure.
class CompoundFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  CompoundFileError(const t5::file_failure& failure, const std::string& path)
      : std::runtime_error(t5::file_failure_message(failure, path)), failure_(failure), path_(path) {}
  const t5::file_failure& Failure() const { return failure_; }
  const std::string& Path() const { return path_; }

 private:
  t5::file_failure failure_;
  std::string path_;
};

class CompoundFileWriter {
 public:
  // Creates the temporary file for the target path. Throws CompoundFileError.
  CompoundFileWriter(std::string path, std::string stream_name);
  ~CompoundFileWriter();
  CompoundFileWriter(const CompoundFileWriter&) = delete;
  CompoundFileWriter& operator=(const CompoundFileWriter&) = delete;

  // Appends bytes to the stream.
  void Write(const void* data, std::size_t size);
  // Overwrites bytes already written at a stream offset.
  void Patch(std::uint64_t offset, const void* data, std::size_t size);
  // Bytes written to the stream so far.
  std::uint64_t Size() const { return size_; }

  // Completes the compound file and puts it in place of the target.
  void Commit();
  // Removes the temporary file; the target is untouched.
  void Discard() noexcept;

  const std::string& TargetPath() const { return target_; }

 private:
  void Flush();
  void WriteAt(std::uint64_t file_offset, const void* data, std::size_t size);
  [[noreturn]] void Fail(const t5::file_failure& failure);

  std::string target_;
  std::string stream_name_;
  std::unique_ptr<t5::file_replacement> file_;  // null once committed or discarded
  std::uint64_t size_ = 0;           // stream bytes written
  std::uint64_t buffered_from_ = 0;  // stream offset of buffer_[0]
  std::vector<unsigned char> buffer_;
};

}  // namespace xls
