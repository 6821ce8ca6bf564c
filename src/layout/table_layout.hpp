#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "document/document_tree.hpp"
#include "layout/box_tree.hpp"
#include "style/computed_style.hpp"
#include "style/style_table.hpp"

namespace quirelle {

// ----- The grid of a table: which box stands in which row and columns -----

struct TableGridCell {
    // The cell's box; where the markup left the cell out (text or a block straight in a row or
    // a table), the box that stands in for it.
    BoxIndex box = kNoBox;
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    std::uint32_t rowSpan = 1;
    std::uint32_t columnSpan = 1;
};

struct TableGridRow {
    BoxIndex box = kNoBox;    // kNoBox for a row the markup left out
    BoxIndex group = kNoBox;  // its thead, tbody or tfoot; kNoBox straight in the table
};

struct TableGrid {
    std::vector<BoxIndex> captions;
    // In drawing order: the header groups first, then the bodies and loose rows, then the
    // footer groups.
    std::vector<TableGridRow> rows;
    // By row, then by column.
    std::vector<TableGridCell> cells;
    // What `col` elements ask of each column; auto for a column none of them sets.
    std::vector<ComputedLength> columnWidths;
    std::uint32_t columns = 0;
};

// Reads the rows, cells and spans of the table box `table`: `colspan` and `rowspan` (a row
// span never reaches past its row group, and 0 runs to the group's end), with the rows and
// cells the markup leaves out made up as CSS says.
TableGrid BuildTableGrid(const BoxTree& boxes, const DocumentTree& tree, const StyleTable& styles,
                         BoxIndex table);

// ----- Column widths -----

// What one cell needs, in px of its border box: the narrowest it can be (its longest word or
// picture) and the width its content takes unbroken; `width` is the cell's own, px of the
// border box or a percentage of the table.
struct TableCellWidths {
    std::uint32_t column = 0;
    std::uint32_t span = 1;
    double min = 0;
    double max = 0;
    ComputedLength width = ComputedLength::Auto();
};

struct ColumnWidthInput {
    std::uint32_t columns = 0;
    std::vector<TableCellWidths> cells;
    // From `col` elements, px or percent, by column; may be shorter than `columns`.
    std::vector<ComputedLength> columnWidths;
    // The gap between two columns, which a cell spanning them covers too.
    double spacing = 0;
    // What the columns may take together, gaps between them left out.
    double available = 0;
    // The table's own width, turned into the columns' share; nothing for auto.
    std::optional<double> specified;
};

struct ColumnWidthResult {
    std::vector<double> widths;
    double total = 0;  // the columns' widths added up, gaps left out
};

// Automatic table layout: each column between its minimum and its maximum, percentages and
// fixed widths served first, the table no wider than `available` even when its columns'
// minimums are (they shrink in proportion, and the words in them break).
ColumnWidthResult ComputeColumnWidths(const ColumnWidthInput& input);

}  // namespace quirelle
