// The record store and the record fetch.
#include "stat2.h"

#include <algorithm>
#include <string>

#include "lang/strings.h"

namespace t5::archive {

// All slots start zeroed: 3 × 8201 × 32 = 787296 bytes in one block, archive 1 first.
record_store::record_store()
    : bytes_(static_cast<size_t>(archive_count) * static_cast<size_t>(slot_count) * slot_size, 0)
{
}

const uint8_t *record_store::slot(int archive, int32_t index) const
{
    // Archive 1..3 maps to block 0..2 without a range check; archive 2, index 5 starts at byte
    // (8201 + 5) × 32 = 262592.
    return bytes_.data() + (static_cast<size_t>(archive - 1) * slot_count + static_cast<size_t>(index)) * slot_size;
}

uint8_t *record_store::slot(int archive, int32_t index)
{
    return bytes_.data() + (static_cast<size_t>(archive - 1) * slot_count + static_cast<size_t>(index)) * slot_size;
}

void record_store::set_fetched(int archive, int32_t count)
{
    fetched_[static_cast<size_t>(archive - 1)] = std::clamp<int32_t>(count, 0, slot_count);
}

library_calls beyond_damage_calls(const library_calls &calls)
{
    library_calls c = calls;
    // Only the count and record calls are swapped; the rest, the beyond calls among them, are
    // copied unchanged.
    c.getusedrecs = calls.getbeyondrecs;
    c.getarcrec = calls.getbeyondrec;
    return c;
}

void fetch_records(const library_calls &calls, uint8_t handle, record_store &store, bool &data_error,
                   const message_sink &notify, progress_sink *progress, uint8_t language)
{
    // Every count is zeroed first, so an early return leaves no archive claiming records of an
    // earlier data set.
    for (int n = 1; n <= archive_count; ++n)
        store.set_fetched(n, 0);
    for (int n = 1; n <= archive_count; ++n) {
        int32_t count = 0;
        if (!calls.getusedrecs || !calls.getusedrecs(handle, &count, static_cast<uint8_t>(n))) {
            if (notify)
                notify(317, "ERROR");
            return;
        }
        count = std::clamp<int32_t>(count, 0, slot_count);
        // The bar runs 0..count - 1, matching the step positions c; an empty archive gets maximum
        // 0.
        if (progress)
            progress->begin(t5::lang::pool_text(t5::lang::lorvex_pool(), 503, language) + std::to_string(n),
                            count > 0 ? count - 1 : 0);
        int32_t c = 0;
        for (; c < count; ++c) {
            if (progress)
                progress->step(c);
            uint8_t buffer[slot_size] = {};
            bool ok = false;
            if (!calls.getarcrec)
                break;
            calls.getarcrec(handle, c, buffer, slot_size, static_cast<uint8_t>(n), &ok);
            if (!ok) {
                if (notify)
                    notify(313, "ERROR !");
                // data_error is only ever set here, never cleared, so a true passed in stays true;
                // the next archive is still fetched.
                data_error = true;
                break;
            }
            std::copy(buffer, buffer + slot_size, store.slot(n, c));
        }
        // c counts the records copied before a break, so a failure keeps the good leading records.
        store.set_fetched(n, c);
        if (progress)
            progress->end();
    }
}

}  // namespace t5::archive
