// Tables: the column widths on their own (numbers in, numbers out, no fonts), then small tables
// laid out, read through the page's words and block boxes as --dump-layout writes them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "layout/document_layout.hpp"
#include "layout/table_layout.hpp"
#include "support/laid_page.hpp"

namespace quirelle {
namespace {

// ----- Column widths -----

TableCellWidths Cell(std::uint32_t column, double min, double max, std::uint32_t span = 1,
                     ComputedLength width = ComputedLength::Auto()) {
    return {column, span, min, max, width};
}

TEST(ColumnWidthsTest, ShareTheAreaByContent) {
    struct Case {
        const char* name;
        ColumnWidthInput input;
        std::vector<double> widths;
    };
    const Case cases[] = {
        {"narrow content keeps its widest line",
         {2, {Cell(0, 10, 40), Cell(1, 20, 60)}, {}, 0, 500, {}},
         {40, 60}},
        {"too wide shrinks towards the minimums",
         {2, {Cell(0, 10, 300), Cell(1, 30, 300)}, {}, 0, 240, {}},
         // Each column's room above its minimum grows in proportion to what it wants more.
         {10 + 200 * 290.0 / 560, 30 + 200 * 270.0 / 560}},
        {"minimums past the area shrink in proportion, never past it",
         {2, {Cell(0, 100, 100), Cell(1, 300, 300)}, {}, 0, 200, {}},
         {50, 150}},
        {"a span adds only what its columns lack, by their content",
         {2, {Cell(0, 10, 20), Cell(1, 10, 60), Cell(0, 10, 200, 2)}, {}, 4, 500, {}},
         {20 + 116 * 0.25, 60 + 116 * 0.75}},
        {"a span its columns already hold adds nothing",
         {2, {Cell(0, 10, 80), Cell(1, 10, 80), Cell(0, 10, 50, 2)}, {}, 4, 500, {}},
         {80, 80}},
        {"a percentage of the table is met first",
         {2, {Cell(0, 10, 20, 1, ComputedLength::Percent(50)), Cell(1, 10, 20)}, {}, 0, 400, {}},
         // Wide enough that 20 is half of the table.
         {20, 20}},
        {"percentages with a given table width",
         {2, {Cell(0, 10, 20, 1, ComputedLength::Percent(25)), Cell(1, 10, 20)}, {}, 0, 400, 400},
         {100, 300}},
        {"a fixed width holds while there is room",
         {2, {Cell(0, 10, 20, 1, ComputedLength::Px(150)), Cell(1, 10, 30)}, {}, 0, 500, {}},
         {150, 30}},
        {"col elements set widths",
         {2, {Cell(0, 5, 5), Cell(1, 5, 5)}, {ComputedLength::Px(70)}, 0, 500, {}},
         {70, 5}},
        {"a given table width beyond the content goes to the automatic columns",
         {2, {Cell(0, 10, 20, 1, ComputedLength::Px(50)), Cell(1, 10, 100)}, {}, 0, 500, 350},
         {50, 300}},
        {"empty cells take nothing until there is width to give",
         {3, {Cell(0, 0, 0), Cell(1, 0, 0), Cell(2, 0, 0)}, {}, 0, 500, {}},
         {0, 0, 0}},
        {"empty columns share a given width alike",
         {2, {Cell(0, 0, 0), Cell(1, 0, 0)}, {}, 0, 500, 100},
         {50, 50}},
        {"a table wider than asked stays inside the area",
         {1, {Cell(0, 10, 20)}, {}, 0, 300, 900},
         {300}},
        {"a span past the last column is cut to the grid",
         {1, {Cell(0, 10, 40, 3)}, {}, 0, 500, {}},
         {40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColumnWidthResult result = ComputeColumnWidths(c.input);
        ASSERT_EQ(result.widths.size(), c.widths.size());
        double total = 0;
        for (std::size_t i = 0; i < c.widths.size(); ++i) {
            EXPECT_NEAR(result.widths[i], c.widths[i], 0.01) << "column " << i;
            total += result.widths[i];
        }
        EXPECT_NEAR(result.total, total, 0.01);
        EXPECT_LE(result.total, c.input.available + 0.01);
    }
}

// ----- Tables laid out -----

constexpr double kWidth = 600;

struct Laid : testing::LaidPage {
    // The block box of the element with this id; a failure if it made none.
    BlockBox Block(std::string_view id) const {
        const NodeIndex element = layout->tree.FindId(id);
        for (const BlockBox& block : page().blocks) {
            if (block.element == element && element != kNoNode) {
                return block;
            }
        }
        ADD_FAILURE() << "no block for #" << id;
        return {};
    }
    // Every word with its line's baseline, by text.
    std::multimap<std::string, std::pair<PlacedWord, LineBox>> Words() const {
        std::multimap<std::string, std::pair<PlacedWord, LineBox>> words;
        for (const LineBox& line : page().lines) {
            for (std::uint32_t w = line.firstWord; w < line.firstWord + line.wordCount; ++w) {
                words.emplace(std::string(page().WordText(page().words[w])),
                              std::make_pair(page().words[w], line));
            }
        }
        return words;
    }
};

Laid LayOut(const std::string& body, const std::string& head = "", double width = kWidth) {
    return {testing::LayOutBody(body, head, width)};
}

// Every word stands inside the block of the cell named by the word's first letter (cell ids
// are "cell-a", "cell-b", ...), within its columns' x range and its rows' y range.
void ExpectWordsInTheirCells(const Laid& laid) {
    const auto words = laid.Words();
    ASSERT_FALSE(words.empty());
    for (const auto& [text, placed] : words) {
        SCOPED_TRACE(text);
        const BlockBox cell = laid.Block(std::string("cell-") + text[0]);
        const auto& [word, line] = placed;
        EXPECT_GE(word.x, cell.x - 0.01);
        EXPECT_LE(word.x + word.width, cell.x + cell.width + 0.01);
        EXPECT_GE(line.top, cell.y - 0.01);
        EXPECT_LE(line.top + line.height, cell.y + cell.height + 0.01);
    }
}

TEST(TableLayoutTest, WordsOfASpanningTableStayInTheirCells) {
    const Laid laid = LayOut(
        "<table border='1'>"
        "<tr><td id='cell-a' colspan='2'>aaa aaaa aacross aboth acolumns</td>"
        "<td id='cell-b' rowspan='2'>bb bbb bdown btwo brows</td></tr>"
        "<tr><td id='cell-c'>ccc</td><td id='cell-d'>ddd dd</td></tr>"
        "<tr><td id='cell-e'>eee</td><td id='cell-f'>f</td><td id='cell-g'>ggg</td></tr>"
        "</table>");
    ExpectWordsInTheirCells(laid);
    const BlockBox a = laid.Block("cell-a");
    const BlockBox b = laid.Block("cell-b");
    const BlockBox c = laid.Block("cell-c");
    const BlockBox d = laid.Block("cell-d");
    const BlockBox e = laid.Block("cell-e");
    const BlockBox g = laid.Block("cell-g");
    // The span covers the two columns under it, the row span the two rows beside it.
    EXPECT_NEAR(a.x, c.x, 0.01);
    EXPECT_NEAR(a.x + a.width, d.x + d.width, 0.01);
    EXPECT_NEAR(b.y, a.y, 0.01);
    EXPECT_NEAR(b.y + b.height, c.y + c.height, 0.01);
    EXPECT_NEAR(g.x, b.x, 0.01);
    // Rows stack, one under the other; cells of a row stand side by side.
    EXPECT_GT(c.y, a.y + a.height - 0.01);
    EXPECT_GT(e.y, c.y + c.height - 0.01);
    EXPECT_NEAR(c.y, d.y, 0.01);
    EXPECT_GT(d.x, c.x + c.width - 0.01);
}

TEST(TableLayoutTest, ATooWideTableStaysInsideTheTextWidth) {
    std::string row;
    for (char letter = 'a'; letter <= 'f'; ++letter) {
        row += std::string("<td id='cell-") + letter + "'>";
        for (int i = 0; i < 12; ++i) {
            row += std::string(6, letter) + " ";
        }
        row += std::string(30, letter) + "</td>";
    }
    const Laid laid = LayOut(
        "<table id='table' border='1' cellspacing='4'><tr>" + row + "</tr></table>", "", 400);
    ExpectWordsInTheirCells(laid);
    // The body's margins leave the text 360 wide from 20.
    for (const char* id : {"table", "cell-a", "cell-f"}) {
        const BlockBox block = laid.Block(id);
        EXPECT_GE(block.x, 19.99) << id;
        EXPECT_LE(block.x + block.width, 380.01) << id;
    }
    for (const PlacedWord& word : laid.page().words) {
        EXPECT_LE(word.x + word.width, 380.01) << laid.page().WordText(word);
    }
}

TEST(TableLayoutTest, TheCaptionStandsCentredAboveTheTable) {
    const Laid laid = LayOut(
        "<table id='table' style='margin: 0 auto'><caption id='caption'>Cap</caption>"
        "<tbody><tr><td>first</td><td>second cell of the row</td></tr></tbody>"
        "<thead><tr><td>head</td></tr></thead><tfoot><tr><td>foot</td></tr></tfoot></table>");
    const auto words = laid.Words();
    const BlockBox table = laid.Block("table");
    const BlockBox caption = laid.Block("caption");
    const auto& [cap, capLine] = words.find("Cap")->second;
    EXPECT_LE(caption.y + caption.height, table.y + 0.01);
    EXPECT_NEAR(caption.width, table.width, 0.01);
    EXPECT_NEAR(cap.x - caption.x, caption.x + caption.width - cap.x - cap.width, 1.0);
    // The table is as wide as its content, centred in the text width (20 to 580).
    EXPECT_LT(table.width, 400);
    EXPECT_NEAR(table.x - 20, 580 - table.x - table.width, 1.0);
    // The header's row comes first and the footer's last, wherever they were written.
    const double head = words.find("head")->second.second.top;
    const double first = words.find("first")->second.second.top;
    const double foot = words.find("foot")->second.second.top;
    EXPECT_LT(head, first);
    EXPECT_LT(first, foot);
}

TEST(TableLayoutTest, CellsAlignVertically) {
    const Laid laid = LayOut(
        "<table><tr style='height: 100px'>"
        "<td id='top' style='vertical-align: top'>top</td>"
        "<td id='middle' style='vertical-align: middle'>middle</td>"
        "<td id='bottom' style='vertical-align: bottom'>bottom</td>"
        "<td style='vertical-align: baseline'>base</td>"
        "<td style='vertical-align: baseline; font-size: 30px'>BIG</td></tr></table>");
    const auto words = laid.Words();
    const auto line = [&](const char* text) { return words.find(text)->second.second; };
    const BlockBox cell = laid.Block("top");
    EXPECT_NEAR(cell.height, 100, 0.01);
    // Inside the cells' 1px padding: at the top, in the middle, at the bottom.
    EXPECT_NEAR(line("top").top, cell.y + 1, 0.01);
    EXPECT_NEAR(line("middle").top + line("middle").height / 2, cell.y + 50, 0.01);
    EXPECT_NEAR(line("bottom").top + line("bottom").height, cell.y + 99, 0.01);
    const auto baseline = [&](const char* text) { return line(text).baseline; };
    EXPECT_NEAR(baseline("base"), baseline("BIG"), 0.01);
}

TEST(TableLayoutTest, LooseCellsAndRowsFormTheirOwnRows) {
    // Cells straight in the table share one row; a row straight in the table is a row.
    const Laid laid = LayOut(
        "<table><td id='cell-a'>a1</td><td id='cell-b'>b1</td>"
        "<tr><td id='cell-c'>c1</td></tr></table>");
    ExpectWordsInTheirCells(laid);
    EXPECT_NEAR(laid.Block("cell-a").y, laid.Block("cell-b").y, 0.01);
    EXPECT_GT(laid.Block("cell-b").x, laid.Block("cell-a").x);
    EXPECT_GT(laid.Block("cell-c").y, laid.Block("cell-a").y);
}

TEST(TableLayoutTest, CollapsedBordersAreDrawnOnce) {
    const Laid separate = LayOut(
        "<table style='border-spacing: 6px 3px'><tr><td id='cell-a' style='border: 2px "
        "solid'>a</td><td id='cell-b' style='border: 2px solid'>b</td></tr></table>");
    EXPECT_NEAR(
        separate.Block("cell-b").x - separate.Block("cell-a").x - separate.Block("cell-a").width, 6,
        0.01);
    const Laid collapsed = LayOut(
        "<table style='border-collapse: collapse'><tr><td id='cell-a' style='border: 2px "
        "solid'>a</td><td id='cell-b' style='border: 2px solid'>b</td></tr></table>");
    // The two borders between the cells lie on each other.
    EXPECT_NEAR(collapsed.Block("cell-b").x,
                collapsed.Block("cell-a").x + collapsed.Block("cell-a").width - 2, 0.01);
}

}  // namespace
}  // namespace quirelle
