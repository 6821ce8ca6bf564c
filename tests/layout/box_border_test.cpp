// Borders as a designer styles them: what the layout keeps of each side and corner, seen
// through --dump-layout's block lines, and which boxes need the painter's border item.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "layout/document_layout.hpp"
#include "layout/page_layout_dump.hpp"
#include "support/json_reader.hpp"
#include "support/layout_fixture.hpp"

namespace quirelle {
namespace {

using testing::JsonValue;
using testing::LayoutFixture;
using testing::Page;

class BoxBorderTest : public LayoutFixture {
  protected:
    // The dump's block line of the first element named `name`.
    JsonValue BlockOf(const std::string& name) const {
        const std::unique_ptr<DocumentLayout>& rendered = view_.Data().rendered;
        if (!rendered) {
            ADD_FAILURE() << "nothing rendered";
            return {};
        }
        std::ostringstream out;
        WritePageLayoutDump(out, rendered->page, rendered->tree, 0);
        const auto lines = testing::ParseJsonLines(out.str());
        if (!lines) {
            ADD_FAILURE() << "the dump is not JSON lines";
            return {};
        }
        for (const JsonValue& line : *lines) {
            if (line["kind"].string == "block" && line["element"].string == name) {
                return line;
            }
        }
        ADD_FAILURE() << "no block " << name;
        return {};
    }

    std::size_t ItemsOf(DisplayItem::Kind kind) const {
        std::size_t count = 0;
        for (const DisplayItem& item : RenderedPage()->items) {
            count += item.kind == kind ? 1 : 0;
        }
        return count;
    }
};

TEST_F(BoxBorderTest, EachSideKeepsItsStyleWidthAndColourAndEachCornerItsRadius) {
    Render(
        Page("<div style='border-style: dashed solid double dotted; "
             "border-width: 1px 2px 6px 4px; border-color: red lime blue #123456; "
             "border-radius: 3px 4px 5px 6px'>x</div>"));
    const JsonValue block = BlockOf("div");
    ASSERT_EQ(block["border"].array.size(), 4u);
    const struct {
        const char* style;
        double width;
        const char* color;
    } sides[] = {{"dashed", 1, "#ff0000"},
                 {"solid", 2, "#00ff00"},
                 {"double", 6, "#0000ff"},
                 {"dotted", 4, "#123456"}};
    for (std::size_t side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        const JsonValue& got = block["border"].array[side];
        EXPECT_EQ(got["style"].string, sides[side].style);
        EXPECT_EQ(got["width"].number, sides[side].width);
        EXPECT_EQ(got["color"].string, sides[side].color);
    }
    ASSERT_EQ(block["radius"].array.size(), 4u);
    const double radii[] = {3, 4, 5, 6};
    for (std::size_t corner = 0; corner < 4; ++corner) {
        EXPECT_EQ(block["radius"].array[corner].number, radii[corner]);
    }
    EXPECT_EQ(ItemsOf(DisplayItem::Kind::Border), 1u);
}

TEST_F(BoxBorderTest, WhichBoxesDrawThroughTheBorderItem) {
    const struct {
        const char* style;
        bool dumped;  // the block line shows a border
        std::size_t borderItems;
    } cases[] = {
        {"", false, 0},
        {"background: yellow", false, 0},
        // A plain square solid border stays four rectangles, as before.
        {"border: 2px solid red", true, 0},
        {"border-bottom: 3px dotted red", true, 1},
        {"border: 3px double red", true, 1},
        {"background: yellow; border-radius: 8px", true, 1},
        // A style with no colour to show, or a width with no style, is no border.
        {"border: 2px dashed transparent", false, 0},
        {"border-width: 4px; border-radius: 3px", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        Render(Page(std::string("<div style='") + c.style + "'>x</div>"));
        EXPECT_EQ(BlockOf("div")["border"].kind == JsonValue::Kind::Array, c.dumped);
        EXPECT_EQ(ItemsOf(DisplayItem::Kind::Border), c.borderItems);
    }
}

// Corners larger than their box shrink together, as a pill: 30px corners on a 20px-high box
// become 10px, half its height.
TEST_F(BoxBorderTest, CornersTooLargeForTheBoxShrinkTogether) {
    Render(
        Page("<div style='width: 100px; height: 20px; background: red; "
             "border-radius: 30px'></div>"));
    const JsonValue block = BlockOf("div");
    ASSERT_EQ(block["radius"].array.size(), 4u);
    for (const JsonValue& radius : block["radius"].array) {
        EXPECT_DOUBLE_EQ(radius.number, 10);
    }
}

TEST_F(BoxBorderTest, TableCellsKeepTheirOwnBorders) {
    Render(
        Page("<table><tr><td style='border: 2px dotted blue'>a</td>"
             "<td style='border: 1px solid red'>b</td></tr></table>"));
    const JsonValue cell = BlockOf("td");
    ASSERT_EQ(cell["border"].array.size(), 4u);
    EXPECT_EQ(cell["border"].array[0]["style"].string, "dotted");
    EXPECT_EQ(cell["border"].array[0]["color"].string, "#0000ff");
    EXPECT_EQ(ItemsOf(DisplayItem::Kind::Border), 1u);
}

// A highlighted span that wraps is boxed on each line it reaches: its start's border on the
// first piece, its end's on the last, its top and bottom on every one, each under its words.
TEST_F(BoxBorderTest, AWrappedInlineSpanIsBoxedOnEachOfItsLines) {
    Render(Page("<p>aaaa <span style='border: 1px solid red; background: #ff0'>bbbb cccc dddd "
                "eeee ffff</span> gggg</p>"),
           150);
    const PageLayout& page = *RenderedPage();
    ASSERT_GE(page.borders.size(), 2u) << "the span should wrap at this width";
    const testing::TracedWord first = WordAt("bbbb");
    const testing::TracedWord last = WordAt("ffff");
    ASSERT_NE(first.baseline, last.baseline);
    const auto holds = [](const PlacedBorder& border, const testing::TracedWord& word) {
        return border.x <= word.x + 0.01 && border.x + border.width >= word.x + word.width - 0.01 &&
               border.y < word.baseline && border.y + border.height > word.baseline;
    };
    const PlacedBorder& opening = page.borders.front();
    const PlacedBorder& closing = page.borders.back();
    EXPECT_TRUE(holds(opening, first));
    EXPECT_TRUE(holds(closing, last));
    EXPECT_FALSE(holds(opening, WordAt("aaaa")));
    EXPECT_FALSE(holds(closing, WordAt("gggg")));
    for (const PlacedBorder& border : page.borders) {
        EXPECT_EQ(border.widths[0], 1);
        EXPECT_EQ(border.widths[2], 1);
        EXPECT_EQ(border.widths[3], &border == &opening ? 1 : 0);
        EXPECT_EQ(border.widths[1], &border == &closing ? 1 : 0);
        EXPECT_EQ(border.background, (RgbaColor{255, 255, 0, 255}));
    }
}

}  // namespace
}  // namespace quirelle
