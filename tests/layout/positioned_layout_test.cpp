// Positioned boxes, cut boxes and background pictures, read from the laid-out page.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "platform/cairo_handles.hpp"
#include "support/laid_page.hpp"

namespace quirelle {
namespace {

using testing::kLaidMargin;
using testing::LaidPage;
using testing::LayOutBody;

TEST(PositionedLayout, RelativeBoxIsDrawnMovedAndTheFlowStays) {
    const LaidPage plain = LayOutBody("<p>Before</p><p>Moved</p><p>After</p>");
    const LaidPage moved = LayOutBody(
        "<p>Before</p><p style='position:relative;left:30px;top:7px'>Moved</p><p>After</p>");
    ASSERT_TRUE(plain.Word("Moved") && moved.Word("Moved"));
    EXPECT_NEAR(moved.Word("Moved")->x, plain.Word("Moved")->x + 30, 0.01);
    EXPECT_NEAR(moved.LineOf(moved.Word("Moved")).top, plain.LineOf(plain.Word("Moved")).top + 7,
                0.01);
    EXPECT_NEAR(moved.LineOf(moved.Word("After")).top, plain.LineOf(plain.Word("After")).top, 0.01);
    EXPECT_NEAR(moved.page().height, plain.page().height, 0.01);
}

TEST(PositionedLayout, AbsoluteBoxTakesNoRoomAndSitsInItsPositionedParent) {
    const LaidPage page = LayOutBody(
        "<div style='position:relative;margin-left:40px;padding:5px;height:100px'>"
        "<p style='position:absolute;left:10px;top:20px;margin:0'>Placed</p>"
        "<p style='margin:0'>Flow</p></div>");
    const PlacedWord* placed = page.Word("Placed");
    const PlacedWord* flow = page.Word("Flow");
    ASSERT_TRUE(placed && flow);
    // The parent's padding box starts at the body's margin plus 40.
    EXPECT_NEAR(placed->x, kLaidMargin + 40 + 10, 0.01);
    // The flow starts where it would without the positioned paragraph.
    EXPECT_NEAR(flow->x, kLaidMargin + 40 + 5, 0.01);
    EXPECT_LT(page.LineOf(flow).top, page.LineOf(placed).top);
}

std::size_t GlyphRuns(const LaidPage& page) {
    std::size_t count = 0;
    for (const DisplayItem& item : page.page().items) {
        count += item.kind == DisplayItem::Kind::Glyphs ? 1 : 0;
    }
    return count;
}

// Titles hidden off the page, as Standard Ebooks' title pages do, and the visually-hidden
// pattern of accessible markup: neither shows a word, nor makes the page longer.
TEST(PositionedLayout, HiddenTextShowsNoWords) {
    struct Case {
        const char* name;
        const char* style;
    };
    const Case cases[] = {
        {"off the left", "position:absolute;left:-999em"},
        {"above the top", "position:absolute;top:-500px"},
        {"clip rect",
         "position:absolute;width:1px;height:1px;overflow:hidden;"
         "clip:rect(0 0 0 0)"},
        {"clip path",
         "position:absolute;width:1px;height:1px;overflow:hidden;"
         "clip-path:inset(50%)"},
        {"fixed", "position:fixed;left:-9999px"},
    };
    const LaidPage plain = LayOutBody("<p>Shown</p>");
    for (const Case& c : cases) {
        const LaidPage page = LayOutBody(std::string("<section><h1 style='") + c.style +
                                         "'>Hidden <a href='#x'>title</a></h1><p>Shown</p>"
                                         "</section>");
        EXPECT_EQ(page.Word("Hidden"), nullptr) << c.name;
        EXPECT_EQ(page.Word("title"), nullptr) << c.name;
        EXPECT_TRUE(page.page().links.empty()) << c.name;
        ASSERT_NE(page.Word("Shown"), nullptr) << c.name;
        EXPECT_NEAR(page.LineOf(page.Word("Shown")).top, plain.LineOf(plain.Word("Shown")).top,
                    0.01)
            << c.name;
        EXPECT_NEAR(page.page().height, plain.page().height, 0.01) << c.name;
        // Only "Shown" is drawn: no glyph run of the hidden title is left in the list.
        EXPECT_EQ(GlyphRuns(page), GlyphRuns(plain)) << c.name;
    }
}

TEST(PositionedLayout, OverflowHiddenCutsABlockOfSetHeight) {
    const LaidPage page = LayOutBody(
        "<div style='height:10px;overflow:hidden;line-height:20px'>One<br/>two<br/>three</div>"
        "<p>After</p>");
    EXPECT_NE(page.Word("One"), nullptr);
    EXPECT_EQ(page.Word("three"), nullptr);
    bool cut = false;
    for (const DisplayItem& item : page.page().items) {
        cut = cut || item.clip != kNoClip;
    }
    EXPECT_TRUE(cut);
}

// A raised footnote mark and its kind: drawn where its offsets say, its line left as it was.
TEST(PositionedLayout, RelativeInlineIsDrawnMovedAndItsLineStays) {
    const LaidPage plain = LayOutBody("<p>Energy is mc<sup>2</sup> today</p>");
    const LaidPage moved = LayOutBody(
        "<p>Energy is mc<sup style='position:relative;left:3px;top:-4px'>2</sup> today</p>");
    ASSERT_TRUE(plain.Word("2") && moved.Word("2") && moved.Word("today"));
    EXPECT_NEAR(moved.Word("2")->x, plain.Word("2")->x + 3, 0.01);
    EXPECT_NEAR(moved.Word("today")->x, plain.Word("today")->x, 0.01);
    EXPECT_NEAR(moved.LineOf(moved.Word("2")).height, plain.LineOf(plain.Word("2")).height, 0.01);
    // Every glyph but the mark's stays; the mark's moves by both offsets.
    ASSERT_EQ(moved.page().glyphs.size(), plain.page().glyphs.size());
    int movedGlyphs = 0;
    for (std::size_t i = 0; i < plain.page().glyphs.size(); ++i) {
        const cairo_glyph_t& before = plain.page().glyphs[i];
        const cairo_glyph_t& after = moved.page().glyphs[i];
        if (std::abs(after.x - before.x) < 0.01 && std::abs(after.y - before.y) < 0.01) {
            continue;
        }
        ++movedGlyphs;
        EXPECT_NEAR(after.x, before.x + 3, 0.01);
        EXPECT_NEAR(after.y, before.y - 4, 0.01);
    }
    EXPECT_EQ(movedGlyphs, 1);
}

// An absolutely positioned box without a width or height of its own: between `left` and
// `right` it takes all the room, between `top` and `bottom` all the height; with one offset
// of a pair it keeps its content's size.
TEST(PositionedLayout, AbsoluteBoxBetweenOffsetsFillsTheRoom) {
    struct Case {
        const char* offsets;
        double width;   // NaN: narrower than the room, as wide as its word
        double height;  // NaN: as tall as its line
    };
    const double content = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"left:10px;right:20px;top:30px;bottom:40px", 270, 130},
        {"left:10px;right:20px;top:30px", 270, content},
        {"left:10px;top:30px;bottom:40px", content, 130},
        {"right:20px;bottom:40px;padding:5px;margin:2px", content, content},
        {"top:0;bottom:0;left:0;right:0;padding:5px;margin:2px", 296, 196},
    };
    for (const Case& c : cases) {
        const LaidPage page = LayOutBody(
            std::string("<div style='position:relative;width:300px;height:200px;margin:0'>"
                        "<div style='position:absolute;background:#ccc;") +
            c.offsets + "'>Box</div></div>");
        const PlacedWord* word = page.Word("Box");
        ASSERT_NE(word, nullptr) << c.offsets;
        // The box is the smallest block around its word.
        const BlockBox* box = nullptr;
        for (const BlockBox& block : page.page().blocks) {
            const bool around = block.x <= word->x && word->x < block.x + block.width;
            if (around && (box == nullptr || block.width < box->width)) {
                box = &block;
            }
        }
        ASSERT_NE(box, nullptr) << c.offsets;
        if (std::isnan(c.width)) {
            EXPECT_LT(box->width, 100) << c.offsets;
        } else {
            EXPECT_NEAR(box->width, c.width, 0.01) << c.offsets;
        }
        if (std::isnan(c.height)) {
            EXPECT_LT(box->height, 60) << c.offsets;
        } else {
            EXPECT_NEAR(box->height, c.height, 0.01) << c.offsets;
        }
    }
}

// A chapter at text/chapter.xhtml laid out 600 px wide, with one picture in the book:
// images/tile.png, 40 x 20.
std::unique_ptr<DocumentLayout> LayOutWithTile(const std::string& text) {
    static FontCache fonts;
    static const Settings settings;
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    CairoContext cr(cairo_create(surface.get()));
    StyleInputs inputs;
    inputs.settings = &settings;
    const auto sizes = [](const std::string& path) -> std::optional<PictureSize> {
        if (path == "images/tile.png") {
            return PictureSize{40, 20};
        }
        return std::nullopt;
    };
    return BuildDocumentLayout(text, "text/chapter.xhtml", inputs, fonts, cr.get(), 600, 800,
                               sizes);
}

// Background pictures as display items: tile size and origin from size and position.
TEST(PositionedLayout, BackgroundPictureIsTiledPlacedAndSized) {
    struct Case {
        const char* style;
        double tileWidth, tileHeight, originX, originY;
        CssBackgroundRepeat repeat;
    };
    // The box is 200 x 100 at (20, y); the picture is 40 x 20.
    const Case cases[] = {
        {"", 40, 20, 0, 0, CssBackgroundRepeat::Repeat},
        {"background-repeat:no-repeat;background-position:center", 40, 20, 80, 40,
         CssBackgroundRepeat::NoRepeat},
        {"background-repeat:repeat-x;background-position:right 10px", 40, 20, 160, 10,
         CssBackgroundRepeat::RepeatX},
        {"background-size:cover", 200, 100, 0, 0, CssBackgroundRepeat::Repeat},
        {"background-size:contain;background-repeat:repeat-y", 200, 100, 0, 0,
         CssBackgroundRepeat::RepeatY},
        {"background-size:20px", 20, 10, 0, 0, CssBackgroundRepeat::Repeat},
        {"background-size:50% auto", 100, 50, 0, 0, CssBackgroundRepeat::Repeat},
    };
    for (const Case& c : cases) {
        const std::string text =
            "<html xmlns='http://www.w3.org/1999/xhtml'><body>"
            "<div style='width:200px;height:100px;background:#eee url(../images/tile.png);" +
            std::string(c.style) +
            "'>Text</div><div style='height:10px;background-image:url(missing.png)'/>"
            "</body></html>";
        const auto layout = LayOutWithTile(text);
        const PageLayout& page = layout->page;
        ASSERT_EQ(page.backgrounds.size(), 1u) << c.style;
        const PlacedBackground& background = page.backgrounds[0];
        EXPECT_EQ(background.source, "images/tile.png");
        EXPECT_NEAR(background.width, 200, 0.01) << c.style;
        EXPECT_NEAR(background.tileWidth, c.tileWidth, 0.01) << c.style;
        EXPECT_NEAR(background.tileHeight, c.tileHeight, 0.01) << c.style;
        EXPECT_NEAR(background.originX - background.x, c.originX, 0.01) << c.style;
        EXPECT_NEAR(background.originY - background.y, c.originY, 0.01) << c.style;
        EXPECT_EQ(background.repeat, c.repeat) << c.style;
        // Over the box's colour, under its text.
        std::size_t colour = page.items.size(), picture = colour, glyphs = colour;
        for (std::size_t i = 0; i < page.items.size(); ++i) {
            const DisplayItem::Kind kind = page.items[i].kind;
            if (kind == DisplayItem::Kind::Rect && colour == page.items.size()) {
                colour = i;
            } else if (kind == DisplayItem::Kind::Background) {
                picture = i;
            } else if (kind == DisplayItem::Kind::Glyphs && glyphs == page.items.size()) {
                glyphs = i;
            }
        }
        EXPECT_LT(colour, picture) << c.style;
        EXPECT_LT(picture, glyphs) << c.style;
    }
}

// An inline element's picture covers its part of the line, under its words.
TEST(PositionedLayout, InlineBackgroundPictureCoversItsWords) {
    const auto layout = LayOutWithTile(
        "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>Some "
        "<span style='background:url(../images/tile.png) no-repeat'>marked words</span> "
        "after</p></body></html>");
    const PageLayout& page = layout->page;
    ASSERT_EQ(page.backgrounds.size(), 1u);
    const PlacedBackground& background = page.backgrounds[0];
    const auto wordAt = [&page](std::string_view text) -> const PlacedWord* {
        for (const PlacedWord& word : page.words) {
            if (page.wordText.compare(word.textOffset, word.textLength, text) == 0) {
                return &word;
            }
        }
        return nullptr;
    };
    const PlacedWord* marked = wordAt("marked");
    const PlacedWord* words = wordAt("words");
    const PlacedWord* after = wordAt("after");
    ASSERT_TRUE(marked && words && after);
    EXPECT_NEAR(background.x, marked->x, 0.01);
    EXPECT_NEAR(background.x + background.width, words->x + words->width, 0.01);
    EXPECT_LT(background.x + background.width, after->x);
    EXPECT_EQ(background.repeat, CssBackgroundRepeat::NoRepeat);
    std::size_t picture = page.items.size(), lastGlyphs = 0;
    for (std::size_t i = 0; i < page.items.size(); ++i) {
        if (page.items[i].kind == DisplayItem::Kind::Background) {
            picture = i;
        } else if (page.items[i].kind == DisplayItem::Kind::Glyphs) {
            lastGlyphs = i;
        }
    }
    EXPECT_LT(picture, lastGlyphs);
}

}  // namespace
}  // namespace quirelle
