// Fuzzes what the library reads from its list file and from the storage
// device: arbitrary file contents as tovracom.ini (both device lists, with
// any list length), arbitrary device paths, and arbitrary directory entries
// and headers of the portable storage.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "commut/device_list.h"
#include "commut/device_path.h"
#include "lstring/lstring.h"
#include "syom/syom.h"
#include "t5net485/net485_list.h"
#include "tovracom.h"

namespace {

std::string scratch_file()
{
    static const std::string path = [] {
        const char *dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(dir) + "/fuzz_lists_" + std::to_string(getpid()) + ".ini";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte chooses how many list entries the caller offers.
    const int32_t last = size > 0 ? static_cast<int32_t>(data[0]) - 20 : 0;

    const std::string file = scratch_file();
    if (FILE *f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    t5::tlstring list(file);
    std::vector<tprib_rec> devices(static_cast<size_t>(last > 0 ? last + 1 : 1));
    std::vector<tprib485_rec> meters(devices.size());
    t5::load_device_list(list, devices.data(), last);
    t5::load_net485_list(list, meters.data(), last);
    for (const auto &d : devices) {
        const std::string path(d.path.text, d.path.len);
        (void)t5::parse_device_path(path);
    }
    // What was loaded saves and loads again to the same entries.
    t5::tlstring again(file);
    again.clear();
    if (t5::save_device_list(again, devices.data(), last) && again.save()) {
        std::vector<tprib_rec> reread(devices.size());
        t5::tlstring back(file);
        t5::load_device_list(back, reread.data(), last);
        const auto same = [](const t5_shortstring &a, const t5_shortstring &b) {
            return a.len == b.len && std::memcmp(a.text, b.text, a.len) == 0;
        };
        // A list ends at its first entry without a path.
        for (size_t i = 0; last >= 0 && i < devices.size() && devices[i].path.len > 0; ++i)
            // a nameless entry is saved under its path
            if (!same(devices[i].name.len ? devices[i].name : devices[i].path, reread[i].name) ||
                !same(devices[i].path, reread[i].path))
                __builtin_trap();
    }

    (void)t5::parse_device_path(std::string_view(reinterpret_cast<const char *>(data), size));

    if (size >= t5::syom_entry_size) {
        uint8_t entry[t5::syom_entry_size];
        std::memcpy(entry, data, sizeof entry);
        tsyom_direntry out {};
        (void)t5::syom_entry_ok(entry, data[0]);
        t5::syom_decode_entry(entry, out);
    }
    if (size >= t5::syom_head_size) {
        uint8_t head[t5::syom_head_size];
        std::memcpy(head, data, sizeof head);
        (void)t5::syom_head_ok(head);
        (void)t5::syom_free_memory(head[0], static_cast<uint32_t>(head[3] | head[4] << 8));
    }
    return 0;
}
