// What every engine must give: a process killed in the middle of adding a
// download leaves whole downloads only, and a newer schema is refused.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "engines.h"
#include "fixture.h"

namespace historytest {
namespace {

// A child adds large downloads one after another and is killed at several
// moments; every time the history holds whole downloads only.
class Engine : public ::testing::TestWithParam<std::string> {};

TEST_P(Engine, KilledDuringAddLeavesWholeDownloads)
{
    engine_instance db(GetParam());
    if (!db.store)
        GTEST_SKIP() << db.skip_reason;
    db.store.reset();
    const std::string path = db.url;
    constexpr int64_t n = 7872;
    int64_t next = 0;  // first record of the next child's first download
    bool killed_inside = false;
    int64_t all_started = 0, all_committed = 0;
    for (int delay_ms : {0, 1, 2, 4, 8, 16, 32}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const int64_t start = next;
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            auto h = open_store(path);
            // Windows far apart: each download is a segment of its own.
            for (int64_t k = start;; k += 2 * n) {
                (void)!::write(fds[1], "s", 1);
                h->add(download_of(timed_hourly, k, k + n));
                (void)!::write(fds[1], "c", 1);
            }
        }
        ::close(fds[1]);
        // Let two downloads finish, then kill during the third.
        int started = 0, committed = 0;
        char c;
        while (started < 3 && ::read(fds[0], &c, 1) == 1)
            (c == 's' ? started : committed) += 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        while (::read(fds[0], &c, 1) == 1)
            (c == 's' ? started : committed) += 1;
        ::close(fds[0]);
        if (committed < started)
            killed_inside = true;
        all_started += started;
        all_committed += committed;
        next = start + static_cast<int64_t>(started + 1) * 2 * n;

        auto h = open_store(path);
        EXPECT_EQ(h->check(), std::vector<std::string>{}) << "killed after " << delay_ms << " ms";
        const counts got = h->count();
        EXPECT_EQ(got.records, got.downloads * n);
        EXPECT_EQ(got.segments, got.downloads);
        // Every add that reported its end is there; the killed one at most
        // whole.
        EXPECT_GE(got.downloads, all_committed);
        EXPECT_LE(got.downloads, all_started);
    }
    // At least one kill fell between the start and the end of an add.
    EXPECT_TRUE(killed_inside);
}

INSTANTIATE_TEST_SUITE_P(Engines, Engine, ::testing::ValuesIn(engine_names()),
                         [](const ::testing::TestParamInfo<std::string> &p) { return p.param; });

}  // namespace
}  // namespace historytest
