// The file gatekeeper of a meter family: the file name rule and the checks
// made before an archive file is read or overwritten, with their messages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "com/engine.h"
#include "fileio/fileio.h"

namespace t5 {

// Reads exactly n bytes at offset. Returns 0, an errno value, or
// io_short_file when the file ends first.
int read_at(int fd, void *buf, std::size_t n, std::size_t offset);

// Messages of failed file operations, in the library's language.
void show_read_error(const std::string &path, int error_number);
void show_write_error(const std::string &path, int error_number);

class tgensave {
public:
    tgensave(const uint8_t *signature, int32_t signature_length, std::string_view extension,
             uint32_t type_message_id);
    virtual ~tgensave() = default;

    // The name opened or created: a name without any "." gets the family's
    // extension; any other name is used as given.
    std::string full_name(std::string_view name) const;

    // Opens the file and checks its signature. Returns the open file, or,
    // after showing why (not found, not an archive file of this family,
    // input/output error), an empty one.
    virtual unique_fd check_before_reading(const std::string &path) const;

    // True when the file may be written: it does not exist yet, or it is an
    // archive file of this family and the user agreed to overwrite it.
    // Otherwise shows why and returns false.
    virtual bool check_before_writing(const std::string &path) const;

    const uint8_t *signature() const { return signature_.data(); }
    int32_t signature_length() const { return signature_length_; }

private:
    // Outcome of reading the signature of an open file.
    enum class sig_check { same, different, io_error };
    sig_check compare_signature(int fd, int &error_number) const;

    std::array<uint8_t, 40> signature_ {};
    int32_t signature_length_;
    std::string extension_;
    uint32_t type_message_id_;
};

// The gatekeeper of a family, made from its engine's signature, extension
// and type message id.
const tgensave &gatekeeper(const tcom_pribor_envir &engine);

}  // namespace t5
