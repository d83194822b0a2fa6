// The port box: COM1, COM2 and the serial devices of the machine, listed
// anew each time the box opens. Items past the first two carry their device
// path as item data.
#pragma once

#include <QComboBox>

namespace t5::shell {

class port_box : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    static constexpr int com_items = 2;  // COM1, COM2

    // Lists the devices now present after COM1 and COM2; keep (a device
    // path) stays listed even when it is gone, so the choice can be shown.
    void refresh(const QString &keep);
    // The item for a text: an item's text or a device path; -1 for none.
    int find_port(const QString &text) const;

signals:
    void opening();

protected:
    void showPopup() override
    {
        emit opening();
        QComboBox::showPopup();
    }
};

}  // namespace t5::shell
