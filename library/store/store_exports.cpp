// Exports of the archive file store: load and save, plain and extended.
#include <new>

#include "download/datasets.h"
#include "gensave/gensave.h"
#include "sconst/shortstring.h"
#include "store/arcfile.h"
#include "tovracom.h"

using namespace t5;

namespace {

// The output arguments of one load. The loaded, comment and stamp pointers are filled only after
// the file has been read.
struct load_outputs {
    t5_shortstring *loaded;
    int32_t max_name;
    bool *ok;
    uint8_t *handle;
    // Extended load only.
    bool extended;
    t5_shortstring *comment;
    int32_t max_comment;
    double *stamp1;
    double *stamp2;
};

// A false job_guard counts as a running job: start_busy comes back and no set is taken. Once a set
// is taken its handle is reported and start_ok returned even when the file cannot be read; ok then
// stays false and the set stays taken.
int32_t load_arc(const t5_shortstring *name, uint8_t type, const load_outputs &out)
{
    link_status &st = status();
    if (!st.job_guard.load())
        return start_busy;
    const tcom_pribor_envir *engine = engine_for_type(type);
    if (!engine)
        return start_no_engine;
    const int h = take_free_set(kind_archive, *engine);
    if (h < 0)
        return start_no_set;
    const auto handle = static_cast<uint8_t>(h);
    if (out.handle)
        *out.handle = handle;
    // The handle becomes current and the state 0 before the file is read.
    st.current_handle.store(handle);
    st.state.store(0);
    if (out.ok)
        *out.ok = false;
    to_shortstring(out.loaded, {}, 0);
    try {
        const std::string given = from_shortstring(name);
        const std::string path = gatekeeper(*engine).full_name(given);
        std::vector<uint8_t> image;
        arc_extra extra;
        // Comment and stamps are requested only for the extended load.
        if (!load_archive_file(*engine, path, image, out.extended ? &extra : nullptr))
            return start_ok;
        data_set_at(handle)->replace_image(std::move(image));
        if (out.extended) {
            to_shortstring(out.comment, extra.comment, out.max_comment);
            if (out.stamp1)
                *out.stamp1 = extra.stamp1;
            if (out.stamp2)
                *out.stamp2 = extra.stamp2;
        }
        to_shortstring(out.loaded, given, out.max_name);
        if (out.ok)
            *out.ok = true;
    } catch (const std::bad_alloc &) {
        // ok stays false; the data set stays taken without an image
    }
    return start_ok;
}

// Returns false for a wrong handle or while a running download's current handle is this one;
// otherwise true, with ok telling whether the file was written.
bool save_arc(uint8_t handle, const t5_shortstring *name, const arc_extra *extra, t5_shortstring *saved,
              int32_t max_name, bool *ok)
{
    data_set *set = set_of_kind(handle, kind_archive);
    if (!set)
        return false;
    link_status &st = status();
    // The image of a running download belongs to its job.
    if (!st.job_guard.load() && st.current_handle.load() == handle)
        return false;
    if (ok)
        *ok = false;
    to_shortstring(saved, {}, 0);
    // A set without an engine falls back to the engine for its type code.
    const tcom_pribor_envir *engine = set->engine ? set->engine : engine_for_type(set->type_code);
    // An empty image or no engine gives true with ok false and an empty saved name.
    if (set->image.empty() || !engine)
        return true;
    st.current_handle.store(handle);
    try {
        const std::string given = from_shortstring(name);
        if (!save_archive_file(*engine, gatekeeper(*engine).full_name(given), set->image, extra))
            return true;
        to_shortstring(saved, given, max_name);
        if (ok)
            *ok = true;
    } catch (const std::bad_alloc &) {
        // ok stays false; nothing was renamed over the old file
    }
    return true;
}

}  // namespace

extern "C" {

int32_t t5_load_arc(const t5_shortstring *name, t5_shortstring *loaded, int32_t max_name, bool *ok, uint8_t type,
                    uint8_t *handle)
{
    return load_arc(name, type, {loaded, max_name, ok, handle, false, nullptr, 0, nullptr, nullptr});
}

int32_t t5_load_arc_adv(const t5_shortstring *name, t5_shortstring *comment, int32_t max_comment, double *stamp1,
                        double *stamp2, t5_shortstring *loaded, int32_t max_name, bool *ok, uint8_t type,
                        uint8_t *handle)
{
    return load_arc(name, type, {loaded, max_name, ok, handle, true, comment, max_comment, stamp1, stamp2});
}

bool t5_save_arc(uint8_t handle, const t5_shortstring *name, t5_shortstring *saved, int32_t max_name, bool *ok)
{
    return save_arc(handle, name, nullptr, saved, max_name, ok);
}

// Building the comment can throw before save_arc runs; ok is then false and the return matches
// what save_arc would give for the handle.
bool t5_save_arc_adv(uint8_t handle, const t5_shortstring *name, const t5_shortstring *comment, double stamp1,
                     double stamp2, t5_shortstring *saved, int32_t max_name, bool *ok)
{
    try {
        const arc_extra extra {from_shortstring(comment), stamp1, stamp2};
        return save_arc(handle, name, &extra, saved, max_name, ok);
    } catch (const std::bad_alloc &) {
        if (ok)
            *ok = false;
        return set_of_kind(handle, kind_archive) != nullptr;
    }
}

}  // extern "C"
