/*
 * Parses the text description of a device tree and runs that tree's commutators on the host's
 * line. line_router::serve reads each byte from the pty on the router thread and, under
 * state_mutex_, either takes it as part of a commutator exchange (exchange_byte) or passes it as
 * data (plain_byte). Data goes into the branch_line queue of the device that the joined channels
 * reach, and plain_byte also watches it for a switch command. Each device reads its branch_line on
 * its own thread, and its answers reach the pty only while it is that line end. line_for must have
 * been called for a device before bytes can be queued for it, because routing goes through
 * tree_node::line.
 */
#include "tree.h"

#include "family.h"

namespace tsim {
namespace {

// These are the opening bytes of a commutator exchange; in a hop the offset from A0 is the
// channel.
constexpr uint8_t exchange_first_lo = 0xA0, exchange_first_hi = 0xA7;
constexpr uint8_t discovery_second = 0xA0, hop_second = 0xAA, second_answer = 0x55;
constexpr uint8_t switch_byte = 0x99;

uint8_t complement(uint8_t b) { return static_cast<uint8_t>(~b); }

class tree_parser {
public:
    explicit tree_parser(const std::string &text) : s_(text) {}

    // Parses one node from the start and fails if any text is left over, so "m,x" or a trailing
    // space is rejected.
    std::unique_ptr<tree_node> parse(std::string &error)
    {
        auto n = node("", error);
        if (n && pos_ != s_.size()) {
            error = "tree: unexpected \"" + s_.substr(pos_) + "\"";
            return nullptr;
        }
        return n;
    }

private:
    bool eat(char c)
    {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool word(const std::string &w)
    {
        if (s_.compare(pos_, w.size(), w) == 0) {
            pos_ += w.size();
            return true;
        }
        return false;
    }
    std::unique_ptr<tree_node> fail(std::string &error, const std::string &what)
    {
        error = "tree: " + what + " at position " + std::to_string(pos_ + 1) + " of \"" + s_ + "\"";
        return nullptr;
    }

    // Recursive descent. path is the channel chain joined by backslashes, e.g. c[5=c[0=m]] gives
    // the meter the path "5\0". depth_ counts open levels and is undone only on success, since any
    // failure abandons the whole parse.
    std::unique_ptr<tree_node> node(const std::string &path, std::string &error)
    {
        if (++depth_ > 91)
            return fail(error, "more than 91 levels");
        auto n = std::make_unique<tree_node>();
        n->path = path;
        if (eat('m')) {
            n->what = tree_node::kind::meter;
            if (eat(':')) {
                const std::size_t start = pos_;
                uint64_t v = 0;
                // At most 18 digits are read, so v stays below 10^18 and cannot overflow; a 19th
                // digit is left unread and fails later as unexpected text.
                while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9' && pos_ - start < 18)
                    v = v * 10 + static_cast<uint64_t>(s_[pos_++] - '0');
                // "m:" with no digit is an error, while a plain "m" leaves seed empty.
                if (pos_ == start)
                    return fail(error, "a seed expected after m:");
                n->seed = v;
            }
        } else if (eat('s')) {
            n->what = tree_node::kind::storage;
        } else if (eat('c')) {
            n->what = tree_node::kind::commutator;
            if (eat(':')) {
                if (word("silent"))
                    n->fault = tree_node::fault::silent;
                else if (word("wrong-hop"))
                    n->fault = tree_node::fault::wrong_hop;
                else
                    return fail(error, "silent or wrong-hop expected after c:");
            }
            if (!eat('['))
                return fail(error, "[ expected");
            // An empty list "c[]" is accepted and gives a commutator with no devices.
            if (!eat(']')) {
                do {
                    if (pos_ >= s_.size() || s_[pos_] < '0' || s_[pos_] > '7')
                        return fail(error, "a channel 0..7 expected");
                    const int ch = s_[pos_++] - '0';
                    // A filled slot means the digit repeats, e.g. c[1=m,1=s].
                    if (n->channels[static_cast<std::size_t>(ch)])
                        return fail(error, "channel " + std::to_string(ch) + " given twice");
                    if (!eat('='))
                        return fail(error, "= expected");
                    const std::string child = path.empty() ? std::to_string(ch) : path + "\\" + std::to_string(ch);
                    auto c = node(child, error);
                    if (!c)
                        return nullptr;
                    n->channels[static_cast<std::size_t>(ch)] = std::move(c);
                } while (eat(','));
                if (!eat(']'))
                    return fail(error, ", or ] expected");
            }
        } else {
            return fail(error, "c, m or s expected");
        }
        --depth_;
        return n;
    }

    const std::string &s_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace

std::unique_ptr<tree_node> parse_tree(const std::string &text, std::string &error)
{
    return tree_parser(text).parse(error);
}

// A device's end of the tree: what the router lets through to it.
class branch_line final : public line_port {
public:
    branch_line(line_router &router, tree_node &node) : router_(router), node_(node) {}

    // A negative timeout waits without limit. Entries come out in push order, and a reopen entry
    // carries no byte and leaves b untouched.
    event receive(uint8_t &b, int timeout_ms) override
    {
        std::unique_lock lock(mutex_);
        auto ready = [this] { return !queue_.empty(); };
        if (timeout_ms < 0)
            cv_.wait(lock, ready);
        else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready))
            return event::timeout;
        const auto [reopen, value] = queue_.front();
        queue_.pop_front();
        if (reopen)
            return event::reopened;
        b = value;
        return event::byte;
    }
    // Answers go through the router, which drops them unless this device is the line end.
    void send(const uint8_t *p, std::size_t n) override { router_.device_send(node_, p, n); }
    void set_rate(int bit_rate) override { router_.device_rate(node_, bit_rate); }
    int port_rate() const override { return router_.pty_.port_rate(); }
    void stop_host_output() override { router_.pty_.stop_host_output(); }
    void wait_answer_read() override { router_.pty_.wait_answer_read(); }

    void push(bool reopen, uint8_t value)
    {
        {
            std::lock_guard lock(mutex_);
            queue_.emplace_back(reopen, value);
        }
        cv_.notify_one();
    }

private:
    line_router &router_;
    tree_node &node_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::pair<bool, uint8_t>> queue_;
};

line_router::line_router(pty_line &pty, tree_node &root, event_log &log) : pty_(pty), root_(root), log_(log) {}

std::unique_ptr<line_port> line_router::line_for(tree_node &device)
{
    auto line = std::make_unique<branch_line>(*this, device);
    // The node keeps only a raw pointer; the returned unique_ptr owns the line and must outlive
    // routing to this node.
    device.line = line.get();
    return line;
}

// Walks from the root along joined channels and includes the commutator that stops the walk (no
// channel joined, or silent); a device or an empty channel also ends it. If the root is a device
// the list is empty and every byte is plain data.
std::vector<tree_node *> line_router::hearing() const
{
    std::vector<tree_node *> out;
    tree_node *n = &root_;
    while (n && n->what == tree_node::kind::commutator) {
        out.push_back(n);
        if (!n->joined || n->fault == tree_node::fault::silent)
            break;
        n = n->channels[static_cast<std::size_t>(*n->joined)].get();
    }
    return out;
}

// Null while any commutator on the path has no channel joined, is silent, or joins an empty
// channel.
tree_node *line_router::line_end() const
{
    tree_node *n = &root_;
    while (n && n->what == tree_node::kind::commutator) {
        if (!n->joined || n->fault == tree_node::fault::silent)
            return nullptr;
        n = n->channels[static_cast<std::size_t>(*n->joined)].get();
    }
    return n;
}

bool line_router::connected(const tree_node &device) const { return line_end() == &device; }

void line_router::device_send(const tree_node &device, const uint8_t *p, std::size_t n)
{
    {
        std::lock_guard lock(state_mutex_);
        if (!connected(device))
            return;  // its channel is not joined: the answer goes nowhere
    }
    pty_.send(p, n);
    // Device answers count as line activity, so an A0..A7 from the host less than 150 ms after an
    // answer is data, not an exchange.
    last_activity_.store(monotonic_ns());
}

void line_router::device_rate(const tree_node &device, int rate)
{
    std::lock_guard lock(state_mutex_);
    if (connected(device))
        pty_.set_rate(rate);
}

void line_router::reply(uint8_t b)
{
    // Commutator answers go at base_rate, whatever speed a device has set on the line.
    pty_.set_rate(base_rate);
    pty_.send(b);
    last_activity_.store(monotonic_ns());
}

void line_router::note(const tree_node &n, const std::string &what)
{
    log_.line("commutator " + (n.path.empty() ? std::string(".") : n.path) + " " + what);
}

void line_router::end_hop_session()
{
    for_each_node(root_, [](tree_node &n) { n.hop_switched = false; });
}

[[noreturn]] void line_router::serve()
{
    for (;;) {
        uint8_t b = 0;
        const line_port::event ev = pty_.receive(b, -1);
        if (ev == line_port::event::timeout)
            continue;
        std::lock_guard lock(state_mutex_);
        if (ev == line_port::event::reopened) {
            // The host opened its port: what was half sent is gone.
            after_reopen_ = true;
            exchange_step_ = 0;
            switch_step_ = 0;
            // The device the line reaches is told of the reopen as well.
            if (tree_node *end = line_end(); end && end->line)
                static_cast<branch_line *>(end->line)->push(true, 0);
            continue;
        }
        const int64_t now = monotonic_ns();
        // exchange reads the previous time and stores now, so each byte restarts the pause; bytes
        // 100 ms apart never open a frame.
        const int64_t gap = now - last_activity_.exchange(now);
        const bool opens_frame = after_reopen_ || gap >= frame_gap_ns;
        after_reopen_ = false;
        // A second of silence ends a hop switching, so the next hop starts again at the PC.
        if (gap >= hop_session_ns)
            end_hop_session();
        if (exchange_step_ > 0) {
            exchange_byte(b);
            continue;
        }
        const std::vector<tree_node *> h = hearing();
        // The first hearing commutator answers for all of them, since their answers coincide, e.g.
        // A0 -> 5F. If that one is silent there is no answer, yet the exchange is still kept off
        // the line.
        if (opens_frame && b >= exchange_first_lo && b <= exchange_first_hi && !h.empty()) {
            exchange_first_ = b;
            exchange_step_ = 1;
            if (h.front()->fault != tree_node::fault::silent)
                reply(complement(b));
            continue;
        }
        plain_byte(b);
    }
}

void line_router::exchange_byte(uint8_t b)
{
    const std::vector<tree_node *> h = hearing();
    const bool answers = !h.empty() && h.front()->fault != tree_node::fault::silent;
    // For the second byte, AA marks a hop after any of A0..A7, and A0 marks a discovery only after
    // A0. Any other byte ends the exchange and goes on as data.
    if (exchange_step_ == 1) {
        if (b == discovery_second && exchange_first_ == exchange_first_lo) {
            exchange_is_hop_ = false;
            end_hop_session();
        } else if (b == hop_second) {
            exchange_is_hop_ = true;
        } else {
            exchange_step_ = 0;
            plain_byte(b);
            return;
        }
        exchange_step_ = 2;
        if (answers)
            reply(second_answer);
        return;
    }
    exchange_step_ = 0;
    // In a discovery where the nearest commutator took 1, address 2 passes it and goes to the next
    // one that has no address or one of 2 or more. The taker drops its channel, so commutators
    // beyond it stop hearing.
    if (!exchange_is_hop_) {
        for (tree_node *n : h) {
            if (n->address && *n->address < b)
                continue;  // numbered earlier in this scan: passes it on
            if (n->fault == tree_node::fault::silent)
                return;
            n->address = b;
            n->joined.reset();
            n->hop_switched = false;
            note(*n, "address " + std::to_string(b));
            reply(complement(b));
            return;
        }
        return;
    }
    // The third byte must encode the channel: A3 gives channel 3, expects 3A and answers C5. Any
    // other byte ends the exchange without an answer.
    const int channel = exchange_first_ - exchange_first_lo;
    if (b != channel * 16 + 0x0A)
        return;
    for (tree_node *n : h) {
        // Commutators already switched in this hop session pass the hop on to the next one
        // outwards.
        if (n->hop_switched)
            continue;
        if (n->fault == tree_node::fault::silent)
            return;
        if (n->fault == tree_node::fault::wrong_hop) {
            note(*n, "wrong-hop " + std::to_string(channel));
            // The wrong-hop fault echoes the byte itself instead of its complement and leaves
            // joined unchanged.
            reply(b);
            return;
        }
        n->joined = channel;
        n->hop_switched = true;
        note(*n, "hop " + std::to_string(channel));
        reply(complement(b));
        return;
    }
}

void line_router::plain_byte(uint8_t b)
{
    // Any data byte ends a hop session.
    end_hop_session();
    // The byte goes along the old path before any switch below takes effect, so the switch
    // command's own bytes reach the device too.
    if (tree_node *end = line_end(); end && end->line)
        static_cast<branch_line *>(end->line)->push(false, b);
    // The hearing commutators watch for a switch command.
    if (switch_step_ < 3) {
        // Counts consecutive 99 bytes; any other byte before the third resets the count.
        switch_step_ = b == switch_byte ? switch_step_ + 1 : 0;
        return;
    }
    if (switch_step_ == 3) {
        switch_address_ = b;
        switch_step_ = 4;
        return;
    }
    // A 99 in the channel position may start the next command. A channel above 7 is ignored.
    switch_step_ = b == switch_byte ? 1 : 0;
    if (b > 7)
        return;
    for (tree_node *n : hearing()) {
        // Only the first hearing commutator with that address joins, and a silent one with it is
        // passed over.
        if (n->address == switch_address_ && n->fault != tree_node::fault::silent) {
            n->joined = b;
            note(*n, "channel " + std::to_string(b));
            return;
        }
    }
}

}  // namespace tsim
