/*
 * Starts the simulator as a child process whose standard output is a pipe, takes the first line it
 * prints as the device path, and keeps its pid until kill() or the destructor ends it with SIGTERM
 * and then, after five seconds, SIGKILL. Each simulator logs to a file named from this process's
 * pid and a counter; the file is removed before the start and again in the destructor, and log()
 * reads it whole. temp_dir makes a unique folder with mkdtemp and removes it with its owner
 * permissions restored. run_command runs a program found through PATH, collects its standard
 * output and standard error through two pipes polled together, and kills it after 240 seconds;
 * open_fd_count counts the entries of /proc/self/fd.
 */
#include "support/sim_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef TOVRA_SIM_PATH
// execv takes this as a path and does no PATH search, so without a build setting the simulator is
// looked for relative to the working folder.
#define TOVRA_SIM_PATH "tovra-sim"
#endif

namespace testsupport {
namespace {

// Reads one byte at a time so nothing after the newline is taken from the pipe; the timeout
// applies to each byte, so the whole line may take longer than timeout_ms.
std::string read_line(int fd, int timeout_ms)
{
    std::string line;
    for (;;) {
        pollfd p {fd, POLLIN, 0};
        // poll returns 0 on a timeout and -1 on an error; both end the wait with an exception.
        if (::poll(&p, 1, timeout_ms) <= 0)
            throw std::runtime_error("tovra-sim printed no device path");
        char c;
        ssize_t n = ::read(fd, &c, 1);
        // A read of 0 is end of file: the simulator closed its output, or exec failed and the
        // child exited with 127.
        if (n <= 0)
            throw std::runtime_error("tovra-sim ended before printing its device path");
        if (c == '\n')
            return line;
        line += c;
    }
}

}  // namespace

sim_process::sim_process(std::vector<std::string> args)
{
    // The counter keeps names apart when one test process starts several simulators, e.g. the
    // second in pid 4242 logs to tovra-sim-4242-2.log.
    static int counter = 0;
    log_ = std::filesystem::temp_directory_path().string() + "/tovra-sim-" + std::to_string(::getpid()) + "-" +
           std::to_string(++counter) + ".log";
    // A log left by an earlier process with the same pid is removed, so log() shows only this run.
    std::remove(log_.c_str());
    args.insert(args.begin(), {TOVRA_SIM_PATH, "--log", log_});

    int out[2];
    // O_CLOEXEC keeps both ends from reaching the executed program; dup2 gives standard output a
    // copy without that flag, so the simulator can still print.
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        // Reached only when execv fails; the parent then sees end of file and read_line throws.
        _exit(127);
    }
    ::close(out[1]);
    try {
        device_ = read_line(out[0], 10000);
    } catch (...) {
        ::close(out[0]);
        // Reaps the child so a constructor that throws leaves no process behind; pid_ is already
        // set, so kill() acts on it.
        kill();
        throw;
    }
    ::close(out[0]);
}

sim_process::~sim_process()
{
    kill();
    std::remove(log_.c_str());
}

void sim_process::kill()
{
    // pid_ is -1 once the child is reaped, so a second kill() and the destructor after kill() do
    // nothing.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    // A simulator that does not end within five seconds is a fault of its
    // own, reported on standard error; it must not hang the test.
    int st = 0;
    // 500 polls 10 ms apart give the five seconds before SIGKILL.
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid_, &st, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        ::usleep(10000);
    }
    std::fprintf(stderr, "tovra-sim (pid %d) ignored SIGTERM for 5 s; killing it\n", static_cast<int>(pid_));
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
}

// Reads the file anew on each call; when it does not exist the result is an empty string.
std::string sim_process::log() const
{
    std::ifstream in(log_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

temp_dir::temp_dir()
{
    // mkdtemp replaces the six X characters in place, hence the writable buffer of tmpl.
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/tovra-test-XXXXXX";
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp");
    path_ = tmpl;
}

temp_dir::~temp_dir()
{
    std::error_code ec;
    // Owner permissions are added back to the top folder so remove_all can enter it if a test took
    // them away; the error_code forms keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

int open_fd_count()
{
    int n = 0;
    DIR *d = ::opendir("/proc/self/fd");
    if (!d)
        return -1;
    while (dirent *e = ::readdir(d))
        if (e->d_name[0] != '.')
            ++n;
    ::closedir(d);
    // opendir itself holds a descriptor that shows up in the listing, so one is taken off; the .
    // and .. entries are skipped above.
    return n - 1;  // the directory stream itself
}

int run_command(const std::vector<std::string> &argv_in, std::string *out, std::string *err)
{
    int o[2], e[2];
    if (::pipe2(o, O_CLOEXEC) != 0 || ::pipe2(e, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(o[1], STDOUT_FILENO);
        ::dup2(e[1], STDERR_FILENO);
        // execvp needs non-const char pointers, so the const arguments are copied first.
        std::vector<std::string> copy = argv_in;
        std::vector<char *> argv;
        for (auto &a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        _exit(127);
    }
    ::close(o[1]);
    ::close(e[1]);
    std::string so, se;
    // Both pipes are polled together so a child that fills one pipe while the parent waits on the
    // other cannot block both.
    pollfd p[2] = {{o[0], POLLIN, 0}, {e[0], POLLIN, 0}};
    // Counts pipes not yet at end of file; the loop ends only when both are closed, by the child
    // or by its death.
    int open = 2;
    // No command of the tests runs for minutes: one that does is hung, and
    // is ended rather than left to hang the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    bool killed = false;
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // SIGKILL is sent once; the loop then goes on until the pipes close, so output written
        // before the kill is kept.
        if (left <= 0 && !killed) {
            std::fprintf(stderr, "%s ran for 240 s; killing it\n", argv_in.front().c_str());
            ::kill(pid, SIGKILL);
            killed = true;
        }
        // The wait is capped at one second so the deadline is checked at least that often; an
        // interrupted poll is retried.
        if (::poll(p, 2, killed ? 1000 : static_cast<int>(std::min<long long>(left, 1000))) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // Closed pipes have fd -1 and are skipped; POLLHUP is included so a pipe whose writer
            // has gone is read once more, returns 0 and is retired.
            if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            ssize_t n = ::read(p[i].fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(p[i].fd);
                p[i].fd = -1;
                --open;
            } else {
                (i == 0 ? so : se).append(buf, static_cast<size_t>(n));
            }
        }
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (out)
        *out = so;
    if (err)
        *err = se;
    // Same encoding as in_child: a command killed at the deadline returns 128 + SIGKILL, i.e. 137.
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

}  // namespace testsupport
