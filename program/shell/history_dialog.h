// File > History...: a meter of the history and a time range. The window
// shows the chosen records in its table, text and graph tabs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

#include "history.h"
#include "lang/strings.h"

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;

namespace t5::shell {

class history_dialog : public QDialog {
    Q_OBJECT
public:
    history_dialog(const t5::lang::localization &loc, std::vector<t5::history::meter_summary> meters,
                   QWidget *parent = nullptr);

    // The choice after OK: the meter and the range in meter wall-clock
    // seconds.
    const t5::history::meter_summary *chosen() const;
    int64_t from() const;
    int64_t to() const;

    QComboBox *meter_combo = nullptr;
    QDateTimeEdit *from_edit = nullptr, *to_edit = nullptr;
    QLabel *meter_label = nullptr, *from_label = nullptr, *to_label = nullptr;
    QPushButton *ok_button = nullptr, *cancel_button = nullptr;

private:
    void meter_changed(int index);
    std::vector<t5::history::meter_summary> meters_;
};

}  // namespace t5::shell
