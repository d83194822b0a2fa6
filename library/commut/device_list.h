// The operator's commutator device list in the list file: the keys
// prib_<n>_name and prib_<n>_path, n from 0. Lines of other keys are kept.
#pragma once

#include <cstdint>

#include "lstring/lstring.h"
#include "tovracom.h"

namespace t5 {

// Reloads the file, drops the keys of entries 0..last, adds the entries up
// to the first one without a path (an empty name is written as the path)
// and saves. A negative last changes nothing but still saves.
bool save_device_list(tlstring &file, const tprib_rec *list, int32_t last);

// Reloads the file and fills list[0..last]; an entry lacking its name or its
// path is left empty as a whole.
void load_device_list(tlstring &file, tprib_rec *list, int32_t last);

// Copies scan table entries 0..min(last, 200) into both fields of list[i];
// list[0..last] are emptied first.
void copy_scan_results(tprib_rec *list, int32_t last);

}  // namespace t5
