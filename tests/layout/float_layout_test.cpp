// Floats on small documents: whatever the case, no word is drawn over a float and no float over
// another; each case then checks where its floats and lines went.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layout/document_layout.hpp"
#include "support/laid_page.hpp"

namespace quirelle {
namespace {

// The checks assume a page kWidth wide with kMargin on each side, so body lines span 20 to 580 and
// the content is 560 wide.
constexpr double kWidth = 600;
constexpr double kMargin = 20;  // the settings' margin, where the body's lines start

// Adds a lookup of floats by class, and a word lookup that records a failure instead of passing on
// silently when the word is missing.
struct Laid : testing::LaidPage {
    // The boxes of the elements of class "fl", in the order laid out.
    std::vector<BlockBox> Floats() const {
        std::vector<BlockBox> out;
        for (const BlockBox& box : page().blocks) {
            if (layout->tree.AttributeValue(box.element, "class") == "fl") {
                out.push_back(box);
            }
        }
        return out;
    }
    const PlacedWord* Word(std::string_view text) const {
        const PlacedWord* word = LaidPage::Word(text);
        if (word == nullptr) {
            ADD_FAILURE() << "no word " << text;
        }
        return word;
    }
};

Laid LayOut(const std::string& body) {
    // Paragraphs get only a 10px bottom margin, which keeps vertical positions easy to predict.
    return {testing::LayOutBody(body, "<style>p{margin:0 0 10px 0}</style>")};
}

bool Apart(double x, double y, double w, double h, const BlockBox& f) {
    // Boxes that overlap by up to 0.01 still count as apart, which absorbs rounding. A word ending
    // at 120.005 next to a float at x 120 passes.
    constexpr double kSlack = 0.01;
    return x + w <= f.x + kSlack || f.x + f.width <= x + kSlack || y + h <= f.y + kSlack ||
           f.y + f.height <= y + kSlack;
}

void ExpectNothingOverlaps(const Laid& laid) {
    const std::vector<BlockBox> floats = laid.Floats();
    ASSERT_FALSE(floats.empty());
    for (const LineBox& line : laid.page().lines) {
        for (std::uint32_t i = line.firstWord; i < line.firstWord + line.wordCount; ++i) {
            const PlacedWord& word = laid.page().words[i];
            for (const BlockBox& f : floats) {
                // A float's own words are inside it.
                if (word.x >= f.x - 0.01 && word.x + word.width <= f.x + f.width + 0.01 &&
                    line.top >= f.y - 0.01 && line.top + line.height <= f.y + f.height + 0.01) {
                    continue;
                }
                EXPECT_TRUE(Apart(word.x, line.top, word.width, line.height, f))
                    << "word " << laid.page().WordText(word) << " at " << word.x << "," << line.top
                    << " over a float at " << f.x << "," << f.y;
            }
        }
    }
    for (std::size_t a = 0; a < floats.size(); ++a) {
        for (std::size_t b = a + 1; b < floats.size(); ++b) {
            EXPECT_TRUE(
                Apart(floats[a].x, floats[a].y, floats[a].width, floats[a].height, floats[b]))
                << "floats " << a << " and " << b << " overlap";
        }
        // Every float must lie within the page's margins, from 20 to 580.
        EXPECT_GE(floats[a].x, kMargin - 0.01);
        EXPECT_LE(floats[a].x + floats[a].width, kWidth - kMargin + 0.01);
        // The document's page holds every float.
        EXPECT_GE(laid.page().height, floats[a].y + floats[a].height);
    }
}

constexpr const char* kText =
    "Alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho "
    "sigma tau upsilon phi chi psi omega and so the alphabet ends and begins again with alpha.";

struct Case {
    const char* name;
    std::string body;
    std::function<void(const Laid&)> check;
};

TEST(FloatLayout, WordsStayClearOfFloats) {
    const std::vector<Case> cases = {
        {"left and right with text between",
         std::string("<p><span class='fl' style='float:left;width:100px;height:80px'></span>"
                     "<span class='fl' style='float:right;width:120px;height:60px'></span>") +
             kText + " " + kText + " The end.</p>",
         [](const Laid& laid) {
             const auto floats = laid.Floats();
             ASSERT_EQ(floats.size(), 2u);
             // The left float sits at the left margin and the right float ends at the right one,
             // both on the same row.
             EXPECT_DOUBLE_EQ(floats[0].x, kMargin);
             EXPECT_DOUBLE_EQ(floats[1].x + floats[1].width, kWidth - kMargin);
             EXPECT_DOUBLE_EQ(floats[0].y, floats[1].y);
             const LineBox& first = laid.LineOf(laid.Word("Alpha"));
             // The first line starts right of the 100px left float, at 20 + 100 = 120, level with
             // the floats' top.
             EXPECT_DOUBLE_EQ(first.x, kMargin + 100);
             EXPECT_DOUBLE_EQ(first.top, floats[0].y);
             // Below both floats the lines have the whole width again.
             const LineBox& last = laid.LineOf(laid.Word("end."));
             // The 80 here is the left float's height. A line at or below it is past both floats,
             // since the right one is 60 tall.
             EXPECT_GE(last.top, floats[0].y + 80);
             EXPECT_DOUBLE_EQ(last.x, kMargin);
         }},
        {"clear moves a paragraph below the floats of its side",
         std::string("<p><img class='fl' style='float:right;width:80px;height:120px'/>Short.</p>"
                     "<p style='clear:left'>Left cleared.</p><p style='clear:right'>Right "
                     "cleared.</p>"),
         [](const Laid& laid) {
             const auto floats = laid.Floats();
             ASSERT_EQ(floats.size(), 1u);
             // Nothing floats left, so clear:left leaves the paragraph where it was.
             EXPECT_LT(laid.LineOf(laid.Word("Left")).top, floats[0].y + 120);
             EXPECT_GE(laid.LineOf(laid.Word("Right")).top, floats[0].y + 120);
         }},
        {"a float taller than its paragraph narrows the next one",
         std::string("<p><img class='fl' style='float:left;width:150px;height:200px'/>One "
                     "line.</p><p>") +
             kText + "</p>",
         [](const Laid& laid) {
             // The float lasts into the next paragraph, so that paragraph's first line starts at
             // 20 + 150 = 170.
             EXPECT_DOUBLE_EQ(laid.LineOf(laid.Word("Alpha")).x, kMargin + 150);
         }},
        {"two floats side by side, and a third below where no room is left",
         std::string("<div class='fl' style='float:left;width:200px;height:50px'></div>"
                     "<div class='fl' style='float:left;width:200px;height:30px'></div>"
                     "<div class='fl' style='float:right;width:300px;height:20px'></div><p>") +
             kText + "</p>",
         [](const Laid& laid) {
             const auto floats = laid.Floats();
             ASSERT_EQ(floats.size(), 3u);
             // The two 200px left floats fill 20 to 420 and leave 160, too little for the 300px
             // right float. The right float drops to y 30, where the second float ends. There only
             // the first one remains, leaving 360 free.
             EXPECT_DOUBLE_EQ(floats[1].x, floats[0].x + 200);
             EXPECT_DOUBLE_EQ(floats[1].y, floats[0].y);
             EXPECT_DOUBLE_EQ(floats[2].y, floats[1].y + 30);
         }},
        {"a drop capital",
         std::string("<p><span class='fl' style='float:left;font-size:48px;"
                     "line-height:1'>D</span>") +
             "rop capital " + kText + "</p>",
         [](const Laid& laid) {
             const auto floats = laid.Floats();
             ASSERT_EQ(floats.size(), 1u);
             // It shrinks to its letter and the text runs beside it.
             EXPECT_LT(floats[0].width, 60);
             // The text starts exactly at the float's right edge, with no gap.
             EXPECT_DOUBLE_EQ(laid.LineOf(laid.Word("rop")).x, floats[0].x + floats[0].width);
         }},
        {"a sidebar shrinks to its content, with its margin kept clear",
         std::string("<div class='fl' style='float:right;margin-left:15px'>A note.</div><p>") +
             kText + "</p>",
         [](const Laid& laid) {
             const auto floats = laid.Floats();
             ASSERT_EQ(floats.size(), 1u);
             EXPECT_LT(floats[0].width, 100);
             const LineBox& first = laid.LineOf(laid.Word("Alpha"));
             // The line's right edge stays left of the sidebar's margin box, 15px before the
             // float's x.
             EXPECT_LE(first.x + first.width, floats[0].x - 15 + 0.01);
         }},
        {"a word too wide beside a float goes below it",
         "<p><img class='fl' style='float:left;width:540px;height:40px'/>"
         "Incomprehensibilities</p>",
         [](const Laid& laid) {
             // A 540px float leaves 20 of the 560 content width, too narrow for the word, so the
             // word's line starts below the float.
             EXPECT_GE(laid.LineOf(laid.Word("Incomprehensibilities")).top,
                       laid.Floats()[0].y + 40);
         }},
        {"a float wider than its block is clamped to it",
         "<div class='fl' style='float:right;width:900px;height:10px'></div><p>After.</p>",
         [](const Laid& laid) { EXPECT_DOUBLE_EQ(laid.Floats()[0].x, kMargin); }},
        {"a picture's percentage width is of its block, taken once",
         "<p><img class='fl' style='float:right;width:50%;height:30px'/>Beside.</p>",
         [](const Laid& laid) {
             ASSERT_EQ(laid.page().pictures.size(), 1u);
             // Worked example: 50% of 560 gives 280, not half of that again. With its right edge
             // at 580, the picture's x is 300, or kWidth/2.
             EXPECT_DOUBLE_EQ(laid.page().pictures[0].width, (kWidth - 2 * kMargin) / 2);
             EXPECT_DOUBLE_EQ(laid.page().pictures[0].x, kWidth / 2);
         }},
        {"a float ends its document: the page holds it",
         "<p><img class='fl' style='float:left;width:50px;height:700px'/>Last.</p>",
         [](const Laid&) {}},
    };
    // Every case first goes through the shared overlap checks, then through its own check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Laid laid = LayOut(c.body);
        ExpectNothingOverlaps(laid);
        c.check(laid);
    }
}

TEST(FloatLayout, FloatsBetweenBlocksLeaveTheirMarginsCollapsed) {
    const Laid plain = LayOut("<p>One.</p><p>Two.</p>");
    const Laid floated = LayOut(
        "<p>One.</p><div class='fl' style='float:right;width:10px;height:10px'></div><p>Two.</p>");
    // Placing "Two." at the same y with and without the float shows the float adds no space
    // between the paragraphs.
    EXPECT_DOUBLE_EQ(floated.LineOf(floated.Word("Two.")).top,
                     plain.LineOf(plain.Word("Two.")).top);
}

}  // namespace
}  // namespace quirelle
