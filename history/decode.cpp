// Decoded values of records.
#include "decode.h"

namespace t5::history {

using namespace t5::archive;

record_layout layout_of(const std::string &family, const archive_config &config)
{
    record_layout l;
    if (family != "statd2" || config.reclen == 0)
        return l;
    l.decodable = true;
    // The medium decides only which columns the views show, not where a
    // field lies, so every present field is decoded.
    const field_layout fl = locate_fields(config.datsel[0], config.datsel[1], 1);
    for (size_t f = 0; f < field_count; ++f)
        l.fields[f].position = fl.position[f];
    return l;
}

decoded_values decode_values(const record_layout &l, const std::vector<uint8_t> &raw)
{
    decoded_values v;
    if (!l.decodable)
        return v;
    // The views decode from a 32-byte buffer; a short record reads zeros.
    uint8_t rec[32] = {};
    for (size_t i = 0; i < raw.size() && i < sizeof rec; ++i)
        rec[i] = raw[i];
    const int32_t notes_pos = l.fields[f_notes].position;
    const auto number = [&](field_index f) -> std::optional<double> {
        const tarcdatinf &fi = l.fields[f];
        if (!fi.present() || fi.position >= static_cast<int32_t>(raw.size()))
            return std::nullopt;
        return field_value(rec, fi, notes_pos);
    };
    const auto byte = [&](field_index f) -> std::optional<int> {
        const tarcdatinf &fi = l.fields[f];
        if (!fi.present() || fi.position >= static_cast<int32_t>(raw.size()))
            return std::nullopt;
        return rec[fi.position];
    };
    v.volume_flow = number(f_volume_flow);
    v.steam_flow = number(f_steam_flow);
    v.total_volume = number(f_total_volume);
    v.steam_temperature = number(f_steam_temperature);
    v.notes = byte(f_notes);
    v.measurement = byte(f_measurement);
    v.abnormal = byte(f_abnormal);
    return v;
}

}  // namespace t5::history
