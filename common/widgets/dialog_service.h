// Every modal message, question, file dialog and modal window of a program
// goes through one dialog service. A program uses the one that shows Qt
// dialogs; tests install their own that records and answers, so nothing ever
// blocks a test.
#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace t5::widgets {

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

    // An input box with one line of text; value holds the initial text and
    // receives the text entered. False: cancelled, value unchanged.
    virtual bool input(QWidget *parent, const QString &caption, const QString &prompt, QString &value);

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

// Convenience: an OK box with the given icon.
inline void show_message(QWidget *parent, const QString &text, const QString &caption,
                         dialog_service::icon kind = dialog_service::icon::none)
{
    dialog_service::current().message(parent, text, caption, kind, dialog_service::ok);
}

}  // namespace t5::widgets
