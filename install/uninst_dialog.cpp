// The uninstaller's message boxes.
#include "uninst_dialog.h"

#include <QFile>

#include "setup_core.h"
#include "widgets/dialog_service.h"

namespace t5::setup {

using t5::widgets::dialog_service;

int uninstall_with_dialogs(const std::string &folder, const t5::lang::localization &loc)
{
    const auto shown = [](const std::string &s) { return QString::fromStdString(s); };
    const QString caption = shown(loc.text(700));
    // decodeName turns the folder's local file-name bytes into readable text for the boxes only;
    // uninstall below still gets the raw folder string.
    const std::string folder_text = QFile::decodeName(QByteArray::fromStdString(folder)).toStdString();
    // Any answer other than Yes, including closing the box, returns 1 before anything is removed.
    if (dialog_service::current().message(nullptr, shown(message_text(loc.text(701), folder_text)), caption,
                                          dialog_service::icon::question,
                                          dialog_service::yes | dialog_service::no) != dialog_service::yes)
        return 1;
    const uninstall_result result = uninstall(folder);
    // Each path left behind goes on its own line after text 703, and the error box ends with
    // status 1 without the success message.
    if (!result.left.empty()) {
        std::string text = message_text(loc.text(703));
        for (const std::string &l : result.left)
            text += "\n" + QFile::decodeName(QByteArray::fromStdString(l)).toStdString();
        t5::widgets::show_message(nullptr, shown(text), caption, dialog_service::icon::error);
        return 1;
    }
    std::string text = message_text(loc.text(702));
    // Text 704, naming the folder, is added under the success message only when the folder stays.
    if (result.folder_stays)
        text += "\n" + message_text(loc.text(704), folder_text);
    t5::widgets::show_message(nullptr, shown(text), caption, dialog_service::icon::information);
    return 0;
}

}  // namespace t5::setup
