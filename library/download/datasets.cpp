#include "download/datasets.h"

#include "download/jobs.h"

namespace t5 {
namespace {

// Status first: the table's destructor joins running jobs, which still
// write the status items.
struct library_state {
    link_status link;
    std::array<data_set, data_set_count> sets;
};

library_state &state()
{
    static library_state s;
    return s;
}

}  // namespace

data_set::data_set() = default;
data_set::~data_set() { release(); }

void data_set::release()
{
    if (job)
        job->join();  // a running job is waited for, not cut short
    job.reset();
    image.clear();
    image.shrink_to_fit();
    used_recs = {-1, -1, -1};
    engine = nullptr;
    type_code = 255;
    kind = kind_free;
}

void data_set::replace_image(std::vector<uint8_t> bytes)
{
    image = std::move(bytes);
    used_recs = {-1, -1, -1};
}

link_status &status() { return state().link; }

data_set *data_set_at(uint8_t handle)
{
    if (handle >= data_set_count)
        return nullptr;
    return &state().sets[handle];
}

data_set *archive_set(uint8_t handle, uint8_t type_code)
{
    data_set *set = data_set_at(handle);
    if (!set || set->kind != kind_archive || set->type_code != type_code)
        return nullptr;
    return set;
}

data_set *set_of_kind(uint8_t handle, uint8_t kind)
{
    data_set *set = data_set_at(handle);
    if (!set || set->kind != kind)
        return nullptr;
    return set;
}

int take_free_set(uint8_t kind, const tcom_pribor_envir &engine)
{
    auto &sets = state().sets;
    for (int h = 0; h < data_set_count; ++h) {
        data_set &set = sets[h];
        if (!set.is_free())
            continue;
        set.release();
        set.kind = kind;
        set.type_code = engine.type_code;
        set.engine = &engine;
        return h;
    }
    return -1;
}

}  // namespace t5
