// Small fixture images for the archive reader tests: device memory written
// by address into a memory image of one family, with block markers and
// block check bytes fixed up afterwards, and a data set that holds it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "com/engine.h"
#include "download/datasets.h"
#include "tovracom.h"

namespace readers_test {

class image_builder {
public:
    // Erased memory: every data byte FF hex.
    explicit image_builder(const t5::tcom_pribor_envir &engine)
        : e(engine), image(static_cast<std::size_t>(engine.image_size()), 0xFF)
    {
    }

    uint8_t &at(uint32_t addr) { return image[e.image_offset(addr)]; }

    void put(uint32_t addr, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            at(addr++) = b;
    }
    void put(uint32_t addr, const std::vector<uint8_t> &bytes)
    {
        for (uint8_t b : bytes)
            at(addr++) = b;
    }
    // Writes the bytes and one check byte after them, so the group sums to 255.
    void put_group(uint32_t addr, const std::vector<uint8_t> &bytes)
    {
        unsigned s = 0;
        for (uint8_t b : bytes) {
            at(addr++) = b;
            s += b;
        }
        at(addr) = static_cast<uint8_t>(0xFF - (s & 0xFF));
    }
    // Makes a byte group sum to 255 by adjusting its last byte.
    void fix_group(uint32_t addr, uint32_t len)
    {
        unsigned s = 0;
        for (uint32_t i = 0; i + 1 < len; ++i)
            s += at(addr + i);
        at(addr + len - 1) = static_cast<uint8_t>(0xFF - (s & 0xFF));
    }
    // A valid record of len bytes: filler bytes then the check byte.
    void put_record(uint32_t addr, uint32_t len, uint8_t filler)
    {
        for (uint32_t i = 0; i + 1 < len; ++i)
            at(addr + i) = static_cast<uint8_t>(filler + i);
        fix_group(addr, len);
    }

    // Marker in every block and every block's last byte set so that the
    // block sums to 255.
    std::vector<uint8_t> sealed() const
    {
        std::vector<uint8_t> out = image;
        const std::size_t len = static_cast<std::size_t>(e.block_length);
        for (std::size_t off = 0; off + len <= out.size(); off += len) {
            out[off] = e.block_marker;
            out[off + len - 1] = static_cast<uint8_t>(0xFF - t5::byte_sum(&out[off], len - 1));
        }
        return out;
    }

    const t5::tcom_pribor_envir &e;
    std::vector<uint8_t> image;
};

// Spoils the check of block n of a sealed image.
inline void spoil_block(std::vector<uint8_t> &image, const t5::tcom_pribor_envir &e, int n)
{
    image[static_cast<std::size_t>(n) * e.block_length + e.block_length - 1] ^= 0x01;
}

// A data set of the given kind holding an image, freed at scope end.
class held_set {
public:
    held_set(uint8_t kind, const t5::tcom_pribor_envir &engine, std::vector<uint8_t> bytes)
    {
        const int h = t5::take_free_set(kind, engine);
        handle = static_cast<uint8_t>(h);
        if (h >= 0)
            set().replace_image(std::move(bytes));
    }
    ~held_set() { t5_free_data(handle); }
    held_set(const held_set &) = delete;
    held_set &operator=(const held_set &) = delete;

    t5::data_set &set() { return *t5::data_set_at(handle); }

    uint8_t handle = 255;
};

// A current-values answer of the given length byte and identifier, with
// the values at 2..20 and the check byte at 21 fixed.
inline std::vector<uint8_t> curvals_answer(uint8_t length, uint8_t id, std::initializer_list<uint8_t> values)
{
    std::vector<uint8_t> a(100, 0);
    a[0] = length;
    a[1] = id;
    std::size_t i = 2;
    for (uint8_t v : values)
        a[i++] = v;
    a[21] = static_cast<uint8_t>(0xFF - t5::byte_sum(a.data(), 21));
    return a;
}

}  // namespace readers_test
