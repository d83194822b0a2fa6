// Where the library keeps its device lists: the file "tovracom.ini" in the
// user's configuration folder, made (folder and empty file) when the library
// loads, so that a first save always has a place.
#pragma once

#include <string>

namespace t5 {

// The file chosen at library load:
// 1. $TOVRACOM_INI when set and not empty;
// 2. otherwise ${XDG_CONFIG_HOME:-$HOME/.config}/tovra/tovracom.ini;
// 3. when that file neither exists nor can be made: "tovracom.ini" in the
//    folder that was current at load.
std::string list_file_path();

// Chooses the file again from the environment, as at load (and makes it).
void choose_list_file();

// Uses this file from now on (made empty when missing).
void set_list_file_path(std::string path);

}  // namespace t5
