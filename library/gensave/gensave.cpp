/*
 * Checks archive files before a read or an overwrite, and shows every refusal to the user as a
 * message. A check rejects a path with a NUL in it, opens the file without blocking, requires a
 * regular file, and compares the file's first bytes with the family's signature. read_at is the
 * positional reader both checks share; it returns 0 or an error number. tgensave holds one
 * family's signature, extension and type message, and gatekeeper hands out one of three static
 * instances by the engine's address.
 */
#include "gensave/gensave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sconst/sconst.h"

namespace t5 {
namespace {

// Opens for reading without blocking on a pipe or taking a terminal.
int open_for_check(const std::string &path)
{
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// 0 for a regular file, otherwise why it cannot be an archive file.
int regular_file(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    // Devices, FIFOs and sockets are refused with io_not_regular, and directories with EISDIR.
    if (!S_ISREG(st.st_mode))
        return io_not_regular;
    return 0;
}

std::string with_reason(std::string_view head, const std::string &path, int error_number)
{
    std::string text(head);
    // The text is built as head, path and reason on three CRLF-separated lines.
    text += "\r\n";
    text += path;
    text += "\r\n";
    text += io_reason(error_number);
    return text;
}

}  // namespace

int read_at(int fd, void *buf, std::size_t n, std::size_t offset)
{
    auto *p = static_cast<unsigned char *>(buf);
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // This is the end of the file before n bytes: reading 7 bytes from a 5-byte file gets 5,
        // then 0, and returns io_short_file.
        if (got == 0)
            return io_short_file;
        p += got;
        n -= static_cast<std::size_t>(got);
        offset += static_cast<std::size_t>(got);
    }
    return 0;
}

void show_read_error(const std::string &path, int error_number)
{
    show_message(with_reason(message_text(msg_read_error), path, error_number), message_text(msg_read_caption),
                 message_error);
}

void show_write_error(const std::string &path, int error_number)
{
    show_message(with_reason(message_text(msg_write_caption), path, error_number),
                 message_text(msg_write_caption), message_error);
}

tgensave::tgensave(const uint8_t *signature, int32_t signature_length, std::string_view extension,
                   uint32_t type_message_id)
    : signature_length_(std::clamp<int32_t>(signature_length, 0, static_cast<int32_t>(signature_.size()))),
      extension_(extension),
      type_message_id_(type_message_id)
{
    // The length is clamped into the buffer, so a negative length copies nothing, and a
    // zero-length signature then matches any file.
    std::copy_n(signature, signature_length_, signature_.begin());
}

std::string tgensave::full_name(std::string_view name) const
{
    std::string full(name);
    // Any dot, even in a folder name, keeps extension_ off: data gets it, but data.bak and
    // old.d/data do not.
    if (full.find('.') == std::string::npos)
        full += extension_;
    return full;
}

tgensave::sig_check tgensave::compare_signature(int fd, int &error_number) const
{
    std::array<uint8_t, 40> head {};
    const auto n = static_cast<std::size_t>(signature_length_);
    error_number = read_at(fd, head.data(), n, 0);
    // A file shorter than the signature counts as a foreign file, not a read error.
    if (error_number == io_short_file)
        return sig_check::different;  // shorter than a signature: not ours
    if (error_number != 0)
        return sig_check::io_error;
    return std::equal(head.begin(), head.begin() + signature_length_, signature_.begin()) ? sig_check::same
                                                                                            : sig_check::different;
}

unique_fd tgensave::check_before_reading(const std::string &path) const
{
    // open would stop at the NUL, so such a path is refused and only the part before the NUL is
    // shown.
    if (path.find('\0') != std::string::npos) {
        show_read_error(path.substr(0, path.find('\0')), EINVAL);
        return {};
    }
    unique_fd fd(open_for_check(path));
    if (!fd) {
        // errno is taken before any message call can change it.
        const int err = errno;
        if (err == ENOENT) {
            std::string text(message_text(msg_file));
            text += path;
            text += message_text(msg_not_found);
            show_message(text, message_text(msg_read_caption), message_error);
        } else {
            show_read_error(path, err);
        }
        return {};
    }
    int err = regular_file(fd.get());
    if (err != 0) {
        show_read_error(path, err);
        return {};
    }
    switch (compare_signature(fd.get(), err)) {
    case sig_check::same:
        return fd;
    case sig_check::different: {
        // The two texts join as they are: the second starts with a blank.
        std::string text(message_text(msg_not_archive_of));
        text += message_text(type_message_id_);
        show_message(text, message_text(msg_read_caption), message_error);
        return {};
    }
    case sig_check::io_error:
        break;
    }
    show_read_error(path, err);
    return {};
}

bool tgensave::check_before_writing(const std::string &path) const
{
    if (path.find('\0') != std::string::npos) {
        show_write_error(path.substr(0, path.find('\0')), EINVAL);
        return false;
    }
    unique_fd fd(open_for_check(path));
    if (!fd) {
        const int err = errno;
        if (err == ENOENT)
            return true;  // a new file; a missing folder shows when it is created
        show_write_error(path, err);
        return false;
    }
    int err = regular_file(fd.get());
    if (err != 0) {
        show_write_error(path, err);
        return false;
    }
    const sig_check sig = compare_signature(fd.get(), err);
    fd.reset();  // closed before the question, the refusal or the write
    switch (sig) {
    case sig_check::same:
        // Only an answer of 1 from the confirmation lets the write go ahead.
        return show_message(message_text(msg_overwrite), "WARNING !!!", message_confirm) == 1;
    case sig_check::different:
        show_message(message_text(msg_exists_not_archive), message_text(msg_write_caption), message_error);
        return false;
    case sig_check::io_error:
        break;
    }
    show_write_error(path, err);
    return false;
}

const tgensave &gatekeeper(const tcom_pribor_envir &engine)
{
    // Each instance is built on the first call, with the first 7 bytes of its engine's signature.
    static const tgensave statd2(statd2_engine().file_signature.data(), 7, statd2_engine().file_extension,
                                 statd2_engine().type_message_id);
    static const tgensave serv(serv_engine().file_signature.data(), 7, serv_engine().file_extension,
                               serv_engine().type_message_id);
    static const tgensave stat(stat_engine().file_signature.data(), 7, stat_engine().file_extension,
                               stat_engine().type_message_id);
    if (&engine == &serv_engine())
        return serv;
    if (&engine == &stat_engine())
        return stat;
    // Any engine other than serv and stat, compared by address, gets the statd2 checks.
    return statd2;
}

}  // namespace t5
