// Writing files so that a failure never costs the old content: the new
// content goes to a temporary file beside the target, reaches the disk, and
// only then takes the target's name in one step. Every program part that
// saves a file (archive files, lists, settings, exports) writes through here.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace t5 {

// An open file descriptor, closed when it goes out of scope.
class unique_fd {
public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_(fd) {}
    ~unique_fd() { reset(); }
    unique_fd(unique_fd &&o) noexcept : fd_(o.release()) {}
    unique_fd &operator=(unique_fd &&o) noexcept
    {
        if (this != &o) {
            reset();
            fd_ = o.release();
        }
        return *this;
    }
    unique_fd(const unique_fd &) = delete;
    unique_fd &operator=(const unique_fd &) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the file; returns 0 or the errno value of a failed close.
    int reset();

private:
    int fd_ = -1;
};

// Writes all n bytes at the file position, or at offset when one is given,
// through interruptions and short writes. Returns 0 or an errno value (a
// write that stores nothing counts as ENOSPC).
inline constexpr std::int64_t at_position = -1;
int write_all(int fd, const void *data, std::size_t n, std::int64_t offset = at_position);

// The reason of a failure that is no errno value: the target exists but is a
// folder, a device, a pipe or a socket.
inline constexpr int not_regular_file = -2;

// Where a replacement failed, for the caller's words: making the temporary
// file, writing it (and bringing it to the disk), or putting it in place.
enum class file_step { none, create, write, replace };

struct file_failure {
    file_step step = file_step::none;
    int error = 0;  // an errno value or not_regular_file; 0: no failure
    explicit operator bool() const { return error != 0; }
};

// Languages of the reasons: 0 Russian, any other English.
inline constexpr std::uint8_t reason_russian = 0;
inline constexpr std::uint8_t reason_english = 1;

// Why the system refused, in words of the language, for an errno value: the
// common ones from a table of both languages (the English words are the
// system's own), any other as "System error N: " and the system's text.
std::string os_reason(int error, std::uint8_t language);

// The reason of a failed file operation in words of the language: the
// errno value's reason, or "it is not a regular file".
std::string file_reason(int error, std::uint8_t language = reason_english);
// "Cannot create file", "Cannot write file" or "Cannot replace file", the
// path in quotes and the reason, in the language: the message of the
// program's exports.
std::string file_failure_message(const file_failure &f, const std::string &path,
                                 std::uint8_t language = reason_english);

struct replace_options {
    // Permissions of a new file, less the umask. An existing file keeps its
    // own, unless force_mode gives every file exactly these.
    mode_t mode = 0666;
    bool force_mode = false;
    // For small lists the user may keep anywhere: when the target is a
    // device, or its folder takes no new file, the target is written in
    // place instead (no longer safe against a failure halfway).
    bool in_place_fallback = false;
};

// The new content of one file. The constructor follows symbolic links to the
// file they name (the links stay), checks the target and opens a temporary
// file beside it; write() fills it; commit() puts it in place of the target.
// Until commit() succeeds the target is untouched, and a replacement that
// fails or is dropped removes its temporary file. A file the user may not
// write is not replaced.
class file_replacement {
public:
    explicit file_replacement(const std::string &path, const replace_options &options = {});
    ~file_replacement();
    file_replacement(const file_replacement &) = delete;
    file_replacement &operator=(const file_replacement &) = delete;

    // The first failure so far; once there is one, nothing more is done.
    const file_failure &failure() const { return failure_; }
    bool ok() const { return !failure_; }

    // Writes bytes at the file position (after the bytes written so), or
    // at an offset.
    file_failure write(const void *data, std::size_t n, std::int64_t offset = at_position);
    file_failure write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    // Brings the content to the disk and renames it over the target.
    file_failure commit();
    // Removes the temporary file; the target stays as it was.
    void discard() noexcept;

private:
    file_failure fail(file_step step, int error);

    std::string target_;  // links followed
    std::string temp_;    // empty when writing in place or when done
    unique_fd fd_;
    bool in_place_ = false;
    std::uint64_t written_ = 0;  // bytes written at the file position
    std::uint64_t end_ = 0;      // the largest end of what was written
    file_failure failure_;
};

// The whole content at once.
file_failure replace_file(const std::string &path, std::string_view bytes, const replace_options &options = {});

}  // namespace t5
