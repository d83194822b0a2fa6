// Exports of the commutator network: scan, scan results, device list,
// commutation path and switching.
#include "commut/commut_link.h"
#include "commut/device_list.h"
#include "lstring/list_file.h"
#include "lstring/lstring.h"
#include "sconst/shortstring.h"
#include "tovracom.h"

using namespace t5;

extern "C" {

// start_scan's false, returned when a job holds the port, is dropped here.
void t5commut_scan(uint8_t port) { start_scan(port); }

void t5commut_scantimeout(float seconds) { set_scan_timeout(seconds); }

// The list is written to the file named by list_file_path, which the loader below reads.
void t5commut_savelist(const tprib_rec *list, int32_t last)
{
    tlstring file(list_file_path());
    save_device_list(file, list, last);
}

void t5commut_loadlist(tprib_rec *list, int32_t last)
{
    tlstring file(list_file_path());
    load_device_list(file, list, last);
}

// The path is only stored here; it is parsed when t5commut_commutate runs.
void t5commut_setcommutation(const t5_shortstring *path) { set_commutation(from_shortstring(path)); }

bool t5commut_commutate(void) { return commutate(); }

// Copies the paths found by the last scan into list.
void t5commut_scanres(tprib_rec *list, int32_t last) { copy_scan_results(list, last); }

}  // extern "C"
