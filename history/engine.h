// What every engine shares: the steps of adding a download, over a few
// primitives each engine writes in its own SQL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decode.h"
#include "history.h"
#include "merge.h"

namespace t5::history {

// A record ready to be written.
struct record_row {
    int64_t seq = 0;
    int64_t time = 0;
    bool inferred = false;
    const std::vector<uint8_t> *raw = nullptr;
};

// The image as kept: compressed with zlib, with a hash of the original.
struct kept_image {
    std::vector<uint8_t> bytes;  // compressed
    int64_t size = 0;            // original size
    int64_t hash = 0;            // 64-bit FNV-1a of the original
};
kept_image keep_image(const std::vector<uint8_t> &image);
std::vector<uint8_t> restore_image(const std::vector<uint8_t> &compressed, int64_t size);
int64_t image_hash(const std::vector<uint8_t> &image);

class engine_store : public store {
public:
    add_result add(const download &d) final;

protected:
    // One transaction around the whole add.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;

    virtual int64_t meter_id(int64_t serial, const std::string &family) = 0;
    // Compressed images of the meter's downloads with this hash.
    virtual std::vector<kept_image> images_with_hash(int64_t meter, int64_t hash) = 0;
    virtual int64_t insert_download(int64_t meter, const download &d, const kept_image &image) = 0;
    virtual void insert_descriptor(int64_t download, const archive_in &a) = 0;
    // The held history of one meter, for the planner.
    virtual held_history &held(int64_t meter) = 0;
    virtual int64_t insert_segment(int64_t meter, int archive, const archive_config &config, placement how,
                                   int64_t gap_seconds, int64_t download) = 0;
    // Records of consecutive places, all brought by one download.
    virtual void insert_records(int64_t segment, int64_t download, const std::vector<record_row> &rows) = 0;
    virtual void set_bounds(int64_t segment, int64_t first_seq, int64_t last_seq, int64_t first_time,
                            int64_t last_time) = 0;
    // After an add is committed, with the records it added: an engine may
    // bring its statistics up to date. The add stands whatever happens here.
    virtual void after_add(int64_t) noexcept {}
};

// Puts records in the order store::records gives them: by time, then
// segment and place. Records read segment by segment are mostly in that
// order already, which costs one pass to see.
void by_time(std::vector<stored_record> &records);

// The invariants every engine checks with its own queries, as text.
std::string segment_fault(int64_t segment, const std::string &what);

}  // namespace t5::history
