// The text tab: the shown archive as fixed-width text under its header
// lines, as the model lays it out, written to the text view file
// "_arctms_.tx_" in the archive folder at every build. Its Save and Print
// buttons are handled by the files menu.
#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "lang/strings.h"

class QPlainTextEdit;
class QPushButton;

namespace t5::shell {

class text_panel : public QWidget {
    Q_OBJECT
public:
    explicit text_panel(t5::lang::localization &loc, QWidget *parent = nullptr);

    QPlainTextEdit *RichEd = nullptr;   // the text view, read-only
    QPlainTextEdit *riched2 = nullptr;  // scratch copy of a selection for printing, never shown
    QPushButton *savtxt_button = nullptr, *printtxt_button = nullptr;

    static constexpr const char *file_name = "_arctms_.tx_";
    // The text view file of an archive folder; empty without a folder.
    static QString file_path(const QString &archive_folder);

    // Writes the lines to the text view file and shows them. When the file
    // cannot be written the view keeps its text and error tells why.
    bool build(const std::vector<std::string> &lines, const QString &archive_folder, QString &error);
};

}  // namespace t5::shell
