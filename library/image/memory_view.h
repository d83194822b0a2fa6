// Device memory as seen through a memory image: the data bytes of every
// block, addressed by device address. Every access is bounds-checked against
// the image, so a descriptor holding any value cannot lead a reader outside
// the image; a byte group that does not lie fully inside the image counts as
// absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "com/engine.h"

namespace t5 {

class memory_view {
public:
    memory_view(const tcom_pribor_envir &engine, const std::vector<uint8_t> &image)
        : engine_(engine), image_(image.data()), size_(image.size())
    {
    }

    const tcom_pribor_envir &engine() const { return engine_; }
    const uint8_t *image() const { return image_; }
    std::size_t image_size() const { return size_; }

    // Device addresses a memory image of full size holds (block count times
    // data bytes per block).
    uint32_t memory_size() const
    {
        return static_cast<uint32_t>(engine_.block_count) * static_cast<uint32_t>(engine_.data_bytes);
    }

    // True when the len bytes from device address a onwards are all in the
    // device memory and in this image. len 0 is always present.
    bool present(uint32_t a, uint32_t len) const
    {
        if (len == 0)
            return true;
        const uint64_t last = static_cast<uint64_t>(a) + len - 1;
        if (last >= memory_size())
            return false;
        return engine_.image_offset(static_cast<uint32_t>(last)) < size_;
    }

    // Byte at a device address; only for addresses present() confirmed.
    uint8_t at(uint32_t a) const { return image_[engine_.image_offset(a)]; }

    uint16_t u16(uint32_t a) const { return static_cast<uint16_t>(at(a) | at(a + 1) << 8); }
    uint32_t u24(uint32_t a) const { return static_cast<uint32_t>(at(a) | at(a + 1) << 8 | at(a + 2) << 16); }
    uint32_t u32(uint32_t a) const { return u24(a) | static_cast<uint32_t>(at(a + 3)) << 24; }

    // Eight-bit sum of a present byte group, walking block by block.
    uint8_t sum(uint32_t a, uint32_t len) const;
    // A byte group that is present and sums to 255.
    bool group_good(uint32_t a, uint32_t len) const { return present(a, len) && sum(a, len) == 0xFF; }
    // Copies up to n bytes of a present group into out (n <= len).
    void copy(uint32_t a, uint32_t n, uint8_t *out) const;

    bool block_good(int32_t n) const { return block_ok(engine_, image_, size_, n); }

private:
    const tcom_pribor_envir &engine_;
    const uint8_t *image_;
    std::size_t size_;
};

// Little-endian values of a plain byte buffer (the current-values answer).
inline uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace t5
