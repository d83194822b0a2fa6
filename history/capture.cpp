// Reading a data set into a download.
#include "capture.h"

#include <cmath>
#include <vector>

namespace t5::history {

// Turns a fraction of a day into hour and minute: 0.5 gives 720 minutes, which is 12:00.
// Out-of-range input returns the default clock untouched.
meter_clock clock_of(double day_fraction, uint16_t month, uint16_t day)
{
    meter_clock c;
    if (day_fraction < 0 || day_fraction >= 1 || month < 1 || month > 12 || day < 1 || day > 31)
        return c;
    const int minutes = static_cast<int>(std::lround(day_fraction * 1440.0));
    // Rounding can reach a full day. 0.9999 gives 1439.856, which rounds to 1440, and that clock
    // is marked invalid though its fields are still filled (hour 24, minute 0).
    c.valid = minutes < 1440;
    c.month = month;
    c.day = day;
    c.hour = minutes / 60;
    c.minute = minutes % 60;
    return c;
}

download capture(const capture_calls &calls, uint8_t handle, const std::string &source, int64_t taken_at)
{
    download d;
    d.source = source;
    d.taken_at = taken_at;
    if (!calls.data_type || !calls.data_image)
        throw error("the memory image cannot be read here");
    const uint8_t type = calls.data_type(handle);
    // The first call, with no buffer, only asks for the image size; the second call fills a buffer
    // of that size.
    const int32_t size = calls.data_image(handle, nullptr, 0);
    if (size <= 0 || (type != T5_TYPE_STATD2 && type != T5_TYPE_SERV && type != T5_TYPE_STAT))
        throw error("the data set holds no archive memory");
    d.image.resize(static_cast<size_t>(size));
    calls.data_image(handle, d.image.data(), size);

    using descr_fn = bool (*)(uint8_t, t5_arcdescr *, uint8_t, bool *);
    using used_fn = bool (*)(uint8_t, int32_t *, uint8_t);
    using rec_fn = bool (*)(uint8_t, int32_t, uint8_t *, int32_t, uint8_t, bool *);
    // The two archive families have matching functions. They are chosen once here so the archive
    // loop below serves both.
    descr_fn getdescr = nullptr;
    used_fn getused = nullptr;
    rec_fn getrec = nullptr;
    if (type == T5_TYPE_STATD2) {
        d.family = "statd2";
        t5_params_rec p {};
        bool ok = false;
        if (calls.statd2_getparams && calls.statd2_getparams(handle, &p, &ok) && ok) {
            d.clock = clock_of(p.clock_time, p.clock_month, p.clock_day);
            d.medium = p.steam ? 1 : 0;
        }
        int32_t serial = -1;
        bool sok = false;
        if (calls.statd2_getarc_serial && calls.statd2_getarc_serial(handle, &serial, &sok) && sok)
            d.serial = serial;
        getdescr = calls.statd2_getarcdescr;
        getused = calls.statd2_getusedrecs;
        getrec = calls.statd2_getarcrec;
    } else if (type == T5_TYPE_SERV) {
        d.family = "serv";
        t5_serv_params_rec p {};
        bool ok = false;
        if (calls.serv_getparams && calls.serv_getparams(handle, &p, &ok) && ok)
            d.clock = clock_of(p.clock_time, p.clock_month, p.clock_day);
        getdescr = calls.serv_getarcdescr;
        getused = calls.serv_getusedrecs;
        getrec = calls.serv_getarcrec;
    } else {
        d.family = "stat";
        // A stat data set keeps only its image: no clock, serial or archives are read.
        return d;
    }
    if (!getdescr || !getused || !getrec)
        throw error("the records of a " + d.family + " meter cannot be read here");
    // Archives are numbered 1 to 3. One whose descriptor cannot be read at all is left out of the
    // download. One whose descriptor fails its check (ok false) keeps the descriptor but no
    // records.
    for (uint8_t n = 1; n <= 3; ++n) {
        t5_arcdescr x {};
        bool ok = false;
        if (!getdescr(handle, &x, n, &ok))
            continue;
        archive_in a;
        a.number = n;
        a.config.period = x.period;
        a.config.reccount = x.reccount;
        a.config.reclen = x.reclen;
        a.config.writeindex = x.writeindex;
        a.config.datsel[0] = x.datsel1;
        a.config.datsel[1] = x.datsel2;
        a.config.datsel[2] = x.datsel3;
        a.config.datsel[3] = x.datsel4;
        a.config.startaddr = x.startaddr;
        int32_t used = 0;
        if (ok && x.reclen > 0 && getused(handle, &used, n)) {
            std::vector<uint8_t> buf(x.reclen);
            // used comes from the meter. Records are read in order from 0, and the first failed
            // read or check ends the archive, so the records kept are a prefix of the used ones.
            for (int32_t j = 0; j < used; ++j) {
                bool rok = false;
                if (!getrec(handle, j, buf.data(), x.reclen, n, &rok) || !rok)
                    break;
                // buf is reused for each record, and push_back stores a copy of it.
                a.records.push_back(buf);
            }
        }
        d.archives.push_back(std::move(a));
    }
    return d;
}

}  // namespace t5::history
