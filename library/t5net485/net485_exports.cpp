// Exports of the RS-485 device list.
#include "lstring/list_file.h"
#include "t5net485/net485_list.h"
#include "tovracom.h"

using namespace t5;

extern "C" {

// Both exports work on the file at list_file_path(). Last is the highest index, so last + 1
// records are written or read; the save result is not passed on.
void t5net485_savelist(const tprib485_rec *list, int32_t last)
{
    tlstring file(list_file_path());
    save_net485_list(file, list, last);
}

void t5net485_loadlist(tprib485_rec *list, int32_t last)
{
    tlstring file(list_file_path());
    load_net485_list(file, list, last);
}

}  // extern "C"
