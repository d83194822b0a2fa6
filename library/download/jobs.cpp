#include "download/jobs.h"

#include "com/protocol.h"
#include "download/datasets.h"
#include "job/job_runner.h"

namespace t5 {
namespace {

// What each kind of job runs; the data set belongs to it until it ends.
job_function job_of(uint8_t kind, data_set &set, const tcom_pribor_envir &engine)
{
    switch (kind) {
    case kind_archive: return [&set, &engine] { return run_download_arc(engine, set.image); };
    case kind_curvals: return [&set, &engine] { return run_download_curvals(engine, set.image); };
    default: return [&engine] { return engine.eraser().erase(); };
    }
}

}  // namespace

int32_t start_exchange_job(uint8_t kind, uint8_t type_code, uint8_t *handle)
{
    job_claim claim;
    if (!claim)
        return start_busy;
    const tcom_pribor_envir *engine = engine_for_type(type_code);
    if (!engine)
        return start_no_engine;
    const int h = take_free_set(kind, *engine);
    if (h < 0)
        return start_no_set;
    if (handle)
        *handle = static_cast<uint8_t>(h);
    data_set &set = *data_set_at(static_cast<uint8_t>(h));
    status().current_handle.store(static_cast<uint8_t>(h));
    // Current values keep the progress of the job before until their first byte.
    const job_traits traits {.resets_state = true, .resets_progress = kind != kind_curvals, .stores_result = true};
    set.job = std::make_unique<job_thread>(std::move(claim), traits, job_of(kind, set, *engine));
    return start_ok;
}

}  // namespace t5
