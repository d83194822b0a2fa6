// Exports of the portable archive storage device.
#include "syom/syom.h"
#include "tovracom.h"

using namespace t5;

extern "C" {

// Each export first sets *ok to false and then writes only through the pointers that are not null,
// so a caller may pass null for any output it does not need.
void t5_syom_gethead(uint8_t *files, int32_t *free_bytes, bool *ok)
{
    if (ok)
        *ok = false;
    uint8_t n = 0;
    int32_t free_mem = 0;
    const bool good = syom_gethead(n, free_mem);
    // Files and free bytes are copied even when the exchange fails; they stay 0 when it is
    // refused.
    if (files)
        *files = n;
    if (free_bytes)
        *free_bytes = free_mem;
    if (ok)
        *ok = good;
}

void t5_syom_getdirentry(uint8_t index, tsyom_direntry *entry, bool *ok)
{
    if (ok)
        *ok = false;
    // The caller's entry is the starting value and is written back only after a good read, so a
    // failed read leaves *entry as it was.
    tsyom_direntry got = entry ? *entry : tsyom_direntry {};
    const bool good = syom_getdirentry(index, got);
    if (good && entry)
        *entry = got;
    if (ok)
        *ok = good;
}

void t5_syom_format(bool *ok)
{
    if (ok)
        *ok = false;
    const bool good = syom_format();
    if (ok)
        *ok = good;
}

}  // extern "C"
