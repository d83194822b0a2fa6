// The library's data sets: what each job or file load fills and the readers read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "com/engine.h"
#include "com/link_status.h"

namespace t5 {

inline constexpr int data_set_count = 101;

enum job_kind : uint8_t { kind_archive = 0, kind_curvals = 1, kind_erase = 2, kind_free = 255 };

class job_thread;

// One entry of the data set table. While its job runs the data set belongs to
// the job; the caller touches it again only after the job guard is set.
class data_set {
public:
    data_set();
    ~data_set();
    data_set(const data_set &) = delete;
    data_set &operator=(const data_set &) = delete;

    std::vector<uint8_t> image;  // memory image, or the current-values answer
    uint8_t type_code = 255;
    uint8_t kind = kind_free;
    const tcom_pribor_envir *engine = nullptr;
    std::unique_ptr<job_thread> job;

    // Valid-record counts of the archive readers, -1 until counted. Reset
    // whenever the image changes.
    std::array<int32_t, 3> used_recs {-1, -1, -1};
    // Counts of the records beyond the damage of each archive, likewise.
    std::array<int32_t, 3> beyond_recs {-1, -1, -1};

    bool is_free() const { return kind == kind_free; }
    // Waits for the job, then drops job and image and marks the set free.
    void release();
    // A fresh image of the given size for a download or a file load.
    void replace_image(std::vector<uint8_t> bytes);
};

// The data set of a handle, or null for a handle above 100.
data_set *data_set_at(uint8_t handle);
// The data set of a handle when it holds an archive image of that family.
data_set *archive_set(uint8_t handle, uint8_t type_code);
// The data set of a handle when it holds data of that job kind.
data_set *set_of_kind(uint8_t handle, uint8_t kind);

// Takes the free data set with the lowest handle for a job or a file load:
// sets kind, type and engine, clears image and job. Returns its handle, or
// -1 when all are taken.
int take_free_set(uint8_t kind, const tcom_pribor_envir &engine);

// Start codes shared by the job starts and the file loads.
enum start_code : int32_t { start_ok = 0, start_busy = 1, start_no_set = 2, start_no_engine = 3 };

}  // namespace t5
