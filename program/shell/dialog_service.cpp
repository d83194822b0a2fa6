// The library's message handler.
#include "dialog_service.h"

namespace t5::shell {

int32_t library_message(const char *text, const char *caption, int32_t kind)
{
    // A null text or caption from the library is shown as empty rather than read.
    const QString t = QString::fromUtf8(text ? text : "");
    const QString c = QString::fromUtf8(caption ? caption : "");
    // Only the confirm kind asks a question; any other kind, whatever its value, is shown as an
    // error with OK alone and always answers 1.
    if (kind == T5_MSG_CONFIRM) {
        const int answer = dialog_service::current().message(nullptr, t, c, dialog_service::icon::warning,
                                                              dialog_service::ok | dialog_service::cancel);
        return answer == dialog_service::ok ? 1 : 0;
    }
    dialog_service::current().message(nullptr, t, c, dialog_service::icon::error, dialog_service::ok);
    return 1;
}

}  // namespace t5::shell
