// The record layouts are part of the interface; programs written against
// the original packing read them by offset.
#include <cstddef>

#include "tovracom.h"

static_assert(sizeof(bool) == 1);
static_assert(sizeof(t5_shortstring) == 256);

static_assert(offsetof(t5_params_rec, volume_counter) == 0);
static_assert(offsetof(t5_params_rec, work_seconds) == 4);
static_assert(offsetof(t5_params_rec, volume_exp) == 8);
static_assert(offsetof(t5_params_rec, code2) == 9);
static_assert(offsetof(t5_params_rec, steam_temp) == 12);
static_assert(offsetof(t5_params_rec, steam) == 16);
static_assert(offsetof(t5_params_rec, clock_time) == 20);
static_assert(offsetof(t5_params_rec, clock_month) == 28);
static_assert(offsetof(t5_params_rec, clock_day) == 30);
static_assert(sizeof(t5_params_rec) == 32);

static_assert(offsetof(t5_arcdescr, period) == 0);
static_assert(offsetof(t5_arcdescr, reccount) == 4);
static_assert(offsetof(t5_arcdescr, reclen) == 8);
static_assert(offsetof(t5_arcdescr, writeindex) == 10);
static_assert(offsetof(t5_arcdescr, datsel1) == 12);
static_assert(offsetof(t5_arcdescr, datsel4) == 15);
static_assert(offsetof(t5_arcdescr, startaddr) == 16);
static_assert(sizeof(t5_arcdescr) == 20);

static_assert(offsetof(t5_curvals_rec, v2_5) == 4);
static_assert(offsetof(t5_curvals_rec, b14) == 16);
static_assert(offsetof(t5_curvals_rec, tenths15_16) == 20);
static_assert(offsetof(t5_curvals_rec, v17_18) == 24);
static_assert(offsetof(t5_curvals_rec, b20_is_1) == 26);
static_assert(sizeof(t5_curvals_rec) == 28);

static_assert(offsetof(tstat_rec, counter1) == 4);
static_assert(offsetof(tstat_rec, tenths) == 16);
static_assert(offsetof(tstat_rec, value16) == 20);
static_assert(offsetof(tstat_rec, valid) == 23);
static_assert(sizeof(tstat_rec) == 24);
