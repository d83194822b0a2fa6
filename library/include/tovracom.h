/*
 * tovracom — communication library for Tovra-5 flow meters.
 *
 * Every exchange with a meter, a commutator or a storage device, and every
 * archive file, goes through this interface. It is plain C: callers bind the
 * functions by name or by ordinal (t5_export_by_ordinal). No call raises an
 * error; each returns a status and, where data is involved, an ok flag.
 *
 * Threads: long exchanges (download, current values, erase) run on a job
 * thread of the library. Only the status functions (t5_comwork_finished,
 * t5_comwork_ok, t5_processed, t5_svaz_state, t5_break_obmen) may be called
 * while a job runs; everything else must wait until t5_comwork_finished()
 * returns true.
 *
 * Text: every string is UTF-8.
 */
#ifndef TOVRACOM_H
#define TOVRACOM_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define T5_API __attribute__((visibility("default")))
#else
#define T5_API
#endif

/* ---- records (4-byte packing; the layout is part of the interface) ---- */
#pragma pack(push, 4)

/* Length-prefixed string: len bytes of text (no terminator needed). */
typedef struct t5_shortstring {
    uint8_t len;
    char text[255];
} t5_shortstring;

/* One archive's configuration as kept in the meter. */
typedef struct t5_arcdescr {
    int32_t period;       /* seconds between records */
    int32_t reccount;     /* slots in the ring */
    uint8_t reclen;       /* bytes per record */
    int16_t writeindex;   /* slot the meter writes next */
    uint8_t datsel1;      /* data-selection bytes */
    uint8_t datsel2;
    uint8_t datsel3;
    uint8_t datsel4;
    uint16_t startaddr;   /* ring start in device memory */
} t5_arcdescr;

/* Parameters of a stat_d2 meter. */
typedef struct t5_params_rec {
    uint32_t volume_counter;  /* total volume counter */
    uint32_t work_seconds;    /* operating time, seconds */
    uint8_t volume_exp;       /* volume in m3 = counter * 10^(volume_exp - 3) */
    uint8_t code2;            /* second code byte, not interpreted */
    float steam_temp;         /* degrees C */
    bool steam;               /* true: water and steam; false: water */
    double clock_time;        /* fraction of a day; -1.0 when the clock is invalid */
    uint16_t clock_month;
    uint16_t clock_day;
} t5_params_rec;

/* Current values of a meter (stat_d2 and stat families). */
typedef struct t5_curvals_rec {
    uint8_t b19;
    uint32_t v2_5;
    uint32_t v6_9;
    uint32_t v10_13;
    uint8_t b14;
    float tenths15_16;
    uint16_t v17_18;
    bool b20_is_1;
} t5_curvals_rec;

/* One decoded record of the stat family. */
typedef struct tstat_rec {
    uint8_t byte13;
    uint32_t counter1;
    uint32_t counter2;
    uint8_t byte8;
    float tenths;
    int16_t value16;
    bool medium;
    bool valid;
} tstat_rec;

/* @@records: later families add their records above this line. */

#pragma pack(pop)

/* ---- start codes of t5_download_arc, t5_download_curvals, t5_erase_arc ---- */
enum {
    T5_START_OK = 0,        /* job started, handle valid */
    T5_START_BUSY = 1,      /* another job is running */
    T5_START_NO_SET = 2,    /* all data sets are taken */
    T5_START_NO_ENGINE = 3  /* no engine for that device type code */
};

/* Device type codes. */
enum {
    T5_TYPE_STAT = 0,
    T5_TYPE_SERV = 1,
    T5_TYPE_STATD2 = 4,
    T5_TYPE_UNKNOWN = 255
};

/* Data handle that names no data set (the main program's convention). */
#define T5_NO_HANDLE 200

/* ---- port and timeout ---- */

/* Ordinal 1. Stores the port index (0 COM1, 1 COM2) and, when divisor is one
 * of 192, 96, 48, 24, 12, 6, 3, 2, 1 (115200 / bit rate), the speed. */
T5_API void t5_set_port(uint8_t port, uint16_t divisor);
/* Ordinal 54. Response timeout in seconds used by the next opening. */
T5_API void t5_timeout(float seconds);

/* Linux: names the device of port index 0 or 1 (NULL or "" restores the
 * default: $TOVRACOM_COM1/$TOVRACOM_COM2, else /dev/ttyS0, /dev/ttyS1). */
T5_API void t5_set_port_device(uint8_t port, const char *path);
/* Linux: why the last opening of the port failed, in words (UTF-8, in the
 * library's language). Copies at most size-1 bytes plus a terminator into
 * buf; returns the full length, 0 when the last opening succeeded. */
T5_API int32_t t5_port_error(char *buf, int32_t size);

/* ---- jobs and status ---- */

/* Ordinal 50. True while no job runs. */
T5_API bool t5_comwork_finished(void);
/* Ordinal 51. Result of the last job that ended. */
T5_API bool t5_comwork_ok(void);
/* Ordinal 52. Progress of the running job, percent. */
T5_API uint8_t t5_processed(void);
/* Ordinal 53. Exchange state 0..13. */
T5_API uint8_t t5_svaz_state(void);
/* Ordinal 55. Asks the running job to stop. */
T5_API void t5_break_obmen(void);
/* Ordinal 56. Asks the meter for its type (synchronous). */
T5_API uint8_t t5_get_type(bool *ok);
/* Ordinal 57. Network address for the addressing handshake (address & 31). */
T5_API void t5_set_network_adr(uint8_t address);
/* Ordinals 58 and 59. Addressing handshake before every job on or off. */
T5_API void t5_activate_tovra_network(void);
T5_API void t5_deactivate_tovra_network(void);

/* Ordinal 100. Starts downloading the meter's archive memory. */
T5_API int32_t t5_download_arc(uint8_t type, uint8_t *handle);
/* Ordinal 101. Starts erasing the meter's archives. */
T5_API int32_t t5_erase_arc(uint8_t type, uint8_t *handle);
/* Ordinal 105. Starts downloading the meter's current values. */
T5_API int32_t t5_download_curvals(uint8_t type, uint8_t *handle);
/* Ordinal 104. Writes three archive descriptors and the PC clock into the
 * meter (synchronous). handle must name an erase data set; returns false
 * without an exchange otherwise. *ok tells whether the meter took them. */
T5_API bool t5_write_arcdescr(uint8_t handle, const t5_arcdescr descr[3], bool *ok);
/* Ordinal 200. Releases a data set, waiting for its job to end first. */
T5_API void t5_free_data(uint8_t handle);

/* @@exports: later families add their exports above this line. */

/* The export with that ordinal, NULL for any other number. */
T5_API const void *t5_export_by_ordinal(uint16_t ordinal);

#ifdef __cplusplus
}
#endif

#endif
