// Family engines: the constants in which the meter families differ, one
// table row per family, and the byte-checksum helpers every layer shares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace t5 {

struct tcom_pribor_envir;

// Runs the family's erase dialogue on the caller's thread (an erase job's
// body); true when the meter reported the erase complete.
class tarc_eraser {
public:
    constexpr explicit tarc_eraser(const tcom_pribor_envir &engine) : engine_(engine) {}
    virtual ~tarc_eraser() = default;
    virtual bool erase() const = 0;

protected:
    const tcom_pribor_envir &engine_;
};

// The bytes of a family's erase dialogue.
struct erase_facts {
    uint8_t request;     // first command byte
    uint8_t answer;      // the meter's answer to it
    uint8_t go;          // second command byte: the erase begins
    uint8_t done;        // progress byte that ends the erase (and the progress divisor)
    bool erasing_state;  // the exchange state shows "erasing" (13) while the meter erases; else it stays at 11
};

struct tpribor_envir {};

struct tcom_pribor_envir : tpribor_envir {
    uint8_t type_code;                   // device type code
    uint8_t type_byte;                   // the type query's answer byte
    int32_t block_count;                 // memory blocks in a full image
    int32_t block_length;                // bytes per block as transmitted
    int32_t data_bytes;                  // device memory bytes per block
    uint8_t block_marker;                // first byte of every block
    uint8_t curvals_id;                  // second byte of the current-values answer
    uint8_t curvals_request;             // request byte of the current-values exchange
    std::array<uint8_t, 7> file_signature;
    std::string_view file_extension;
    uint16_t type_message_id;            // names the family in file messages
    std::array<uint8_t, 9> speed_commands;  // by speed index
    erase_facts erase;
    const tarc_eraser *family_eraser;    // runs the erase dialogue with these facts

    int32_t image_size() const { return block_count * block_length; }
    // Image offset of device address a (0..65535).
    std::size_t image_offset(uint32_t a) const
    {
        return static_cast<std::size_t>(a / data_bytes) * block_length + a % data_bytes + 3;
    }
    const tarc_eraser &eraser() const { return *family_eraser; }
};

const tcom_pribor_envir &statd2_engine();
const tcom_pribor_envir &serv_engine();
const tcom_pribor_envir &stat_engine();

// The engine that serves a device type code for jobs and file loads, or null.
const tcom_pribor_envir *engine_for_type(uint8_t type_code);

// Device type code of the type query's answer byte, 255 for an unknown one.
uint8_t type_code_of(uint8_t type_byte);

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
