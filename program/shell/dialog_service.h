// The program's dialog service is the shared one; the library's message
// handler is routed to it too.
#pragma once

#include "tovracom.h"
#include "widgets/dialog_service.h"

namespace t5::shell {

using t5::widgets::dialog_service;
using t5::widgets::qt_filter;
using t5::widgets::show_message;

// The handler t5_set_message_handler takes: shows the library's message
// through the current service. Errors have an OK button (result 1), warning
// questions OK and Cancel (1 for OK, 0 for Cancel).
int32_t library_message(const char *text, const char *caption, int32_t kind);

}  // namespace t5::shell
