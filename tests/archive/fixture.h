// Records built in code and a data set behind fake library calls, so the
// archive model can be driven without tovracom.
#pragma once

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "arcshow.h"
#include "basearc.h"

namespace fixture {

using record = std::array<uint8_t, 32>;

// Packs two decimal digits into one byte, for 0..99 only: 31 becomes 0x31.
inline uint8_t bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

// Fills the fields of a record at the positions the data-selection bytes
// give; fields the selection lacks are ignored.
class record_builder {
public:
    // The layout is built for medium 1. Positions do not depend on the medium, so the same records
    // fit water archives too.
    record_builder(uint8_t a, uint8_t b) : layout_(t5::archive::locate_fields(a, b, 1)) {}

    record_builder &flow(float v) { return put_float(t5::archive::f_volume_flow, v); }
    record_builder &steam(float v) { return put_float(t5::archive::f_steam_flow, v); }
    record_builder &volume(int32_t mantissa) { return put32(t5::archive::f_total_volume, static_cast<uint32_t>(mantissa)); }
    record_builder &notes(uint8_t b) { return put8(t5::archive::f_notes, b); }
    record_builder &date(int day, int month) { return put_pair(t5::archive::f_date, bcd(day), bcd(month)); }
    record_builder &date_bytes(uint8_t b0, uint8_t b1) { return put_pair(t5::archive::f_date, b0, b1); }
    // The time pair stores the minutes byte first and the hours byte second.
    record_builder &time(int hours, int minutes) { return put_pair(t5::archive::f_time, bcd(minutes), bcd(hours)); }
    record_builder &time_bytes(uint8_t b0, uint8_t b1) { return put_pair(t5::archive::f_time, b0, b1); }
    // Tenths of a degree are written low byte first: 1505 is written as 0xE1, 0x05.
    record_builder &temperature(uint16_t tenths)
    {
        return put_pair(t5::archive::f_steam_temperature, static_cast<uint8_t>(tenths), static_cast<uint8_t>(tenths >> 8));
    }
    record_builder &measurement(uint8_t v) { return put8(t5::archive::f_measurement, v); }
    record_builder &abnormal(uint8_t v) { return put8(t5::archive::f_abnormal, v); }
    record build() const { return rec_; }

private:
    // A position of -1 means the field is not selected, and every put then writes nothing.
    int32_t pos(t5::archive::field_index f) const { return layout_.position[f]; }
    record_builder &put8(t5::archive::field_index f, uint8_t v)
    {
        if (pos(f) >= 0)
            rec_[pos(f)] = v;
        return *this;
    }
    record_builder &put_pair(t5::archive::field_index f, uint8_t b0, uint8_t b1)
    {
        if (pos(f) >= 0) {
            rec_[pos(f)] = b0;
            rec_[pos(f) + 1] = b1;
        }
        return *this;
    }
    // Writes low byte first, and through put_float also carries a float's bit pattern.
    record_builder &put32(t5::archive::field_index f, uint32_t v)
    {
        if (pos(f) >= 0)
            for (int i = 0; i < 4; ++i)
                rec_[pos(f) + i] = static_cast<uint8_t>(v >> (8 * i));
        return *this;
    }
    record_builder &put_float(t5::archive::field_index f, float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return put32(f, u);
    }

    t5::archive::field_layout layout_;
    // Zero-initialised, so unset bytes read as 0. The largest layout (21 bytes) fits in the 32
    // bytes.
    record rec_ {};
};

struct fake_archive {
    t5_arcdescr descr {};
    std::vector<record> records;
    // Records at or after this index read with ok false; -1 means every record is good.
    int32_t bad_record = -1;     // checksum fails from here on
    std::optional<int32_t> claimed_count;  // count the library reports, when not the records' size
};

struct fake_data_set {
    std::array<fake_archive, 3> archives;
    t5_params_rec params {};
    bool params_ok = true;
    int32_t serial = 1234;
    bool serial_ok = true;
    bool usedrecs_ok = true;
};

// The data set the fake calls answer from.
inline fake_data_set *&current()
{
    static fake_data_set *set = nullptr;
    return set;
}

inline t5::archive::library_calls fake_calls()
{
    t5::archive::library_calls c;
    c.getparams = [](uint8_t, t5_params_rec *p, bool *ok) {
        *p = current()->params;
        *ok = current()->params_ok;
        return true;
    };
    // n is the 1-based archive number, hence archives[n - 1].
    c.getarcdescr = [](uint8_t, t5_arcdescr *d, uint8_t n, bool *ok) {
        *d = current()->archives[n - 1].descr;
        *ok = true;
        return true;
    };
    c.getusedrecs = [](uint8_t, int32_t *count, uint8_t n) {
        // Returning false stands for a failed call, with count left untouched.
        if (!current()->usedrecs_ok)
            return false;
        const fake_archive &a = current()->archives[n - 1];
        *count = a.claimed_count.value_or(static_cast<int32_t>(a.records.size()));
        return true;
    };
    // ok is false outside the stored records or from bad_record on. The bytes are still copied
    // whenever the index is in range, taking the first size bytes of the record.
    c.getarcrec = [](uint8_t, int32_t index, uint8_t *buffer, int32_t size, uint8_t n, bool *ok) {
        const fake_archive &a = current()->archives[n - 1];
        *ok = index >= 0 && static_cast<size_t>(index) < a.records.size() && (a.bad_record < 0 || index < a.bad_record);
        if (index >= 0 && static_cast<size_t>(index) < a.records.size())
            std::memcpy(buffer, a.records[index].data(), static_cast<size_t>(size));
        return true;
    };
    c.getarc_serial = [](uint8_t, int32_t *serial, bool *ok) {
        *serial = current()->serial;
        *ok = current()->serial_ok;
        return true;
    };
    return c;
}

inline t5_arcdescr descr(uint8_t a, uint8_t b, int32_t period = 60, int32_t slots = 1000, uint8_t reclen = 16)
{
    t5_arcdescr d {};
    d.period = period;
    d.reccount = slots;
    d.reclen = reclen;
    d.datsel1 = a;
    d.datsel2 = b;
    return d;
}

// A model in its own language state, with the messages it sent.
struct harness {
    // Members are built in declaration order, so loc exists before model is built with it.
    t5::lang::localization loc {t5::lang::lorvex_pool()};
    t5::archive::archive_model model {loc};
    fake_data_set set;
    std::vector<std::pair<int32_t, std::string>> messages;

    harness()
    {
        // Every message id and caption is kept for count_messages and the caption checks.
        model.set_message_sink([this](int32_t id, std::string_view caption) { messages.emplace_back(id, std::string(caption)); });
    }
    // Loads the fake data set (which rebuilds the last archive with data).
    void load()
    {
        // Points the fake calls at this harness's set before the model loads through them.
        current() = &set;
        model.load_data_set(fake_calls(), 7);
    }
    // One archive (number 1) with the given records.
    void one_archive(uint8_t a, uint8_t b, std::vector<record> records, bool steam = false, int32_t period = 60,
                     int32_t slots = 1000)
    {
        // Only archive 1 is set; the other two keep whatever descriptors the set already holds.
        set.archives[0].descr = descr(a, b, period, slots);
        set.archives[0].records = std::move(records);
        // The params' steam flag selects the medium, and with it whether the steam columns are
        // shown.
        set.params.steam = steam;
        load();
    }
    const std::string &cell(int32_t row, int32_t column) const { return model.table().cell(row, column); }
    std::vector<std::string> header() const
    {
        std::vector<std::string> h;
        // Row 0 of the table holds the column captions.
        for (int32_t c = 0; c < model.table().columns(); ++c)
            h.push_back(model.table().cell(0, c));
        return h;
    }
    std::vector<std::string> column(t5::archive::field_index f) const
    {
        std::vector<std::string> v;
        // Data rows start at 1. model.field(f).column maps the field to its table column.
        for (int32_t r = 1; r < model.table().rows(); ++r)
            v.push_back(model.table().cell(r, model.field(f).column));
        return v;
    }
    int count_messages(int32_t id) const
    {
        int n = 0;
        for (const auto &m : messages)
            n += m.first == id;
        return n;
    }
};

}  // namespace fixture
