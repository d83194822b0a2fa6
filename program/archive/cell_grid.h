// The table's store of cell texts (UTF-8): row 0 the column headers, the rows
// below one record each. The text view, the graph and the exports read the
// decoded values back from here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace t5::archive {

class cell_grid {
public:
    int32_t rows() const { return rows_; }
    int32_t columns() const { return columns_; }

    // Empty text for a cell outside the grid.
    const std::string &cell(int32_t row, int32_t column) const
    {
        if (row < 0 || column < 0 || row >= rows_ || column >= columns_)
            return empty_;
        return cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
    }
    // The cell must lie inside the grid.
    std::string &at(int32_t row, int32_t column)
    {
        return cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
    }

    // New shape; every cell empty (kept storage is reused).
    void reset(int32_t rows, int32_t columns)
    {
        rows_ = rows < 0 ? 0 : rows;
        columns_ = columns < 0 ? 0 : columns;
        const size_t n = static_cast<size_t>(rows_) * static_cast<size_t>(columns_);
        if (cells_.size() < n)
            cells_.resize(n);
        for (size_t i = 0; i < n; ++i)
            cells_[i].clear();
    }
    // Fewer rows; the cells beyond are kept as storage only.
    void set_rows(int32_t rows)
    {
        if (rows >= 0 && rows <= rows_)
            rows_ = rows;
    }
    void clear_row(int32_t row)
    {
        for (int32_t c = 0; c < columns_; ++c)
            at(row, c).clear();
    }

private:
    int32_t rows_ = 0;
    int32_t columns_ = 0;
    std::vector<std::string> cells_;
    std::string empty_;
};

}  // namespace t5::archive
