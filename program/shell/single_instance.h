// Only one copy of the program runs per user session: the first holds an
// exclusive lock (flock) on a file in $XDG_RUNTIME_DIR (or the temporary
// folder) named after "archive tovra-5 stat2" for as long as it lives, and
// listens on a local socket beside it.
#pragma once

#include <string>

namespace t5::shell {

class single_instance {
public:
    single_instance() = default;
    ~single_instance();
    single_instance(const single_instance &) = delete;
    single_instance &operator=(const single_instance &) = delete;

    // Takes the lock. False when another process (or another holder in this
    // one) has it. A lock file that cannot be made at all does not stop the
    // program: it then runs without the guard and true is returned.
    bool acquire();
    bool held() const { return fd_ >= 0; }

    // The lock file's path for the present environment.
    static std::string lock_path();
    // The local socket beside the lock, on which the running copy takes the
    // files later starts hand over.
    static std::string socket_path();

private:
    int fd_ = -1;
};

}  // namespace t5::shell
