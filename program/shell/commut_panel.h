// The panel of the connection through commutators: the operator's device
// list, the path field and the button that starts a network scan. It holds
// the device list for the whole run and switches the line along the path
// field before the window talks to a meter.
#pragma once

#include <functional>

#include <QWidget>

#include "device_list.h"
#include "lang/strings.h"
#include "library_table.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace t5::shell {

class commut_panel : public QWidget {
    Q_OBJECT
public:
    // port gives the port index chosen in the main window (0 COM1, 1 COM2).
    commut_panel(const library_table &lib, t5::lang::localization &loc, std::function<uint8_t()> port,
                 QWidget *parent = nullptr);

    t5::routing::device_list &devices() { return devices_; }

    // Loads the device list from the list file and shows its names.
    void fill_list();
    // Writes the device list to the list file.
    void save_list();
    // Switches the line along the path in the path field; false when a
    // commutator did not answer or the path is malformed (the library said
    // why). The caller then reports "Error of commutation" and starts nothing.
    bool switch_line();

    // Handlers.
    void priblistClick();
    void priblistDblClick();
    void prib_path_editExit();
    void scannet_buttonClick();

signals:
    // The operator agreed to scan the network: the window shows the scan
    // dialog, which fills the list again after a decision.
    void scan_requested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const library_table &lib_;
    t5::lang::localization &loc_;
    std::function<uint8_t()> port_;
    t5::routing::device_list devices_;

    QListWidget *priblist = nullptr;
    QPushButton *scannet_button = nullptr;
    QLabel *label_prpath = nullptr;
    QLineEdit *prib_path_edit = nullptr;
};

}  // namespace t5::shell
