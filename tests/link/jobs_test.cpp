// Job bookkeeping: one job at a time, the data set table, release, and no
// leaks over many downloads with faults.
#include <dirent.h>

#include <random>

#include "download/datasets.h"
#include "link_fixture.h"

namespace {

using devtest::LinkTest;
using devtest::wait_job;

// Counts this process's threads as the entries of /proc/self/task, skipping "." and "..". This
// works only on Linux.
int thread_count()
{
    int n = 0;
    DIR *d = ::opendir("/proc/self/task");
    while (dirent *e = ::readdir(d))
        if (e->d_name[0] != '.')
            ++n;
    ::closedir(d);
    return n;
}

TEST_F(LinkTest, SecondStartWhileBusyIsRefusedAndTheFirstJobGoesOn)
{
    start_sim({"--family", "statd2"});
    uint8_t first = 200, second = 200;
    ASSERT_EQ(t5_download_arc(T5_TYPE_STATD2, &first), T5_START_OK);
    // While a job runs, every kind of start is refused with BUSY, and none of them disturbs the
    // running job.
    EXPECT_EQ(t5_download_arc(T5_TYPE_STATD2, &second), T5_START_BUSY);
    EXPECT_EQ(t5_erase_arc(T5_TYPE_STATD2, &second), T5_START_BUSY);
    EXPECT_EQ(t5_download_curvals(T5_TYPE_STATD2, &second), T5_START_BUSY);
    // A refused start leaves the handle argument untouched.
    EXPECT_EQ(second, 200);
    ASSERT_TRUE(wait_job());
    EXPECT_TRUE(t5_comwork_ok());
    EXPECT_EQ(t5_svaz_state(), 10);
}

TEST_F(LinkTest, FreeWaitsForTheRunningJobAndFreesOnce)
{
    // The paced simulator at divisor 6 keeps the download running long enough for the break and
    // the free to land during it.
    start_sim({"--family", "statd2", "--pace"}, 6);
    uint8_t h = 200;
    ASSERT_EQ(t5_download_arc(T5_TYPE_STATD2, &h), T5_START_OK);
    // The 50 ms pause lets the job get under way before the break is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    t5_break_obmen();
    t5_free_data(h);  // returns only when the job has ended
    EXPECT_TRUE(t5_comwork_finished());
    EXPECT_FALSE(t5_comwork_ok());
    EXPECT_TRUE(t5::data_set_at(h)->is_free());
    // A second free of the same handle leaves the set free and has no other visible effect.
    t5_free_data(h);
    EXPECT_TRUE(t5::data_set_at(h)->is_free());

    // the freed set is the lowest free one again
    uint8_t again = 200;
    ASSERT_EQ(t5_download_curvals(T5_TYPE_STATD2, &again), T5_START_OK);
    // The freed set is the lowest free one, so the next start receives the same handle.
    EXPECT_EQ(again, h);
    ASSERT_TRUE(wait_job());
}

TEST_F(LinkTest, AllDataSetsTakenGivesStartCodeTwo)
{
    // Each job fails at once but still keeps its data set, so 101 starts fill handles 0 to 100.
    t5_set_port_device(0, "/dev/tovra-no-such-port");  // each job fails at once
    std::vector<uint8_t> handles;
    for (int i = 0; i < 101; ++i) {
        uint8_t h = 200;
        ASSERT_EQ(t5_download_curvals(T5_TYPE_STATD2, &h), T5_START_OK) << i;
        handles.push_back(h);
        ASSERT_TRUE(wait_job());
    }
    EXPECT_EQ(handles.front(), 0);
    EXPECT_EQ(handles.back(), 100);
    uint8_t h = 200;
    // When no set is free, the start returns NO_SET, starts no job and leaves the handle at 200.
    EXPECT_EQ(t5_download_arc(T5_TYPE_STATD2, &h), T5_START_NO_SET);
    EXPECT_EQ(h, 200);
    EXPECT_TRUE(t5_comwork_finished());
    t5_free_data(42);
    // Freeing set 42 makes it the only free one, so the next start receives 42.
    EXPECT_EQ(t5_erase_arc(T5_TYPE_STATD2, &h), T5_START_OK);
    EXPECT_EQ(h, 42);
    ASSERT_TRUE(wait_job());
}

TEST_F(LinkTest, StateAndProgressResetOnStart)
{
    start_sim({"--family", "statd2"});
    uint8_t h = 200;
    ASSERT_EQ(t5_download_arc(T5_TYPE_STATD2, &h), T5_START_OK);
    ASSERT_TRUE(wait_job());
    EXPECT_EQ(t5_svaz_state(), 10);
    EXPECT_EQ(t5_processed(), 100);
    // A break made while no job runs must not carry over into the next job.
    t5_break_obmen();  // made while no job runs: the next start clears it
    // With the simulator killed, the next job gets no answer and must end in state 2 directly.
    sim_->kill();
    ASSERT_EQ(t5_download_curvals(T5_TYPE_STATD2, &h), T5_START_OK);
    ASSERT_TRUE(wait_job());
    EXPECT_EQ(t5_svaz_state(), 2) << "no 3-second break: the stale request was cleared";
    // A current-values job resets progress only when its first byte arrives. None arrives here, so
    // the previous 100 remains.
    EXPECT_EQ(t5_processed(), 100) << "current values keep the progress until their first byte";
}

// Many downloads that end in random faults leave no descriptor, thread or
// data set behind.
TEST_F(LinkTest, ManyFaultyDownloadsLeakNothing)
{
    // A fixed seed makes the sequence of fault kinds and block numbers the same on every run.
    std::mt19937 rng(20261212);
    {
        // One download first: the runtime (a sanitizer's helper thread, say)
        // may start threads of its own on the first job.
        start_sim({"--family", "statd2"});
        uint8_t h = 200;
        ASSERT_EQ(t5_download_arc(T5_TYPE_STATD2, &h), T5_START_OK);
        ASSERT_TRUE(wait_job());
        t5_free_data(h);
        // Resetting sim_ ends the warm-up simulator before the baselines are taken.
        sim_.reset();
    }
    // The baselines come after the warm-up, so any threads the runtime starts on the first job are
    // already counted.
    const int fds = testsupport::open_fd_count();
    const int threads = thread_count();
    const char *kinds[] = {"bad-marker", "bad-sum", "wrong-answer", "connect41", "ok"};
    int failures = 0, successes = 0;
    for (int round = 0; round < 10; ++round) {
        // Each round picks one of the five kinds, ok included, and all twenty downloads in the
        // round use it.
        const std::string kind = kinds[rng() % 5];
        std::vector<std::string> args = {"--family", "statd2", "--seed", std::to_string(round)};
        // Block faults get a random block between 0 and 1023.
        if (kind == "bad-marker" || kind == "bad-sum")
            args.insert(args.end(), {"--fault", kind + ":" + std::to_string(rng() % 1024)});
        else if (kind != "ok")
            args.insert(args.end(), {"--fault", kind});
        start_sim(args);
        for (int i = 0; i < 20; ++i) {
            uint8_t h = 200;
            ASSERT_EQ(t5_download_arc(T5_TYPE_STATD2, &h), T5_START_OK);
            ASSERT_TRUE(wait_job());
            (t5_comwork_ok() ? successes : failures)++;
            t5_free_data(h);
        }
        sim_.reset();
        t5_set_port_device(0, nullptr);
    }
    // Both outcomes must occur, so that the leak check covers success and failure paths alike.
    EXPECT_GT(failures, 0);
    EXPECT_GT(successes, 0);
    EXPECT_EQ(testsupport::open_fd_count(), fds);
    EXPECT_EQ(thread_count(), threads);
    // All 101 sets, handles 0 to 100, must be free after each download's handle was released.
    for (int h = 0; h <= 100; ++h)
        ASSERT_TRUE(t5::data_set_at(static_cast<uint8_t>(h))->is_free());
}

}  // namespace
