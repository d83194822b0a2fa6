// A device at the far end of a pseudo-terminal: the library opens the slave
// side as its serial port, and a thread here answers every byte it sends
// with the bytes a responder returns. Every byte the library sent is kept.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tovracom.h"

namespace routing_test {

class pty_peer {
public:
    using responder = std::function<std::vector<uint8_t>(uint8_t)>;

    // cfmakeraw turns off echo and line editing, so bytes pass between the two ends unchanged. If
    // openpty fails, slave_name_ stays empty, no device is registered and no thread starts, and
    // ready() reports false.
    explicit pty_peer(responder answer, uint8_t port_index = 0) : answer_(std::move(answer)), port_(port_index)
    {
        termios raw {};
        ::cfmakeraw(&raw);
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0)
            return;
        slave_name_ = name;
        // The slave path is registered for this port before the thread starts, so the library
        // opens the pty and not another device.
        t5_set_port_device(port_, slave_name_.c_str());
        thread_ = std::thread([this] { run(); });
    }
    ~pty_peer()
    {
        // run checks stop_ on each loop, and its poll waits at most 30 ms, so the join returns
        // soon after; the device entry is cleared before the descriptors are closed.
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
        t5_set_port_device(port_, nullptr);
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
    }
    // Copying is deleted because the thread holds this object's address and the object owns both
    // descriptors.
    pty_peer(const pty_peer &) = delete;
    pty_peer &operator=(const pty_peer &) = delete;

    bool ready() const { return !slave_name_.empty(); }

    // Waits until the line has been quiet for a moment, then returns what
    // the library sent.
    std::vector<uint8_t> received()
    {
        quiet();
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Runs f with the device's state held still.
    template <typename F>
    auto with_device(F f)
    {
        quiet();
        std::lock_guard lock(mutex_);
        return f();
    }

private:
    // Sleeps 60 ms so that bytes just sent can reach the reader, then waits up to 100 × 10 ms = 1
    // s for a poll that timed out with nothing to read.
    void quiet()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        for (int i = 0; i < 100 && !idle_.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    void run()
    {
        while (!stop_.load()) {
            pollfd p {master_, POLLIN, 0};
            // idle_ is cleared before each poll and set only after a poll that found no input, so
            // quiet() sees idle only after a full 30 ms of silence.
            idle_.store(false);
            const int r = ::poll(&p, 1, 30);
            if (r <= 0 || !(p.revents & POLLIN)) {
                idle_.store(true);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            uint8_t buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                continue;
            std::vector<uint8_t> out;
            {
                // Bytes are recorded and the responder is called under the mutex, so received()
                // and with_device() never see a read that is half handled; the replies are written
                // after the lock is released.
                std::lock_guard lock(mutex_);
                for (ssize_t i = 0; i < n; ++i) {
                    received_.push_back(buf[i]);
                    const std::vector<uint8_t> reply = answer_(buf[i]);
                    out.insert(out.end(), reply.begin(), reply.end());
                }
            }
            std::size_t done = 0;
            while (done < out.size()) {
                // write may accept only part of the reply, so the loop advances by the count
                // written; on an error the rest of the reply is dropped.
                const ssize_t w = ::write(master_, out.data() + done, out.size() - done);
                if (w <= 0)
                    break;
                done += static_cast<std::size_t>(w);
            }
        }
    }

    responder answer_;
    uint8_t port_;
    int master_ = -1, slave_ = -1;
    std::string slave_name_;
    std::thread thread_;
    std::atomic<bool> stop_ {false};
    std::atomic<bool> idle_ {false};
    std::mutex mutex_;
    std::vector<uint8_t> received_;
};

// Copies s byte for byte into the length-prefixed struct; the size is cast to 8 bits, so callers
// pass strings short enough for both len and text.
inline t5_shortstring ss(const std::string &s)
{
    t5_shortstring r {};
    r.len = static_cast<uint8_t>(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        r.text[i] = s[i];
    return r;
}
// Takes exactly len bytes, so embedded NULs are kept.
inline std::string str(const t5_shortstring &s) { return std::string(s.text, s.len); }

}  // namespace routing_test
