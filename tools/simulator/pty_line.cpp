#include "pty_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tsim {

int64_t monotonic_ns()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

void sleep_until_ns(int64_t deadline)
{
    timespec ts {};
    ts.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

pty_line::~pty_line()
{
    if (master_ >= 0)
        ::close(master_);
    if (port_side_ >= 0)
        ::close(port_side_);
}

bool pty_line::open(std::string &error)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    char name[256];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    device_ = name;
    port_side_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (port_side_ < 0) {
        error = "cannot open " + device_ + ": " + std::strerror(errno);
        return false;
    }
    termios tio {};
    ::tcgetattr(port_side_, &tio);
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&tio, B2400);
    ::cfsetospeed(&tio, B2400);
    if (::tcsetattr(port_side_, TCSANOW, &tio) != 0) {
        error = "cannot set raw mode on " + device_ + ": " + std::strerror(errno);
        return false;
    }
    // Packet mode: the host's flush at each opening of the port shows up
    // as a status byte, so a dialogue it abandoned is not waited for.
    int one = 1;
    if (::ioctl(master_, TIOCPKT, &one) != 0) {
        error = std::string("cannot set packet mode: ") + std::strerror(errno);
        return false;
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

void pty_line::set_rate(int bit_rate)
{
    std::lock_guard lock(mutex_);
    rate_ = bit_rate;
}

// Stopping the port side's output makes the host's writes wait for room
// that never comes, so they fail by their own timeout.
void pty_line::stop_host_output()
{
    if (port_side_ >= 0)
        ::tcflow(port_side_, TCOOFF);
}

void pty_line::wait_answer_read()
{
    // The bytes reach the port side's queue a moment after the write, so
    // first wait for them to show there, then for the host to take them.
    const int64_t start = monotonic_ns();
    int queued = 0;
    auto poll_queue = [&] { return port_side_ >= 0 && ::ioctl(port_side_, FIONREAD, &queued) == 0; };
    while (poll_queue() && queued == 0 && monotonic_ns() < start + 200'000'000)
        sleep_until_ns(monotonic_ns() + 200'000);
    while (poll_queue() && queued > 0 && monotonic_ns() < start + 2'000'000'000)
        sleep_until_ns(monotonic_ns() + 200'000);
}

int pty_line::port_rate() const
{
    termios tio {};
    if (port_side_ < 0 || ::tcgetattr(port_side_, &tio) != 0)
        return 0;
    switch (::cfgetospeed(&tio)) {
    case B600: return 600;
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

bool pty_line::fill(int timeout_ms)
{
    pollfd p {master_, POLLIN, 0};
    int r = ::poll(&p, 1, timeout_ms);
    if (r <= 0)
        return false;
    uint8_t buf[512];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    const int64_t now = monotonic_ns();
    if (n <= 0) {
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            // cannot happen while the port side is held open; do not spin
            timespec ts {0, 10'000'000};
            ::nanosleep(&ts, nullptr);
        }
        return false;
    }
    if (buf[0] != TIOCPKT_DATA) {
        if (buf[0] & (TIOCPKT_FLUSHREAD | TIOCPKT_FLUSHWRITE))
            pending_.push_back({true, 0, now});
        return true;
    }
    for (ssize_t i = 1; i < n; ++i)
        pending_.push_back({false, buf[i], now});
    return true;
}

pty_line::event pty_line::receive(uint8_t &b, int timeout_ms)
{
    const int64_t deadline = monotonic_ns() + int64_t{timeout_ms} * 1'000'000;
    for (;;) {
        if (!pending_.empty()) {
            const item it = pending_.front();
            pending_.pop_front();
            if (it.reopen)
                return event::reopened;
            if (pace_) {
                std::lock_guard lock(mutex_);
                // The byte holds the line for its ten bits; the next byte we
                // send waits for the cursor, so our answer comes only after.
                cursor_ = std::max(cursor_, it.arrival) + byte_ns();
            }
            b = it.value;
            return event::byte;
        }
        int wait = -1;
        if (timeout_ms >= 0) {
            const int64_t left = deadline - monotonic_ns();
            if (left <= 0)
                return event::timeout;
            wait = static_cast<int>((left + 999'999) / 1'000'000);
        }
        fill(wait);
    }
}

void pty_line::write_all(const uint8_t *p, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(master_, p + done, n - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            return;
        // nobody reads the port: give it a while, then let the bytes go
        pollfd q {master_, POLLOUT, 0};
        if (::poll(&q, 1, 2000) <= 0)
            return;
    }
}

void pty_line::send(const uint8_t *p, std::size_t n)
{
    if (n == 0)
        return;
    std::lock_guard lock(mutex_);
    if (!pace_) {
        write_all(p, n);
        return;
    }
    // Bytes leave in pieces of at least four milliseconds of line time, each
    // when its last bit is through: at slow speeds byte by byte, at fast
    // ones one or two writes per block, so the host's wake-ups stay few.
    // The sleep aims early by the wake-up latency seen so far, so that the
    // bytes leave on time on average instead of always late.
    const int64_t each = byte_ns();
    const auto piece = static_cast<std::size_t>(std::max<int64_t>(1, (4'000'000 + each - 1) / each));
    const int64_t start = std::max(cursor_, monotonic_ns());
    for (std::size_t done = 0; done < n;) {
        const std::size_t k = std::min(piece, n - done);
        const int64_t due = start + each * static_cast<int64_t>(done + k);
        const int64_t aim = due - wake_latency_;
        if (aim > monotonic_ns()) {
            sleep_until_ns(aim);
            const int64_t late = monotonic_ns() - aim;
            wake_latency_ = std::clamp<int64_t>(wake_latency_ + (late - wake_latency_) / 8, 0, 1'000'000);
        }
        write_all(p + done, k);
        done += k;
    }
    cursor_ = start + each * static_cast<int64_t>(n);
}

}  // namespace tsim
