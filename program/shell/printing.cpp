// Laying the text out on printer pages.
#include "printing.h"

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

namespace t5::shell {

bool print_text(QPrinter &printer, const QString &text, const QFont &font, const QString &title, QString &error)
{
    error.clear();
    printer.setDocName(title);
    QPainter painter;
    // If the printer cannot be started, the message names the PDF file or the printer, depending
    // on the output format.
    if (!painter.begin(&printer)) {
        error = printer.outputFormat() == QPrinter::PdfFormat
                    ? QStringLiteral("Cannot write the file \"%1\"").arg(printer.outputFileName())
                    : QStringLiteral("Cannot start printing on \"%1\"").arg(printer.printerName());
        return false;
    }

    QTextDocument doc;
    // Laying the text out on the printer's device makes the font metrics and pagination match the
    // printer's resolution.
    doc.documentLayout()->setPaintDevice(painter.device());
    doc.setDefaultFont(font);
    // With no document margin, the text fills the printable area exactly.
    doc.setDocumentMargin(0);
    doc.setPlainText(text);
    // The painter's origin is the top left corner of the printable area.
    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
    const QSizeF page(area.width(), area.height());
    doc.setPageSize(page);

    // Empty text still prints one page.
    const int pages = std::max(1, doc.pageCount());
    int first = 1, last = pages;
    // The range is clamped. With 5 pages and a range of 3 to 9, pages 3 to 5 print. A "to" page
    // below the "from" page prints only the "from" page, and a "from" page past the last page
    // prints nothing.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage();
        last = std::min(pages, std::max(first, printer.toPage()));
    }
    // A printer that makes its own copies gets the pages once; otherwise the loop sends them
    // copyCount times.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    bool started = false;
    for (int c = 0; c < copies; ++c) {
        for (int p = first; p <= last; ++p) {
            // A new page is started before every page except the first, the first of the first
            // copy included.
            if (started && !printer.newPage()) {
                error = QStringLiteral("The printer stopped at page %1").arg(p);
                painter.end();
                return false;
            }
            started = true;
            // Page p's slice of the document starts at (p − 1) × page height; for example, page 2
            // at a height of 3000 starts at 3000. Translating up by that amount puts the slice at
            // the painter's origin, and the clip rect limits drawing to that slice.
            const double top = (p - 1) * page.height();
            painter.save();
            painter.translate(0, -top);
            doc.drawContents(&painter, QRectF(0, top, page.width(), page.height()));
            painter.restore();
        }
    }
    // A failed end or a printer left in its error state counts as an unfinished job.
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        error = QStringLiteral("The printer did not finish the job");
        return false;
    }
    return true;
}

}  // namespace t5::shell
