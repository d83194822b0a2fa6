// A private PostgreSQL server for tests and benchmarks: made with initdb in
// a temporary folder, reachable only through a Unix socket in that folder,
// run as the user nobody when started by root (the server refuses root),
// stopped and removed with the object.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace t5::history::testing {

class pg_cluster {
public:
    // fsync off suits tests; benchmarks keep the server's defaults.
    explicit pg_cluster(bool fsync = false);
    ~pg_cluster();
    pg_cluster(const pg_cluster &) = delete;
    pg_cluster &operator=(const pg_cluster &) = delete;

    bool running() const { return running_; }
    // Why it is not running.
    const std::string &reason() const { return reason_; }
    // A new, empty database and the URL that reaches it.
    std::string create_database();
    std::string url(const std::string &database) const;

private:
    bool run(const std::vector<std::string> &argv);
    std::string bin_, dir_, reason_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool running_ = false;
    int databases_ = 0;
};

}  // namespace t5::history::testing
