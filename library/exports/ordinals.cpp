// The ordinal of every export. Ordinals are part of the interface: a program
// binds by number, so a number never changes its meaning.
#include <cstddef>
#include <cstdint>

#include "tovracom.h"

namespace {

struct ordinal_entry {
    uint16_t ordinal;
    const void *function;
};

template <typename F>
constexpr const void *fn(F *f)
{
    return reinterpret_cast<const void *>(f);
}

const ordinal_entry g_ordinals[] = {
    // port and timeout
    {1, fn(&t5_set_port)},
    {54, fn(&t5_timeout)},
    // jobs and status
    {50, fn(&t5_comwork_finished)},
    {51, fn(&t5_comwork_ok)},
    {52, fn(&t5_processed)},
    {53, fn(&t5_svaz_state)},
    {55, fn(&t5_break_obmen)},
    {56, fn(&t5_get_type)},
    {57, fn(&t5_set_network_adr)},
    {58, fn(&t5_activate_tovra_network)},
    {59, fn(&t5_deactivate_tovra_network)},
    {100, fn(&t5_download_arc)},
    {101, fn(&t5_erase_arc)},
    {104, fn(&t5_write_arcdescr)},
    {105, fn(&t5_download_curvals)},
    {200, fn(&t5_free_data)},
    // language and archive files
    {2, fn(&t5_change_language)},
    {102, fn(&t5_load_arc)},
    {103, fn(&t5_save_arc)},
    {106, fn(&t5_save_arc_adv)},
    {107, fn(&t5_load_arc_adv)},
    // stat_d2 readers
    {800, fn(&t5statd2_getparams)},
    {801, fn(&t5statd2_getarcdescr)},
    {802, fn(&t5statd2_getusedrecs)},
    {803, fn(&t5statd2_getarcrec)},
    {804, fn(&t5statd2_getcurvals)},
    {805, fn(&t5statd2_getserial)},
    {806, fn(&t5statd2_getarc_serial)},
    // serv readers
    {500, fn(&t5serv_getparams)},
    {501, fn(&t5serv_getarcdescr)},
    {502, fn(&t5serv_getusedrecs)},
    {503, fn(&t5serv_getarcrec)},
    // stat readers
    {601, fn(&t5stat_getarcrec)},
    {602, fn(&t5stat_getusedrecs)},
    {603, fn(&t5stat_getsreda)},
    {604, fn(&t5stat_getcurvals)},
    // commutator network, RS-485 list, portable storage
    {1000, fn(&t5commut_scan)},
    {1001, fn(&t5commut_scantimeout)},
    {1002, fn(&t5commut_savelist)},
    {1003, fn(&t5commut_loadlist)},
    {1004, fn(&t5commut_setcommutation)},
    {1005, fn(&t5commut_commutate)},
    {1006, fn(&t5commut_scanres)},
    {60, fn(&t5net485_savelist)},
    {61, fn(&t5net485_loadlist)},
    {1100, fn(&t5_syom_gethead)},
    {1101, fn(&t5_syom_getdirentry)},
    {1102, fn(&t5_syom_format)},
    // @@ordinals: later families add their rows above this line.
};

}  // namespace

extern "C" const void *t5_export_by_ordinal(uint16_t ordinal)
{
    for (const ordinal_entry &e : g_ordinals)
        if (e.ordinal == ordinal)
            return e.function;
    return nullptr;
}
