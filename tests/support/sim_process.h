// Runs tovra-sim on a fresh pseudo-terminal for the length of a test.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

class sim_process {
public:
    // Starts tovra-sim with the given arguments and waits for the device
    // path it prints on its first line.
    explicit sim_process(std::vector<std::string> args = {});
    ~sim_process();
    sim_process(const sim_process &) = delete;
    sim_process &operator=(const sim_process &) = delete;

    const std::string &device() const { return device_; }
    const std::string &log_path() const { return log_; }
    std::string log() const;  // what the simulator logged so far
    void kill();              // the device vanishes
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string device_;
    std::string log_;
};

// A fresh temporary folder, removed with the object.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Number of open file descriptors of this process.
int open_fd_count();

// Runs a command, returns its exit status; output goes to out when given.
int run_command(const std::vector<std::string> &argv, std::string *out = nullptr, std::string *err = nullptr);

}  // namespace testsupport
