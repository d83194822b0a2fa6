// Bilingual string pools: each program carries a constant table of texts in
// Russian and English, addressed by number, plus its current language index.
// Texts are UTF-8; line breaks inside a text are CR LF and leading or trailing
// blanks are part of the text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lang/updaters.h"

namespace t5::lang {

inline constexpr uint8_t russian = 0;
inline constexpr uint8_t english = 1;

struct pool_entry {
    const char *russian;  // text for language index 0
    const char *english;  // text for language index 1
    int32_t id;           // number by which code names the text
};

// The pools, in their stored order (ids are unique, not sorted).
std::span<const pool_entry> lorvex_pool();

// The library's exchange states 0..13 (bit 7 of a state is a flag, not part
// of it) are the lorvex pool's texts exchange_state_ids + state.
inline constexpr int32_t exchange_state_ids = 350;
inline constexpr uint8_t exchange_state_count = 14;
std::span<const pool_entry> install_pool();

// Both pools hold the captions of message boxes that are plain words under
// the same numbers.
inline constexpr int32_t box_caption_error = 1402;        // "Error"
inline constexpr int32_t box_caption_warning = 1403;      // "Warning"
inline constexpr int32_t box_caption_information = 1404;  // "Information"
// The number of a plain-word caption given by its English word; 0 for any
// other caption, which is shown as it is.
int32_t box_caption_id(std::string_view caption);

// Linear scan from the first entry: the first entry with the id supplies the
// text; no entry gives the empty string. Language 0 is Russian, any other
// index English.
std::string pool_text(std::span<const pool_entry> pool, int32_t id, uint8_t language);

// One program's language: its pool, its language index (Russian at start) and
// the updaters that relabel its controls.
class localization {
public:
    explicit localization(std::span<const pool_entry> pool) : pool_(pool) {}
    localization(const localization &) = delete;
    localization &operator=(const localization &) = delete;

    uint8_t language() const { return language_; }
    // Stores the index (0 stays Russian, anything else becomes English) and
    // runs every registered updater.
    void set_language(uint8_t index);

    std::string text(int32_t id) const { return pool_text(pool_, id, language_); }
    std::string text(int32_t id, uint8_t language) const { return pool_text(pool_, id, language); }

    tlang_updator_list &updaters() { return updaters_; }
    std::span<const pool_entry> pool() const { return pool_; }

private:
    std::span<const pool_entry> pool_;
    uint8_t language_ = russian;
    tlang_updator_list updaters_;
};

// The per-program instances, created on first use and kept to the end.
localization &lorvex_localization();
localization &install_localization();

}  // namespace t5::lang
