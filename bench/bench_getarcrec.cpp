// Fetching every record of a full stat_d2 archive (7,872 records of 4 bytes,
// the most a 32 KB meter holds) through t5statd2_getarcrec, twice:
//  1. as a program does it, the valid-record count kept by the data set;
//  2. with the kept count dropped before every call, so each call counts
//     the whole ring again.
// Both passes must return the same bytes. Prints the times and their ratio.
// Usage: bench_getarcrec [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "com/engine.h"
#include "download/datasets.h"
#include "tovracom.h"

namespace {

constexpr int32_t records = 7872;
constexpr uint32_t reclen = 4;
constexpr uint32_t ring_start = 256;

const t5::tcom_pribor_envir &E = t5::statd2_engine();

std::vector<uint8_t> full_archive_image()
{
    std::vector<uint8_t> img(static_cast<std::size_t>(E.image_size()), 0xFF);
    auto at = [&](uint32_t a) -> uint8_t & { return img[E.image_offset(a)]; };
    auto group = [&](uint32_t a, std::vector<uint8_t> bytes) {
        unsigned s = 0;
        for (uint8_t b : bytes) {
            at(a++) = b;
            s += b;
        }
        at(a) = static_cast<uint8_t>(0xFF - (s & 0xFF));
    };
    const uint32_t w = 1234;  // the ring is full; the oldest record is slot w
    group(128, {0, 0, 0, 0x10, 0x0E, 0x00, uint8_t(reclen), uint8_t(records), uint8_t(records >> 8), uint8_t(w),
                uint8_t(w >> 8), 0x01, 0x00, uint8_t(ring_start), uint8_t(ring_start >> 8)});
    for (int32_t i = 0; i < records; ++i) {
        const uint32_t a = ring_start + static_cast<uint32_t>(i) * reclen;
        group(a, {uint8_t(i), uint8_t(i >> 8), uint8_t(i * 7)});
    }
    const std::size_t len = static_cast<std::size_t>(E.block_length);
    for (std::size_t off = 0; off < img.size(); off += len) {
        img[off] = E.block_marker;
        img[off + len - 1] = static_cast<uint8_t>(0xFF - t5::byte_sum(&img[off], len - 1));
    }
    return img;
}

struct pass_result {
    double seconds;
    uint64_t digest;
    int32_t good;
};

pass_result fetch_all(uint8_t handle, bool recount_every_call)
{
    t5::data_set *set = t5::data_set_at(handle);
    set->used_recs = {-1, -1, -1};
    pass_result r {0, 1469598103934665603ull, 0};
    const auto t0 = std::chrono::steady_clock::now();
    int32_t used = 0;
    t5statd2_getusedrecs(handle, &used, 1);
    for (int32_t j = 0; j < used; ++j) {
        if (recount_every_call)
            set->used_recs = {-1, -1, -1};
        uint8_t buf[32];
        bool ok = false;
        t5statd2_getarcrec(handle, j, buf, 32, 1, &ok);
        r.good += ok ? 1 : 0;
        for (uint32_t i = 0; i < reclen; ++i)
            r.digest = (r.digest ^ buf[i]) * 1099511628211ull;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r;
}

}  // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int h = t5::take_free_set(t5::kind_archive, E);
    if (h < 0)
        return 1;
    const uint8_t handle = static_cast<uint8_t>(h);
    t5::data_set_at(handle)->replace_image(full_archive_image());

    int32_t used = 0;
    t5statd2_getusedrecs(handle, &used, 1);
    std::printf("stat_d2 archive: %d records of %u bytes, %d valid\n", records, reclen, used);

    double kept = 1e9, fresh = 1e9;
    pass_result a {}, b {};
    for (int i = 0; i < runs; ++i) {
        a = fetch_all(handle, false);
        b = fetch_all(handle, true);
        kept = std::min(kept, a.seconds);
        fresh = std::min(fresh, b.seconds);
    }
    const bool same = a.digest == b.digest && a.good == b.good && a.good == used;
    std::printf("all records, count kept:            %10.6f s  (%.1f ns per record)\n", kept, kept * 1e9 / used);
    std::printf("all records, counted on every call: %10.6f s  (%.1f us per record)\n", fresh, fresh * 1e6 / used);
    std::printf("ratio: %.0fx   results identical: %s   (best of %d runs)\n", fresh / kept, same ? "yes" : "NO", runs);
    t5_free_data(handle);
    return same ? 0 : 1;
}
