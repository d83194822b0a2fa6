// A damaged record in a stat_d2 archive file (.st5): the check of one
// record of an archive's ring is spoilt in place, so the valid records of
// that archive end just after it and the older ones lie beyond it.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

// Spoils the record `back` places before the newest of archive n (1..3):
// back 0 is the newest record. Returns false when the file is no stat_d2
// image or its descriptor names no ring.
inline bool damage_record(const std::string &path, int archive, int back)
{
    std::vector<uint8_t> file;
    {
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // a header record, then 1024 blocks of 36 bytes holding 32 data bytes
    // each from byte 3
    constexpr std::size_t header = 36, blocks = 1024;
    if (file.size() < header + blocks * 36)
        return false;
    const auto at = [&](uint32_t addr) -> uint8_t & { return file[header + (addr / 32) * 36 + addr % 32 + 3]; };
    const uint32_t d = 128 + 16 * static_cast<uint32_t>(archive - 1);
    const uint32_t reclen = at(d + 6);
    const int32_t count = at(d + 7) | at(d + 8) << 8;
    const int32_t write_index = at(d + 9) | at(d + 10) << 8;
    const uint32_t start = static_cast<uint32_t>(at(d + 13) | at(d + 14) << 8);
    if (count <= 0 || reclen == 0 || back < 0 || back >= count)
        return false;
    const int32_t slot = ((write_index - 1 - back) % count + count) % count;
    const uint32_t addr = (start + static_cast<uint32_t>(slot) * reclen) & 0xFFFF;
    if (addr >= blocks * 32)
        return false;
    at(addr) ^= 0x01;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(file.data()),
                                                                  static_cast<std::streamsize>(file.size()));
    return true;
}

}  // namespace testsupport
