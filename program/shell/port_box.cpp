// Listing the serial devices in the port box.
#include "port_box.h"

#include <QFile>
#include <QSignalBlocker>

#include "ports/serial_ports.h"

namespace t5::shell {

void port_box::refresh(const QString &keep)
{
    // The blocker keeps the removals and additions from emitting index-change signals while the
    // list is rebuilt.
    const QSignalBlocker quiet(this);
    const QString text = currentText();
    const int current = currentIndex();
    // A device item is remembered by its path, because its index can change when the list is
    // rebuilt; COM1 and COM2 keep their indexes.
    const QString current_path = current >= com_items ? itemData(current).toString() : QString();
    while (count() > com_items)
        removeItem(count() - 1);
    // An empty keep counts as listed already, so no extra item is added for it.
    bool kept = keep.isEmpty();
    for (const t5::ports::serial_device &d : t5::ports::serial_devices()) {
        const QString path = QFile::decodeName(QByteArray::fromStdString(d.path));
        addItem(QString::fromStdString(d.label), path);
        kept = kept || path == keep;
    }
    if (!kept)
        addItem(keep, keep);
    // The same choice stays shown.
    const int again = current < com_items ? current : findData(current_path);
    if (again >= 0)
        setCurrentIndex(again);
    setEditText(text);
}

int port_box::find_port(const QString &text) const
{
    // COM1 and COM2 match by text only; device items also match by their path.
    for (int i = 0; i < count(); ++i)
        if (itemText(i) == text || (i >= com_items && itemData(i).toString() == text))
            return i;
    return -1;
}

}  // namespace t5::shell
