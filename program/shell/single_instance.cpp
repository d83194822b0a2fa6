// The single-instance lock.
#include "single_instance.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace t5::shell {

namespace {

std::string runtime_folder()
{
    // The folder is the first non-empty one of XDG_RUNTIME_DIR, TMPDIR and /tmp. For example, with
    // XDG_RUNTIME_DIR unset and TMPDIR set to an empty string, the result is /tmp.
    const char *dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || !*dir)
        dir = std::getenv("TMPDIR");
    if (!dir || !*dir)
        dir = "/tmp";
    return dir;
}

}  // namespace

std::string single_instance::lock_path() { return runtime_folder() + "/archive-tovra-5-stat2.lock"; }

std::string single_instance::socket_path() { return runtime_folder() + "/archive-tovra-5-stat2.socket"; }

bool single_instance::acquire()
{
    // A repeated call while the lock is already held succeeds without opening the file again.
    if (fd_ >= 0)
        return true;
    const std::string path = lock_path();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;
    int r;
    // flock is retried when a signal interrupts it.
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        // Only EWOULDBLOCK means another holder has the lock. Any other error closes the file and
        // returns true, leaving held() false.
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        return !taken;
    }
    // Keeping the descriptor open keeps the lock held until the destructor closes it.
    fd_ = fd;
    return true;
}

single_instance::~single_instance()
{
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace t5::shell
