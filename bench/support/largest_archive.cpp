#include "support/largest_archive.h"

#include "simulator/archive_file.h"
#include "simulator/meter_image.h"

namespace bench {

namespace {

uint8_t bcd(int v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); }

}  // namespace

// A stat_d2 memory whose archive 1 fills the whole archive area with 7,872
// records of 4 bytes (notes, day, month, check) at one hour, the ring
// exactly full; archives 2 and 3 hold no data. The parameter block comes
// from a generated meter.
bool write_single_archive_file(const std::string &path, std::string &error)
{
    tsim::meter_image img = tsim::generate_image(tsim::statd2_family, {1, 0});
    const int count = tsim::archive_area_units * 64 / 4;  // 7,872
    const uint32_t start = tsim::archive_area_start;
    for (int i = 0; i < 3; ++i) {
        const uint32_t d = 128 + 16 * static_cast<uint32_t>(i);
        img.fill(d, d + 16, 0);
        if (i == 0) {
            img.put_le(d, 3600, 3);
            img.put_le(d + 3, 3600, 3);
            img.put(d + 6, 4);
            img.put_le(d + 7, static_cast<uint32_t>(count), 2);
            img.put_le(d + 9, 0, 2);  // the next record overwrites the oldest
            img.put(d + 11, tsim::datsel::date);
            img.put(d + 12, 0);
            img.put_le(d + 13, start, 2);
        } else {
            img.put_le(d + 13, start + static_cast<uint32_t>(count) * 4, 2);
        }
        img.put_check(d, 15);
    }
    for (int k = 0; k < count; ++k) {
        const int day_of_year = k / 24;
        const int month = day_of_year / 28 % 12 + 1, day = day_of_year % 28 + 1;
        uint8_t rec[4] = {static_cast<uint8_t>(k % 500 == 0 ? tsim::notes::power_on : 0), bcd(day), bcd(month), 0};
        rec[3] = tsim::check_for(tsim::sum8(rec, 3));
        for (uint32_t b = 0; b < 4; ++b)
            img.put(start + static_cast<uint32_t>(k) * 4 + b, rec[b]);
    }
    img.seal();
    return tsim::write_archive_file(path, img, error);
}

}  // namespace bench
