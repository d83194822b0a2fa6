// The fields of a history's records and the texts the views show of them,
// worked out from the raw bytes and the archive's descriptor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "basearc.h"
#include "history.h"

namespace t5::history {

// Where the fields of an archive's records lie; decodable is false for the
// families whose records the views do not decode (they keep raw bytes).
struct record_layout {
    bool decodable = false;
    t5::archive::field_list fields = t5::archive::initial_fields();
    int date_pos() const { return fields[t5::archive::f_date].position; }
    int time_pos() const { return fields[t5::archive::f_time].position; }
    // The records carry their own date and time.
    bool self_timed() const { return date_pos() >= 0 && time_pos() >= 0; }
};
record_layout layout_of(const std::string &family, const archive_config &config);


// The columns the table view shows for an archive of this layout and
// medium, in its order, and their header texts in the language.
std::vector<t5::archive::field_index> shown_columns(const record_layout &layout, uint8_t medium);
std::vector<std::string> column_headers(const record_layout &layout, uint8_t medium, uint8_t language);

// The texts of a record's cells, as the table view writes them. first: the
// record opens its segment (the notes of a first record read as the views
// read an archive's first).
std::vector<std::string> record_cells(const record_layout &layout, uint8_t medium, const std::vector<uint8_t> &raw,
                                      bool first, uint8_t language);

}  // namespace t5::history
