// The scan's walk over a commutator tree, against a model of the tree at the
// level of whole exchanges: order of the finds, addresses given, channels
// left selected, the break, the table limit, and the bounds that keep a
// faulty device from making the walk endless.
#include <array>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commut/commut_link.h"

namespace {

// A tree of commutators ('c'), meters ('m') and empty channels ('-'); a
// faulty device ('x') answers every discovery and never switches.
class tree_line final : public t5::commut_line {
public:
    struct node {
        char kind;
        std::array<int, 8> child;
        int address = -1;
        int channel = -1;
    };
    int add(char kind)
    {
        node n {kind, {}};
        n.child.fill(-1);
        nodes.push_back(n);
        return static_cast<int>(nodes.size()) - 1;
    }
    // The node the line reaches through the commutators switched so far.
    int reached() const
    {
        int n = 0;
        while (n >= 0 && nodes[n].kind == 'c' && nodes[n].address >= 0) {
            if (nodes[n].channel < 0)
                return -1;
            n = nodes[n].child[nodes[n].channel];
        }
        return n;
    }
    bool discover(uint8_t address) override
    {
        ++discoveries;
        if (stop_after_discoveries && discoveries >= stop_after_discoveries)
            stop->store(true);
        const int n = reached();
        if (n < 0)
            return false;
        if (nodes[n].kind == 'x') {
            given.push_back(address);
            return true;
        }
        if (nodes[n].kind != 'c')
            return false;
        nodes[n].address = address;
        given.push_back(address);
        return true;
    }
    void switch_channel(uint8_t address, uint8_t channel) override
    {
        // Every commutator on the line hears the command; the addressed one acts.
        for (int n = 0; n >= 0 && nodes[n].kind == 'c' && nodes[n].address >= 0;) {
            if (nodes[n].address == address)
                nodes[n].channel = channel;
            if (nodes[n].channel < 0)
                break;
            n = nodes[n].child[nodes[n].channel];
        }
    }
    bool meter_answers() override
    {
        const int n = reached();
        return n >= 0 && nodes[n].kind == 'm';
    }

    std::vector<node> nodes;
    std::vector<int> given;
    int discoveries = 0;
    int stop_after_discoveries = 0;
    std::atomic<bool> *stop = nullptr;
};

std::vector<std::string> finds(const t5::scan_table &t)
{
    std::vector<std::string> r;
    for (int i = 0; i < t.count(); ++i)
        r.push_back(t.entry(i));
    return r;
}

TEST(ScanWalk, FindsMetersInChannelOrderAndLeavesEachCommutatorOnChannel7)
{
    tree_line line;
    const int root = line.add('c');
    line.nodes[root].child[2] = line.add('m');
    const int inner = line.add('c');
    line.nodes[root].child[5] = inner;
    line.nodes[inner].child[0] = line.add('m');
    line.nodes[inner].child[7] = line.add('m');

    t5::scan_table table;
    std::atomic<bool> stop {false};
    t5::scan_tree(line, table, stop);
    EXPECT_EQ(finds(table), (std::vector<std::string> {"2", "5\\0", "5\\7"}));
    EXPECT_EQ(line.nodes[root].address, 0);
    EXPECT_EQ(line.nodes[inner].address, 1);
    EXPECT_EQ(line.nodes[root].channel, 7);
    EXPECT_EQ(line.nodes[inner].channel, 7);
    EXPECT_EQ(line.discoveries, 17);  // the root, its 8 channels, the inner one's 8
}

TEST(ScanWalk, LinesWithoutCommutators)
{
    struct {
        char kind;
        std::vector<std::string> found;
    } cases[] = {{'m', {""}}, {'-', {}}};
    for (const auto &c : cases) {
        tree_line line;
        line.add(c.kind);
        t5::scan_table table;
        table.store("left from an earlier scan");
        table.clear();
        std::atomic<bool> stop {false};
        t5::scan_tree(line, table, stop);
        EXPECT_EQ(finds(table), c.found) << c.kind;
        EXPECT_EQ(line.discoveries, 1);
    }
}

TEST(ScanWalk, ABreakStopsBeforeTheNextChannelAndKeepsTheFinds)
{
    tree_line line;
    const int root = line.add('c');
    for (int c = 0; c < 8; ++c)
        line.nodes[root].child[c] = line.add('m');
    t5::scan_table table;
    std::atomic<bool> stop {false};
    line.stop = &stop;
    line.stop_after_discoveries = 4;  // set while channel 2 is being scanned
    t5::scan_tree(line, table, stop);
    EXPECT_EQ(finds(table), (std::vector<std::string> {"0", "1", "2"}));
    EXPECT_EQ(line.nodes[root].channel, 2);
}

TEST(ScanWalk, MoreThan200MetersFillTheTableAndTheLastFindTakesTheLastEntry)
{
    tree_line line;
    const int root = line.add('c');
    for (int a = 0; a < 8; ++a) {
        const int mid = line.add('c');
        line.nodes[root].child[a] = mid;
        for (int b = 0; b < 8; ++b) {
            const int leaf = line.add('c');
            line.nodes[mid].child[b] = leaf;
            for (int c = 0; c < 8; ++c)
                line.nodes[leaf].child[c] = line.add('m');
        }
    }
    t5::scan_table table;
    std::atomic<bool> stop {false};
    t5::scan_tree(line, table, stop);
    EXPECT_EQ(table.count(), 200);
    EXPECT_EQ(table.entry(199), "3\\0\\7");
    EXPECT_EQ(table.entry(200), "7\\7\\7");
    EXPECT_EQ(line.given.size(), 73u);
}

TEST(ScanWalk, AFaultyDeviceThatAnswersEveryDiscoveryCannotMakeTheWalkEndless)
{
    tree_line line;
    line.add('x');
    t5::scan_table table;
    std::atomic<bool> stop {false};
    t5::scan_tree(line, table, stop);
    // Each address is given once, then discoveries stop.
    EXPECT_EQ(line.given.size(), 256u);
    EXPECT_EQ(std::set<int>(line.given.begin(), line.given.end()).size(), 256u);
    EXPECT_EQ(line.discoveries, 256);
    EXPECT_EQ(table.count(), 0);
}

TEST(ScanWalk, TheWalkStopsWherePathsCouldNoLongerBeWritten)
{
    // A chain of 140 commutators, each on channel 0 of the one before, with
    // a meter at the end: the walk does not go below 127 levels.
    tree_line line;
    int prev = line.add('c');
    for (int i = 1; i < 140; ++i) {
        const int n = line.add('c');
        line.nodes[prev].child[0] = n;
        prev = n;
    }
    line.nodes[prev].child[0] = line.add('m');
    t5::scan_table table;
    std::atomic<bool> stop {false};
    t5::scan_tree(line, table, stop);
    EXPECT_EQ(line.given.size(), 128u);
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(line.nodes[127].address, 127);
    EXPECT_EQ(line.nodes[128].address, -1);
}

}  // namespace
