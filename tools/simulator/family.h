// The three meter families the simulator can play, one table row each: the
// constants in which their memory, their files and their dialogue differ.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tsim {

enum class family_id : uint8_t { statd2, serv, stat };

// How a family's archives are erased over the line.
enum class erase_kind : uint8_t {
    request_go,    // 46 hex answered AA, then 64 hex starts the erase
    after_connect  // connect, 65 hex echoed, then 56 hex starts the erase
};

struct family {
    family_id id;
    std::string_view name;            // as given to --family
    uint8_t type_byte;                // answer to the type query
    int block_count;                  // memory blocks in the whole memory
    int block_length;                 // bytes per block on the line
    int data_bytes;                   // memory bytes per block
    uint8_t marker;                   // first byte of every block
    uint8_t curvals_id;               // second byte of the current-values answer
    uint8_t curvals_request;          // request byte the host sends after E8
    std::array<uint8_t, 7> signature; // first bytes of its archive files
    std::array<uint8_t, 9> speed_commands;  // by speed index (600 .. 115200 bit/s)
    erase_kind erase;
    uint8_t erase_done;               // last progress byte of an erase

    int memory_size() const { return block_count * data_bytes; }
    int image_size() const { return block_count * block_length; }
    int trailer_length() const { return block_length - data_bytes - 3; }
};

inline constexpr std::array<int, 9> speed_rates = {600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
inline constexpr int base_rate = 2400;

inline constexpr family statd2_family {
    family_id::statd2, "statd2", 55, 1024, 36, 32, 0x37, 25, 0xE8,
    {0x2C, 0x9B, 0x00, 0x13, 0x10, 0x5A, 0x0D},
    {12, 11, 10, 13, 14, 15, 16, 17, 18},
    erase_kind::request_go, 0x80};

inline constexpr family serv_family {
    family_id::serv, "serv", 113, 512, 72, 64, 0x71, 35, 0x00,
    {0x77, 0xD6, 0x07, 0x05, 0x02, 0x50, 0x0B},
    {12, 11, 10, 13, 14, 15, 16, 17, 18},
    erase_kind::after_connect, 0x80};

// The meter without a clock keeps one ring of 32-byte records, one per block.
// Its current-values answer carries the block marker as identifier, which is
// what hosts check for this family.
inline constexpr family stat_family {
    family_id::stat, "stat", 24, 960, 36, 32, 0x18, 0x18, 0x00,
    {0x13, 0x93, 0x39, 0x24, 0xC8, 0x08, 0xE7},
    {0xA0, 0xD0, 0xE8, 0xF4, 0xFA, 0xFD, 0xFD, 0xFD, 0xFD},
    erase_kind::request_go, 0x79};

inline constexpr std::array<const family *, 3> all_families = {&statd2_family, &serv_family, &stat_family};

inline const family *family_by_name(std::string_view name)
{
    for (const family *f : all_families)
        if (f->name == name)
            return f;
    return nullptr;
}

// Bit rate a speed command selects, 0 when the byte is none of the family's.
// Where several speeds share one command the lowest of them is meant.
inline int rate_of_speed_command(const family &f, uint8_t command)
{
    for (std::size_t i = 0; i < f.speed_commands.size(); ++i)
        if (f.speed_commands[i] == command)
            return speed_rates[i];
    return 0;
}

}  // namespace tsim
