#include "meter_folder.h"

#include <system_error>

#include "lang/strings.h"

namespace t5::routing {

std::string meter_folder_name(int32_t serial)
{
    if (serial >= 1)
        return std::to_string(serial);
    return t5::lang::pool_text(t5::lang::lorvex_pool(), 157, t5::lang::english);
}

folder_outcome make_meter_folder(const std::filesystem::path &archive_folder, int32_t serial)
{
    // Without an archive folder the name would land in whatever folder the
    // program happens to run in.
    if (archive_folder.empty())
        return folder_outcome::failed;
    const std::filesystem::path folder = archive_folder / meter_folder_name(serial);
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec))
        return folder_outcome::exists;
    // create_directory does not make missing parents; a file of that name
    // is an error, not an existing folder.
    if (!std::filesystem::create_directory(folder, ec) || ec)
        return std::filesystem::is_directory(folder, ec) ? folder_outcome::exists : folder_outcome::failed;
    return folder_outcome::created;
}

}  // namespace t5::routing
