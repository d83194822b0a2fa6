// The record layouts are part of the interface; programs written against
// the original packing read them by offset.
#include <cstddef>

#include "tovracom.h"

// The checks run at compile time, so any layout change stops the build. The records below count
// each bool as one byte.
static_assert(sizeof(bool) == 1);
// Every shortstring field takes 256 bytes, which gives the 256-byte steps seen in tprib_rec and
// the records after it.
static_assert(sizeof(t5_shortstring) == 256);

static_assert(offsetof(t5_params_rec, volume_counter) == 0);
static_assert(offsetof(t5_params_rec, work_seconds) == 4);
static_assert(offsetof(t5_params_rec, volume_exp) == 8);
static_assert(offsetof(t5_params_rec, code2) == 9);
static_assert(offsetof(t5_params_rec, steam_temp) == 12);
static_assert(offsetof(t5_params_rec, steam) == 16);
// clock_time takes the 8 bytes from 20 to 28. The same time, month and day spacing of 8 then 2
// bytes recurs at 16/24/26 in t5_serv_params_rec and at 268/276/278 in tsyom_direntry.
static_assert(offsetof(t5_params_rec, clock_time) == 20);
static_assert(offsetof(t5_params_rec, clock_month) == 28);
static_assert(offsetof(t5_params_rec, clock_day) == 30);
static_assert(sizeof(t5_params_rec) == 32);

static_assert(offsetof(t5_arcdescr, period) == 0);
static_assert(offsetof(t5_arcdescr, reccount) == 4);
static_assert(offsetof(t5_arcdescr, reclen) == 8);
static_assert(offsetof(t5_arcdescr, writeindex) == 10);
// From datsel1 at 12 to startaddr at 16, the selectors fill exactly four bytes.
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
// valid is the last byte of the 24-byte record.
static_assert(offsetof(tstat_rec, valid) == 23);
static_assert(sizeof(tstat_rec) == 24);

static_assert(offsetof(t5_serv_params_rec, format2) == 1);
static_assert(offsetof(t5_serv_params_rec, fixed1) == 4);
static_assert(offsetof(t5_serv_params_rec, fixed2) == 8);
static_assert(offsetof(t5_serv_params_rec, bytes18_21) == 12);
static_assert(offsetof(t5_serv_params_rec, clock_time) == 16);
static_assert(offsetof(t5_serv_params_rec, clock_month) == 24);
static_assert(offsetof(t5_serv_params_rec, clock_day) == 26);
static_assert(offsetof(t5_serv_params_rec, n1) == 28);
static_assert(offsetof(t5_serv_params_rec, bytes30_33) == 32);
static_assert(offsetof(t5_serv_params_rec, p) == 36);
static_assert(offsetof(t5_serv_params_rec, q) == 40);
static_assert(offsetof(t5_serv_params_rec, mode_a) == 44);
static_assert(offsetof(t5_serv_params_rec, byte37) == 47);
static_assert(offsetof(t5_serv_params_rec, mode_b) == 48);
static_assert(offsetof(t5_serv_params_rec, value39) == 50);
static_assert(offsetof(t5_serv_params_rec, mode_c) == 52);
static_assert(sizeof(t5_serv_params_rec) == 56);

// path fills the second half of the 512-byte record, bytes 256 to 511.
static_assert(offsetof(tprib_rec, path) == 256);
static_assert(sizeof(tprib_rec) == 512);
static_assert(offsetof(tprib485_rec, address) == 256);
// Four bytes remain from address, at 256, to the end at 260.
static_assert(sizeof(tprib485_rec) == 260);
static_assert(offsetof(tsyom_direntry, arc_kind) == 1);
static_assert(offsetof(tsyom_direntry, type_name) == 2);
// Between type_name at 2 and first_number at 260 lie 258 bytes.
static_assert(offsetof(tsyom_direntry, first_number) == 260);
static_assert(offsetof(tsyom_direntry, device_number) == 264);
static_assert(offsetof(tsyom_direntry, time_of_day) == 268);
static_assert(offsetof(tsyom_direntry, month) == 276);
static_assert(offsetof(tsyom_direntry, day) == 278);
static_assert(sizeof(tsyom_direntry) == 280);
