#include "job/job_runner.h"

#include <system_error>
#include <utility>

#include "com/link_status.h"

namespace t5 {
namespace {

void begin(const job_traits &traits)
{
    link_status &st = status();
    if (traits.resets_state)
        st.state.store(0);
    st.break_request.store(false);
    if (traits.resets_progress)
        st.progress.store(0);
}

// A job that throws (no memory for its image, say) has failed; nothing
// leaves the job.
bool run(const job_function &job)
{
    try {
        return job();
    } catch (...) {
        return false;
    }
}

void end(const job_traits &traits, bool ok)
{
    // The result goes out before the guard, so a caller that sees the guard
    // set reads this job's result.
    if (traits.stores_result)
        status().job_result.store(ok);
    status().job_guard.store(true);
}

}  // namespace

job_claim::job_claim()
{
    bool idle = true;
    held_ = status().job_guard.compare_exchange_strong(idle, false);
}

job_claim::~job_claim()
{
    if (held_)
        status().job_guard.store(true);
}

job_claim::job_claim(job_claim &&other) noexcept : held_(std::exchange(other.held_, false)) {}

job_thread::job_thread(job_claim claim, const job_traits &traits, job_function job)
{
    if (!claim)
        return;
    begin(traits);
    claim.held_ = false;  // from here the job's end releases the guard
    try {
        thread_ = std::thread([traits, job = std::move(job)] { end(traits, run(job)); });
    } catch (const std::system_error &) {
        end(traits, false);  // no thread to run it: the job failed at once
    }
}

job_thread::~job_thread() { join(); }

void job_thread::join()
{
    if (thread_.joinable())
        thread_.join();
}

bool run_job_here(const job_traits &traits, const job_function &job)
{
    job_claim claim;
    if (!claim)
        return false;
    begin(traits);
    claim.held_ = false;
    const bool ok = run(job);
    end(traits, ok);
    return ok;
}

}  // namespace t5
