// The folder kept for one meter inside the archive folder: it bears the
// meter's serial number, or "unknown" for a meter without one (in English
// whatever the window's language, so that the folder is the same for every
// operator). Save as starts in it when it exists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace t5::routing {

// The folder's name: the serial number in decimal when it is 1 or more,
// otherwise "unknown".
std::string meter_folder_name(int32_t serial);

enum class folder_outcome {
    exists,   // there is a folder of that name already: nothing was made
    created,  // made now
    failed,   // could not be made (no archive folder, a file of that name, no rights)
};

// Makes the meter's folder inside the archive folder, one level only: the
// archive folder itself is not made when it is missing.
folder_outcome make_meter_folder(const std::filesystem::path &archive_folder, int32_t serial);

}  // namespace t5::routing
