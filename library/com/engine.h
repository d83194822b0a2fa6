// Family engines: the constants in which the meter families differ, one
// table row per family, and the byte-checksum helpers every layer shares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace t5 {

class data_set;
struct tcom_pribor_envir;

// Which erase dialogue a family speaks.
enum class erase_dialogue : uint8_t { stat_d2, serv, stat };

// Starts the family's erase job on the current data set.
class tarc_eraser {
public:
    explicit tarc_eraser(const tcom_pribor_envir &engine) : engine_(engine) {}
    virtual ~tarc_eraser() = default;
    virtual void start_erase(data_set &set) const = 0;

protected:
    const tcom_pribor_envir &engine_;
};

struct tpribor_envir {};

struct tcom_pribor_envir : tpribor_envir {
    uint8_t type_code;                   // device type code
    int32_t block_count;                 // memory blocks in a full image
    int32_t block_length;                // bytes per block as transmitted
    int32_t data_bytes;                  // device memory bytes per block
    uint8_t block_marker;                // first byte of every block
    uint8_t curvals_id;                  // second byte of the current-values answer
    std::array<uint8_t, 7> file_signature;
    std::string_view file_extension;
    uint16_t type_message_id;            // names the family in file messages
    std::array<uint8_t, 9> speed_commands;
    uint8_t curvals_request;             // request byte of the current-values exchange
    erase_dialogue erase;

    int32_t image_size() const { return block_count * block_length; }
    // Image offset of device address a (0..65535).
    std::size_t image_offset(uint32_t a) const
    {
        return static_cast<std::size_t>(a / data_bytes) * block_length + a % data_bytes + 3;
    }
    const tarc_eraser &eraser() const;
};

const tcom_pribor_envir &statd2_engine();
const tcom_pribor_envir &serv_engine();
const tcom_pribor_envir &stat_engine();

// The engine that serves a device type code for jobs and file loads, or null.
const tcom_pribor_envir *engine_for_type(uint8_t type_code);

// Eight-bit sum of a byte group; a group is good when it sums to 255.
inline uint8_t byte_sum(const uint8_t *p, std::size_t n)
{
    unsigned s = 0;
    for (std::size_t i = 0; i < n; ++i)
        s += p[i];
    return static_cast<uint8_t>(s);
}
inline bool group_ok(const uint8_t *p, std::size_t n) { return byte_sum(p, n) == 0xFF; }

// Block test of the readers: block n exists in the image and sums to 255.
bool block_ok(const tcom_pribor_envir &engine, const uint8_t *image, std::size_t image_size, int32_t n);

}  // namespace t5
