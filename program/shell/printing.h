// Printing the text view: the text laid out in the view's font on the
// printer's pages, under a document title, as many copies as the printer is
// set to (by the printer itself when it makes copies, otherwise the pages
// are sent that many times). A printer set to a PDF file writes that file.
#pragma once

#include <QString>

class QFont;
class QPrinter;

namespace t5::shell {

// Prints text on printer. A page range set on the printer (1-based, both
// ends included) prints those pages only. False, with the reason in error,
// when the printer could not be started or did not finish the job.
bool print_text(QPrinter &printer, const QString &text, const QFont &font, const QString &title, QString &error);

}  // namespace t5::shell
