// Exports that read stat data sets: records, valid-record count, medium and
// current values.
#include "download/datasets.h"
#include "stat/stat_reader.h"
#include "image/curvals.h"
#include "tovracom.h"

using namespace t5;

namespace {

// The data set for handle only when it is an archive set of the stat type; null otherwise, which
// each export below turns into a false return.
data_set *stat_set(uint8_t handle) { return archive_set(handle, T5_TYPE_STAT); }

memory_view view_of(const data_set &set) { return memory_view(stat_engine(), set.image); }

}  // namespace

extern "C" {

// Index 0 is the oldest of the u valid records; with n = 100 and u = 50, index 0 maps to record 50
// and index 49 to record 99. The return is false only for a wrong handle, and rec is written only
// when given.
bool t5stat_getarcrec(uint8_t handle, int32_t index, tstat_rec *rec)
{
    data_set *set = stat_set(handle);
    if (!set)
        return false;
    const memory_view mem = view_of(*set);
    const int32_t u = stat::used_records(*set, mem);
    const tstat_rec value = stat::decode_record(mem, stat::record_of_index(stat::next_record(mem), u, index));
    if (rec)
        *rec = value;
    return true;
}

bool t5stat_getusedrecs(uint8_t handle, int32_t *count)
{
    data_set *set = stat_set(handle);
    if (!set)
        return false;
    if (count)
        *count = stat::used_records(*set, view_of(*set));
    return true;
}

bool t5stat_getbeyondrecs(uint8_t handle, int32_t *count)
{
    data_set *set = stat_set(handle);
    if (!set)
        return false;
    if (count)
        *count = stat::beyond_records(*set, view_of(*set));
    return true;
}

// Index 0 is the oldest of the b records beyond the damage; both counts come from the data set's
// cache, the used count first.
bool t5stat_getbeyondrec(uint8_t handle, int32_t index, tstat_rec *rec)
{
    data_set *set = stat_set(handle);
    if (!set)
        return false;
    const memory_view mem = view_of(*set);
    const int32_t u = stat::used_records(*set, mem);
    const int32_t b = stat::beyond_records(*set, mem);
    const tstat_rec value = stat::decode_record(mem, stat::record_beyond(stat::next_record(mem), u, b, index));
    if (rec)
        *rec = value;
    return true;
}

// The flag comes from the newest run of valid records in the image, not from a single record.
bool t5stat_getsreda(uint8_t handle, bool *medium)
{
    const data_set *set = stat_set(handle);
    if (!set)
        return false;
    const bool steam = stat::medium(view_of(*set));
    if (medium)
        *medium = steam;
    return true;
}

// Reads a data set of the current-values kind, not the stat archive set. rec starts from the
// caller's values, so any field read_curvals does not write keeps them. ok reports the read; the
// return says only that handle named such a set.
bool t5stat_getcurvals(uint8_t handle, t5_curvals_rec *values, bool *ok)
{
    const data_set *set = set_of_kind(handle, kind_curvals);
    if (!set)
        return false;
    t5_curvals_rec rec = values ? *values : t5_curvals_rec {};
    const bool good = read_curvals(set->image, stat_engine().block_marker, rec);
    if (values)
        *values = rec;
    if (ok)
        *ok = good;
    return true;
}

}  // extern "C"
