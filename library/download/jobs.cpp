#include "download/jobs.h"

#include "com/protocol.h"

namespace t5 {

tjob_thread::tjob_thread(data_set &set, const tcom_pribor_envir &engine) : set_(set), engine_(engine) {}

tjob_thread::~tjob_thread() { join(); }

void tjob_thread::join()
{
    if (thread_.joinable())
        thread_.join();
}

void tjob_thread::start()
{
    thread_ = std::thread([this] {
        const bool ok = run();
        // The result goes out before the guard, so a caller that sees the
        // guard set reads this job's result.
        status().job_result.store(ok);
        status().job_guard.store(true);
    });
}

bool tdownload_arc_thread::run() { return run_download_arc(engine_, set_.image); }
bool tdownload_curvals_thread::run() { return run_download_curvals(engine_, set_.image); }
bool terase_arc_thread::run() { return engine_.eraser().erase(); }

void start_job(data_set &set, job_body body, const tcom_pribor_envir &engine)
{
    switch (body) {
    case job_body::download_arc: set.job = std::make_unique<tdownload_arc_thread>(set, engine); break;
    case job_body::download_curvals: set.job = std::make_unique<tdownload_curvals_thread>(set, engine); break;
    case job_body::erase: set.job = std::make_unique<terase_arc_thread>(set, engine); break;
    }
}

int32_t start_exchange_job(uint8_t kind, uint8_t type_code, uint8_t *handle)
{
    link_status &st = status();
    if (!st.job_guard.load())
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
    st.current_handle.store(static_cast<uint8_t>(h));
    st.job_guard.store(false);
    st.state.store(0);
    st.break_request.store(false);
    if (kind != kind_curvals)
        st.progress.store(0);
    switch (kind) {
    case kind_archive: start_job(set, job_body::download_arc, *engine); break;
    case kind_curvals: start_job(set, job_body::download_curvals, *engine); break;
    default: start_job(set, job_body::erase, *engine); break;
    }
    return start_ok;
}

}  // namespace t5
