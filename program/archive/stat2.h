// The archive record store and the library calls that fill it: records of
// the three archives of a stat_d2 meter, copied out of a downloaded or loaded
// data set of tovracom, with the device parameters and archive descriptors.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "notify.h"
#include "tovracom.h"

namespace t5::archive {

inline constexpr int archive_count = 3;
inline constexpr int32_t slot_count = 8201;  // record slots per archive
inline constexpr int32_t slot_size = 32;     // bytes per slot

// The library functions the model uses, bound by the caller (by ordinal in
// the window program, directly in the command line, fakes in tests).
struct library_calls {
    bool (*getparams)(uint8_t handle, t5_params_rec *params, bool *ok) = nullptr;
    bool (*getarcdescr)(uint8_t handle, t5_arcdescr *descr, uint8_t arcnum, bool *ok) = nullptr;
    bool (*getusedrecs)(uint8_t handle, int32_t *count, uint8_t arcnum) = nullptr;
    bool (*getarcrec)(uint8_t handle, int32_t index, uint8_t *buffer, int32_t size, uint8_t arcnum,
                      bool *ok) = nullptr;
    bool (*getarc_serial)(uint8_t handle, int32_t *serial, bool *ok) = nullptr;
    // The records beyond a damaged record (none bound: the views never offer
    // them).
    bool (*getbeyondrecs)(uint8_t handle, int32_t *count, uint8_t arcnum) = nullptr;
    bool (*getbeyondrec)(uint8_t handle, int32_t index, uint8_t *buffer, int32_t size, uint8_t arcnum,
                         bool *ok) = nullptr;
};

// The calls with the records beyond the damage in place of the valid
// records, so the model fetches and shows those: index 0 is the oldest of
// them. The count beyond stays bound.
library_calls beyond_damage_calls(const library_calls &calls);

// Three archives of 8201 slots of 32 bytes; slot c of archive n holds record
// c, oldest first. fetched(n) tells how many leading slots hold records of
// the present data set (the rest is left from earlier ones).
class record_store {
public:
    record_store();

    const uint8_t *slot(int archive, int32_t index) const;  // archive 1..3, index 0..8200
    uint8_t *slot(int archive, int32_t index);
    int32_t fetched(int archive) const { return fetched_[static_cast<size_t>(archive - 1)]; }
    void set_fetched(int archive, int32_t count);

private:
    std::vector<uint8_t> bytes_;
    std::array<int32_t, archive_count> fetched_ {};
};

// Copies the records of archives 1, 2 and 3 into the store. A refused count
// shows pool text 317 ("ERROR") and ends the fetch; a record whose checksum
// fails shows pool text 313 ("ERROR !"), ends that archive's loop and returns
// true in data_error. Never writes beyond slot 8200; a negative count is 0.
void fetch_records(const library_calls &calls, uint8_t handle, record_store &store, bool &data_error,
                   const message_sink &notify, progress_sink *progress, uint8_t language);

}  // namespace t5::archive
