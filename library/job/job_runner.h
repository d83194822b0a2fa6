// The one life cycle of every job: the archive and current-values downloads
// and the erases (on a thread their data set owns), the commutator scan (on
// a thread of its own) and the short synchronous exchanges with the storage
// device and the commutators (on the caller's thread). Each job is a
// function handed to the runner; the runner does the rest:
//
//   start check  the job guard is taken by compare-and-exchange, so of two
//                starts racing for it one wins and the other is refused;
//   start        the break request is cleared, and the exchange state and
//                the progress as the job asks;
//   run          the job's function, true when the job did its work;
//   end          the result is stored (unless the job leaves it alone), and
//                only then the guard is released: whoever sees the guard set
//                reads this job's result.
#pragma once

#include <functional>
#include <thread>

namespace t5 {

// What a job's start resets, and whether its end stores the result.
struct job_traits {
    bool resets_state;
    bool resets_progress;
    bool stores_result;
};

using job_function = std::function<bool()>;

// The job guard, held from a passed start check until the job ends.
class job_claim {
public:
    // The start check: takes the guard unless a job holds it.
    job_claim();
    // A claim never handed to a job gives the guard back and leaves the
    // rest of the status alone (a start refused for another reason).
    ~job_claim();
    job_claim(job_claim &&other) noexcept;
    job_claim(const job_claim &) = delete;
    job_claim &operator=(const job_claim &) = delete;
    job_claim &operator=(job_claim &&) = delete;

    explicit operator bool() const { return held_; }

private:
    friend class job_thread;
    friend bool run_job_here(const job_traits &traits, const job_function &job);
    bool held_;
};

// A job on a thread of its own: it runs from construction, and the object
// waits for it when it goes away.
class job_thread {
public:
    // The claim must be held.
    job_thread(job_claim claim, const job_traits &traits, job_function job);
    ~job_thread();
    job_thread(const job_thread &) = delete;
    job_thread &operator=(const job_thread &) = delete;

    // Waits until the job has ended.
    void join();

private:
    std::thread thread_;
};

// Runs a job on the caller's thread. False when refused (a job runs; then
// nothing is touched) or when the job failed.
bool run_job_here(const job_traits &traits, const job_function &job);

}  // namespace t5
