// Exports that read stat_d2 data sets: parameters, archive descriptors,
// valid-record counts, records, serial numbers and current values.
#include "download/datasets.h"
#include "image/archive_ring.h"
#include "stat_d2/statd2_reader.h"
#include "tovracom.h"

using namespace t5;

namespace {

// The data set for handle only when it is an archive set of the stat_d2 type; null makes each
// export return false.
data_set *statd2_set(uint8_t handle) { return archive_set(handle, T5_TYPE_STATD2); }

// Archives 1..3 map to the count slots 0..2 of used_recs and beyond_recs.
bool arc_number_ok(uint8_t arcnum) { return arcnum >= 1 && arcnum <= 3; }

memory_view view_of(const data_set &set) { return memory_view(statd2_engine(), set.image); }

// Writes only through a non-null pointer, so every output argument of these exports may be null.
template <typename T>
void put(T *out, const T &value)
{
    if (out)
        *out = value;
}

}  // namespace

extern "C" {

// rec starts from the caller's params because read_params leaves the groups after a failed check
// untouched; those fields come back as the caller passed them. The return is false only for a
// wrong handle.
bool t5statd2_getparams(uint8_t handle, t5_params_rec *params, bool *ok)
{
    const data_set *set = statd2_set(handle);
    if (!set)
        return false;
    t5_params_rec rec = params ? *params : t5_params_rec {};
    const bool good = statd2::read_params(view_of(*set), rec);
    put(params, rec);
    put(ok, good);
    return true;
}

// arcnum outside 1..3 returns false before any read. read_descr fills rec only on success, so on
// failure the caller's descriptor passes back unchanged.
bool t5statd2_getarcdescr(uint8_t handle, t5_arcdescr *descr, uint8_t arcnum, bool *ok)
{
    const data_set *set = statd2_set(handle);
    if (!set || !arc_number_ok(arcnum))
        return false;
    t5_arcdescr rec = descr ? *descr : t5_arcdescr {};
    const bool good = statd2::read_descr(view_of(*set), arcnum, rec);
    put(descr, rec);
    put(ok, good);
    return true;
}

bool t5statd2_getusedrecs(uint8_t handle, int32_t *count, uint8_t arcnum)
{
    data_set *set = statd2_set(handle);
    if (!set || !arc_number_ok(arcnum))
        return false;
    const memory_view mem = view_of(*set);
    // The count is cached in the archive's own slot, so each of the three archives keeps its own
    // count.
    put(count, used_records(set->used_recs[static_cast<std::size_t>(arcnum - 1)], mem, statd2::ring_of(mem, arcnum)));
    return true;
}

bool t5statd2_getarcrec(uint8_t handle, int32_t index, uint8_t *buffer, int32_t size, uint8_t arcnum, bool *ok)
{
    data_set *set = statd2_set(handle);
    if (!set || !arc_number_ok(arcnum))
        return false;
    const memory_view mem = view_of(*set);
    const auto ring = statd2::ring_of(mem, arcnum);
    const int32_t u = used_records(set->used_recs[static_cast<std::size_t>(arcnum - 1)], mem, ring);
    // When the descriptor lies outside the image there is no ring, ok is false and read_record is
    // not called.
    put(ok, ring ? read_record(mem, *ring, u, index, buffer, size) : false);
    return true;
}

bool t5statd2_getbeyondrecs(uint8_t handle, int32_t *count, uint8_t arcnum)
{
    data_set *set = statd2_set(handle);
    if (!set || !arc_number_ok(arcnum))
        return false;
    const size_t a = static_cast<size_t>(arcnum - 1);
    const memory_view mem = view_of(*set);
    const auto ring = statd2::ring_of(mem, arcnum);
    const int32_t u = used_records(set->used_recs[a], mem, ring);
    // The beyond count builds on u, so the used count is taken and cached first.
    put(count, beyond_records(set->beyond_recs[a], mem, ring, u));
    return true;
}

bool t5statd2_getbeyondrec(uint8_t handle, int32_t index, uint8_t *buffer, int32_t size, uint8_t arcnum, bool *ok)
{
    data_set *set = statd2_set(handle);
    if (!set || !arc_number_ok(arcnum))
        return false;
    const size_t a = static_cast<size_t>(arcnum - 1);
    const memory_view mem = view_of(*set);
    const auto ring = statd2::ring_of(mem, arcnum);
    const int32_t u = used_records(set->used_recs[a], mem, ring);
    // u, then b, then the record: the beyond index is placed using both counts.
    const int32_t b = beyond_records(set->beyond_recs[a], mem, ring, u);
    put(ok, ring ? read_beyond(mem, *ring, u, b, index, buffer, size) : false);
    return true;
}

bool t5statd2_getcurvals(uint8_t handle, t5_curvals_rec *values, bool *ok)
{
    const data_set *set = set_of_kind(handle, kind_curvals);
    if (!set)
        return false;
    t5_curvals_rec rec = values ? *values : t5_curvals_rec {};
    const bool good = read_curvals(set->image, statd2_engine().curvals_id, rec);
    put(values, rec);
    put(ok, good);
    return true;
}

// serial is set to -1 first, so a caller passing a wrong handle still sees -1 beside the false
// return. The serial comes from the current-values answer, not from the archive image.
bool t5statd2_getserial(uint8_t handle, int32_t *serial, bool *ok)
{
    put(serial, int32_t {-1});
    const data_set *set = set_of_kind(handle, kind_curvals);
    if (!set)
        return false;
    int32_t value = -1;
    const bool good = read_curvals_serial(set->image, value);
    put(serial, value);
    put(ok, good);
    return true;
}

// Reads the 24-bit serial at address 32 of the archive image; -1 whenever its group check fails.
bool t5statd2_getarc_serial(uint8_t handle, int32_t *serial, bool *ok)
{
    put(serial, int32_t {-1});
    const data_set *set = statd2_set(handle);
    if (!set)
        return false;
    int32_t value = -1;
    const bool good = statd2::read_arc_serial(view_of(*set), value);
    put(serial, value);
    put(ok, good);
    return true;
}

}  // extern "C"
