#include "archive_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "fileio/fileio.h"

namespace tsim {
namespace {

constexpr int extended_records = 32;

// The form a file of n bytes has for a family: 0 none, 1 plain, 2 extended.
// Bytes beyond the last whole record are ignored.
int form_of(const family &f, std::size_t n)
{
    const std::size_t records = n / static_cast<std::size_t>(f.block_length);
    if (records == static_cast<std::size_t>(f.block_count) + 1)
        return 1;
    if (records == static_cast<std::size_t>(f.block_count) + 1 + extended_records)
        return 2;
    return 0;
}

}  // namespace

std::optional<loaded_archive> read_archive_file(const std::string &path, const family *wanted, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        error = "cannot read " + path;
        return std::nullopt;
    }

    const family *fam = nullptr;
    int form = 0;
    if (wanted) {
        fam = wanted;
        form = form_of(*wanted, bytes.size());
        if (form == 0) {
            error = path + ": " + std::to_string(bytes.size()) + " bytes is no archive file of the " +
                    std::string(wanted->name) + " family";
            return std::nullopt;
        }
    } else {
        // The signature names the family; a file without a known signature
        // is taken for the family whose size it has (a plain stat_d2 file
        // with one record too many has the size of a plain serv file, so
        // the size alone cannot be trusted when a signature is there).
        for (const family *f : all_families)
            if (bytes.size() >= 7 && std::equal(f->signature.begin(), f->signature.end(), bytes.begin()))
                fam = f;
        if (fam) {
            form = form_of(*fam, bytes.size());
            if (form == 0) {
                error = path + ": " + std::to_string(bytes.size()) + " bytes is no archive file of the " +
                        std::string(fam->name) + " family its signature names";
                return std::nullopt;
            }
        } else {
            for (const family *f : all_families) {
                if (const int fm = form_of(*f, bytes.size())) {
                    fam = f;
                    form = fm;
                }
            }
            if (!fam) {
                error = path + ": " + std::to_string(bytes.size()) + " bytes is the size of no archive file";
                return std::nullopt;
            }
        }
    }

    loaded_archive a;
    a.fam = fam;
    a.extended = form == 2;
    a.signature_matches = std::equal(fam->signature.begin(), fam->signature.end(), bytes.begin());
    const auto first = bytes.begin() + fam->block_length;
    a.image.assign(first, first + fam->image_size());
    return a;
}

bool write_archive_file(const std::string &path, const meter_image &img, std::string &error)
{
    const family &f = img.fam();
    std::string bytes(static_cast<std::size_t>(f.block_length), '\0');  // the header record
    std::copy(f.signature.begin(), f.signature.end(), bytes.begin());
    bytes.append(img.bytes().begin(), img.bytes().end());
    // a reader never sees half a file
    if (const t5::file_failure failed = t5::replace_file(path, bytes)) {
        error = "cannot write " + path + ": " + t5::file_reason(failed.error);
        return false;
    }
    return true;
}

}  // namespace tsim
