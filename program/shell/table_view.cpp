// The table tab.
#include "table_view.h"

#include <algorithm>

#include <QHeaderView>
#include <QResizeEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace t5::shell {

archive_table_model::archive_table_model(const t5::archive::archive_model &model, QObject *parent)
    : QAbstractTableModel(parent), model_(model)
{
}

// A flat table: only the invisible root has children.
int archive_table_model::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int archive_table_model::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : columns_; }

QVariant archive_table_model::data(const QModelIndex &index, int role) const
{
    // rows_ and columns_ come from the last refresh rather than the live grid, and table row r
    // reads grid row r + 1 because grid row 0 holds the titles.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_ || index.column() >= columns_)
        return {};
    // A cell outside the present grid (a build under way) reads as empty.
    return QString::fromStdString(model_.table().cell(index.row() + 1, index.column()));
}

QVariant archive_table_model::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row numbers count from 1, though table_panel hides the vertical header.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= columns_)
        return {};
    // Column titles are grid row 0.
    return QString::fromStdString(model_.table().cell(0, section));
}

void archive_table_model::refresh(bool closed)
{
    // The reset brackets the shape change so attached views drop every index they hold.
    beginResetModel();
    closed_ = closed;
    const t5::archive::cell_grid &g = model_.table();
    // The titles row is left out: a grid of 5 rows shows 4, and an empty grid gives 0 rather than
    // -1.
    rows_ = closed ? 0 : std::max(0, g.rows() - 1);
    columns_ = closed ? 0 : g.columns();
    endResetModel();
}

table_panel::table_panel(const t5::archive::archive_model &model, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("table_panel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    StringGrid1 = new QTableView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    grid_ = new archive_table_model(model, this);
    StringGrid1->setModel(grid_);
    // One fixed header row, no fixed column; the user may size the columns.
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of one text line plus 6 pixels.
    StringGrid1->verticalHeader()->setDefaultSectionSize(StringGrid1->fontMetrics().height() + 6);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    StringGrid1->setWordWrap(false);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(StringGrid1);
    // Only a resize made by the user clears default_widths_; applying_ screens out the ones caused
    // by apply_default_widths.
    connect(StringGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!applying_)
            default_widths_ = false;
    });
}

int table_panel::default_column_width() const
{
    const int columns = grid_->columnCount();
    // With no columns, the header's current default is kept.
    if (columns <= 0)
        return StringGrid1->horizontalHeader()->defaultSectionSize();
    // Example: a 630-pixel view with 6 columns gives (630 - 30) / 6 = 100; the result is never
    // below 1.
    return std::max(1, (StringGrid1->width() - 30) / columns);
}

void table_panel::apply_default_widths()
{
    // applying_ is raised around the resizes so the sectionResized handler does not count them as
    // the user's.
    applying_ = true;
    const int w = default_column_width();
    QHeaderView *h = StringGrid1->horizontalHeader();
    // Also set as the default so any column that appears later starts at the same width.
    h->setDefaultSectionSize(w);
    for (int c = 0; c < grid_->columnCount(); ++c)
        h->resizeSection(c, w);
    applying_ = false;
}

void table_panel::show_table(bool closed)
{
    grid_->refresh(closed);
    // A new build drops any widths sized by hand.
    default_widths_ = true;
    apply_default_widths();
}

void table_panel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The widths follow the grid until the user sizes a column.
    if (default_widths_)
        apply_default_widths();
}

}  // namespace t5::shell
