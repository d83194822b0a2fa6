// The commutator and storage dialogues byte by byte, against devices played
// on a pseudo-terminal: the scan through a commutator tree, switching along
// a device path, bad device paths and their messages, and the header, entry
// and clear exchanges of the portable storage device with their failures.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "com/serial_port.h"
#include "commut/commut_link.h"
#include "commut/device_path.h"
#include "download/datasets.h"
#include "routing_pty_peer.h"
#include "sconst/sconst.h"
#include "tovracom.h"

namespace {
using bytes_t = std::vector<uint8_t>;
using routing_test::pty_peer;
using routing_test::ss;
using routing_test::str;

// ---- commutators, byte by byte -------------------------------------------

// A commutator tree as the line sees it. An unaddressed, unswitched
// commutator answers discovery and hop exchanges; once addressed it obeys
// switch commands for its address and joins the line to the channel chosen;
// once switched by a hop it joins the line to that channel. Bytes pass down
// to the joined channel and answers come back up.
struct tree_model {
    enum kind_t { empty, quiet_meter, meter, meter_no_memory, commutator };
    struct node {
        kind_t kind = empty;
        // Node index per channel 0..7, -1 where nothing is attached; add fills them with -1, and a
        // -1 child answers like an empty channel.
        std::array<int, 8> child {};
        // -1 until a discovery exchange assigns an address; from then on the node obeys switch
        // commands carrying that address.
        int address = -1;
        // Channel joined to the line, -1 while none is; set by a switch command or by a hop.
        int channel = -1;
        bool hop_joined = false;
        // 0 waits for a first byte 0xA0..0xA7, 1 has answered it, 2 waits for the address of a
        // discovery, 3 waits for the channel byte of a hop.
        int stage = 0;
        // First byte of the exchange under way; for a hop, first - 0xA0 is the channel.
        uint8_t first = 0;
        std::deque<uint8_t> recent;  // last five bytes, for switch commands
    };
    std::vector<node> nodes;

    // Appends a node with no children and returns its index. The first node added is the root that
    // feed talks to, so the root must be added first.
    int add(kind_t k)
    {
        node n;
        n.kind = k;
        n.child.fill(-1);
        nodes.push_back(n);
        return static_cast<int>(nodes.size()) - 1;
    }
    bytes_t feed(uint8_t b) { return feed_node(0, b); }

    // A channel with nothing on it is a noisy open line: it answers the
    // first byte of a discovery and of a meter test with a zero at once.
    bytes_t feed_node(int i, uint8_t b)
    {
        // A child index of -1 stands for a channel with nothing on it, so it is answered as an
        // empty node before nodes is indexed.
        const kind_t kind = i < 0 ? empty : nodes[static_cast<std::size_t>(i)].kind;
        if (kind == empty)
            return b == 0xA0 || b == 0x12 ? bytes_t {0x00} : bytes_t {};
        node &n = nodes[static_cast<std::size_t>(i)];
        switch (n.kind) {
        case empty: return {};  // answered above
        // Answers the meter test only, so the discovery gets no answer at all, unlike on an open
        // channel.
        case quiet_meter: return b == 0x12 ? bytes_t {0xC6} : bytes_t {};
        case meter: return b == 0x12 ? bytes_t {0xC6} : b == 0xA0 ? bytes_t {0x00} : bytes_t {};
        case meter_no_memory: return b == 0x12 ? bytes_t {0x29} : b == 0xA0 ? bytes_t {0x00} : bytes_t {};
        case commutator: break;
        }
        // Once joined to a channel, by address or by hop, a commutator takes no further part in
        // exchanges: it only watches for switch commands and passes bytes on.
        if (n.address >= 0 || n.hop_joined) {
            if (n.address >= 0) {
                n.recent.push_back(b);
                if (n.recent.size() > 5)
                    n.recent.pop_front();
                // A switch command is 99 99 99, the address and a channel below 8; e.g. 99 99 99
                // 00 05 moves commutator 0 to channel 5. The first four bytes have already gone
                // down the old channel; only the fifth is swallowed. Clearing the window keeps the
                // same bytes from matching twice.
                if (n.recent.size() == 5 && n.recent[0] == 0x99 && n.recent[1] == 0x99 && n.recent[2] == 0x99 &&
                    n.recent[3] == n.address && n.recent[4] < 8) {
                    n.channel = n.recent[4];
                    n.recent.clear();
                    return {};
                }
            }
            // With no channel chosen the byte goes nowhere and nothing answers.
            return n.channel >= 0 ? feed_node(n.child[static_cast<std::size_t>(n.channel)], b) : bytes_t {};
        }
        // Each accepted byte is answered with its bitwise inverse, e.g. 0xA3 with 0x5C, except the
        // second byte of an exchange, which gets 0x55.
        const uint8_t inv = static_cast<uint8_t>(~b);
        switch (n.stage) {
        case 1:
            n.stage = 0;
            // Discovery is A0 A0 and the address: A0 gives 5F, the second A0 gives 55, and address
            // 01 is stored and answered with FE.
            if (b == 0xA0 && n.first == 0xA0) {
                n.stage = 2;
                return {0x55};
            }
            // A hop is A0+channel, AA, then channel*16+0x0A; e.g. A3 AA 3A joins channel 3 and is
            // answered 5C 55 C5.
            if (b == 0xAA) {
                n.stage = 3;
                return {0x55};
            }
            return {};
        case 2:
            n.stage = 0;
            n.address = b;
            return {inv};
        case 3:
            n.stage = 0;
            // A wrong channel byte ends the exchange unanswered and leaves the node unswitched.
            if (b != ((n.first - 0xA0) * 16 + 0x0A))
                return {};
            n.channel = n.first - 0xA0;
            n.hop_joined = true;
            return {inv};
        default:
            if (b >= 0xA0 && b <= 0xA7) {
                n.first = b;
                n.stage = 1;
                return {inv};
            }
            return {};
        }
    }
};

// Waits for the scan to end. A scan ends by itself (every probe ends at its
// read timeout), however slowly a loaded machine runs it, so the limit only
// keeps a hung scan from hanging the test; it is no speed requirement.
bool wait_finished()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    while (!t5_comwork_finished()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The root has a meter on channel 2 and a commutator on channel 5, which has a meter without
// memory on its channel 0. The scan must list exactly those two meters, by path.
TEST(CommutatorScan, WalksTheTreeOverTheLineAndLeavesTheJobStatusToTheCaller)
{
    tree_model tree;
    const int root = tree.add(tree_model::commutator);
    tree.nodes[root].child[2] = tree.add(tree_model::meter);
    const int inner = tree.add(tree_model::commutator);
    tree.nodes[root].child[5] = inner;
    tree.nodes[inner].child[0] = tree.add(tree_model::meter_no_memory);
    pty_peer peer([&](uint8_t b) { return tree.feed(b); }, 1);
    ASSERT_TRUE(peer.ready());

    t5_set_port(0, 12);  // 9600 bit/s before; the scan selects 2400
    // State 7 and a false job result are set beforehand, so the checks below can show that the
    // scan leaves both as they were.
    t5::status().state.store(7);
    t5::status().job_result.store(false);
    // The scan runs in the background: it returns before the exchange ends, as the next check
    // shows.
    t5commut_scan(1);
    EXPECT_FALSE(t5_comwork_finished());
    ASSERT_TRUE(wait_finished());

    tprib_rec out[4];
    // Filled with 0x5A so that anything written past index 2 would show.
    std::memset(out, 0x5A, sizeof out);
    t5commut_scanres(out, 2);
    // Each found device gets its path as its name.
    EXPECT_EQ(str(out[0].name), "2");
    EXPECT_EQ(str(out[0].path), "2");
    EXPECT_EQ(str(out[1].path), "5\\0");
    // Entries past the finds, up to last, are emptied.
    EXPECT_EQ(str(out[2].name) + str(out[2].path), "");
    EXPECT_EQ(out[3].name.len, 0x5A);
    EXPECT_EQ(t5::current_port_settings().port_index, 1);
    // The scan leaves port 1 at speed index 2, the 2400 bit/s of the comment above.
    EXPECT_EQ(t5::current_port_settings().speed_index, 2);
    EXPECT_EQ(t5_svaz_state(), 7) << "the scan leaves the exchange state alone";
    EXPECT_FALSE(t5_comwork_ok()) << "and the job result";

    const bytes_t sent = peer.received();
    // On each channel the scan sends a discovery byte, then the meter test byte. An open channel
    // answers both with 00, which counts as neither a commutator nor a meter.
    const bytes_t opening = {
        0xA0, 0xA0, 0x00,              // discovery: the root commutator takes address 0
        0x99, 0x99, 0x99, 0x00, 0x00,  // switch commutator 0 to channel 0
        0xA0, 0x12,                    // nothing there: no commutator, no meter
        0x99, 0x99, 0x99, 0x00, 0x01, 0xA0, 0x12,
        0x99, 0x99, 0x99, 0x00, 0x02, 0xA0, 0x12,  // a meter answers on channel 2
    };
    ASSERT_GE(sent.size(), opening.size());
    EXPECT_EQ(bytes_t(sent.begin(), sent.begin() + static_cast<long>(opening.size())), opening);
    // Through channel 5 the discovery reaches the inner commutator, which takes address 1 and is
    // then switched to its own channel 0. The sequence is searched anywhere in the traffic because
    // what comes before it depends on the earlier channels.
    const bytes_t inner_found = {0x99, 0x99, 0x99, 0x00, 0x05, 0xA0, 0xA0, 0x01, 0x99, 0x99, 0x99, 0x01, 0x00};
    EXPECT_NE(std::search(sent.begin(), sent.end(), inner_found.begin(), inner_found.end()), sent.end());
    peer.with_device([&] {
        EXPECT_EQ(tree.nodes[root].address, 0);
        EXPECT_EQ(tree.nodes[inner].address, 1);
        // Each commutator is left on channel 7, the last one the scan switched it to.
        EXPECT_EQ(tree.nodes[root].channel, 7);
        EXPECT_EQ(tree.nodes[inner].channel, 7);
        return 0;
    });
    // Restores divisor 48 for the tests that follow.
    t5_set_port(0, 48);
}

TEST(CommutatorScan, AMeterAloneOnTheLineIsFoundAtTheEmptyPath)
{
    tree_model tree;
    // With no commutator at the root, the scan sends the meter test once and tries no channel.
    tree.add(tree_model::quiet_meter);  // does not answer the discovery at all
    pty_peer peer([&](uint8_t b) { return tree.feed(b); });
    ASSERT_TRUE(peer.ready());
    t5commut_scan(0);
    ASSERT_TRUE(wait_finished());
    // One find, stored as the empty path.
    EXPECT_EQ(t5::the_scan_table().count(), 1);
    tprib_rec out[2];
    std::memset(out, 0x5A, sizeof out);
    t5commut_scanres(out, 1);
    // The find at the empty path reaches the caller as empty strings, the same as an unfilled
    // entry.
    EXPECT_EQ(str(out[0].path) + str(out[1].path), "");  // an empty list to the caller
    EXPECT_EQ(peer.received(), (bytes_t {0xA0, 0x12}));
}

TEST(CommutatorScan, IsRefusedWhileAJobRuns)
{
    tree_model tree;
    tree.add(tree_model::commutator);
    pty_peer peer([&](uint8_t b) { return tree.feed(b); });
    ASSERT_TRUE(peer.ready());
    // A false job_guard stands for a job in progress; the scan must then neither start nor touch
    // the line.
    t5::status().job_guard.store(false);
    t5commut_scan(0);
    EXPECT_FALSE(t5_comwork_finished());
    // Gives a wrongly started scan time to have sent its first byte.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(peer.received().empty());
    // Restored so the following tests can run exchanges.
    t5::status().job_guard.store(true);
}

// ---- switching along a device path ---------------------------------------

struct seen_message {
    std::string text, caption;
    int32_t kind;
};
// Messages shown by the code under test, in order; each test clears it before use.
std::vector<seen_message> g_seen;
// Installed as the message handler; records text, caption and kind of each message and answers 1.
int32_t record_message(const char *text, const char *caption, int32_t kind)
{
    g_seen.push_back({text, caption, kind});
    return 1;
}

// Sets the path as a short string, then switches along it and returns the result of the switch.
bool commutate(const std::string &path)
{
    const t5_shortstring p = ss(path);
    t5commut_setcommutation(&p);
    return t5commut_commutate();
}

TEST(Commutate, SwitchesHopByHopAlongThePath)
{
    // Commutator on channel 3 of the first, on channel 5 of that one, a
    // meter on channel 0 of the last.
    tree_model tree;
    const int a = tree.add(tree_model::commutator);
    const int b = tree.add(tree_model::commutator);
    const int c = tree.add(tree_model::commutator);
    tree.nodes[a].child[3] = b;
    tree.nodes[b].child[5] = c;
    tree.nodes[c].child[0] = tree.add(tree_model::meter);
    pty_peer peer([&](uint8_t x) { return tree.feed(x); });
    ASSERT_TRUE(peer.ready());

    EXPECT_TRUE(commutate("3\\5/0"));
    EXPECT_EQ(peer.received(), (bytes_t {0xA3, 0xAA, 0x3A, 0xA5, 0xAA, 0x5A, 0xA0, 0xAA, 0x0A}));
    peer.with_device([&] {
        EXPECT_EQ(tree.nodes[a].channel, 3);
        EXPECT_EQ(tree.nodes[b].channel, 5);
        EXPECT_EQ(tree.nodes[c].channel, 0);
        return 0;
    });
    EXPECT_TRUE(commutate(""));  // nothing to switch, nothing sent
    EXPECT_EQ(peer.received().size(), 9u);
}

TEST(Commutate, AHopThatIsNotAnsweredFailsWithoutAMessage)
{
    tree_model tree;
    const int a = tree.add(tree_model::commutator);
    tree.nodes[a].child[1] = tree.add(tree_model::empty);
    pty_peer peer([&](uint8_t x) { return tree.feed(x); });
    ASSERT_TRUE(peer.ready());
    g_seen.clear();
    t5_set_message_handler(record_message);
    // Channel 1 is open, so the second hop's A0 is answered with 00 instead of its inverse 5F. The
    // switch stops there, sends nothing for the third hop and shows no message.
    EXPECT_FALSE(commutate("1\\0\\4"));
    t5_set_message_handler(nullptr);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(peer.received(), (bytes_t {0xA1, 0xAA, 0x1A, 0xA0}));
}

TEST(Commutate, MalformedPathsAreShownAndSendNothing)
{
    std::string long_ok, long_bad;
    for (int i = 0; i < 91; ++i)
        long_ok += (i ? "\\" : "") + std::to_string(i % 8);
    long_bad = long_ok + "\\1";
    // A leading, doubled or lone separator, a non-digit, a trailing space, two signs and an
    // overlong number are malformed. 8, -1 and 08 are out of range, and their text ends with the
    // channel as written. Language 0 gives the Russian texts and 1 the English.
    struct {
        std::string path;
        uint8_t lang;
        std::string text;
    } cases[] = {
        {"\\3", 0, "Неверно задан путь к прибору"},
        {"3\\\\5", 1, "Incorrect path of device"},
        {"/", 1, "Incorrect path of device"},
        {"x", 1, "Incorrect path of device"},
        {"3 ", 1, "Incorrect path of device"},
        {"+-3", 1, "Incorrect path of device"},
        {"99999999999", 1, "Incorrect path of device"},
        {"8", 0, "Недопустимый номер канала: 8"},
        {"1\\-1", 1, "Illegal chanel number-1"},
        {"2/08", 1, "Illegal chanel number08"},
        {long_bad, 1, "Too long path of device"},
        {long_ok + "\\9", 1, "Illegal chanel number9"},  // the channel is checked before the count
    };
    tree_model tree;
    tree.add(tree_model::commutator);
    pty_peer peer([&](uint8_t x) { return tree.feed(x); });
    ASSERT_TRUE(peer.ready());
    t5_set_message_handler(record_message);
    for (const auto &c : cases) {
        g_seen.clear();
        t5_change_language(c.lang);
        // Each bad path fails and shows exactly one message, with caption Error in either
        // language.
        EXPECT_FALSE(commutate(c.path)) << c.path;
        ASSERT_EQ(g_seen.size(), 1u) << c.path;
        EXPECT_EQ(g_seen[0].text, c.text);
        EXPECT_EQ(g_seen[0].caption, "Error");
        EXPECT_EQ(g_seen[0].kind, T5_MSG_ERROR);
    }
    t5_set_message_handler(nullptr);
    // Language 0 is restored for the tests that follow.
    t5_change_language(0);
    // No case sent a single byte.
    EXPECT_TRUE(peer.received().empty());
}

TEST(Commutate, PathsSplitIntoChannels)
{
    std::string ninety_one;
    for (int i = 0; i < 91; ++i)
        ninety_one += (i ? "/" : "") + std::to_string(7 - i % 8);
    // A trailing separator, a plus sign and leading zeros are accepted; -0 reads as channel 0.
    struct {
        std::string path;
        std::vector<uint8_t> hops;
    } cases[] = {
        {"", {}}, {"3\\5/0", {3, 5, 0}}, {"3\\", {3}}, {"+7", {7}}, {"007/1", {7, 1}}, {"-0", {0}},
    };
    for (const auto &c : cases) {
        const t5::path_parse p = t5::parse_device_path(c.path);
        EXPECT_TRUE(p.ok) << c.path;
        EXPECT_EQ(p.hops, c.hops) << c.path;
    }
    const t5::path_parse p = t5::parse_device_path(ninety_one);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.hops.size(), 91u);
    EXPECT_EQ(p.hops[8], 7);
}

TEST(Commutate, IsRefusedWhileAJobRuns)
{
    tree_model tree;
    tree.add(tree_model::commutator);
    pty_peer peer([&](uint8_t x) { return tree.feed(x); });
    ASSERT_TRUE(peer.ready());
    t5::status().job_guard.store(false);
    // Refused without a byte on the line while job_guard is false.
    EXPECT_FALSE(commutate("1"));
    t5::status().job_guard.store(true);
    EXPECT_TRUE(peer.received().empty());
}

// ---- the portable storage device ------------------------------------------

// The storage as the line sees it: header after 13 / speed command / 71,
// entries after 14 / index with every byte echoed, clearing after 15 51 97.
struct storage_model {
    // The 31 header bytes sent after 71; the host answers them with head[15].
    std::array<uint8_t, 31> head {};
    // The 32 entry bytes, sent one at a time, each after the host has echoed the one before.
    std::array<uint8_t, 32> entry {};
    // The answers the host must check; tests replace them to spoil one step.
    bytes_t clear_answers {0xC9, 0x9C, 0x79};
    uint8_t first_answer_head = 0xC7, first_answer_entry = 0xC8;
    // idle reads a command byte (13 header, 14 entry, 15 clearing); the other stages follow one
    // command's steps.
    enum { idle, speed, transfer, echo, index, entry_echo, clearing } stage = idle;
    int pos = 0;
    uint8_t speed_command = 0;
    bool echo_ok = false;

    // A byte out of place drops back to idle and is read again as a possible command, so a wrong
    // echo ends the entry and a byte out of order ends the clearing.
    bytes_t feed(uint8_t b)
    {
        switch (stage) {
        case speed:
            speed_command = b;
            stage = transfer;
            return {};
        case transfer:
            if (b != 0x71)
                break;
            stage = echo;
            return bytes_t(head.begin(), head.end());
        case echo:
            // The host closes the header by sending back head[15]; echo_ok only records whether it
            // matched.
            echo_ok = b == head[15];
            stage = idle;
            return {};
        // The byte after 14 is the index asked for. entry[0] is answered whatever it is, so
        // comparing the index is left to the host.
        case index:
            pos = 0;
            stage = entry_echo;
            return {entry[0]};
        case entry_echo:
            if (b != entry[static_cast<std::size_t>(pos)])
                break;
            // After the 32nd echo nothing more is sent: the host sends 14, the index and 32
            // echoes, 34 bytes in all.
            if (++pos == 32) {
                stage = idle;
                return {};
            }
            return {entry[static_cast<std::size_t>(pos)]};
        case clearing: {
            static const uint8_t next[] = {0x15, 0x51, 0x97};
            // pos is 1 once 15 has been answered. 51 and then 97 must follow, each answered with
            // the next of clear_answers; a fourth byte falls back to idle.
            if (pos < 3 && b == next[pos])
                return {clear_answers[static_cast<std::size_t>(pos++)]};
            break;
        }
        case idle: break;
        }
        stage = idle;
        if (b == 0x13) {
            stage = speed;
            return {first_answer_head};
        }
        if (b == 0x14) {
            stage = index;
            return {first_answer_entry};
        }
        if (b == 0x15) {
            stage = clearing;
            pos = 1;
            return {clear_answers[0]};
        }
        return {};
    }
};

// Fills the check byte (at check) of bytes first..check so they sum to FF.
template <std::size_t N>
void seal(std::array<uint8_t, N> &a, std::size_t first, std::size_t check)
{
    unsigned s = 0;
    for (std::size_t i = first; i < check; ++i)
        s += a[i];
    // Works modulo 256: bytes 1..6 of good_head(_, 42, 100) sum to 0xF4, so the check byte is
    // 0x0B.
    a[check] = static_cast<uint8_t>(0xFF - s);
}

// A header that passes: the size code at byte 0 lies outside the checksum, the file count is at 2,
// used pages at 3..4 low byte first, and a check byte at 7 brings bytes 1..7 to FF. 0x6B at 15 is
// the byte the host must echo.
std::array<uint8_t, 31> good_head(uint8_t size_byte, uint8_t files, uint16_t used)
{
    std::array<uint8_t, 31> h {};
    h[0] = size_byte;
    h[1] = 0x11;
    h[2] = files;
    h[3] = static_cast<uint8_t>(used);
    h[4] = static_cast<uint8_t>(used >> 8);
    h[5] = 0x22;
    h[6] = 0x33;
    seal(h, 1, 7);
    h[15] = 0x6B;
    return h;
}

TEST(Storage, HeaderGivesFilesAndFreeMemoryAtTheChosenSpeed)
{
    // Free bytes are (total pages - used pages) * 256, floored at 0; with code 0 and 100 pages
    // used that is 3976 * 256 = 1017856. The low four bits of the size byte pick the total, and
    // each divisor is paired with the speed command it makes the host send.
    struct {
        uint8_t size_byte;
        uint16_t used;
        uint16_t divisor;
        uint8_t speed_command;
        int32_t free_bytes;
    } cases[] = {
        {0x00, 100, 12, 14, (4076 - 100) * 256},
        {0xF1, 0, 48, 10, 8172 * 256},  // the high four bits do not count
        {0x02, 16364, 2, 17, 0},
        {0x03, 2029, 192, 12, 0},       // more pages used than there are: 0, not negative
        {0x04, 4, 6, 15, 1000 * 256},
        {0x05, 0, 12, 14, 0},           // unknown size code
        {0x0F, 0, 12, 14, 0},
    };
    for (const auto &c : cases) {
        storage_model dev;
        dev.head = good_head(c.size_byte, 42, c.used);
        pty_peer peer([&](uint8_t b) { return dev.feed(b); });
        ASSERT_TRUE(peer.ready());
        t5_set_port(0, c.divisor);
        // Stored false first so that t5_comwork_ok shows the result set by this exchange.
        t5::status().job_result.store(false);
        uint8_t files = 0;
        int32_t free_bytes = -1;
        bool ok = false;
        t5_syom_gethead(&files, &free_bytes, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(files, 42);
        EXPECT_EQ(free_bytes, c.free_bytes) << int(c.size_byte) << " " << c.used;
        // State 10 after a complete exchange.
        EXPECT_EQ(t5_svaz_state(), 10);
        EXPECT_TRUE(t5_comwork_ok());
        EXPECT_TRUE(t5_comwork_finished());
        // 13, the speed command, 71, and the echo of head[15].
        EXPECT_EQ(peer.received(), (bytes_t {0x13, c.speed_command, 0x71, 0x6B}));
    }
    t5_set_port(0, 48);
}

TEST(Storage, HeaderFailuresEndWithTheirStateAndNothingCounted)
{
    struct {
        const char *what;
        uint8_t first_answer;
        bool break_sum;
        uint8_t state;
        bytes_t sent;
    } cases[] = {
        {"wrong first answer", 0xC8, false, 3, {0x13}},
        {"bad checksum", 0xC7, true, 9, {0x13, 0x0A, 0x71, 0x6B}},
    };
    for (const auto &c : cases) {
        storage_model dev;
        dev.head = good_head(0, 7, 1);
        dev.first_answer_head = c.first_answer;
        // One flipped bit in byte 6 spoils the sum of bytes 1..7.
        if (c.break_sum)
            dev.head[6] ^= 0x01;
        pty_peer peer([&](uint8_t b) { return dev.feed(b); });
        ASSERT_TRUE(peer.ready());
        t5_set_port(0, 48);
        // The result and outputs are preset to other values to show that a failure clears the
        // result and zeroes both counts.
        t5::status().job_result.store(true);
        uint8_t files = 99;
        int32_t free_bytes = 99;
        bool ok = true;
        t5_syom_gethead(&files, &free_bytes, &ok);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(files, 0);
        EXPECT_EQ(free_bytes, 0);
        EXPECT_EQ(t5_svaz_state(), c.state) << c.what;
        EXPECT_FALSE(t5_comwork_ok());
        EXPECT_TRUE(t5_comwork_finished());
        EXPECT_EQ(peer.received(), c.sent) << c.what;
    }
}

// An entry that passes: index at 0 and byte 20 lie outside the checksum, kind is at 1, first
// number at 5..7 low byte first, device number at 8..10, minute, hour, day and month at 11..14,
// and the check at 16 covers bytes 1..16.
std::array<uint8_t, 32> good_entry(uint8_t index, uint8_t kind, uint8_t minutes, uint8_t hours, uint8_t day,
                                   uint8_t month)
{
    std::array<uint8_t, 32> e {};
    e[0] = index;
    e[1] = kind;
    e[5] = 0x01, e[6] = 0x02, e[7] = 0x03;  // first number 0x030201
    e[8] = 0x39, e[9] = 0x30, e[10] = 0x00;  // device number 12345
    e[11] = minutes;
    e[12] = hours;
    e[13] = day;
    e[14] = month;
    seal(e, 1, 16);
    e[20] = 0xEE;  // outside the checksum: carried, not checked
    return e;
}

TEST(Storage, EntryIsEchoedByteByByteAndDecoded)
{
    // Time bytes read as two decimal digits each: minutes 0x30 and hours 0x12 give (12*60+30)/1440
    // of a day. Minutes 60 or hours 24 give -1 while day and month still decode. The type name
    // follows the language, and an unknown kind gets the unknown name.
    struct {
        uint8_t kind, minutes, hours, day, month, lang;
        double time;
        uint16_t day_out, month_out;
        const char *type;
    } cases[] = {
        {0x37, 0x30, 0x12, 0x31, 0x12, 0, (12 * 60 + 30) / 1440.0, 31, 12, "архив стационара с часами"},
        {0x18, 0x59, 0x23, 0x01, 0x09, 1, (23 * 60 + 59) / 1440.0, 1, 9, "stationary archive without clock"},
        {0x55, 0x60, 0x00, 0xC5, 0xE3, 1, -1.0, 5, 3, "unknown"},  // minutes 60; bits above the fields ignored
        {0x37, 0x00, 0x24, 0x10, 0x10, 0, -1.0, 10, 10, "архив стационара с часами"},
        {0x00, 0x00, 0x00, 0x00, 0x00, 0, 0.0, 0, 0, "неизвестный"},
    };
    for (const auto &c : cases) {
        storage_model dev;
        dev.entry = good_entry(3, c.kind, c.minutes, c.hours, c.day, c.month);
        pty_peer peer([&](uint8_t b) { return dev.feed(b); });
        ASSERT_TRUE(peer.ready());
        t5_change_language(c.lang);
        tsyom_direntry e;
        std::memset(&e, 0x5A, sizeof e);
        bool ok = false;
        t5_syom_getdirentry(3, &e, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(t5_svaz_state(), 10);
        EXPECT_EQ(e.file_index, 3);
        EXPECT_EQ(e.arc_kind, c.kind);
        EXPECT_EQ(str(e.type_name), c.type);
        EXPECT_EQ(e.first_number, 0x030201);
        EXPECT_EQ(e.device_number, 12345);
        EXPECT_DOUBLE_EQ(e.time_of_day, c.time);
        EXPECT_EQ(e.day, c.day_out);
        EXPECT_EQ(e.month, c.month_out);
        // The host sends 14, the index 3, then echoes all 32 entry bytes.
        bytes_t expected(dev.entry.begin(), dev.entry.end());
        expected.insert(expected.begin(), {0x14, 0x03});
        EXPECT_EQ(peer.received(), expected);
    }
    t5_change_language(0);
}

TEST(Storage, EntryWithBadChecksumOrWrongIndexFailsWithState9AndKeepsTheEntry)
{
    struct {
        const char *what;
        int flip;  // byte to spoil, or -1
        uint8_t index_stored;
        uint8_t first_answer;
        uint8_t state;
    } cases[] = {
        {"wrong index", -1, 4, 0xC8, 9},
        {"bad checksum", 9, 3, 0xC8, 9},
        {"checksum byte", 16, 3, 0xC8, 9},
        {"wrong first answer", -1, 3, 0xC7, 3},
    };
    for (const auto &c : cases) {
        storage_model dev;
        dev.entry = good_entry(c.index_stored, 0x37, 0, 0, 1, 1);
        if (c.flip >= 0)
            dev.entry[static_cast<std::size_t>(c.flip)] ^= 0x10;
        dev.first_answer_entry = c.first_answer;
        pty_peer peer([&](uint8_t b) { return dev.feed(b); });
        ASSERT_TRUE(peer.ready());
        tsyom_direntry e;
        std::memset(&e, 0x5A, sizeof e);
        bool ok = true;
        t5_syom_getdirentry(3, &e, &ok);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(t5_svaz_state(), c.state) << c.what;
        EXPECT_FALSE(t5_comwork_ok());
        // The 0x5A fill is still there, so a failure writes nothing into the caller's entry.
        EXPECT_EQ(e.file_index, 0x5A) << c.what;
        EXPECT_EQ(e.device_number, 0x5A5A5A5A) << c.what;
    }
}

TEST(Storage, ClearRunsThreeStepsAndStopsAtAWrongAnswer)
{
    struct {
        bytes_t answers;
        bool ok;
        uint8_t state;
        bytes_t sent;
    } cases[] = {
        {{0xC9, 0x9C, 0x79}, true, 10, {0x15, 0x51, 0x97}},
        {{0xC9, 0x9D, 0x79}, false, 3, {0x15, 0x51}},
        {{0xC9, 0x9C, 0x78}, false, 3, {0x15, 0x51, 0x97}},
    };
    for (const auto &c : cases) {
        storage_model dev;
        dev.clear_answers = c.answers;
        pty_peer peer([&](uint8_t b) { return dev.feed(b); });
        ASSERT_TRUE(peer.ready());
        // Starts opposite the expected result, so the check shows that it was written.
        bool ok = !c.ok;
        t5_syom_format(&ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(t5_svaz_state(), c.state);
        EXPECT_EQ(t5_comwork_ok(), c.ok);
        EXPECT_EQ(peer.received(), c.sent);
    }
}

TEST(Storage, NoDeviceMeansNoAnswer)
{
    // Port 0 points at a device path that does not exist; both calls fail with state 2, and the
    // header call zeroes its counts.
    t5_set_port_device(0, "/nonexistent/tty");
    bool ok = true;
    t5_syom_format(&ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(t5_svaz_state(), 2);
    uint8_t files = 9;
    int32_t free_bytes = 9;
    t5_syom_gethead(&files, &free_bytes, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(t5_svaz_state(), 2);
    EXPECT_EQ(files + free_bytes, 0);
    // Undoes the override for the tests that follow.
    t5_set_port_device(0, nullptr);
}

TEST(Storage, CallsWhileAJobRunsTouchNeitherLineNorStatus)
{
    storage_model dev;
    dev.head = good_head(0, 1, 1);
    pty_peer peer([&](uint8_t b) { return dev.feed(b); });
    ASSERT_TRUE(peer.ready());
    // False job_guard stands for a running job and 7 for its state; all three calls must fail at
    // once and leave the state, the finished flag and the line untouched.
    t5::status().job_guard.store(false);
    t5::status().state.store(7);
    bool ok = true;
    uint8_t files = 9;
    int32_t free_bytes = 9;
    t5_syom_gethead(&files, &free_bytes, &ok);
    EXPECT_FALSE(ok);
    tsyom_direntry e {};
    t5_syom_getdirentry(0, &e, &ok);
    EXPECT_FALSE(ok);
    t5_syom_format(&ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(t5_comwork_finished());
    EXPECT_EQ(t5_svaz_state(), 7);
    t5::status().job_guard.store(true);
    // Both restored for the tests that follow.
    t5::status().state.store(0);
    EXPECT_TRUE(peer.received().empty());
}

}  // namespace
