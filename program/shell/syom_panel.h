// The panel of the portable storage: the header line and the list of the
// files the storage holds, the button that reads them and the button that
// clears the storage. The list and the archive kind of each file stay from
// one reading to the next.
#pragma once

#include <functional>

#include <QWidget>

#include "lang/strings.h"
#include "library_table.h"
#include "storage_list.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace t5::shell {

class Tsyomread_form;
class Tsyom_format_form;

class syom_panel : public QWidget {
    Q_OBJECT
public:
    // select_port passes the window's port and speed to the library.
    syom_panel(const library_table &lib, t5::lang::localization &loc, std::function<void()> select_port,
               QWidget *parent = nullptr);

    // Before a download from the storage: the chosen file must be a
    // stationary archive with clock, and its entry must be read right
    // before. Shows why not and returns false otherwise.
    bool prepare_download();

    // Handlers.
    void read_syom_buttonClick();
    void clear_syom_buttonClick();
    void syom_ListBoxClick();

    // The reading of the list (run by the reading window).
    void read_list(const std::function<void(std::size_t index, std::size_t count)> &step,
                   const std::function<void(unsigned files)> &header_read);
    const t5::routing::kind_table &kinds() const { return kinds_; }
    Tsyomread_form *reading_window() const { return read_form_; }
    Tsyom_format_form *clearing_window() const { return format_form_; }

private:
    t5::routing::storage_texts texts() const;

    const library_table &lib_;
    t5::lang::localization &loc_;
    std::function<void()> select_port_;
    t5::routing::kind_table kinds_;
    Tsyomread_form *read_form_ = nullptr;
    Tsyom_format_form *format_form_ = nullptr;

    QLabel *syom_head_label = nullptr;
    QListWidget *syom_ListBox = nullptr;
    QPushButton *read_syom_button = nullptr, *clear_syom_button = nullptr;
};

}  // namespace t5::shell
