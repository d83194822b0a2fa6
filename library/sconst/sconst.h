// The library's own bilingual messages: the text table, the language index
// and the way a message reaches the user (the host program's handler).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fileio/fileio.h"
#include "tovracom.h"

namespace t5 {

// Language index: 0 Russian (the default), 1 English.
enum language_index : uint8_t { lang_russian = 0, lang_english = 1 };

uint8_t language();
// Stores the language index; an index without texts (above 1) is ignored.
void set_language(uint8_t index);

// Text of a table entry in the current language (UTF-8); empty for an
// unknown id.
std::string_view message_text(uint32_t id);
// The same in a given language (0 Russian, 1 English, anything else Russian).
std::string_view message_text(uint32_t id, uint8_t lang);

// Ids of the table entries.
enum message_id : uint32_t {
    msg_of_archive = 100,           // " of TOVRA-5 archive."
    msg_of_statd2_archive = 101,    // family names used after msg_not_archive_of
    msg_of_serv_archive = 102,
    msg_of_portable_archive = 103,
    msg_bad_size = 104,
    msg_read_error = 105,
    msg_file = 106,
    msg_not_found = 107,
    msg_read_caption = 108,
    msg_not_archive_of = 109,
    msg_exists_not_archive = 110,
    msg_write_caption = 111,
    msg_overwrite = 112,
    msg_bad_path = 113,
    msg_bad_channel = 114,
    msg_path_too_long = 115,
    msg_tovra5 = 116,
    msg_stat_archive = 117,
    msg_statd2_archive = 118,
    msg_unknown = 119,
};

// Message kinds, as passed to the host's handler.
enum message_kind : int32_t {
    message_error = 0,    // error text with an OK button
    message_confirm = 1,  // warning question with OK and Cancel
};

// Shows a message through the host's handler. Returns 1 for OK and 0 for
// Cancel. Without a handler the message goes to standard error and the
// answer is Cancel, so nothing is ever overwritten without consent.
int32_t show_message(std::string_view text, std::string_view caption, int32_t kind);

// Installs the host's handler (null: standard error).
void set_message_handler(t5_message_handler handler);

// Reasons of a failed file operation that have no errno value.
inline constexpr int io_short_file = -1;    // the file ended before the bytes expected
inline constexpr int io_not_regular = not_regular_file;  // a device, a pipe or a socket, not a file

// Why a file operation failed, in words of the current language, for an
// errno value or one of the two above. Never empty.
std::string io_reason(int error_number);

}  // namespace t5
