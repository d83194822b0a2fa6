// Arbitrary memory images and current-values answers for the readers of all
// three families, called with arbitrary indexes, archive numbers and buffer
// sizes. Besides the sanitizers, it checks what must hold for any image:
// a record fetched with the kept count equals one fetched after a recount,
// the records inside the count are valid when the write index lies in the
// ring, and a buffer of size zero or below is never written. The records
// beyond the damage likewise: kept and fresh counts give the same records,
// every one inside their count is valid (wherever the write index lies), the
// count never reaches back into the counted run, and indexes outside it
// read nothing.
//
// Input: 14 control bytes, then the payload.
//   0      flags: bit 0 payload is device memory written into a full image
//          (else the payload is the image itself, of any length);
//          bit 1 fix every block's marker and check byte
//   1      fill byte of a full image
//   2..5   record index 1 (signed 32-bit)   6..7  record index 2 (signed 16-bit)
//   8..9   buffer size 1 (signed 16-bit)    10    buffer size 2 (signed 8-bit)
//   11     archive number                   12..13 stat write position
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "com/engine.h"
#include "download/datasets.h"
#include "servc/servc_reader.h"
#include "stat/stat_reader.h"
#include "stat_d2/statd2_reader.h"
#include "tovracom.h"

namespace {

#define CHECK(cond)             \
    do {                        \
        if (!(cond))            \
            __builtin_trap();   \
    } while (0)

struct control {
    uint8_t flags, fill;
    int32_t index1, index2;
    int32_t size1, size2;
    uint8_t arc;
    uint16_t position;
};

constexpr std::size_t control_size = 14;

uint8_t handle_for(uint8_t kind, const t5::tcom_pribor_envir &engine)
{
    const int h = t5::take_free_set(kind, engine);
    CHECK(h >= 0);
    return static_cast<uint8_t>(h);
}

std::vector<uint8_t> make_image(const t5::tcom_pribor_envir &e, const control &c, const uint8_t *p, std::size_t n)
{
    std::vector<uint8_t> img;
    if (c.flags & 1) {
        img.assign(static_cast<std::size_t>(e.image_size()), c.fill);
        const std::size_t mem = static_cast<std::size_t>(e.block_count) * e.data_bytes;
        for (std::size_t a = 0; a < n && a < mem; ++a)
            img[e.image_offset(static_cast<uint32_t>(a))] = p[a];
        img[1] = static_cast<uint8_t>(c.position);
        img[2] = static_cast<uint8_t>(c.position >> 8);
    } else {
        img.assign(p, p + std::min<std::size_t>(n, 2 * static_cast<std::size_t>(e.image_size())));
    }
    if (c.flags & 2) {
        const std::size_t len = static_cast<std::size_t>(e.block_length);
        for (std::size_t off = 0; off + len <= img.size(); off += len) {
            img[off] = e.block_marker;
            img[off + len - 1] = static_cast<uint8_t>(0xFF - t5::byte_sum(&img[off], len - 1));
        }
    }
    return img;
}

using getarcrec_fn = bool (*)(uint8_t, int32_t, uint8_t *, int32_t, uint8_t, bool *);

// One fetch into a buffer of exactly size bytes (or a guarded scrap buffer
// for sizes of zero and below, which must stay untouched).
std::vector<uint8_t> fetch(getarcrec_fn f, uint8_t h, int32_t index, int32_t size, uint8_t arc, bool &ok)
{
    std::vector<uint8_t> buf(size > 0 ? static_cast<std::size_t>(size) : 8, 0xA5);
    ok = false;
    f(h, index, buf.data(), size, arc, &ok);
    if (size <= 0)
        for (uint8_t b : buf)
            CHECK(b == 0xA5);
    return buf;
}

using getusedrecs_fn = bool (*)(uint8_t, int32_t *, uint8_t);

void beyond_part(getarcrec_fn getbeyondrec, getusedrecs_fn getbeyondrecs, int32_t used, int32_t ring_count,
                 t5::data_set &set, uint8_t h, const control &c, uint8_t arc)
{
    int32_t beyond = -1;
    CHECK(getbeyondrecs(h, &beyond, arc));
    CHECK(beyond >= 0 && (beyond == 0 || static_cast<int64_t>(used) + 1 + beyond <= ring_count));
    const int32_t probes[] = {-1, 0, beyond - 1, beyond / 2, beyond, c.index1, c.index2};
    for (int32_t j : probes) {
        bool ok_kept = false, ok_fresh = false;
        const auto kept = fetch(getbeyondrec, h, j, 256, arc, ok_kept);
        set.used_recs = {-1, -1, -1};
        set.beyond_recs = {-1, -1, -1};
        const auto fresh = fetch(getbeyondrec, h, j, 256, arc, ok_fresh);
        CHECK(ok_kept == ok_fresh && kept == fresh);
        CHECK(ok_kept == (j >= 0 && j < beyond));
        if (!ok_kept)
            for (uint8_t b : kept)
                CHECK(b == 0xA5);
    }
}

template <typename RingOf>
void ring_family(getarcrec_fn getarcrec, getusedrecs_fn getusedrecs, getarcrec_fn getbeyondrec,
                 getusedrecs_fn getbeyondrecs, RingOf ring_of, const t5::tcom_pribor_envir &e, uint8_t h,
                 const control &c)
{
    t5::data_set &set = *t5::data_set_at(h);
    bool ok = false;
    fetch(getarcrec, h, c.index1, c.size1, c.arc, ok);
    fetch(getarcrec, h, c.index2, c.size2, c.arc, ok);
    int32_t n = 0;
    getusedrecs(h, &n, c.arc);
    for (uint8_t arc = 1; arc <= 3; ++arc) {
        int32_t used = -1;
        CHECK(getusedrecs(h, &used, arc));
        CHECK(used >= 0 && used <= 65535);
        const t5::memory_view mem(e, set.image);
        const auto ring = ring_of(mem, arc);
        const bool w_in_ring = ring && ring->write_index >= 0 && ring->write_index < ring->count;
        const int32_t probes[] = {0, used - 1, used / 2, used, c.index1, c.index2};
        for (int32_t j : probes) {
            bool ok_kept = false, ok_fresh = false;
            const auto kept = fetch(getarcrec, h, j, 256, arc, ok_kept);
            set.used_recs = {-1, -1, -1};
            const auto fresh = fetch(getarcrec, h, j, 256, arc, ok_fresh);
            CHECK(ok_kept == ok_fresh && kept == fresh);
            if (w_in_ring && j >= 0 && j < used)
                CHECK(ok_kept);
        }
        beyond_part(getbeyondrec, getbeyondrecs, used, ring ? ring->count : 0, set, h, c, arc);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size < control_size)
        return 0;
    static const uint8_t statd2_h = handle_for(t5::kind_archive, t5::statd2_engine());
    static const uint8_t serv_h = handle_for(t5::kind_archive, t5::serv_engine());
    static const uint8_t stat_h = handle_for(t5::kind_archive, t5::stat_engine());
    static const uint8_t curvals_h = handle_for(t5::kind_curvals, t5::statd2_engine());

    control c {};
    c.flags = data[0];
    c.fill = data[1];
    c.index1 = static_cast<int32_t>(data[2] | data[3] << 8 | data[4] << 16 | static_cast<uint32_t>(data[5]) << 24);
    c.index2 = static_cast<int16_t>(data[6] | data[7] << 8);
    c.size1 = std::min<int32_t>(static_cast<int16_t>(data[8] | data[9] << 8), 600);
    c.size2 = static_cast<int8_t>(data[10]);
    c.arc = data[11];
    c.position = static_cast<uint16_t>(data[12] | data[13] << 8);
    const uint8_t *p = data + control_size;
    const std::size_t n = size - control_size;

    // stat_d2
    t5::data_set_at(statd2_h)->replace_image(make_image(t5::statd2_engine(), c, p, n));
    {
        t5_params_rec params {};
        t5_arcdescr descr {};
        bool ok = false;
        int32_t serial = 0;
        t5statd2_getparams(statd2_h, &params, &ok);
        t5statd2_getarcdescr(statd2_h, &descr, c.arc, &ok);
        t5statd2_getarc_serial(statd2_h, &serial, &ok);
        CHECK(ok ? serial >= 0 && serial < (1 << 24) : serial == -1);
        ring_family(t5statd2_getarcrec, t5statd2_getusedrecs, t5statd2_getbeyondrec, t5statd2_getbeyondrecs,
                    t5::statd2::ring_of, t5::statd2_engine(), statd2_h, c);
    }

    // serv
    t5::data_set_at(serv_h)->replace_image(make_image(t5::serv_engine(), c, p, n));
    {
        t5_serv_params_rec params {};
        t5_arcdescr descr {};
        bool ok = false;
        t5serv_getparams(serv_h, &params, &ok);
        t5serv_getarcdescr(serv_h, &descr, c.arc, &ok);
        ring_family(t5serv_getarcrec, t5serv_getusedrecs, t5serv_getbeyondrec, t5serv_getbeyondrecs,
                    t5::serv::ring_of, t5::serv_engine(), serv_h, c);
    }

    // stat
    t5::data_set &stat_set = *t5::data_set_at(stat_h);
    stat_set.replace_image(make_image(t5::stat_engine(), c, p, n));
    {
        int32_t used = -1;
        CHECK(t5stat_getusedrecs(stat_h, &used));
        CHECK(used >= 0 && used <= t5::stat::ring_records);
        bool steam = false;
        CHECK(t5stat_getsreda(stat_h, &steam));
        const int32_t probes[] = {0, used - 1, used / 2, used, c.index1, c.index2};
        for (int32_t j : probes) {
            tstat_rec kept {}, fresh {};
            CHECK(t5stat_getarcrec(stat_h, j, &kept));
            stat_set.used_recs = {-1, -1, -1};
            CHECK(t5stat_getarcrec(stat_h, j, &fresh));
            CHECK(kept.valid == fresh.valid && kept.counter1 == fresh.counter1 && kept.byte13 == fresh.byte13);
            if (j >= 0 && j < used)
                CHECK(kept.valid);
        }
        int32_t beyond = -1;
        CHECK(t5stat_getbeyondrecs(stat_h, &beyond));
        CHECK(beyond >= 0 && (beyond == 0 || used + 1 + beyond <= t5::stat::ring_records));
        const int32_t beyond_probes[] = {-1, 0, beyond - 1, beyond, c.index1, c.index2};
        for (int32_t j : beyond_probes) {
            tstat_rec kept {}, fresh {};
            CHECK(t5stat_getbeyondrec(stat_h, j, &kept));
            stat_set.used_recs = {-1, -1, -1};
            stat_set.beyond_recs = {-1, -1, -1};
            CHECK(t5stat_getbeyondrec(stat_h, j, &fresh));
            CHECK(kept.valid == fresh.valid && kept.counter1 == fresh.counter1 && kept.byte13 == fresh.byte13);
            CHECK(kept.valid == (j >= 0 && j < beyond));
        }
    }

    // current-values answer: the 100-byte buffer of a download, or any length
    {
        std::vector<uint8_t> answer;
        if (c.flags & 1) {
            answer.assign(100, 0);
            std::memcpy(answer.data(), p, std::min<std::size_t>(n, 100));
        } else {
            answer.assign(p, p + std::min<std::size_t>(n, 200));
        }
        t5::data_set_at(curvals_h)->replace_image(answer);
        t5_curvals_rec values {};
        bool ok = false;
        int32_t serial = 0;
        CHECK(t5statd2_getcurvals(curvals_h, &values, &ok));
        CHECK(t5statd2_getserial(curvals_h, &serial, &ok));
        CHECK(ok || serial == -1);
        CHECK(t5stat_getcurvals(curvals_h, &values, &ok));
        // archive readers refuse the answer, and the answer readers the images
        CHECK(!t5statd2_getparams(curvals_h, nullptr, &ok));
        CHECK(!t5stat_getusedrecs(curvals_h, nullptr));
        CHECK(!t5statd2_getcurvals(statd2_h, nullptr, &ok));
    }
    return 0;
}
