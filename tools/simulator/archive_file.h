// Archive files: one header record of block length (the family's signature,
// then zeros), the memory image one block per record, and in the extended
// form 32 further records of comment and time stamps, which a meter ignores.
#pragma once

#include <optional>
#include <string>

#include "meter_image.h"

namespace tsim {

struct loaded_archive {
    const family *fam = nullptr;
    std::vector<uint8_t> image;
    bool extended = false;
    bool signature_matches = true;
};

// Reads an archive file. When `wanted` is given the file must have the size
// of that family's plain or extended form. Otherwise its signature names the
// family, and the file must have that family's size; a file whose signature
// is none of the families' is taken for the family whose size it has. A
// signature that differs from the family's is reported in the result, not
// refused. On failure returns nothing and says why in `error`.
std::optional<loaded_archive> read_archive_file(const std::string &path, const family *wanted, std::string &error);

// Writes the image as a plain archive file.
bool write_archive_file(const std::string &path, const meter_image &img, std::string &error);

}  // namespace tsim
