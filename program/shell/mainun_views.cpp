// The main window's side of the archive views: the table, text and graph
// tabs are filled after every rebuild, stay closed after damaged records,
// and follow the language.
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>

#include "display_view.h"
#include "graph_view.h"
#include "lang_updaters.h"
#include "mainun.h"
#include "nastr.h"
#include "table_view.h"
#include "text_view.h"

namespace t5::shell {

void Tmainform::build_views()
{
    table_view = new table_panel(model_, table_sheet);
    table_sheet->layout()->addWidget(table_view);
    text_view = new text_panel(loc_, text_sheet);
    text_sheet->layout()->addWidget(text_view);
    graph_view = new graph_panel(model_, loc_, graph_sheet);
    graph_sheet->layout()->addWidget(graph_view);
    // The table and the text are named by their tabs.
    register_name(loc_, table_view->StringGrid1, {128});
    register_name(loc_, text_view->RichEd, {129});
    register_name(loc_, text_view->riched2, {129});

    connect(this, &Tmainform::views_rebuilt, this, &Tmainform::show_views);
    connect(this, &Tmainform::language_changed, graph_view, &graph_panel::language_changed);
    connect(text_view->savtxt_button, &QPushButton::clicked, this, &Tmainform::save_text_requested);
    connect(text_view->printtxt_button, &QPushButton::clicked, this, &Tmainform::print_text_requested);
    connect(graph_view, &graph_panel::parameter_chosen, this, [this] { pagecontrol1->setFocus(); });

    settings_view = new nastr_panel(loc_, nastr_sheet);
    nastr_sheet->layout()->addWidget(settings_view);
    connect(settings_view, &nastr_panel::write_ended, this, &Tmainform::close_if_asked);
    settings_view->set_write_link({lib_.write_calls(), [this] { return port_index; },
                                   [this] { return speed_divisors[speed_index]; },
                                   [this] { return switch_device_path(); }});
    // Filled after every successful download or load.
    connect(this, &Tmainform::descriptors_read, settings_view, [this] {
        settings_view->fill({model_.descriptor(1), model_.descriptor(2), model_.descriptor(3)});
    });
    connect(this, &Tmainform::language_changed, settings_view, &nastr_panel::relabel);
}

void Tmainform::destroy_views()
{
    delete table_view;
    delete text_view;
    delete graph_view;
    delete settings_view;
    settings_view = nullptr;
    table_view = nullptr;
    text_view = nullptr;
    graph_view = nullptr;
}

void Tmainform::show_views()
{
    // The table build leaves the data error flag alone: records after a
    // checksum error were never fetched, so nothing is shown until the next
    // download or load.
    show_beyond_state();
    const bool closed = data_error || model_.data_error() || !arcsel_combo->isEnabled();
    const QString serial = QString::fromStdString(model_.serial_edit_text());
    serial_label->setText(QString::fromStdString(model_.serial_label_text()));
    serial2_edit->setText(serial);
    table_view->show_table(closed);
    if (closed) {
        graph_view->close_graph();
        return;
    }

    display_view->show_record_parts(model_.date_present(), model_.time_present());

    // The view does not depend on its file: a file that cannot be written
    // anywhere is noted in the status line, not asked about at every
    // rebuild.
    QString error;
    if (text_view->build(model_.text_lines(), archive_folder, error).isEmpty())
        statusBar()->showMessage(error);

    graph_view->reset();
}

}  // namespace t5::shell
