// The RS-485 device list: meters on a shared line told apart by a network
// address, kept in the list file as prib485t5_<n>_name lines. Only names are
// stored; the address is read from the name's first characters.
#pragma once

#include <cstdint>
#include <string_view>

#include "lstring/lstring.h"
#include "tovracom.h"

namespace t5 {

// "07 Boiler room" -> 7, "7:Pump" -> 7, "123" -> 12; -1 when the name does
// not start with two digits or with a digit and ":".
int32_t address_from_name(std::string_view name);

// Reloads the file, drops the keys of entries 0..last, adds the names of the
// entries with an address of 0 or more (under their own index) and saves.
bool save_net485_list(tlstring &file, const tprib485_rec *list, int32_t last);

// Reloads the file and fills list[0..last].
void load_net485_list(tlstring &file, tprib485_rec *list, int32_t last);

}  // namespace t5
