// The functions of tovracom that the window program calls, bound by export
// ordinal at start. Tests may put their own functions into a table to stand
// in for the library.
#pragma once

#include <cstdint>
#include <vector>

#include "arcwrite.h"
#include "stat2.h"
#include "tovracom.h"

class QString;

namespace t5::shell {

struct library_table {
    // ordinal 1, 2
    void (*set_port)(uint8_t port, uint16_t divisor) = nullptr;
    void (*change_language)(uint8_t language) = nullptr;
    // ordinals 50 .. 53, 55: status of the running job
    bool (*comwork_finished)() = nullptr;
    bool (*comwork_ok)() = nullptr;
    uint8_t (*processed)() = nullptr;
    uint8_t (*svaz_state)() = nullptr;
    void (*break_obmen)() = nullptr;
    // ordinals 100 .. 104, 200
    int32_t (*download_arc)(uint8_t type, uint8_t *handle) = nullptr;
    int32_t (*erase_arc)(uint8_t type, uint8_t *handle) = nullptr;
    int32_t (*load_arc)(const t5_shortstring *name, t5_shortstring *loaded, int32_t max_name, bool *ok,
                        uint8_t type, uint8_t *handle) = nullptr;
    bool (*save_arc)(uint8_t handle, const t5_shortstring *name, t5_shortstring *saved, int32_t max_name,
                     bool *ok) = nullptr;
    bool (*write_arcdescr)(uint8_t handle, const t5_arcdescr descr[3], bool *ok) = nullptr;
    void (*free_data)(uint8_t handle) = nullptr;
    // ordinals 800 .. 803, 806: the stat_d2 readers
    bool (*getparams)(uint8_t handle, t5_params_rec *params, bool *ok) = nullptr;
    bool (*getarcdescr)(uint8_t handle, t5_arcdescr *descr, uint8_t arcnum, bool *ok) = nullptr;
    bool (*getusedrecs)(uint8_t handle, int32_t *count, uint8_t arcnum) = nullptr;
    bool (*getarcrec)(uint8_t handle, int32_t index, uint8_t *buffer, int32_t size, uint8_t arcnum,
                      bool *ok) = nullptr;
    bool (*getarc_serial)(uint8_t handle, int32_t *serial, bool *ok) = nullptr;
    // ordinals 1000 .. 1006: the commutator scan, the device list and the
    // switching before a job
    void (*commut_scan)(uint8_t port) = nullptr;
    void (*commut_savelist)(const tprib_rec *list, int32_t last) = nullptr;
    void (*commut_loadlist)(tprib_rec *list, int32_t last) = nullptr;
    void (*commut_setcommutation)(const t5_shortstring *path) = nullptr;
    bool (*commut_commutate)() = nullptr;
    void (*commut_scanres)(tprib_rec *list, int32_t last) = nullptr;
    // ordinals 1100 .. 1102: the portable storage
    void (*syom_gethead)(uint8_t *files, int32_t *free_bytes, bool *ok) = nullptr;
    void (*syom_getdirentry)(uint8_t index, tsyom_direntry *entry, bool *ok) = nullptr;
    void (*syom_format)(bool *ok) = nullptr;

    // Functions the library offers on this platform only; they have no
    // ordinal and are taken from the linked library.
    int32_t (*port_error)(char *buf, int32_t size) = nullptr;
    int32_t (*data_image)(uint8_t handle, uint8_t *buf, int32_t size) = nullptr;
    uint8_t (*data_type)(uint8_t handle) = nullptr;
    void (*set_port_device)(uint8_t port, const char *path) = nullptr;
    void (*set_message_handler)(t5_message_handler handler) = nullptr;
    // the stat_d2 records beyond a damaged record
    bool (*getbeyondrecs)(uint8_t handle, int32_t *count, uint8_t arcnum) = nullptr;
    bool (*getbeyondrec)(uint8_t handle, int32_t index, uint8_t *buffer, int32_t size, uint8_t arcnum,
                         bool *ok) = nullptr;

    // The reader functions in the form the archive model takes them.
    t5::archive::library_calls archive_calls() const;
    // The functions the configuration write takes.
    t5::archive::write_calls write_calls() const;
};

using ordinal_lookup = const void *(*)(uint16_t ordinal);

// Fills the table through lookup (t5_export_by_ordinal for the real
// library). Returns the ordinals that lookup did not supply, in the order
// asked; the table must not be used unless the result is empty.
std::vector<uint16_t> bind_library(library_table &table, ordinal_lookup lookup);

// Every ordinal the program binds.
const std::vector<uint16_t> &bound_ordinals();

// A text as a short string of the interface: UTF-8, cut to 255 bytes on a
// character boundary.
t5_shortstring short_string(const QString &text);

}  // namespace t5::shell
