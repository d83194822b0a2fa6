// Device paths: the channel numbers (0..7) to switch, commutator by
// commutator, from the PC's line out to a meter, written like 3\5\0 (a "/"
// separates as well).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace t5 {

inline constexpr int commutator_channels = 8;
// A device path names at most this many channels.
inline constexpr int max_hops = 91;

struct path_parse {
    bool ok = false;
    std::vector<uint8_t> hops;  // channels in switching order
    uint32_t message_id = 0;    // the library message that tells what is wrong
    std::string detail;         // text shown right after the message
};

// Splits a device path into its channels. An empty path has no channels; a
// trailing separator ends the path; an empty element anywhere else, an
// element that is not a decimal number, a channel outside 0..7 and a path of
// more than 91 channels are errors.
path_parse parse_device_path(std::string_view path);

// The path of channel c below the node at path ("" for the PC's own line).
std::string child_path(std::string_view path, int channel);

}  // namespace t5
