// Runs a piece of a test in a child process: a user identity, a resource
// limit or a full file system that must not touch the test process itself.
#pragma once

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Runs body in a child; returns its exit status (128 + signal when killed).
// The tests' bodies end with 77 when their case cannot run here.
inline int in_child(const std::function<int()> &body)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The same, with the text the body leaves in its argument (what failed).
inline std::pair<int, std::string> in_child_with_text(const std::function<int(std::string &)> &body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {-1, "pipe"};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string text;
        const int code = body(text);
        (void)!::write(fds[1], text.data(), text.size());
        ::_exit(code);
    }
    ::close(fds[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text};
}

}  // namespace testsupport
