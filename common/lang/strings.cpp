// Pool lookup and the per-program language state.
#include "lang/strings.h"

namespace t5::lang {

std::string pool_text(std::span<const pool_entry> pool, int32_t id, uint8_t language)
{
    for (const pool_entry &e : pool) {
        if (e.id == id) {
            // A null text pointer gives an empty string, the same result as a missing id.
            const char *s = language == russian ? e.russian : e.english;
            return s ? std::string(s) : std::string();
        }
    }
    return {};
}

int32_t box_caption_id(std::string_view caption)
{
    // Matching is exact and case-sensitive: "error" gives 0 and is shown unchanged.
    if (caption == "Error")
        return box_caption_error;
    if (caption == "Warning")
        return box_caption_warning;
    if (caption == "Information")
        return box_caption_information;
    return 0;
}

void localization::set_language(uint8_t index)
{
    // Any nonzero index, such as 5, is stored as English.
    language_ = index == russian ? russian : english;
    updaters_.update_all();
}

localization &lorvex_localization()
{
    // The function-local static is built on the first call, and C++ makes that construction
    // thread-safe.
    static localization instance(lorvex_pool());
    return instance;
}

localization &install_localization()
{
    static localization instance(install_pool());
    return instance;
}

}  // namespace t5::lang
