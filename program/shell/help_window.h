// The help window: the program's help in HTML, in the language chosen.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace t5::shell {

// The help file of a language: "t5as3r" for Russian, "t5as3e" for English.
QString help_file_name(uint8_t language);

class help_window : public QDialog {
    Q_OBJECT
public:
    explicit help_window(QWidget *parent = nullptr);

    // Shows the help file (a name from help_file_name).
    void show_file(const QString &name);
    QString file() const { return file_; }

    QTextBrowser *browser = nullptr;

private:
    QString file_;
};

}  // namespace t5::shell
