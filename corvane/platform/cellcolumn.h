#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <vector>

// The values of one column of a grid, row by row. Until a row is given a value other
// than the default, the column keeps nothing at all: a column nobody writes to (the
// status of fresh results, the row tags, the colours of plain columns) costs no memory
// however many rows the grid has. Once written to, it holds a value for every row.
// Values are kept in a deque, so a growing column never moves the values it has.
template <typename T> class CellColumn {
public:
    const T& at(std::size_t row) const { return row < values_.size() ? values_[row] : empty(); }

    // The value of a row, to be written; rows is the grid's row count.
    T& writable(std::size_t row, std::size_t rows) {
        if (values_.size() < rows)
            values_.resize(rows);
        return values_[row];
    }

    // Whether any row has been written to since the column was made or cleared.
    bool used() const { return !values_.empty(); }

    // Follows the grid's row count.
    void resize(std::size_t rows) {
        if (used())
            values_.resize(rows);
    }

    void erase(std::size_t row) {
        if (row < values_.size())
            values_.erase(values_.begin() + std::ptrdiff_t(row));
    }

    // Removes the rows at these positions, given in increasing order, without repeats.
    void eraseSorted(const std::vector<int>& rows) {
        std::size_t kept = 0;
        auto removed = rows.begin();
        for (std::size_t i = 0; i < values_.size(); ++i) {
            if (removed != rows.end() && std::size_t(*removed) == i) {
                ++removed;
                continue;
            }
            if (kept != i)
                values_[kept] = std::move(values_[i]);
            ++kept;
        }
        values_.resize(kept);
    }

    // order[i] is the old position of the row that moves to position i.
    void permute(const std::vector<int>& order) {
        if (!used())
            return;
        std::deque<T> moved;
        for (int from : order)
            moved.push_back(std::move(values_[std::size_t(from)]));
        values_ = std::move(moved);
    }

    void clear() { values_ = {}; }

private:
    static const T& empty() {
        static const T value{};
        return value;
    }

    std::deque<T> values_;
};
