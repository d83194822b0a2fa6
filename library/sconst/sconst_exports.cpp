// Exports of the message table: language and the host's message handler.
#include "sconst/sconst.h"
#include "tovracom.h"

extern "C" {

void t5_change_language(uint8_t language) { t5::set_language(language); }

void t5_set_message_handler(t5_message_handler handler) { t5::set_message_handler(handler); }

}  // extern "C"
