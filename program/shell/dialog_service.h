// Every modal message, question, file dialog and modal window of the program
// goes through one dialog service. The program installs the one that shows
// Qt dialogs; tests install their own that records and answers, so nothing
// ever blocks a test. The library's message handler is routed here too.
#pragma once

#include <QString>

#include "tovracom.h"

class QDialog;
class QWidget;

namespace t5::shell {

class dialog_service {
public:
    enum class icon { none, information, warning, error, question };
    // Buttons of a message box, combined with |; message() returns one.
    enum button : int { ok = 0x1, cancel = 0x2, yes = 0x4, no = 0x8 };

    virtual ~dialog_service() = default;

    // A modal message box; returns the button pressed (cancel when the box
    // was closed without one, unless cancel is not offered: then the first
    // offered button).
    virtual int message(QWidget *parent, const QString &text, const QString &caption, icon kind, int buttons);

    // File dialogs. filter holds the entries in the form "description|pattern|
    // description|pattern"; chosen_filter (when given) receives the 1-based
    // entry chosen. Empty result: cancelled.
    virtual QString open_file(QWidget *parent, const QString &title, const QString &folder, const QString &filter);
    virtual QString save_file(QWidget *parent, const QString &title, const QString &folder,
                              const QString &proposed_name, const QString &filter, int *chosen_filter);

    // Runs a window modally and returns its result code.
    virtual int exec(QDialog &dialog);

    // The service in use; the Qt one unless another was installed.
    static dialog_service &current();
    // Installs a service (the caller keeps ownership); nullptr restores the
    // Qt one.
    static void install(dialog_service *service);
};

// Turns "description|pattern|description|pattern" into Qt's filter form
// ("description (pattern);;..."); a description that already ends in its
// pattern in parentheses is taken as it is.
QString qt_filter(const QString &filter);

// The handler t5_set_message_handler takes: shows the library's message
// through the current service. Errors have an OK button (result 1), warning
// questions OK and Cancel (1 for OK, 0 for Cancel).
int32_t library_message(const char *text, const char *caption, int32_t kind);

// Convenience: an OK box with the given icon.
inline void show_message(QWidget *parent, const QString &text, const QString &caption,
                         dialog_service::icon kind = dialog_service::icon::none)
{
    dialog_service::current().message(parent, text, caption, kind, dialog_service::ok);
}

}  // namespace t5::shell
