#include "com/serial_port.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "sconst/sconst.h"


namespace t5 {
namespace {

std::atomic<uint8_t> g_port_index{0};
std::atomic<int32_t> g_speed_index{0};
std::atomic<float> g_timeout{2.0f};

std::mutex g_path_mutex;
std::string g_device_override[2];
std::string g_last_error;

using clock = std::chrono::steady_clock;

speed_t termios_speed(int32_t rate)
{
    switch (rate) {
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B2400;
    }
}

void set_error(std::string text)
{
    std::lock_guard lock(g_path_mutex);
    g_last_error = std::move(text);
}

// Explains a failed open in the user's terms and language.
std::string open_failure_text(const std::string &path, int err)
{
    const bool english = language() == lang_english;
    std::string text = (english ? "cannot open " : "не удается открыть ") + path + ": " + os_reason(err, language());
    if (err == EACCES || err == EPERM) {
        struct stat st {};
        std::string group;
        if (::stat(path.c_str(), &st) == 0)
            group = (english ? " (group id " : " (номер группы ") + std::to_string(st.st_gid) + ")";
        text += english ? "; the user has no permission on the device and must be a member of the group that owns it" +
                              group + ", for example: sudo usermod -aG dialout $USER, then log in again"
                        : "; у пользователя нет прав на устройство, он должен входить в группу его владельца" +
                              group + ", например: sudo usermod -aG dialout $USER, затем войти в систему заново";
    } else if (err == ENOENT) {
        text += english ? "; the device does not exist (is the adapter plugged in? USB adapters may change their name, "
                          "see /dev/serial/by-id)"
                        : "; такого устройства нет (подключен ли адаптер? USB-адаптеры могут сменить имя, "
                          "см. /dev/serial/by-id)";
    } else if (err == EBUSY || err == EWOULDBLOCK) {
        text += english ? "; another program holds the port" : "; порт занят другой программой";
    }
    return text;
}

int remaining_ms(clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left < 0)
        return 0;
    return static_cast<int>(left) + 1;  // round up so we never wake a hair early
}

}  // namespace

port_settings current_port_settings()
{
    port_settings s;
    s.port_index = g_port_index.load();
    s.speed_index = g_speed_index.load();
    s.response_timeout = g_timeout.load();
    return s;
}

void set_port(uint8_t port_index, uint16_t divisor)
{
    g_port_index.store(port_index);
    for (int32_t row = 0; row < static_cast<int32_t>(speed_divisors.size()); ++row) {
        if (speed_divisors[row] == divisor) {
            g_speed_index.store(row);
            break;
        }
    }
}

void set_response_timeout(float seconds) { g_timeout.store(seconds); }

void set_port_device(uint8_t port_index, const char *path)
{
    if (port_index > 1)
        return;
    std::lock_guard lock(g_path_mutex);
    g_device_override[port_index] = path ? path : "";
}

std::string port_device_path(uint8_t port_index)
{
    if (port_index > 1)
        return {};
    {
        std::lock_guard lock(g_path_mutex);
        if (!g_device_override[port_index].empty())
            return g_device_override[port_index];
    }
    const char *env = std::getenv(port_index == 0 ? "TOVRACOM_COM1" : "TOVRACOM_COM2");
    if (env && *env)
        return env;
    return port_index == 0 ? "/dev/ttyS0" : "/dev/ttyS1";
}

std::string last_port_error()
{
    std::lock_guard lock(g_path_mutex);
    return g_last_error;
}

int32_t timeout_ms(float seconds)
{
    const double ms = static_cast<double>(seconds) * 1000.0;
    if (!(ms > 0))  // negative, zero or not a number: no wait
        return 0;
    if (ms >= 2e9)  // more than an int32_t count of milliseconds should hold
        return 2000000000;
    return static_cast<int32_t>(std::nearbyint(ms));  // default rounding mode: halves to even
}

void serial_port::open(int32_t bit_rate) { open(bit_rate, current_port_settings().response_timeout); }

void serial_port::open(int32_t bit_rate, float timeout_seconds)
{
    close();
    const port_settings s = current_port_settings();
    interval_ms_ = timeout_ms(timeout_seconds);
    write_ms_ = interval_ms_;

    const std::string path = port_device_path(s.port_index);
    if (path.empty()) {
        set_error("port index " + std::to_string(s.port_index) + " names no port (use 0 for COM1 or 1 for COM2)");
        return;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        set_error(open_failure_text(path, errno));
        return;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        set_error(path + (language() == lang_english ? " is not a serial device" : " не последовательный порт"));
        return;
    }
    // Exclusive use: no second program on the same line while we talk.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        set_error(open_failure_text(path, err == EWOULDBLOCK ? EBUSY : err));
        return;
    }
    ::ioctl(fd, TIOCEXCL);

    termios tio {};
    if (::tcgetattr(fd, &tio) != 0) {
        int err = errno;
        ::close(fd);
        set_error(open_failure_text(path, err));
        return;
    }
    ::cfmakeraw(&tio);                     // 8 data bits, no parity, binary, no echo
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | HUPCL);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;   // one stop bit, modem lines ignored
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNBRK | BRKINT | PARMRK | ISTRIP);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, termios_speed(bit_rate));
    ::cfsetospeed(&tio, termios_speed(bit_rate));
    ::tcsetattr(fd, TCSANOW, &tio);

    // DTR held on, RTS off while the port is open (a pseudo-terminal has no
    // modem lines; these calls then fail harmlessly).
    int dtr = TIOCM_DTR, rts = TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &dtr);
    ::ioctl(fd, TIOCMBIC, &rts);

    // Whatever the line carried while nobody listened is not ours. Only the
    // input goes: on a pseudo-terminal an output flush would also drop the
    // last byte the previous opening wrote (a speed command before the
    // reopening at the new speed) before the far end has read it.
    ::tcflush(fd, TCIFLUSH);
    fd_ = fd;
    set_error({});
}

void serial_port::close()
{
    if (fd_ < 0)
        return;
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // also drops the flock
    fd_ = -1;
}

bool serial_port::write_byte(uint8_t value)
{
    if (fd_ < 0)
        return false;
    const auto deadline = clock::now() + std::chrono::milliseconds(int64_t{write_ms_} * 2);
    for (;;) {
        ssize_t n = ::write(fd_, &value, 1);
        if (n == 1)
            return true;
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        int wait = remaining_ms(deadline);
        if (wait == 0)
            return false;
        pollfd p {fd_, POLLOUT, 0};
        int r = ::poll(&p, 1, wait);
        if (r < 0 && errno != EINTR)
            return false;
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL)))
            return false;
    }
}

bool serial_port::read_byte(uint8_t &value) { return read_block(&value, 1); }

bool serial_port::read_block(uint8_t *buffer, int32_t count)
{
    if (fd_ < 0 || count <= 0)
        return false;
    const auto start = clock::now();
    const auto total_deadline = start + std::chrono::milliseconds(int64_t{100} * count + 1900);
    int32_t got = 0;
    clock::time_point gap_deadline = total_deadline;
    while (got < count) {
        ssize_t n = ::read(fd_, buffer + got, static_cast<size_t>(count - got));
        if (n > 0) {
            got += static_cast<int32_t>(n);
            // The gap timer runs from the last byte that came.
            gap_deadline = clock::now() + std::chrono::milliseconds(interval_ms_);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;  // the device went away (EIO on a hung-up line)
        auto deadline = got > 0 ? std::min(total_deadline, gap_deadline) : total_deadline;
        int wait = remaining_ms(deadline);
        if (wait == 0)
            return false;
        pollfd p {fd_, POLLIN, 0};
        int r = ::poll(&p, 1, wait);
        if (r < 0 && errno != EINTR)
            return false;
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL)))
            return false;
        if (r > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN))
            return false;  // other side closed: nothing more will come
    }
    return true;
}

}  // namespace t5
