// The text tab: the shown archive as fixed-width text under its header
// lines, as the model lays it out, and written to the text view file
// "_arctms_.tx_" in the archive folder (or the user's cache folder) at
// every build. Its Save and Print buttons are handled by the files menu.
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

    // The text view file when the archive folder takes none:
    // ${XDG_CACHE_HOME:-~/.cache}/tovra/_arctms_.tx_.
    static QString cache_path();

    // Shows the lines, then writes them to the text view file in the
    // archive folder, else in the cache folder. Returns the file written;
    // empty when neither could be, and error tells why (the view shows the
    // lines all the same).
    QString build(const std::vector<std::string> &lines, const QString &archive_folder, QString &error);

private:
    const t5::lang::localization &loc_;
};

}  // namespace t5::shell
