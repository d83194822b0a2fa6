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

/* Parameters of a serv meter. */
typedef struct t5_serv_params_rec {
    uint8_t format1;          /* format bytes; the rest is filled only when both are 1 */
    uint8_t format2;
    float fixed1;             /* first fixed-point number (32.32) */
    float fixed2;             /* second fixed-point number (32.32) */
    uint32_t bytes18_21;      /* passed on as stored */
    double clock_time;        /* fraction of a day; -1.0 when the clock is invalid */
    uint16_t clock_month;
    uint16_t clock_day;
    float n1;                 /* single-precision number as stored */
    uint32_t bytes30_33;      /* passed on as stored */
    float p;                  /* f(k) * 0.00424115 * n1 * n1 */
    float q;                  /* percent * 0.01 * p */
    uint8_t mode_a;           /* 0, 1, or 2 for any other byte */
    uint8_t factor_code;      /* k */
    uint8_t percent;
    uint8_t byte37;
    uint8_t mode_b;           /* 0, 1, or 2 for any other byte */
    uint16_t value39;
    uint8_t mode_c;           /* 0, 1, 2, or 3 for any other byte */
} t5_serv_params_rec;

/* One meter of a device list: a name and its device path (the channels to
 * switch from the PC outwards, like 3\5\0). An empty path ends a list. */
typedef struct tprib_rec {
    t5_shortstring name;
    t5_shortstring path;
} tprib_rec;

/* One meter of the RS-485 list: its name, whose first characters carry its
 * network address ("07 Boiler room", "7:Pump"), and that address (-1: none). */
typedef struct tprib485_rec {
    t5_shortstring name;
    int32_t address;
} tprib485_rec;

/* Directory entry of one file on the portable archive storage device. */
typedef struct tsyom_direntry {
    uint8_t file_index;      /* 0 for the first file */
    uint8_t arc_kind;        /* block marker of the family: 0x18 stat, 0x37 stat_d2 */
    t5_shortstring type_name; /* the kind in words, in the library's language */
    int32_t first_number;    /* passed on as stored */
    int32_t device_number;   /* the meter's number */
    double time_of_day;      /* fraction of a day; -1.0 when the stored time is invalid */
    uint16_t month;
    uint16_t day;
} tsyom_direntry;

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

/* Linux: copies the bytes a data set holds (memory image or current-values
 * answer) into buf, at most size bytes; returns the number of bytes the set
 * holds, or -1 for a handle above 100 or a free data set. Only while no job
 * runs. */
T5_API int32_t t5_data_image(uint8_t handle, uint8_t *buf, int32_t size);
/* Linux: device type code of a data set, 255 for a free one or a bad handle. */
T5_API uint8_t t5_data_type(uint8_t handle);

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

/* ---- language and messages ---- */

/* Ordinal 2. Language of the library's own messages: 0 Russian (default),
 * 1 English; other values are ignored. */
T5_API void t5_change_language(uint8_t language);

/* Message kinds passed to the message handler. */
enum {
    T5_MSG_ERROR = 0,   /* an error: OK button only */
    T5_MSG_CONFIRM = 1  /* a warning question: OK and Cancel */
};
/* Shows one of the library's messages (text and caption in UTF-8) and
 * returns 1 for OK, 0 for Cancel. */
typedef int32_t (*t5_message_handler)(const char *text, const char *caption, int32_t kind);
/* Linux: installs the host's message handler (NULL removes it). Without a
 * handler a message is written to standard error and answered Cancel, so a
 * file is never overwritten without consent. */
T5_API void t5_set_message_handler(t5_message_handler handler);

/* ---- archive files (".st5" stat_d2, ".sc5" serv, ".tv5" stat) ---- */

/* A name without any "." gets the family's extension. The loaded or saved
 * name receives the name as given, cut to max_name bytes, when *ok is true.
 * Every refusal and failure is shown through the message handler. */

/* Ordinal 102. Loads an archive file into a new data set (type 0, 1 or 4).
 * Returns a start code; when it is T5_START_OK, *handle names the data set
 * (also after a failed load, with no image) and *ok tells the outcome. */
T5_API int32_t t5_load_arc(const t5_shortstring *name, t5_shortstring *loaded, int32_t max_name, bool *ok,
                           uint8_t type, uint8_t *handle);
/* Ordinal 107. As t5_load_arc, and returns the comment (cut to max_comment
 * bytes) and the two date-time stamps of an extended file; a plain file gives
 * the comment "Товра-5" ("Tovra-5") and stamps 0.0. */
T5_API int32_t t5_load_arc_adv(const t5_shortstring *name, t5_shortstring *comment, int32_t max_comment,
                               double *stamp1, double *stamp2, t5_shortstring *loaded, int32_t max_name,
                               bool *ok, uint8_t type, uint8_t *handle);
/* Ordinal 103. Saves the memory image of an archive data set. Returns false
 * (nothing done) for a handle that names no archive data set; otherwise true
 * with the outcome in *ok. The old file is replaced only when the new one
 * was written completely. */
T5_API bool t5_save_arc(uint8_t handle, const t5_shortstring *name, t5_shortstring *saved, int32_t max_name,
                        bool *ok);
/* Ordinal 106. As t5_save_arc, adding a comment (its first 63 characters;
 * characters outside the Cyrillic code page become "?") and two stamps. */
T5_API bool t5_save_arc_adv(uint8_t handle, const t5_shortstring *name, const t5_shortstring *comment,
                            double stamp1, double stamp2, t5_shortstring *saved, int32_t max_name, bool *ok);

/* ---- stat_d2 readers (archive data set of type 4 unless stated) ----
 * Each returns false, leaving its outputs untouched, for a handle that names
 * no data set of the required kind and family or an archive number outside
 * 1..3; otherwise true, with *ok telling whether the data passed its checks.
 * Record addresses come from the image; a record outside it is invalid. */

/* Ordinal 800. Device parameters. */
T5_API bool t5statd2_getparams(uint8_t handle, t5_params_rec *params, bool *ok);
/* Ordinal 801. Descriptor of archive arcnum (1..3). */
T5_API bool t5statd2_getarcdescr(uint8_t handle, t5_arcdescr *descr, uint8_t arcnum, bool *ok);
/* Ordinal 802. Valid records of archive arcnum, ending at the newest. */
T5_API bool t5statd2_getusedrecs(uint8_t handle, int32_t *count, uint8_t arcnum);
/* Ordinal 803. Record index (0 = oldest valid) of archive arcnum: copies at
 * most size bytes into buffer (nothing when size <= 0); *ok tells whether
 * the whole record sums to 255. */
T5_API bool t5statd2_getarcrec(uint8_t handle, int32_t index, uint8_t *buffer, int32_t size, uint8_t arcnum,
                               bool *ok);
/* Ordinal 804. Current values (current-values data set of any family). */
T5_API bool t5statd2_getcurvals(uint8_t handle, t5_curvals_rec *values, bool *ok);
/* Ordinal 805. Serial number of a current-values answer, -1 when absent;
 * *serial is set to -1 even when the call is refused. */
T5_API bool t5statd2_getserial(uint8_t handle, int32_t *serial, bool *ok);
/* Ordinal 806. Serial number kept with the archives, -1 when bad; *serial
 * is set to -1 even when the call is refused. */
T5_API bool t5statd2_getarc_serial(uint8_t handle, int32_t *serial, bool *ok);

/* Linux: records beyond the damage. The count of valid records (802) runs
 * back from the newest record and stops at the first invalid one; when that
 * happens before the whole ring is counted, one damaged record hides every
 * older record the ring still holds. The records beyond the damage are the
 * unbroken run of valid records just older than that invalid record: with
 * u valid records, N slots and write index w, the slots w-u-2, w-u-3, ...
 * (a negative slot gets N added once, as the count takes it), stopping at the
 * next invalid slot and at most N-u-1 of them. They are the records the count
 * would have gone on to find had the damaged record been valid; records past
 * a second invalid one are not among them. An archive without damage has
 * none. The count of valid records and the record indexes of 803 stay as
 * they are. Refusals as for 802 and 803. */
/* The number of records beyond the damage of archive arcnum (0 when none). */
T5_API bool t5statd2_getbeyondrecs(uint8_t handle, int32_t *count, uint8_t arcnum);
/* Index (0 = oldest of them, count-1 = the one just older than the damaged
 * record) of the records beyond the damage, copied as 803 copies; an index
 * outside 0..count-1 copies nothing and gives *ok false. */
T5_API bool t5statd2_getbeyondrec(uint8_t handle, int32_t index, uint8_t *buffer, int32_t size, uint8_t arcnum,
                                  bool *ok);

/* ---- serv readers (archive data set of type 1), as the stat_d2 ones ---- */

/* Ordinal 500. */
T5_API bool t5serv_getparams(uint8_t handle, t5_serv_params_rec *params, bool *ok);
/* Ordinal 501. */
T5_API bool t5serv_getarcdescr(uint8_t handle, t5_arcdescr *descr, uint8_t arcnum, bool *ok);
/* Ordinal 502. */
T5_API bool t5serv_getusedrecs(uint8_t handle, int32_t *count, uint8_t arcnum);
/* Ordinal 503. */
T5_API bool t5serv_getarcrec(uint8_t handle, int32_t index, uint8_t *buffer, int32_t size, uint8_t arcnum,
                             bool *ok);
/* Linux: the records beyond the damage, as t5statd2_getbeyondrecs and
 * t5statd2_getbeyondrec. */
T5_API bool t5serv_getbeyondrecs(uint8_t handle, int32_t *count, uint8_t arcnum);
T5_API bool t5serv_getbeyondrec(uint8_t handle, int32_t index, uint8_t *buffer, int32_t size, uint8_t arcnum,
                                bool *ok);

/* ---- stat readers (archive data set of type 0: one ring of 960 records) ---- */

/* Ordinal 601. Record index (0 = oldest valid), decoded; rec->valid tells
 * whether it sums to 255. */
T5_API bool t5stat_getarcrec(uint8_t handle, int32_t index, tstat_rec *rec);
/* Ordinal 602. Valid records ending at the newest. */
T5_API bool t5stat_getusedrecs(uint8_t handle, int32_t *count);
/* Linux: the records beyond the damage of the one ring, as
 * t5statd2_getbeyondrecs (record n-u-2 back, at most 960-u-1); an index
 * outside 0..count-1 gives a record of zeros with valid false. */
T5_API bool t5stat_getbeyondrecs(uint8_t handle, int32_t *count);
T5_API bool t5stat_getbeyondrec(uint8_t handle, int32_t index, tstat_rec *rec);
/* Ordinal 603. True when the newest run of valid records shows steam. */
T5_API bool t5stat_getsreda(uint8_t handle, bool *medium);
/* Ordinal 604. Current values (current-values data set of any family). */
T5_API bool t5stat_getcurvals(uint8_t handle, t5_curvals_rec *values, bool *ok);

/* ---- commutator network (the scan and the switching run at 2400 bit/s) ---- */

/* Ordinal 1000. Starts scanning the commutator tree on port index 0 or 1 and
 * returns at once; poll t5_comwork_finished, stop with t5_break_obmen, then
 * read the finds with t5commut_scanres. Selects 2400 bit/s for later
 * exchanges. Ignored while a job runs. */
T5_API void t5commut_scan(uint8_t port);
/* Ordinal 1001. Scan timeout in seconds, 0.1 to 0.9 (0.4 at load); other
 * values are ignored. Hops of t5commut_commutate use half of it. */
T5_API void t5commut_scantimeout(float seconds);
/* Ordinal 1002. Saves list[0..last] up to the first entry without a path as
 * the commutator device list of tovracom.ini; lines of other keys stay. */
T5_API void t5commut_savelist(const tprib_rec *list, int32_t last);
/* Ordinal 1003. Loads the device list into list[0..last]; missing entries
 * come back empty. */
T5_API void t5commut_loadlist(tprib_rec *list, int32_t last);
/* Ordinal 1004. The device path t5commut_commutate switches along. */
T5_API void t5commut_setcommutation(const t5_shortstring *path);
/* Ordinal 1005. Switches the line along the device path, commutator by
 * commutator. A malformed path is shown through the message handler and
 * gives false, as does a commutator that does not answer (silently) and a
 * call while a job runs. An empty path succeeds at once. */
T5_API bool t5commut_commutate(void);
/* Ordinal 1006. The paths the last scan found, in list[i].name and
 * list[i].path for i up to last and at most 200; list[0..last] is emptied
 * first. */
T5_API void t5commut_scanres(tprib_rec *list, int32_t last);

/* Linux: tovracom.ini is ${XDG_CONFIG_HOME:-$HOME/.config}/tovra/tovracom.ini,
 * or the file $TOVRACOM_INI names, made empty at load when missing; when
 * neither can be made, tovracom.ini in the folder current at load. */

/* ---- RS-485 device list ---- */

/* Ordinal 60. Saves the names of the entries 0..last that have an address
 * (0 or more) to tovracom.ini; lines of other keys stay. */
T5_API void t5net485_savelist(const tprib485_rec *list, int32_t last);
/* Ordinal 61. Loads list[0..last]; each address follows from its name. */
T5_API void t5net485_loadlist(tprib485_rec *list, int32_t last);

/* ---- portable archive storage device (synchronous; not while a job runs) ---- */

/* Ordinal 1100. Reads the storage's header: number of files and free memory
 * in bytes (both 0 on failure). The exchange state and t5_comwork_ok tell
 * the outcome as after a job. */
T5_API void t5_syom_gethead(uint8_t *files, int32_t *free_bytes, bool *ok);
/* Ordinal 1101. Reads the directory entry of file index; on failure the
 * entry is left as it was. */
T5_API void t5_syom_getdirentry(uint8_t index, tsyom_direntry *entry, bool *ok);
/* Ordinal 1102. Clears the whole storage. */
T5_API void t5_syom_format(bool *ok);

/* @@exports: later families add their exports above this line. */

/* The export with that ordinal, NULL for any other number. */
T5_API const void *t5_export_by_ordinal(uint16_t ordinal);

#ifdef __cplusplus
}
#endif

#endif
