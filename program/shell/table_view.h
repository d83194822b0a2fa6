// The table tab: the grid of the shown archive's selected records, one row
// per record and one column per field, read straight from the archive
// model's cell texts (no item object per cell).
#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include "arcshow.h"

class QTableView;

namespace t5::shell {

// The model's grid as a Qt table: row 0 of the grid (the column titles) is
// the horizontal header, grid rows 1.. are the table's rows.
class archive_table_model : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit archive_table_model(const t5::archive::archive_model &model, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Takes the grid's shape after a build. closed: shows nothing (the
    // records were damaged; the views stay closed).
    void refresh(bool closed);
    bool closed() const { return closed_; }

private:
    const t5::archive::archive_model &model_;
    bool closed_ = true;
    int rows_ = 0, columns_ = 0;  // the shape at the last refresh
};

class table_panel : public QWidget {
    Q_OBJECT
public:
    explicit table_panel(const t5::archive::archive_model &model, QWidget *parent = nullptr);

    QTableView *StringGrid1 = nullptr;
    archive_table_model *grid_model() { return grid_; }

    // After a rebuild: the new rows and every column at the default width,
    // (grid width - 30) div number of columns.
    void show_table(bool closed);
    int default_column_width() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply_default_widths();

    archive_table_model *grid_;
    bool default_widths_ = true;  // no column was sized by hand since the build
    bool applying_ = false;
};

}  // namespace t5::shell
