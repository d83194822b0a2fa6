// The library calls of a program linked with tovracom directly (the command
// line, benchmarks). The window program binds the same functions by ordinal.
#pragma once

#include "stat2.h"
#include "tovracom.h"

namespace t5::archive {

inline library_calls linked_library_calls()
{
    library_calls c;
    c.getparams = &t5statd2_getparams;
    c.getarcdescr = &t5statd2_getarcdescr;
    c.getusedrecs = &t5statd2_getusedrecs;
    c.getarcrec = &t5statd2_getarcrec;
    c.getarc_serial = &t5statd2_getarc_serial;
    c.getbeyondrecs = &t5statd2_getbeyondrecs;
    c.getbeyondrec = &t5statd2_getbeyondrec;
    return c;
}

}  // namespace t5::archive
