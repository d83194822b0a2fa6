// The fields and texts of records.
#include "decode.h"

#include "lang/strings.h"

namespace t5::history {

using namespace t5::archive;

record_layout layout_of(const std::string &family, const archive_config &config)
{
    record_layout l;
    // serv rings hold their records as stat_d2 rings do, by the same
    // data-selection bytes; stat memories are kept as images only.
    if ((family != "statd2" && family != "serv") || config.reclen == 0)
        return l;
    l.decodable = true;
    // The medium decides only which columns the views show, not where a
    // field lies, so every present field is decoded.
    const field_layout fl = locate_fields(config.datsel[0], config.datsel[1], 1);
    for (size_t f = 0; f < field_count; ++f)
        l.fields[f].position = fl.position[f];
    return l;
}

std::vector<field_index> shown_columns(const record_layout &l, uint8_t medium)
{
    std::vector<field_index> out;
    if (!l.decodable)
        return out;
    for (field_index f : table_order)
        if (l.fields[f].present() && (!is_steam_field(f) || medium == 1))
            out.push_back(f);
    return out;
}

std::vector<std::string> column_headers(const record_layout &l, uint8_t medium, uint8_t language)
{
    std::vector<std::string> out;
    for (field_index f : shown_columns(l, medium))
        out.push_back(t5::lang::pool_text(t5::lang::lorvex_pool(), l.fields[f].caption_id, language));
    return out;
}

std::vector<std::string> record_cells(const record_layout &l, uint8_t medium, const std::vector<uint8_t> &raw,
                                      bool first, uint8_t language)
{
    std::vector<std::string> out;
    uint8_t rec[256] = {};
    for (size_t i = 0; i < raw.size() && i < sizeof rec; ++i)
        rec[i] = raw[i];
    const int32_t notes_pos = l.fields[f_notes].position;
    const auto pool = [language](int32_t id) { return t5::lang::pool_text(t5::lang::lorvex_pool(), id, language); };
    for (field_index f : shown_columns(l, medium)) {
        const tarcdatinf &fd = l.fields[f];
        std::string text;
        switch (fd.kind) {
        case kind_date:
            if (!append_date_cell(text, rec + fd.position))
                text = pool(141);
            break;
        case kind_time:
            if (!append_time_cell(text, rec + fd.position))
                text = pool(142);
            break;
        case kind_notes: text = notes_text(decode_notes(rec[fd.position], first), language); break;
        default: append_number_text(text, rec, fd, notes_pos); break;
        }
        out.push_back(std::move(text));
    }
    return out;
}

}  // namespace t5::history
