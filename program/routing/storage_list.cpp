/*
 * Builds the texts of the storage list. read_storage calls gethead, then getdirentry for each
 * index up to listed_max, calling step before each entry. Each entry is turned into a line by
 * file_line, and its archive kind is stored in the kind_table. header_line and file_line join the
 * language texts with numbers, and cut_chars keeps a file line to 255 characters.
 */
#include "storage_list.h"

#include <cmath>

namespace t5::routing {
namespace {

// Pads values below 10: 7 gives "07".
std::string two_digits(unsigned v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// The longest beginning of text of at most max characters (UTF-8).
std::string cut_chars(std::string text, std::size_t max)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only lead bytes are counted, so the cut always falls before a lead byte and never splits
        // a character. Example with max 2 on "aéb": a and é count, é's second byte is skipped, and
        // the text is cut before b.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;  // continuation byte
        if (chars == max) {
            text.resize(i);
            break;
        }
        ++chars;
    }
    return text;
}

}  // namespace

std::string header_line(const storage_texts &t, unsigned files, int32_t free_bytes)
{
    return t.files + std::to_string(files) + "; " + t.free + std::to_string(free_bytes) + t.bytes;
}

std::string file_line(const storage_texts &t, const tsyom_direntry &e)
{
    unsigned hours = 0, minutes = 0;
    if (e.time_of_day >= 0.0 && e.time_of_day < 1.0) {
        // time_of_day is a fraction of a day. Example: 0.3785 * 1440 = 545.04, which rounds to 545
        // and shows 9:05. The % 1440 turns a value that rounds up to 1440 into 0:00.
        const auto total = static_cast<unsigned>(std::lround(e.time_of_day * 1440.0)) % 1440u;
        hours = total / 60;
        minutes = total % 60;
    }
    const std::string type(e.type_name.text, e.type_name.len);
    return cut_chars(t.device + std::to_string(e.device_number) + "; " + t.date + std::to_string(e.day) + "." +
                         two_digits(e.month) + ", " + std::to_string(hours) + ":" + two_digits(minutes) + "; " +
                         t.type + type,
                     255);
}

void kind_table::set(std::size_t index, uint8_t kind)
{
    // An index outside the table is ignored.
    if (index < kinds_.size())
        kinds_[index] = kind;
}

bool kind_table::downloadable(int index) const
{
    // -1, any negative index and any index of 128 or more give false.
    return index >= 0 && static_cast<std::size_t>(index) < kinds_.size() &&
           kinds_[static_cast<std::size_t>(index)] == downloadable_kind;
}

storage_reading read_storage(const storage_calls &calls, const storage_texts &texts,
                             const std::function<void(std::size_t index, std::size_t count)> &step)
{
    storage_reading r;
    uint8_t files = 0;
    bool ok = false;
    calls.gethead(&files, &r.free_bytes, &ok);
    if (!ok) {
        // Reset because the failed call may have written a value.
        r.free_bytes = 0;
        r.failed = true;
        return r;
    }
    r.head_ok = true;
    r.files = files;
    r.header = header_line(texts, r.files, r.free_bytes);
    // Capped at 128, so the uint8_t index passed to getdirentry below always fits.
    const std::size_t count = r.to_list();
    for (std::size_t i = 0; i < count; ++i) {
        if (step)
            step(i, count);
        tsyom_direntry entry {};
        ok = false;
        calls.getdirentry(static_cast<uint8_t>(i), &entry, &ok);
        // The lines and kinds read before the failing entry are kept in the result.
        if (!ok) {
            r.failed = true;
            return r;
        }
        r.kinds.set(i, entry.arc_kind);
        r.lines.push_back(file_line(texts, entry));
    }
    return r;
}

}  // namespace t5::routing
