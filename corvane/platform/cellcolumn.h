#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The values of one column of a grid, row by row. A row keeps a value only once it, or
// a row below it, is given one: a column nobody writes to (the status of fresh results,
// the row tags, the colours of plain columns) costs no memory however many rows the grid
// has, and appending rows costs the columns nothing. Values are kept in one block, which
// grows a row at a time as rows are written in order.
template <typename T> class CellColumn {
public:
    const T& at(std::size_t row) const { return row < values_.size() ? values_[row] : empty(); }

    // The value of a row, to be written.
    T& writable(std::size_t row) {
        while (values_.size() <= row)
            values_.emplace_back();
        return values_[row];
    }

    // Whether any row has been written to since the column was made or cleared.
    bool used() const { return !values_.empty(); }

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

    // order[i] is the old position of the row that moves to position i; order holds
    // every row of the grid.
    void permute(const std::vector<int>& order) {
        if (!used())
            return;
        values_.resize(std::max(values_.size(), order.size()));
        std::vector<T> moved;
        moved.reserve(order.size());
        // The rows are read in no order: asking for a row some way ahead keeps the
        // processor from waiting for each in turn.
        constexpr std::size_t kAhead = 16;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i + kAhead < order.size())
                __builtin_prefetch(&values_[std::size_t(order[i + kAhead])]);
            moved.push_back(std::move(values_[std::size_t(order[i])]));
        }
        values_ = std::move(moved);
    }

    void clear() { values_ = {}; }

private:
    static const T& empty() {
        static const T value{};
        return value;
    }

    std::vector<T> values_;
};
