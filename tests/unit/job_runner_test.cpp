// The job runner: one start wins the guard, a refused or abandoned start
// leaves the status alone, and a job's result is in place by the time its
// guard is released.
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "com/link_status.h"
#include "job/job_runner.h"

namespace {

// Two trait sets at the extremes: full_job zeroes state and progress before the body runs and
// stores its outcome as job_result, while quiet_job leaves all three as they were, so a scan
// returning false keeps an earlier true result.
constexpr t5::job_traits full_job {.resets_state = true, .resets_progress = true, .stores_result = true};
constexpr t5::job_traits quiet_job {.resets_state = false, .resets_progress = false, .stores_result = false};

// status() is shared by every test here, so each test seeds known values first; 7 and 42 are
// chosen to differ from the 0 a reset writes.
void set_status(uint8_t state, uint8_t progress, bool result)
{
    t5::status().state.store(state);
    t5::status().progress.store(progress);
    t5::status().job_result.store(result);
}

TEST(JobRunner, OfStartsRacingForTheGuardExactlyOneWins)
{
    // The race depends on timing, so it is repeated to give the four starts more chances to
    // overlap.
    for (int round = 0; round < 50; ++round) {
        std::atomic<bool> go {false};
        std::atomic<int> winners {0};
        std::vector<std::thread> starters;
        std::vector<t5::job_claim> kept;
        std::mutex kept_mutex;
        for (int i = 0; i < 4; ++i)
            starters.emplace_back([&] {
                // Spin rather than block so the four threads leave the gate together and try the
                // guard at nearly the same moment.
                while (!go.load()) {
                }
                t5::job_claim claim;
                if (claim) {
                    ++winners;
                    std::lock_guard lock(kept_mutex);
                    kept.push_back(std::move(claim));  // held until every starter has tried
                }
            });
        go.store(true);
        for (std::thread &t : starters)
            t.join();
        ASSERT_EQ(winners.load(), 1) << "round " << round;
        // job_guard reads true when the guard is free, so false here means the winner's claim
        // still holds it.
        EXPECT_FALSE(t5::status().job_guard.load());
        kept.clear();
        EXPECT_TRUE(t5::status().job_guard.load()) << "a claim never handed to a job gives the guard back";
    }
}

TEST(JobRunner, ARefusedOrAbandonedStartTouchesNothingButTheGuard)
{
    set_status(7, 42, false);
    t5::status().break_request.store(true);
    {
        t5::job_claim held;
        ASSERT_TRUE(held);
        bool ran = false;
        // The guard is held by held, so this start is refused: false comes back, the body never
        // runs, and break_request stays set.
        EXPECT_FALSE(t5::run_job_here(full_job, [&] { return ran = true; }));
        EXPECT_FALSE(ran);
        EXPECT_FALSE(t5::job_claim());
    }
    EXPECT_TRUE(t5::status().job_guard.load());
    EXPECT_EQ(t5::status().state.load(), 7);
    EXPECT_EQ(t5::status().progress.load(), 42);
    EXPECT_FALSE(t5::status().job_result.load());
    EXPECT_TRUE(t5::status().break_request.load());
    // Clear the request so later tests do not begin with a pending break.
    t5::status().break_request.store(false);
}

TEST(JobRunner, StartResetsWhatTheJobAsksAndEndStoresTheResultBeforeTheGuard)
{
    struct {
        const char *what;
        t5::job_traits traits;
        bool outcome;
        bool throws;
        bool result_before;
        uint8_t state_seen, progress_seen;
        bool result_after;
    } cases[] = {
        {"download that succeeds", full_job, true, false, false, 0, 0, true},
        {"download that fails", full_job, false, false, true, 0, 0, false},
        {"job that throws", full_job, true, true, true, 0, 0, false},
        {"scan", quiet_job, false, false, true, 7, 42, true},
        {"current values", {.resets_state = true, .resets_progress = false, .stores_result = true}, true, false, false,
         0, 42, true},
    };
    for (const auto &c : cases) {
        set_status(7, 42, c.result_before);
        t5::status().break_request.store(true);
        // Seeded with values every check rejects, so a body that never ran fails each expectation
        // instead of passing by default.
        std::atomic<int> state_seen {-1}, progress_seen {-1};
        std::atomic<bool> break_seen {true}, guard_seen {true};
        t5::job_claim claim;
        ASSERT_TRUE(claim) << c.what;
        // The body copies its case, and the claim moves into job_thread, which keeps the guard
        // taken while the body runs.
        t5::job_thread job(std::move(claim), c.traits, [&, c] {
            state_seen = t5::status().state.load();
            progress_seen = t5::status().progress.load();
            break_seen = t5::status().break_request.load();
            guard_seen = t5::status().job_guard.load();
            if (c.throws)
                throw std::runtime_error("no memory");
            return c.outcome;
        });
        // The results are read only after join; the throwing case shows that an exception from the
        // body ends as a false result rather than escaping.
        job.join();
        EXPECT_EQ(t5::status().job_result.load(), c.result_after) << c.what;
        EXPECT_EQ(state_seen.load(), c.state_seen) << c.what;
        EXPECT_EQ(progress_seen.load(), c.progress_seen) << c.what;
        EXPECT_FALSE(break_seen.load()) << c.what << ": every start clears the break request";
        EXPECT_FALSE(guard_seen.load()) << c.what << ": the guard is held while the job runs";
    }

    // Many short jobs with alternating results, each watched from here: the
    // moment its guard is released, the result must already be its own.
    for (int i = 0; i < 500; ++i) {
        // Alternating outcomes make a result left by the previous job differ from the expected
        // one: job 3 expects false where job 2 stored true.
        const bool outcome = i % 2 == 0;
        t5::job_claim claim;
        ASSERT_TRUE(claim);
        t5::job_thread job(std::move(claim), full_job, [outcome] { return outcome; });
        while (!t5::status().job_guard.load()) {
            // spin: a yield here would let the job thread finish unwatched
        }
        ASSERT_EQ(t5::status().job_result.load(), outcome) << "job " << i;
    }

    set_status(7, 42, false);
    // run_job_here runs the body on this thread while the guard is free, returns its outcome and
    // gives the guard back; a throw comes back as false.
    EXPECT_TRUE(t5::run_job_here(full_job, [] { return true; }));
    EXPECT_TRUE(t5::status().job_result.load());
    EXPECT_TRUE(t5::status().job_guard.load());
    EXPECT_FALSE(t5::run_job_here(full_job, []() -> bool { throw std::runtime_error("no memory"); }));
    EXPECT_FALSE(t5::status().job_result.load());
    EXPECT_TRUE(t5::status().job_guard.load());
    set_status(0, 0, true);
}

}  // namespace
