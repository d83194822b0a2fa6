// A download, as the history keeps it, taken from a data set of tovracom:
// the memory image, the meter's clock and serial number, the descriptors
// and every valid record of every archive. The library's functions are
// passed in, so that programs bound by ordinal and programs linked with
// the library both use it.
#pragma once

#include <cstdint>
#include <string>

#include "history.h"
#include "tovracom.h"

namespace t5::history {

struct capture_calls {
    int32_t (*data_image)(uint8_t handle, uint8_t *buf, int32_t size) = nullptr;
    uint8_t (*data_type)(uint8_t handle) = nullptr;
    bool (*statd2_getparams)(uint8_t, t5_params_rec *, bool *) = nullptr;
    bool (*statd2_getarcdescr)(uint8_t, t5_arcdescr *, uint8_t, bool *) = nullptr;
    bool (*statd2_getusedrecs)(uint8_t, int32_t *, uint8_t) = nullptr;
    bool (*statd2_getarcrec)(uint8_t, int32_t, uint8_t *, int32_t, uint8_t, bool *) = nullptr;
    bool (*statd2_getarc_serial)(uint8_t, int32_t *, bool *) = nullptr;
    bool (*serv_getparams)(uint8_t, t5_serv_params_rec *, bool *) = nullptr;
    bool (*serv_getarcdescr)(uint8_t, t5_arcdescr *, uint8_t, bool *) = nullptr;
    bool (*serv_getusedrecs)(uint8_t, int32_t *, uint8_t) = nullptr;
    bool (*serv_getarcrec)(uint8_t, int32_t, uint8_t *, int32_t, uint8_t, bool *) = nullptr;
};

// The functions of a program linked with tovracom.
inline capture_calls linked_capture_calls()
{
    capture_calls c;
    c.data_image = &t5_data_image;
    c.data_type = &t5_data_type;
    c.statd2_getparams = &t5statd2_getparams;
    c.statd2_getarcdescr = &t5statd2_getarcdescr;
    c.statd2_getusedrecs = &t5statd2_getusedrecs;
    c.statd2_getarcrec = &t5statd2_getarcrec;
    c.statd2_getarc_serial = &t5statd2_getarc_serial;
    c.serv_getparams = &t5serv_getparams;
    c.serv_getarcdescr = &t5serv_getarcdescr;
    c.serv_getusedrecs = &t5serv_getusedrecs;
    c.serv_getarcrec = &t5serv_getarcrec;
    return c;
}

// Reads a data set into a download. Records stop at the first one whose
// check fails (as the views do); an archive whose descriptor fails its
// check keeps its descriptor and no records. The stat family keeps its
// image only. Throws error for a handle that names no archive data set.
download capture(const capture_calls &calls, uint8_t handle, const std::string &source, int64_t taken_at);

// The meter's clock of a parameter record (time of day as a fraction, -1
// when invalid).
meter_clock clock_of(double day_fraction, uint16_t month, uint16_t day);

}  // namespace t5::history
