/*
 * Keeps a fixed table of 101 data sets, built on first use and reached by handle. take_free_set
 * hands out the lowest free entry, the lookups check range, kind and type, and release waits for a
 * running job before clearing the entry.
 */
#include "download/datasets.h"

#include "job/job_runner.h"

namespace t5 {
namespace {

using set_table = std::array<data_set, data_set_count>;

set_table &sets()
{
    // The status items are made first, so they outlive the table: its
    // destructor joins running jobs, which still write them.
    status();
    static set_table s;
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
    // The counts go back to -1 so the readers count again against the next image.
    used_recs = {-1, -1, -1};
    beyond_recs = {-1, -1, -1};
    engine = nullptr;
    type_code = 255;
    kind = kind_free;
}

void data_set::replace_image(std::vector<uint8_t> bytes)
{
    image = std::move(bytes);
    used_recs = {-1, -1, -1};
    beyond_recs = {-1, -1, -1};
}

data_set *data_set_at(uint8_t handle)
{
    // Handles 101 to 255 name no data set.
    if (handle >= data_set_count)
        return nullptr;
    return &sets()[handle];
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
    set_table &table = sets();
    for (int h = 0; h < data_set_count; ++h) {
        data_set &set = table[h];
        if (!set.is_free())
            continue;
        // release clears whatever the entry still holds before the new kind, type and engine are
        // set.
        set.release();
        set.kind = kind;
        set.type_code = engine.type_code;
        set.engine = &engine;
        return h;
    }
    return -1;
}

}  // namespace t5
