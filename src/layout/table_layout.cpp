/*
 * Turns a table box into a grid of rows and cells and then works out its column widths.
 * `BuildTableGrid` walks the table's children. It collects captions, turns column elements into
 * declared widths and reads row groups into `GroupSource` lists. It then places the first header
 * group, the bodies in source order and the first footer group, giving each cell a row, column and
 * spans. `ComputeColumnWidths` is a separate pass fed with each cell's minimum, maximum and width.
 * It gathers per-column minimums, maximums, fixed widths and percent shares, and settles on a
 * target table width. It then builds the column widths up from the minimums by steps until they
 * reach that target.
 */
#include "layout/table_layout.hpp"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <string_view>

namespace quirelle {

namespace {

// HTML's own limits on spans; a table of more columns than this is no table a book shows, and
// a hostile one must not make the grid's bookkeeping grow past it.
constexpr std::uint32_t kMaxColumnSpan = 1000;
constexpr std::uint32_t kMaxRowSpan = 65534;
// Caps both the number of declared column widths and the column any cell may occupy, so the grid's
// per-column vectors stay bounded.
constexpr std::uint32_t kMaxColumns = 1000;

// Reads an unsigned count after leading spaces and tabs. A missing element, a non-element, a
// missing attribute or text with no leading digits gives `fallback`. A number too large for 64
// bits gives `most`, and anything else is clamped to `most`. Trailing text is ignored: " 3x" gives
// 3, while "-2" gives the fallback because an unsigned parse rejects the sign. Zero comes back as
// 0, and each caller decides what that means.
std::uint32_t SpanAttribute(const DocumentTree& tree, NodeIndex element, std::string_view name,
                            std::uint32_t fallback, std::uint32_t most) {
    if (element == kNoNode || !tree.IsElement(element)) {
        return fallback;
    }
    const std::optional<std::string_view> text = tree.Attribute(element, name);
    if (!text) {
        return fallback;
    }
    std::string_view digits = *text;
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) {
        digits.remove_prefix(1);
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range) {
        return most;
    }
    if (error != std::errc() || end == digits.data()) {
        return fallback;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, most));
}

// A row as read from the tree; `box` stays kNoBox for a row made up of loose cells.
struct RowSource {
    BoxIndex box = kNoBox;
    std::vector<BoxIndex> cells;
};

// A row group as read; `box` stays kNoBox for a group formed from loose rows and cells directly in
// the table.
struct GroupSource {
    BoxIndex box = kNoBox;
    std::vector<RowSource> rows;
};

class GridBuilder {
  public:
    GridBuilder(const BoxTree& boxes, const DocumentTree& tree, const StyleTable& styles)
        : boxes_(boxes), tree_(tree), styles_(styles) {}

    // Groups are read in source order but placed header, bodies, footer, so grid row numbers
    // follow that order rather than the markup's.
    TableGrid Build(BoxIndex table) {
        std::vector<GroupSource> bodies;
        std::optional<GroupSource> header;
        std::optional<GroupSource> footer;
        // Rows and loose cells straight in the table form groups of their own between the
        // row groups, so that a row span never reaches into a group.
        GroupSource loose;
        // An empty loose group is dropped. Resetting afterwards lets the loose children after a
        // real group start a fresh group.
        const auto closeLoose = [&] {
            if (!loose.rows.empty()) {
                bodies.push_back(std::move(loose));
            }
            loose = GroupSource();
        };
        for (BoxIndex child = boxes_.box(table).firstChild; child != kNoBox;
             child = boxes_.box(child).nextSibling) {
            switch (Display(child)) {
                case CssDisplay::TableCaption:
                    grid_.captions.push_back(child);
                    break;
                case CssDisplay::TableColumn:
                case CssDisplay::TableColumnGroup:
                    AddColumns(child);
                    break;
                case CssDisplay::TableHeaderGroup:
                case CssDisplay::TableFooterGroup:
                case CssDisplay::TableRowGroup: {
                    closeLoose();
                    GroupSource group = ReadGroup(child);
                    // Only the first header and the first footer move; later ones stay where
                    // they stand, as bodies.
                    if (Display(child) == CssDisplay::TableHeaderGroup && !header) {
                        header = std::move(group);
                    } else if (Display(child) == CssDisplay::TableFooterGroup && !footer) {
                        footer = std::move(group);
                    } else {
                        bodies.push_back(std::move(group));
                    }
                    break;
                }
                // Rows, cells and anything else directly in the table join the current loose
                // group.
                default:
                    AddToGroup(loose, child);
                    break;
            }
        }
        // Loose children after the last row group still form a body.
        closeLoose();
        if (header) {
            PlaceGroup(*header);
        }
        for (const GroupSource& group : bodies) {
            PlaceGroup(group);
        }
        if (footer) {
            PlaceGroup(*footer);
        }
        return std::move(grid_);
    }

  private:
    CssDisplay Display(BoxIndex box) const {
        const Box& b = boxes_.box(box);
        // A box the markup made up (a run of text) is no table part, whatever its parent is.
        return b.node == kNoNode ? CssDisplay::Block : styles_[b.node].display;
    }

    // A column group with column children gives one run of widths per child: the child's own
    // width, or the group's when the child's is auto. A group with no column children counts as
    // columns itself, as does a lone column.
    void AddColumns(BoxIndex box) {
        const NodeIndex node = boxes_.box(box).node;
        const ComputedLength own = styles_[node].width;
        bool hasColumns = false;
        if (Display(box) == CssDisplay::TableColumnGroup) {
            for (BoxIndex child = boxes_.box(box).firstChild; child != kNoBox;
                 child = boxes_.box(child).nextSibling) {
                if (Display(child) == CssDisplay::TableColumn) {
                    hasColumns = true;
                    const ComputedLength width = styles_[boxes_.box(child).node].width;
                    AddColumnWidths(child, width.unit == LengthUnit::Auto ? own : width);
                }
            }
        }
        if (!hasColumns) {
            AddColumnWidths(box, own);
        }
    }

    // A span of 0 or a missing one counts as 1. Entries past kMaxColumns are dropped, so span="3"
    // with width 50px adds three 50px widths only while there is room.
    void AddColumnWidths(BoxIndex box, ComputedLength width) {
        const std::uint32_t span = std::max<std::uint32_t>(
            1, SpanAttribute(tree_, boxes_.box(box).node, "span", 1, kMaxColumnSpan));
        for (std::uint32_t i = 0; i < span && grid_.columnWidths.size() < kMaxColumns; ++i) {
            grid_.columnWidths.push_back(width);
        }
    }

    GroupSource ReadGroup(BoxIndex group) {
        GroupSource source;
        source.box = group;
        for (BoxIndex child = boxes_.box(group).firstChild; child != kNoBox;
             child = boxes_.box(child).nextSibling) {
            AddToGroup(source, child);
        }
        return source;
    }

    // A row joins the group; anything else is a cell, gathered with the cells next to it into
    // a row of their own.
    void AddToGroup(GroupSource& group, BoxIndex child) {
        const CssDisplay display = Display(child);
        if (display == CssDisplay::TableColumn || display == CssDisplay::TableColumnGroup ||
            display == CssDisplay::TableCaption) {
            return;
        }
        if (display == CssDisplay::TableRow) {
            RowSource row;
            row.box = child;
            for (BoxIndex cell = boxes_.box(child).firstChild; cell != kNoBox;
                 cell = boxes_.box(cell).nextSibling) {
                row.cells.push_back(cell);
            }
            group.rows.push_back(std::move(row));
            return;
        }
        // Starts an anonymous row unless the last row is already anonymous. Loose cells that
        // follow a real row therefore never join that row.
        if (group.rows.empty() || group.rows.back().box != kNoBox) {
            group.rows.emplace_back();
        }
        group.rows.back().cells.push_back(child);
    }

    // `freeFrom` is local to the group, so row spans are tracked only inside it. Rows are numbered
    // grid-wide from `first`.
    void PlaceGroup(const GroupSource& group) {
        const auto first = static_cast<std::uint32_t>(grid_.rows.size());
        const auto count = static_cast<std::uint32_t>(group.rows.size());
        // For each column, the first row of the group that no cell above reaches into.
        std::vector<std::uint32_t> freeFrom;
        for (std::uint32_t r = 0; r < count; ++r) {
            const RowSource& row = group.rows[r];
            grid_.rows.push_back({row.box, group.box});
            std::uint32_t column = 0;
            for (const BoxIndex box : row.cells) {
                // Skips columns still covered by a row span from above. If row 0 has a cell with
                // rowspan=2 at column 0, then freeFrom[0] is 2, and the first cell of row 1 lands
                // in column 1.
                while (column < freeFrom.size() && freeFrom[column] > r) {
                    ++column;
                }
                const NodeIndex node = boxes_.box(box).node;
                std::uint32_t columnSpan = std::max<std::uint32_t>(
                    1, SpanAttribute(tree_, node, "colspan", 1, kMaxColumnSpan));
                std::uint32_t rowSpan = SpanAttribute(tree_, node, "rowspan", 1, kMaxRowSpan);
                // A row span of 0, or one past the group's last row, is cut to the rows left: with
                // count 3, r 1 and rowspan 5, it becomes 2.
                if (rowSpan == 0 || rowSpan > count - r) {
                    rowSpan = count - r;
                }
                // Past the most columns a table has, cells share its last column rather than
                // go missing.
                column = std::min(column, kMaxColumns - 1);
                // Keeps column + columnSpan within kMaxColumns, so `freeFrom` and `grid_.columns`
                // never exceed it.
                columnSpan = std::min(columnSpan, kMaxColumns - column);
                if (freeFrom.size() < column + columnSpan) {
                    freeFrom.resize(column + columnSpan, 0);
                }
                for (std::uint32_t c = column; c < column + columnSpan; ++c) {
                    freeFrom[c] = std::max(freeFrom[c], r + rowSpan);
                }
                grid_.cells.push_back({box, first + r, column, rowSpan, columnSpan});
                grid_.columns = std::max(grid_.columns, column + columnSpan);
                column += columnSpan;
            }
        }
    }

    const BoxTree& boxes_;
    const DocumentTree& tree_;
    const StyleTable& styles_;
    TableGrid grid_;
};

// Spreads `extra` over `values` by `weights`, or evenly where the weights are all nothing.
void Spread(std::span<double> values, std::span<const double> weights, double extra) {
    if (values.empty() || extra <= 0) {
        return;
    }
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] +=
            total > 0 ? extra * weights[i] / total : extra / static_cast<double>(values.size());
    }
}

}  // namespace

TableGrid BuildTableGrid(const BoxTree& boxes, const DocumentTree& tree, const StyleTable& styles,
                         BoxIndex table) {
    TableGrid grid = GridBuilder(boxes, tree, styles).Build(table);
    // A table with more declared columns than any row fills still has those columns.
    grid.columns = std::max(grid.columns, static_cast<std::uint32_t>(grid.columnWidths.size()));
    return grid;
}

ColumnWidthResult ComputeColumnWidths(const ColumnWidthInput& input) {
    ColumnWidthResult result;
    const std::size_t n = input.columns;
    if (n == 0) {
        return result;
    }
    std::vector<double> minimum(n, 0.0);
    std::vector<double> maximum(n, 0.0);
    // -1 marks a column with no fixed width or no share; 0 and above is a set value.
    std::vector<double> fixed(n, -1.0);
    std::vector<double> percent(n, -1.0);
    for (std::size_t c = 0; c < std::min(n, input.columnWidths.size()); ++c) {
        const ComputedLength& width = input.columnWidths[c];
        if (width.unit == LengthUnit::Px) {
            fixed[c] = std::max(0.0, width.value);
        } else if (width.unit == LengthUnit::Percent) {
            percent[c] = std::max(0.0, width.value);
        }
    }
    std::vector<const TableCellWidths*> cells;
    for (const TableCellWidths& cell : input.cells) {
        // Cells starting at or past the last column are left out of the width calculation.
        if (cell.column < n) {
            cells.push_back(&cell);
        }
    }
    // Narrow spans first, so that a wide one only adds what its columns still lack.
    std::stable_sort(
        cells.begin(), cells.end(),
        [](const TableCellWidths* a, const TableCellWidths* b) { return a->span < b->span; });
    for (const TableCellWidths* cell : cells) {
        const std::size_t first = cell->column;
        // A span of 0 counts as 1, and spans running past the last column are cut to the columns
        // left.
        const std::size_t span =
            std::min<std::size_t>(std::max<std::uint32_t>(cell->span, 1), n - first);
        const double cellMin = std::max(0.0, cell->min);
        const double cellMax = std::max(cellMin, cell->max);
        if (span == 1) {
            minimum[first] = std::max(minimum[first], cellMin);
            maximum[first] = std::max(maximum[first], cellMax);
            if (cell->width.unit == LengthUnit::Px) {
                // A single-column cell can only raise a column's fixed width or share; the largest
                // any cell asks for wins.
                fixed[first] = std::max(fixed[first], cell->width.value);
            } else if (cell->width.unit == LengthUnit::Percent) {
                percent[first] = std::max(percent[first], cell->width.value);
            }
            continue;
        }
        const std::span<double> mins(minimum.data() + first, span);
        const std::span<double> maxes(maximum.data() + first, span);
        // The spacing between spanned columns counts toward the cell's width. With mins 40 and 50,
        // spacing 10 and a cell minimum of 120, the columns have 100, so 20 is spread.
        const double gaps = input.spacing * static_cast<double>(span - 1);
        // The weights are copied before the maximums change, so both spreads use the maximums as
        // they stood before this cell.
        const std::vector<double> weights(maxes.begin(), maxes.end());
        const double haveMin = std::accumulate(mins.begin(), mins.end(), 0.0) + gaps;
        Spread(mins, weights, cellMin - haveMin);
        const double haveMax = std::accumulate(maxes.begin(), maxes.end(), 0.0) + gaps;
        Spread(maxes, weights, cellMax - haveMax);
        if (cell->width.unit == LengthUnit::Percent) {
            // The spanned columns that set no share of their own take the cell's, by content.
            double set = 0;
            std::vector<std::size_t> unset;
            for (std::size_t c = first; c < first + span; ++c) {
                if (percent[c] >= 0) {
                    set += percent[c];
                } else {
                    unset.push_back(c);
                }
            }
            const double rest = cell->width.value - set;
            if (rest > 0 && !unset.empty()) {
                double weight = 0;
                for (const std::size_t c : unset) {
                    weight += maximum[c];
                }
                for (const std::size_t c : unset) {
                    // A 60% cell over one column set to 20% and two unset columns with maximums
                    // 100 and 300 leaves 40% to share. That gives those columns 10% and 30%.
                    percent[c] = weight > 0 ? rest * maximum[c] / weight
                                            : rest / static_cast<double>(unset.size());
                }
            }
        }
    }
    // Shares past the whole table are cut from the last columns that ask for them.
    double shares = 0;
    // Shares are capped as they accumulate, so 70% then 50% becomes 70% and 30%. A fixed width
    // replaces the column's maximum, but never drops below its minimum.
    for (std::size_t c = 0; c < n; ++c) {
        if (percent[c] >= 0) {
            percent[c] = std::min(percent[c], 100.0 - shares);
            shares += percent[c];
        }
        if (fixed[c] >= 0) {
            maximum[c] = std::max(minimum[c], fixed[c]);
        }
        maximum[c] = std::max(maximum[c], minimum[c]);
    }
    const double sumMin = std::accumulate(minimum.begin(), minimum.end(), 0.0);
    const double available = std::max(0.0, input.available);

    double target = 0;
    if (input.specified) {
        target = std::max(*input.specified, sumMin);
    } else {
        // As wide as the content wants, and wide enough that each share comes out right.
        double wanted = std::accumulate(maximum.begin(), maximum.end(), 0.0);
        double others = 0;
        for (std::size_t c = 0; c < n; ++c) {
            if (percent[c] > 0) {
                // A column with maximum m at share p needs a table of m*100/p; m 100 at 25% asks
                // for 400.
                wanted = std::max(wanted, maximum[c] * 100.0 / percent[c]);
            } else if (percent[c] < 0) {
                others += maximum[c];
            }
        }
        if (shares > 0 && shares < 100 && others > 0) {
            // The columns without a share must fit in what the shares leave: shares of 60% with
            // 200 of other content ask for 500.
            wanted = std::max(wanted, others * 100.0 / (100.0 - shares));
        } else if (shares >= 100 && others > 0) {
            // Shares take the whole table yet other columns still want room, so the table takes
            // all available width.
            wanted = available;
        }
        target = std::max(wanted, sumMin);
    }
    // Never past the area's right edge, even when the minimums are: then they shrink.
    target = std::min(target, available);

    std::vector<double>& widths = result.widths;
    widths.assign(n, 0.0);
    // When the target is at or below the sum of minimums, columns shrink in proportion to their
    // minimums. Minimums 100 and 300 at a target of 200 give 50 and 150. With no minimums at all,
    // the target is split evenly.
    if (target <= sumMin) {
        for (std::size_t c = 0; c < n; ++c) {
            widths[c] = sumMin > 0 ? minimum[c] * target / sumMin : target / static_cast<double>(n);
        }
    } else {
        // The widths by steps: minimums; then shares; then fixed widths; then every other
        // column at its maximum. The target falls between two steps, or past the last.
        std::vector<std::vector<double>> steps(4, minimum);
        for (std::size_t c = 0; c < n; ++c) {
            const bool share = percent[c] >= 0;
            const bool set = !share && fixed[c] >= 0;
            // The share is taken of the target width, but a column never goes below its minimum.
            const double shared = share ? std::max(minimum[c], percent[c] * target / 100.0) : 0;
            steps[1][c] = share ? shared : minimum[c];
            steps[2][c] = share ? shared : set ? maximum[c] : minimum[c];
            steps[3][c] = share ? shared : maximum[c];
        }
        std::vector<double> sums;
        for (const std::vector<double>& step : steps) {
            sums.push_back(std::accumulate(step.begin(), step.end(), 0.0));
        }
        // Finds the first step whose sum reaches the target and interpolates linearly from the
        // step before. With sums 100 and 180 at a target of 140, k is 1 and t is 0.5.
        std::size_t k = 1;
        while (k < steps.size() && target > sums[k]) {
            ++k;
        }
        if (k < steps.size()) {
            const double range = sums[k] - sums[k - 1];
            const double t = range > 0 ? (target - sums[k - 1]) / range : 1.0;
            for (std::size_t c = 0; c < n; ++c) {
                widths[c] = steps[k - 1][c] + t * (steps[k][c] - steps[k - 1][c]);
            }
        } else {
            // The target lies beyond every step, so all columns start at their maximums or shares
            // and the remainder is spread.
            widths = steps[3];
            // What is left goes to the columns free to grow: those of automatic width by their
            // content, then the fixed ones, then the shares, then all alike.
            std::vector<double> weights(n, 0.0);
            // Gives the columns `wants` selects a weight, either their current width or 1. It
            // returns whether any weight came out positive, which decides whether the next choice
            // is tried.
            const auto pick = [&](auto&& wants, bool byWidth) {
                bool any = false;
                for (std::size_t c = 0; c < n; ++c) {
                    if (wants(c)) {
                        weights[c] = byWidth ? widths[c] : 1.0;
                        any = any || weights[c] > 0;
                    }
                }
                return any;
            };
            const auto automatic = [&](std::size_t c) { return percent[c] < 0 && fixed[c] < 0; };
            if (!pick(automatic, true) && !pick(automatic, false) &&
                !pick([&](std::size_t c) { return fixed[c] >= 0; }, true) &&
                !pick([&](std::size_t c) { return percent[c] >= 0; }, true)) {
                std::fill(weights.begin(), weights.end(), 1.0);
            }
            Spread(widths, weights, target - sums[3]);
        }
    }
    // The total is the sum of the widths actually given out; `available` caps the target above,
    // and callers read this total rather than recomputing it.
    result.total = std::accumulate(widths.begin(), widths.end(), 0.0);
    return result;
}

}  // namespace quirelle
