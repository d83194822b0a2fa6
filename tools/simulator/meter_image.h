// The meter's memory as it goes over the line: a run of memory blocks, each a
// marker, two header bytes, the memory bytes and a trailer whose last byte
// makes the block sum to 255. Generation of a realistic memory for a seed.
#pragma once

#include <cstdint>
#include <vector>

#include "family.h"

namespace tsim {

inline uint8_t sum8(const uint8_t *p, std::size_t n)
{
    unsigned s = 0;
    for (std::size_t i = 0; i < n; ++i)
        s += p[i];
    return static_cast<uint8_t>(s);
}

// Check byte that makes a group whose other bytes sum to s sum to 255.
inline uint8_t check_for(uint8_t s) { return static_cast<uint8_t>(0xFF - s); }

class meter_image {
public:
    // Erased memory (all FF), every block sealed.
    explicit meter_image(const family &f);
    // A memory image taken as it is (blocks are not re-sealed); its size must
    // be the family's image size.
    meter_image(const family &f, std::vector<uint8_t> image);

    const family &fam() const { return *fam_; }
    const std::vector<uint8_t> &bytes() const { return image_; }
    const uint8_t *block(int k) const { return image_.data() + static_cast<std::size_t>(k) * fam_->block_length; }

    // Memory access by device address; addresses beyond the memory read FF
    // and are not written.
    bool in_memory(uint32_t addr) const { return addr < static_cast<uint32_t>(fam_->memory_size()); }
    uint8_t get(uint32_t addr) const;
    void put(uint32_t addr, uint8_t value);
    uint32_t get_le(uint32_t addr, int n) const;
    void put_le(uint32_t addr, uint32_t value, int n);
    // Writes at addr + n the check byte of the group addr .. addr + n - 1.
    void put_check(uint32_t addr, int n);
    void fill(uint32_t from, uint32_t to, uint8_t value);  // [from, to)

    void set_header(int k, uint8_t h1, uint8_t h2);
    // Recomputes the check byte of every block changed since the last seal.
    void seal();

private:
    std::size_t offset(uint32_t addr) const;
    void touch(int k);

    const family *fam_;
    std::vector<uint8_t> image_;
    std::vector<bool> dirty_;
};

struct generate_options {
    uint64_t seed = 1;
    int records = -1;  // records per archive; -1: a realistic fill per archive
};

// A realistic memory for the family: parameters, descriptors and archive
// rings with valid records, the rest erased; deterministic for a seed.
meter_image generate_image(const family &f, const generate_options &opt);

// Archive rings lie from this address on, in units of 64 bytes.
inline constexpr uint32_t archive_area_start = 256;
inline constexpr int archive_area_units = 492;

// Data-selection bits of a record and the record's field layout.
namespace datsel {
inline constexpr uint8_t temperature = 0x02;  // byte 1
inline constexpr uint8_t flow = 0x04;
inline constexpr uint8_t steam_flow = 0x08;
inline constexpr uint8_t volume = 0x10;
inline constexpr uint8_t date = 0x80;
inline constexpr uint8_t time = 0x01;         // byte 2
inline constexpr uint8_t measurement = 0x02;
inline constexpr uint8_t abnormal = 0x04;
}  // namespace datsel

// Notes byte of a record: bits 0..2 the volume exponent, then events.
namespace notes {
inline constexpr uint8_t power_on = 0x10;   // with sensor_event: sensors connected
inline constexpr uint8_t read_data = 0x20;
inline constexpr uint8_t power_off = 0x40;  // with sensor_event: sensors unplugged
inline constexpr uint8_t sensor_event = 0x80;
}  // namespace notes

// Bytes that the selected fields, the notes byte and the check byte take,
// and the record length a configuration gives them (4, 8, 16, 32 or 64).
int record_data_length(uint8_t sel1, uint8_t sel2);
uint8_t record_length_for(int data_length);

}  // namespace tsim
